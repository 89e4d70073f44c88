// Colour-space conversions RGB <-> YUV and RGB <-> HLS (see ipcolour.h).
#include "ip/ipcolour.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "frame/colordepth.h"
#include "ip/ipassert.h"
#include "ip/ipframe.h"
#include "ip/ipinit.h"
#include "ip/ipsplit.h"

// Converts pixels by table lookup and integer arithmetic, with tables that are built once and then
// kept. The YUV tables span 4096 levels and serve both depths, while HLS has a set per resolution.
// IpColourConvert and IpColourPixel both check the depth and call InitFor before a kernel runs,
// because the kernels read the tables unchecked. Buffers then go from a Job through IpSplit,
// RunSlice and Walk to the per-pixel kernel; single pixels reach the same kernel directly, with
// their values range-checked before and after.
int32_t IP_MonoRed[4096], IP_MonoGreen[4096], IP_MonoBlue[4096];
int32_t IP_sBmYtoU[8192], IP_sRmYtoV[8192];
int32_t IP_sUtoGB[4096][2], IP_sVtoRG[4096][2];
// Null until the matching init runs, then set to the resolution last asked for. The kernels here
// do not use these pointers; they take their tables from HlsFor.
const int32_t* IP_HueInvLut = nullptr;
const int32_t* IP_SatInvLut = nullptr;
const IpHueEntry* IP_HueLut = nullptr;

