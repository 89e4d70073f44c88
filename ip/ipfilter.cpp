// Summed-area tables and box filters (see ipfilter.h).
#include "ip/ipfilter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "base/error.h"
#include "frame/colordepth.h"
#include "ip/ipassert.h"
#include "ip/ipframe.h"
#include "ip/ipinit.h"
#include "ip/ipsplit.h"

namespace {

int Depth() {
    const int bits = ClrGetBitPerChnl();
    IP_ASSERT_TEXT(bits == 8 || bits == 12 || bits == 16, "0");
    return bits;
}

bool HasAlpha(int format) {
    return format >= CLR_FMT_RGBA && format <= CLR_FMT_YUVA;
}

// The channel's byte offset; a channel the format lacks is the caller's error.
int ChannelOffset(int format, int channel) {
    const int ch = IpChannels(format);
    IP_ASSERT_TEXT(ch != 0, "0");
    IP_ASSERT(channel == CLR_RED || channel == CLR_GREEN || channel == CLR_BLUE ||
              channel == CLR_ALPHA);
    IP_ASSERT(ch != 1 || channel == CLR_RED);
    IP_ASSERT(ch == 4 || channel != CLR_ALPHA);
    return ClrGetChnlOffset(format, channel);
}

// The entries of a table of n pixels must not wrap: 8 (or 16) bits of sample plus log2 n.
void CheckPrecision(int bits) {
    const double n = (double)IP_FrameWidth * IP_FrameHeight;
    if (n <= 1) return;
    const int log2n = (int)std::ceil(std::log(n) * 1.4426950408889634);
    const int need = (bits == 8 ? 8 : 16) + log2n;
    if (need > (bits == 8 ? 32 : 64)) Error(83, (int)IP_FrameWidth, (int)IP_FrameHeight);
}

// The table in two passes over the pool: running sums along every row (each pixel read before
// its own entry is written, so the table may overlay a four-channel source), then each row
// adds the finished row above it, split by columns. Unsigned sums wrap alike in either order.
template <class E, class S>
void Build(const uint8_t* src, int step, int off, int alphaOff, bool premult, int bits, E* t) {
    const long W = IP_FrameWidth, H = IP_FrameHeight;
    const float k = bits == 8 ? 1.0f / 255.0f : 1.0f / 65535.0f;
    IpSplit(H, true, [&](long first, long count) {
        for (long y = first; y < first + count; y++) {
            E run = 0;
            for (long x = 0; x < W; x++) {
                const long i = y * W + x;
                const uint8_t* p = src + i * step;
                E v = *reinterpret_cast<const S*>(p + off);
                if (premult) {
                    const float a = *reinterpret_cast<const S*>(p + alphaOff);
                    const float f = (float)v * k * a;
                    v = bits == 8 ? (E)(f + 0.5f) : (E)f;
                }
                run += v;
                t[i] = run;
            }
        }
    });
    IpSplit(W, true, [&](long first, long count) {
        for (long y = 1; y < H; y++) {
            E* row = t + y * W + first;
            const E* above = row - W;
            for (long x = 0; x < count; x++)
                row[x] += above[x];
        }
    });
}

// One window's parts for row y: rows y0..y1, the interior reciprocal and the edge divisor.
struct RowWindow {
    long y0, y1, R;
    float e, gEdge;
};

RowWindow RowOf(long y, int rx, int ry) {
    const long H = IP_FrameHeight;
    RowWindow r;
    r.y0 = std::max(0L, y - ry);
    r.y1 = std::min(H - 1, y + ry);
    r.R = r.y1 - r.y0 + 1;
    r.e = (float)(1.0 / ((double)(2 * rx + 1) * (double)r.R));
    r.gEdge = (float)(1.0 / (double)r.e);
    return r;
}

// The window sum of pixel x of row window w, in the table's wrapping arithmetic.
template <class E>
inline E Sum(const E* t, long W, const RowWindow& w, long x0, long x1) {
    const E* b = t + w.y1 * W;
    E s = b[x1];
    if (x0 > 0) s -= b[x0 - 1];
    if (w.y0 > 0) {
        const E* a = t + (w.y0 - 1) * W;
        s -= a[x1];
        if (x0 > 0) s += a[x0 - 1];
    }
    return s;
}

void ClampRadii(int* rx, int* ry) {
    *rx = std::clamp(*rx, 0, std::max(0, (IP_FrameWidth - 1) / 2));
    *ry = std::clamp(*ry, 0, std::max(0, (IP_FrameHeight - 1) / 2));
}

// Runs out(index, value) for every pixel of the frame, split by rows. The interior of a row
// (a full window of columns) reads its four entries without clamping or branches.
template <class E, class Out>
void Average(const E* t, int rx, int ry, int edge, Out out) {
    ClampRadii(&rx, &ry);
    const long W = IP_FrameWidth, H = IP_FrameHeight;
    IpSplit(H, true, [&](long first, long count) {
        for (long y = first; y < first + count; y++) {
            const RowWindow w = RowOf(y, rx, ry);
            const long base = y * W;
            auto edgePixel = [&](long x) {
                const long x0 = std::max(0L, x - rx), x1 = std::min(W - 1, x + rx);
                const float s = (float)Sum(t, W, w, x0, x1);
                out(base + x, s / (edge ? w.gEdge : (float)((x1 - x0 + 1) * w.R)));
            };
            const long in0 = rx + 1, in1 = W - rx - 1; // interior columns [in0, in1)
            for (long x = 0; x < std::min(in0, W); x++)
                edgePixel(x);
            const E* b = t + w.y1 * W;
            const float e = w.e;
            if (w.y0 > 0) {
                const E* a = t + (w.y0 - 1) * W;
                for (long x = in0; x < in1; x++)
                    out(base + x,
                        (float)(E)(b[x + rx] - b[x - rx - 1] - a[x + rx] + a[x - rx - 1]) * e);
            } else {
                for (long x = in0; x < in1; x++)
                    out(base + x, (float)(E)(b[x + rx] - b[x - rx - 1]) * e);
            }
            for (long x = std::max(in1, in0); x < W; x++)
                edgePixel(x);
        }
    });
}

// The table of the program-wide depth in IP_InternBuf (or the caller's memory).
template <class Out>
void AverageTable(const void* table, int rx, int ry, int edge, Out out) {
    if (Depth() == 8)
        Average(static_cast<const uint32_t*>(table), rx, ry, edge, out);
    else
        Average(static_cast<const uint64_t*>(table), rx, ry, edge, out);
}

// The average into one channel of a frame of any format.
void AverageInto(const void* table, void* dst, int format, int channel, int rx, int ry, int edge) {
    const int off = ChannelOffset(format, channel);
    const int step = ClrGetBytePerPixel(format);
    auto* d = static_cast<uint8_t*>(dst) + off;
    if (Depth() == 8)
        AverageTable(table, rx, ry, edge, [&](long i, float v) { d[i * step] = (uint8_t)v; });
    else
        AverageTable(table, rx, ry, edge, [&](long i, float v) {
            *reinterpret_cast<uint16_t*>(d + i * step) = (uint16_t)v;
        });
}

// Small windows (both radii at most 2) of a plane, summed outright: each row adds its at most
// five rows of the plane into column sums, and each output adds at most five of those. No
// running sums to start per slice or per row, and the loops are plain element-wise adds that
// the compiler widens; the integer sums and the float steps are those of the sliding path, so
// every output is the same to the bit.
constexpr int kSmallRadius = 2;

template <class S, class Out>
__attribute__((always_inline)) inline void SmallRowsBody(const S* plane, long W, int rx, int ry,
                                                         int edge, const Out& put, long first,
                                                         long count) {
    std::vector<uint32_t> columns(size_t(W) + 2 * kSmallRadius, 0u);
    std::vector<float> values(size_t(W), 0.0f);
    // Column sums with kSmallRadius zero columns either side, so that the edge pixels can sum
    // a full window whose columns outside the frame add nothing.
    uint32_t* __restrict column = columns.data() + kSmallRadius;
    float* __restrict value = values.data();
    const long in0 = rx + 1, in1 = W - rx - 1; // interior columns [in0, in1)
    for (long y = first; y < first + count; y++) {
        const RowWindow w = RowOf(y, rx, ry);
        {
            const S* __restrict r = plane + w.y0 * W;
            for (long x = 0; x < W; x++)
                column[x] = r[x];
        }
        for (long k = w.y0 + 1; k <= w.y1; k++) {
            const S* __restrict r = plane + k * W;
            for (long x = 0; x < W; x++)
                column[x] += r[x];
        }
        const long base = y * W;
        auto windowSum = [&](long x) {
            uint32_t s = 0;
            for (long i = -rx; i <= rx; i++)
                s += column[x + i];
            return s;
        };
        auto edgePixel = [&](long x) {
            const long x0 = std::max(0L, x - rx), x1 = std::min(W - 1, x + rx);
            const float v = (float)windowSum(x);
            put(base + x, v / (edge ? w.gEdge : (float)((x1 - x0 + 1) * w.R)));
        };
        for (long x = 0; x < std::min(in0, W); x++)
            edgePixel(x);
        const float e = w.e;
        const uint32_t* __restrict c = column;
        switch (rx) {
        case 0:
            for (long x = in0; x < in1; x++)
                value[x] = (float)(int32_t)c[x] * e;
            break;
        case 1:
            for (long x = in0; x < in1; x++)
                value[x] = (float)(int32_t)(c[x - 1] + c[x] + c[x + 1]) * e;
            break;
        default:
            for (long x = in0; x < in1; x++)
                value[x] = (float)(int32_t)(c[x - 2] + c[x - 1] + c[x] + c[x + 1] + c[x + 2]) * e;
            break;
        }
        for (long x = in0; x < in1; x++)
            put(base + x, value[x]);
        for (long x = std::max(in1, in0); x < W; x++)
            edgePixel(x);
    }
}

// The same rows compiled for processors with and without AVX2.
template <class S, class Out>
__attribute__((target("avx2"))) void SmallRowsAvx2(const S* plane, long W, int rx, int ry, int edge,
                                                   const Out& put, long first, long count) {
    SmallRowsBody(plane, W, rx, ry, edge, put, first, count);
}
template <class S, class Out>
void SmallRows(const S* plane, long W, int rx, int ry, int edge, const Out& put, long first,
               long count) {
    static const bool avx2 = __builtin_cpu_supports("avx2") != 0;
    if (avx2)
        SmallRowsAvx2(plane, W, rx, ry, edge, put, first, count);
    else
        SmallRowsBody(plane, W, rx, ry, edge, put, first, count);
}

// One step of a slice's window down a row: the column sums take the row entering (add) and
// lose the row leaving (take), and prefix gets their running sums along the row, in the
// columns' wrapping arithmetic. One pass over the row; for 8-bit samples four columns at a
// time, the running sum carried across each four in a register.
template <class S, class E>
void SlideRow(E* __restrict column, E* __restrict prefix, const S* __restrict add,
              const S* __restrict take, long W) {
    long x = 0;
    E run = 0;
#if defined(__x86_64__)
    if constexpr (sizeof(S) == 1 && sizeof(E) == 4) {
        const __m128i zero = _mm_setzero_si128();
        __m128i carry = _mm_setzero_si128();
        for (; x + 4 <= W; x += 4) {
            int32_t a4, t4;
            std::memcpy(&a4, add + x, 4);
            std::memcpy(&t4, take + x, 4);
            const __m128i a =
                _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(a4), zero), zero);
            const __m128i t =
                _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(t4), zero), zero);
            __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(column + x));
            c = _mm_sub_epi32(_mm_add_epi32(c, a), t);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(column + x), c);
            c = _mm_add_epi32(c, _mm_slli_si128(c, 4));
            c = _mm_add_epi32(c, _mm_slli_si128(c, 8));
            c = _mm_add_epi32(c, carry);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(prefix + x), c);
            carry = _mm_shuffle_epi32(c, 0xFF);
        }
        run = E(uint32_t(_mm_cvtsi128_si32(carry)));
    }
