// Single-pass combine, box blur and crop of the layer images (see layerprepblur.h).
//
// Each slice of rows keeps the column sums of its window (the rows made once into a ring, so
// the row leaving the window is subtracted as it was made), then each row's running sums of
// the column sums give the window sums. Samples of several channels lie side by side in the
// rows, so every step works on L samples a pixel at once; an interior window sum is the running
// sum L * (rx + 1) samples on less the one L * rx samples back, the same step for any L.
#include "composite3d/layerprepblur.h"

#include "frame/colordepth.h"
#include "ip/ipinit.h"
#include "ip/ipsplit.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <numbers>

bool LayerPrepAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

namespace {

// Every row's window of rows, its interior reciprocal and its edge divisor, as the channel
// filters work them out.
struct RowWindow {
    long R;
    float e, gEdge;
};

RowWindow RowOf(long y, int rx, int ry, long H) {
    const long y0 = std::max(0L, y - ry), y1 = std::min(H - 1, y + ry);
    RowWindow r;
    r.R = y1 - y0 + 1;
    r.e = (float)(1.0 / ((double)(2 * rx + 1) * (double)r.R));
    r.gEdge = (float)(1.0 / (double)r.e);
    return r;
}

void ClampRadii(int* rx, int* ry) {
    *rx = std::clamp(*rx, 0, std::max(0, (IP_FrameWidth - 1) / 2));
    *ry = std::clamp(*ry, 0, std::max(0, (IP_FrameHeight - 1) / 2));
}

// The working rows of one thread, kept from call to call so that no pass pays for new pages.
struct Scratch {
    std::vector<uint8_t> ring, row;
    std::vector<uint32_t> columns, sums;
};
thread_local Scratch scratch;

template <class T>
T* Sized(std::vector<uint8_t>& v, size_t n) {
    if (v.size() < n * sizeof(T) + 64) v.resize(n * sizeof(T) + 64);
    return reinterpret_cast<T*>(v.data());
}
uint32_t* Sized32(std::vector<uint32_t>& v, size_t n) {
    if (v.size() < n + 16) v.resize(n + 16);
    return v.data();
}

// The plain loops.
template <class S>
void AddSub(uint32_t* __restrict col, const S* add, const S* sub, long n) {
    if (add && sub)
        for (long i = 0; i < n; i++)
            col[i] += uint32_t(add[i]) - uint32_t(sub[i]);
    else if (add)
        for (long i = 0; i < n; i++)
            col[i] += add[i];
    else if (sub)
        for (long i = 0; i < n; i++)
            col[i] -= sub[i];
}

template <int L>
void RunningSums(const uint32_t* __restrict col, uint32_t* __restrict sums, long W) {
    uint32_t run[L] = {};
    for (long x = 0; x < W; x++)
        for (int c = 0; c < L; c++)
            sums[x * L + c] = run[c] += col[x * L + c];
}

// Samples [i0, i1) of a row from its running sums: the interior of the row.
template <class S>
void Interior(const uint32_t* sums, S* out, long i0, long i1, long ahead, long behind, float e) {
    for (long i = i0; i < i1; i++)
        out[i] = (S)((float)(int32_t)(sums[i + ahead] - sums[i - behind]) * e);
}

// Built for AVX2 whatever the baseline, run only where the processor has it.
#define AVX2 __attribute__((target("avx2")))

template <class S>
AVX2 __m256i Widen8(const S* p) {
    if constexpr (sizeof(S) == 1)
        return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    else
        return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

template <class S>
AVX2 void AddSubAvx2(uint32_t* col, const S* add, const S* sub, long n) {
    long i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(col + i));
        if (add) c = _mm256_add_epi32(c, Widen8(add + i));
        if (sub) c = _mm256_sub_epi32(c, Widen8(sub + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(col + i), c);
    }
    for (; i < n; i++)
        col[i] += (add ? uint32_t(add[i]) : 0u) - (sub ? uint32_t(sub[i]) : 0u);
}

// Four channels: one vector add a pixel; one channel: the plain loop.
template <int L>
AVX2 void RunningSumsAvx2(const uint32_t* col, uint32_t* sums, long W) {
    if constexpr (L == 4) {
        __m128i run = _mm_setzero_si128();
        for (long x = 0; x < W; x++) {
            run =
                _mm_add_epi32(run, _mm_loadu_si128(reinterpret_cast<const __m128i*>(col + 4 * x)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + 4 * x), run);
        }
    } else {
        RunningSums<L>(col, sums, W);
    }
}

inline AVX2 __m256i Samples(const uint32_t* sums, long i, long ahead, long behind, __m256 e) {
    const __m256i d =
        _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + i + ahead)),
                         _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + i - behind)));
    return _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(d), e));
}

