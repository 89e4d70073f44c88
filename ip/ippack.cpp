// Packed pixels, Gl/Ogl order conversion, field packing and in-place depth change
// (see ippack.h).
#include "ip/ippack.h"

#include <cstring>

#include "ip/ipassert.h"
#include "ip/ipframe.h"
#include "ip/ippack_kernels.h"
#include "ip/ipsplit.h"

namespace {

// Converts frames between packed and unpacked pixels, between the two 16-bit memory orders and
// between 8 and 12 bits, and weaves a video field into a frame. The pack and unpack entry points
// only choose a layout and an order and pass the descriptor's rows on to IpPackFrame or
// IpUnpackFrame. The other conversions do their row work here, mostly through IpSplit. What they
// share is the care for overlapping buffers: work over the same buffer runs in an order that reads
// a byte before it is overwritten, and other overlaps go through a copy. Only the depth change
// updates the descriptor.
IpRows RowsOf(const FrameHeader* fh) {
    return IpRows{static_cast<uint8_t*>(fh->buffer), fh->width, fh->height, fh->rowInc};
}

using Temp = IpWork<uint8_t>;

// The source of a conversion from `from` into `to`: `from` itself, or a copy of it when the
// two overlap without being one buffer (no order of work would be sound then).
const uint8_t* SourceFor(const void* from, long bytes, const void* to, long toBytes, Temp& temp) {
    if (from == to || !IpOverlap(from, bytes, to, toBytes))
        return static_cast<const uint8_t*>(from);
    // The copy belongs to the caller's temp, which must outlive every use of the returned pointer.
    temp = IpCopyOf(from, bytes);
    return temp.get();
}

// Copying through memcpy allows any byte address and keeps to the aliasing rules; the word is in
// native byte order.
inline uint16_t Ld(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline void St(uint8_t* p, uint16_t v) {
    std::memcpy(p, &v, 2);
}

// Rounds an Ogl row up to a multiple of four bytes: 3 pixels take 18 bytes and get a row of 20, 2
// pixels take exactly 12.
long OglRowBytes(int width) {
    return ((6L * width) + 3) & ~3L;
}

// One conversion's buffers and their row strides in bytes. It owns neither buffer; src may point
// into a temporary copy, and src equal to dst means working in place.
struct Convert {
    const uint8_t* src;
    uint8_t* dst;
    int width;
    long srcRow, dstRow;
};

// The 8-bit three-channel swap of first and third byte, row by row.
void Swap8(const Convert& c, int inc, long first, long count) {
    for (long r = first; r < first + count; r++) {
        const uint8_t* s = c.src + r * c.srcRow;
        uint8_t* d = c.dst + r * c.dstRow;
        for (int i = 0; i < c.width; i++, s += inc, d += inc) {
            // All three bytes are read before any is written, so source and destination may be the
            // same pixel. The swap undoes itself, which is why one routine serves both directions.
            uint8_t a = s[0], b = s[1], e = s[2];
            d[0] = e;
            d[1] = b;
            d[2] = a;
        }
    }
}

// Four bytes or four words of every pixel reversed, in place.
void Reverse4(uint8_t* buf, long rowBytes, int width, int es, long first, long count) {
    for (long r = first; r < first + count; r++) {
        uint8_t* p = buf + r * rowBytes;
        if (es == 1) {
            for (int i = 0; i < width; i++, p += 4) {
                // Only the first two bytes need saving, since the last two are read before they
                // are overwritten: 1, 2, 3, 4 becomes 4, 3, 2, 1.
                uint8_t a = p[0], b = p[1];
                p[0] = p[3];
                p[1] = p[2];
                p[2] = b;
                p[3] = a;
            }
        } else {
            for (int i = 0; i < width; i++, p += 8) {
                uint16_t a = Ld(p), b = Ld(p + 2), c = Ld(p + 4), d = Ld(p + 6);
                // The mask keeps the 12-bit value and clears the four bits below it, so 0x1237 is
                // stored as 0x1230 and a second reversal does not bring the 7 back.
                St(p, d & 0xFFF0);
                St(p + 2, c & 0xFFF0);
                St(p + 4, b & 0xFFF0);
                St(p + 6, a & 0xFFF0);
            }
        }
    }
}

void CopyPackedRows(const Convert& c, long rowBytes, long first, long count) {
    // A one-channel frame has no order to change, so in place there is nothing to do. Otherwise
    // only the pixel bytes of a row are copied and the destination's row padding keeps its
    // content.
    if (c.src == c.dst) return;
    for (long r = first; r < first + count; r++)
        std::memmove(c.dst + r * c.dstRow, c.src + r * c.srcRow, rowBytes);
}

// Gl (pad, blue, green, red) to Ogl (red, green, blue), front to back.
void GlToOgl(const Convert& c, long first, long count) {
    for (long r = first; r < first + count; r++) {
        const uint8_t* s = c.src + r * c.srcRow;
        uint8_t* d = c.dst + r * c.dstRow;
        for (int i = 0; i < c.width; i++, s += 8, d += 6) {
            // The three words are loaded before the first store because in place the two pixels
            // overlap: pixel 1 is read from bytes 10 to 15 and written to bytes 6 to 11. Writing
            // stays behind the pixels still to be read.
            uint16_t b = Ld(s + 2), g = Ld(s + 4), red = Ld(s + 6);
            St(d, red & 0xFFF0);
            St(d + 2, g & 0xFFF0);
            St(d + 4, b & 0xFFF0);
        }
    }
}

// Ogl to Gl, last pixel first so a frame can grow over itself; the pad word keeps its value.
void OglToGl(const Convert& c, long first, long count) {
    // In place, pixel i is read at 6 * i and written from 8 * i + 2, so going backward touches
    // only bytes whose pixels have already been moved. Rows run backward for the same reason, as a
    // Gl row is never shorter than an Ogl row.
    for (long r = first + count - 1; r >= first; r--) {
        const uint8_t* s = c.src + r * c.srcRow;
        uint8_t* d = c.dst + r * c.dstRow;
        for (int i = c.width - 1; i >= 0; i--) {
            uint16_t red = Ld(s + 6 * i), g = Ld(s + 6 * i + 2), b = Ld(s + 6 * i + 4);
            St(d + 8 * i + 2, b & 0xFFF0);
            St(d + 8 * i + 4, g & 0xFFF0);
            St(d + 8 * i + 6, red & 0xFFF0);
        }
    }
}

// Picks one of three routes by channel count and depth. With fork false the work stays in the
// caller; the descriptor is not changed, even when the layout of the pixels is.
void ConvertGlOgl(const FrameHeader* fh, void* other, int glToOgl, bool fork) {
    const int ch = IpChannels(fh->fmt);
    IP_ASSERT((fh->depth == 8 || fh->depth == 12) && ch != 0);
    uint8_t* buf = static_cast<uint8_t*>(fh->buffer);
    uint8_t* out = static_cast<uint8_t*>(other);
    const int w = fh->width, h = fh->height;
    // This route uses neither other nor glToOgl: the reversal is its own inverse, so both
    // directions are the same step.
    if (ch == 4) {
        // In place in the descriptor's buffer; the pixel size does not change.
        const int es = fh->depth == 12 ? 2 : 1;
        IpSplit(h, fork,
                [&](long first, long count) { Reverse4(buf, fh->rowInc, w, es, first, count); });
        return;
    }
    Temp temp;
    // Pixels keep their size here, so both sides use the descriptor's row stride.
    if (fh->depth == 8 || ch == 1) {
        const long bytes = (long)fh->rowInc * h;
        Convert c{SourceFor(buf, bytes, out, bytes, temp), out, w, fh->rowInc, fh->rowInc};
        if (ch == 1) {
            const long rowBytes = (long)w * (fh->depth == 12 ? 2 : 1);
            IpSplit(h, fork,
                    [&](long first, long count) { CopyPackedRows(c, rowBytes, first, count); });
        } else {
            // Each row is read and written on its own, even in place, so the split needs no
            // special order.
            IpSplit(h, fork, [&](long first, long count) { Swap8(c, fh->inc, first, count); });
        }
        return;
    }
    // 12-bit three channels: the pixel size changes (8 and 6 bytes), the rows are those of the
    // two orders whatever the descriptor says.
    const long glRow = 8L * w, oglRow = OglRowBytes(w);
    // For 3 pixels a Gl row is 24 bytes and an Ogl row 20; the direction decides which is read and
    // which is written.
    const long srcRow = glToOgl ? glRow : oglRow, dstRow = glToOgl ? oglRow : glRow;
    Convert c{SourceFor(buf, srcRow * h, out, dstRow * h, temp), out, w, srcRow, dstRow};
    // Split rows would collide in place. With 3 pixels a row, Gl to Ogl writes row 6 at byte 120,
    // where source row 5 begins, and another worker may not have read that yet. A source copied to
    // temp differs from out and can still be split.
    if (c.src == out) fork = false; // in place: one pass in the order that reads first
    IpSplit(h, fork, [&](long first, long count) {
        if (glToOgl)
            GlToOgl(c, first, count);
        else
            OglToGl(c, first, count);
    });
}

// The layout and order must be a pair that IpUnpackFrame accepts: a Gl36 image goes to either
// order, the other two layouts only to their own.
void Unpack(IpPacked layout, const void* image, const FrameHeader* dst, IpOrder order) {
    IP_ASSERT(dst->width >= 0 && dst->height >= 0);
    IpUnpackFrame(layout, static_cast<const uint8_t*>(image), RowsOf(dst), order);
}

} // namespace

// Both 36-bit layouts share this size because each packs eight pixels into 36 bytes. A width of 10
// needs two groups, so 72 bytes a row.
long IP_Packed36Bytes(int width, int height) {
    return IpPackedBytes(IpPacked::Gl36, width, height);
}
// Two pixels share 12 bytes, so an odd width pays for a whole last group: 3 pixels take 24 bytes a
// row.
long IP_Packed48Bytes(int width, int height) {
    return IpPackedBytes(IpPacked::Gl48, width, height);
}

void IP_Unpack36Gl(const void* image, const FrameHeader* dst) {
    Unpack(IpPacked::Gl36, image, dst, IpOrder::Gl);
}
void IP_Unpack36GlToOgl(const void* image, const FrameHeader* dst) {
    Unpack(IpPacked::Gl36, image, dst, IpOrder::Ogl);
}
void IP_Unpack36Ogl(const void* image, const FrameHeader* dst) {
    Unpack(IpPacked::Ogl36, image, dst, IpOrder::Ogl);
}
void IP_Unpack48Gl(const void* image, const FrameHeader* dst) {
    Unpack(IpPacked::Gl48, image, dst, IpOrder::Gl);
}
void IP_Unpack36OglToGl(const void*, const FrameHeader*) {
    IP_ASSERT(0);
}

// The layout also fixes how the frame is read: 8-byte Gl pixels here, 6-byte ones for Ogl36. Frame
// rows must be at least that wide, which IpPackFrame asserts.
void IP_Pack36Gl(const FrameHeader* src, void* image) {
    IpPackFrame(IpPacked::Gl36, RowsOf(src), static_cast<uint8_t*>(image));
}
void IP_Pack36Ogl(const FrameHeader* src, void* image) {
    IpPackFrame(IpPacked::Ogl36, RowsOf(src), static_cast<uint8_t*>(image));
}
void IP_Pack48Gl(const FrameHeader* src, void* image) {
    IpPackFrame(IpPacked::Gl48, RowsOf(src), static_cast<uint8_t*>(image));
}

// May share the rows out over the pool; the NoMp form does the same work wholly in the calling
// thread.
void IP_ConvertGlOgl_Soft(const FrameHeader* fh, void* other, int glToOgl) {
    ConvertGlOgl(fh, other, glToOgl, true);
}
void IP_ConvertGlOgl_Soft_NoMp(const FrameHeader* fh, void* other, int glToOgl) {
    ConvertGlOgl(fh, other, glToOgl, false);
}

void IP_Pack32field(const FrameHeader* fh, void* out, int field) {
    IP_ASSERT(fh->active.x1 == 0 && fh->active.y1 == 0 && fh->active.x2 == fh->width - 1 &&
              fh->active.y2 == fh->height - 1);
    IP_ASSERT(fh->width % 4 == 0);
    IP_ASSERT(field == 0 || field == 1);
    // An odd height is rounded down, so with 5 rows the field has 2 and the last frame row is not
    // written.
    const int w = fh->width, rows = fh->height / 2;
    const long inRow = 4L * w, outRow = 3L * w;
    Temp temp;
    // The overlap test takes in the whole output frame, although only every other row of it is
    // written.
    const long outBytes = outRow * fh->height;
    const uint8_t* in = static_cast<const uint8_t*>(fh->buffer);
    // The field and the frame in one buffer: read the field from a copy.
    if (IpOverlap(in, inRow * rows, out, outBytes)) {
        temp = IpCopyOf(in, inRow * rows);
        in = temp.get();
    }
    uint8_t* o = static_cast<uint8_t*>(out);
    IpSplit(rows, true, [&](long first, long count) {
        for (long k = first; k < first + count; k++) {
            // The field is stored bottom-up, so it is read from its last row. With 4 field rows, k
            // = 0 reads row 3 into frame row 0 or 1, and k = 3 reads row 0 into frame row 6 or 7.
            // The copy made above on overlap is what makes __restrict true.
            const uint8_t* __restrict s = in + (rows - 1 - k) * inRow;
            uint8_t* __restrict d = o + (2 * k + field) * outRow;
            for (int i = 0; i < w; i++) {
                // The first of the four bytes is dropped and the other three keep their order.
                d[3 * i] = s[4 * i + 1];
                d[3 * i + 1] = s[4 * i + 2];
                d[3 * i + 2] = s[4 * i + 3];
            }
        }
    });
}

void IP_DepthChange_InPlaceNoMp(FrameHeader* fh) {
    const int ch = IpChannels(fh->fmt);
    IP_ASSERT(ch != 0 && (fh->depth == 8 || fh->depth == 12));
    uint8_t* buf = static_cast<uint8_t*>(fh->buffer);
    const int w = fh->width, h = fh->height;
    const long n = (long)w * ch; // samples a row
    auto round4 = [](long b) { return (b + 3) & ~3L; };
    if (fh->depth == 8) {
        // Four-channel rows are already a multiple of four bytes; others are rounded up. Three RGB
        // pixels are 9 samples, so 18 bytes and a row of 20.
        const long from = fh->rowInc, to = ch == 4 ? 8L * w : round4(2 * n);
        // The frame grows over itself, so rows and samples run from the last to the first. This
        // relies on the new row stride being no smaller than the old one.
        for (long r = h - 1; r >= 0; r--) {
            const uint8_t* s = buf + r * from;
            uint8_t* d = buf + r * to;
            for (long i = n - 1; i >= 0; i--)
                St(d + 2 * i, (uint16_t)(s[i] * 257));
        }
        // The descriptor changes only after the pixels have moved. Multiplying by 257 repeats the
        // byte, 0xAB to 0xABAB and 255 to 65535, so going back to 8 bits restores every sample
        // exactly.
        fh->depth = 12;
        fh->inc = 2 * ch;
        fh->rowInc = (int)to;
    } else {
        const long from = fh->rowInc, to = ch == 4 ? 4L * w : round4(n);
        // Shrinking runs front to back: sample i is read at 2 * i and written at i, never ahead of
        // what is still to be read.
        for (long r = 0; r < h; r++) {
            const uint8_t* s = buf + r * from;
            uint8_t* d = buf + r * to;
            // Keeps the upper byte without rounding, so 0x12F0 becomes 0x12.
            for (long i = 0; i < n; i++)
                d[i] = (uint8_t)(Ld(s + 2 * i) >> 8);
        }
        fh->depth = 8;
        fh->inc = ch;
        fh->rowInc = (int)to;
    }
    // Comes last because it needs the new row stride. Width, height and active rectangle count
    // pixels and stay as they are.
    fh->size = fh->rowInc * h;
}
