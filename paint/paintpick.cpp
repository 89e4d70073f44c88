// The paint canvas item's pick and hover handlers: a touch paints a stroke, a raster shape, a
// fill or an automatic paint, creates or edits a geometry stroke, or drags the crop box; with a
// modifier key held it picks a colour or a clone origin, resizes the brush or pans. Also the
// auto mask, which builds the mask from the luma of a picture between two picked colours.
#include "paint/paintview.h"

#include "base/message.h"
#include "display/graphics.h"
#include "display/pointer.h"
#include "frame/colordepth.h"
#include "frame/framehead.h"
#include "frames/framesinit.h"
#include "ip/ipcolour.h"
#include "ip/ipcopy.h"
#include "ip/ipmatte.h"
#include "ip/iponeimg.h"
#include "menu/cursor.h"
#include "menu/keyboard.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "paint/paintbuf.h"
#include "paint/paintcanvas.h"
#include "paint/paintdab.h"
#include "paint/paintflow.h"
#include "paint/paintgl.h"
#include "paint/paintmem.h"
#include "paint/paintraster.h"
#include "paint/paintroll.h"
#include "paint/paintstate.h"
#include "paint/paintstrokehooks.h"
#include "paint/paintsurface.h"
#include "paint/painttransform.h"
#include "paint/paintzoom.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Turns a touch or a hover on the canvas into the action that the held keys, the open menu and the
// canvas mode call for. PaintCanvas handles the press: a recognised key state takes its own branch
// and returns, otherwise the menu's handler runs. PaintCanvasGhost handles the hover, renewing a
// stale reveal and choosing the cursor. Drags run as loops inside the handler, each pass reading
// the pointer through PickPenDown until the pen lifts. Work done elsewhere is reached through
// hooks, tested for null before use. PaintAutoMask stands apart and rewrites the mask buffer from
// a picture's luma.
PaintColour PaintAutoMaskColour[2] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
int PaintAutoGainNumericValue = 100;
void (*PaintFillAtPointerHook)() = nullptr;
void (*PaintAutoPaintHook)() = nullptr;