template <class S>
AVX2 void InteriorAvx2(const uint32_t* sums, S* out, long i0, long i1, long ahead, long behind,
                       float e) {
    const __m256 ev = _mm256_set1_ps(e);
    long i = i0;
    if constexpr (sizeof(S) == 1) {
        const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
        for (; i + 32 <= i1; i += 32) {
            const __m256i a = Samples(sums, i, ahead, behind, ev);
            const __m256i b = Samples(sums, i + 8, ahead, behind, ev);
            const __m256i c = Samples(sums, i + 16, ahead, behind, ev);
            const __m256i d = Samples(sums, i + 24, ahead, behind, ev);
            const __m256i bytes =
                _mm256_packus_epi16(_mm256_packus_epi32(a, b), _mm256_packus_epi32(c, d));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                                _mm256_permutevar8x32_epi32(bytes, order));
        }
    } else {
        for (; i + 16 <= i1; i += 16) {
            const __m256i a = Samples(sums, i, ahead, behind, ev);
            const __m256i b = Samples(sums, i + 8, ahead, behind, ev);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                                _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8));
        }
    }
    Interior(sums, out, i, i1, ahead, behind, e);
}

// The combined row (front colour, one matte sample as alpha) eight pixels at a time, as far as
// whole loads stay inside the rows; the pixels done.
template <class S>
AVX2 long CombineRowAvx2(const S* f, const S* m, int invert, S full, S* row, long W) {
    // Four pixels of three samples from sixteen bytes (12 used) at 8 bits, two at 12.
    constexpr int px = sizeof(S) == 1 ? 4 : 2;
    const __m128i spread =
        sizeof(S) == 1 ? _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1)
                       : _mm_setr_epi8(0, 1, 2, 3, 4, 5, -1, -1, 6, 7, 8, 9, 10, 11, -1, -1);
    // The matte's sample (m already points at it) into the alpha place.
    const __m128i lift =
        sizeof(S) == 1 ? _mm_setr_epi8(-1, -1, -1, 0, -1, -1, -1, 3, -1, -1, -1, 6, -1, -1, -1, 9)
                       : _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 0, 1, -1, -1, -1, -1, -1, -1, 6, 7);
    __m128i alphaFull, colourFull;
    if constexpr (sizeof(S) == 1) {
        alphaFull = _mm_and_si128(_mm_set1_epi32(int(full) << 24), _mm_set1_epi32(-16777216));
        colourFull = _mm_set1_epi32(int(full) * 0x010101);
    } else {
        alphaFull = _mm_set1_epi64x((long long)full << 48);
        colourFull = _mm_set1_epi64x((long long)full * 0x000100010001LL);
    }
    const __m128i alphaMask =
        sizeof(S) == 1 ? _mm_set1_epi32(-16777216) : _mm_set1_epi64x((long long)0xFFFF << 48);
    long x = 0;
    // A load of sixteen bytes at pixel x reads up to pixel x + 16 / (3 sizeof(S)).
    const long last = W - (sizeof(S) == 1 ? 6 : 4);
    for (; x <= last; x += px) {
        const __m128i c =
            f ? _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(f + 3 * x)),
                                 spread)
              : colourFull;
        __m128i a = alphaFull;
        if (m) {
            a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m + 3 * x)),
                                 lift);
            if (invert)
                a = _mm_and_si128(sizeof(S) == 1 ? _mm_sub_epi8(alphaFull, a)
                                                 : _mm_sub_epi16(alphaFull, a),
                                  alphaMask);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 4 * x), _mm_or_si128(c, a));
    }
    return x;
}