namespace {

// The HLS tables of one resolution; both resolutions are kept so that a depth change never
// rewrites a table another thread may be reading.
struct HlsTables {
    // One flag per direction: invOnce guards hueInv and satInv for RGB to HLS, hueOnce guards hue
    // for the way back. The arrays are sized for 12 bits, and the 8-bit set fills just their first
    // part.
    std::once_flag invOnce, hueOnce;
    int32_t hueInv[4096];
    // Indexed by the sum of the largest and smallest channel, which runs from 0 to 2M.
    int32_t satInv[2 * 4095 + 1];
    IpHueEntry hue[4096];
};
HlsTables hls8, hls12;
std::once_flag yuvOnce, rgbOnce;

HlsTables& HlsFor(int bits) {
    return bits == 12 ? hls12 : hls8;
}

// y + 0.5 truncated toward zero.
int32_t Trunc5(double y) {
    // For negative values this is not rounding to nearest: 29.44 gives 29 but -29.44 gives -28.
    return (int32_t)(y + 0.5);
}

void BuildRgbToYuv() {
    for (int v = 0; v < 4096; v++) {
        IP_MonoRed[v] = (int32_t)std::floor(v * 0.299 * 4096 + 0.5);
        IP_MonoGreen[v] = (int32_t)std::floor(v * 0.587 * 4096 + 0.5);
        // Blue takes the remainder instead of its own rounded weight, so the three entries for one
        // v sum to v x 4096 + 2048. For 255 that is 312300 + 613110 + 121118 = 1046528, and >> 12
        // gives 255 again.
        IP_MonoBlue[v] = v * 4096 - IP_MonoGreen[v] - IP_MonoRed[v] + 2048;
    }
    for (int x = -4096; x < 4096; x++) {
        // Flooring is what makes the offset result fit the range: the extreme blue differences at
        // 8 bits, 226 and -226, give 127 and -128, hence 255 and 0 once 128 is added.
        IP_sBmYtoU[x + 4096] = (int32_t)std::floor(x * 0.5644);
        IP_sRmYtoV[x + 4096] = (int32_t)std::floor(x * 0.7132);
    }
}

void BuildYuvToRgb() {
    for (int x = -2048; x < 2048; x++) {
        // These undo the scales of BuildRgbToYuv. The green share is split between both tables and
        // added up in the kernel.
        IP_sUtoGB[x + 2048][0] = Trunc5(x * -0.19421 / 0.5644);
        IP_sUtoGB[x + 2048][1] = Trunc5(x / 0.5644);
        IP_sVtoRG[x + 2048][0] = Trunc5(x / 0.7132);
        IP_sVtoRG[x + 2048][1] = Trunc5(x * -0.50937 / 0.7132);
    }
}

// Tabulates reciprocals with 12 fractional bits so that the kernel multiplies instead of dividing.
// hueInv[d] is a sixth of the hue circle divided by d: for n = 256 and d = 255 it is 685, and 255
// x 685 >> 12 = 42 levels, one sextant.
void BuildHlsInv(HlsTables& t, int n) {
    int m = n - 1;
    t.hueInv[0] = 0;
    for (int d = 1; d < n; d++) {
        float q = (float)n * 4096.0f / (float)(6 * d);
        t.hueInv[d] = (int32_t)std::floor(q + 0.5f);
    }
    // Sums 0 and 2M occur for black and white alone, which the kernel returns early as grey; the
    // formula would divide by zero there.
    t.satInv[0] = 0;
    t.satInv[2 * m] = 0;
    for (int s = 1; s <= m; s++)
        t.satInv[s] = (int32_t)std::floor((float)m * 4096.0f / (float)s + 0.5f);
    // Above the middle the divisor is the distance to white, mirroring the dark half.
    for (int s = m + 1; s < 2 * m; s++)
        t.satInv[s] = (int32_t)std::floor((float)m * 4096.0f / (float)(2 * m - s) + 0.5f);
}

void BuildHlsHue(HlsTables& t, int n) {
    for (int h = 0; h < n; h++) {
        float p = 6.0f * (float)h / (float)n;
        int k = (int)std::floor(p);
        // The middle channel rises through even sextants and falls through odd ones, so the
        // fraction is mirrored there. With n = 256, h = 64 gives p = 1.5, sextant 1 and fraction
        // 2048.
        float f = (k % 2 == 0) ? p - (float)k : (float)(k + 1) - p;
        t.hue[h].sextant = (uint8_t)k;
        t.hue[h].fraction = (uint16_t)std::floor(f * 4096.0f + 0.5f);
    }
}

void CheckDepth(int bits) {
    IP_ASSERT(bits == 8 || bits == 12);
}

// --- one pixel, at a depth given by its limit m (255 or 4095) ---

inline void RgbToYuv(int c, int r, int g, int b, int& y, int& u, int& v) {
    y = (IP_MonoRed[r] + IP_MonoGreen[g] + IP_MonoBlue[b]) >> 12;
    // y lies between the smallest and largest channel, so the index stays inside the table for
    // channels within the depth's limit.
    u = IP_sBmYtoU[b - y + 4096] + c;
    v = IP_sRmYtoV[r - y + 4096] + c;
}

inline int Clamp(int x, int m) {
    return x < 0 ? 0 : (x > m ? m : x);
}

inline void YuvToRgb(int c, int m, int y, int u, int v, int& r, int& g, int& b) {
    const int32_t* gu = IP_sUtoGB[u - c + 2048];
    const int32_t* rv = IP_sVtoRG[v - c + 2048];
    r = Clamp(y + rv[0], m);
    // Y, U, V of 255 each at 8 bits give 255 - 43 - 90 = 122 for green, while red and blue
    // overshoot and are clamped to 255.
    g = Clamp(y + gu[0] + rv[1], m);
    b = Clamp(y + gu[1], m);
}

inline void RgbToHls(const HlsTables& t, int n, int m, int r, int g, int b, int& h, int& l,
                     int& s) {
    // Grey has no hue, and hueInv[0] is a placeholder, so this case must leave before the lookups.
    if (r == g && g == b) {
        h = 0;
        l = r;
        s = 0;
        return;
    }
    // The hue origins of green and blue, a third and two thirds round the circle, with the
    // rounding half included. At n = 256 they give 85 and 171.
    const int kg = (int)((int64_t)n * 4096 / 3) + 2048;
    const int kb = (int)((int64_t)2 * n * 4096 / 3) + 2048;
    // For red with blue above green the hue lies just below a full turn, so the origin is n rather
    // than 0, which keeps the sum positive.
    const int kr = n * 4096 + 2047;
    int mx, mn, hh;
    // The comparisons find the largest and smallest channel. The hue is the origin of the largest
    // plus the signed difference of the other two, scaled by the span; that difference never
    // exceeds the span, so the product stays small.
    if (r < g) {
        if (g < b) {
            mx = b;
            mn = r;
            hh = ((r - g) * t.hueInv[b - r] + kb) >> 12;
        } else if (b < r) {
            mx = g;
            mn = b;
            hh = ((b - r) * t.hueInv[g - b] + kg) >> 12;
        } else {
            mx = g;
            mn = r;
            hh = ((b - r) * t.hueInv[g - r] + kg) >> 12;
        }
    } else {
        if (g < b) {
            if (b < r) {
                mx = r;
                mn = g;
                hh = ((g - b) * t.hueInv[r - g] + kr) >> 12;
            } else {
                mx = b;
                mn = g;
                hh = ((r - g) * t.hueInv[b - g] + kb) >> 12;
            }
        } else {
            // r >= g >= b and not all equal, so b < r.
            mx = r;
            mn = b;
            hh = ((g - b) * t.hueInv[r - b] + 2048) >> 12;
        }
    }
    int sum = mx + mn;
    // Rounding can reach n, which is hue 0 again. At 12 bits (4095, 0, 1) gives 4096 and wraps to
    // 0, while (4095, 0, 10) gives 4094.
    h = hh & m;
    l = sum >> 1;
    // The span cannot exceed the table's divisor, so s tops out at m. For (200, 30, 40): 170 x
    // 4541 with rounding, >> 12, is 188.
    s = ((mx - mn) * t.satInv[sum] + 2048) >> 12;
}

inline void HlsToRgb(const HlsTables& t, int bits, int h, int l, int s, int& r, int& g, int& b) {
    const int m = bits == 12 ? 4095 : 255;
    const int q = m + 1, half = q / 2, shift = bits == 12 ? 12 : 8;
    IpHueEntry e = t.hue[h];
    int mx, mn;
    // Saturation spreads the channels around l, towards white in the upper half and towards black
    // in the lower; the other end is the mirror image about l. No clamp is needed for inputs
    // within 0 to m. At 8 bits l = 127, s = 255 gives 0 and 254, so pure red comes back as 254.
    if (l > half - 1) {
        mx = (l * q + (m - l) * s + half) >> shift;
        mn = 2 * l - mx;
    } else {
        mn = (l * q - l * s + half) >> shift;
        mx = 2 * l - mn;
    }
    int mid = mn + (((mx - mn) * (int)e.fraction + 2048) >> 12);
    switch (e.sextant) {
    case 0:
        r = mx;
        g = mid;
        b = mn;
        break;
    case 1:
        r = mid;
        g = mx;
        b = mn;
        break;
    case 2:
        r = mn;
        g = mx;
        b = mid;
        break;
    case 3:
        r = mn;
        g = mid;
        b = mx;
        break;
    case 4:
        r = mid;
        g = mn;
        b = mx;
        break;
    case 5:
        r = mx;
        g = mn;
        b = mid;
        break;
    // BuildHlsHue yields sextants 0 to 5 alone, as h < n keeps p below 6.
    default:
        IP_ASSERT(0);
    }
}

// --- buffer kernels ---

int Channels(int fmt) {
    if (fmt >= 3 && fmt <= 5) return 3;
    if (fmt >= 6 && fmt <= 8) return 4;
    IP_ASSERT(0);
}

// Walks n pixels from s to d converting elements 0..2 with conv; alpha copied when asked.
// Backward when the destination pixel is larger, so one buffer can grow over itself.
template <class T, int SC, int DC, class Conv>
void Walk(const T* s, T* d, long n, bool copyAlpha, bool backward, Conv conv) {
    // A 12-bit value sits in the upper bits of its word, so it is shifted down to read and up to
    // write; the low four bits are written as zero.
    constexpr int sh = sizeof(T) == 2 ? 4 : 0;
    auto one = [&](long i) {
        const T* p = s + i * SC;
        T* o = d + i * DC;
        // The source pixel is read completely before the first write, as both may be the same
        // memory.
        int a = p[0] >> sh, b = p[1] >> sh, c = p[2] >> sh;
        int alpha = 0;
        // Alpha moves solely from four channels to four. A destination that gains a fourth element
        // keeps whatever that element held.
        if constexpr (SC == 4 && DC == 4) alpha = p[3] >> sh;
        int x, y, z;
        conv(a, b, c, x, y, z);
        o[0] = (T)(x << sh);
        o[1] = (T)(y << sh);
        o[2] = (T)(z << sh);
        if constexpr (SC == 4 && DC == 4)
            if (copyAlpha) o[3] = (T)(alpha << sh);
    };
    // Growing from 3 to 4 elements in place, a forward walk would write pixel 1 to elements 4 to 6
    // and destroy element 6, the first of source pixel 2, before reading it.
    if (backward)
        for (long i = n - 1; i >= 0; i--)
            one(i);
    else
        for (long i = 0; i < n; i++)
            one(i);
}

// Turns the run-time channel counts, which Channels limits to 3 or 4, into template constants, so
// the inner loop has fixed strides.
template <class T, class Conv>
void WalkFormats(int sc, int dc, const void* s, void* d, long n, bool copyAlpha, bool backward,
                 Conv conv) {
    const T* sp = static_cast<const T*>(s);
    T* dp = static_cast<T*>(d);
    if (sc == 3 && dc == 3)
        Walk<T, 3, 3>(sp, dp, n, copyAlpha, backward, conv);
    else if (sc == 3)
        Walk<T, 3, 4>(sp, dp, n, copyAlpha, backward, conv);
    else if (dc == 3)
        Walk<T, 4, 3>(sp, dp, n, copyAlpha, backward, conv);
    else
        Walk<T, 4, 4>(sp, dp, n, copyAlpha, backward, conv);
}

struct Job {
    IpColourDir dir;
    int bits, sc, dc;
    const uint8_t* src;
    uint8_t* dst;
};

template <class T>
void RunSlice(const Job& j, long first, long count) {
    const long es = sizeof(T);
    // Slices count pixels, so the byte offset differs between the two sides when their channel
    // counts do.
    const void* s = j.src + first * j.sc * es;
    void* d = j.dst + first * j.dc * es;
    const bool grows = j.dc > j.sc;
    const int m = j.bits == 12 ? 4095 : 255, c = j.bits == 12 ? 2048 : 128, n = m + 1;
    switch (j.dir) {
    case IpColourDir::RgbToYuv:
        // This direction alone asks for the alpha copy; the other three leave the destination's
        // alpha as it is.
        WalkFormats<T>(j.sc, j.dc, s, d, count, true, grows,
                       [c](int r, int g, int b, int& x, int& y, int& z) {
                           int yy, u, v;
                           RgbToYuv(c, r, g, b, yy, u, v);
                           x = v;
                           y = yy;
                           z = u;
                       });
        break;
    case IpColourDir::YuvToRgb:
        WalkFormats<T>(j.sc, j.dc, s, d, count, false, grows,
                       [c, m](int v, int y, int u, int& r, int& g, int& b) {
                           YuvToRgb(c, m, y, u, v, r, g, b);
                       });
        break;
    case IpColourDir::RgbToHls: {
        const HlsTables& t = HlsFor(j.bits);
        WalkFormats<T>(j.sc, j.dc, s, d, count, false, grows,
                       [&t, n, m](int r, int g, int b, int& x, int& y, int& z) {
                           int h, l, sa;
                           RgbToHls(t, n, m, r, g, b, h, l, sa);
                           x = sa;
                           y = l;
                           z = h;
                       });
        break;
    }
    case IpColourDir::HlsToRgb: {
        const HlsTables& t = HlsFor(j.bits);
        const int bits = j.bits;
        WalkFormats<T>(j.sc, j.dc, s, d, count, false, grows,
                       [&t, bits](int sa, int l, int h, int& r, int& g, int& b) {
                           HlsToRgb(t, bits, h, l, sa, r, g, b);
                       });
        break;
    }
    }
}

// Runs in the caller before the work is split. call_once builds each table a single time, but the
// HLS pointers are set on each call, so they follow the depth.
void InitFor(IpColourDir dir, int bits) {
    switch (dir) {
    case IpColourDir::RgbToYuv:
        IP_RGB_to_YUV_Init();
        break;
    case IpColourDir::YuvToRgb:
        IP_YUV_to_RGB_Init();
        break;
    case IpColourDir::RgbToHls: {
        HlsTables& t = HlsFor(bits);
        std::call_once(t.invOnce, BuildHlsInv, t, bits == 12 ? 4096 : 256);
        IP_HueInvLut = t.hueInv;
        IP_SatInvLut = t.satInv;
        break;
    }
    case IpColourDir::HlsToRgb: {
        HlsTables& t = HlsFor(bits);
        std::call_once(t.hueOnce, BuildHlsHue, t, bits == 12 ? 4096 : 256);
        IP_HueLut = t.hue;
        break;
    }
    }
}

} // namespace

