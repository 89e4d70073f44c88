// RGB <-> UYVY 4:2:2 conversions through fixed-point tables (see ipuyvy.h).
#include "ip/ipuyvy.h"

#include <cmath>
#include <cstdint>
#include <mutex>

#include "frame/colordepth.h"
#include "ip/ipassert.h"
#include "ip/ipsplit.h"

IpUyvyTables IP_UyvyTables;

namespace {
std::once_flag builtOnce;

void BuildUyvyTables() {
    const double ky = 219.0 / 255.0, kc = 223.0 / 255.0, iy = 255.0 / 219.0, ic = 255.0 / 223.0;
    IpUyvyTables& t = IP_UyvyTables;
    auto ri = [](double x) { return (int32_t)std::nearbyint(x); };
    for (int v = 0; v < 256; v++) {
        t.yR[v] = ri((v * 0.299 * ky + 16) * 256) + 128;
        t.yG[v] = ri(v * 0.587 * ky * 256);
        t.yB[v] = ri(v * 0.114 * ky * 256);
        t.uR[v] = ri((v * -0.1686 * kc + 128) * 256 * 0.5) + 64;
        t.uG[v] = ri(v * -0.3311 * kc * 256 * 0.5);
        t.uB[v] = ri(v * 0.4997 * kc * 256 * 0.5);
        t.vR[v] = ri((v * 0.4998 * kc + 128) * 256 * 0.5) + 64;
        t.vG[v] = ri(v * -0.4185 * kc * 256 * 0.5);
        t.vB[v] = ri(v * -0.0813 * kc * 256 * 0.5);
        t.yToRgb[v] = ri((v - 16) * iy * 256) + 128;
        t.rV[v] = ri((v - 128) * 1.402581 * ic * 256);
        t.gU[v] = ri((v - 128) * -0.344369 * ic * 256);
        t.gV[v] = ri((v - 128) * -0.714407 * ic * 256);
        t.bU[v] = ri((v - 128) * 1.773043 * ic * 256);
    }
}

// Bytes per pixel of an RGB-side format at 8 bits: three or four channels.
int RgbPixelBytes(int fmt) {
    if (fmt >= 3 && fmt <= 5) return 3;
    if (fmt >= 6 && fmt <= 8) return 4;
    IP_ASSERT(0);
}

void CheckCommon(int width, int height) {
    IP_ASSERT(ClrGetBitPerChnl() == CLR_8_BITS);
    IP_ASSERT((width % 2) == 0);
    IP_ASSERT(width >= 0 && height >= 0);
}

inline uint8_t Clip(int32_t x) {
    return x <= 0 ? 0 : (x >= 65535 ? 255 : (uint8_t)(x >> 8));
}

template <int P>
void PackRow(const uint8_t* __restrict s, uint8_t* __restrict d, uint8_t* __restrict copy,
             int pairs) {
    const IpUyvyTables& t = IP_UyvyTables;
    for (int k = 0; k < pairs; k++, s += 2 * P, d += 4) {
        int r0 = s[0], g0 = s[1], b0 = s[2], r1 = s[P], g1 = s[P + 1], b1 = s[P + 2];
        d[0] = (uint8_t)((t.uR[r0] + t.uG[g0] + t.uB[b0] + t.uR[r1] + t.uG[g1] + t.uB[b1]) >> 8);
        d[1] = (uint8_t)((t.yR[r0] + t.yG[g0] + t.yB[b0]) >> 8);
        d[2] = (uint8_t)((t.vR[r0] + t.vG[g0] + t.vB[b0] + t.vR[r1] + t.vG[g1] + t.vB[b1]) >> 8);
        d[3] = (uint8_t)((t.yR[r1] + t.yG[g1] + t.yB[b1]) >> 8);
        if (copy) {
            copy[0] = (uint8_t)r0;
            copy[1] = (uint8_t)g0;
            copy[2] = (uint8_t)b0;
            copy[3] = 0;
            copy[4] = (uint8_t)r1;
            copy[5] = (uint8_t)g1;
            copy[6] = (uint8_t)b1;
            copy[7] = 0;
            copy += 8;
        }
    }
}

template <int P>
void UnpackRow(const uint8_t* __restrict s, uint8_t* __restrict d, uint8_t* __restrict copy,
               int pairs) {
    const IpUyvyTables& t = IP_UyvyTables;
    for (int k = 0; k < pairs; k++, s += 4, d += 2 * P) {
        int u = s[0], v = s[2];
        int32_t cr = t.rV[v], cg = t.gU[u] + t.gV[v], cb = t.bU[u];
        int32_t y0 = t.yToRgb[s[1]], y1 = t.yToRgb[s[3]];
        d[0] = Clip(y0 + cr);
        d[1] = Clip(y0 + cg);
        d[2] = Clip(y0 + cb);
        d[P] = Clip(y1 + cr);
        d[P + 1] = Clip(y1 + cg);
        d[P + 2] = Clip(y1 + cb);
        if (copy) {
            copy[0] = d[0];
            copy[1] = d[1];
            copy[2] = d[2];
            copy[3] = 0;
            copy[4] = d[P];
            copy[5] = d[P + 1];
            copy[6] = d[P + 2];
            copy[7] = 0;
            copy += 8;
        }
    }
}

// Whether the byte ranges [a, a + an) and [b, b + bn) share a byte (an absent buffer shares
// none).
bool Overlap(const void* a, long an, const void* b, long bn) {
    if (!a || !b) return false;
    auto x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
    return x < y + uintptr_t(bn) && y < x + uintptr_t(an);
}

// Whether the source, the destination and the copy (absent: null) are three separate ranges.
bool Apart(const void* s, long sn, const void* d, long dn, const void* c, long cn) {
    return !Overlap(s, sn, d, dn) && !Overlap(s, sn, c, cn) && !Overlap(d, dn, c, cn);
}

// Rows [first, first + count) of a conversion run by row on the pool when no buffer overlaps
// another (every row then reads and writes bytes of its own); a conversion in place stays on
// the caller, in the row order that makes it work. A video task never waits for the pool: when
// another thread's job holds it, the caller converts alone.
template <class Rows>
void SplitRows(long height, bool apart, Rows rows) {
    if (apart)
        IpSplit(height, true, rows, 8, true);
    else
        rows(0L, height);
}

void Pack(const void* src, int srcFmt, void* copy, void* dst, int dstFmt, int width, int height) {
    IP_ASSERT_TEXT(dstFmt == CLR_FMT_UYVY, "DstFmt==CLR_FMT_UYVY");
    CheckCommon(width, height);
    const int p = RgbPixelBytes(srcFmt);
    const uint8_t* s = static_cast<const uint8_t*>(src);
    uint8_t* d = static_cast<uint8_t*>(dst);
    uint8_t* c = static_cast<uint8_t*>(copy);
    const long srow = (long)width * p, drow = 2L * width, crow = 4L * width;
    const bool apart = Apart(s, srow * height, d, drow * height, c, crow * height);
    SplitRows(height, apart, [&](long first, long count) {
        for (long i = first; i < first + count; i++) {
            uint8_t* cr = c ? c + i * crow : nullptr;
            if (p == 3)
                PackRow<3>(s + i * srow, d + (height - 1 - i) * drow, cr, width / 2);
            else
                PackRow<4>(s + i * srow, d + (height - 1 - i) * drow, cr, width / 2);
        }
    });
}

void UnpackUyvy(const void* src, int srcFmt, void* dst, int dstFmt, void* copy, int width,
                int height) {
    IP_ASSERT_TEXT(srcFmt == CLR_FMT_UYVY, "SrcFmt==CLR_FMT_UYVY");
    CheckCommon(width, height);
    const int p = RgbPixelBytes(dstFmt);
    const uint8_t* s = static_cast<const uint8_t*>(src);
    uint8_t* d = static_cast<uint8_t*>(dst);
    uint8_t* c = static_cast<uint8_t*>(copy);
    const long srow = 2L * width, drow = (long)width * p, crow = 4L * width;
    const bool apart = Apart(s, srow * height, d, drow * height, c, crow * height);
    SplitRows(height, apart, [&](long first, long count) {
        for (long i = first; i < first + count; i++) {
            uint8_t* cr = c ? c + i * crow : nullptr;
            if (p == 3)
                UnpackRow<3>(s + (height - 1 - i) * srow, d + i * drow, cr, width / 2);
            else
                UnpackRow<4>(s + (height - 1 - i) * srow, d + i * drow, cr, width / 2);
        }
    });
}
} // namespace

