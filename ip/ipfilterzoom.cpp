// Filtered resize (see ipfilterzoom.h).
#include "ip/ipfilterzoom.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "base/error.h"
#include "ip/ipassert.h"
#include "ip/ipframe.h"
#include "ip/ipsplit.h"
#include "ip/ipzoom.h"
#include "tasks/mpfork.h"

namespace {

// 250 points make 249 steps over the support, both ends included.
constexpr int kSamples = 250;

struct FilterTable {
    float support;
    // Running share of the kernel's weight up to each point; the last entry is 1. The cubic's
    // negative lobes mean it need not rise everywhere.
    float F[kSamples];
};

// Gives the kernel's height at x, 0 outside its support. The ranges are half open, so a border
// point belongs to one piece only. Heights need no common scale, since TableOf divides by their
// sum.
double Kernel(int filter, double x) {
    switch (filter) {
    case 1:
        return x >= -0.5 && x < 0.5 ? 1.0 : 0.0;
    case 2:
        if (x >= -1 && x < 0) return x + 1;
        if (x >= 0 && x < 1) return 1 - x;
        return 0;
    case 3:
        if (x >= -1.5 && x < -0.5) return 0.5 * (x + 1.5) * (x + 1.5);
        if (x >= -0.5 && x < 0.5) return 0.75 - x * x;
        if (x >= 0.5 && x < 1.5) return 0.5 * (x - 1.5) * (x - 1.5);
        return 0;
    case 4: {
        const float B = 1.0f / 3.0f, C = 1.0f / 3.0f;
        const double P0 = (6 - 2 * B) / 6.0, P2 = (-18 + 12 * B + 6 * C) / 6.0,
                     P3 = (12 - 9 * B - 6 * C) / 6.0, Q0 = (8 * B + 24 * C) / 6.0,
                     Q1 = (-12 * B - 48 * C) / 6.0, Q2 = (6 * B + 30 * C) / 6.0,
                     Q3 = (-B - 6 * C) / 6.0;
        // The pieces for negative x are the positive ones with the signs of the odd powers turned,
        // which keeps the kernel symmetric. Between 1 and 2 it dips below zero, about -0.035 at
        // 1.5, so results can overshoot and need the clamp in ZoomRows.
        if (x >= -2 && x < -1) return Q0 - x * (Q1 - x * (Q2 - x * Q3));
        if (x >= -1 && x < 0) return P0 + x * x * (P2 - x * P3);
        if (x >= 0 && x < 1) return P0 + x * x * (P2 + x * P3);
        if (x >= 1 && x < 2) return Q0 + x * (Q1 + x * (Q2 + x * Q3));
        return 0;
    }
    case 5:
        if (x < -1.5 || x >= 1.5) return 0;
        // The second term is the first one's value at x = 1.5, where 2.25 squared is 5.0625, so
        // the curve reaches 0 at the ends of its support instead of jumping.
        return std::exp(-(1.5 * x) * (1.5 * x)) - std::exp(-5.0625);
    }
    return 0;
}

// The normalised cumulative table of a filter, built once for the life of the process.
const FilterTable& TableOf(int filter) {
    static FilterTable tables[6];
    static std::once_flag once[6];
    // Threads that ask for the same filter together wait for one build. The filter must be 1 to 5:
    // number 0 has no kernel and would divide by a zero sum, so the entry point turns it away
    // earlier.
    std::call_once(once[filter], [filter] {
        static const float support[6] = {0, 0.5f, 1.0f, 1.5f, 2.0f, 1.5f};
        FilterTable& t = tables[filter];
        t.support = support[filter];
        const double S = t.support;
        double cum[kSamples], sum = 0;
        for (int k = 0; k < kSamples; k++) {
            sum += Kernel(filter, -S + 2 * S * k / (kSamples - 1));
            cum[k] = sum;
        }
        for (int k = 0; k < kSamples; k++)
            t.F[k] = (float)(cum[k] / sum);
    });
    return tables[filter];
}

// For each destination index: the first source index, how many follow, and where their weights
// start in the shared array. widest becomes the height of the row ring.
struct Contributors {
    std::vector<int> first, count, offset;
    std::vector<float> weight;
    int widest = 0;
};

Contributors BuildFilterTable(const FilterTable& t, int s, int d, float scale) {
    const float S = t.support;
    const float k249 = (float)(kSamples - 1) / (2 * S);
    // Share of the kernel to the left of x, interpolated between table points. A source pixel's
    // weight is the difference of two such values. The upper test also keeps i + 1 inside the
    // table.
    auto phi = [&](float x) {
        const float v = (x / scale + S) * k249;
        const float fi = std::floor(v);
        if (fi < 0) return 0.0f;
        if (fi >= kSamples - 1) return 1.0f;
        const int i = (int)fi;
        const float f = v - fi;
        return t.F[i] * (1 - f) + t.F[i + 1] * f;
    };
    Contributors c;
    c.first.resize(d), c.count.resize(d), c.offset.resize(d);
    const float fs = (float)s, fd = (float)d;
    for (int i = 0; i < d; i++) {
        int lo, hi;
        std::vector<float> w;
        // When reducing, the kernel spans destination pixels and each source pixel weighs the area
        // it covers. Example, box, 4 to 2, i = 0: m and L are 0.25, so lo = 0 and hi =
        // floor(1.9999) = 1. The small offset keeps out a pixel that only touches the edge.
        if (d < s) {
            const float L = S * scale / fd, m = (i + 0.5f) / fd;
            lo = (int)std::floor((m - L) * fs + 0.0001f);
            hi = (int)std::floor((m + L) * fs - 0.0001f);
            lo = std::max(lo, 0), hi = std::min(hi, s - 1);
            for (int k = lo; k <= hi; k++)
                w.push_back(phi(fd * ((k + 1) / fs - m)) - phi(fd * (k / fs - m)));
        } else {
            // When enlarging or at equal size, the kernel sits on each source centre and is
            // integrated over the destination pixel. Box, 5 to 5, i = 2: lo = floor(2.0001) = 2
            // and hi = floor(2.9999) = 2, a single contributor.
            const float L = S * scale / fs, a = i / fd, b = (i + 1) / fd;
            lo = (int)std::floor((a - L) * fs + 0.5001f);
            hi = (int)std::floor((b + L) * fs - 0.5001f);
            lo = std::max(lo, 0), hi = std::min(hi, s - 1);
            for (int k = lo; k <= hi; k++) {
                const float cc = (k + 0.5f) / fs;
                w.push_back(phi(fs * (b - cc)) - phi(fs * (a - cc)));
            }
        }
        // Contributors cut off at the frame's edge leave a sum below the full weight; dividing by
        // it keeps a flat picture flat up to the border.
        float sum = 0;
        for (float x : w)
            sum += x;
        c.first[i] = lo;
        c.count[i] = (int)w.size();
        c.offset[i] = (int)c.weight.size();
        // Divided rather than multiplied by a reciprocal, so that a lone contributor weighs
        // exactly 1 (255 stays 255 at equal size).
        for (float x : w)
            c.weight.push_back(sum == 0 ? 0.0f : x / sum);
        c.widest = std::max(c.widest, (int)w.size());
    }
    return c;
}

struct ZoomJob {
    IpFrame src, dst;
    int ch, R;
    const Contributors *xs, *ys;
    long rowFloats;
    float* work; // per processor: R ring rows and one accumulation row
    int procs;
};

// i counts samples, not pixels. 12-bit samples sit in the top of the word, so the shift brings
// them to 0 to 4095.
inline float Sample(const IpFrame& f, const uint8_t* row, long i) {
    return f.depth == 8 ? row[i] : (float)(reinterpret_cast<const uint16_t*>(row)[i] >> 4);
}

// Filters source row r, counted from the top of the active rectangle, to the destination width.
// Channels stay interleaved and unrounded for the vertical pass.
void FilterRow(const ZoomJob& j, int r, float* out) {
    const uint8_t* row =
        j.src.buffer + (long)(j.src.y1 + r) * j.src.rowBytes + (long)j.src.x1 * j.src.pixelBytes;
    const Contributors& x = *j.xs;
    const int dw = j.dst.x2 - j.dst.x1 + 1;
    for (int i = 0; i < dw; i++) {
        const float* w = x.weight.data() + x.offset[i];
        for (int c = 0; c < j.ch; c++) {
            float s = 0;
            for (int q = 0; q < x.count[i]; q++)
                s += w[q] * Sample(j.src, row, (long)(x.first[i] + q) * j.ch + c);
            out[i * j.ch + c] = s;
        }
    }
}

void ZoomRows(const ZoomJob& j, long first, long count) {
    if (count <= 0) return;
    // The processor number picks a private stretch of the work buffer; two threads sharing one
    // would overwrite each other's rows.
    const int id = j.procs > 1 ? std::clamp(MpForkMyId(), 0, j.procs - 1) : 0;
    float* base = j.work + (long)id * (j.R + 1) * j.rowFloats;
    std::vector<float*> ring(j.R);
    for (int q = 0; q < j.R; q++)
        ring[q] = base + q * j.rowFloats;
    float* acc = base + (long)j.R * j.rowFloats;
    const Contributors& y = *j.ys;
    int r = y.first[first];
    for (long jrow = first; jrow < first + count; jrow++) {
        const int n = y.count[jrow];
        const int last = y.first[jrow] + n - 1;
        // Rows enter in order and the newest is always last in the ring, so only pointers move.
        // With R = 3 and n = 2, the rows needed are ring[1] and ring[2]. This relies on n never
        // exceeding R and on last not going backwards.
        while (r <= last) {
            std::rotate(ring.begin(), ring.begin() + 1, ring.end());
            FilterRow(j, r, ring[j.R - 1]);
            r++;
        }
        const float* res;
        // A lone contributor has weight 1, so its row is used as it is.
        if (n == 1) {
            res = ring[j.R - 1];
        } else {
            std::fill(acc, acc + j.rowFloats, 0.0f);
            const float* w = y.weight.data() + y.offset[jrow];
            for (int q = 0; q < n; q++) {
                const float* src = ring[j.R - n + q];
                for (long i = 0; i < j.rowFloats; i++)
                    acc[i] += w[q] * src[i];
            }
            res = acc;
        }
        uint8_t* out = j.dst.buffer + (long)(j.dst.y1 + jrow) * j.dst.rowBytes +
                       (long)j.dst.x1 * j.dst.pixelBytes;
        if (j.dst.depth == 8) {
            for (long i = 0; i < j.rowFloats; i++) {
                const float v = n == 0 ? 0.0f : res[i];
                // Clamps first, since converting an out-of-range float to a byte is undefined,
                // then truncates: 123.5 becomes 123.
                out[i] = v < 0 ? 0 : v > 255 ? 255 : (uint8_t)v;
            }
        } else {
            auto o = reinterpret_cast<uint16_t*>(out);
            for (long i = 0; i < j.rowFloats; i++) {
                const float v = n == 0 ? 0.0f : res[i];
                // Clamps and truncates in the 12-bit range, then shifts back up, which leaves the
                // low four bits zero.
                o[i] = (uint16_t)((v < 0 ? 0 : v > 4095 ? 4095 : (int)v) << 4);
            }
        }
    }
}

} // namespace