#endif
    for (; x < W; x++) {
        const E c = E(column[x] + add[x] - take[x]);
        column[x] = c;
        prefix[x] = run += c;
    }
}

// The same window averages straight from the channel, without a table: the channel is copied
// into a plane in IP_InternBuf (so that src may be dst; a plane apart from dst is read where it
// lies), then each slice of rows keeps the column sums of its window (small windows: see
// SmallRows), sliding down a row at a time, and each row's running sums give
// the window sums. They are the table's integer sums exactly, made and written with the same
// float steps, so every output is the table path's to the bit; the memory read and written is
// a small part of the table's, which is what the table path spends its time on.
template <class S, class E, class Out>
void DirectAverage(const void* src, int format, int channel, int rx, int ry, int edge,
                   bool srcApart, Out out) {
    ClampRadii(&rx, &ry);
    const long W = IP_FrameWidth, H = IP_FrameHeight;
    const int off = ClrGetChnlOffset(format, channel), step = ClrGetBytePerPixel(format);
    // The largest window sum: every sample at its largest over the whole window.
    const double largest = double((1u << (8 * sizeof(S))) - 1) * (2 * rx + 1) * (2 * ry + 1);
    const bool smallSums = largest < 2147483648.0;
    const uint8_t* const source = static_cast<const uint8_t*>(src) + off;
    // A plane apart from the destination is read where it is; any other channel is copied
    // first, so that each of its rows is read once and the windows read whole vectors.
    const bool asItIs = srcApart && step == int(sizeof(S));
    S* const copy = static_cast<S*>(IP_InternBuf);
    const S* const plane = asItIs ? reinterpret_cast<const S*>(source) : copy;
    if (!asItIs)
        IpSplit(W * H, true, [copy, source, step](long first, long count) {
            S* __restrict d = copy + first;
            const uint8_t* __restrict p = source + first * step;
            for (long i = 0; i < count; i++, p += step)
                d[i] = *reinterpret_cast<const S*>(p);
        });
    if (rx <= kSmallRadius && ry <= kSmallRadius) {
        IpSplit(H, true, [&, plane, W, rx, ry, edge](long first, long count) {
            const Out put = out;
            SmallRows<S>(plane, W, rx, ry, edge, put, first, count);
        });
        return;
    }
    // Fewer, longer slices: each pays for its first window of rows.
    IpSplit(
        H, true,
        [&, plane, W, H, rx, ry, edge, smallSums](long first, long count) {
            const Out put = out; // a copy of its own: its pointer and step stay in registers
            const long width = W;
            std::vector<E> columns(size_t(W), E(0)), prefixes(size_t(W), E(0));
            std::vector<float> values(size_t(W), 0.0f);
            // What a row adds or takes away where the window has no row to move over.
            const std::vector<S> none(size_t(W), S(0));
            E* __restrict column = columns.data();
            E* __restrict prefix = prefixes.data();
            float* __restrict value = values.data();
            for (long y = std::max(0L, first - ry); y <= std::min(H - 1, first + ry); y++) {
                const S* __restrict r = plane + y * W;
                for (long x = 0; x < W; x++)
                    column[x] += r[x];
            }
            const long in0 = rx + 1, in1 = W - rx - 1; // interior columns [in0, in1)
            const long left = std::min(in0, W), right = std::max(in1, in0);
            for (long y = first; y < first + count; y++) {
                const bool moves = y > first;
                const S* add = moves && y + ry < H ? plane + (y + ry) * W : none.data();
                const S* take = moves && y - ry - 1 >= 0 ? plane + (y - ry - 1) * W : none.data();
                SlideRow(column, prefix, add, take, W);
                const RowWindow w = RowOf(y, rx, ry);
                // Edge windows: their sums (from columns 0 or up to column W - 1) over their
                // own pixel counts, or over the full window's with edge set.
                auto sum = [&](E s) { return smallSums ? (float)(int32_t)s : (float)s; };
                const float g = w.gEdge;
                const int32_t Ri = int32_t(w.R);
                const long leftNear = std::min(left, std::max(0L, W - rx)); // x + rx <= W - 1
                for (long x = 0; x < leftNear; x++)
                    value[x] = sum(prefix[x + rx]) / (edge ? g : (float)(int32_t(x + rx + 1) * Ri));
                for (long x = leftNear; x < left; x++)
                    value[x] = sum(prefix[W - 1]) / (edge ? g : (float)(int32_t(W) * Ri));
                const long rightFar = std::min(W, std::max(right, long(rx) + 1)); // x - rx >= 1
                for (long x = right; x < rightFar; x++)
                    value[x] = sum(prefix[W - 1]) / (edge ? g : (float)(int32_t(W) * Ri));
                for (long x = rightFar; x < W; x++)
                    value[x] = sum(prefix[W - 1] - prefix[x - rx - 1]) /
                               (edge ? g : (float)(int32_t(W - x + rx) * Ri));
                const float e = w.e;
                if (smallSums) {
                    // Sums below 2^31 convert alike as signed words, which the compiler can do
                    // four or eight at a time.
                    for (long x = in0; x < in1; x++)
                        value[x] = (float)(int32_t)(prefix[x + rx] - prefix[x - rx - 1]) * e;
                } else {
                    for (long x = in0; x < in1; x++)
                        value[x] = (float)(E)(prefix[x + rx] - prefix[x - rx - 1]) * e;
                }
                // The width from a local: the stores into the channel may be taken to reach
                // the closure's copy, which would be read again at every pixel.
                const long base = y * width;
                for (long x = 0; x < width; x++)
                    put(base + x, value[x]);
            }
        },
        1);
}