void IpColourConvert(IpColourDir dir, int bits, const void* src, int srcFmt, void* dst, int dstFmt,
                     long pixels, bool fork) {
    CheckDepth(bits);
    Job j{dir,
          bits,
          Channels(srcFmt),
          Channels(dstFmt),
          static_cast<const uint8_t*>(src),
          static_cast<uint8_t*>(dst)};
    InitFor(dir, bits);
    // One buffer whose pixel size changes: slices would overwrite each other's pixels, so the
    // caller converts the whole frame in one pass, in the order that reads before it writes.
    const long es = bits == 12 ? 2 : 1;
    // With equal pixel sizes a slice in one buffer reads and writes the same bytes, so the split
    // can stay.
    if (j.sc != j.dc && IpOverlap(j.src, pixels * j.sc * es, j.dst, pixels * j.dc * es))
        fork = false;
    IpSplit(pixels, fork, [&j](long first, long count) {
        if (j.bits == 12)
            RunSlice<uint16_t>(j, first, count);
        else
            RunSlice<uint8_t>(j, first, count);
    });
}

namespace {
// Checks one pixel's values against 0 ... limit, the texts naming them as the one-pixel
// forms do ("R>=0", "*H<=CLR_LMT_12").
void CheckValues(int bits, const char* const names[3], const int vals[3]) {
    const int m = bits == 12 ? 4095 : 255;
    char text[32];
    for (int i = 0; i < 3; i++) {
        if (vals[i] < 0) {
            std::snprintf(text, sizeof text, "%s>=0", names[i]);
            IpAssertFail(text, __FILE__, __LINE__);
        }
        if (vals[i] > m) {
            std::snprintf(text, sizeof text, "%s<=CLR_LMT_%d", names[i], bits);
            IpAssertFail(text, __FILE__, __LINE__);
        }
    }
}

// Rows follow the order of IpColourDir, whose value is the index; a reordered enum needs both name
// tables reordered.
const char* const kIn[4][3] = {{"R", "G", "B"}, {"Y", "U", "V"}, {"R", "G", "B"}, {"H", "L", "S"}};
const char* const kOut[4][3] = {
    {"*Y", "*U", "*V"}, {"*R", "*G", "*B"}, {"*H", "*L", "*S"}, {"*R", "*G", "*B"}};
} // namespace

