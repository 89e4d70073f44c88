// The stroke painters of the reveal, solid, smear and recursive clone, drag and impression
// media, with their mask-draw twins, and the palette impression.
#include "paint/paintpainters.h"

#include "base/message.h"
#include "display/kqgl.h"
#include "display/pointer.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "ip/ipzoom.h"
#include "paint/paintbrush.h"
#include "paint/paintbuf.h"
#include "paint/paintcanvas.h"
#include "paint/paintdab.h"
#include "paint/paintdebug.h"
#include "paint/paintflow.h"
#include "paint/paintgl.h"
#include "paint/paintpaintersint.h"
#include "paint/paintraster.h"
#include "paint/paintstate.h"
#include "paint/paintsurface.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>

namespace paintpainters {

// Paints strokes dab by dab: each painter flags what it changes, sets the GL state and hands
// DabLoop a function that applies one dab; the palette painter has a loop of its own. A dab either
// puts the brush shape into destination alpha and blends pixels through it, or blends a colour by
// the brush's own alpha. When the mask is shown, painting happens in GL_BACK and ShowTail brings a
// tinted view to the front; otherwise the picture is painted in GL_FRONT, and with both set the
// mask in GL_BACK changes too. Temporary buffers are obtained before any flag or pixel changes, so
// a refused stroke leaves no trace.
const float kZero[3] = {0, 0, 0};

// The loop that would have read the stroke's samples never starts after a refusal, so the flow
// function is reset here.
void Refused(const char* why) {
    MessageDisplay(PAINT_MSG_REFUSED, why);
    PointerFlowFunction = PointerFlowPaint;
}

// The buffer is null both when it was not wanted and when none was free, so callers must test
// missing: want false gives missing false, while want true with no buffer gives missing true.
Temp::Temp(bool want)
    : b(want ? PaintGetLockedBuffer(PAINT_BUF_FRAME) : nullptr), missing(want && !b) {}
// Runs on every way out, so when a drag stroke gets only some of its three buffers, the ones it
// did get are returned.
Temp::~Temp() {
    if (b) PaintReleaseBuffer(b);
}

// The old value is kept before the zero is written, and PaintSetSpacing follows each change so
// that the new value takes effect.
SpacingOff::SpacingOff() : saved(PaintSpacing) {
    PaintSpacing = 0;
    PaintSetSpacing();
}
SpacingOff::~SpacingOff() {
    PaintSpacing = saved;
    PaintSetSpacing();
}

// Leaves the colour mask at alpha only, so a caller must open the colour channels before it draws
// paint. Later steps keep alpha closed, which preserves the brush shape for every blend of the
// same dab.
void AlphaDab(GLenum into, GLenum back, Rect* r) {
    glColorMask(0, 0, 0, 1);
    PaintSetDrawBuffer(into);
    int q[4];
    DrawBrush(kZero, 1, -1, q);
    *r = {q[0], q[1], q[2], q[3]};
    PaintSetDrawBuffer(back);
}

// Clips a copy because clipRect changes its argument; the caller's rectangle stays whole.
bool Meets(const Rect* canvas, const Rect* r) {
    Rect c = *r;
    return clipRect(&c, canvas) != 0;
}

// Needs a held buffer in t, so it is for strokes that show the mask. The clean pixels of GL_BACK
// are saved, the overlay is drawn over them and copied to the front, and the clean pixels are put
// back. Without that last step the next dab would paint on, or pick up, the mask tint. It returns
// with blending off, alpha closed and GL_BACK as draw buffer, unless the dab missed the canvas,
// when nothing is touched.
void ShowTail(const PaintContext* c, const Rect* canvas, const Rect* r, PaintBuffer* t) {
    if (!Meets(canvas, r)) return;
    PaintDabRunPause();
    Rect v = *r;
    clipRect(&v, canvas);
    glDisable(GL_BLEND);
    PaintReadVerbatim(GL_BACK, t, &v);
    PaintOverlayShowBrush(c, PaintShowZoomedPBuf, canvas, &v, GL_BACK);
    glColorMask(1, 1, 1, 0);
    PaintCopyPixels(GL_BACK, GL_FRONT, &v);
    // Alpha is opened for the write-back only, then closed again.
    glColorMask(1, 1, 1, 1);
    PaintDisplayVerbatim(t, GL_BACK, &v);
    glColorMask(1, 1, 1, 0);
    PaintSetDrawBuffer(GL_BACK);
}

// Depends on two things from the caller: the dab's shape in the alpha of GL_BACK and a blend
// function that weights by destination alpha.
void BothTail(const Rect* r) {
    glEnable(GL_BLEND);
    PaintDrawBoth(r, GL_BACK);
    glDisable(GL_BLEND);
}

void OverlayRefresh(const PaintContext* c, const Rect* canvas, const Rect* r, PaintBuffer* t) {
    if (!Meets(canvas, r)) return;
    Rect v = *r;
    clipRect(&v, canvas);
    // Tints the front at half strength when show_transparent is set, at full strength otherwise.
    PaintOverlayMaskBrush(canvas, &v, GL_BACK, GL_FRONT, PaintRevealPBuf, t,
                          c->show_transparent ? 0.5f : 1.0f, c->mask_colour);
    // The mask-draw painters copy and draw within GL_BACK without selecting it for each dab, so
    // both buffers are selected again here.
    PaintSetDrawBuffer(GL_BACK);
    PaintSetReadBuffer(GL_BACK);
}

void ColourFloat(PaintColour c, float out[3]) {
    float f[4];
    PaintColourToFloat(c, f);
    out[0] = f[0], out[1] = f[1], out[2] = f[2];
}

// Reads the first channel only, which is red, where the mask lies. At 8 bits that is one byte;
// otherwise a 16-bit value loses its low four bits to index the table, so 0x8000 becomes entry
// 2048.
float LevelToFloat(const void* pixel) {
    if (ClrGetBitPerChnl() == 8) return _Clr8toFloat[*static_cast<const uint8_t*>(pixel)];
    return _Clr12toFloat[*static_cast<const uint16_t*>(pixel) >> 4];
}

} // namespace paintpainters

