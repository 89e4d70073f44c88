// Two-image operators and the matte composite (see iptwoimg.h).
#include "ip/iptwoimg.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "frame/colordepth.h"
#include "ip/ipassert.h"
#include "ip/ipframe.h"
#include "ip/ipinit.h"
#include "ip/ipsplit.h"

// Coefficients of the matte composite, indexed by matte value: [0] weights the front, [1] the
// back, with 14 fraction bits, so 16384 is a factor of 1. These globals carry one setting at a
// time from IP_MatteComputeTable to IP_ApplyMatteTable_Buffer, so both must run at the same depth
// with no other compute between them.
int32_t IP_MatteCoefLut[4096][2];
// Finished products for 8-bit frames, indexed by sample * 256 + matte and already rounded to
// levels. They are used at that depth alone; deeper values are weighted from IP_MatteCoefLut
// directly.
int32_t* IP_BlendFrontLut = nullptr;
int32_t* IP_BlendBackLut = nullptr;
// Nonzero when the sum of the two terms can leave the sample range and has to be clamped.
int IP_MatteClamp = 0;
// 0 weights the front by the matte, 1 weights it as if the matte were full, 2 first limits the
// front sample to the matte value.
int IP_MatteType = 0;

namespace {

// Runs op over every element of the three frames, split by pixels over the pool.
template <class T, class Op>
void Elements(const void* a, const void* b, void* d, int ch, Op op) {
    const T* pa = static_cast<const T*>(a);
    const T* pb = static_cast<const T*>(b);
    T* pd = static_cast<T*>(d);
    // The split counts pixels and the slice multiplies by ch, so a block never starts inside a
    // pixel. Each element is read before the same index is written, so d may be a or b.
    IpSplit(IP_FramePixelSize, true, [&](long first, long count) {
        const long e0 = first * ch, n = count * ch;
        const T* x = pa + e0;
        const T* y = pb + e0;
        T* z = pd + e0;
        for (long i = 0; i < n; i++)
            z[i] = op(x[i], y[i]);
    });
}

// The same over bytes or containers by the program-wide depth.
template <class Op8, class Op16>
void ElementOp(const void* a, const void* b, void* d, int format, Op8 op8, Op16 op16) {
    // These operations treat all channels alike, a fourth one included, and work on the whole
    // container rather than on the shifted-down value.
    const int ch = IpCheckedChannels(format);
    if (IpContainerDepth() == 8)
        Elements<uint8_t>(a, b, d, ch, op8);
    else
        Elements<uint16_t>(a, b, d, ch, op16);
}

// trunc(float(v) x f + 0.5), the rounded weighted term of one level (the product in single
// precision, the half added in double). For a non-negative product the same integer comes from
// its integer part and fraction, in single precision, which vectorises.
inline int32_t Term(int v, float f) {
    // The cast truncates toward zero, so a negative product isn't rounded to nearest: 5 x -0.25
    // gives -1.25 + 0.5 = -0.75 and so 0. TermPositive would give -1 there, which is why the two
    // can't be exchanged for negative weights.
    return (int32_t)((double)((float)v * f) + 0.5);
}
inline int32_t TermPositive(int v, float f) {
    // Taking the integer part off a non-negative float is exact, so the comparison with one half
    // sees the true fraction. Adding 0.5f before the cast could round a product just below one
    // half up to 1.
    const float x = (float)v * f;
    const int32_t t = (int32_t)x;
    return t + (x - (float)t >= 0.5f);
}

// Shift is 0 for bytes and 4 for 12-bit values, which sit in the upper bits of a 16-bit container.
// Positive may be set only when both weights are at least zero.
template <class T, int Shift, int CH, bool Positive>
void MixPixels(const T* __restrict a, const T* __restrict b, T* d, float fa, float fb, int32_t lmt,
               long n) {
    auto term = [](int v, float f) { return Positive ? TermPositive(v, f) : Term(v, f); };
    if constexpr (CH != 4) {
        // Every element is a colour: one flat run.
        for (long i = 0; i < n * CH; i++) {
            // Each term is rounded by itself before the sum: 3 and 3 at half weight each give 2 +
            // 2 = 4. IP_Blend_Buffer rounds once and gives 3 for the same input.
            const int32_t s = term(a[i] >> Shift, fa) + term(b[i] >> Shift, fb);
            // Clamping comes before the shift; a value above lmt would otherwise lose its top bits
            // in the container.
            d[i] = (T)(std::clamp(s, 0, lmt) << Shift);
        }
        return;
    }
    // With four channels just the first three are mixed, and the fourth channel of d keeps what it
    // held.
    for (long i = 0; i < n; i++)
        for (int c = 0; c < 3; c++) {
            const int32_t s = term(a[i * CH + c] >> Shift, fa) + term(b[i * CH + c] >> Shift, fb);
            d[i * CH + c] = (T)(std::clamp(s, 0, lmt) << Shift);
        }
}

template <class T, int Shift, bool Positive>
void MixChannels(const T* a, const T* b, T* d, int ch, float fa, float fb, int32_t lmt, long n) {
    // Turns the run-time channel count into a template constant, so the inner loops have a fixed
    // stride. A count other than 1 or 3 is taken as 4.
    if (ch == 1)
        MixPixels<T, Shift, 1, Positive>(a, b, d, fa, fb, lmt, n);
    else if (ch == 3)
        MixPixels<T, Shift, 3, Positive>(a, b, d, fa, fb, lmt, n);
    else
        MixPixels<T, Shift, 4, Positive>(a, b, d, fa, fb, lmt, n);
}

template <class T, int Shift>
void Mix(const T* a, const T* b, T* d, int ch, float fa, float fb, int32_t lmt, long n) {
    // The sign test is made once per slice, not per element; one negative weight sends both terms
    // through the general rounding.
    if (fa >= 0 && fb >= 0)
        MixChannels<T, Shift, true>(a, b, d, ch, fa, fb, lmt, n);
    else
        MixChannels<T, Shift, false>(a, b, d, ch, fa, fb, lmt, n);
}

// Luminance with the weights 79, 156, 21 (sum 256).
inline int32_t Lum(int r, int g, int b) {
    // The sum is left scaled by 256, since it serves only for comparison. Its largest value for
    // 12-bit samples, 4095 * 256 = 1048320, fits easily.
    return 79 * r + 156 * g + 21 * b;
}

template <class T, int Shift>
void NonAddPixels(const T* s, T* d, int step, bool keepLower, long n) {
    for (long i = 0; i < n; i++, s += step, d += step) {
        const int32_t ls = Lum(s[0] >> Shift, s[1] >> Shift, s[2] >> Shift);
        const int32_t ld = Lum(d[0] >> Shift, d[1] >> Shift, d[2] >> Shift);
        // The pixel is replaced as a whole, so colours of the two images are never combined. Both
        // comparisons are strict, so equal luminance keeps the destination. With keepLower false,
        // green (0, 255, 0) at 39780 replaces red (255, 0, 0) at 20145.
        if (keepLower ? ls < ld : ld < ls)
            for (int c = 0; c < 3; c++)
                d[c] = (T)((s[c] >> Shift) << Shift);
    }
}

} // namespace