void IpColourPixel(IpColourDir dir, int bits, int a, int b, int c, int* x, int* y, int* z) {
    CheckDepth(bits);
    InitFor(dir, bits);
    const int m = bits == 12 ? 4095 : 255, n = m + 1, off = bits == 12 ? 2048 : 128;
    const int d = (int)dir;
    const int in[3] = {a, b, c};
    // Must come before the kernel, which uses these values as table indices without a check.
    CheckValues(bits, kIn[d], in);
    int o[3] = {0, 0, 0};
    switch (dir) {
    case IpColourDir::RgbToYuv:
        RgbToYuv(off, a, b, c, o[0], o[1], o[2]);
        break;
    case IpColourDir::YuvToRgb:
        YuvToRgb(off, m, a, b, c, o[0], o[1], o[2]);
        break;
    case IpColourDir::RgbToHls:
        RgbToHls(HlsFor(bits), n, m, a, b, c, o[0], o[1], o[2]);
        break;
    case IpColourDir::HlsToRgb:
        HlsToRgb(HlsFor(bits), bits, a, b, c, o[0], o[1], o[2]);
        break;
    }
    // Results stay in o until they pass, so the caller's variables are written after the check.
    CheckValues(bits, kOut[d], o);
    *x = o[0];
    *y = o[1];
    *z = o[2];
}