namespace {

// These are compared with the whole keyboard status, not tested as bits, so a combination needs
// its own value: 0x2004 is the R bit together with bit 4.
constexpr int KEY_CONTROL = 1, KEY_R = 0x2000, KEY_ALT_R = 0x2004, KEY_S = 0x4000,
              KEY_SPACE = 2097152;

// Besides giving the pen state, the read refreshes the pointer position and deltas that the drag
// loops work from. Call it once per pass, since a second call would replace the movement not yet
// used.
bool PickPenDown() {
    return PointerRead() > 0;
}

void StrokesNotAvailable(const char* what) {
    char text[96];
    std::snprintf(text, sizeof text, "%s: %s", what, PAINT_STROKES_NOT_AVAILABLE);
    MessageDisplay(0, text);
}

// The pixel under the pointer on the canvas the operator sees, in channel units of the depth.
PaintColour PixelUnderPointer() {
    // Two arrays because the pixel read fills bytes at 8 bits and words at the other depths.
    uint16_t words[4] = {};
    uint8_t bytes[4] = {};
    const bool eight = ClrGetBitPerChnl() == 8;
    PaintReadPixel(GL_FRONT, eight ? static_cast<void*>(bytes) : static_cast<void*>(words),
                   PointerX, PointerY);
    if (eight) return {bytes[0], bytes[1], bytes[2], bytes[3]};
    // Words carry 12-bit values in their upper bits, so 0xFFF0 becomes 4095.
    return {uint16_t(words[0] >> 4), uint16_t(words[1] >> 4), uint16_t(words[2] >> 4),
            uint16_t(words[3] >> 4)};
}

// The reveal is prepared again (now, or at the next touch) after the paint colour changed.
void PickColourChanged() {
    if (PaintMenu == PAINT_MENU_GEOMETRY) {
        if (PaintStrokeHook.updateStroke) PaintStrokeHook.updateStroke(38, 1, 1, 1);
    } else {
        PaintQueuePrepare();
    }
}

void PickColour() {
    // The former colour is kept before the first sample overwrites it. The loop samples before it
    // asks for the pen, so even a short tap picks a colour, and the place where the lift is seen
    // is not sampled. Alpha stays as it was, and the reveal is renewed once, after the drag.
    OldPaintColor = PaintColor;
    do {
        const PaintColour c = PixelUnderPointer();
        PaintColor.r = c.r, PaintColor.g = c.g, PaintColor.b = c.b;
    } while (PickPenDown());
    PickColourChanged();
}

// Takes two presses: the first marks the source, the second the place where it should appear. The
// offset is first minus second, so adding it to the second point gives the first.
void CloneOrigin(const PaintContext& c) {
    const int ox = PointerX, oy = PointerY;
    PointerWaitOff();
    CursorChange(8);
    PointerWaitOn();
    CursorChange(1);
    if (c.medium == PAINT_MEDIUM_CLONE) {
        // Screen distance becomes picture distance. At zoom 2, a source at 500 and a target at 440
        // give 60 / 2 = 30. Zero and negative zooms multiply by 2 - z instead, so at -1 a distance
        // of 20 gives 60. Both truncate toward zero.
        const float z = ViewingGetCurrentViewer() ? ViewingGetZoom() : 1.0f;
        if (z > 0) {
            CloneX = int16_t(std::trunc(float(ox - PointerX) / z));
            CloneY = int16_t(std::trunc(float(oy - PointerY) / z));
        } else {
            CloneX = int16_t(std::trunc((2 - z) * float(ox - PointerX)));
            CloneY = int16_t(std::trunc((2 - z) * float(oy - PointerY)));
        }
    } else {
        CloneX = int16_t(ox - PointerX);
        CloneY = int16_t(oy - PointerY);
    }
    if (PaintMenu == PAINT_MENU_GEOMETRY) {
        PointerWaitOff();
        if (PaintStrokeHook.updateStroke) PaintStrokeHook.updateStroke(41, 1, 1, 1);
        // Bit 1 is the control key. Waiting for its release keeps this same hold from being taken
        // as another clone pick.
        while (KeyboardCheckStatus() & 1)
            PointerWaitTime(10000);
        return;
    }
    // Preparing needs a context it may write to, and the caller's is const.
    PaintContext now = c;
    switch (PaintCanvasMode) {
    case 1:
        // The reveal depends on the offset just set, so it is made again before painting. The
        // second press is still down and runs straight on into the stroke.
        PaintMakePrepare(TILE_DUMMY, &now);
        PaintCanvasStroke(&now, PaintGetZPCanvas());
        break;
    case 2:
    case 3:
    case 4:
        PaintMakePrepare(TILE_DUMMY, &now);
        // In these modes the second press only places the target. Waiting for the lift keeps it
        // from also starting a shape, an automatic paint or a fill.
        PointerWaitOff();
        break;
    default:
        break;
    }
}

void ControlPick(const PaintContext& c) {
    switch (c.medium) {
    case PAINT_MEDIUM_SOLID:
    case PAINT_MEDIUM_WASH:
    case PAINT_MEDIUM_SHADE:
        PickColour();
        break;
    case PAINT_MEDIUM_CLONE:
    case PAINT_MEDIUM_RECURSIVE_CLONE:
        CloneOrigin(c);
        break;
    case PAINT_MEDIUM_STAMP:
        CursorChange(1);
        StrokesNotAvailable("Stamp");
        PointerWaitOff();
        break;
    default:
        break;
    }
}

void BrushSizeDrag() {
    while (PickPenDown()) {
        // Sideways movement changes the size one unit per pixel, so 20 moved by 5 becomes 25, held
        // within the control's limits. Passes without such movement are skipped to spare the
        // cursor a needless redraw.
        if (PointerDeltaX == 0) continue;
        // The cursor comes off before the size changes and goes back on afterwards, so removal
        // still meets the size it was drawn with.
        RemovePaintCursor();
        BrushSizeNumeric.value = std::clamp(BrushSizeNumeric.value + PointerDeltaX,
                                            BrushSizeNumeric.minimum, BrushSizeNumeric.maximum);
        DrawPaintCursor();
        PaintSetRate(BrushSizeNumeric.value, BrushRateNumeric.value);
        PaintScissorCanvas(-1, 1);
    }
}

void Regeneration() {
    CursorChange(0);
    // The flag flips even without a hook; the hook gets its address after the change.
    paintGeometryRegen = !paintGeometryRegen;
    if (PaintStrokeHook.updateGeometry) PaintStrokeHook.updateGeometry(&paintGeometryRegen);
}

} // namespace