void IP_Mix_Buffer_Soft(const void* a, const void* b, void* dest, int format, float wa, float wb) {
    const int ch = IpCheckedChannels(format);
    const int bits = IpValueDepth();
    // The weights arrive in percent, so 50 becomes 0.5. They need not add up to 100, and may be
    // negative; the clamp in MixPixels bounds the result.
    const float fa = (float)(wa / 100.0), fb = (float)(wb / 100.0);
    const int32_t lmt = ClrGetLmt();
    IpSplit(IP_FramePixelSize, true, [&](long first, long count) {
        if (bits == 8) {
            auto pa = static_cast<const uint8_t*>(a) + first * ch;
            auto pb = static_cast<const uint8_t*>(b) + first * ch;
            auto pd = static_cast<uint8_t*>(dest) + first * ch;
            Mix<uint8_t, 0>(pa, pb, pd, ch, fa, fb, lmt, count);
        } else {
            auto pa = static_cast<const uint16_t*>(a) + first * ch;
            auto pb = static_cast<const uint16_t*>(b) + first * ch;
            auto pd = static_cast<uint16_t*>(dest) + first * ch;
            Mix<uint16_t, 4>(pa, pb, pd, ch, fa, fb, lmt, count);
        }
    });
}

void IP_Mix_Buffer(const void* a, const void* b, void* dest, int format, float wa, float wb) {
    IP_Mix_Buffer_Soft(a, b, dest, format, wa, wb);
}

