// The stamp medium: the captured stamp, its one cached resized copy, and the two stamp painters.
#include "base/message.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "ip/iponeimg.h"
#include "ip/ipzoom.h"
#include "paint/paintbrush.h"
#include "paint/paintcanvas.h"
#include "paint/paintdab.h"
#include "paint/paintgl.h"
#include "paint/paintmem.h"
#include "paint/paintpainters.h"
#include "paint/paintpaintersint.h"
#include "paint/paintsurface.h"

#include <algorithm>
#include <cstring>

// Captures a square of canvas pixels, keeps it on the heap and paints it back along a stroke.
// PaintLoadStampImage fills the capture, PaintGetStampImage hands out copies at a wanted size, and
// StampStroke takes one such copy per stroke and blends it in at each dab. The capture and its
// last resized copy are file-wide state, released together by p_resetStampBrush. A stroke painted
// before a capture still runs, using the paint colour instead.
void* stampImagePtr = nullptr;
int stampXSize = 0, stampYSize = 0;
void* stampResizeImagePtr = nullptr;
int stampResizeXSize = 0, stampResizeYSize = 0;

namespace {

constexpr int MSG_NO_STAMP = 154;
int resizes = 0;

// Rounds a row up to a multiple of four bytes: 10 bytes give (10 + 3) & ~3 = 12. Allocations and
// copies here must share this figure.
int RowBytes(int w) {
    return (ClrGetBytePerPixel(CLR_FMT_RGBA) * w + 3) & ~3;
}

} // namespace

using namespace paintpainters;

int PaintStampResizeCount() {
    return resizes;
}

void p_resetStampBrush() {
    p_free(&stampImagePtr);
    p_free(&stampResizeImagePtr);
    stampXSize = stampYSize = stampResizeXSize = stampResizeYSize = 0;
}

// Drops the old stamp before trying for a new one, so a return of 0 leaves no stamp at all.
int PaintLoadStampImage(int x, int y, const unsigned short colour[4], unsigned read,
                        unsigned /*work*/) {
    const int size = BrushSizeNumeric.value;
    p_resetStampBrush();
    if (size < 1) return 0;
    stampImagePtr = p_calloc(size_t(RowBytes(size)) * size, 1);
    if (!stampImagePtr) return 0;
    stampXSize = stampYSize = size;
    // The rectangle includes both ends. Size 5 spans x - 2 to x + 2; size 4 spans x - 2 to x + 1.
    const int half = size / 2;
    const Rect r{x - half, y - half, x - half + size - 1, y - half + size - 1};
    PaintReadBrushImage(PaintGetZPCanvas(), &r, stampImagePtr,
                        {colour[0], colour[1], colour[2], colour[3]}, GLenum(read), nullptr, 1);
    return 1;
}

int PaintGetStampImage(int w, int h, int cw, int ch, void* d) {
    // Room in d is judged by pixel count, not side by side: a 200 by 50 request fits in 100 by
    // 100.
    if (!stampImagePtr || !d || w < 1 || h < 1 || long(cw) * ch < long(w) * h) return 0;
    const size_t rb = size_t(RowBytes(w));
    if (w == stampXSize && h == stampYSize) {
        std::memcpy(d, stampImagePtr, rb * size_t(h));
        return 1;
    }
    // The cache is matched by size alone, which works because each new capture empties it.
    if (stampResizeImagePtr && w == stampResizeXSize && h == stampResizeYSize) {
        std::memcpy(d, stampResizeImagePtr, rb * size_t(h));
        return 1;
    }
    p_free(&stampResizeImagePtr);
    stampResizeXSize = stampResizeYSize = 0;
    stampResizeImagePtr = p_calloc(rb * size_t(h), 1);
    if (!stampResizeImagePtr) return 0;
    FrameHeader src, dst;
    FrameHeaderInit(&src, stampImagePtr, CLR_FMT_RGBA, ClrGetBitPerChnl(), stampXSize, stampYSize);
    FrameHeaderInit(&dst, stampResizeImagePtr, CLR_FMT_RGBA, ClrGetBitPerChnl(), w, h);
    IP_Zoom_Buffer(&src, &dst, 0, 3);
    resizes++;
    // The size is recorded only once the copy is filled, so a failed allocation leaves nothing to
    // match.
    stampResizeXSize = w, stampResizeYSize = h;
    std::memcpy(d, stampResizeImagePtr, rb * size_t(h));
    return 1;
}