using namespace paintpainters;

void PaintRevealStroke(const PaintContext* c, const Rect* canvas) {
    // Showing the mask takes precedence, so at most one of the two flags holds and neither means
    // plain painting.
    const bool show = c->show, both = c->both && !show;
    Temp t(show);
    if (t.missing) return Refused("no temporary buffer for the stroke");
    CanvasModified = ScreenModified = 1;
    if (both) MaskModified = 1;
    const GLenum draw = show ? GL_BACK : GL_FRONT;
    const GLenum read = show ? GL_BACK : both ? GL_FRONT : GL_BACK;
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT | GL_CURRENT_BIT | GL_ENABLE_BIT);
    PaintSetDrawBuffer(draw);
    PaintSetReadBuffer(read);
    glDisable(GL_BLEND);
    PaintScissor(canvas);
    // Weights the new pixel by the alpha already in the buffer and the old pixel by the rest. With
    // a brush alpha of 0.25, a source of 1.0 over 0.2 gives 0.25 + 0.15 = 0.4.
    glBlendFunc(GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA);
    DabLoop([&] {
        Rect r;
        AlphaDab(both ? GL_FRONT_AND_BACK : draw, draw, &r);
        glColorMask(1, 1, 1, 0);
        if (!show && !both) {
            glEnable(GL_BLEND);
            PaintSetReadBuffer(GL_BACK);
            // Plain painting finds the prepared reveal in GL_BACK at the same screen position, so
            // it copies straight across; the scissor keeps the result inside the canvas.
            kqCopyPixels(r.x1, r.y1, r.x2, r.y2, r.x1, r.y1, GL_COLOR);
            glDisable(GL_BLEND);
        } else if (Meets(canvas, &r)) {
            Rect v = r, s;
            clipRect(&v, canvas);
            // The buffer counts from the canvas corner and the dab from the screen's: with canvas
            // x1 at 100, a dab from 150 to 170 reads columns 50 to 70.
            translateRect(&v, &s, -canvas->x1, -canvas->y1);
            glEnable(GL_BLEND);
            PaintDrawPixels(PaintRevealPBuf, draw, &s, &v);
            if (both) PaintDrawBoth(&v, GL_BACK);
            glDisable(GL_BLEND);
            if (show) ShowTail(c, canvas, &v, t.b);
        }
    });
    glPopAttrib();
}

