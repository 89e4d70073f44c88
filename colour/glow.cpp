// The glow kernel (see glow.h for the mathematics).
#include "colour/glow.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <immintrin.h>

#include "dsp/dsptarget.h"
#include "frame/colordepth.h"
#include "ip/ipassert.h"
#include "ip/ipcolour.h"
#include "ip/ipframe.h"
#include "ip/ipinit.h"
#include "ip/ipsplit.h"

namespace {

constexpr int kGlowOne = 65536; // 1 in the ramp and matte tables

// The row work of the 32-bit sums eight columns at a time where the processor has AVX2, the
// same integers as the scalar loops.
ZINTH_TARGET_BEGIN("avx2")

// sums += add - sub (either may be null).
void SlideAvx2(uint32_t* sums, const uint32_t* add, const uint32_t* sub, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i s = _mm256_loadu_si256((const __m256i*)(sums + i));
        if (add) s = _mm256_add_epi32(s, _mm256_loadu_si256((const __m256i*)(add + i)));
        if (sub) s = _mm256_sub_epi32(s, _mm256_loadu_si256((const __m256i*)(sub + i)));
        _mm256_storeu_si256((__m256i*)(sums + i), s);
    }
    for (; i < n; i++)
        sums[i] += (add ? add[i] : 0) - (sub ? sub[i] : 0);
}

// out = hi - lo.
void DifferenceAvx2(uint32_t* out, const uint32_t* hi, const uint32_t* lo, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_si256((__m256i*)(out + i),
                            _mm256_sub_epi32(_mm256_loadu_si256((const __m256i*)(hi + i)),
                                             _mm256_loadu_si256((const __m256i*)(lo + i))));
    for (; i < n; i++)
        out[i] = hi[i] - lo[i];
}

// The running sums of a row of W pixels per channel: P[3 (x + 1) + c] = v[c] + ... + v[3 x + c],
// a pixel's three samples in one vector (the fourth lane, the next pixel's first sample,
// masked off and overwritten by the next store).
void PrefixAvx2(const void* v, uint32_t* P, long W, bool words) {
    const __m128i three = _mm_setr_epi32(-1, -1, -1, 0);
    __m128i s = _mm_setzero_si128();
    for (long x = 0; x + 1 < W; x++) {
        __m128i c;
        if (words) {
            c = _mm_cvtepu16_epi32(_mm_loadl_epi64((const __m128i*)((const uint16_t*)v + x * 3)));
        } else {
            int32_t four;
            std::memcpy(&four, (const uint8_t*)v + x * 3, sizeof four);
            c = _mm_cvtepu8_epi32(_mm_cvtsi32_si128(four));
        }
        s = _mm_add_epi32(s, _mm_and_si128(c, three));
        _mm_storeu_si128((__m128i*)(P + x * 3 + 3), s);
    }
    if (W < 1) return;
    alignas(16) uint32_t last[4];
    _mm_store_si128((__m128i*)last, s);
    for (int c = 0; c < 3; c++)
        P[W * 3 + c] = last[c] + (words ? ((const uint16_t*)v)[(W - 1) * 3 + c]
                                        : ((const uint8_t*)v)[(W - 1) * 3 + c]);
}

// Eight quotients sum / N by the multipliers M (see Band::Divisors).
inline __m256i Quotients(__m256i s, const uint32_t* N, const uint32_t* M) {
    const __m256i m = _mm256_loadu_si256((const __m256i*)M);
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(s, m), 32);
    const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(s, 32), _mm256_srli_epi64(m, 32));
    const __m256i q = _mm256_blend_epi32(even, odd, 0xAA);
    const __m256i r =
        _mm256_sub_epi32(s, _mm256_mullo_epi32(q, _mm256_loadu_si256((const __m256i*)N)));
    return _mm256_add_epi32(q, _mm256_srai_epi32(r, 31));
}

// Sixteen quotients (at most 65535) at out + i, as words or bytes.
inline void StoreQuotients(__m256i a, __m256i b, void* out, size_t i, bool words) {
    const __m256i w = _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8);
    if (words)
        _mm256_storeu_si256((__m256i*)((uint16_t*)out + i), w);
    else
        _mm_storeu_si128(
            (__m128i*)((uint8_t*)out + i),
            _mm_packus_epi16(_mm256_castsi256_si128(w), _mm256_extracti128_si256(w, 1)));
}