void PaintCanvas() {
    PaintContext c;
    PaintGetContext(&c);
    switch (KeyboardCheckStatus()) {
    case KEY_CONTROL:
        ControlPick(c);
        return;
    case KEY_R:
        if (PaintMenu == PAINT_MENU_RASTER) {
            RemovePaintCursor();
            CursorChange(27);
            p_rollDrag();
        } else if (PaintMenu == PAINT_MENU_GEOMETRY || PaintMenu == 2) {
            Regeneration();
        }
        return;
    case KEY_ALT_R:
        PaintResetRollFrame();
        return;
    case KEY_S:
        BrushSizeDrag();
        return;
    case KEY_SPACE:
        PaintPanInteractive(0, 1);
        return;
    // Key states not listed above fall through to normal painting. M alone is one of them.
    default:
        break;
    }
    // Noted before the menu's handler can draw anything.
    SaveBuffersMaskMode = MaskMode;
    switch (PaintMenu) {
    case PAINT_MENU_RASTER:
        p_paintRasterPick(&c);
        break;
    case PAINT_MENU_GEOMETRY:
        p_paintGeometryPick();
        break;
    case PAINT_MENU_LIBRARY:
        p_dragCropBox();
        break;
    default:
        break;
    }
}

void p_paintRasterPick(const PaintContext* context) {
    // A view shrunk below full size takes no raster action at all, the roll drag included.
    if (ViewingGetAppliedZoom() < 1.0f) return;
    switch (PaintCanvasMode) {
    case 1:
        // A colour pick may only have queued a new reveal, so it is made here, before the stroke
        // can use it.
        PaintPrepareIfDirty(context);
        PaintCanvasStroke(context, PaintGetZPCanvas());
        break;
    case 2:
        PaintPrepareIfDirty(context);
        switch (PaintCanvasGeomMode) {
        case 0:
            p_paintLineShape();
            break;
        case 1:
            p_paintRectShape();
            break;
        case 2:
            p_paintCircleShape();
            break;
        case 3:
            p_paintTriangleShape();
            break;
        default:
            p_paintNoShape();
            break;
        }
        break;
    case 3:
        if (PaintAutoPaintHook)
            PaintAutoPaintHook();
        else
            StrokesNotAvailable("Auto paint");
        break;
    case 4:
        if (PaintFillAtPointerHook)
            PaintFillAtPointerHook();
        else
            StrokesNotAvailable("Fill");
        break;
    case 5:
        p_rollDrag();
        break;
    default:
        break;
    }
    if (PaintSurfaceIsOpen()) {
        const Rect* z = PaintGetZPCanvas();
        PaintSurfacePresent(z->x1, z->y1, z->x2, z->y2);
    }
    // What the press drew into the front buffer (a fill's canvas, a shape, the surface shown)
    // is on the screen when the press is done, not whenever some other drawing next flushes.
    if (GraphicsInitFlag) glFlush();
}

void p_paintGeometryPick() {
    const auto& h = PaintStrokeHook;
    // A set edit type wins over the geometry type: the touch then changes existing strokes and
    // adds none.
    if (paintGeometryEditType != 0) {
        if (h.modifyOneGeometry)
            h.modifyOneGeometry(&paintStrokes, paintGeometryEditType);
        else
            StrokesNotAvailable("Geometry");
        return;
    }
    void (*add)() = nullptr;
    switch (paintGeometryType) {
    case 0:
        add = h.addRectangle;
        break;
    case 1:
        add = h.addCircle;
        break;
    case 2:
        add = h.addEllipse;
        break;
    case 3:
        // Fill and polygon hooks take arguments and cannot go through add, so they are called at
        // once. When null, add stays null and the message below is shown.
        if (h.addFill) return h.addFill(0, 3);
        break;
    case 4:
        add = h.addTriangle;
        break;
    case 5:
        if (h.addPolygon) return h.addPolygon(0, 5);
        break;
    case 6:
        add = h.addPaste;
        break;
    case 7:
        add = h.addText;
        break;
    case 8:
        add = h.addLine;
        break;
    default:
        std::printf("Paint Graphics : unknown type %d\n", paintGeometryType);
        return;
    }
    if (add)
        add();
    else
        StrokesNotAvailable("Geometry");
}

