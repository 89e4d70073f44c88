// Proxy pictures by field sampling or block means (see ipproxy.h).
#include "ip/ipproxy.h"

#include "ip/ipassert.h"
#include "ip/ipframe.h"
#include "ip/ipsplit.h"

#include <cstring>

namespace {

struct ProxyJob {
    const FrameHeader* src;
    const FrameHeader* dst;
    const uint8_t* const* rows; // k tables of proxy-height row addresses (block rows 0..k-1)
    const long* cols;           // k tables of proxy-width byte offsets (block columns 0..k-1)
};

template <class S>
inline unsigned Value(const uint8_t* p, int c) {
    if constexpr (sizeof(S) == 1)
        return p[c];
    else
        return reinterpret_cast<const uint16_t*>(p)[c] >> 4;
}

// K x K mean (K = 1: the sampled pixel) from source samples S into destination samples D.
template <int K, class S, class D>
void ProxyRows(const ProxyJob& j, long first, long count) {
    const int w = j.dst->width, h = j.dst->height, inc = j.dst->inc;
    for (long i = first; i < first + count; i++) {
        uint8_t* o = static_cast<uint8_t*>(j.dst->buffer) + i * j.dst->rowInc;
        for (int x = 0; x < w; x++, o += inc) {
            unsigned sum[3] = {0, 0, 0};
            for (int by = 0; by < K; by++) {
                const uint8_t* row = j.rows[by * h + i];
                for (int bx = 0; bx < K; bx++) {
                    const uint8_t* p = row + j.cols[bx * w + x];
                    if constexpr (K == 1 && sizeof(S) == sizeof(D)) {
                        // Copied samples, the whole word.
                        for (int c = 0; c < 3; c++)
                            reinterpret_cast<D*>(o)[c] = reinterpret_cast<const S*>(p)[c];
                    } else if constexpr (K == 1) {
                        for (int c = 0; c < 3; c++)
                            o[c] = (uint8_t)(reinterpret_cast<const uint16_t*>(p)[c] >> 8);
                    } else {
                        for (int c = 0; c < 3; c++)
                            sum[c] += Value<S>(p, c);
                    }
                }
            }
            if constexpr (K > 1) {
                for (int c = 0; c < 3; c++) {
                    if constexpr (sizeof(S) == 1)
                        o[c] = (uint8_t)(sum[c] / (K * K));
                    else if constexpr (sizeof(D) == 1)
                        o[c] = (uint8_t)(sum[c] / (K * K * 16));
                    else
                        reinterpret_cast<uint16_t*>(o)[c] = (uint16_t)((sum[c] / (K * K)) << 4);
                }
            }
        }
    }
}

// The sampled 8-bit proxy into packed RGB rows from another buffer: every frame a load writes
// makes one, so it is worth a loop of its own. The job's fields are read once (stores through
// byte pointers would otherwise have them read again for every sample), and each pixel but a
// row's last is moved as one 4-byte word whose fourth byte the next pixel overwrites.
void SampledRgbRows(const ProxyJob& j, long first, long count) {
    const int w = j.dst->width;
    const long rowInc = j.dst->rowInc;
    uint8_t* const out = static_cast<uint8_t*>(j.dst->buffer);
    const uint8_t* const* const rows = j.rows;
    const long* const cols = j.cols;
    for (long i = first; i < first + count; i++) {
        const uint8_t* const row = rows[i];
        uint8_t* o = out + i * rowInc;
        int x = 0;
        for (; x < w - 1; x++, o += 3) {
            uint32_t v;
            std::memcpy(&v, row + cols[x], 4);
            std::memcpy(o, &v, 4);
        }
        const uint8_t* p = row + cols[x];
        o[0] = p[0];
        o[1] = p[1];
        o[2] = p[2];
    }
}

using RowsFn = void (*)(const ProxyJob&, long, long);

} // namespace