// out = sums / N truncated, sixteen at a time; returns how many were done. Words (12 bits:
// level x 16, at most 65535) or bytes.
size_t DivideAvx2(const uint32_t* sums, const uint32_t* N, const uint32_t* M, void* out, size_t n,
                  bool words) {
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i a = Quotients(_mm256_loadu_si256((const __m256i*)(sums + i)), N + i, M + i);
        const __m256i b =
            Quotients(_mm256_loadu_si256((const __m256i*)(sums + i + 8)), N + i + 8, M + i + 8);
        StoreQuotients(a, b, out, i, words);
    }
    return i;
}

// SlideAvx2 and DivideAvx2 in one sweep: the sums slid over all n, the quotients of the first
// ones (returned: how many) written.
size_t SlideDivideAvx2(uint32_t* sums, const uint32_t* add, const uint32_t* sub, const uint32_t* N,
                       const uint32_t* M, void* out, size_t n, bool words) {
    size_t i = 0;
    auto slide = [&](size_t at) {
        __m256i s = _mm256_loadu_si256((const __m256i*)(sums + at));
        if (add) s = _mm256_add_epi32(s, _mm256_loadu_si256((const __m256i*)(add + at)));
        if (sub) s = _mm256_sub_epi32(s, _mm256_loadu_si256((const __m256i*)(sub + at)));
        _mm256_storeu_si256((__m256i*)(sums + at), s);
        return s;
    };
    for (; i + 16 <= n; i += 16) {
        const __m256i a = Quotients(slide(i), N + i, M + i);
        const __m256i b = Quotients(slide(i + 8), N + i + 8, M + i + 8);
        StoreQuotients(a, b, out, i, words);
    }
    SlideAvx2(sums + i, add ? add + i : nullptr, sub ? sub + i : nullptr, n - i);
    return i;
}

// The glow tables as arithmetic where that gives every entry: glow(v) = min(LMT, (min(v, sat) x
// mul + 2^(shift - 1)) >> shift) per channel, sat the first value whose glow is LMT (the tables
// rise), the product within 32 bits. Checked against the tables entry by entry when they are
// made, so the levels are the tables' own.
struct GlowAffine {
    uint32_t mul[3], sat[3];
    int shift;
};

// Eight samples of the blend: c the front's levels, g the blurred values; the glow read from
// the tables (offsets: the byte offsets of each lane's channel table) or, with affine, computed
// (mul, sat: each lane's channel's).
inline __m256i BlendLanes(__m256i c, __m256i g, __m256i offsets, const uint16_t* table,
                          const GlowAffine* affine, __m256i mul, __m256i sat, int lmt, bool add) {
    const __m256i L = _mm256_set1_epi32(lmt);
    __m256i q;
    if (affine) {
        const __m256i p = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_min_epu32(g, sat), mul),
                                           _mm256_set1_epi32(1 << (affine->shift - 1)));
        q = _mm256_min_epi32(_mm256_srli_epi32(p, affine->shift), L);
    } else {
        q = _mm256_and_si256(
            _mm256_i32gather_epi32((const int*)table,
                                   _mm256_add_epi32(offsets, _mm256_slli_epi32(g, 1)), 1),
            _mm256_set1_epi32(0xFFFF));
    }
    if (add) return _mm256_min_epi32(_mm256_add_epi32(c, q), L);
    // keep = ((L - c)(L - q) + L / 2) / L, the quotient as (x + 1 + (x >> b)) >> b with
    // L = 2^b - 1: exact for every x the product of two levels can make.
    const int b = lmt == 255 ? 8 : 12;
    const __m256i x =
        _mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(L, c), _mm256_sub_epi32(L, q)),
                         _mm256_set1_epi32(lmt / 2));
    const __m256i keep = _mm256_srli_epi32(
        _mm256_add_epi32(_mm256_add_epi32(x, _mm256_set1_epi32(1)), _mm256_srli_epi32(x, b)), b);
    return _mm256_sub_epi32(L, keep);
}