void p_dragCropBox() {
    const Rect canvas = *PaintGetZPCanvas();
    const int ax = PointerX, ay = PointerY;
    // These are references to the crop controls, so the drag writes straight into them. Values
    // count from the canvas corner, and box adds that corner back for the screen.
    auto& l = PaintCropLeftNumeric.value;
    auto& r = PaintCropRightNumeric.value;
    auto& b = PaintCropBottomNumeric.value;
    auto& t = PaintCropTopNumeric.value;
    l = r = ax - canvas.x1;
    b = t = ay - canvas.y1;
    auto box = [&](int colour) {
        GraphicsOverlayBox(colour, canvas.x1 + l, canvas.y1 + b, canvas.x1 + r, canvas.y1 + t);
    };
    box(3);
    while (PickPenDown()) {
        if (PointerDeltaX == 0 && PointerDeltaY == 0) continue;
        // The old outline is erased while the controls still hold its corners; changing them first
        // would leave it on the screen. With the canvas at 100, an anchor at 300 and the pointer
        // at 250, left becomes 150 and right 200.
        box(0);
        l = std::min<int>(ax, PointerX) - canvas.x1;
        r = std::max<int>(ax, PointerX) - canvas.x1;
        b = std::min<int>(ay, PointerY) - canvas.y1;
        t = std::max<int>(ay, PointerY) - canvas.y1;
        box(3);
    }
    if (l > r) std::swap(l, r);
    if (b > t) std::swap(b, t);
    box(0);
    // Limits are applied only after the last erase, which needs the corners as drawn. The edges
    // are inclusive, so the highest are width - 1 and height - 1.
    l = std::max(l, 0);
    b = std::max(b, 0);
    t = std::min(t, FrameHeight - 1);
    r = std::min(r, FrameWidth - 1);
    MenuReDraw = 1;
}

void PaintCanvasGhost() {
    PaintContext c;
    PaintGetContext(&c);
    // Hovering already makes a queued reveal, so the next touch need not wait for it.
    PaintPrepareIfDirty(&c);
    PaintScissorCanvas(-1, 1);
    switch (KeyboardCheckStatus()) {
    case KEY_CONTROL:
        RemovePaintCursor();
        CursorChange(
            c.medium == PAINT_MEDIUM_CLONE || c.medium == PAINT_MEDIUM_RECURSIVE_CLONE ? 8 : 10);
        return;
    case KEY_R:
        if (PaintMenu == PAINT_MENU_RASTER) {
            RemovePaintCursor();
            CursorChange(27);
            // In the raster menu, R starts the roll from the hover itself, without a press on the
            // canvas.
            p_rollDrag();
        }
        return;
    case KEY_ALT_R:
        return;
    case KEY_SPACE:
        RemovePaintCursor();
        CursorChange(14);
        return;
    default:
        break;
    }
    // Geometry gets a pointer shape only; returning here skips the brush cursor drawn at the end.
    if (PaintMenu == PAINT_MENU_GEOMETRY) {
        CursorChange(25);
        return;
    }
    switch (PaintCanvasMode) {
    case 1:
        CursorChange(11);
        break;
    case 2:
        CursorChange(28);
        break;
    case 3:
        CursorChange(29);
        break;
    case 4:
        CursorChange(26);
        break;
    case 5:
        CursorChange(27);
        break;
    default:
        break;
    }
    DrawPaintCursor();
}

int PaintCanvasNotify(int reason) {
    if (reason == 0) PaintCanvasGhost();
    return 0;
}

int p_menuGhostOffCanvas(int) {
    RemovePaintCursor();
    CursorChange(1);
    return 0;
}

