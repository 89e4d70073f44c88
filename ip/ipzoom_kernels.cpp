// Resize of one active rectangle into another (see ipzoom.h): point sampling through per-call
// row and column tables with layout and depth conversion on the way, or box averaging of exact
// integer reductions.
#include "ip/ipzoom_kernels.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "ip/ipassert.h"
#include "ip/ipcolour.h"
#include "ip/ipsplit.h"

namespace {

enum ZoomType { IntMin = 0, IntMag = 1, FracMin = 2, FracMag = 3, NoZoom = 4 };

ZoomType ZoomOf(int s, int d) {
    if (s == d) return NoZoom;
    if (s > d) return s % d == 0 ? IntMin : FracMin;
    return d % s == 0 ? IntMag : FracMag;
}

// Nearest index: i x ratio in single precision, the half added in double precision.
inline int Nearest(int i, float ratio) {
    return (int)((double)((float)i * ratio) + 0.5);
}

// --- sample conversions between depths ---
template <class S, class D>
inline D ZoomDepth(S v) {
    if constexpr (sizeof(S) == sizeof(D))
        return (D)v;
    else if constexpr (sizeof(S) == 1)
        return (D)((((unsigned)v << 4) | ((unsigned)v >> 4)) << 4);
    else
        return (D)(v >> 8);
}

// Luma of elements 0..2 at the source depth, brought to the destination depth.
template <class S, class D>
inline D ZoomLuma(const S* p) {
    if constexpr (sizeof(S) == 1) {
        uint8_t l = (uint8_t)((IP_MonoRed[p[0]] + IP_MonoGreen[p[1]] + IP_MonoBlue[p[2]]) >> 12);
        return ZoomDepth<uint8_t, D>(l);
    } else {
        int32_t sum = IP_MonoRed[p[0] >> 4] + IP_MonoGreen[p[1] >> 4] + IP_MonoBlue[p[2] >> 4];
        if constexpr (sizeof(D) == 1)
            return (D)(sum >> 16);
        else
            return (D)((sum >> 12) << 4);
    }
}

// Point sampling of 8-bit RGB and RGBA rows in blocks of 16 destination pixels: every row
// samples the same columns, so each block's bytes are one byte permutation of at most 128
// source bytes, worked out once a call. A block is two loads, one permute across both and one
// store that leaves out the bytes the scalar loop leaves alone (alpha, from RGB). The loads of
// the last blocks stop at the end of the rectangle's row and the store of the last one at the
// row's last pixel (masked, so nothing past them is touched). Blocks that would span more than
// 128 source bytes (reductions by more than about 2.7) stay with the scalar loop, which
// remains the reference.
struct VectorBlock {
    int32_t base;            // first source byte, or -1 for the scalar loop
    uint64_t loads[2], keep; // the source bytes read, the destination bytes written
    uint8_t index[64];       // byte indices into the 128 bytes from base
};

bool HaveVectorPermute() {
#if defined(__x86_64__)
    static const bool have =
        __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
    return have && !IpZoomScalarOnly;
#else
    return false;
#endif
}

// The first n bits.
inline uint64_t Bits(int n) {
    return n <= 0 ? 0 : n >= 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1;
}

// The blocks for sc-channel source pixels into dc-channel destination pixels at byte offsets
// cols (relative to the rectangle's row, rowBytes long), or none.
std::vector<VectorBlock> PlanVector(int sc, int dc, const int32_t* cols, int dw, int rowBytes) {
    std::vector<VectorBlock> plan;
    if (!HaveVectorPermute()) return plan;
    const int copied = sc == 4 && dc == 4 ? 4 : 3;
    uint64_t keep = 0;
    for (int k = 0; k < 16 * dc; k++)
        if (k % dc < copied) keep |= uint64_t(1) << k;
    plan.resize(size_t((dw + 15) / 16));
    for (size_t b = 0; b < plan.size(); b++) {
        VectorBlock& v = plan[b];
        const int first = int(b) * 16, n = std::min(16, dw - first);
        const int32_t lo = cols[first], hi = cols[first + n - 1] + sc;
        v.base = hi - lo > 128 ? -1 : lo;
        if (v.base < 0) continue;
        v.loads[0] = Bits(rowBytes - lo);
        v.loads[1] = Bits(rowBytes - lo - 64);
        v.keep = keep & Bits(n * dc);
        std::memset(v.index, 0, sizeof v.index);
        for (int i = 0, k = 0; i < n; i++) {
            const int at = cols[first + i] - lo;
            for (int c = 0; c < dc; c++, k++)
                v.index[k] = uint8_t(at + (c < copied ? c : 0));
        }
    }
    return plan;
}

#if defined(__x86_64__)
// One row's blocks; the pixels of blocks left to the scalar loop are not written.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void
PermuteRow(const std::vector<VectorBlock>& plan, const uint8_t* srow, uint8_t* drow, int dc) {
    uint8_t* out = drow;
    for (const VectorBlock& v : plan) {
        if (v.base >= 0) {
            const __m512i lo = _mm512_maskz_loadu_epi8(v.loads[0], srow + v.base);
            const __m512i hi = _mm512_maskz_loadu_epi8(v.loads[1], srow + v.base + 64);
            const __m512i idx = _mm512_loadu_si512(v.index);
            _mm512_mask_storeu_epi8(out, v.keep, _mm512_permutex2var_epi8(lo, idx, hi));
        }
        out += 16 * dc;
    }
}
#endif

struct PointJob {
    const IpFrame* src;
    const IpFrame* dst;
    const uint8_t* const* rows;
    const int32_t* cols;
    const std::vector<VectorBlock>* vector; // 8-bit RGB and RGBA, when the processor permutes
                                            // bytes
    bool allVector;                         // no block left to the scalar loop
};

template <int SC, int DC, class S, class D>
void PointRows(const PointJob& j, long first, long count) {
    const IpFrame& d = *j.dst;
    const int dw = d.x2 - d.x1 + 1;
    const int dpb = d.pixelBytes;
    const int32_t* __restrict cols = j.cols;
    // A row of one layout and depth whose columns are the source's own is one block copy.
    const bool plain = SC == DC && sizeof(S) == sizeof(D) && j.src->x2 - j.src->x1 + 1 == dw &&
                       j.src->pixelBytes == dpb;
    for (long r = first; r < first + count; r++) {
        const uint8_t* __restrict srow = j.rows[r];
        uint8_t* __restrict drow = d.buffer + (long)(d.y1 + r) * d.rowBytes + (long)d.x1 * dpb;
        if (plain && cols[dw - 1] == (dw - 1) * dpb) {
            std::memcpy(drow, srow, (size_t)dw * dpb);
            continue;
        }
        bool blocks = false;
#if defined(__x86_64__)
        if constexpr (sizeof(S) == 1 && sizeof(D) == 1 && SC >= 3 && DC >= 3) {
            if (j.vector && !j.vector->empty()) {
                PermuteRow(*j.vector, srow, drow, DC);
                if (j.allVector) continue;
                blocks = true;
            }
        }
#endif
        for (int i = 0; i < dw; i++) {
            if (blocks && (*j.vector)[size_t(i / 16)].base >= 0) {
                i |= 15;
                continue;
            }
            const S* sp = reinterpret_cast<const S*>(srow + cols[i]);
            D* dp = reinterpret_cast<D*>(drow + (long)i * dpb);
            if constexpr (SC == 1) {
                D v = ZoomDepth<S, D>(sp[0]);
                for (int c = 0; c < DC; c++)
                    dp[c] = v;
            } else if constexpr (DC == 1) {
                dp[0] = ZoomLuma<S, D>(sp);
            } else {
                dp[0] = ZoomDepth<S, D>(sp[0]);
                dp[1] = ZoomDepth<S, D>(sp[1]);
                dp[2] = ZoomDepth<S, D>(sp[2]);
                if constexpr (SC == 4 && DC == 4) dp[3] = ZoomDepth<S, D>(sp[3]);
            }
        }
    }
}

template <int SC, int DC>
void PointByDepth(const PointJob& j, long first, long count) {
    const int sd = j.src->depth, dd = j.dst->depth;
    if (sd == 8 && dd == 8)
        PointRows<SC, DC, uint8_t, uint8_t>(j, first, count);
    else if (sd == 8)
        PointRows<SC, DC, uint8_t, uint16_t>(j, first, count);
    else if (dd == 8)
        PointRows<SC, DC, uint16_t, uint8_t>(j, first, count);
    else
        PointRows<SC, DC, uint16_t, uint16_t>(j, first, count);
}

using PointFn = void (*)(const PointJob&, long, long);

PointFn PointKernel(int sc, int dc) {
    static const PointFn table[3][3] = {
        {PointByDepth<1, 1>, PointByDepth<1, 3>, PointByDepth<1, 4>},
        {PointByDepth<3, 1>, PointByDepth<3, 3>, PointByDepth<3, 4>},
        {PointByDepth<4, 1>, PointByDepth<4, 3>, PointByDepth<4, 4>}};
    auto idx = [](int c) { return c == 1 ? 0 : c - 2; };
    return table[idx(sc)][idx(dc)];
}

// --- box average ---
template <class T>
void AverageRows(const IpFrame& s, const IpFrame& d, int fx, int fy, long first, long count) {
    constexpr int sh = sizeof(T) == 2 ? 4 : 0;
    const int dw = d.x2 - d.x1 + 1, spb = s.pixelBytes, dpb = d.pixelBytes;
    const int area = fx * fy;
    const uint8_t* s0 = s.buffer + (long)s.y1 * s.rowBytes + (long)s.x1 * spb;
    uint8_t* d0 = d.buffer + (long)d.y1 * d.rowBytes + (long)d.x1 * dpb;
    for (long r = first; r < first + count; r++) {
        const uint8_t* sr = s0 + r * fy * s.rowBytes;
        uint8_t* dr = d0 + r * d.rowBytes;
        for (int c = 0; c < dw; c++) {
            unsigned sum[3] = {0, 0, 0};
            for (int y = 0; y < fy; y++) {
                const T* p = reinterpret_cast<const T*>(sr + y * s.rowBytes + (long)c * fx * spb);
                for (int x = 0; x < fx; x++) {
                    const T* q =
                        reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(p) + x * spb);
                    sum[0] += q[0] >> sh;
                    sum[1] += q[1] >> sh;
                    sum[2] += q[2] >> sh;
                }
            }
            T* o = reinterpret_cast<T*>(dr + (long)c * dpb);
            for (int k = 0; k < 3; k++) {
                unsigned v = area == 4 ? sum[k] >> 2 : (area == 9 ? sum[k] / 9 : sum[k] / area);
                o[k] = (T)(v << sh);
            }
        }
    }
}

