// Channel copy between buffer layouts and channel fill.
#include "paint/paintchannels.h"

#include "frame/colordepth.h"

#include <cstdint>

namespace {

// Copies one channel of a rectangle into one or several channels of another, and fills a single
// channel with a constant. Both entry points check headers, rectangles, depths and selectors
// before the first write, so a return of 0 means the pixels were not touched. The rectangle check
// treats corners as inclusive, ChannelIndex turns a selector into a position inside the pixel, and
// CopyRows moves samples of one or two bytes.
bool RectInside(const FrameHeader* fh) {
    const Rect& r = fh->active;
    return fh->buffer && r.x1 >= 0 && r.y1 >= 0 && r.x1 <= r.x2 && r.y1 <= r.y2 &&
           r.x2 < fh->width && r.y2 < fh->height;
}

// Position of a single-channel selector inside a pixel of fmt; -1 when fmt has no such channel.
int ChannelIndex(int fmt, int selector) {
    // The range tests rely on the format constants being ordered with the three-channel formats
    // together and the four-channel ones together. Alpha asked of an RGB pixel has index 3 of 3
    // channels and gives -1.
    int channels;
    if (fmt == CLR_FMT_MONO) channels = 1;
    else if (fmt >= CLR_FMT_RGB && fmt <= CLR_FMT_YUV) channels = 3;
    else if (fmt >= CLR_FMT_RGBA && fmt <= CLR_FMT_YUVA) channels = 4;
    else return -1;
    int index;
    switch (selector) {
    case CLR_RED: index = 0; break;
    case CLR_GREEN: index = 1; break;
    case CLR_BLUE: index = 2; break;
    case CLR_ALPHA: index = 3; break;
    default: return -1;
    }
    if (channels == 1) return 0; // one channel answers to every selector
    return index < channels ? index : -1;
}

// Each row's pixels: the remaining one to three first, then four per step.
template <class T>
void CopyRows(const FrameHeader* src, int srcOffset, const FrameHeader* dst, const int* pos,
              int npos) {
    // Corners are inclusive, so x1 = 2 and x2 = 5 make 4 pixels. The caller has checked that the
    // destination has the same size.
    const int w = src->active.x2 - src->active.x1 + 1;
    const int h = src->active.y2 - src->active.y1 + 1;
    // Source and destination step separately, so a three-channel buffer can feed a four-channel
    // one.
    const int sInc = src->inc, dInc = dst->inc;
    for (int r = 0; r < h; r++) {
        const unsigned char* s =
            FrameHeaderPixel(src, src->active.x1, src->active.y1 + r) + srcOffset;
        unsigned char* d = FrameHeaderPixel(dst, dst->active.x1, dst->active.y1 + r);
        auto one = [&] {
            T v;
            // Copying bytes keeps two-byte samples free of any alignment demand. The sample is
            // read before any write, so several target channels get the same value.
            __builtin_memcpy(&v, s, sizeof v);
            for (int k = 0; k < npos; k++)
                __builtin_memcpy(d + pos[k], &v, sizeof v);
            s += sInc;
            d += dInc;
        };
        int n = w;
        // A width of 7 takes three single pixels here and leaves 4, so the loop below always ends
        // exactly at zero.
        for (; n & 3; n--)
            one();
        for (; n; n -= 4) {
            one();
            one();
            one();
            one();
        }
    }
}

} // namespace

int PaintCopyClrChannels(const FrameHeader* src, int srcSelector, const FrameHeader* dst,
                         int dstSelectors) {
    if (!src || !dst) return 0;
    const Rect &a = src->active, &b = dst->active;
    // Only the sizes must agree; the rectangles may lie at different positions.
    if (a.x2 - a.x1 != b.x2 - b.x1 || a.y2 - a.y1 != b.y2 - b.y1) return 0;
    if (!RectInside(src) || !RectInside(dst)) return 0;
    const int depth = ClrGetBitPerChnl();
    if (depth != 8 && depth != 12 && depth != 16) return 0;
    const int width = depth == 8 ? 1 : 2;
    // Both headers must describe pixels of the width the copy moves.
    if ((src->depth == 8) != (width == 1) || (dst->depth == 8) != (width == 1)) return 0;
    const int srcIndex = ChannelIndex(src->fmt, srcSelector);
    if (srcIndex < 0) return 0;
    int pos[4], npos = 0;
    switch (dst->fmt) {
    // A mono destination has one place to write, so dstSelectors is not looked at.
    case CLR_FMT_MONO: pos[npos++] = 0; break;
    case CLR_FMT_RGB:
    case CLR_FMT_HLS:
    case CLR_FMT_YUV:
    case CLR_FMT_RGBA:
    case CLR_FMT_HLSA:
    case CLR_FMT_YUVA: {
        const int channels = dst->fmt >= CLR_FMT_RGBA ? 4 : 3;
        // The selectors form a bit mask, 1 to 7 for three channels and 1 to 15 for four. Mask 5 on
        // two-byte RGB gives the offsets 0 and 4.
        if (dstSelectors < 1 || dstSelectors >= (1 << channels)) return 0;
        for (int k = 0; k < channels; k++)
            if (dstSelectors & (1 << k)) pos[npos++] = k * width;
        break;
    }
    default: return 0;
    }
    const int srcOffset = srcIndex * width;
    if (width == 1) CopyRows<uint8_t>(src, srcOffset, dst, pos, npos);
    else CopyRows<uint16_t>(src, srcOffset, dst, pos, npos);
    return 1;
}

int p_SetChnl_Buffer(const FrameHeader* fh, int selector, unsigned value) {
    if (!fh || !RectInside(fh)) return 0;
    if (fh->depth != 8 && fh->depth != 12 && fh->depth != 16) return 0;
    const int index = ChannelIndex(fh->fmt, selector);
    if (index < 0) return 0;
    const int offset = index * (fh->depth == 8 ? 1 : 2);
    // 12-bit values sit in the upper bits of the word, so 0xabc is stored as 0xabc0; 16-bit values
    // go in as they are.
    const uint16_t word = uint16_t(fh->depth == 12 ? (value & 0xffff) * 16 : value);
    // Only the low byte counts at depth 8: 0x1ff fills with 0xff.
    const uint8_t byte = uint8_t(value & 0xff);
    for (int y = fh->active.y1; y <= fh->active.y2; y++) {
        unsigned char* p = FrameHeaderPixel(fh, fh->active.x1, y) + offset;
        for (int x = fh->active.x1; x <= fh->active.x2; x++, p += fh->inc) {
            if (fh->depth == 8) *p = byte;
            else __builtin_memcpy(p, &word, 2);
        }
    }
    return 1;
}