// BlendRow's samples 24 (eight pixels) at a time; returns how many were done. table holds the
// three channels' glow tables of `work` entries each, and one entry more (the gather reads
// two bytes beyond the last).
size_t BlendAvx2(const void* front, const void* glowRow, void* out, size_t n, const uint16_t* table,
                 const GlowAffine* affine, int work, bool words, bool add) {
    const int lmt = words ? 4095 : 255;
    __m256i offsets[3], mul[3], sat[3];
    for (int v = 0; v < 3; v++) {
        alignas(32) int32_t o[8], m[8], t[8];
        for (int j = 0; j < 8; j++) {
            const int k = (v * 8 + j) % 3;
            o[j] = k * work * 2;
            m[j] = affine ? (int32_t)affine->mul[k] : 0;
            t[j] = affine ? (int32_t)affine->sat[k] : 0;
        }
        offsets[v] = _mm256_load_si256((const __m256i*)o);
        mul[v] = _mm256_load_si256((const __m256i*)m);
        sat[v] = _mm256_load_si256((const __m256i*)t);
    }
    size_t i = 0;
    for (; i + 24 <= n; i += 24)
        for (int v = 0; v < 3; v++) {
            const size_t at = i + 8 * (size_t)v;
            if (words) {
                const auto* f = (const uint16_t*)front + at;
                const auto* g = (const uint16_t*)glowRow + at;
                const __m256i c =
                    _mm256_srli_epi32(_mm256_cvtepu16_epi32(_mm_loadu_si128((const __m128i*)f)), 4);
                const __m256i r =
                    BlendLanes(c, _mm256_cvtepu16_epi32(_mm_loadu_si128((const __m128i*)g)),
                               offsets[v], table, affine, mul[v], sat[v], lmt, add);
                const __m256i w = _mm256_permute4x64_epi64(
                    _mm256_packus_epi32(_mm256_slli_epi32(r, 4), _mm256_setzero_si256()), 0x08);
                _mm_storeu_si128((__m128i*)((uint16_t*)out + at), _mm256_castsi256_si128(w));
            } else {
                const auto* f = (const uint8_t*)front + at;
                const auto* g = (const uint8_t*)glowRow + at;
                const __m256i r =
                    BlendLanes(_mm256_cvtepu8_epi32(_mm_loadl_epi64((const __m128i*)f)),
                               _mm256_cvtepu8_epi32(_mm_loadl_epi64((const __m128i*)g)), offsets[v],
                               table, affine, mul[v], sat[v], lmt, add);
                const __m256i w =
                    _mm256_permute4x64_epi64(_mm256_packus_epi32(r, _mm256_setzero_si256()), 0x08);
                const __m128i b = _mm_packus_epi16(_mm256_castsi256_si128(w), _mm_setzero_si128());
                _mm_storel_epi64((__m128i*)((uint8_t*)out + at), b);
            }
        }
    return i;
}

// bright = (c w + 1/2) >> 16 of each sample, w per pixel (BrightRow), eight pixels (24
// samples) at a time; returns the pixels done. The product fits 32 bits: c is at most 65520
// (the 12-bit word with its low bits clear) and w at most 65536.
size_t ScaleAvx2(const void* front, const uint32_t* w, void* out, size_t pixels, bool words) {
    const __m256i spread[3] = {_mm256_setr_epi32(0, 0, 0, 1, 1, 1, 2, 2),
                               _mm256_setr_epi32(2, 3, 3, 3, 4, 4, 4, 5),
                               _mm256_setr_epi32(5, 5, 6, 6, 6, 7, 7, 7)};
    const __m256i half = _mm256_set1_epi32(1 << 15), level = _mm256_set1_epi32(0xFFF0);
    size_t p = 0;
    for (; p + 8 <= pixels; p += 8) {
        const __m256i w8 = _mm256_loadu_si256((const __m256i*)(w + p));
        for (int v = 0; v < 3; v++) {
            const size_t at = p * 3 + 8 * (size_t)v;
            const __m256i wv = _mm256_permutevar8x32_epi32(w8, spread[v]);
            if (words) {
                const __m256i c =
                    _mm256_and_si256(_mm256_cvtepu16_epi32(_mm_loadu_si128(
                                         (const __m128i*)((const uint16_t*)front + at))),
                                     level);
                const __m256i r =
                    _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(c, wv), half), 16);
                const __m256i o =
                    _mm256_permute4x64_epi64(_mm256_packus_epi32(r, _mm256_setzero_si256()), 0x08);
                _mm_storeu_si128((__m128i*)((uint16_t*)out + at), _mm256_castsi256_si128(o));
            } else {
                const __m256i c = _mm256_cvtepu8_epi32(
                    _mm_loadl_epi64((const __m128i*)((const uint8_t*)front + at)));
                const __m256i r =
                    _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(c, wv), half), 16);
                const __m256i o =
                    _mm256_permute4x64_epi64(_mm256_packus_epi32(r, _mm256_setzero_si256()), 0x08);
                _mm_storel_epi64((__m128i*)((uint8_t*)out + at),
                                 _mm_packus_epi16(_mm256_castsi256_si128(o), _mm_setzero_si128()));
            }
        }
    }
    return p;
}

ZINTH_TARGET_END

const bool kAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

