// The shift and roll passes. One pass moves every line of an image (a row for the horizontal
// pass, a column for the vertical one) along its length. The arithmetic of one output is fixed
// to the last bit: an integer window sum for the mean, single-precision products in tap order,
// and a rounding through double precision, so that any two builds give the same frames.
//
// Speed comes from doing each run of outputs as one stencil over contiguous samples: along a
// row the interleaved channels of neighbouring outputs, down the columns a whole row of samples
// at a time. Every output still takes exactly its own eight samples in tap order, so the order
// in which outputs are produced does not change them. Where the processor has AVX2 the stencil
// takes sixteen outputs a step, with the same operations in the same order on each lane (no
// fused multiply-adds), so both forms give the same bits.
#include "dsp/rgbcshift.h"

#include "dsp/dspsqrt8.h"
#include "dsp/dsptarget.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

namespace {

// The Kaiser window (beta 4) at the tap positions (k - 3.5) / 7, to six decimals.
constexpr double kWindow[8] = {0.088481, 0.36767,  0.718781, 0.965224,
                               0.965224, 0.718781, 0.36767,  0.088481};

constexpr int kFormatRGB = 3;
constexpr int kFormatRGBA = 6;

void Weights(float a, float s, float w[8]) {
    for (int k = 0; k < 8; ++k) {
        const double d = (k % 2 == 0) ? double(a) - k : k - double(a);
        w[k] = float(double(s) * kWindow[k] / d);
    }
}

float SinOver(float a) {
    return float(std::sin(std::numbers::pi * double(a)) / std::numbers::pi);
}

// v widened, plus one half, truncated; clamped to the depth's limit.
inline int Round(float v, int limit) {
    const int r = int(double(v) + 0.5);
    return r < 0 ? 0 : (r > limit ? limit : r);
}

// The depth's view of a sample and how a result is stored.
template <typename T>
struct Depth;
template <>
struct Depth<uint8_t> {
    static constexpr int limit = 255;
    static int Read(uint8_t v) { return v; }
    static uint8_t Store(int v) { return uint8_t(v); }
    static uint8_t FillWord(uint16_t c) { return uint8_t(c & 0xFF); }
};
template <>
struct Depth<uint16_t> {
    static constexpr int limit = 4095;
    static int Read(uint16_t v) { return v >> 4; }
    static uint16_t Store(int v) { return uint16_t(v << 4); }
    static uint16_t FillWord(uint16_t c) { return uint16_t(c * 16u); }
};

// The mean-centred output of one window, the leading runs' order: v starts at the mean and takes
// one product at a time.
inline float OneLeading(const int s[8], const float w[8]) {
    int sum = 0;
    for (int k = 0; k < 8; ++k)
        sum += s[k];
    const float m = float(double(sum) * 0.125);
    float v = m;
    for (int k = 0; k < 8; ++k)
        v += (float(s[k]) - m) * w[k];
    return v;
}

// The middle, trailing and roll order: the eight products summed first, then added to the mean.
inline float OneSummed(const int s[8], const float w[8]) {
    int sum = 0;
    for (int k = 0; k < 8; ++k)
        sum += s[k];
    const float m = float(double(sum) * 0.125);
    float p = (float(s[0]) - m) * w[0];
    for (int k = 1; k < 8; ++k)
        p += (float(s[k]) - m) * w[k];
    return m + p;
}

// count outputs, each from the samples at the same index behind the eight tap pointers.
template <typename T>
void StencilPlain(const T* const taps[8], T* __restrict out, ptrdiff_t count, const float w[8]) {
    using D = Depth<T>;
    const T* __restrict t0 = taps[0];
    const T* __restrict t1 = taps[1];
    const T* __restrict t2 = taps[2];
    const T* __restrict t3 = taps[3];
    const T* __restrict t4 = taps[4];
    const T* __restrict t5 = taps[5];
    const T* __restrict t6 = taps[6];
    const T* __restrict t7 = taps[7];
    const float w0 = w[0], w1 = w[1], w2 = w[2], w3 = w[3], w4 = w[4], w5 = w[5], w6 = w[6],
                w7 = w[7];
    for (ptrdiff_t q = 0; q < count; ++q) {
        const int s0 = D::Read(t0[q]), s1 = D::Read(t1[q]), s2 = D::Read(t2[q]),
                  s3 = D::Read(t3[q]), s4 = D::Read(t4[q]), s5 = D::Read(t5[q]),
                  s6 = D::Read(t6[q]), s7 = D::Read(t7[q]);
        const int sum = s0 + s1 + s2 + s3 + s4 + s5 + s6 + s7;
        const float m = float(double(sum) * 0.125);
        float p = (float(s0) - m) * w0;
        p += (float(s1) - m) * w1;
        p += (float(s2) - m) * w2;
        p += (float(s3) - m) * w3;
        p += (float(s4) - m) * w4;
        p += (float(s5) - m) * w5;
        p += (float(s6) - m) * w6;
        p += (float(s7) - m) * w7;
        out[q] = D::Store(Round(m + p, D::limit));
    }
}

// The vector stencil. Why its lanes equal the plain loop bit for bit: samples are integers
// below 2^12, so their float sum in any order is the integer sum, and sum x 0.125 is exact in
// single precision as in double; s - m is exact; the products and their sums are the same
// single-precision operations in the same order. The plain rounding (widen, add one half,
// truncate, clamp) is floor(v) plus one where v - floor(v) >= 0.5, clamped: v - floor(v) is
// exact for these magnitudes, where v + 0.5 in single precision would not be.
ZINTH_TARGET_BEGIN("avx2")

// Eight samples of one tap as floats, at the depth's value.
inline __m256 Load8(const uint8_t* p) {
    return _mm256_cvtepi32_ps(
        _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}
inline __m256 Load8(const uint16_t* p) {
    return _mm256_cvtepi32_ps(_mm256_srli_epi32(
        _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))), 4));
}