namespace {

void StampStroke(const PaintContext* c, const Rect* canvas, bool maskDraw) {
    // Mask drawing overrides show, and show overrides both, so at most one tail runs per dab.
    const bool show = !maskDraw && c->show, both = !maskDraw && c->both && !show;
    Temp t(show || maskDraw), p(true), z(true);
    // Leaves before any modified flag or GL state has changed.
    if (t.missing || p.missing || z.missing) return Refused("no temporary buffer for the stroke");
    if (maskDraw)
        MaskModified = ScreenModified = 1;
    else
        CanvasModified = ScreenModified = 1;
    if (both) MaskModified = 1; // the both tail changes the mask: it must be saved
    int size = PaintGetBrushSizeInPixels(BrushSizeNumeric.value);
    // The square must fit the temporary buffer: size 600 in a 720 by 486 frame becomes 486.
    size = std::min({size, int(FrameWidth), int(FrameHeight)});
    if (!PaintGetStampImage(size, size, FrameWidth, FrameHeight, p.b->Fh.buffer)) {
        MessageDisplay(MSG_NO_STAMP);
        FrameHeader fh;
        FrameHeaderInit(&fh, p.b->Fh.buffer, CLR_FMT_RGBA, ClrGetBitPerChnl(), size, size);
        PaintClearBuffer(&fh, c->paint_colour);
    }
    const GLenum a = maskDraw || show ? GL_BACK : GL_FRONT;
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT | GL_CURRENT_BIT | GL_ENABLE_BIT |
                 GL_PIXEL_MODE_BIT);
    PaintSetDrawBuffer(a);
    PaintSetReadBuffer(a);
    PaintScissor(canvas);
    SpacingOff spacing;
    DabLoop([&] {
        Rect r;
        AlphaDab(both ? GL_FRONT_AND_BACK : a, a, &r);
        // The mask has to be taken out of the alpha before the blend below reads it.
        if (!maskDraw && c->mask_mode == PAINT_MASK_USE)
            PaintRemoveMaskFromAlpha(PaintMaskZoomedPBuf, canvas, &r, a);
        // Alpha stays write-protected, so the stamp's own alpha cannot replace the dab shape held
        // there.
        if (maskDraw)
            glColorMask(1, 0, 0, 0);
        else
            glColorMask(1, 1, 1, 0);
        // Destination alpha weighs the stamp: at 0.25 the result is a quarter stamp and three
        // quarters existing picture.
        glBlendFunc(GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA);
        glEnable(GL_BLEND);
        const int w = getRectWidth(&r), h = getRectHeight(&r);
        // A dab whose rectangle differs from the stroke size is zoomed afresh from p, so losses do
        // not build up from dab to dab. An empty or oversized one writes no pixels.
        if (w == size && h == size) {
            p_lrectwrite(&r, p.b->Fh.buffer);
        } else if (w > 0 && h > 0 && w <= z.b->Fh.width && h <= z.b->Fh.height) {
            FrameHeader src, dst;
            FrameHeaderInit(&src, p.b->Fh.buffer, CLR_FMT_RGBA, ClrGetBitPerChnl(), size, size);
            FrameHeaderInit(&dst, z.b->Fh.buffer, CLR_FMT_RGBA, ClrGetBitPerChnl(), w, h);
            IP_Zoom_Buffer(&src, &dst, 0, 3);
            p_lrectwrite(&r, z.b->Fh.buffer);
        }
        glDisable(GL_BLEND);
        if (maskDraw)
            OverlayRefresh(c, canvas, &r, t.b);
        else if (show)
            ShowTail(c, canvas, &r, t.b);
        else if (both)
            BothTail(&r);
    });
    glPopAttrib();
}

} // namespace

void PaintStampStroke(const PaintContext* c, const Rect* canvas) {
    StampStroke(c, canvas, false);
}

void PaintStampMaskDrawStroke(const PaintContext* c, const Rect* canvas) {
    StampStroke(c, canvas, true);
}
