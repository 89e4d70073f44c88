// The software accumulation buffer (see ipsoftacc.h).
#include "ip/ipsoftacc.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "frame/colordepth.h"
#include "ip/ipassert.h"
#include "ip/ipframe.h"
#include "ip/ipinit.h"
#include "ip/ipreframe.h"
#include "ip/ipsplit.h"

namespace {

// Keeps weighted sums of images in integers wider than their samples: 16-bit elements for 8-bit
// depth, 32-bit for the deeper ones. The entry points check their arguments, build a Front with
// the weight's class and product table, and split pixels or rows over the pool. From there RunSpan
// picks the element type, SpanOf the channel count and Span the loop. The accumulator is shared
// between calls, so a clear or load has to come before the first accumulate and a return after the
// last. The blend gives the same result for several images without an accumulator.
enum WeightClass { kOne, kMinusOne, kZero, kOther };

// Exact comparison is intended: only weights of exactly 1, -1 and 0 may take the shortcuts.
// Negative zero counts as zero, and NaN equals nothing and ends up as kOther.
WeightClass Classify(float w) {
    const double d = w;
    return d == 1.0 ? kOne : d == -1.0 ? kMinusOne : d == 0.0 ? kZero : kOther;
}

bool KnownOp(int op) {
    return op == IP_ACC_ACCUM || op == IP_ACC_LOAD || op == IP_ACC_RETURN || op == IP_ACC_MULT ||
           op == IP_ACC_ADD || op == IP_ACC_CLEAR;
}

// A single-precision result as an integer: truncated toward zero, and clamped to the signed
// 32-bit range first (the conversion of a float beyond it is undefined).
inline int32_t Trunc(float v) {
    // Only NaN differs from itself. It must be caught first, because both range tests below are
    // false for it and the cast would be undefined.
    if (!(v == v)) return 0;
    if (v >= 2147483520.0f) return INT32_MAX; // the largest float below 2^31
    if (v <= -2147483648.0f) return INT32_MIN;
    return (int32_t)v;
}
inline int32_t Trunc(double v) {
    if (!(v == v)) return 0;
    // A double holds 2^31 - 1 exactly, so this bound needs no step down as the float one does.
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return (int32_t)v;
}

// Element width E (int16_t or int32_t), channel sample S (uint8_t or uint16_t).
struct AccJob {
    int op;
    // The raw weight serves return, multiply, add and clear; accumulate and load go by the class
    // and the table.
    float w;
    WeightClass wc;
    const int32_t* table; // accumulate and load with another weight
    int32_t full;         // 255 or 65535
};

// One span of pixels: N elements per pixel, the pixel at p stepping by step bytes, the
// accumulator pixel at a stepping by N elements. One loop per operation and weight class.
template <class E, class S, int N>
void Span(uint8_t* p, E* __restrict a, long count, int step, const AccJob& j) {
    // step is in bytes and may be larger than N samples, which lets a single channel be walked
    // through packed pixels. Only the operations that touch pixels call this, so p may be null for
    // the others.
    auto px = [&](long i) { return reinterpret_cast<S*>(p + i * step); };
    const long total = count * N;
    auto each = [&](auto f) {
        for (long i = 0; i < count; i++) {
            S* s = px(i);
            E* e = a + i * N;
            for (int k = 0; k < N; k++)
                f(s[k], e[k]);
        }
    };
    // Stored values keep the element's width (two's complement).
    auto store = [](int64_t v) { return (E)(uint32_t)v; };
    switch (j.op) {
    case IP_ACC_ACCUM:
        // A weight of 0 matches none of the branches and leaves the accumulator as it is.
        if (j.wc == kOne)
            each([&](S s, E& e) { e = store((int64_t)e + s); });
        else if (j.wc == kMinusOne)
            each([&](S s, E& e) { e = store((int64_t)e - s); });
        else if (j.wc == kOther)
            each([&, t = j.table](S s, E& e) { e = store((int64_t)e + t[s]); });
        return;
    case IP_ACC_LOAD:
        // A load with weight 0 is a plain clear and never reads the pixels.
        if (j.wc == kZero)
            std::memset(a, 0, sizeof(E) * total);
        else if (j.wc == kOne)
            each([&](S s, E& e) { e = (E)s; });
        else if (j.wc == kMinusOne)
            each([&](S s, E& e) { e = store(-(int64_t)s); });
        else
            each([&, t = j.table](S s, E& e) { e = store(t[s]); });
        return;
    case IP_ACC_RETURN: {
        const float full = (float)j.full, w = j.w;
        if (j.wc == kOne) {
            each([&](S& s, E e) { s = (S)(e < 0 ? 0 : e > j.full ? j.full : e); });
        } else {
            // clamp(trunc(A x w)): clamped in single precision first (a NaN weight gives 0).
            each([&](S& s, E e) {
                // Limiting before the cast keeps it defined for any product: 30000 x 0.01 = 300 is
                // stored as 255, and a negative sum as 0.
                const float r = (float)e * w;
                s = (S)(int32_t)(r > 0 ? (r < full ? r : full) : 0.0f);
            });
        }
        return;
    }
    case IP_ACC_MULT:
        if (j.wc == kOne) return;
        // The result is limited to 32 bits and then cut to the element, so a 16-bit element wraps:
        // 20000 x 2 = 40000 is stored as -25536.
        for (long i = 0; i < total; i++)
            a[i] = (E)(uint32_t)Trunc((float)a[i] * j.w);
        return;
    case IP_ACC_ADD:
        if (j.wc == kZero) return;
        for (long i = 0; i < total; i++)
            a[i] = (E)(uint32_t)Trunc((float)a[i] + j.w);
        return;
    case IP_ACC_CLEAR: {
        // The clear weight is a fraction of full scale, rounded to the nearest level: 0.5 at 8
        // bits is 127.5 + 0.5, stored as 128.
        const E v = j.wc == kZero ? 0 : (E)(uint32_t)Trunc((double)(j.w * (float)j.full) + 0.5);
        for (long i = 0; i < total; i++)
            a[i] = v;
        return;
    }
    }
    IP_ASSERT_TEXT(0, "0");
}

// Turns the channel count into a template argument so that the inner loop has a fixed length. Any
// count other than 1 and 3 runs the four-channel loop, so callers pass a checked count.
template <class E, class S>
void SpanOf(uint8_t* p, E* a, int n, long count, int step, const AccJob& j) {
    if (n == 1)
        Span<E, S, 1>(p, a, count, step, j);
    else if (n == 3)
        Span<E, S, 3>(p, a, count, step, j);
    else
        Span<E, S, 4>(p, a, count, step, j);
}

// accIndex counts elements, not bytes, which is why the accumulator is cast to its element type
// before the index is added.
void RunSpan(int bits, uint8_t* p, void* acc, long accIndex, int n, long count, int step,
             const AccJob& j) {
    if (count <= 0) return;
    if (bits == 8)
        SpanOf<int16_t, uint8_t>(p, static_cast<int16_t*>(acc) + accIndex, n, count, step, j);
    else
        SpanOf<int32_t, uint16_t>(p, static_cast<int32_t*>(acc) + accIndex, n, count, step, j);
}

// The front's part shared by every operation: the weight's class and, for accumulate and
// load with another weight, the product table (one entry per level).
struct Front {
    // job.table points into the table below, so the Front has to outlive every span that runs with
    // its job.
    AccJob job;
    IpWork<int32_t> table;
    Front(int op, float w, int bits) {
        IP_ASSERT(KnownOp(op));
        job = AccJob{op, w, Classify(w), nullptr, bits == 8 ? 255 : 65535};
        if ((op == IP_ACC_ACCUM || op == IP_ACC_LOAD) && job.wc == kOther) {
            const int size = bits == 8 ? 256 : 65536;
            table = IpAllocateWork<int32_t>(size);
            // Rounding happens here, once per level, and not on the sum: 3 x 0.5 = 1.5 enters the
            // accumulator as 2.
            for (int i = 0; i < size; i++)
                table[i] = Trunc((double)((float)i * w) + 0.5);
            job.table = table.get();
        }
    }
};

// Multiply, add and clear work on the accumulator alone, so callers may pass a null buffer for
// them.
bool TouchesPixels(int op) {
    return op == IP_ACC_ACCUM || op == IP_ACC_LOAD || op == IP_ACC_RETURN;
}

// Rows of a rectangle of the buffer against rows of a rectangle of the accumulator.
struct RectPair {
    uint8_t* buf;
    // Buffer rows are measured in bytes but accumulator rows in elements; mixing the two would
    // address the wrong row.
    long bufRow;
    int pixelBytes;
    int bx, by;
    void* acc;
    long accRowElems;
    int ax, ay;
    int width, height;
};

void RunRect(int bits, int n, const RectPair& r, const Front& f) {
    // Rows of the rectangle share no accumulator elements, so they can run on different workers
    // without locking.
    IpSplit(r.height, true, [&](long first, long count) {
        for (long y = first; y < first + count; y++) {
            uint8_t* p =
                r.buf ? r.buf + (r.by + y) * r.bufRow + (long)r.bx * r.pixelBytes : nullptr;
            const long ai = (r.ay + y) * r.accRowElems + (long)r.ax * n;
            RunSpan(bits, p, r.acc, ai, n, r.width, r.pixelBytes, f.job);
        }
    });
}

} // namespace

