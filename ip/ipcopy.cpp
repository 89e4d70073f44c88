// Channel copy, rectangle copy and format change (see ipcopy.h).
#include "ip/ipcopy.h"

#include <cstring>

#include "ip/ipassert.h"
#include "ip/ipframe.h"
#include "ip/ipinit.h"
#include "ip/iplayout.h"
#include "ip/ipregion.h"
#include "ip/ipsplit.h"

namespace {

// Element index of a source channel selector.
int SourceElement(int ch, int sel) {
    // A one-channel frame holds nothing but element 0, so the selector is ignored here: CLR_GREEN
    // on a matte reads the matte.
    if (ch == 1) return 0;
    switch (sel) {
    case CLR_RED:
    case CLR_COLOUR:
        return 0;
    case CLR_GREEN:
        return 1;
    case CLR_BLUE:
        return 2;
    case CLR_ALPHA:
    case CLR_ALL:
        // Both selectors need a fourth channel. With four, CLR_ALPHA gives element 3 and CLR_ALL
        // element 0; with three, both fall through to the assertion.
        if (ch == 4) return sel == CLR_ALPHA ? 3 : 0;
        break;
    }
    IP_ASSERT(0);
}

// Every destination element either takes the value or keeps its own: a select the compiler
// can vectorise over the interleaved pixels.
template <class T, int SC, int DC>
void CopyChannelSeparate(const T* __restrict s, int se, T* __restrict d, const bool* e, long n) {
    const bool e0 = e[0], e1 = e[1], e2 = e[2], e3 = e[3];
    for (long i = 0; i < n; i++) {
        const T v = s[i * SC + se];
        T* o = d + i * DC;
        // A one-channel destination takes the value whatever the mask says.
        if constexpr (DC == 1) {
            o[0] = v;
        } else {
            o[0] = e0 ? v : o[0];
            o[1] = e1 ? v : o[1];
            o[2] = e2 ? v : o[2];
            // Element 3 exists in the four-channel layout alone; with three channels o[3] would be
            // the first element of the next pixel.
            if constexpr (DC == 4) o[3] = e3 ? v : o[3];
        }
    }
}

// The same within one buffer, pixel by pixel (each pixel reads before it writes).
template <class T>
void CopyChannelInPlace(const T* s, int sc, int se, T* d, int dc, const bool* e, long n) {
    for (long i = 0; i < n; i++) {
        T v = s[i * sc + se];
        T* o = d + i * dc;
        for (int k = 0; k < dc; k++)
            if (dc == 1 || e[k]) o[k] = v;
    }
}

template <class T, int SC>
void CopyChannelTo(const T* s, int se, T* d, int dc, const bool* e, long n) {
    // Turns the run-time channel count into a template argument, so the inner loop is compiled
    // with fixed strides. Counts other than 1 and 3 are handled as 4.
    if (dc == 1)
        CopyChannelSeparate<T, SC, 1>(s, se, d, e, n);
    else if (dc == 3)
        CopyChannelSeparate<T, SC, 3>(s, se, d, e, n);
    else
        CopyChannelSeparate<T, SC, 4>(s, se, d, e, n);
}

template <class T>
void CopyChannel(const T* s, int sc, int se, T* d, int dc, int mask, long n) {
    // Bit k of the mask governs element k: mask 6 gives {false, true, true, false}, so green and
    // blue are written.
    const bool e[4] = {(mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0};
    // CopyChannelSeparate promises through __restrict that its buffers are disjoint, so
    // overlapping ones must take the plain loop. The lengths compared are in bytes, hence
    // sizeof(T).
    if (IpOverlap(s, (long)sizeof(T) * sc * n, d, (long)sizeof(T) * dc * n))
        CopyChannelInPlace(s, sc, se, d, dc, e, n);
    else if (sc == 1)
        CopyChannelTo<T, 1>(s, se, d, dc, e, n);
    else if (sc == 3)
        CopyChannelTo<T, 3>(s, se, d, dc, e, n);
    else
        CopyChannelTo<T, 4>(s, se, d, dc, e, n);
}

template <class T>
void ThreeToFour(const T* __restrict s, T* __restrict d, long n) {
    // Element 4 * i + 3 is never written, which is how the destination keeps its alpha.
    for (long i = 0; i < n; i++) {
        d[4 * i] = s[3 * i];
        d[4 * i + 1] = s[3 * i + 1];
        d[4 * i + 2] = s[3 * i + 2];
    }
}

template <class T>
void FourToThree(const T* __restrict s, T* __restrict d, long n) {
    for (long i = 0; i < n; i++) {
        d[3 * i] = s[4 * i];
        d[3 * i + 1] = s[4 * i + 1];
        d[3 * i + 2] = s[4 * i + 2];
    }
}

// One buffer changing layout: three to four grows, so it walks backwards; four to three
// shrinks and walks forwards.
template <class T>
void ThreeToFourInPlace(const T* s, T* d, long n) {
    // With s == d, going forwards would write pixel 1 to elements 4 to 6 while pixel 2 still waits
    // to be read from 6 to 8. Going backwards, pixel i writes from 4 * i up, above every source
    // pixel still unread.
    for (long i = n - 1; i >= 0; i--) {
        // All three samples are read before the first write, because a pixel can overlap itself:
        // pixel 1 is read from 3 to 5 and written to 4 to 6.
        T a = s[3 * i], b = s[3 * i + 1], c = s[3 * i + 2];
        d[4 * i] = a;
        d[4 * i + 1] = b;
        d[4 * i + 2] = c;
    }
}
template <class T>
void FourToThreeInPlace(const T* s, T* d, long n) {
    // With s == d, pixel i ends at element 3 * i + 2, below the next source pixel at 4 * i + 4, so
    // nothing unread is overwritten.
    for (long i = 0; i < n; i++) {
        T a = s[4 * i], b = s[4 * i + 1], c = s[4 * i + 2];
        d[3 * i] = a;
        d[3 * i + 1] = b;
        d[3 * i + 2] = c;
    }
}

template <class T>
void FormatChange(int sc, int dc, const void* src, void* dst, long n) {
    const T* s = static_cast<const T*>(src);
    T* d = static_cast<T*>(dst);
    // Equal channel counts need no rearranging, and memmove also accepts overlapping buffers. RGB
    // to YUV comes here too: samples move as they are, with no colour conversion.
    if (sc == dc) {
        std::memmove(d, s, sizeof(T) * sc * n);
    } else if (IpOverlap(s, (long)sizeof(T) * sc * n, d, (long)sizeof(T) * dc * n)) {
        if (sc == 3)
            ThreeToFourInPlace(s, d, n);
        else
            FourToThreeInPlace(s, d, n);
    } else {
        const uint8_t* sb = reinterpret_cast<const uint8_t*>(s);
        uint8_t* db = reinterpret_cast<uint8_t*>(d);
        // The vector routine returns how many pixels it has done and the scalar loop finishes the
        // rest. If it reports 32 of 37, the last 5 start at sample 96 on the three-channel side
        // and 128 on the other.
        const long done = sc == 3 ? IpThreeToFourVector(sb, db, sizeof(T), n)
                                  : IpFourToThreeVector(sb, db, sizeof(T), n);
        if (sc == 3)
            ThreeToFour(s + 3 * done, d + 4 * done, n - done);
        else
            FourToThree(s + 4 * done, d + 3 * done, n - done);
    }
}

// Copies rows [first, first + count) of rectangle sr of src to the rectangle of dst at (dx, dy).
void CopyRows(const FrameHeader* src, const Rect& sr, const FrameHeader* dst, int dx, int dy,
              long first, long count) {
    // Rectangle edges are inclusive: columns 2 to 5 at 3 bytes per pixel make 4 * 3 = 12 bytes.
    const long rowBytes = (long)(sr.x2 - sr.x1 + 1) * src->inc;
    const uint8_t* s = FrameHeaderPixel(src, sr.x1, sr.y1 + (int)first);
    uint8_t* d = FrameHeaderPixel(dst, dx, dy + (int)first);
    // Full-width rows with the same spacing in both frames are contiguous, so one move takes them
    // all, row padding included. Otherwise each row moves alone and the pixels beside the
    // rectangle stay untouched.
    if (sr.x1 == 0 && sr.x2 == src->width - 1 && dx == 0 && src->width == dst->width &&
        src->rowInc == dst->rowInc) {
        std::memmove(d, s, (size_t)(count * src->rowInc));
        return;
    }
    for (long y = 0; y < count; y++)
        std::memmove(d + y * dst->rowInc, s + y * src->rowInc, rowBytes);
}

void ForkRect(const FrameHeader* src, const Rect& sr, const FrameHeader* dst, int dx, int dy) {
    // An empty rectangle is accepted before the bounds are looked at, so its coordinates don't
    // matter.
    if (sr.x2 < sr.x1 || sr.y2 < sr.y1) return;
    // The rectangle must lie inside both frames: nothing is read or written outside them.
    IP_ASSERT(sr.x1 >= 0 && sr.y1 >= 0 && sr.x2 < src->width && sr.y2 < src->height);
    IP_ASSERT(dx >= 0 && dy >= 0 && dx + (sr.x2 - sr.x1) < dst->width &&
              dy + (sr.y2 - sr.y1) < dst->height);
    IpSplit(sr.y2 - sr.y1 + 1, true,
            [&](long first, long count) { CopyRows(src, sr, dst, dx, dy, first, count); });
}

} // namespace

int IP_CopyChannel_Buffer(const void* src, int srcFmt, int srcChan, void* dst, int dstFmt,
                          int dstChans) {
    const int bits = ClrGetBitPerChnl();
    const int sc = IpChannels(srcFmt), dc = IpChannels(dstFmt);
    IP_ASSERT_TEXT(sc != 0 && dc != 0, "0");
    IP_ASSERT_TEXT(bits == 8 || bits == 12 || bits == 16, "0");
    const int se = SourceElement(sc, srcChan);
    // The mask must name at least one channel the destination has: 1 to 7 for three channels, 1 to
    // 15 for four. A one-channel destination accepts any mask.
    IP_ASSERT_TEXT(dc == 1 || (dstChans >= 1 && dstChans <= (dc == 3 ? 7 : 15)), "0");
    const long n = IP_FramePixelSize;
    if (bits == 8)
        CopyChannel(static_cast<const uint8_t*>(src), sc, se, static_cast<uint8_t*>(dst), dc,
                    dstChans, n);
    else
        CopyChannel(static_cast<const uint16_t*>(src), sc, se, static_cast<uint16_t*>(dst), dc,
                    dstChans, n);
    return IP_CopyChanHard;
}

void IP_CopyRect_Buffer_Soft(const FrameHeader* srcFh, const FrameHeader* dstFh) {
    IP_ASSERT(srcFh->fmt == dstFh->fmt);
    IP_ASSERT(srcFh->inc == dstFh->inc);
    const Rect& a = srcFh->active;
    if (!srcFh->outside) {
        // Only the top left corner of the destination's active rectangle is used; the size comes
        // from the source.
        ForkRect(srcFh, a, dstFh, dstFh->active.x1, dstFh->active.y1);
        return;
    }
    // The bands keep their coordinates in both frames, so the destination's active rectangle plays
    // no part here.
    Rect bands[4];
    const int n = IpOutsideBands(srcFh, bands);
    for (int i = 0; i < n; i++)
        ForkRect(srcFh, bands[i], dstFh, bands[i].x1, bands[i].y1);
}

void IP_FormatChange_Buffer_Soft(const void* src, int srcFmt, void* dst, int dstFmt) {
    const int bits = ClrGetBitPerChnl();
    const int sc = IpChannels(srcFmt), dc = IpChannels(dstFmt);
    // One channel converts only to one channel; three and four convert either way.
    IP_ASSERT_TEXT(sc != 0 && dc != 0 && (sc == dc || (sc != 1 && dc != 1)), "0");
    IP_ASSERT_TEXT(bits == 8 || bits == 12 || bits == 16, "0");
    if (bits == 8)
        FormatChange<uint8_t>(sc, dc, src, dst, IP_FramePixelSize);
    else
        FormatChange<uint16_t>(sc, dc, src, dst, IP_FramePixelSize);
}

void IP_FormatChange_Buffer(const void* src, int srcFmt, void* dst, int dstFmt) {
    IP_FormatChange_Buffer_Soft(src, srcFmt, dst, dstFmt);
}