void PaintRevealMaskDrawStroke(const PaintContext*, const Rect* canvas) {
    MaskModified = ScreenModified = 1;
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT | GL_CURRENT_BIT | GL_ENABLE_BIT);
    PaintScissor(canvas);
    glBlendFunc(GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA);
    DabLoop([&] {
        Rect r;
        // Both buffers need the shape, as GL_BACK blends the mask through it and GL_FRONT the
        // visible picture.
        AlphaDab(GL_FRONT_AND_BACK, GL_BACK, &r);
        glColorMask(1, 0, 0, 0);
        kqRewireChnls(16); // green into red: the mask moves towards the target
        glEnable(GL_BLEND);
        PaintSetReadBuffer(GL_BACK);
        PaintSetDrawBuffer(GL_BACK);
        // Copies GL_BACK onto itself with only red writable, so each dab moves red part of the way
        // to green. Red 0.8, green 0.4 and alpha 0.5 give 0.6; green itself is never changed.
        kqCopyPixels(r.x1, r.y1, r.x2, r.y2, r.x1, r.y1, GL_COLOR);
        // The rewiring must end before the front is drawn, or the picture's channels would be
        // swapped as well.
        kqUnwireChnls();
        if (Meets(canvas, &r)) {
            Rect v = r, s;
            clipRect(&v, canvas);
            translateRect(&v, &s, -canvas->x1, -canvas->y1);
            glColorMask(1, 1, 1, 0);
            // The front does not show the mask just computed but blends in the prepared masked
            // picture by the same alpha, so the view keeps step with the mask.
            PaintDrawPixels(PaintDestMaskBufferPBuf, GL_FRONT, &s, &v);
        }
        glDisable(GL_BLEND);
    });
    glPopAttrib();
}

void PaintSolidOpaqueStroke(const PaintContext* c, const Rect* canvas) {
    const bool show = c->show, both = c->both && !show;
    Temp t(show);
    if (t.missing) return Refused("no temporary buffer for the stroke");
    CanvasModified = ScreenModified = 1;
    if (both) MaskModified = 1;
    const GLenum draw = show ? GL_BACK : GL_FRONT;
    float colour[3];
    ColourFloat(c->paint_colour, colour);
    // The mask value is a percentage: 40 becomes a red of 0.4. The other channels are irrelevant
    // because only red is writable when this colour is drawn.
    const float maskColour[3] = {c->mask_value / 100.0f, 0, 0};
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT | GL_CURRENT_BIT | GL_ENABLE_BIT);
    PaintSetDrawBuffer(draw);
    PaintSetReadBuffer(draw);
    PaintScissor(canvas);
    glColorMask(1, 1, 1, 0);
    // Solid paint needs no alpha plane: the brush's own alpha mixes the colour in, and one draw
    // per dab is enough.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    {
        PaintDabRun run; // only dabs between the dabs, but for the tail that pauses it
        DabLoop([&] {
            int q[4];
            DrawBrush(colour, 0, -1, q);
            Rect r{q[0], q[1], q[2], q[3]};
            if (both) {
                PaintSetDrawBuffer(GL_BACK);
                glColorMask(1, 0, 0, 0);
                // Repeats the dab at the same pen position for the mask in GL_BACK. The draw
                // buffer and colour mask are then set back, since the next dab starts by drawing
                // colour into GL_FRONT.
                DrawBrush(maskColour, 0, -1, nullptr);
                PaintSetDrawBuffer(GL_FRONT);
                glColorMask(1, 1, 1, 0);
            }
            if (show && Meets(canvas, &r)) {
                ShowTail(c, canvas, &r, t.b);
                // ShowTail leaves blending off, and the next dab relies on it, so the state is set
                // up again.
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                glEnable(GL_BLEND);
            }
        });
    }
    // The braces have ended the dab run by now, ahead of these state changes.
    glDisable(GL_BLEND);
    glPopAttrib();
}