// The total weight an element can hold before it may wrap. At 8 bits this is just under 128: full
// white at a total of 127 sums to 32385, below the limit of 32767.
double IP_GetSoftAccLmt() {
    return IpValueDepth() == 8 ? 32767.0 / 256.0 : 2147483647.0 / 65536.0;
}

void IP_acbuf(void* buffer, int format, int op, float weight) {
    const int bits = IpValueDepth();
    const int n = IpCheckedChannels(format);
    IP_ASSERT(IP_InternAcBuf != nullptr);
    IP_ASSERT(buffer != nullptr || !TouchesPixels(op));
    // The product table is built once before the split, and the workers only read it.
    Front f(op, weight, bits);
    const int step = ClrGetBytePerPixel(format);
    auto* p = static_cast<uint8_t*>(buffer);
    IpSplit(IP_FramePixelSize, true, [&](long first, long count) {
        RunSpan(bits, p ? p + first * step : nullptr, IP_InternAcBuf, first * n, n, count, step,
                f.job);
    });
}

namespace {

// The blend's samples: each image's level through its weight's table (the accumulate's own
// products), summed with the element's wrap, then returned as the return operation does.
// K images when K > 0 (their pointers held in registers), else count of them.
template <class E, class S, int K>
void BlendSpan(S* __restrict d, const S* const* images, const int32_t* const* tables, int count,
               long first, long total, float back, int32_t full) {
    const float fullF = (float)full;
    const WeightClass bc = Classify(back);
    // A count of 0 selects the general loop, which leaves these arrays unused; they keep one entry
    // because C++ has no arrays of length zero.
    const S* in[K > 0 ? K : 1];
    const int32_t* table[K > 0 ? K : 1];
    for (int k = 0; k < K; k++) {
        in[k] = images[k];
        table[k] = tables[k];
    }
    for (long i = first; i < first + total; i++) {
        int64_t sum = 0;
        if constexpr (K > 0) {
            for (int k = 0; k < K; k++)
                sum += table[k][in[k][i]];
        } else {
            for (int k = 0; k < count; k++)
                sum += tables[k][images[k][i]];
        }
        // Cutting the sum once at the end equals wrapping after every image, since both keep the
        // same low bits: 20000 + 20000 - 10000 gives 30000 either way.
        const E e = (E)(uint32_t)sum;
        if (bc == kOne) {
            d[i] = (S)(e < 0 ? 0 : e > full ? full : e);
        } else {
            const float r = (float)e * back;
            d[i] = (S)(int32_t)(r > 0 ? (r < fullF ? r : fullF) : 0.0f);
        }
    }
}

} // namespace