// The destination is also the second input: it is compared with src and overwritten only where src
// wins. A fourth channel is left alone.
void IP_Non_Add_Buffer(const void* src, void* dest, int format, int keepLower) {
    const int ch = IpCheckedChannels(format);
    // Luminance needs three colours, so a one-channel format is refused.
    IP_ASSERT_TEXT(ch >= 3, "0");
    const int bits = IpValueDepth();
    IpSplit(IP_FramePixelSize, true, [&](long first, long count) {
        if (bits == 8)
            NonAddPixels<uint8_t, 0>(static_cast<const uint8_t*>(src) + first * ch,
                                     static_cast<uint8_t*>(dest) + first * ch, ch, keepLower,
                                     count);
        else
            NonAddPixels<uint16_t, 4>(static_cast<const uint16_t*>(src) + first * ch,
                                      static_cast<uint16_t*>(dest) + first * ch, ch, keepLower,
                                      count);
    });
}

void IP_Non_Add_Min_Buffer(const void* src, void* dest, int format) {
    IP_Non_Add_Buffer(src, dest, format, 1);
}

void IP_Non_Add_Max_Buffer(const void* src, void* dest, int format) {
    IP_Non_Add_Buffer(src, dest, format, 0);
}

int IP_Xor_Buffer(const void* a, const void* b, void* dest, int format) {
    ElementOp(
        a, b, dest, format, [](uint8_t x, uint8_t y) { return (uint8_t)(x ^ y); },
        [](uint16_t x, uint16_t y) { return (uint16_t)(x ^ y); });
    // The returned value is a global setting and doesn't depend on the pixels; the work above is
    // finished by then in either case.
    return IP_XorHard;
}

namespace {
// Saturating sums: min(x + y, 255), and for containers 65535 when x + y exceeds 65534.
inline uint8_t Add8(uint8_t x, uint8_t y) {
    // An unsigned sum that wrapped is smaller than either operand: 200 + 100 wraps to 44, which is
    // below 200, and becomes 255.
    const uint8_t s = (uint8_t)(x + y);
    return s < x ? (uint8_t)255 : s;
}
inline uint16_t Add16(uint16_t x, uint16_t y) {
    // The limit is that of the container, so two 12-bit samples of 65520 give 65535, with the low
    // four bits set.
    const uint16_t s = (uint16_t)(x + y);
    return s < x ? (uint16_t)65535 : s;
}
} // namespace

int IP_Add_Buffer(const void* a, const void* b, void* dest, int format) {
    ElementOp(
        a, b, dest, format, [](uint8_t x, uint8_t y) { return Add8(x, y); },
        [](uint16_t x, uint16_t y) { return Add16(x, y); });
    return IP_AddHard;
}

// Works in the calling thread without a split, and n counts elements, not pixels. The caller
// passes the depth; any value other than 8 means 16-bit elements.
void IpAddElements(const void* a, const void* b, void* dest, long n, int bits) {
    if (bits == 8) {
        auto x = static_cast<const uint8_t*>(a), y = static_cast<const uint8_t*>(b);
        auto d = static_cast<uint8_t*>(dest);
        for (long i = 0; i < n; i++)
            d[i] = Add8(x[i], y[i]);
    } else {
        auto x = static_cast<const uint16_t*>(a), y = static_cast<const uint16_t*>(b);
        auto d = static_cast<uint16_t*>(dest);
        for (long i = 0; i < n; i++)
            d[i] = Add16(x[i], y[i]);
    }
}

int IP_Subtract_Buffer(const void* a, const void* b, void* dest, int format) {
    // The operands are promoted to int, so the difference can go negative and be caught: 10 - 20
    // is -10 and gives 0, where unsigned bytes would wrap to 246.
    ElementOp(
        a, b, dest, format, [](uint8_t x, uint8_t y) { return (uint8_t)std::max(x - y, 0); },
        [](uint16_t x, uint16_t y) { return (uint16_t)std::max(x - y, 0); });
    return IP_SubHard;
}

