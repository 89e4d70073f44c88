// Separable box blurs of one-channel mattes over row bands (see keybox.h). A band sums the
// column windows of its first row once, then moves them down a row at a time (one row added,
// one taken away); each row's window sums come from sliding those column sums along the row (a
// running prefix for wide windows). The sums are exact integers, so they equal the summed-area
// table's differences; the scale and the truncation are written as the image operators write
// them, so the outputs agree to the bit.
#include "keyer/keybox.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "frame/colordepth.h"
#include "ip/ipinit.h"
#include "ip/ipsplit.h"
#include "keyer/keykernels.h"
#include "keyer/keystate.h"

namespace {

// Windows up to this half-width slide by adding shifted rows of column sums (vector work);
// wider ones take the difference of a running prefix.
constexpr int kSlideMax = 6;

struct BoxRect {
    int x0, y0, x1, y1; // exclusive ends; empty when x0 >= x1
};

// The keyer's crop as the pool's spans clamp it (corners in any order, clamped to the frame,
// nothing when it lies outside), or the whole frame.
BoxRect CropInside(int W, int H) {
    if (!KeyCrop.on) return {0, 0, W, H};
    int x0 = KeyCrop.x0, y0 = KeyCrop.y0, x1 = KeyCrop.x1, y1 = KeyCrop.y1;
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    if (x0 >= W || y0 >= H || x1 <= 0 || y1 <= 0) return {0, 0, 0, 0};
    return {std::max(x0, 0), std::max(y0, 0), std::min(x1, W), std::min(y1, H)};
}

struct BoxJob {
    const void* src;
    void* dst;
    int W, H, rx, ry, step, lmt;
    const uint16_t* table;
    BoxRect in;
};

// A thread's rows of sums, kept between calls: W column sums of A, then W + 1 prefix words.
int64_t* BoxRows(std::size_t W) {
    thread_local std::vector<int64_t> kept;
    if (kept.size() < 3 * W + 1) kept.resize(3 * W + 1);
    return kept.data();
}

template <class T, class A>
inline void AddRow(A* __restrict col, const T* __restrict row, int W) {
    for (int x = 0; x < W; x++)
        col[x] += (A)row[x];
}

template <class T, class A>
inline void SubRow(A* __restrict col, const T* __restrict row, int W) {
    for (int x = 0; x < W; x++)
        col[x] -= (A)row[x];
}

template <class T, class A>
inline void MoveRow(A* __restrict col, const T* __restrict in, const T* __restrict out, int W) {
    for (int x = 0; x < W; x++)
        col[x] += (A)in[x] - (A)out[x];
}

// The interior of a row, [in0, in1), from column sums: the window of half-width RX summed and
// scaled in one pass.
template <int RX, class T, class A>
KEY_CLONES void Slide(const A* __restrict c, T* __restrict o, long in0, long in1, float e) {
    for (long x = in0; x < in1; x++) {
        A s = c[x - RX];
        for (int k = 1 - RX; k <= RX; k++)
            s += c[x + k];
        o[x] = (T)(int)((float)s * e);
    }
}

// Rows [first, first + count) of the box and its step. A holds a column's window sum and, for
// narrow windows, a row window's.
template <class T, int S, class A>
KEY_CLONES void BoxBand(const BoxJob& j, long first, long count) {
    const T* src = static_cast<const T*>(j.src);
    T* dst = static_cast<T*>(j.dst);
    const int W = j.W, H = j.H, rx = j.rx, ry = j.ry;
    int64_t* rows = BoxRows((std::size_t)W);
    A* col = reinterpret_cast<A*>(rows);
    uint64_t* prefix = reinterpret_cast<uint64_t*>(rows + 2 * (std::size_t)W);
    long w0 = std::max(0L, first - ry), w1 = std::min<long>(H - 1, first + ry);
    std::fill(col, col + W, (A)0);
    for (long r = w0; r <= w1; r++)
        AddRow(col, src + r * W, W);
    const long in0 = rx + 1, in1 = W - rx - 1; // interior columns [in0, in1)
    for (long y = first; y < first + count; y++) {
        if (y > first) {
            const long n0 = std::max(0L, y - ry), n1 = std::min<long>(H - 1, y + ry);
            if (n0 > w0 && n1 > w1)
                MoveRow(col, src + n1 * W, src + w0 * W, W);
            else if (n0 > w0)
                SubRow(col, src + w0 * W, W);
            else if (n1 > w1)
                AddRow(col, src + n1 * W, W);
            w0 = n0, w1 = n1;
        }
        const long R = w1 - w0 + 1;
        const float e = (float)(1.0 / ((double)(2 * rx + 1) * (double)R));
        T* d = dst + y * W;
        const bool wide = rx > kSlideMax;
        if (wide) {
            prefix[0] = 0;
            for (int x = 0; x < W; x++)
                prefix[x + 1] = prefix[x] + (uint64_t)col[x];
        }
        auto windowSum = [&](long x0, long x1) -> uint64_t {
            if (wide) return prefix[x1 + 1] - prefix[x0];
            uint64_t s = 0;
            for (long x = x0; x <= x1; x++)
                s += (uint64_t)col[x];
            return s;
        };
        auto edgePixel = [&](long x) {
            const long x0 = std::max(0L, x - rx), x1 = std::min<long>(W - 1, x + rx);
            const float s = (float)windowSum(x0, x1);
            d[x] = (T)(int)(s / (float)((x1 - x0 + 1) * R));
        };
        for (long x = 0; x < std::min<long>(in0, W); x++)
            edgePixel(x);
        if (in1 > in0) {
            T* __restrict o = d;
            if (wide) {
                for (long x = in0; x < in1; x++)
                    o[x] = (T)(int)((float)(prefix[x + rx + 1] - prefix[x - rx]) * e);
            } else {
                using SlideFn = void (*)(const A*, T*, long, long, float);
                static constexpr SlideFn slide[kSlideMax + 1] = {
                    Slide<0, T, A>, Slide<1, T, A>, Slide<2, T, A>,        Slide<3, T, A>,
                    Slide<4, T, A>, Slide<5, T, A>, Slide<kSlideMax, T, A>};
                slide[rx](col, o, in0, in1, e);
            }
        }
        for (long x = std::max(in1, in0); x < W; x++)
            edgePixel(x);
        if (j.step == KEY_BOX_PLAIN || y < j.in.y0 || y >= j.in.y1) {
            if (j.step == KEY_BOX_ERODE) std::memcpy(d, src + y * W, sizeof(T) * W);
            continue;
        }
        const T* __restrict m = src + y * W;
        T* __restrict o = d;
        const int cx0 = j.in.x0, cx1 = j.in.x1;
        if (j.step == KEY_BOX_ERODE) {
            // The erode of keypipeline: proportion k / limit and complement limit - k, as the
            // keyer's tables hold them.
            const int lmt = j.lmt;
            const float flmt = (float)lmt;
            for (int x = 0; x < cx0; x++)
                o[x] = m[x];
            for (int x = cx0; x < cx1; x++) {
                const int v = m[x] >> S, f = o[x] >> S;
                const float prop = (float)v / flmt;
                const int ev = (int)((float)(lmt - v) * prop) + (int)((float)f * prop);
                o[x] = (T)(ev << S);
            }
            for (int x = cx1; x < W; x++)
                o[x] = m[x];
        } else {
            const uint16_t* __restrict t = j.table;
            for (int x = cx0; x < cx1; x++)
                o[x] = (T)(t[o[x] >> S] << S);
        }
    }
}

template <class T, int S, class A>
void RunBox(const BoxJob& j) {
    IpSplit(
        j.H, true, [&](long first, long count) { BoxBand<T, S, A>(j, first, count); }, 3, false,
        (long)j.W * (long)sizeof(T) * 2);
}

// A frame-sized copy of a source that is also the destination.
void* BoxScratch(std::size_t bytes) {
    static std::vector<uint64_t> kept;
    if (kept.size() * sizeof(uint64_t) < bytes) kept.resize((bytes + 7) / 8);
    return kept.data();
}

} // namespace