void PaintSolidOpaqueMaskDrawStroke(const PaintContext* c, const Rect* canvas) {
    MaskModified = ScreenModified = 1;
    const float maskColour[3] = {c->mask_value / 100.0f, 0, 0};
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT | GL_CURRENT_BIT | GL_ENABLE_BIT);
    PaintScissor(canvas);
    glEnable(GL_BLEND);
    // Every dab draws the brush twice: as a mask level into the red of GL_BACK, then as a shape
    // into the alpha of GL_FRONT, through which the prepared masked picture is shown.
    DabLoop([&] {
        PaintSetDrawBuffer(GL_BACK);
        glColorMask(1, 0, 0, 0);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        DrawBrush(maskColour, 0, -1, nullptr);
        PaintSetDrawBuffer(GL_FRONT);
        glColorMask(0, 0, 0, 1);
        // Blending must be off for the shape, so that it replaces the old alpha instead of mixing
        // with it. The function chosen next applies once blending returns for the picture, and
        // blending then stays on for the next dab's mask draw.
        glDisable(GL_BLEND);
        glBlendFunc(GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA);
        int q[4];
        DrawBrush(kZero, 1, -1, q);
        Rect r{q[0], q[1], q[2], q[3]};
        glColorMask(1, 1, 1, 0);
        glEnable(GL_BLEND);
        if (Meets(canvas, &r)) {
            Rect v = r, s;
            clipRect(&v, canvas);
            translateRect(&v, &s, -canvas->x1, -canvas->y1);
            PaintDrawPixels(PaintDestMaskBufferPBuf, GL_FRONT, &s, &v);
        }
    });
    glDisable(GL_BLEND);
    glPopAttrib();
}

namespace {

// Source s = r - o within the canvas and r moved with it; false when nothing is left.
bool Displaced(const Rect* canvas, Rect* r, int ox, int oy, Rect* s) {
    *s = {r->x1 - ox, r->y1 - oy, r->x2 - ox, r->y2 - oy};
    // Clipping the source and moving the dab with it keeps the two the same size. With a canvas of
    // 0 to 99, a dab of 90 to 109 and an offset of 5, the source 85 to 104 is cut to 85 to 99 and
    // the dab becomes 90 to 104; the scissor removes what still lies outside.
    if (!clipRect(s, canvas)) return false;
    *r = {s->x1 + ox, s->y1 + oy, s->x2 + ox, s->y2 + oy};
    return true;
}

// The source is the dab minus this offset. The pointer delta therefore reaches back to where the
// pen came from, while the negated clone offset adds up: a CloneX of 30 reads 30 pixels to the
// right of the dab.
void Offset(const PaintContext* c, int* ox, int* oy) {
    if (c->medium == PAINT_MEDIUM_RECURSIVE_CLONE)
        *ox = -CloneX, *oy = -CloneY;
    else
        *ox = PointerDeltaX, *oy = PointerDeltaY;
}

} // namespace