// The rows a band works in come from a block each thread keeps from frame to frame (it only
// grows): a frame's bands take no fresh pages and clear nothing they are about to write.
class Scratch {
public:
    // Room for `bytes` (the band's whole need, asked once before any take).
    static void Reserve(size_t bytes) {
        Block& b = block;
        b.used = 0;
        if (bytes > b.size) {
            b.mem.reset(new uint8_t[bytes]);
            b.size = bytes;
        }
    }
    // After a band: a block beyond what the usual radii need (wide windows make rings of
    // hundreds of rows) is given back rather than kept by every worker.
    static void Release() {
        Block& b = block;
        if (b.size > kKeep) b.mem.reset(), b.size = 0;
    }
    template <class T>
    static T* Take(size_t n) {
        Block& b = block;
        T* p = reinterpret_cast<T*>(b.mem.get() + b.used);
        b.used += Room<T>(n);
        return p;
    }
    template <class T>
    static size_t Room(size_t n) {
        return (n * sizeof(T) + 63) / 64 * 64;
    }

private:
    static constexpr size_t kKeep = size_t(8) << 20;
    struct Block {
        std::unique_ptr<uint8_t[]> mem;
        size_t size = 0, used = 0;
    };
    static thread_local Block block;
};
thread_local Scratch::Block Scratch::block;

// A row of the scratch block.
template <class T>
struct Row {
    T* p = nullptr;
    size_t n = 0;
    void Take(size_t count) { p = Scratch::Take<T>(n = count); }
    T* data() { return p; }
    const T* data() const { return p; }
    T& operator[](size_t i) { return p[i]; }
    const T& operator[](size_t i) const { return p[i]; }
    T* begin() { return p; }
    T* end() { return p + n; }
};

template <int Bits>
struct Depth {
    using Sample = std::conditional_t<Bits == 8, uint8_t, uint16_t>;
    static constexpr uint32_t lmt = Bits == 8 ? 255 : 4095;
    static constexpr int shift = Bits == 8 ? 0 : 4;      // container word to level
    static constexpr int work = Bits == 8 ? 256 : 65536; // values of the working frame
};

// One band of output rows [y0, y1) of the whole glow, streamed row by row: stage 0 makes the
// bright rows (c w(L) m, a level at 8 bits, level x 16 at 12) from the front, each of the
// `passes` stages after it averages the rows of the stage before over its window (the sums of
// whole integers, the mean truncated: the same as the box filters' rule 0, exactly), and the
// last stage's rows are blended with the front into dst. A stage keeps the running column sums
// of its window and the row sums of the rows in it, so the frame is read once and written once;
// a band recomputes the rows its windows reach beyond it, so bands are independent.
template <int Bits, class Sum>
class Band {
    using D = Depth<Bits>;
    using S = typename D::Sample;

public:
    Band(const S* front, const S* matte, S* dst, const int* ramp, const int* mtab,
         const uint16_t* glow, const GlowAffine* affine, int blend, int passes, int rx, int ry)
        : f_(front), m_(matte), d_(dst), ramp_(ramp), mtab_(mtab), glow_(glow), affine_(affine),
          blend_(blend), passes_(passes), rx_(rx), ry_(ry), W_(IP_FrameWidth), H_(IP_FrameHeight),
          ring_(2 * ry + 2), stages_(passes) {
        const size_t n = (size_t)W_ * 3;
        Scratch::Reserve(Scratch::Room<S>(n) +
                         (size_t)passes *
                             (Scratch::Room<Sum>(n) + Scratch::Room<uint32_t>(n * (size_t)ring_) +
                              Scratch::Room<S>(n)) +
                         Scratch::Room<uint32_t>((size_t)W_) + 2 * Scratch::Room<uint32_t>(n) +
                         Scratch::Room<uint32_t>(n + 4) + Scratch::Room<uint32_t>((size_t)W_));
        prefix_.Take(n + 4); // one beyond: PrefixAvx2 stores four lanes
        weights_.Take(W_);
        row_.Take(n);
        for (Stage& st : stages_) {
            st.sums.Take(n);
            st.rows.Take(n * ring_);
            st.out.Take(n);
        }
        N_.Take(n);
        M_.Take(n);
        // Columns in the clipped window of each column, and their reciprocals.
        wx_.Take(W_);
        for (long x = 0; x < W_; x++)
            wx_[x] = (uint32_t)(std::min(W_ - 1, x + rx) - std::max(0L, x - rx) + 1);
    }

    ~Band() { Scratch::Release(); }
    Band(const Band&) = delete;
    Band& operator=(const Band&) = delete;

