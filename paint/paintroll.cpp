// Roll and wipe of the painted frame.
#include "paint/paintroll.h"

#include "base/log.h"
#include "base/message.h"
#include "display/graphics.h"
#include "display/kqgl.h"
#include "display/pointer.h"
#include "display/tiling.h"
#include "display/viewer.h"
#include "display/xgraphics.h"
#include "display/xgraphics_events.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "ip/ipcolour.h"
#include "menu/cursor.h"
#include "menu/keyboard.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "paint/paintbuf.h"
#include "paint/paintcanvas.h"
#include "paint/paintflow.h"
#include "paint/paintframes.h"
#include "paint/paintgl.h"
#include "paint/paintmem.h"
#include "paint/paintmodes.h"
#include "paint/paintroster.h"
#include "paint/paintstate.h"
#include "paint/paintstrokehooks.h"
#include "paint/paintsurface.h"
#include "paint/paintview.h"

#include <GL/gl.h>

#include <cstring>

int paintSaveRollX = 0, paintSaveRollY = 0;

namespace {

constexpr int ROLL_KEY_R = 0x2000;

const unsigned char* Row(const void* base, long row, int y) {
    return static_cast<const unsigned char*>(base) + long(y) * row;
}
unsigned char* Row(void* base, long row, int y) {
    return static_cast<unsigned char*>(base) + long(y) * row;
}

// Output row y receives input row (y - dy) mod height: two blocks of rows.
void RollRows(const void* in, long inRow, void* out, long outRow, int height, long rowBytes,
              int dy) {
    const int first = dy > 0 ? height - dy : -dy; // input row that becomes output row 0
    const int count = height - first;
    if (inRow == outRow && inRow == rowBytes) {
        p_memcpy(out, Row(in, inRow, first), size_t(count) * size_t(rowBytes));
        p_memcpy(Row(out, outRow, count), in, size_t(first) * size_t(rowBytes));
        return;
    }
    for (int y = 0; y < height; y++) {
        const int from = y < count ? first + y : y - count;
        std::memcpy(Row(out, outRow, y), Row(in, inRow, from), size_t(rowBytes));
    }
}

bool RollResident(const PaintBuffer* b) {
    return b && b->Fh.buffer;
}

// Both scratch buffers, or none (and a message).
bool TakeScratch(PaintBuffer*& a, PaintBuffer*& b) {
    if (!a) a = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    if (!b) b = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    if (a && b) return true;
    if (a) PaintReleaseBuffer(a);
    if (b) PaintReleaseBuffer(b);
    a = b = nullptr;
    MessageDisplay(PAINT_MSG_REFUSED, "no work buffer for the roll");
    return false;
}

void GiveBack(PaintBuffer*& a, PaintBuffer*& b) {
    if (a) PaintReleaseBuffer(a);
    if (b) PaintReleaseBuffer(b);
    a = b = nullptr;
}

// Rolls one page buffer in place through the two scratch buffers.
void RollInPlace(PaintBuffer* buffer, PaintBuffer* out, PaintBuffer* scratch, int dx, int dy) {
    if (!RollResident(buffer)) return;
    PaintDoRollFrame(buffer, out, scratch, dx, dy);
    p_bufcpy(buffer, out);
}

// The mask and the destination rolled by the numerics minus the roll already in them (through
// the scratch buffers), which the numerics then become; the undo copies hold the rolled frame.
void RollToNumerics(PaintBuffer* a, PaintBuffer* b) {
    const int dx = PaintRollXNumeric.value - paintSaveRollX;
    const int dy = PaintRollYNumeric.value - paintSaveRollY;
    RollInPlace(PaintMaskPBuf, a, b, dx, dy);
    RollInPlace(PaintDestinationPBuf, a, b, dx, dy);
    paintSaveRollX = PaintRollXNumeric.value;
    paintSaveRollY = PaintRollYNumeric.value;
    PaintUpdateUndo(PaintDestinationPBuf);
    PaintUpdateMaskUndo(PaintMaskPBuf);
    CanvasModified = 1;
    MaskModified = 1;
}

void RollRedisplay() {
    if (GraphicsInitFlag) MenuDisplay();
}

// In mask draw the painting starts from the destination with the mask over it: built again from
// the rolled buffers.
void RebuildDestMask() {
    if (GraphicsInitFlag && MaskMode == PAINT_MASK_DRAW && PaintDestMaskBufferPBuf)
        PaintMakeDestMaskBuffer(PaintDestinationPBuf, PaintDestMaskBufferPBuf, PaintMaskPBuf,
                                MaskColor);
}

} // namespace