void PaintSmearStroke(const PaintContext* c, const Rect* canvas) {
    const bool show = c->show, both = c->both && !show;
    Temp t(show);
    if (t.missing) return Refused("no temporary buffer for the stroke");
    CanvasModified = ScreenModified = 1;
    if (both) MaskModified = 1; // the mask changes through the both tail: it must be saved
    const GLenum a = show ? GL_BACK : GL_FRONT;
    SpacingOff spacing;
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT | GL_CURRENT_BIT | GL_ENABLE_BIT);
    PaintSetDrawBuffer(GL_FRONT_AND_BACK);
    PaintScissor(PaintGetZPCanvas());
    // With only alpha writable, the clear empties the brush plane of both buffers and leaves the
    // picture and mask alone. It covers the whole zoomed canvas; the stroke's narrower scissor is
    // set afterwards.
    glColorMask(0, 0, 0, 1);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glColorMask(1, 1, 1, 0);
    PaintSetDrawBuffer(a);
    PaintSetReadBuffer(a);
    PaintScissor(canvas);
    DabLoop([&] {
        int ox, oy;
        Offset(c, &ox, &oy);
        Rect r, s;
        AlphaDab(both ? GL_FRONT_AND_BACK : a, a, &r);
        // The mask is taken out of the shape while r is still the whole dab, before the
        // displacement can shrink it.
        if (c->mask_mode == PAINT_MASK_USE)
            PaintRemoveMaskFromAlpha(PaintMaskZoomedPBuf, canvas, &r, a);
        // Ends this dab only; the loop goes on with the next sample.
        if (!Displaced(canvas, &r, ox, oy, &s)) return;
        glColorMask(1, 1, 1, 0);
        glBlendFunc(GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA);
        glEnable(GL_BLEND);
        PaintSetReadBuffer(a);
        // Source and target are the same buffer, so a dab picks up what earlier dabs left there.
        // That is what drags the paint along.
        kqCopyPixels(s.x1, s.y1, s.x2, s.y2, r.x1, r.y1, GL_COLOR);
        glDisable(GL_BLEND);
        if (show)
            ShowTail(c, canvas, &r, t.b);
        else if (both)
            BothTail(&r);
    });
    glPopAttrib();
}

void PaintSmearMaskDrawStroke(const PaintContext* c, const Rect* canvas) {
    // Always wanted here, because every dab that lands needs the buffer to refresh the overlay.
    Temp t(true);
    if (t.missing) return Refused("no temporary buffer for the stroke");
    MaskModified = ScreenModified = 1;
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT | GL_CURRENT_BIT | GL_ENABLE_BIT);
    PaintSetDrawBuffer(GL_BACK);
    PaintSetReadBuffer(GL_BACK);
    PaintScissor(canvas);
    DabLoop([&] {
        int ox, oy;
        Offset(c, &ox, &oy);
        Rect r, s;
        AlphaDab(GL_BACK, GL_BACK, &r);
        if (!Displaced(canvas, &r, ox, oy, &s)) return;
        glColorMask(1, 0, 0, 0);
        glBlendFunc(GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA);
        glEnable(GL_BLEND);
        // Moves the red of GL_BACK only. The green beside it, which the reveal twin uses as its
        // target, stays as it was.
        kqCopyPixels(s.x1, s.y1, s.x2, s.y2, r.x1, r.y1, GL_COLOR);
        glDisable(GL_BLEND);
        OverlayRefresh(c, canvas, &r, t.b);
    });
    glPopAttrib();
}