    void Run(long y0, long y1) {
        // The first row each stage makes for this band, and the window rows it starts with.
        for (int k = 0; k < passes_; k++) {
            Stage& st = stages_[k];
            const long first = std::max(0L, y0 - (long)(passes_ - 1 - k) * ry_);
            st.next = first;
            st.lo = std::max(0L, first - ry_); // the lowest row in the sums
            st.hi = st.lo - 1;                 // the highest row in the sums
            std::fill(st.sums.begin(), st.sums.end(), Sum(0));
        }
        next0_ = passes_ ? std::max(0L, y0 - (long)passes_ * ry_) : y0;
        for (long y = y0; y < y1; y++) {
            const S* g = passes_ ? Produce(passes_ - 1) : Bright();
            BlendRow(y, g);
        }
    }

private:
    struct Stage {
        Row<Sum> sums;      // column sums of the row sums in the window
        Row<uint32_t> rows; // the row sums of the rows in the window, a ring
        Row<S> out;         // the row made last
        long next = 0, lo = 0, hi = -1;
    };

    // The next bright row (row next0_ of the front).
    const S* Bright() {
        const long y = next0_++;
        const S* f = f_ + y * W_ * 3;
        const S* m = m_ ? m_ + y * W_ * 3 : nullptr;
        if (kAvx2) {
            // The weights first, then the samples scaled eight pixels at a time.
            uint32_t* wp = weights_.data();
            for (long x = 0; x < W_; x++) {
                const long i = x * 3;
                const int r = f[i] >> D::shift, g = f[i + 1] >> D::shift, b = f[i + 2] >> D::shift;
                const int L = (IP_MonoRed[r] + IP_MonoGreen[g] + IP_MonoBlue[b]) >> 12;
                uint64_t w = (uint64_t)ramp_[L];
                if (m) w = (w * (uint64_t)mtab_[m[i + 2] >> D::shift] + kGlowOne / 2) >> 16;
                wp[x] = (uint32_t)w;
            }
            const long done = (long)ScaleAvx2(f, wp, row_.data(), (size_t)W_, Bits != 8);
            for (long i = done * 3; i < W_ * 3; i++) {
                const uint64_t c = Bits == 8 ? f[i] : (uint64_t)(f[i] >> 4) << 4;
                row_[i] = (S)((c * wp[i / 3] + kGlowOne / 2) >> 16);
            }
            return row_.data();
        }
        for (long i = 0; i < W_ * 3; i += 3) {
            const int r = f[i] >> D::shift, g = f[i + 1] >> D::shift, b = f[i + 2] >> D::shift;
            const int L = (IP_MonoRed[r] + IP_MonoGreen[g] + IP_MonoBlue[b]) >> 12;
            uint64_t w = (uint64_t)ramp_[L];
            if (m) w = (w * (uint64_t)mtab_[m[i + 2] >> D::shift] + kGlowOne / 2) >> 16;
            for (int k = 0; k < 3; k++) {
                // At 12 bits the word is already level x 16: the product keeps all 16 bits.
                const uint64_t c = Bits == 8 ? f[i + k] : (uint64_t)(f[i + k] >> 4) << 4;
                row_[i + k] = (S)((c * w + kGlowOne / 2) >> 16);
            }
        }
        return row_.data();
    }

    // The row sums of a row of the stage before (the clipped window across) into the ring slot:
    // the left edge (the window growing), the middle, the right edge (shrinking).
    void RowSums(const S* v, uint32_t* out) {
        if (kAvx2) {
            RowSumsByPrefix(v, out);
            return;
        }
        const long W = W_, rx = rx_;
        uint32_t s0 = 0, s1 = 0, s2 = 0;
        for (long x = 0; x < std::min(rx, W); x++) {
            s0 += v[x * 3];
            s1 += v[x * 3 + 1];
            s2 += v[x * 3 + 2];
        }
        long x = 0;
        for (; x < W && x + rx < W && x - rx - 1 < 0; x++) {
            const S* a = v + (x + rx) * 3;
            s0 += a[0], s1 += a[1], s2 += a[2];
            out[x * 3] = s0, out[x * 3 + 1] = s1, out[x * 3 + 2] = s2;
        }
        for (; x + rx < W; x++) {
            const S* a = v + (x + rx) * 3;
            const S* b = v + (x - rx - 1) * 3;
            s0 += (uint32_t)a[0] - b[0], s1 += (uint32_t)a[1] - b[1], s2 += (uint32_t)a[2] - b[2];
            out[x * 3] = s0, out[x * 3 + 1] = s1, out[x * 3 + 2] = s2;
        }
        for (; x < W; x++) {
            if (x - rx - 1 >= 0) {
                const S* b = v + (x - rx - 1) * 3;
                s0 -= b[0], s1 -= b[1], s2 -= b[2];
            }
            out[x * 3] = s0, out[x * 3 + 1] = s1, out[x * 3 + 2] = s2;
        }
    }