// v + 0.5 truncated, as 32-bit integers, for the packs to clamp: nearest, with the halves that
// rounding to even took down taken up (v - round(v) is exact).
inline __m256i Rounded(__m256 v) {
    const __m256 r = _mm256_round_ps(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    const __m256 half = _mm256_cmp_ps(_mm256_sub_ps(v, r), _mm256_set1_ps(0.5f), _CMP_EQ_OQ);
    return _mm256_sub_epi32(_mm256_cvttps_epi32(r), _mm256_castps_si256(half));
}

// Eight outputs from the eight taps' samples and their sum, unclamped, in the middle runs'
// order or (Leading) the leading runs'.
template <bool Leading = false>
inline __m256i Outputs8(const __m256 s[8], __m256 sum, const __m256* w) {
    const __m256 m = _mm256_mul_ps(sum, _mm256_set1_ps(0.125f));
    if constexpr (Leading) {
        __m256 v = m;
        for (int k = 0; k < 8; ++k)
            v = _mm256_add_ps(v, _mm256_mul_ps(_mm256_sub_ps(s[k], m), w[k]));
        return Rounded(v);
    }
    __m256 p = _mm256_mul_ps(_mm256_sub_ps(s[0], m), w[0]);
    for (int k = 1; k < 8; ++k)
        p = _mm256_add_ps(p, _mm256_mul_ps(_mm256_sub_ps(s[k], m), w[k]));
    return Rounded(_mm256_add_ps(m, p));
}

inline __m256 Sum8(const __m256 s[8]) {
    return _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(s[0], s[1]), _mm256_add_ps(s[2], s[3])),
                         _mm256_add_ps(_mm256_add_ps(s[4], s[5]), _mm256_add_ps(s[6], s[7])));
}

template <typename T>
inline __m256i Outputs8(const T* const t[8], ptrdiff_t q, const __m256* w) {
    __m256 s[8];
    for (int k = 0; k < 8; ++k)
        s[k] = Load8(t[k] + q);
    return Outputs8(s, Sum8(s), w);
}

