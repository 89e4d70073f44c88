// The paint canvas's redraw and overlays, the destination-with-mask picture and the queue of
// reveal preparations. The overlays are frame-buffer operations only: the mask goes into the
// alpha planes through the colour matrix and the tint or the second picture is blended with the
// destination alpha, so no pixel passes through the processor.
#include "paint/paintview.h"

#include "display/kqgl.h"
#include "display/tiling.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "paint/paintbuf.h"
#include "paint/paintcanvas.h"
#include "paint/paintfilltool.h"
#include "paint/paintflow.h"
#include "paint/paintgl.h"
#include "paint/paintraster.h"
#include "paint/paintstate.h"
#include "paint/paintstrokehooks.h"
#include "paint/paintsurface.h"
#include "paint/painttransform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

PaintNumeric PaintCropLeftNumeric = {0, 0, 0, 1}, PaintCropRightNumeric = {0, 0, 0, 1},
             PaintCropBottomNumeric = {0, 0, 0, 1}, PaintCropTopNumeric = {0, 0, 0, 1};
int gRedrawGraphics = 0;
int PaintPrepareDirty = 0;

namespace {

void Tint(PaintColour c) {
    p_setColorRGBA(c);
}

// The key and key-event handlers of the page, set by the page when it starts.
// The grid and guides go over the page once it is on the screen, once per display. Drawn from
// the canvas item's draw instead, or cleared and drawn anew, the overlay's changed shape exposed
// the window again and the page redrew without end: they are only drawn over what is there.
void GridPostDisplay() {
    p_drawGridAndGuides();
}

void FramePostDisplay() {
    PaintSetupFrameBuffer();
    GridPostDisplay();
}

} // namespace

void PaintWriteMaskInAlpha(PaintBuffer* buffer, int channel, float scale, GLenum draw, int tile,
                           int) {
    if (channel != 1 && channel != 2 && channel != 4) {
        std::fprintf(stderr, "paintredraw.cpp: 0\n");
        std::abort();
    }
    if (!buffer) return;
    PaintWriteMaskInAlphaTile(tile, buffer, channel, scale, draw);
}

void PaintOverlayMask(PaintBuffer* mask, int channel, PaintColour tint, float transparency,
                      GLenum draw) {
    if (!mask) return;
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_PIXEL_MODE_BIT | GL_CURRENT_BIT);
    PaintSetDrawBuffer(draw);
    const Rect canvas = *PaintGetZPCanvas();
    PaintWriteMaskInAlpha(mask, channel, transparency, draw, TILE_DUMMY, 1);
    PaintSetDrawBuffer(draw);
    glColorMask(1, 1, 1, 0);
    Tint(tint);
    glEnable(GL_BLEND);
    glBlendFunc(GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA);
    kqPushPixelCoord();
    kqFillRectr(&canvas);
    kqPopPixelCoord();
    glDisable(GL_BLEND);
    glPopAttrib();
}