// The last of every four samples of a row (a four-channel image's alpha; p at the row's first
// sample), as far as whole vectors go; the pixels done.
template <class S>
AVX2 long LastOfFourAvx2(const S* p, S* row, long W) {
    // From each half of 32 bytes, the last sample of each pixel into its first four bytes.
    const __m256i pick =
        sizeof(S) == 1
            ? _mm256_setr_epi8(3, 7, 11, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 3, 7,
                               11, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1)
            : _mm256_setr_epi8(6, 7, 14, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 6, 7,
                               14, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i join = _mm256_setr_epi32(0, 4, 0, 0, 0, 0, 0, 0);
    constexpr long px = 32 / (4 * sizeof(S)); // pixels in 32 bytes
    long x = 0;
    for (; x + px <= W; x += px) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 4 * x));
        const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(v, pick), join);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(row + x), _mm256_castsi256_si128(packed));
    }
    return x;
}

#undef AVX2

// The crop of one row's alpha (every step-th sample of row): zero outside the rectangle, the
// rings of the soft edge scaled as the softened rectangle scales them.
template <class S>
void CropRow(S* row, int step, long y, long W, const LayerCropEdge& c) {
    auto zero = [&](long x0, long x1) {
        for (long x = std::max(0L, x0); x < std::min(W, x1); x++)
            row[x * step] = 0;
    };
    if (y < c.y1 || y > c.y2 || c.x2 < c.x1) {
        zero(0, W);
        return;
    }
    zero(0, c.x1);
    zero(c.x2 + 1, W);
    if (c.n <= 0) return;
    auto scale = [&](long x, float u) {
        S& s = row[x * step];
        if constexpr (sizeof(S) == 1)
            s = (S)(uint32_t)(int)((float)s * u);
        else
            s = (S)((uint32_t)(int)((float)(s >> 4) * u) << 4);
    };
    const long dy = std::min(y - c.y1, long(c.y2) - y);
    if (dy < c.n) {
        for (long x = c.x1; x <= c.x2; x++)
            scale(x, c.u[size_t(std::min({dy, x - c.x1, long(c.x2) - x}))]);
        return;
    }
    for (long x = c.x1; x <= std::min(long(c.x2), long(c.x1) + c.n - 1); x++)
        scale(x, c.u[size_t(x - c.x1)]);
    for (long x = std::max(long(c.x2) - c.n + 1, long(c.x1) + c.n); x <= c.x2; x++)
        scale(x, c.u[size_t(c.x2 - x)]);
}