// Sixteen results clamped to the depth and stored.
template <typename T>
inline void Store16(__m256i a, __m256i b, T* out) {
    // Negative results saturate to 0 here, the rest are taken down to the limit (a fill colour
    // beyond the depth's range stands in as its own value, so results can pass 32767).
    const __m256i words =
        _mm256_min_epu16(_mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8),
                         _mm256_set1_epi16(int16_t(Depth<T>::limit)));
    if constexpr (sizeof(T) == 1) {
        const __m128i lo = _mm256_castsi256_si128(words);
        const __m128i hi = _mm256_extracti128_si256(words, 1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(lo, hi));
    } else {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_slli_epi16(words, 4));
    }
}

// Returns how many outputs it made (a multiple of sixteen); the caller does the rest.
template <typename T>
ptrdiff_t StencilAvx2(const T* const taps[8], T* __restrict out, ptrdiff_t count,
                      const float weights[8]) {
    const T* t[8];
    __m256 w[8];
    for (int k = 0; k < 8; ++k) {
        t[k] = taps[k];
        w[k] = _mm256_set1_ps(weights[k]);
    }
    ptrdiff_t q = 0;
    for (; q + 16 <= count; q += 16)
        Store16(Outputs8(t, q, w), Outputs8(t, q + 8, w), out + q);
    return q;
}

// The same over taps already widened to floats at the depth's value, with the windows' sums
// given (sum) or taken here (null).
template <typename T, bool Leading = false>
ptrdiff_t StencilAvx2(const float* const taps[8], const float* sum, T* __restrict out,
                      ptrdiff_t count, const float weights[8]) {
    const float* t[8];
    __m256 w[8];
    for (int k = 0; k < 8; ++k) {
        t[k] = taps[k];
        w[k] = _mm256_set1_ps(weights[k]);
    }
    auto eight = [&](ptrdiff_t at) {
        __m256 s[8];
        for (int k = 0; k < 8; ++k)
            s[k] = _mm256_loadu_ps(t[k] + at);
        return Outputs8<Leading>(s, sum ? _mm256_loadu_ps(sum + at) : Sum8(s), w);
    };
    ptrdiff_t q = 0;
    // Where the window sums are taken here, four blocks of eight at a time, their chains of
    // sums interleaved so that the adds of one wait for their own operands only (each output's
    // order of operations stays its own).
    constexpr int B = 4;
    for (; !sum && q + 8 * B <= count; q += 8 * B) {
        __m256 m[B], v[B];
        for (int j = 0; j < B; ++j) {
            __m256 s[8];
            for (int k = 0; k < 8; ++k)
                s[k] = _mm256_loadu_ps(t[k] + q + 8 * j);
            m[j] = _mm256_mul_ps(Sum8(s), _mm256_set1_ps(0.125f));
        }
        for (int k = 0; k < 8; ++k)
            for (int j = 0; j < B; ++j) {
                const __m256 product =
                    _mm256_mul_ps(_mm256_sub_ps(_mm256_loadu_ps(t[k] + q + 8 * j), m[j]), w[k]);
                if (Leading)
                    v[j] = _mm256_add_ps(k ? v[j] : m[j], product);
                else
                    v[j] = k ? _mm256_add_ps(v[j], product) : product;
            }
        __m256i r[B];
        for (int j = 0; j < B; ++j)
            r[j] = Rounded(Leading ? v[j] : _mm256_add_ps(m[j], v[j]));
        for (int j = 0; j < B; j += 2)
            Store16(r[j], r[j + 1], out + q + 8 * j);
    }
    for (; q + 16 <= count; q += 16) {
        const __m256i a = eight(q);
        Store16(a, eight(q + 8), out + q);
    }
    return q;
}

// n samples widened to floats at the depth's value.
template <typename T>
void Widen(const T* in, float* out, ptrdiff_t n) {
    ptrdiff_t q = 0;
    for (; q + 8 <= n; q += 8)
        _mm256_storeu_ps(out + q, Load8(in + q));
    for (; q < n; ++q)
        out[q] = float(Depth<T>::Read(in[q]));
}