// --- the entries at the program-wide depth ---

void IP_RGB_to_YUV_Init() {
    // Takes no depth, because one table set covers 8 and 12 bits.
    std::call_once(yuvOnce, BuildRgbToYuv);
}
void IP_YUV_to_RGB_Init() {
    std::call_once(rgbOnce, BuildYuvToRgb);
}
void IP_RGB_to_HLS_Init() {
    InitFor(IpColourDir::RgbToHls, ClrGetBitPerChnl());
}
void IP_HLS_to_RGB_Init() {
    InitFor(IpColourDir::HlsToRgb, ClrGetBitPerChnl());
}

void IP_RGB_to_YUV_Pixel(int r, int g, int b, int* y, int* u, int* v) {
    IpColourPixel(IpColourDir::RgbToYuv, ClrGetBitPerChnl(), r, g, b, y, u, v);
}
void IP_YUV_to_RGB_Pixel(int y, int u, int v, int* r, int* g, int* b) {
    IpColourPixel(IpColourDir::YuvToRgb, ClrGetBitPerChnl(), y, u, v, r, g, b);
}
void IP_RGB_to_HLS_Pixel(int r, int g, int b, int* h, int* l, int* s) {
    IpColourPixel(IpColourDir::RgbToHls, ClrGetBitPerChnl(), r, g, b, h, l, s);
}
void IP_HLS_to_RGB_Pixel(int h, int l, int s, int* r, int* g, int* b) {
    IpColourPixel(IpColourDir::HlsToRgb, ClrGetBitPerChnl(), h, l, s, r, g, b);
}