int PaintRollPixels(const void* source, long sourceRow, void* destination, long destinationRow,
                    void* scratch, long scratchRow, int width, int height, int bpp, int dx,
                    int dy) {
    if (width <= 0 || height <= 0) return 0;
    dx %= width; // the remainder keeps the sign: (-width, width)
    dy %= height;
    const long rowBytes = long(width) * bpp;
    if (dx == 0 && dy == 0) {
        if (sourceRow == rowBytes && destinationRow == rowBytes)
            p_memcpy(destination, source, size_t(rowBytes) * size_t(height));
        else
            for (int y = 0; y < height; y++)
                std::memcpy(Row(destination, destinationRow, y), Row(source, sourceRow, y),
                            size_t(rowBytes));
        return 0;
    }
    if (dx != 0 && dy != 0 && !scratch) return -1;
    const void* in = source;
    long inRow = sourceRow;
    if (dx != 0) {
        void* out = dy != 0 ? scratch : destination;
        const long outRow = dy != 0 ? scratchRow : destinationRow;
        // Output pixel x receives source pixel (x - dx) mod width: two pieces a row.
        const long head = long(dx > 0 ? dx : width + dx) * bpp; // bytes that wrap to the front
        for (int y = 0; y < height; y++) {
            const unsigned char* s = Row(source, sourceRow, y);
            unsigned char* d = Row(out, outRow, y);
            std::memcpy(d, s + rowBytes - head, size_t(head));
            std::memcpy(d + head, s, size_t(rowBytes - head));
        }
        in = out;
        inRow = outRow;
    }
    if (dy != 0) RollRows(in, inRow, destination, destinationRow, height, rowBytes, dy);
    return 1;
}

int PaintDoRollFrame(PaintBuffer* source, PaintBuffer* destination, PaintBuffer* scratch, int dx,
                     int dy) {
    if (!RollResident(source) || !RollResident(destination)) return 0;
    void* s = RollResident(scratch) ? scratch->Fh.buffer : nullptr;
    // The buffers' own size and pixel when their headers give them (the page's buffers are
    // frame sized, four channels at the program's depth).
    const int bpp = source->Fh.inc > 0 ? source->Fh.inc : ClrGetBytePerPixel(CLR_FMT_RGBA);
    const int w = source->Fh.width > 0 ? source->Fh.width : FrameWidth;
    const int h = source->Fh.height > 0 ? source->Fh.height : FrameHeight;
    if (destination->Fh.width > 0 && (destination->Fh.width != w || destination->Fh.height != h))
        return 0;
    const int r =
        PaintRollPixels(source->Fh.buffer, source->Fh.rowInc, destination->Fh.buffer,
                        destination->Fh.rowInc, s, s ? scratch->Fh.rowInc : 0, w, h, bpp, dx, dy);
    return r > 0 ? 1 : 0;
}

int PaintApplyRoll() {
    PaintBuffer *a = nullptr, *b = nullptr;
    if (!TakeScratch(a, b)) return 0;
    RollToNumerics(a, b);
    GiveBack(a, b);
    return 1;
}

void p_rollDragEnd(PaintBuffer* a, PaintBuffer* b) {
    const int glyph = CursorCurrent;
    CursorChange(0);
    RollToNumerics(a, b);
    // The mask-draw picture, the reveal and the canvas again from the rolled buffers.
    RebuildDestMask();
    PaintContext context;
    PaintGetContext(&context);
    PaintMakePrepare(-1, &context);
    // The canvas in the front, whatever buffer the page drew into last: the back now holds the
    // dab source just prepared, and a redraw there would leave the operator looking at the
    // picture from before the roll.
    glPushAttrib(GL_COLOR_BUFFER_BIT);
    PaintSetDrawBuffer(GL_FRONT);
    PaintDoRedrawCanvas();
    glPopAttrib();
    glFlush();
    if (PaintShow == 1) RollRedisplay();
    CursorChange(glyph);
    Log("PAINT      : rolled to %d, %d\n", paintSaveRollX, paintSaveRollY);
}

