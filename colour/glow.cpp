// The glow kernel (see glow.h for the mathematics).
#include "colour/glow.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "frame/colordepth.h"
#include "ip/ipassert.h"
#include "ip/ipcolour.h"
#include "ip/ipfilter.h"
#include "ip/ipframe.h"
#include "ip/ipinit.h"
#include "ip/ipsplit.h"

namespace {

constexpr int kOne = 65536; // 1 in the ramp and matte tables

template <int Bits>
struct Depth {
    using Sample = std::conditional_t<Bits == 8, uint8_t, uint16_t>;
    static constexpr uint32_t lmt = Bits == 8 ? 255 : 4095;
    static constexpr int shift = Bits == 8 ? 0 : 4;      // container word to level
    static constexpr int work = Bits == 8 ? 256 : 65536; // values of the working frame
};

// bright = c w(L) m into the working frame: a level at 8 bits, level x 16 at full 16-bit
// precision at 12.
template <int Bits>
void Bright(const void* front, const void* matte, void* work, const int* ramp, const int* mtab) {
    using D = Depth<Bits>;
    using S = typename D::Sample;
    const long W = IP_FrameWidth;
    const auto* f = static_cast<const S*>(front);
    const auto* m = static_cast<const S*>(matte);
    auto* o = static_cast<S*>(work);
    IpSplit(IP_FrameHeight, true, [&](long first, long count) {
        for (long i = first * W * 3, end = (first + count) * W * 3; i < end; i += 3) {
            const int r = f[i] >> D::shift, g = f[i + 1] >> D::shift, b = f[i + 2] >> D::shift;
            const int L = (IP_MonoRed[r] + IP_MonoGreen[g] + IP_MonoBlue[b]) >> 12;
            uint64_t w = (uint64_t)ramp[L];
            if (m) w = (w * (uint64_t)mtab[m[i + 2] >> D::shift] + kOne / 2) >> 16;
            for (int k = 0; k < 3; k++) {
                // At 12 bits the word is already level x 16: the product keeps all 16 bits.
                const uint64_t c = Bits == 8 ? f[i + k] : (uint64_t)(f[i + k] >> 4) << 4;
                o[i + k] = (S)((c * w + kOne / 2) >> 16);
            }
        }
    });
}

// out = screen or add of the front and the glow read through the per-channel tables.
template <int Bits>
void Blend(const void* front, const void* work, void* dst, const uint16_t* glow, int blend) {
    using D = Depth<Bits>;
    using S = typename D::Sample;
    constexpr uint32_t lmt = D::lmt;
    const long W = IP_FrameWidth;
    const auto* f = static_cast<const S*>(front);
    const auto* g = static_cast<const S*>(work);
    auto* o = static_cast<S*>(dst);
    IpSplit(IP_FrameHeight, true, [&](long first, long count) {
        const long begin = first * W * 3, end = (first + count) * W * 3;
        if (blend == GLOW_ADD) {
            for (long i = begin; i < end; i += 3)
                for (int k = 0; k < 3; k++) {
                    const uint32_t c = f[i + k] >> D::shift, q = glow[k * D::work + g[i + k]];
                    o[i + k] = (S)(std::min(lmt, c + q) << D::shift);
                }
        } else {
            for (long i = begin; i < end; i += 3)
                for (int k = 0; k < 3; k++) {
                    const uint32_t c = f[i + k] >> D::shift, q = glow[k * D::work + g[i + k]];
                    const uint32_t keep = ((lmt - c) * (lmt - q) + lmt / 2) / lmt;
                    o[i + k] = (S)((lmt - keep) << D::shift);
                }
        }
    });
}

template <int Bits>
void Run(const void* front, const void* matte, void* dst, void* work, const GlowParams& p) {
    using D = Depth<Bits>;
    const int lmt = (int)D::lmt;
    std::vector<int> ramp(lmt + 1), mtab(lmt + 1);
    GlowRampTable(p, lmt, ramp.data());
    for (int v = 0; v <= lmt; v++)
        mtab[v] = (int)std::floor((double)v * kOne / lmt + 0.5);
    // glow = min(LMT, blurred level x intensity x tint), per channel by the blurred value.
    std::vector<uint16_t> glow(3 * D::work);
    const double scale = 1.0 / (1 << D::shift);
    for (int k = 0; k < 3; k++) {
        const double gain = std::max(0.0, p.intensity) / 100.0 * std::clamp(p.tint[k], 0.0, 1.0);
        for (int v = 0; v < D::work; v++)
            glow[k * D::work + v] =
                (uint16_t)std::min((double)lmt, std::floor(v * scale * gain + 0.5));
    }
    IP_RGB_to_YUV_Init();
    Bright<Bits>(front, matte, work, ramp.data(), mtab.data());
    for (int n = 0; n < p.passes; n++)
        IP_Rect_Filter_Channels(work, work, CLR_FMT_RGB, 7, p.radiusX, p.radiusY, 0);
    Blend<Bits>(front, work, dst, glow.data(), p.blend);
}

} // namespace

void GlowRampTable(const GlowParams& p, int lmt, int* table) {
    const double t0 = p.threshold / 100.0 * lmt, s = std::max(0.0, p.softness) / 100.0 * lmt;
    for (int L = 0; L <= lmt; L++) {
        double w;
        if (L <= t0)
            w = 0;
        else if (L >= t0 + s)
            w = 1;
        else {
            const double x = (L - t0) / s;
            w = x * x * (3 - 2 * x);
        }
        table[L] = (int)std::floor(w * kOne + 0.5);
    }
}

void GlowFrame(const void* front, const void* matte, void* dst, void* work, const GlowParams& p) {
    const int bits = ClrGetBitPerChnl();
    IP_ASSERT(bits == 8 || bits == 12);
    IP_ASSERT(front != nullptr && dst != nullptr && work != front && work != dst);
    IpWork<uint8_t> own;
    if (!work) {
        own = IpAllocateWork<uint8_t>((long)IP_FrameWidth * IP_FrameHeight *
                                      ClrGetBytePerPixel(CLR_FMT_RGB));
        work = own.get();
    }
    if (bits == 8)
        Run<8>(front, matte, dst, work, p);
    else
        Run<12>(front, matte, dst, work, p);
}