// The selected absolute source row for destination row j, kept inside the rectangle.
int FieldRow(int t, int j, int mode, int parity1, int parity2, int y1, int y2) {
    int r;
    switch (mode) {
    case 3:
        return t;
    case 0:
        r = (t & ~1) | (parity1 & 1);
        break;
    case 1:
        r = (t & ~1) | (parity2 & 1);
        break;
    case 2:
        r = (t & ~1) | (j & 1);
        break;
    default:
        IP_ASSERT(0);
    }
    // The parity may ask for the row just past the rectangle: take the row of the same parity
    // inside it, or the nearest row when the rectangle has no row of that parity.
    if (r > y2) r = r - 2 >= y1 ? r - 2 : t;
    if (r < y1) r = r + 2 <= y2 ? r + 2 : t;
    return r;
}

} // namespace

bool IpZoomScalarOnly = false;

void IpZoom(const IpFrame& s, const IpFrame& d, int average, int fieldMode, bool fork, int parity1,
            int parity2) {
    IP_ASSERT_TEXT(s.outside == false, "srcFh->outside == FALSE");
    IP_ASSERT_TEXT(d.outside == false, "dstFh->outside == FALSE");
    const int srcWidth = s.x2 - s.x1 + 1, dstWidth = d.x2 - d.x1 + 1;
    const int srcHeight = s.y2 - s.y1 + 1, dstHeight = d.y2 - d.y1 + 1;
    IP_ASSERT(srcWidth > 0);
    IP_ASSERT(dstWidth > 0);
    IP_ASSERT(srcHeight > 0);
    IP_ASSERT(dstHeight > 0);
    // Rectangles reaching past their frames would read or write outside the buffers.
    IP_ASSERT(s.x1 >= 0 && s.y1 >= 0 && s.x2 < s.width && s.y2 < s.height);
    IP_ASSERT(d.x1 >= 0 && d.y1 >= 0 && d.x2 < d.width && d.y2 < d.height);
    const ZoomType xZoomType = ZoomOf(srcWidth, dstWidth), yZoomType = ZoomOf(srcHeight, dstHeight);

    if (average) {
        IP_ASSERT((xZoomType == IntMin) && (yZoomType == IntMin));
        IP_ASSERT_TEXT(s.depth == d.depth, "srcFh->depth == dstFh->depth");
        IP_ASSERT_TEXT(s.fmt == d.fmt, "srcFh->fmt == dstFh->fmt");
        IP_ASSERT_TEXT(s.fmt == 3 || s.fmt == 6,
                       "srcFh->fmt == CLR_FMT_RGB || srcFh->fmt == CLR_FMT_RGBA");
        IP_ASSERT_TEXT(fieldMode == 3, "fieldMode == VIDEO_NON_INTERLACED_ENUM");
        IP_ASSERT_TEXT(s.depth == 8 || s.depth == 12, "0");
        const int fx = srcWidth / dstWidth, fy = srcHeight / dstHeight;
        IpSplit(dstHeight, fork, [&](long first, long count) {
            if (s.depth == 8)
                AverageRows<uint8_t>(s, d, fx, fy, first, count);
            else
                AverageRows<uint16_t>(s, d, fx, fy, first, count);
        });
        return;
    }

    // Everything that can refuse the work is checked before a pixel is written.
    const int sc = IpChannels(s.fmt), dc = IpChannels(d.fmt);
    IP_ASSERT_TEXT(sc != 0 && dc != 0, "0");
    IP_ASSERT_TEXT((s.depth == 8 || s.depth == 12) && (d.depth == 8 || d.depth == 12), "0");
    IP_ASSERT_TEXT(fieldMode >= 0 && fieldMode <= 3, "0");
    if (dc == 1 && sc != 1) IP_RGB_to_YUV_Init(); // the luma tables

    const float xr = dstWidth < 2 ? 1.0f : (float)(srcWidth - 1) / (float)(dstWidth - 1);
    const float yr = dstHeight < 2 ? 1.0f : (float)(srcHeight - 1) / (float)(dstHeight - 1);
    IpWork<int32_t> cols = IpAllocateWork<int32_t>(dstWidth);
    IpWork<const uint8_t*> rows = IpAllocateWork<const uint8_t*>(dstHeight);
    for (int i = 0; i < dstWidth; i++) {
        int n = Nearest(i, xr);
        if (n > srcWidth - 1) n = srcWidth - 1;
        cols[i] = n * s.pixelBytes;
    }
    for (int j = 0; j < dstHeight; j++) {
        int n = Nearest(j, yr);
        if (n > srcHeight - 1) n = srcHeight - 1;
        int r = FieldRow(s.y1 + n, j, fieldMode, parity1, parity2, s.y1, s.y2);
        rows[j] = s.buffer + (long)r * s.rowBytes + (long)s.x1 * s.pixelBytes;
    }
    std::vector<VectorBlock> plan;
    if (s.depth == 8 && d.depth == 8 && sc >= 3 && dc >= 3 && s.pixelBytes == sc &&
        d.pixelBytes == dc)
        plan = PlanVector(sc, dc, cols.get(), dstWidth, srcWidth * s.pixelBytes);
    const bool allVector =
        !plan.empty() && std::all_of(plan.begin(), plan.end(), [](auto& v) { return v.base >= 0; });
    PointJob job{&s, &d, rows.get(), cols.get(), &plan, allVector};
    PointFn kernel = PointKernel(sc, dc);
    IpSplit(dstHeight, fork, [&](long first, long count) { kernel(job, first, count); });
}