// Whether the plane of one channel in IP_InternBuf would overlap either buffer; those keep the
// table's path, which reads each pixel before its entry overwrites it.
bool PlaneOverlaps(const void* src, int srcFormat, const void* dst, int dstFormat) {
    const auto* plane = static_cast<const uint8_t*>(IP_InternBuf);
    const long n = long(IP_FrameWidth) * IP_FrameHeight;
    const long planeBytes = n * (Depth() == 8 ? 1 : 2);
    auto overlaps = [&](const void* b, int format) {
        const auto* p = static_cast<const uint8_t*>(b);
        return p < plane + planeBytes && plane < p + n * ClrGetBytePerPixel(format);
    };
    return overlaps(src, srcFormat) || overlaps(dst, dstFormat);
}

// One channel of src averaged into one channel of dst, by the direct path where it may run.
void FilterChannel(const void* src, int srcFormat, int srcChannel, void* dst, int dstFormat,
                   int dstChannel, int rx, int ry, int edge) {
    ChannelOffset(srcFormat, srcChannel);
    if (PlaneOverlaps(src, srcFormat, dst, dstFormat)) {
        IP_Sum_Area_Table(src, srcFormat, srcChannel, IP_InternBuf, 0);
        AverageInto(IP_InternBuf, dst, dstFormat, dstChannel, rx, ry, edge);
        return;
    }
    const int bits = Depth();
    CheckPrecision(bits); // the same refusal as the table's, whichever path runs
    const int off = ChannelOffset(dstFormat, dstChannel);
    const int step = ClrGetBytePerPixel(dstFormat);
    uint8_t* const d = static_cast<uint8_t*>(dst) + off;
    const long n = long(IP_FrameWidth) * IP_FrameHeight;
    const auto* s = static_cast<const uint8_t*>(src);
    const bool apart = s + n * ClrGetBytePerPixel(srcFormat) <= static_cast<uint8_t*>(dst) ||
                       static_cast<uint8_t*>(dst) + n * step <= s;
    if (bits == 8 && step == 1)
        // Into a plane: stores the compiler may make several at a time.
        DirectAverage<uint8_t, uint32_t>(src, srcFormat, srcChannel, rx, ry, edge, apart,
                                         [d](long i, float v) { d[i] = (uint8_t)v; });
    else if (bits == 8)
        DirectAverage<uint8_t, uint32_t>(src, srcFormat, srcChannel, rx, ry, edge, apart,
                                         [d, step](long i, float v) { d[i * step] = (uint8_t)v; });
    else
        DirectAverage<uint16_t, uint64_t>(
            src, srcFormat, srcChannel, rx, ry, edge, apart, [d, step](long i, float v) {
                *reinterpret_cast<uint16_t*>(d + i * step) = (uint16_t)v;
            });
}

} // namespace