// Defines a pair of functions per conversion that differ in the fork flag alone. The depth and
// IP_FramePixelSize are read at the time of the call, so both must already describe the buffers.
#define IP_COLOUR_BUFFER(Name, Dir)                                                                \
    void Name##_Buffer(const void* src, int srcFmt, void* dst, int dstFmt) {                       \
        IpColourConvert(Dir, ClrGetBitPerChnl(), src, srcFmt, dst, dstFmt, IP_FramePixelSize,      \
                        true);                                                                     \
    }                                                                                              \
    void Name##_BufferNoMp(const void* src, int srcFmt, void* dst, int dstFmt) {                   \
        IpColourConvert(Dir, ClrGetBitPerChnl(), src, srcFmt, dst, dstFmt, IP_FramePixelSize,      \
                        false);                                                                    \
    }
IP_COLOUR_BUFFER(IP_RGB_to_YUV, IpColourDir::RgbToYuv)
IP_COLOUR_BUFFER(IP_YUV_to_RGB, IpColourDir::YuvToRgb)
IP_COLOUR_BUFFER(IP_RGB_to_HLS, IpColourDir::RgbToHls)
IP_COLOUR_BUFFER(IP_HLS_to_RGB, IpColourDir::HlsToRgb)

#undef IP_COLOUR_BUFFER