void IP_FilterZoom_AnyMp(const FrameHeader* srcFh, const FrameHeader* dstFh, int filter,
                         float scale, int fork) {
    // No kernel exists beyond the five filters: refuse the call rather than guess one.
    if (filter < 0 || filter > 5) Error(82, filter);
    // Point sampling leaves before the format and depth assertions, so those bind only the real
    // filters.
    if (filter == 0) {
        IP_Zoom_Buffer_AnyMp(srcFh, dstFh, 0, VIDEO_NON_INTERLACED_ENUM, fork);
        return;
    }
    IP_ASSERT(srcFh->fmt == dstFh->fmt);
    IP_ASSERT(srcFh->depth == dstFh->depth);
    const int ch = IpChannels(srcFh->fmt);
    IP_ASSERT_TEXT(ch != 0, "0");
    IP_ASSERT_TEXT(srcFh->depth == 8 || srcFh->depth == 12, "0");
    // Written as a negation so that NaN is replaced too, along with zero and negative scales.
    if (!(scale > 0)) scale = 1.0f;
    const IpFrame s = IpFrameOf(srcFh), d = IpFrameOf(dstFh);
    const int sw = s.x2 - s.x1 + 1, sh = s.y2 - s.y1 + 1;
    const int dw = d.x2 - d.x1 + 1, dh = d.y2 - d.y1 + 1;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    const FilterTable& t = TableOf(filter);
    const Contributors xs = BuildFilterTable(t, sw, dw, scale);
    const Contributors ys = BuildFilterTable(t, sh, dh, scale);
    // At least one row, because ZoomRows addresses ring[R - 1].
    const int R = std::max(ys.widest, 1);
    const long rowFloats = (long)dw * ch;
    const int procs = fork ? std::max(IpSplitProcs(), 1) : 1;
    // Each processor gets R ring rows and one accumulation row: 4 processors with R = 3 need 16
    // rows.
    IpWork<float> work = IpAllocateWork<float>((long)procs * (R + 1) * rowFloats);
    ZoomJob job{s, d, ch, R, &xs, &ys, rowFloats, work.get(), procs};
    // Two blocks a processor: each block fills its ring of filtered rows afresh.
    IpSplit(
        dh, fork != 0, [&](long first, long count) { ZoomRows(job, first, count); }, 2);
}

void IP_FilterZoom(const FrameHeader* src, const FrameHeader* dst, int filter, float scale) {
    IP_FilterZoom_AnyMp(src, dst, filter, scale, 1);
}

void IP_FilterZoomNoMp(const FrameHeader* src, const FrameHeader* dst, int filter, float scale) {
    IP_FilterZoom_AnyMp(src, dst, filter, scale, 0);
}