    // The same sums as differences of the running sums of the row, P[x + 1] = v[0] + ... + v[x]
    // per channel (modulo 2^32, exact for the windows, which fit 32 bits): the chain of additions
    // is one per sample, and the differences of the middle columns go eight at a time.
    void RowSumsByPrefix(const S* v, uint32_t* out) {
        const long W = W_, rx = rx_;
        uint32_t* P = prefix_.data();
        P[0] = P[1] = P[2] = 0;
        PrefixAvx2(v, P, W, Bits != 8);
        auto edge = [&](long x) {
            const long hi = std::min(W - 1, x + rx) + 1, lo = std::max(0L, x - rx);
            for (int c = 0; c < 3; c++)
                out[x * 3 + c] = P[hi * 3 + c] - P[lo * 3 + c];
        };
        const long first = std::min(rx, W), last = std::max(first, W - rx); // middle [first, last)
        for (long x = 0; x < first; x++)
            edge(x);
        DifferenceAvx2(out + first * 3, P + (first + rx + 1) * 3, P + (first - rx) * 3,
                       (size_t)(last - first) * 3);
        for (long x = last; x < W; x++)
            edge(x);
    }

    // The divisors of a row whose window holds wy rows (each sample's window size) and, for
    // 32-bit sums, the multipliers that divide by them: q = (s M) >> 32 with M = 2^32 / N + 1
    // is the quotient or one above it for s below 2^32 (N of 2 or more: M fits 32 bits), and
    // the remainder s - q N, negative in the second case, says which.
    void Divisors(uint64_t wy) {
        if (wy == divisorsWy_) return;
        divisorsWy_ = wy;
        for (long x = 0; x < W_; x++) {
            const uint64_t N = wx_[x] * wy;
            for (int c = 0; c < 3; c++) {
                N_[x * 3 + c] = (uint32_t)N;
                M_[x * 3 + c] = N > 1 ? (uint32_t)((uint64_t(1) << 32) / N + 1) : 0;
            }
        }
    }

    // Stage k's next row: its window's rows pulled from the stage before, the mean truncated.
    const S* Produce(int k) {
        Stage& st = stages_[k];
        const long y = st.next++;
        const long lo = std::max(0L, y - ry_), hi = std::min(H_ - 1, y + ry_);
        const size_t n = (size_t)W_ * 3;
        constexpr bool narrow = sizeof(Sum) == 4;
        size_t divided = 0; // quotients already written by the fused sweep
        bool fused = false;
        if (narrow && kAvx2) {
            // A row leaving and a row entering in one sweep of the sums.
            for (; st.lo < lo || st.hi < hi;) {
                const uint32_t* out = nullptr;
                uint32_t* in = nullptr;
                if (st.lo < lo) out = &st.rows[(size_t)(st.lo++ % ring_) * n];
                if (st.hi < hi) {
                    // The ring holds 2 ry + 2 rows: the one entering never overwrites the one
                    // leaving.
                    const S* v = k ? Produce(k - 1) : Bright();
                    in = &st.rows[(size_t)((st.hi + 1) % ring_) * n];
                    RowSums(v, in);
                    st.hi++;
                }
                uint32_t* sums = reinterpret_cast<uint32_t*>(st.sums.data());
                if (st.lo == lo && st.hi == hi) {
                    // The last row in: slide and divide in one sweep when the quick division
                    // holds (the divisors made after the stages below made theirs).
                    Divisors((uint64_t)(hi - lo + 1));
                    if (N_[0] > 1 && N_[n - 1] > 1) {
                        divided = SlideDivideAvx2(sums, in, out, N_.data(), M_.data(),
                                                  st.out.data(), n, Bits != 8);
                        fused = true;
                        break;
                    }
                }
                SlideAvx2(sums, in, out, n);
            }
        }
        for (; st.lo < lo; st.lo++) {
            const uint32_t* r = &st.rows[(size_t)(st.lo % ring_) * n];
            for (size_t i = 0; i < n; i++)
                st.sums[i] -= r[i];
        }
        for (; st.hi < hi; st.hi++) {
            const S* v = k ? Produce(k - 1) : Bright();
            uint32_t* r = &st.rows[(size_t)((st.hi + 1) % ring_) * n];
            RowSums(v, r);
            for (size_t i = 0; i < n; i++)
                st.sums[i] += r[i];
        }
        Divisors((uint64_t)(hi - lo + 1));
        S* out = st.out.data();
        const Sum* sums = st.sums.data();
        const uint32_t* N = N_.data();
        if (sizeof(Sum) == 4 && N[0] > 1 && N[n - 1] > 1) {
            // Every N is at least 2 once the one at a corner is (the corners have the fewest).
            const uint32_t* M = M_.data();
            const size_t done = fused   ? divided
                                : kAvx2 ? DivideAvx2(reinterpret_cast<const uint32_t*>(sums), N, M,
                                                     out, n, Bits != 8)
                                        : 0;
            for (size_t i = done; i < n; i++) {
                const uint32_t sum = (uint32_t)sums[i];
                uint32_t q = (uint32_t)(((uint64_t)sum * M[i]) >> 32);
                const int32_t r = (int32_t)(sum - q * N[i]);
                q += (uint32_t)(r >> 31);
                out[i] = (S)q;
            }
        } else {
            for (size_t i = 0; i < n; i++) {
                const uint64_t sum = sums[i];
                const uint64_t d = N[i];
                uint64_t q = (uint64_t)((double)sum / (double)d);
                q -= q * d > sum;
                q += (q + 1) * d <= sum;
                out[i] = (S)q;
            }
        }
        return st.out.data();
    }