namespace {

// Writes the size x size patch at r, resized to r's size through z when they differ.
void WritePatch(const Rect* r, int size, PaintBuffer* patch, PaintBuffer* z) {
    const int w = getRectWidth(r), h = getRectHeight(r);
    if (w == size && h == size) {
        p_lrectwrite(r, patch->Fh.buffer);
        return;
    }
    // An empty dab, or one larger than the scratch buffer in either direction, is skipped rather
    // than resized past its end.
    if (w <= 0 || h <= 0 || w > z->Fh.width || h > z->Fh.height) return;
    FrameHeader src, dst;
    // The headers describe both buffers as packed images of exactly size x size and w x h,
    // whatever their real capacity, which lets the result be written with r's own width as its row
    // length.
    FrameHeaderInit(&src, patch->Fh.buffer, CLR_FMT_RGBA, ClrGetBitPerChnl(), size, size);
    FrameHeaderInit(&dst, z->Fh.buffer, CLR_FMT_RGBA, ClrGetBitPerChnl(), w, h);
    IP_Zoom_Buffer(&src, &dst, 0, 3);
    p_lrectwrite(r, z->Fh.buffer);
}

void DragStroke(const PaintContext* c, const Rect* canvas, bool maskDraw) {
    const bool show = !maskDraw && c->show, both = !maskDraw && c->both && !show;
    Temp t(show || maskDraw), patch(true), z(true);
    if (t.missing || patch.missing || z.missing)
        return Refused("no temporary buffer for the stroke");
    int size = PaintGetBrushSizeInPixels(BrushSizeNumeric.value);
    // The patch is square, so the shorter side of the buffer limits it.
    if (size > patch.b->Fh.width || size > patch.b->Fh.height)
        size = std::min(patch.b->Fh.width, patch.b->Fh.height);
    if (maskDraw)
        MaskModified = ScreenModified = 1;
    else
        CanvasModified = ScreenModified = 1;
    if (both) MaskModified = 1;
    const GLenum a = maskDraw || show ? GL_BACK : GL_FRONT;
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT | GL_CURRENT_BIT | GL_ENABLE_BIT |
                 GL_PIXEL_MODE_BIT);
    PaintSetDrawBuffer(a);
    PaintSetReadBuffer(a);
    PaintScissor(canvas);
    // Corners are inclusive and the halving rounds down: with the pen at 100, a size of 5 spans 98
    // to 102 and a size of 4 spans 98 to 101.
    const Rect square{PointerX - size / 2, PointerY - size / 2, PointerX - size / 2 + size - 1,
                      PointerY - size / 2 + size - 1};
    PaintColour fill = c->wipe_colour;
    if (maskDraw) {
        const uint16_t g = uint16_t(int((ClrGetLmt() / 100) * c->mask_value + 0.5));
        fill = {g, g, g, g};
    }
    // Read once before the first dab, from the buffer the stroke will paint, so every dab lays
    // down the same untouched piece of the picture, or of the mask in mask-draw.
    PaintReadBrushImage(canvas, &square, patch.b->Fh.buffer, fill, a, nullptr, 1);
    SpacingOff spacing;
    glDisable(GL_BLEND);
    DabLoop([&] {
        Rect r;
        AlphaDab(both ? GL_FRONT_AND_BACK : a, a, &r);
        if (!maskDraw && c->mask_mode == PAINT_MASK_USE)
            PaintRemoveMaskFromAlpha(PaintMaskZoomedPBuf, canvas, &r, a);
        // Selects what the patch may change: only the mask's red, or the three colours. Alpha
        // stays closed because it holds the dab being blended through.
        if (maskDraw)
            glColorMask(1, 0, 0, 0);
        else
            glColorMask(1, 1, 1, 0);
        glBlendFunc(GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA);
        glEnable(GL_BLEND);
        WritePatch(&r, size, patch.b, z.b);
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

void PaintDragStroke(const PaintContext* c, const Rect* canvas) {
    DragStroke(c, canvas, false);
}

void PaintDragMaskDrawStroke(const PaintContext* c, const Rect* canvas) {
    DragStroke(c, canvas, true);
}

void PaintImpressionStroke(const PaintContext* c, const Rect* canvas) {
    const bool show = c->show, both = c->both && !show;
    Temp t(show);
    if (t.missing) return Refused("no temporary buffer for the stroke");
    CanvasModified = ScreenModified = 1;
    if (both) MaskModified = 1;
    const GLenum a = show ? GL_BACK : GL_FRONT;
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT | GL_CURRENT_BIT | GL_ENABLE_BIT);
    PaintSetDrawBuffer(a);
    PaintSetReadBuffer(a);
    PaintScissor(canvas);
    DabLoop([&] {
        // The colour is taken from under the pen, so a dab whose centre lies off the canvas is
        // dropped even if its edge would reach in.
        if (!PaintInZPCanvas(PointerX, PointerY)) return;
        float colour[3];
        ColourFloat(EvaluateBrushColor(int16_t(BrushColorNumeric.value), c->paint_colour, -1),
                    colour);
        Rect r;
        // With a mask in use the shape has to go through the alpha plane, where the mask can be
        // taken out of it; without one the brush's own alpha does the blending directly.
        if (c->mask_mode == PAINT_MASK_USE) {
            AlphaDab(a, a, &r);
            PaintRemoveMaskFromAlpha(PaintMaskZoomedPBuf, canvas, &r, a);
            glBlendFunc(GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA);
        } else {
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
        glColorMask(1, 1, 1, 0);
        glEnable(GL_BLEND);
        int q[4];
        DrawBrush(colour, 0, -1, q);
        r = {q[0], q[1], q[2], q[3]};
        glDisable(GL_BLEND);
        if (show) {
            ShowTail(c, canvas, &r, t.b);
        } else if (both) {
            // GL_BACK has no brush shape yet, as only the front was painted, so the dab is written
            // there before the mask is blended.
            AlphaDab(GL_BACK, GL_BACK, &r);
            glBlendFunc(GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA);
            BothTail(&r);
            // Without a mask in use, the next dab draws its colour without selecting a buffer, so
            // it would land in GL_BACK if this were left out.
            PaintSetDrawBuffer(a);
        }
    });
    glPopAttrib();
}

void PaintImpressionMaskDrawStroke(const PaintContext* c, const Rect* canvas) {
    Temp t(true);
    if (t.missing) return Refused("no temporary buffer for the stroke");
    MaskModified = ScreenModified = 1;
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT | GL_CURRENT_BIT | GL_ENABLE_BIT);
    PaintSetDrawBuffer(GL_BACK);
    PaintSetReadBuffer(GL_BACK);
    PaintScissor(canvas);
    DabLoop([&] {
        if (!PaintInZPCanvas(PointerX, PointerY)) return;
        uint16_t pixel[4] = {};
        // Read afresh for each dab from the mask being painted, so later dabs can pick up levels
        // laid down by earlier ones.
        PaintReadPixel(GL_BACK, pixel, PointerX, PointerY);
        const float v = LevelToFloat(pixel);
        const float grey[3] = {v, v, v};
        glColorMask(1, 0, 0, 0);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_BLEND);
        int q[4];
        DrawBrush(grey, 0, -1, q);
        glDisable(GL_BLEND);
        const Rect r{q[0], q[1], q[2], q[3]};
        OverlayRefresh(c, canvas, &r, t.b);
    });
    glPopAttrib();
}

void PaintPaletteImpressionStroke(const PaintContext*, const Rect* canvas) {
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT | GL_CURRENT_BIT | GL_ENABLE_BIT);
    // Colours are read from GL_BACK and painted into GL_FRONT, so this stroke's dabs never feed
    // back into the colours it picks up. No modified flag is set, unlike in the canvas painters.
    PaintSetDrawBuffer(GL_FRONT);
    PaintSetReadBuffer(GL_BACK);
    PaintScissor(canvas);
    PaintDabRunBegin(); // a pixel read between the dabs: reads are neither textured nor tested
    int px = 0, py = 0;
    while (PointerFlowFunction()) {
        if (!PaintCheckApplyBrush(PaintContAirbrush, PaintContAirbrushDeltaTime, PointerX, PointerY,
                                  px, py))
            continue;
        // Recorded before the bounds test, so a due sample outside the canvas still becomes the
        // position the next one is measured from.
        px = PointerX, py = PointerY;
        PaintStartTimer();
        // The edges belong to the canvas: a pen exactly on x2 or y2 still paints.
        if (PointerX < canvas->x1 || PointerX > canvas->x2 || PointerY < canvas->y1 ||
            PointerY > canvas->y2)
            continue;
        uint16_t pixel[4] = {};
        PaintReadPixel(GL_BACK, pixel, PointerX, PointerY);
        float colour[3];
        // Converts red, green and blue by the buffer's depth: bytes 0 to 2 at 8 bits, otherwise
        // 16-bit values without their low four bits.
        for (int i = 0; i < 3; i++)
            colour[i] = ClrGetBitPerChnl() == 8
                            ? _Clr8toFloat[reinterpret_cast<const uint8_t*>(pixel)[i]]
                            : _Clr12toFloat[pixel[i] >> 4];
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColorMask(1, 1, 1, 0);
        glEnable(GL_BLEND);
        DrawBrush(colour, 0, -1, nullptr);
        glDisable(GL_BLEND);
    }
    PaintDabRunEnd(); // before the attributes come back
    glPopAttrib();
}