void IP_UYVY_Conversion_Init() {
    std::call_once(builtOnce, BuildUyvyTables);
}

int IP_RGB_to_UYVY_Buffer(const void* src, int srcFmt, void* dst, int dstFmt, int width,
                          int height) {
    IP_UYVY_Conversion_Init();
    Pack(src, srcFmt, nullptr, dst, dstFmt, width, height);
    return 0;
}

int IP_RGB_to_UYVY_Buffer_A(const void* src, int srcFmt, void* copy, void* dst, int dstFmt,
                            int width, int height) {
    IP_UYVY_Conversion_Init();
    Pack(src, srcFmt, copy, dst, dstFmt, width, height);
    return 0;
}

int IP_UYVY_to_RGB_Buffer(const void* src, int srcFmt, void* dst, int dstFmt, int width,
                          int height) {
    IP_UYVY_Conversion_Init();
    UnpackUyvy(src, srcFmt, dst, dstFmt, nullptr, width, height);
    return 0;
}

int IP_UYVY_to_RGB_Buffer_A(const void* src, int srcFmt, void* dst, int dstFmt, void* copy,
                            int width, int height) {
    IP_UYVY_Conversion_Init();
    UnpackUyvy(src, srcFmt, dst, dstFmt, copy, width, height);
    return 0;
}