void PaintOverlayShow(PaintBuffer* base, GLenum draw, PaintBuffer* show, float strength, int tile) {
    if (!show) return;
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
    PaintSetDrawBuffer(draw);
    if (base) {
        glDisable(GL_BLEND);
        glColorMask(1, 1, 1, 0);
        PaintDisplayCanvas(base, draw, tile, 1);
    }
    PaintScissorCanvas(tile, 1);
    glColorMask(0, 0, 0, 1);
    glClearColor(0, 0, 0, strength);
    glClear(GL_COLOR_BUFFER_BIT);
    glBlendFunc(GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA);
    glColorMask(1, 1, 1, 0);
    glEnable(GL_BLEND);
    PaintDisplayCanvas(show, draw, tile, 1);
    glDisable(GL_BLEND);
    glColorMask(0, 0, 0, 1);
    glClearColor(0, 0, 0, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glPopAttrib();
}

void PaintMakeDestMaskBuffer(PaintBuffer* source, PaintBuffer* result, PaintBuffer* mask,
                             PaintColour) {
    if (!source || !result || !mask) return;
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
    PaintSetDrawBuffer(GL_BACK);
    const Rect display = PaintGetDisplay();
    PaintBuffer* keep = PaintGetLockedBuffer(PAINT_BUF_WIDE);
    if (keep) PaintReadVerbatim(GL_BACK, keep, &display);
    const uint16_t tint[4] = {MaskColor.r, MaskColor.g, MaskColor.b, MaskColor.a};
    for (int tile = TileFirst(); tile <= TileLast(); tile++)
        PaintCreateMaskDestTile(tile, PaintMaskTransparencyValue, source, mask, result, 1, tint,
                                GL_BACK);
    glPopAttrib();
    if (keep) {
        glPushAttrib(GL_COLOR_BUFFER_BIT);
        PaintDisplayVerbatim(keep, GL_BACK, &display);
        glPopAttrib();
        PaintReleaseBuffer(keep);
    } else if (PaintMenu != PAINT_MENU_GEOMETRY) {
        // Without a buffer to keep it in, the dab source is loaded again rather than left
        // holding the composites.
        PaintContext c;
        PaintGetContext(&c);
        PaintSetupBuffers(TILE_DUMMY, &c, PaintRevealPBuf, PaintDestinationPBuf, PaintMaskPBuf,
                          PaintBothRevealPBuf);
    }
}

void PaintDoRedrawCanvas() {
    glPushAttrib(GL_COLOR_BUFFER_BIT);
    glColorMask(1, 1, 1, 0);
    glDisable(GL_BLEND);
    const GLenum draw = PaintSurfaceIsOpen() ? GL_FRONT : kqGetDrawBuffer();
    if (PaintMenu != PAINT_MENU_GEOMETRY) {
        // Frame-sized draws between clears: see KqKeptPixels.
        KqKeptPixels kept;
        if (PaintDestinationPBuf) PaintDisplayCanvas(PaintDestinationPBuf, draw, TILE_DUMMY, 1);
        if (MaskMode == PAINT_MASK_DRAW || (PaintShow == 1 && PaintShowSource == 0))
            PaintOverlayMask(PaintMaskPBuf, 1, MaskColor, PaintMaskTransparencyValue, draw);
        else if (PaintShow == 1)
            PaintOverlayShow(nullptr, draw, PaintShowPBuf, 0.5f, TILE_DUMMY);
    } else {
        const auto& h = PaintStrokeHook;
        const int type = paintGeometryRegen == 1 ? 2 : paintGeometryDisplayType;
        const bool outlines = paintGeometryRegen != 1 &&
                              (paintGeometryDisplayType == 0 || paintGeometryDisplayType == 1);
        bool controls = false;
        if (gRedrawGraphics) {
            if (h.displayGeometry) h.displayGeometry(type, TILE_DUMMY, 0);
            gRedrawGraphics = 0;
            if (outlines && h.drawBorderStrokeWireFrame)
                h.drawBorderStrokeWireFrame(paintStrokes, 1);
        } else if (outlines) {
            if (h.displayGeometry) h.displayGeometry(paintGeometryDisplayType, TILE_DUMMY, 0);
            if (h.drawBorderStrokeWireFrame) h.drawBorderStrokeWireFrame(paintStrokes, 1);
            controls = MaskMode == PAINT_MASK_DRAW;
        } else {
            KqKeptPixels kept;
            if (PaintGeometryRefreshPBuf)
                PaintDisplayCanvas(PaintGeometryRefreshPBuf, draw, TILE_DUMMY, 1);
            if (PaintShow == 1 && MaskMode != PAINT_MASK_DRAW) {
                if (PaintShowSource == 0)
                    PaintOverlayMask(PaintMaskPBuf, 1, MaskColor, PaintMaskTransparencyValue, draw);
                else
                    PaintOverlayShow(nullptr, draw, PaintShowPBuf, 0.5f, TILE_DUMMY);
            }
            controls = true;
        }
        if (controls && h.updateStrokeControls &&
            (currentShowPoint == 4 || (currentShowPoint == 3 && paintGeometryEditType == 2)))
            h.updateStrokeControls(paintStrokes, TILE_DUMMY, 1, 1);
    }
    glPopAttrib();
}

void PaintRedrawCanvas() {
    if (!ViewingGetCurrentViewer()) return;
    PaintScreen(0, 0);
    const Rect canvas = *PaintGetZPCanvas();
    PaintDoRedrawCanvas();
    if (PaintMenu == PAINT_MENU_LIBRARY) {
        glPushAttrib(GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
        glColorMask(1, 1, 1, 0);
        glColor3f(1, 1, 0);
        const float z = ViewingGetAppliedZoom();
        auto clampX = [&](float v) { return std::min(int(std::trunc(v)), canvas.x2); };
        auto clampY = [&](float v) { return std::min(int(std::trunc(v)), canvas.y2); };
        Rect box;
        setRect(&box, clampX(canvas.x1 + z * float(PaintCropLeftNumeric.value)),
                clampY(canvas.y1 + z * float(PaintCropBottomNumeric.value)),
                clampX(canvas.x1 + z * float(PaintCropRightNumeric.value)),
                clampY(canvas.y1 + z * float(PaintCropTopNumeric.value)));
        kqPushPixelCoord();
        kqOutRectr(&box);
        kqPopPixelCoord();
        glPopAttrib();
    }
    if (PaintSurfaceIsOpen()) PaintSurfacePresent(canvas.x1, canvas.y1, canvas.x2, canvas.y2);
    MenuPostDisplayFunction = PaintMenu == PAINT_MENU_GEOMETRY ? GridPostDisplay : FramePostDisplay;
    MenuGhostFunction = p_menuGhostOffCanvas;
}

void PaintSetupFrameBuffer() {
    if (PaintMenu != PAINT_MENU_GEOMETRY) PaintSaveBuffers();
    PaintContext c;
    PaintGetContext(&c);
    PaintSetupBuffers(TILE_DUMMY, &c, PaintRevealPBuf, PaintDestinationPBuf, PaintMaskPBuf,
                      PaintBothRevealPBuf);
}

// ---- Reveal preparation ----

int PaintMakePrepare(int tile, const PaintContext* context) {
    PaintPrepareDirty = 0;
    if (!PaintDestinationPBuf || !PaintRevealPBuf || !ViewingGetCurrentViewer()) return 0;
    PaintScreen(0, 0);
    return PrepareBuffers(tile, context);
}

// With the delay on (W flips it), a settings change only marks the reveal dirty and the first
// press on the canvas prepares it once; with it off the reveal is prepared at once.
int PaintQueuePrepare() {
    if (PaintDelayPrepare) {
        PaintPrepareDirty = 1;
        return 0;
    }
    PaintContext c;
    PaintGetContext(&c);
    return PaintMakePrepare(TILE_DUMMY, &c);
}

int PaintPrepareIfDirty(const PaintContext* context) {
    if (!PaintPrepareDirty) return 0;
    PaintMakePrepare(TILE_DUMMY, context);
    return 1;
}