// One slice of rows [first, first + count) of an L-sample image: make(y, row) makes row y of
// the source, where(y, spare) says where row y of the result goes (the destination's row, or
// the spare row for put to take it from), put(y, row) takes row y once it is there.
template <class S, int L, class Make, class Where, class Put>
void BoxSlice(long first, long count, int rx, int ry, int edge, const Make& make,
              const Where& where, const Put& put) {
    const long W = IP_FrameWidth, H = IP_FrameHeight, n = W * L;
    Scratch& s = scratch;
    S* const spare = Sized<S>(s.row, size_t(n));
    if (rx == 0 && ry == 0) {
        for (long y = first; y < first + count; y++) {
            S* const out = where(y, spare);
            make(y, out);
            put(y, out);
        }
        return;
    }
    const bool avx2 = LayerPrepAvx2;
    // The ring holds the window's rows and the one leaving it; past a megabyte (tall windows of
    // wide frames, on every worker) two rows are kept instead and the leaving row made again.
    const long K = 2L * ry + 2;
    const bool remake = size_t(K * n) * sizeof(S) > (1u << 20);
    S* const ring = Sized<S>(s.ring, size_t(n * (remake ? 2 : K)));
    uint32_t* const col = Sized32(s.columns, size_t(n));
    uint32_t* const sums = Sized32(s.sums, size_t(n));
    std::fill(col, col + n, 0u);
    // Rows y + ry and y - ry - 1 are an odd number of rows apart: two slots never collide.
    auto slot = [&](long r) { return ring + (remake ? r & 1 : r % K) * n; };
    auto addSub = [&](const S* add, const S* sub) {
        if (avx2)
            AddSubAvx2<S>(col, add, sub, n);
        else
            AddSub<S>(col, add, sub, n);
    };
    for (long r = std::max(0L, first - ry); r <= std::min(H - 1, first + ry); r++) {
        make(r, slot(r));
        addSub(slot(r), nullptr);
    }
    const long in0 = rx + 1, in1 = W - rx - 1; // interior columns [in0, in1)
    for (long y = first; y < first + count; y++) {
        if (y > first) {
            S *add = nullptr, *sub = nullptr;
            if (y + ry < H) make(y + ry, add = slot(y + ry));
            if (y - ry - 1 >= 0) {
                sub = slot(y - ry - 1);
                if (remake) make(y - ry - 1, sub);
            }
            addSub(add, sub);
        }
        if (avx2)
            RunningSumsAvx2<L>(col, sums, W);
        else
            RunningSums<L>(col, sums, W);
        S* const out = where(y, spare);
        const RowWindow w = RowOf(y, rx, ry, H);
        auto edgePixel = [&](long x) {
            const long x0 = std::max(0L, x - rx), x1 = std::min(W - 1, x + rx);
            const float div = edge ? w.gEdge : (float)((x1 - x0 + 1) * w.R);
            for (int c = 0; c < L; c++) {
                const uint32_t sum = sums[x1 * L + c] - (x0 > 0 ? sums[(x0 - 1) * L + c] : 0u);
                out[x * L + c] = (S)((float)(int32_t)sum / div);
            }
        };
        for (long x = 0; x < std::min(in0, W); x++)
            edgePixel(x);
        if (in1 > in0) {
            if (avx2)
                InteriorAvx2<S>(sums, out, in0 * L, in1 * L, long(rx) * L, long(rx + 1) * L, w.e);
            else
                Interior<S>(sums, out, in0 * L, in1 * L, long(rx) * L, long(rx + 1) * L, w.e);
        }
        for (long x = std::max(in1, in0); x < W; x++)
            edgePixel(x);
        put(y, out);
    }
}

template <class S>
void CombineBlur(const S* front, const S* matte, int sel, int invert, S* dst, int rx, int ry,
                 const LayerCropEdge* crop) {
    const long W = IP_FrameWidth;
    const S full = (S)(ClrGetLmt() << (sizeof(S) == 1 ? 0 : 4));
    const bool avx2 = LayerPrepAvx2;
    auto make = [=](long y, S* row) {
        const S* f = front ? front + y * W * 3 : nullptr;
        const S* m = matte ? matte + y * W * 3 + sel : nullptr;
        const long done = avx2 ? CombineRowAvx2(f, m, invert, full, row, W) : 0;
        for (long x = done; x < W; x++) {
            S* q = row + 4 * x;
            if (f)
                q[0] = f[3 * x], q[1] = f[3 * x + 1], q[2] = f[3 * x + 2];
            else
                q[0] = q[1] = q[2] = full;
            q[3] = !m ? full : invert ? (S)(full - m[3 * x]) : m[3 * x];
        }
    };
    auto where = [=](long y, S*) { return dst + y * W * 4; };
    auto put = [=](long y, S* row) {
        if (crop) CropRow<S>(row + 3, 4, y, W, *crop);
    };
    IpSplit(
        IP_FrameHeight, true,
        [&](long first, long count) { BoxSlice<S, 4>(first, count, rx, ry, 0, make, where, put); },
        1);
}