void KeyBoxMatte(const void* src, void* dst, int rx, int ry, int step, const uint16_t* table) {
    const int W = IP_FrameWidth, H = IP_FrameHeight;
    if (W <= 0 || H <= 0 || !src || !dst) return;
    const bool wide = ClrGetBitPerChnl() != 8;
    const std::size_t bytes = (std::size_t)W * H * (wide ? 2 : 1);
    if (src == dst) {
        void* copy = BoxScratch(bytes);
        const std::size_t rowBytes = (std::size_t)W * (wide ? 2 : 1);
        IpSplit(
            H, true,
            [&](long first, long count) {
                std::memcpy(static_cast<uint8_t*>(copy) + first * rowBytes,
                            static_cast<const uint8_t*>(src) + first * rowBytes, count * rowBytes);
            },
            8, false, (long)rowBytes * 2);
        src = copy;
    }
    BoxJob j{src,
             dst,
             W,
             H,
             std::clamp(rx, 0, std::max(0, (W - 1) / 2)),
             std::clamp(ry, 0, std::max(0, (H - 1) / 2)),
             step,
             ClrGetLmt(),
             table,
             CropInside(W, H)};
    if (step == KEY_BOX_TABLE && !table) j.step = KEY_BOX_PLAIN;
    // Column sums in 32-bit words while the largest window sum fits them.
    const double most = (double)(2 * j.rx + 1) * (2 * j.ry + 1) * (wide ? 65535 : 255);
    if (!wide)
        most < 2147483647.0 ? RunBox<uint8_t, 0, int32_t>(j) : RunBox<uint8_t, 0, int64_t>(j);
    else
        most < 2147483647.0 ? RunBox<uint16_t, 4, int32_t>(j) : RunBox<uint16_t, 4, int64_t>(j);
}