// Gives what a clear to 0, one accumulate per image and a return with weight back would give,
// without touching the shared accumulator. With no images the sums are 0 and dst is filled with
// zeros.
void IP_acbuf_Blend(void* dst, int format, const void* const* images, const float* weights,
                    int count, float back) {
    const int bits = IpValueDepth();
    const int n = IpCheckedChannels(format);
    IP_ASSERT(dst != nullptr && count >= 0);
    std::vector<Front> fronts;
    // Reserving the full count keeps the Fronts from being moved while later ones are added.
    fronts.reserve(size_t(count));
    std::vector<const int32_t*> tables(static_cast<size_t>(count));
    std::vector<IpWork<int32_t>> identity; // weights of 1 and -1 take a table of their own
    const int size = bits == 8 ? 256 : 65536;
    for (int k = 0; k < count; k++) {
        IP_ASSERT(images[k] != nullptr);
        fronts.emplace_back(IP_ACC_ACCUM, weights[k], bits);
        const AccJob& j = fronts.back().job;
        if (j.table) {
            tables[size_t(k)] = j.table;
            continue;
        }
        identity.push_back(IpAllocateWork<int32_t>(size));
        int32_t* t = identity.back().get();
        // Weights of 1, -1 and 0 have no product table, so one is filled here; the blend loop can
        // then look up every image alike, without a branch on the weight.
        for (int i = 0; i < size; i++)
            t[i] = j.wc == kOne ? i : j.wc == kMinusOne ? -i : 0;
        tables[size_t(k)] = t;
    }
    // The pixels' samples one after another, as the accumulator pairs them.
    IP_ASSERT(ClrGetBytePerPixel(format) == n * (bits == 8 ? 1 : 2));
    // With no padding inside a pixel, one sample index serves the images and the output alike, and
    // the split may even fall inside a pixel.
    const long samples = long(IP_FramePixelSize) * n;
    const int32_t full = bits == 8 ? 255 : 65535;
    const int32_t* const* t = tables.data();
    // The two arguments only carry the element and sample types; their values are not used.
    auto run = [&](auto e, auto s) {
        using E = decltype(e);
        using S = decltype(s);
        auto* d = static_cast<S*>(dst);
        auto* in = reinterpret_cast<const S* const*>(images);
        // The cost of a sample is given as the bytes it moves: one read from each image and one
        // write.
        IpSplitBytes(samples, long(sizeof(S)) * (count + 1), true, [&](long first, long total) {
            switch (count) { // the mixes' usual counts with their loops unrolled
            case 2:
                BlendSpan<E, S, 2>(d, in, t, count, first, total, back, full);
                break;
            case 3:
                BlendSpan<E, S, 3>(d, in, t, count, first, total, back, full);
                break;
            default:
                BlendSpan<E, S, 0>(d, in, t, count, first, total, back, full);
                break;
            }
        });
    };
    if (bits == 8)
        run(int16_t(), uint8_t());
    else
        run(int32_t(), uint16_t());
}