int PaintAutoMask() {
    int y1, u, v, y2;
    const PaintColour a = PaintAutoMaskColour[0], b = PaintAutoMaskColour[1];
    // Only luma matters here; u and v are overwritten by the second call and not used.
    IP_RGB_to_YUV_Pixel(a.r, a.g, a.b, &y1, &u, &v);
    IP_RGB_to_YUV_Pixel(b.r, b.g, b.b, &y2, &u, &v);
    float low = float(y1), high = float(y2);
    // The order of the two colours sets the direction. Lumas 200 and 50 become low 50 and high
    // 200, and the finished matte is turned negative.
    const bool invert = high < low;
    if (invert) std::swap(low, high);
    // Brings the buffers up to date before one of them is read as the source.
    PaintSaveBuffers();
    PaintBuffer* source = PaintDestinationPBuf;
    switch (BrushColorSource) {
    case PAINT_SOURCE_FRONT:
        source = PaintFrontPBuf;
        break;
    case PAINT_SOURCE_BACK:
        source = PaintBackPBuf;
        break;
    case PAINT_SOURCE_SAVE:
        source = PaintSavePBuf;
        break;
    default:
        break;
    }
    if (!source || !PaintMaskPBuf) {
        MessageDisplay(0, "No picture or mask to build from: auto mask refused");
        return 0;
    }
    PaintBuffer* temp = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    if (!temp) {
        MessageDisplay(0, "No paint work buffer free: auto mask refused");
        return 0;
    }
    // The undo copy comes after both refusals, so a refused call leaves the undo mask and the mask
    // alone.
    if (PaintUndoMaskPBuf) p_bufcpy(PaintUndoMaskPBuf, PaintMaskPBuf);
    // A source not in memory is locked just for the copy. The flag makes sure that only a lock
    // taken here is released.
    const bool locked = PaintIsBufferInMemory(source) == 0;
    if (locked) PaintLockBuffer(source);
    p_bufcpy(temp, source);
    if (locked) PaintUnlockBuffer(source);
    // The matte works on RGB, so where RGBA pixels have another size the work copy is converted
    // first, leaving the source picture untouched.
    const bool differ = ClrGetBytePerPixel(CLR_FMT_RGB) != ClrGetBytePerPixel(CLR_FMT_RGBA);
    if (differ) IP_FormatChange_Buffer(temp->Fh.buffer, CLR_FMT_RGBA, temp->Fh.buffer, CLR_FMT_RGB);
    IP_AutoMatte(temp->Fh.buffer, PaintMaskPBuf->Fh.buffer, CLR_FMT_RGB, low, high,
                 float(PaintAutoGainNumericValue));
    if (invert) {
        FrameHeader fh;
        FrameHeaderInit(&fh, PaintMaskPBuf->Fh.buffer, CLR_FMT_RGB, ClrGetBitPerChnl(), FrameWidth,
                        FrameHeight);
        // The negative is made in place while the mask still has the RGB layout that this header
        // describes, so it must come before the conversion back.
        IP_Negative_BufferFH(&fh, &fh);
    }
    if (differ) {
        // Going back to RGBA makes pixels larger, and doing that in place would overwrite pixels
        // not yet read. The work buffer therefore holds the RGB matte as the source.
        std::memcpy(temp->Fh.buffer, PaintMaskPBuf->Fh.buffer, size_t(FrameByteSize));
        IP_FormatChange_Buffer(temp->Fh.buffer, CLR_FMT_RGB, PaintMaskPBuf->Fh.buffer,
                               CLR_FMT_RGBA);
    }
    PaintReleaseBuffer(temp);
    if (PaintMenu == PAINT_MENU_GEOMETRY) {
        if (PaintStrokeHook.displayGeometry)
            PaintStrokeHook.displayGeometry(paintGeometryRegen == 1 ? 2 : paintGeometryDisplayType,
                                            TILE_DUMMY, 1);
    } else {
        PaintContext c;
        PaintGetContext(&c);
        // The reveal was prepared with the old mask, so it is made again at once.
        PaintMakePrepare(TILE_DUMMY, &c);
    }
    MaskModified = 1;
    return 1;
}