void IP_Sum_Area_Table(const void* src, int format, int channel, void* table, int premultiply) {
    const int bits = Depth();
    const int off = ChannelOffset(format, channel);
    CheckPrecision(bits);
    const bool premult = premultiply && HasAlpha(format);
    const int alphaOff = HasAlpha(format) ? ClrGetChnlOffset(format, CLR_ALPHA) : 0;
    const int step = ClrGetBytePerPixel(format);
    auto* s = static_cast<const uint8_t*>(src);
    if (bits == 8)
        Build<uint32_t, uint8_t>(s, step, off, alphaOff, premult, bits,
                                 static_cast<uint32_t*>(table));
    else
        Build<uint64_t, uint16_t>(s, step, off, alphaOff, premult, bits,
                                  static_cast<uint64_t*>(table));
}

void IP_CombineChannelAlpha(const void* src, int srcFormat, int srcChannel, void* dst,
                            int dstFormat, int dstChannel, int premultiply) {
    const int bits = Depth();
    const int so = ChannelOffset(srcFormat, srcChannel);
    IP_ASSERT(dstFormat >= 1 && dstFormat <= 8);
    const bool toFloat = dstFormat == CLR_FMT_INT32;
    const int dOff = toFloat ? 0 : ChannelOffset(dstFormat, dstChannel);
    const int sStep = ClrGetBytePerPixel(srcFormat);
    const int dStep = toFloat ? 4 : ClrGetBytePerPixel(dstFormat);
    const bool premult = premultiply && HasAlpha(srcFormat);
    const int ao = HasAlpha(srcFormat) ? ClrGetChnlOffset(srcFormat, CLR_ALPHA) : 0;
    const float k = bits == 8 ? 1.0f / 255.0f : 1.0f / 65535.0f;
    auto* s = static_cast<const uint8_t*>(src);
    auto* d = static_cast<uint8_t*>(dst);
    auto sample = [&](const uint8_t* p) -> uint32_t {
        return bits == 8 ? *p : *reinterpret_cast<const uint16_t*>(p);
    };
    for (long i = 0; i < IP_FramePixelSize; i++) {
        const uint8_t* p = s + i * sStep;
        const uint32_t v = sample(p + so);
        uint8_t* q = d + i * dStep + dOff;
        if (toFloat) {
            *reinterpret_cast<float*>(q) =
                premult ? (float)v * k * (float)sample(p + ao) : (float)v;
            continue;
        }
        const uint32_t r = premult ? (uint32_t)((float)v * k * (float)sample(p + ao) + 0.5f) : v;
        if (bits == 8)
            *q = (uint8_t)r;
        else
            *reinterpret_cast<uint16_t*>(q) = (uint16_t)r;
    }
}