// Places the buffer's rectangle in accumulator coordinates and works on the overlap only; elements
// outside it keep their values. With x1 = -2 the work starts at buffer column 2 and accumulator
// column 0.
void IP_acbuf_Rect(void* buffer, int format, int op, float weight, int x1, int y1, int x2, int y2,
                   int rowBytes) {
    const int bits = IpValueDepth();
    const int n = IpCheckedChannels(format);
    IP_ASSERT(IP_InternAcBuf != nullptr);
    IP_ASSERT(buffer != nullptr || !TouchesPixels(op));
    const int W = IP_FrameWidth, H = IP_FrameHeight;
    int sx1, sy1, sx2, sy2, dx1, dy1, dx2, dy2, w, h;
    // The accumulator is the frame (0, 0)-(W-1, H-1); the buffer rectangle lies at (x1, y1).
    if (!IP_Reframe_Coordinates(0, 0, W - 1, H - 1, x1, y1, x2, y2, &sx1, &sy1, &sx2, &sy2, &dx1,
                                &dy1, &dx2, &dy2, &w, &h))
        return;
    Front f(op, weight, bits);
    const int pixelBytes = ClrGetBytePerPixel(format);
    // The accumulator was passed as the source rectangle, so the d offsets belong to the buffer
    // and the s offsets to the accumulator.
    RectPair r{static_cast<uint8_t*>(buffer),
               rowBytes,
               pixelBytes,
               dx1,
               dy1,
               IP_InternAcBuf,
               (long)W * n,
               sx1,
               sy1,
               w,
               h};
    RunRect(bits, n, r, f);
}