// A row entering the window in place of the one in slot: sum takes the old row off and the new
// one on (exact: integers below 2^24).
template <typename T>
void Slide(const T* in, float* slot, float* sum, ptrdiff_t n) {
    ptrdiff_t q = 0;
    for (; q + 8 <= n; q += 8) {
        const __m256 v = Load8(in + q);
        _mm256_storeu_ps(
            sum + q,
            _mm256_add_ps(_mm256_sub_ps(_mm256_loadu_ps(sum + q), _mm256_loadu_ps(slot + q)), v));
        _mm256_storeu_ps(slot + q, v);
    }
    for (; q < n; ++q) {
        const float v = float(Depth<T>::Read(in[q]));
        sum[q] = sum[q] - slot[q] + v;
        slot[q] = v;
    }
}

ZINTH_TARGET_END

bool Vector() {
    static const bool have = dsp::HaveAvx2();
    return have;
}

// The outputs from done on, the plain way.
template <typename T>
void StencilRest(const T* const taps[8], T* __restrict out, ptrdiff_t count, ptrdiff_t done,
                 const float w[8]) {
    if (done == count) return;
    const T* rest[8];
    for (int k = 0; k < 8; ++k)
        rest[k] = taps[k] + done;
    StencilPlain(rest, out + done, count - done, w);
}

template <typename T>
void Stencil(const T* const taps[8], T* __restrict out, ptrdiff_t count, const float w[8]) {
    StencilRest(taps, out, count, Vector() && count >= 16 ? StencilAvx2(taps, out, count, w) : 0,
                w);
}

// One pass over a set of lines that share their positions: position p of the pass holds `lanes`
// samples starting at base + p * step. Along a row that is one pixel (lanes = channels, step =
// channels); down the columns it is a whole row (lanes = width x channels, step = stride x
// channels), so that every column moves at once.
template <typename T>
struct Pass {
    const T* src;
    ptrdiff_t srcStep;
    T* dst;
    ptrdiff_t dstStep;
    int length; // positions
    int lanes;
    int channels;
    int fill[4];     // fill as an interpolation sample
    T fillWord[4];   // fill as a stored sample
    bool contiguous; // positions follow each other without a gap (step == lanes)
    // A line widened to floats for the vector stencil, made on first use and kept for the
    // pass's other lines.
    mutable std::unique_ptr<float[]> widened;
    mutable float* line = nullptr;