template <class S>
void BlurChannel(const S* src, int srcStep, bool lastOfFour, int invert, S* dst, int dstStep,
                 int rx, int ry, int edge, const LayerCropEdge* crop) {
    const long W = IP_FrameWidth;
    const S full = (S)(ClrGetLmt() << (sizeof(S) == 1 ? 0 : 4));
    const bool avx2 = LayerPrepAvx2;
    auto make = [=](long y, S* row) {
        const S* p = src ? src + y * W * srcStep : nullptr;
        if (!p)
            std::fill(row, row + W, full);
        else if (invert)
            for (long x = 0; x < W; x++)
                row[x] = (S)(full - p[x * srcStep]);
        else
            for (long x = avx2 && lastOfFour ? LastOfFourAvx2(p - 3, row, W) : 0; x < W; x++)
                row[x] = p[x * srcStep];
    };
    auto where = [=](long y, S* spare) { return dstStep == 1 ? dst + y * W : spare; };
    auto put = [=](long y, S* row) {
        if (crop) CropRow<S>(row, 1, y, W, *crop);
        if (dstStep == 1) return;
        S* d = dst + y * W * dstStep;
        for (long x = 0; x < W; x++)
            d[x * dstStep] = row[x];
    };
    IpSplit(
        IP_FrameHeight, true,
        [&](long first, long count) {
            BoxSlice<S, 1>(first, count, rx, ry, edge, make, where, put);
        },
        1);
}

} // namespace

bool LayerCropEdgeMake(LayerCropEdge* crop, int x1, int y1, int x2, int y2, int softness) {
    crop->x1 = x1, crop->x2 = x2, crop->y1 = y1, crop->y2 = y2, crop->n = 0;
    crop->u.clear();
    if (softness == 0) return true;
    const int n = std::min({softness, x2 - x1, y2 - y1});
    if (n <= 0) return true;
    // Ring j runs along rows y1 + j and y2 - j and columns x1 + j and x2 - j; past the middle
    // of the rectangle it meets rows and columns an earlier ring scaled.
    if (2 * (n - 1) > std::min(x2 - x1, y2 - y1)) return false;
    crop->n = n;
    crop->u.resize(size_t(n));
    for (int j = 0; j < n; j++)
        crop->u[size_t(j)] =
            (1.0f - std::cos(std::numbers::pi_v<float> * (float)j / (float)n)) / 2.0f;
    return true;
}

bool LayerPrepBlurFits(int rx, int ry) {
    const int bits = ClrGetBitPerChnl();
    if (bits != 8 && bits != 12) return false;
    ClampRadii(&rx, &ry);
    const double largest = (bits == 8 ? 255.0 : 65535.0) * (2.0 * rx + 1) * (2.0 * ry + 1);
    return largest < 2147483648.0;
}

void LayerPrepCombineBlur(const void* front, const void* matte, int matteSample, int invert,
                          void* dst, int rx, int ry, const LayerCropEdge* crop) {
    ClampRadii(&rx, &ry);
    if (ClrGetBitPerChnl() == 8)
        CombineBlur(static_cast<const uint8_t*>(front), static_cast<const uint8_t*>(matte),
                    matteSample, invert, static_cast<uint8_t*>(dst), rx, ry, crop);
    else
        CombineBlur(static_cast<const uint16_t*>(front), static_cast<const uint16_t*>(matte),
                    matteSample, invert, static_cast<uint16_t*>(dst), rx, ry, crop);
}

void LayerPrepBlurChannel(const void* src, int srcStep, int srcSample, int invert, void* dst,
                          int dstStep, int dstSample, int rx, int ry, int edge,
                          const LayerCropEdge* crop) {
    ClampRadii(&rx, &ry);
    if (ClrGetBitPerChnl() == 8)
        BlurChannel(src ? static_cast<const uint8_t*>(src) + srcSample : nullptr, srcStep,
                    srcStep == 4 && srcSample == 3, invert, static_cast<uint8_t*>(dst) + dstSample,
                    dstStep, rx, ry, edge, crop);
    else
        BlurChannel(src ? static_cast<const uint16_t*>(src) + srcSample : nullptr, srcStep,
                    srcStep == 4 && srcSample == 3, invert, static_cast<uint16_t*>(dst) + dstSample,
                    dstStep, rx, ry, edge, crop);
}