void p_rollDrag() {
    if (!GraphicsInitFlag) return;
    Log("PAINT      : rolling\n");
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
    PaintScissorCanvas(-1, 1);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    SaveBuffersMaskMode = MaskMode;
    PaintSaveBuffers();
    if (MaskMode == PAINT_MASK_DRAW && PaintDestMaskBufferPBuf)
        PaintMakeDestMaskBuffer(PaintDestinationPBuf, PaintDestMaskBufferPBuf, PaintMaskPBuf,
                                MaskColor);
    PaintBuffer* shown = MaskMode == PAINT_MASK_DRAW && PaintDestMaskBufferPBuf
                             ? PaintDestMaskBufferPBuf
                             : PaintDestinationPBuf;
    PaintBuffer *a = nullptr, *b = nullptr;
    bool moved = false, refused = false;
    for (;;) {
        // The read that finds the pen lifted still carries its last movement.
        for (bool down = PointerRead() > 0; down && !refused;) {
            down = PointerRead() > 0;
            if (PointerDeltaX == 0 && PointerDeltaY == 0) continue;
            if (!a && !TakeScratch(a, b)) {
                refused = true;
                break;
            }
            moved = true;
            PaintRollXNumeric.value += PointerDeltaX;
            PaintRollYNumeric.value += PointerDeltaY;
            PaintDoRollFrame(shown, a, b, PaintRollXNumeric.value - paintSaveRollX,
                             PaintRollYNumeric.value - paintSaveRollY);
            // Into the front as well before the swap, so that both buffers hold the step
            // whether the swap exchanges or copies them: a software GL keeps its old front
            // across a swap, and the numerics' copies to the front below would show the
            // picture from before the roll again.
            PaintDisplayCanvas(a, GL_FRONT, -1, 1);
            PaintDisplayCanvas(a, GL_BACK, -1, 1);
            swapbuffers();
            MenuUpdate(&PaintRollXNumeric, 1);
            MenuUpdate(&PaintRollYNumeric, 1);
        }
        if (refused || KeyboardCheckStatus() != ROLL_KEY_R) break;
    }
    if (moved) {
        glPopAttrib();
        p_rollDragEnd(a, b);
        glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
    }
    GiveBack(a, b);
    glPopAttrib();
    // The presses the drag followed are still queued: they were the roll's, not a stroke's.
    qreset();
}

void PaintResetRollFrame() {
    if (paintSaveRollX == 0 && paintSaveRollY == 0) return;
    const int glyph = CursorCurrent;
    CursorChange(0);
    SaveBuffersMaskMode = MaskMode;
    if (PaintMenu != PAINT_MENU_GEOMETRY) PaintSaveBuffers();
    PaintBuffer *a = nullptr, *b = nullptr;
    if (!TakeScratch(a, b)) {
        CursorChange(glyph);
        return;
    }
    RollInPlace(PaintMaskPBuf, a, b, -paintSaveRollX, -paintSaveRollY);
    RollInPlace(PaintDestinationPBuf, a, b, -paintSaveRollX, -paintSaveRollY);
    GiveBack(a, b);
    if (GraphicsInitFlag && ViewingGetCurrentViewer()) {
        RebuildDestMask();
        // Into the front, as the drag's end does: a redraw into the back and a swap leave a
        // software GL's front with the rolled picture, for the next copy to the front to show.
        glPushAttrib(GL_COLOR_BUFFER_BIT);
        PaintSetDrawBuffer(GL_FRONT);
        PaintDoRedrawCanvas();
        glPopAttrib();
        glFlush();
        // The dab source in the back is still the rolled one.
        if (PaintMenu != PAINT_MENU_GEOMETRY) PaintQueuePrepare();
    }
    paintSaveRollX = paintSaveRollY = 0;
    PaintRollXNumeric.value = PaintRollYNumeric.value = 0;
    PaintUpdateUndo(PaintDestinationPBuf);
    PaintUpdateMaskUndo(PaintMaskPBuf);
    CanvasModified = 1;
    MaskModified = 1;
    CursorChange(glyph);
}