int IP_Filter_Float_Get_Max() {
    return Depth() == 8 ? 255 : 65535;
}

void IP_Rect_Filter_Matte(const void* table, void* dst, int rx, int ry, int edge) {
    const int step = ClrGetBytePerPixel(CLR_FMT_RGB);
    auto* d = static_cast<uint8_t*>(dst);
    if (Depth() == 8)
        AverageTable(table, rx, ry, edge, [&](long i, float v) {
            uint8_t* p = d + i * step;
            p[0] = p[1] = p[2] = (uint8_t)v;
        });
    else
        AverageTable(table, rx, ry, edge, [&](long i, float v) {
            auto* p = reinterpret_cast<uint16_t*>(d + i * step);
            p[0] = p[1] = p[2] = (uint16_t)v;
        });
}

void IP_Rect_Filter_Float(const void* table, float* dst, int rx, int ry, int edge) {
    AverageTable(table, rx, ry, edge, [&](long i, float v) { dst[i] = v; });
}

void IP_Rect_Filter_Channel(const void* src, int srcFormat, int srcChannel, void* dst,
                            int dstFormat, int dstChannel, int rx, int ry, int edge) {
    IP_ASSERT(IP_InternBuf != nullptr);
    ChannelOffset(dstFormat, dstChannel);
    FilterChannel(src, srcFormat, srcChannel, dst, dstFormat, dstChannel, rx, ry, edge);
}