    // out = screen or add of the front and the glow read through the per-channel tables.
    void BlendRow(long y, const S* g) {
        constexpr uint32_t lmt = D::lmt;
        const S* f = f_ + y * W_ * 3;
        S* o = d_ + y * W_ * 3;
        const long n = W_ * 3;
        const long done = kAvx2 ? (long)BlendAvx2(f, g, o, (size_t)n, glow_, affine_, D::work,
                                                  Bits != 8, blend_ == GLOW_ADD)
                                : 0;
        if (blend_ == GLOW_ADD) {
            for (long i = done; i < n; i += 3)
                for (int k = 0; k < 3; k++) {
                    const uint32_t c = f[i + k] >> D::shift, q = glow_[k * D::work + g[i + k]];
                    o[i + k] = (S)(std::min(lmt, c + q) << D::shift);
                }
        } else {
            for (long i = done; i < n; i += 3)
                for (int k = 0; k < 3; k++) {
                    const uint32_t c = f[i + k] >> D::shift, q = glow_[k * D::work + g[i + k]];
                    const uint32_t keep = ((lmt - c) * (lmt - q) + lmt / 2) / lmt;
                    o[i + k] = (S)((lmt - keep) << D::shift);
                }
        }
    }

    const S* f_;
    const S* m_;
    S* d_;
    const int* ramp_;
    const int* mtab_;
    const uint16_t* glow_;
    const GlowAffine* affine_;
    int blend_, passes_;
    long rx_, ry_, W_, H_;
    long ring_;
    std::vector<Stage> stages_;
    Row<S> row_;
    Row<uint32_t> wx_;
    Row<uint32_t> N_, M_;
    Row<uint32_t> prefix_;  // the running sums of RowSumsByPrefix
    Row<uint32_t> weights_; // each pixel's w(L) m of the bright row
    uint64_t divisorsWy_ = 0;
    long next0_ = 0;
};

// The glow tables of a frame's gains (intensity x tint per channel), kept by each thread from
// frame to frame while the gains stay: glow = min(LMT, blurred level x gain) by the blurred
// value, and the same as arithmetic where some multiplier and shift give every entry.
struct GlowTables {
    int bits = 0;
    double gain[3] = {-1, -1, -1};
    std::vector<uint16_t> glow; // three tables of `work` entries, and one beyond for the gathers
    GlowAffine formula{};
    bool affine = false;
};

template <int Bits>
const GlowTables& GlowTablesFor(const GlowParams& p) {
    using D = Depth<Bits>;
    thread_local GlowTables t;
    double gain[3];
    for (int k = 0; k < 3; k++)
        gain[k] = std::max(0.0, p.intensity) / 100.0 * std::clamp(p.tint[k], 0.0, 1.0);
    if (t.bits == Bits && std::equal(gain, gain + 3, t.gain)) return t;
    t.bits = Bits;
    std::copy(gain, gain + 3, t.gain);
    t.glow.assign(3 * D::work + 1, 0);
    const double lmt = D::lmt, scale = 1.0 / (1 << D::shift);
    for (int k = 0; k < 3; k++)
        for (int v = 0; v < D::work; v++)
            t.glow[k * D::work + v] =
                (uint16_t)std::min(lmt, std::floor(v * scale * gain[k] + 0.5));
    // The shifts tried from the finest whose products fit 32 bits down, three at most; each
    // channel's multiplier is its gain at that shift, rounded, and must give its whole table.
    t.affine = false;
    uint32_t sat[3];
    for (int k = 0; k < 3; k++) {
        const uint16_t* table = &t.glow[k * D::work];
        sat[k] = 0;
        while (sat[k] + 1 < (uint32_t)D::work && table[sat[k]] < D::lmt)
            sat[k]++;
    }
    int tries = 0;
    for (int shift = 24; shift >= 8 && !t.affine && tries < 3; shift--) {
        uint64_t mul[3];
        bool fits = true;
        for (int k = 0; k < 3; k++) {
            const double m = std::floor(gain[k] * std::ldexp(1.0, shift - D::shift) + 0.5);
            mul[k] = m < 4294967296.0 ? (uint64_t)m : ~uint64_t(0) >> 1;
            fits = fits && sat[k] * (double)mul[k] + std::ldexp(1.0, shift - 1) < 4294967296.0;
        }
        if (!fits) continue;
        tries++;
        const uint64_t half = uint64_t(1) << (shift - 1);
        bool all = true;
        for (int k = 0; k < 3 && all; k++) {
            const uint16_t* table = &t.glow[k * D::work];
            for (uint32_t v = 0; v <= sat[k] && all; v++)
                all = std::min<uint64_t>(D::lmt, (v * mul[k] + half) >> shift) == table[v];
            t.formula.mul[k] = (uint32_t)mul[k];
            t.formula.sat[k] = sat[k];
        }
        if (all) {
            t.formula.shift = shift;
            t.affine = true;
        }
    }
    return t;
}