void p_wipeBuffer(PaintBuffer* buffer) {
    if (!RollResident(buffer)) return;
    const PaintColour saved = PaintColor;
    PaintColor = WipeColor;
    PaintContext c;
    PaintGetContext(&c);
    PaintUpdateUndo(buffer);
    geometryUndoBufferValid = 1;
    glPushAttrib(GL_COLOR_BUFFER_BIT);
    glDisable(GL_BLEND);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    for (int t = TileFirst(); t <= TileLast(); t++) {
        PaintMakePrepare(t, &c);
        PaintDisplayTile(PaintRevealPBuf, GL_BACK, t);
        PaintReadTile(GL_BACK, buffer, t);
    }
    glPopAttrib();
    PaintColor = saved;
    CanvasModified = 1;
}

void p_wipeMaskBuffer(PaintBuffer* buffer) {
    if (!RollResident(buffer)) return;
    int y, u, v;
    IP_RGB_to_YUV_Pixel(WipeColor.r, WipeColor.g, WipeColor.b, &y, &u, &v);
    PaintColorYuv = {uint16_t(v), uint16_t(y), uint16_t(u), 0};
    PaintContext c;
    PaintGetContext(&c);
    PaintUpdateMaskUndo(buffer);
    glPushAttrib(GL_COLOR_BUFFER_BIT);
    for (int t = TileFirst(); t <= TileLast(); t++) {
        PaintMakePrepare(t, &c);
        glColorMask(GL_TRUE, GL_FALSE, GL_FALSE, GL_FALSE);
        kqRewireChnls(16);
        PaintDisplayTile(PaintRevealPBuf, GL_BACK, t);
        kqUnwireChnls();
        PaintReadTile(GL_BACK, buffer, t);
    }
    glPopAttrib();
    IP_RGB_to_YUV_Pixel(PaintColor.r, PaintColor.g, PaintColor.b, &y, &u, &v);
    PaintColorYuv = {uint16_t(v), uint16_t(y), uint16_t(u), 0};
    MaskModified = 1;
}

void PaintWipeCanvas() {
    if (!GraphicsInitFlag || !ViewingGetCurrentViewer() || !PaintActive) return;
    PaintContext context;
    PaintGetContext(&context);
    const int medium = PaintMedium, filter = PaintFilter;
    if (PaintWipeMedium == 0) {
        PaintMedium = PAINT_MEDIUM_SOLID;
        PaintFilter = 0;
    }
    if (PaintMedium >= PAINT_MEDIUM_SMEAR) PaintMedium = PAINT_MEDIUM_SOLID;
    PaintSaveBuffers();
    VuRecord* vu = ViewingGetVu();
    const float zoom = VuGetZoom(vu), xpan = VuGetXPan(vu), ypan = VuGetYPan(vu);
    VuSetZoom(vu, 1.0f);
    VuSetPan(vu, 0.0f, 0.0f);
    PaintScreen(0, 0);
    if (MaskMode == PAINT_MASK_DRAW) {
        p_wipeMaskBuffer(PaintMaskPBuf);
    } else {
        p_wipeBuffer(PaintDestinationPBuf);
        if (PaintBoth == 1) {
            const int mode = MaskMode;
            MaskMode = PAINT_MASK_DRAW;
            PaintBuffer* taken = nullptr;
            if (!PaintDestMaskBufferPBuf) PaintDestMaskBufferPBuf = taken = PaintGetWideBuffer();
            if (PaintDestMaskBufferPBuf) p_wipeMaskBuffer(PaintMaskPBuf);
            if (taken) {
                PaintReleaseBuffer(taken);
                PaintDestMaskBufferPBuf = nullptr;
            }
            MaskMode = mode;
        }
    }
    VuSetZoom(vu, zoom);
    VuSetPan(vu, xpan, ypan);
    PaintScreen(0, 0);
    PaintMedium = medium;
    PaintFilter = filter;
    if (PaintMenu == PAINT_MENU_GEOMETRY) {
        if (PaintStrokeHook.displayGeometry)
            PaintStrokeHook.displayGeometry(paintGeometryRegen == 1 ? 2 : paintGeometryDisplayType,
                                            -1, 1);
        RollRedisplay();
    } else {
        PaintQueuePrepare();
    }
}