// Treats the buffer as a whole frame moved by (dx, dy): with dx = 2, buffer column 0 meets
// accumulator column 2. What falls outside the frame is dropped.
void IP_acbuf_offset(void* buffer, int format, int op, float weight, int dx, int dy) {
    const int W = IP_FrameWidth, H = IP_FrameHeight;
    IP_acbuf_Rect(buffer, format, op, weight, dx, dy, dx + W - 1, dy + H - 1,
                  ClrGetBytePerPixel(format) * W);
}

// The tile's position applies to the buffer only. The accumulator is packed at the tile's own
// width and starts at element 0, so every call on one tile has to use the same rectangle size.
void IP_acbuf_TileRect(void* buffer, int format, void* tileAcc, int op, float weight,
                       const Rect* tile) {
    const int bits = IpValueDepth();
    const int n = IpCheckedChannels(format);
    // The shared accumulator takes precedence; tileAcc is used only when there is none.
    void* acc = IP_InternAcBuf ? IP_InternAcBuf : tileAcc;
    IP_ASSERT(acc != nullptr);
    IP_ASSERT(buffer != nullptr || !TouchesPixels(op));
    const int W = IP_FrameWidth, H = IP_FrameHeight;
    IP_ASSERT(tile->x1 >= 0 && tile->y1 >= 0 && tile->x2 < W && tile->y2 < H);
    const int w = tile->x2 - tile->x1 + 1, h = tile->y2 - tile->y1 + 1;
    if (w <= 0 || h <= 0) return;
    Front f(op, weight, bits);
    const int pixelBytes = ClrGetBytePerPixel(format);
    RectPair r{static_cast<uint8_t*>(buffer),
               (long)pixelBytes * W,
               pixelBytes,
               tile->x1,
               tile->y1,
               acc,
               (long)w * n,
               0,
               0,
               w,
               h};
    RunRect(bits, n, r, f);
}

// Runs one channel as a one-channel image. The accumulator then holds one element per pixel, not
// n, so its contents do not line up with those of a whole-pixel call on a format with several
// channels.
void IP_Channel_acbuf(void* buffer, int format, int channel, int op, float weight) {
    const int bits = IpValueDepth();
    IpCheckedChannels(format);
    IP_ASSERT(IP_InternAcBuf != nullptr);
    IP_ASSERT(buffer != nullptr || !TouchesPixels(op));
    Front f(op, weight, bits);
    const int step = ClrGetBytePerPixel(format);
    const int offset = ClrGetChnlOffset(format, channel);
    auto* p = static_cast<uint8_t*>(buffer);
    IpSplit(IP_FramePixelSize, true, [&](long first, long count) {
        // The pointer starts at the channel's offset and still steps by whole pixels, while the
        // accumulator index is the plain pixel number.
        RunSpan(bits, p ? p + first * step + offset : nullptr, IP_InternAcBuf, first, 1, count,
                step, f.job);
    });
}