void IP_Rect_Filter_Channels(const void* src, void* dst, int format, int mask, int rx, int ry,
                             int edge) {
    IP_ASSERT(IP_InternBuf != nullptr);
    for (int channel : {CLR_RED, CLR_GREEN, CLR_BLUE, CLR_ALPHA}) {
        if (!(mask & channel)) continue;
        FilterChannel(src, format, channel, dst, format, channel, rx, ry, edge);
    }
}

void XYZ_Sum_Area_Table(const IpPointXYZ* grid, float* table) {
    const long W = IP_FrameWidth, H = IP_FrameHeight;
    for (long y = 0; y < H; y++) {
        float run = 0;
        for (long x = 0; x < W; x++) {
            const long i = y * W + x;
            run += grid[i].z;
            table[i] = y == 0 ? run : table[i - W] + run;
        }
    }
}

void XYZ_Rect_Filter(const float* t, IpPointXYZ* grid, int rx, int ry) {
    ClampRadii(&rx, &ry);
    const long W = IP_FrameWidth, H = IP_FrameHeight;
    IpSplit(H, true, [&](long first, long count) {
        for (long y = first; y < first + count; y++) {
            const RowWindow w = RowOf(y, rx, ry);
            const float* b = t + w.y1 * W;
            const float* a = w.y0 > 0 ? t + (w.y0 - 1) * W : nullptr;
            for (long x = 0; x < W; x++) {
                const long x0 = std::max(0L, x - rx), x1 = std::min(W - 1, x + rx);
                const float right = b[x1] - (a ? a[x1] : 0.0f);
                const float left = x0 > 0 ? b[x0 - 1] - (a ? a[x0 - 1] : 0.0f) : 0.0f;
                const float s = right - left;
                grid[y * W + x].z =
                    x > rx && x < W - rx - 1 ? s * w.e : s / (float)((x1 - x0 + 1) * w.R);
            }
        }
    });
}