void IP_Multiply_Buffer_Soft(const void* a, const void* b, void* dest, int format) {
    const int bits = IpContainerDepth();
    const int ch = IpCheckedChannels(format);
    if (bits == 8) {
        // round(x y / 255), exact for every pair of bytes.
        Elements<uint8_t>(a, b, dest, ch, [](uint8_t x, uint8_t y) {
            // Shifts replace the division by 255. For 255 x 255, t is 65153 and t >> 8 is 254, and
            // 65407 >> 8 gives 255, so full scale times full scale stays full scale.
            const uint32_t t = (uint32_t)x * y + 128;
            return (uint8_t)((t + (t >> 8)) >> 8);
        });
    } else if (bits == 12) {
        // On the 12-bit values, so the low four bits stay zero.
        Elements<uint16_t>(a, b, dest, ch, [](uint16_t x, uint16_t y) {
            // Adding 2047, half of 4094, rounds to nearest; the divisor is odd, so there are no
            // ties. 4095 x 4095 gives 4095 again.
            const uint32_t p = (uint32_t)(x >> 4) * (y >> 4);
            return (uint16_t)(((p + 2047) / 4095) << 4);
        });
    } else {
        Elements<uint16_t>(a, b, dest, ch, [](uint16_t x, uint16_t y) {
            // The same shift method for a division by 65535: 65535 x 65535 comes back as 65535.
            const uint64_t t = (uint64_t)x * y + 32768;
            return (uint16_t)((t + (t >> 16)) >> 16);
        });
    }
}

int IP_Multiply_Buffer(const void* a, const void* b, void* dest, int format) {
    IP_Multiply_Buffer_Soft(a, b, dest, format);
    return IP_MultHard;
}

int IP_Max_Buffer(const void* a, const void* b, void* dest, int format) {
    ElementOp(
        a, b, dest, format, [](uint8_t x, uint8_t y) { return std::max(x, y); },
        [](uint16_t x, uint16_t y) { return std::max(x, y); });
    return IP_MinMaxHard;
}

int IP_Min_Buffer(const void* a, const void* b, void* dest, int format) {
    ElementOp(
        a, b, dest, format, [](uint8_t x, uint8_t y) { return std::min(x, y); },
        [](uint16_t x, uint16_t y) { return std::min(x, y); });
    return IP_MinMaxHard;
}

// Here w is a fraction, not a percentage: it weights b, and 1 - w weights a.
void IP_Blend_Buffer(const void* a, const void* b, void* dest, int format, float w) {
    const int ch = IpCheckedChannels(format);
    const int bits = IpValueDepth();
    const int res = ClrGetRes();
    const int32_t lmt = ClrGetLmt();
    // Products with 8 fraction bits: one table read per term, rounded once at the end.
    IpWork<int32_t> ta = IpAllocateWork<int32_t>(res), tb = IpAllocateWork<int32_t>(res);
    for (int i = 0; i < res; i++) {
        // With w = 0.25, sample 100 of a gives 19200 and sample 200 of b gives 12800; (19200 +
        // 12800 + 128) >> 8 is 125. The slices only read these tables, so they can share them.
        ta[i] = (int32_t)std::lround((double)i * (1.0 - (double)w) * 256.0);
        tb[i] = (int32_t)std::lround((double)i * (double)w * 256.0);
    }
    const int colours = std::min(ch, 3);
    // The fourth channel is a constant taken from the weight, not a blend of the inputs: w = 0.25
    // with lmt 255 gives 191. The clamp covers weights outside 0 to 1.
    const int32_t alpha = (int32_t)std::clamp(std::lround((1.0 - (double)w) * lmt), 0L, (long)lmt);
    const int32_t* A = ta.get();
    const int32_t* B = tb.get();
    auto run = [&](auto* pa, auto* pb, auto* pd, int shift, long n) {
        using T = std::remove_cv_t<std::remove_pointer_t<decltype(pd)>>;
        for (long i = 0; i < n; i++, pa += ch, pb += ch, pd += ch) {
            for (int c = 0; c < colours; c++) {
                const int32_t s = (A[pa[c] >> shift] + B[pb[c] >> shift] + 128) >> 8;
                pd[c] = (T)(std::clamp(s, 0, lmt) << shift);
            }
            if (ch == 4) pd[3] = (T)(alpha << shift);
        }
    };
    IpSplit(IP_FramePixelSize, true, [&](long first, long count) {
        if (bits == 8)
            run(static_cast<const uint8_t*>(a) + first * ch,
                static_cast<const uint8_t*>(b) + first * ch,
                static_cast<uint8_t*>(dest) + first * ch, 0, count);
        else
            run(static_cast<const uint16_t*>(a) + first * ch,
                static_cast<const uint16_t*>(b) + first * ch,
                static_cast<uint16_t*>(dest) + first * ch, 4, count);
    });
}