    const T* In(int p) const { return src + ptrdiff_t(p) * srcStep; }
    T* Out(int p) const { return dst + ptrdiff_t(p) * dstStep; }
    // Sample of lane q at position p, the fill colour outside the line.
    int Sample(int p, int q) const {
        if (p < 0 || p >= length) return fill[q % channels];
        return Depth<T>::Read(In(p)[q]);
    }
    void FillAt(int p) const {
        T* o = Out(p);
        for (int q = 0; q < lanes; ++q)
            o[q] = fillWord[q % channels];
    }
    void CopyTo(int to, int from) const {
        std::memcpy(Out(to), In(from), sizeof(T) * size_t(lanes));
    }
    // Positions from..to-1 copied from from+offset... in one block when contiguous.
    void CopyRun(int to, int from, int count) const {
        if (count <= 0) return;
        if (contiguous && dstStep == lanes) {
            std::memcpy(Out(to), In(from), sizeof(T) * size_t(lanes) * size_t(count));
            return;
        }
        for (int i = 0; i < count; ++i)
            CopyTo(to + i, from + i);
    }
    // One output from explicit sample positions (one per tap), either order.
    template <bool Leading>
    void One(int out, const int at[8], const float w[8]) const {
        int from = 0;
        if (!contiguous && Vector() && lanes >= 16) from = OneRow<Leading>(out, at, w);
        T* o = Out(out);
        int s[8];
        for (int q = from; q < lanes; ++q) {
            for (int k = 0; k < 8; ++k)
                s[k] = Sample(at[k], q);
            const float v = Leading ? OneLeading(s, w) : OneSummed(s, w);
            o[q] = Depth<T>::Store(Round(v, Depth<T>::limit));
        }
    }
    // One whole row of outputs down the columns from its eight rows widened (the fill colour's
    // row where a position lies outside); returns how many lanes it made.
    template <bool Leading>
    int OneRow(int out, const int at[8], const float w[8]) const {
        const ptrdiff_t pitch = (ptrdiff_t(lanes) + 15) / 16 * 16 + 48;
        std::unique_ptr<float[]> rows(new float[size_t(pitch) * 9]);
        float* fillRow = rows.get() + 8 * pitch;
        for (int q = 0; q < lanes; ++q)
            fillRow[q] = float(fill[q % channels]);
        const float* ftaps[8];
        for (int k = 0; k < 8; ++k) {
            if (at[k] < 0 || at[k] >= length) {
                ftaps[k] = fillRow;
                continue;
            }
            float* row = rows.get() + k * pitch;
            Widen(In(at[k]), row, lanes);
            ftaps[k] = row;
        }
        return int(StencilAvx2<T, Leading>(ftaps, nullptr, Out(out), lanes, w));
    }
    // Outputs first..first+count-1, output i taking position at(i, k) for tap k, where
    // at(i, k) = i + base + dir * k and every position lies inside the line.
    void Middle(int first, int count, int base, int dir, const float w[8]) const {
        if (count <= 0) return;
        const T* taps[8];
        if (contiguous && dstStep == lanes) {
            for (int k = 0; k < 8; ++k)
                taps[k] = In(first + base + dir * k);
            const ptrdiff_t n = ptrdiff_t(count) * lanes;
            ptrdiff_t done = 0;
            if (Vector() && n >= 16) {
                // The line widened once, so that no sample is widened again for every tap.
                if (!line) {
                    widened.reset(new float[size_t(length) * size_t(lanes)]);
                    line = widened.get();
                }
                Widen(In(0), line, ptrdiff_t(length) * lanes);
                const float* ftaps[8];
                for (int k = 0; k < 8; ++k)
                    ftaps[k] = line + (taps[k] - In(0));
                done = StencilAvx2(ftaps, nullptr, Out(first), n, w);
            }
            StencilRest(taps, Out(first), n, done, w);
            return;
        }
        if (Vector() && lanes >= 16) {
            MiddleRows(first, count, base, dir, w);
            return;
        }
        for (int i = first; i < first + count; ++i) {
            for (int k = 0; k < 8; ++k)
                taps[k] = In(i + base + dir * k);
            Stencil(taps, Out(i), lanes, w);
        }
    }
    // The middle run down the columns: the eight rows of the window held widened in a ring, and
    // the window's sums kept as it slides one row per output.
    void MiddleRows(int first, int count, int base, int dir, const float w[8]) const {
        // Rows of the ring set three cache lines apart beyond a whole vector count, so that the
        // nine streams do not all fall on one cache set where a row is a whole number of pages.
        // The ring starts at zero: the first eight rows slide in over nothing.
        const ptrdiff_t pitch = (ptrdiff_t(lanes) + 15) / 16 * 16 + 48;
        std::vector<float> ring(size_t(pitch) * 9);
        float* sum = ring.data() + 8 * pitch;
        auto slot = [&](int row) { return ring.data() + (row & 7) * pitch; };
        // Output i takes rows lo(i)..lo(i)+7 (tap k at i + base + dir k).
        const int lo = first + base + (dir < 0 ? -7 : 0);
        for (int r = lo; r < lo + 8; ++r)
            Slide(In(r), slot(r), sum, lanes);
        const T* taps[8];
        const float* ftaps[8];
        for (int i = first; i < first + count; ++i) {
            const int low = lo + (i - first);
            if (i > first) Slide(In(low + 7), slot(low + 7), sum, lanes);
            for (int k = 0; k < 8; ++k) {
                const int row = i + base + dir * k;
                taps[k] = In(row);
                ftaps[k] = slot(row);
            }
            StencilRest(taps, Out(i), lanes, StencilAvx2(ftaps, sum, Out(i), lanes, w), w);
        }
    }
};