void IP_GenerateProxy(const FrameHeader* srcFh, const FrameHeader* dstFh, int mode, int library) {
    IP_ASSERT(srcFh->fmt == CLR_FMT_RGB);
    if (library) {
        IP_ASSERT(dstFh->fmt == CLR_FMT_RGB);
        IP_ASSERT(dstFh->depth == CLR_8_BITS);
    } else {
        IP_ASSERT_TEXT(mode >= 0 && mode <= 3, "0");
    }
    if (srcFh->depth == CLR_8_BITS) {
        IP_ASSERT(dstFh->depth == CLR_8_BITS);
    } else if (srcFh->depth == CLR_12_BITS) {
        IP_ASSERT(dstFh->fmt == CLR_FMT_RGB);
        IP_ASSERT(dstFh->depth == CLR_8_BITS || dstFh->depth == CLR_12_BITS);
    } else {
        IP_ASSERT(0);
    }
    // A proxy pixel takes three samples: a one-channel destination would be overrun.
    IP_ASSERT(ClrGetNbOfChnl(dstFh->fmt) >= 3);
    const int W = srcFh->width, H = srcFh->height, w = dstFh->width, h = dstFh->height;
    if (w <= 0 || h <= 0) return;
    IP_ASSERT(W > 0 && H > 0);

    const int k = library ? 3 : (mode == 3 ? 2 : 1);
    IpWork<const uint8_t*> rows = IpAllocateWork<const uint8_t*>((long)k * h);
    IpWork<long> cols = IpAllocateWork<long>((long)k * w);
    const uint8_t* base = static_cast<const uint8_t*>(srcFh->buffer);
    // Block neighbours past the frame's last row or column repeat the edge, so small frames
    // never read outside the source.
    auto rowAt = [&](long y) { return base + (y < H ? y : H - 1) * (long)srcFh->rowInc; };
    auto colAt = [&](long x) { return (x < W ? x : W - 1) * (long)srcFh->inc; };
    if (k == 1) {
        const float rx = w > 1 ? (float)(W - 1) / (float)(w - 1) : 0.0f;
        const float ry = h > 1 ? (float)(H - 1) / (float)(h - 1) : 0.0f;
        const int parity = mode == 0 ? VideoFieldParity(1) : (mode == 1 ? VideoFieldParity(2) : 0);
        for (int x = 0; x < w; x++)
            cols[x] = colAt((long)((float)x * rx + 0.5f));
        for (int i = 0; i < h; i++) {
            long y = ((long)((float)i * ry + 0.5f) & ~1L) | (mode == 2 ? (i & 1) : parity);
            // An odd-parity row past an odd-height frame: the same field's row above it.
            if (y > H - 1) y = y - 2 >= 0 ? y - 2 : H - 1;
            rows[i] = rowAt(y);
        }
    } else {
        const unsigned sy = ((unsigned)H * 256) / (unsigned)h,
                       sx = ((unsigned)W * 256) / (unsigned)w;
        unsigned acc = 0;
        for (int i = 0; i < h; i++, acc += sy)
            for (int b = 0; b < k; b++)
                rows[b * h + i] = rowAt((long)(acc >> 8) + b);
        acc = 0;
        for (int x = 0; x < w; x++, acc += sx)
            for (int b = 0; b < k; b++)
                cols[b * w + x] = colAt((long)(acc >> 8) + b);
    }

    RowsFn fn;
    const bool s8 = srcFh->depth == CLR_8_BITS, d8 = dstFh->depth == CLR_8_BITS;
    if (k == 1)
        fn = s8 ? ProxyRows<1, uint8_t, uint8_t>
                : (d8 ? ProxyRows<1, uint16_t, uint8_t> : ProxyRows<1, uint16_t, uint16_t>);
    else if (k == 2)
        fn = s8 ? ProxyRows<2, uint8_t, uint8_t>
                : (d8 ? ProxyRows<2, uint16_t, uint8_t> : ProxyRows<2, uint16_t, uint16_t>);
    else
        fn = s8 ? ProxyRows<3, uint8_t, uint8_t> : ProxyRows<3, uint16_t, uint8_t>;

    // The word moves read one byte past a pixel: only where a later pixel of the row lies
    // there, and never over the source itself.
    if (k == 1 && s8 && dstFh->inc == 3 && srcFh->inc >= 3 && dstFh->buffer != srcFh->buffer &&
        (w < 2 || cols[w - 2] + 4 <= (long)W * srcFh->inc))
        fn = SampledRgbRows;

    ProxyJob job{srcFh, dstFh, rows.get(), cols.get()};
    // Over its own frame the proxy is made front to back by the caller: every proxy row is
    // written at or before the source rows it reads.
    const bool fork = dstFh->buffer != srcFh->buffer;
    IpSplit(h, fork, [&](long first, long count) { fn(job, first, count); });
}

void IP_ResizeLibraryProxy(const FrameHeader* src, const FrameHeader* dst) {
    IP_ASSERT(dst->fmt == CLR_FMT_RGB);
    IP_ASSERT(dst->depth == CLR_8_BITS);
    IP_GenerateProxy(src, dst, 3, 1);
}