// The matte composite.

void IP_AllocBlendingTables() {
    // At other depths the pointers stay as they are and the apply works without product tables.
    if (IpValueDepth() != 8) return;
    // A second allocation without a free keeps the tables already there.
    if (!IP_BlendFrontLut) IP_BlendFrontLut = static_cast<int32_t*>(IpAllocate(256 * 256 * 4));
    if (!IP_BlendBackLut) IP_BlendBackLut = static_cast<int32_t*>(IpAllocate(256 * 256 * 4));
}

void IP_FreeBlendingTables() {
    // Cleared, so that an apply after the free is caught rather than reading freed memory.
    std::free(IP_BlendFrontLut);
    // free accepts null, so this also holds at depths where nothing was allocated, and for a
    // repeated call.
    std::free(IP_BlendBackLut);
    IP_BlendFrontLut = nullptr;
    IP_BlendBackLut = nullptr;
}

// At 8 bits IP_AllocBlendingTables must have run first. The gains are plain factors, 1 for
// unchanged, and invert swaps which image follows the matte and which its complement.
void IP_MatteComputeTable(float frontGain, float backGain, int invert, int type) {
    IP_ASSERT(type >= 0 && type <= 2);
    const int bits = IpValueDepth();
    IP_MatteType = type;
    const int res = ClrGetRes();
    const int lmt = ClrGetLmt();
    const float inv = (float)(1.0 / lmt);
    const bool equal = frontGain == backGain;
    const int32_t total = (int32_t)std::floor((double)(frontGain * 16384.0f) + 0.5);
    auto single = [](float x, float g) {
        return (int32_t)std::floor((double)(x * g * 16384.0f) + 0.5);
    };
    auto complement = [](float x, float g) {
        return (int32_t)std::floor((1.0 - (double)x) * (double)g * 16384.0 + 0.5);
    };
    for (int m = 0; m < res; m++) {
        const float x = (float)m * inv;
        int32_t cf = invert ? complement(x, frontGain) : single(x, frontGain);
        int32_t cb = invert ? single(x, backGain) : complement(x, backGain);
        // With equal gains the back takes the remainder, so each pair adds up to exactly the gain.
        // At gain 1 and matte 128 of 255, cf is 8224 and cb is 16384 - 8224 = 8160.
        if (equal) cb = total - cf;
        IP_MatteCoefLut[m][0] = cf;
        IP_MatteCoefLut[m][1] = cb;
    }
    if (bits == 8) {
        IP_ASSERT(IP_BlendFrontLut != nullptr && IP_BlendBackLut != nullptr);
        for (int v = 0; v < 256; v++)
            for (int m = 0; m < 256; m++) {
                const int32_t cf = IP_MatteCoefLut[m][0], cb = IP_MatteCoefLut[m][1];
                int32_t f, b;
                if (type == 2) {
                    // 8192 is one half at 14 fraction bits, so the shift rounds to nearest. For v
                    // = 200, m = 100 and gain 1 the front is cut to 100, cf is 6425 and f becomes
                    // 39.
                    f = (std::min(v, m) * cf + 8192) >> 14;
                    b = (v * cb + 8192) >> 14;
                } else {
                    f = (v * cf + 8192) >> 14;
                    // Again the remainder, now of the rounded level, so where front and back agree
                    // the composite shows no rounding error along the matte: v = 3 at matte 128
                    // and gain 1 gives f = 2 and b = 1.
                    b = equal ? (int32_t)std::floor((double)((float)v * frontGain) + 0.5) - f
                              : (v * cb + 8192) >> 14;
                }
                IP_BlendFrontLut[v * 256 + m] = f;
                IP_BlendBackLut[v * 256 + m] = b;
            }
    }
    const int32_t s =
        ((IP_MatteCoefLut[lmt][1] * lmt) >> 14) + ((IP_MatteCoefLut[lmt][0] * lmt) >> 14);
    // Type 1 needs the clamp because a full-weight front and an unreduced back can reach 255 +
    // 255. Otherwise gains outside 0 to 1 or a full-scale sum s outside the range turn it on; with
    // both gains 1 and no inversion s is exactly lmt.
    IP_MatteClamp = type == 1 || (double)frontGain < 0 || (double)frontGain > 1 ||
                    (double)backGain < 0 || (double)backGain > 1 || s < 0 || s > lmt;
}