template <typename T>
void Shift(const Pass<T>& p, float d) {
    const int L = p.length;
    if (std::fabs(double(d)) >= double(L)) {
        for (int i = 0; i < L; ++i)
            p.FillAt(i);
        return;
    }
    const int n = int(d); // toward zero
    if (d == float(n)) {
        if (n > 0) {
            for (int i = 0; i < n; ++i)
                p.FillAt(i);
            p.CopyRun(n, 0, L - n);
        } else if (n < 0) {
            p.CopyRun(0, -n, L + n);
            for (int i = L + n; i < L; ++i)
                p.FillAt(i);
        } else {
            p.CopyRun(0, 0, L);
        }
        return;
    }
    const int an = n < 0 ? -n : n;
    const float a = d > 0 ? (4.0f - d) + float(n) : (4.0f + d) - float(n);
    const float s = SinOver(a);
    float w[8];
    Weights(a, s, w);
    int at[8];
    // Lines too short for the four runs: every output from its natural window, with the fill
    // colour standing in on both sides of the line.
    if (L < 8 && an < 3) {
        for (int j = 0; j < an; ++j)
            p.FillAt(d > 0 ? j : L - 1 - j);
        for (int i = an; i < L; ++i) {
            const int out = d > 0 ? i : L - 1 - i;
            for (int k = 0; k < 8; ++k)
                at[k] = d > 0 ? out - n - 4 + k : out + an + 4 - k;
            p.template One<true>(out, at, w);
        }
        return;
    }
    const int S = std::min(4, L - an);
    const int U = std::max(0, 3 - an);
    const int M = L - an - S - U;
    // The m-th trailing output takes the weights of base a + m: one more unit of distance each.
    auto trailing = [&](int m, float wm[8]) {
        float am = a;
        for (int j = 0; j < m; ++j)
            am += 1.0f;
        Weights(am, (m % 2) ? -s : s, wm);
    };
    if (d > 0) {
        for (int i = 0; i < n; ++i)
            p.FillAt(i);
        for (int i = n; i < n + S; ++i) {
            for (int k = 0; k < 8; ++k)
                at[k] = i - n - 4 + k;
            p.template One<true>(i, at, w);
        }
        p.Middle(n + S, M, -n - 4, 1, w);
        for (int m = 1; m <= U; ++m) {
            float wm[8];
            trailing(m, wm);
            for (int k = 0; k < 8; ++k)
                at[k] = L - 8 + k;
            p.template One<false>(L - U + m - 1, at, wm);
        }
    } else {
        for (int i = L - an; i < L; ++i)
            p.FillAt(i);
        for (int i = L - an - 1; i >= L - an - S; --i) {
            for (int k = 0; k < 8; ++k)
                at[k] = i + an + 4 - k;
            p.template One<true>(i, at, w);
        }
        p.Middle(U, M, an + 4, -1, w);
        for (int m = 1; m <= U; ++m) {
            float wm[8];
            trailing(m, wm);
            for (int k = 0; k < 8; ++k)
                at[k] = 7 - k;
            p.template One<false>(U - m, at, wm);
        }
    }
}

template <typename T>
void Roll(const Pass<T>& p, float d) {
    const int L = p.length;
    double r = std::fmod(double(d), double(L));
    if (r < 0) r += L;
    float e = float(r);
    // A tiny negative amount plus L can round to L itself: that is no move at all.
    if (e >= float(L)) e = 0;
    const int h = int(e);
    if (e == float(h)) {
        // Output i is source (i - h) mod L.
        p.CopyRun(h, 0, L - h);
        p.CopyRun(0, L - h, h);
        return;
    }
    const float a = (4.0f - e) + float(h);
    float w[8];
    Weights(a, SinOver(a), w);
    auto wrap = [L](int j) { return ((j % L) + L) % L; };
    if (p.contiguous && p.dstStep == p.lanes) {
        // The line laid out again with its wrap-around: position t of the copy is source
        // (t - h - 4) mod L, so output i reads copy positions i..i+7.
        std::vector<T> ext(size_t(L + 7) * size_t(p.lanes));
        for (int t = 0; t < L + 7; ++t)
            std::memcpy(&ext[size_t(t) * size_t(p.lanes)], p.In(wrap(t - h - 4)),
                        sizeof(T) * size_t(p.lanes));
        const T* taps[8];
        for (int k = 0; k < 8; ++k)
            taps[k] = ext.data() + ptrdiff_t(k) * p.lanes;
        Stencil(taps, p.Out(0), ptrdiff_t(L) * p.lanes, w);
        return;
    }
    const T* taps[8];
    for (int i = 0; i < L; ++i) {
        for (int k = 0; k < 8; ++k)
            taps[k] = p.In(wrap(i - h - 4 + k));
        Stencil(taps, p.Out(i), p.lanes, w);
    }
}

