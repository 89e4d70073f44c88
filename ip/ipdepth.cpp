// Whole-frame depth change between descriptors (see ipdepth.h).
#include "ip/ipdepth.h"

#include <cstring>

#include "ip/ipassert.h"
#include "ip/ipframe.h"
#include "ip/ipsplit.h"

namespace {

// Multiplying by 257 repeats the byte in both halves of the word, so 0 stays 0, 128 (0x80) becomes
// 0x8080 and 255 becomes 65535; Narrow then recovers the byte exactly.
void Widen(const uint8_t* __restrict s, uint16_t* __restrict d, long n) {
    for (long i = 0; i < n; i++)
        d[i] = (uint16_t)(s[i] * 257u);
}

// Drops the low byte without rounding: 0x80FF gives 0x80.
void Narrow(const uint16_t* __restrict s, uint8_t* __restrict d, long n) {
    for (long i = 0; i < n; i++)
        d[i] = (uint8_t)(s[i] >> 8);
}

} // namespace

// Width, height and channel count come from srcFh alone; dstFh supplies only its depth, row step
// and buffer.
void IP_DepthChange_Buffer_Soft(const FrameHeader* srcFh, const FrameHeader* dstFh) {
    const int ch = IpChannels(srcFh->fmt);
    auto okDepth = [](int d) { return d == 8 || d == 12 || d == 16; };
    IP_ASSERT_TEXT(ch != 0 && okDepth(srcFh->depth) && okDepth(dstFh->depth), "0");
    const bool s8 = srcFh->depth == 8, d8 = dstFh->depth == 8;
    const long n = (long)srcFh->width * ch; // samples a row
    const long rowBytes = n * (s8 ? 1 : 2);
    const uint8_t* sb = static_cast<const uint8_t*>(srcFh->buffer);
    uint8_t* db = static_cast<uint8_t*>(dstFh->buffer);
    const long sRow = srcFh->rowInc, dRow = dstFh->rowInc, h = srcFh->height;

    // A destination overlapping its source: convert from a copy, in the caller.
    IpWork<uint8_t> temp;
    const long sBytes = sRow * h, dBytes = dRow * h;
    // Widening in place would overwrite unread samples: writing word 0 covers bytes 0 and 1. The
    // copy spans whole rows, so sRow still steps through it.
    if (IpOverlap(sb, sBytes, db, dBytes) && (sb != db || s8 != d8)) {
        temp = IpCopyOf(sb, sBytes);
        sb = temp.get();
    }

    IpSplit(h, true, [&](long first, long count) {
        const uint8_t* s = sb + first * sRow;
        uint8_t* d = db + first * dRow;
        // Depths 12 and 16 both use two-byte samples, so between them the words are copied
        // unscaled.
        if (s8 == d8) {
            if (s == d) return;
            // With equal row steps the slice is one block, row padding included.
            if (sRow == dRow) {
                std::memcpy(d, s, (size_t)(count * sRow));
                return;
            }
            // Differing steps: only the rowBytes of samples move, leaving destination padding
            // untouched.
            for (long y = 0; y < count; y++)
                std::memcpy(d + y * dRow, s + y * sRow, rowBytes);
            return;
        }
        for (long y = 0; y < count; y++, s += sRow, d += dRow) {
            if (s8)
                Widen(s, reinterpret_cast<uint16_t*>(d), n);
            else
                Narrow(reinterpret_cast<const uint16_t*>(s), d, n);
        }
    });
}

int IP_DepthChange_Buffer(const FrameHeader* srcFh, const FrameHeader* dstFh) {
    IP_ASSERT(srcFh->fmt == dstFh->fmt);
    IP_ASSERT(srcFh->width == dstFh->width);
    IP_ASSERT(srcFh->height == dstFh->height);
    IP_DepthChange_Buffer_Soft(srcFh, dstFh);
    return 0;
}