void IP_ApplyMatteTable_Buffer(const void* front, const void* back, const void* matte, void* dest,
                               int format, int matteChannel) {
    const int ch = IpCheckedChannels(format);
    IP_ASSERT_TEXT(ch >= 3, "0");
    const int bits = IpValueDepth();
    const int type = IP_MatteType;
    IP_ASSERT(type >= 0 && type <= 2);
    IP_ASSERT(type != 1 || IP_MatteClamp);
    // The matte frame has the same pixel layout as the others, so its pointer starts me elements
    // in and advances by ch. A fourth channel of dest isn't written.
    const int me = ClrGetChnlIndex(format, matteChannel);
    const bool clamp = IP_MatteClamp != 0;
    if (bits == 8) {
        IP_ASSERT(IP_BlendFrontLut != nullptr && IP_BlendBackLut != nullptr);
        const int32_t* F = IP_BlendFrontLut;
        const int32_t* B = IP_BlendBackLut;
        IpSplit(IP_FramePixelSize, true, [&](long first, long count) {
            auto f = static_cast<const uint8_t*>(front) + first * ch;
            auto b = static_cast<const uint8_t*>(back) + first * ch;
            auto m = static_cast<const uint8_t*>(matte) + first * ch + me;
            auto d = static_cast<uint8_t*>(dest) + first * ch;
            for (long i = 0; i < count; i++, f += ch, b += ch, m += ch, d += ch) {
                const int mm = *m, mf = type == 1 ? 255 : mm;
                for (int c = 0; c < 3; c++) {
                    // The two lookups may use different columns: for type 1 the front reads column
                    // 255 while the back still follows the pixel's matte.
                    int32_t s = F[f[c] * 256 + mf] + B[b[c] * 256 + mm];
                    if (clamp) s = std::clamp(s, 0, 255);
                    d[c] = (uint8_t)s;
                }
            }
        });
        return;
    }
    IpSplit(IP_FramePixelSize, true, [&](long first, long count) {
        auto f = static_cast<const uint16_t*>(front) + first * ch;
        auto b = static_cast<const uint16_t*>(back) + first * ch;
        auto m = static_cast<const uint16_t*>(matte) + first * ch + me;
        auto d = static_cast<uint16_t*>(dest) + first * ch;
        for (long i = 0; i < count; i++, f += ch, b += ch, m += ch, d += ch) {
            const int mm = *m >> 4;
            const int64_t cf = IP_MatteCoefLut[type == 1 ? 4095 : mm][0];
            const int64_t cb = IP_MatteCoefLut[mm][1];
            for (int c = 0; c < 3; c++) {
                int fv = f[c] >> 4;
                if (type == 2) fv = std::min(fv, mm);
                // Both products are summed before one truncating shift, with no half added. With
                // gains of 1, matte 2048, front 3000 and back 1000, the sum 32772000 >> 14 is
                // 2000. The 64-bit sum leaves room for large gains, as one full-scale product at
                // gain 1 is already 67092480.
                int64_t s = ((b[c] >> 4) * cb + fv * cf) >> 14;
                if (clamp) s = std::clamp<int64_t>(s, 0, 4095);
                d[c] = (uint16_t)(s << 4);
            }
        }
    });
}

// Runs the whole sequence for type 0; frontGain is a factor but the back gain is a percentage. The
// final free also drops tables allocated before the call, so a caller that keeps its own must
// allocate and compute them again.
void IP_Matte_Buffer(const void* front, const void* back, const void* matte, void* dest, int format,
                     int matteChannel, int invert, float frontGain, int backGainPercent) {
    IpValueDepth();
    IP_AllocBlendingTables();
    IP_MatteComputeTable(frontGain, (float)(backGainPercent / 100.0), invert, 0);
    IP_ApplyMatteTable_Buffer(front, back, matte, dest, format, matteChannel);
    IP_FreeBlendingTables();
}