int ShiftChannels(int format) {
    return format == kFormatRGB ? 3 : format == kFormatRGBA ? 4 : 0;
}

bool Valid(const void* src, int width, int srcStride, int height, const void* dst, int dstStride) {
    return src && dst && width > 0 && height > 0 && srcStride >= width && dstStride >= width;
}

template <typename T>
void Fill(Pass<T>* p, rgbcfill_t f) {
    const uint16_t c[4] = {f.red, f.green, f.blue, f.alpha};
    for (int i = 0; i < 4; ++i) {
        p->fill[i] = c[i];
        p->fillWord[i] = Depth<T>::FillWord(c[i]);
    }
}

enum class Kind { ShiftX, ShiftY, RollX, RollY };

template <typename T>
void RunShift(Kind kind, const void* src, int width, int srcStride, int height, float amount,
              rgbcfill_t fill, void* dst, int dstStride, int channels) {
    const T* s = static_cast<const T*>(src);
    T* o = static_cast<T*>(dst);
    Pass<T> p{};
    p.channels = channels;
    Fill(&p, fill);
    if (kind == Kind::ShiftX || kind == Kind::RollX) {
        // One row at a time: positions are pixels.
        p.length = width;
        p.lanes = channels;
        p.srcStep = channels;
        p.dstStep = channels;
        p.contiguous = true;
        for (int y = 0; y < height; ++y) {
            p.src = s + ptrdiff_t(y) * srcStride * channels;
            p.dst = o + ptrdiff_t(y) * dstStride * channels;
            kind == Kind::ShiftX ? Shift(p, amount) : Roll(p, amount);
        }
        return;
    }
    // Every column at once: positions are rows.
    p.length = height;
    p.lanes = width * channels;
    p.srcStep = ptrdiff_t(srcStride) * channels;
    p.dstStep = ptrdiff_t(dstStride) * channels;
    p.contiguous = false;
    p.src = s;
    p.dst = o;
    kind == Kind::ShiftY ? Shift(p, amount) : Roll(p, amount);
}

void Dispatch(Kind kind, int bits, const void* src, int width, int srcStride, int height,
              float amount, rgbcfill_t fill, void* dst, int dstStride, int format) {
    const int channels = ShiftChannels(format);
    if (!channels || !Valid(src, width, srcStride, height, dst, dstStride)) return;
    if (bits == 8)
        RunShift<uint8_t>(kind, src, width, srcStride, height, amount, fill, dst, dstStride,
                          channels);
    else if (bits == 12)
        RunShift<uint16_t>(kind, src, width, srcStride, height, amount, fill, dst, dstStride,
                           channels);
}

} // namespace

void rgbcshiftweights(float a, float weights[8]) {
    Weights(a, SinOver(a), weights);
}

void rgbcshiftxat(int bits, const void* src, int width, int srcStride, int height, float dx,
                  rgbcfill_t fill, void* dst, int dstStride, int format) {
    Dispatch(Kind::ShiftX, bits, src, width, srcStride, height, dx, fill, dst, dstStride, format);
}
void rgbcshiftyat(int bits, const void* src, int width, int srcStride, int height, float dy,
                  rgbcfill_t fill, void* dst, int dstStride, int format) {
    Dispatch(Kind::ShiftY, bits, src, width, srcStride, height, dy, fill, dst, dstStride, format);
}
void rgbcrollxat(int bits, const void* src, int width, int srcStride, int height, float dx,
                 void* dst, int dstStride, int format) {
    Dispatch(Kind::RollX, bits, src, width, srcStride, height, dx, {}, dst, dstStride, format);
}
void rgbcrollyat(int bits, const void* src, int width, int srcStride, int height, float dy,
                 void* dst, int dstStride, int format) {
    Dispatch(Kind::RollY, bits, src, width, srcStride, height, dy, {}, dst, dstStride, format);
}