template <int Bits>
void Run(const void* front, const void* matte, void* dst, void* work, const GlowParams& p) {
    using D = Depth<Bits>;
    using S = typename D::Sample;
    const int lmt = (int)D::lmt;
    std::vector<int> ramp(lmt + 1), mtab(lmt + 1);
    GlowRampTable(p, lmt, ramp.data());
    for (int v = 0; v <= lmt; v++)
        mtab[v] = (int)std::floor((double)v * kGlowOne / lmt + 0.5);
    const GlowTables& t = GlowTablesFor<Bits>(p);
    IP_RGB_to_YUV_Init();
    // In place, the bands' windows read front rows another band may already have written: they
    // read a copy.
    const long bytes = (long)IP_FrameWidth * IP_FrameHeight * 3 * (long)sizeof(S);
    IpWork<uint8_t> own;
    if (dst == front) {
        if (!work) {
            own = IpAllocateWork<uint8_t>(bytes);
            work = own.get();
        }
        std::memcpy(work, front, (size_t)bytes);
        front = work;
    }
    // The radii as the box filters clamp them: at most half the frame.
    const int rx = std::clamp(p.radiusX, 0, std::max(0, (IP_FrameWidth - 1) / 2));
    const int ry = std::clamp(p.radiusY, 0, std::max(0, (IP_FrameHeight - 1) / 2));
    const int passes = std::max(0, p.passes);
    // Column sums fit 32 bits while a whole window of the largest values does.
    const bool wide = (double)(2 * rx + 1) * (2 * ry + 1) * (D::work - 1) >= 4294967295.0;
    const auto* f = static_cast<const S*>(front);
    const auto* m = static_cast<const S*>(matte);
    auto* d = static_cast<S*>(dst);
    IpSplit(
        IP_FrameHeight, true,
        [&](long first, long count) {
            if (wide) {
                Band<Bits, uint64_t> band(f, m, d, ramp.data(), mtab.data(), t.glow.data(),
                                          t.affine ? &t.formula : nullptr, p.blend, passes, rx, ry);
                band.Run(first, first + count);
            } else {
                Band<Bits, uint32_t> band(f, m, d, ramp.data(), mtab.data(), t.glow.data(),
                                          t.affine ? &t.formula : nullptr, p.blend, passes, rx, ry);
                band.Run(first, first + count);
            }
        },
        2);
}

} // namespace

void GlowRampTable(const GlowParams& p, int lmt, int* table) {
    // The ramp is centred on the threshold; a threshold at the top (or above) keeps every
    // pixel out of it, so that setting it there turns the glow off.
    const double t0 = p.threshold / 100.0 * lmt, s = std::max(0.0, p.softness) / 100.0 * lmt;
    const double lo = t0 - s / 2, hi = t0 + s / 2;
    const bool off = p.threshold >= 100;
    for (int L = 0; L <= lmt; L++) {
        double w;
        if (off || L <= lo)
            w = 0;
        else if (L >= hi)
            w = 1;
        else {
            const double x = (L - lo) / s;
            w = x * x * (3 - 2 * x);
        }
        table[L] = (int)std::floor(w * kGlowOne + 0.5);
    }
}

void GlowFrame(const void* front, const void* matte, void* dst, void* work, const GlowParams& p) {
    const int bits = ClrGetBitPerChnl();
    IP_ASSERT(bits == 8 || bits == 12);
    IP_ASSERT(front != nullptr && dst != nullptr && work != front && work != dst);
    if (bits == 8)
        Run<8>(front, matte, dst, work, p);
    else
        Run<12>(front, matte, dst, work, p);
}
