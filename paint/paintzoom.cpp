// Zoom, pan, save and restore, preview.
#include "paint/paintzoom.h"

#include "base/message.h"
#include "display/graphics.h"
#include "display/pointer.h"
#include "display/tiling.h"
#include "display/viewer.h"
#include "display/xgraphics.h"
#include "display/xgraphics_events.h"
#include "frames/framesinit.h"
#include "ip/ipcopy.h"
#include "ip/iponeimg.h"
#include "menu/cursor.h"
#include "menu/keyboard.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "paint/paintbuf.h"
#include "paint/paintcanvas.h"
#include "paint/paintfilltool.h"
#include "paint/paintflow.h"
#include "paint/paintframes.h"
#include "paint/paintgl.h"
#include "paint/paintmem.h"
#include "paint/paintmenu.h"
#include "paint/paintmodes.h"
#include "paint/paintpage.h"
#include "paint/paintroster.h"
#include "paint/paintstate.h"
#include "paint/paintstrokehooks.h"
#include "paint/paintview.h"

#include <GL/gl.h>

#include <cassert>
#include <initializer_list>

// Moves the view over the paint canvas, copies the picture or mask to and from the save buffers,
// and shows a chosen buffer on the canvas for a moment. Zoom and pan follow one order: painting on
// the screen is read back with PaintSaveBuffers, the view changes, and PaintRefreshCanvas rebuilds
// the tiles, the prepared buffers and the screen. Geometry mode skips that read-back. MaskMode
// decides whether save, restore and preview work on the mask or on the picture.
void (*PaintDdrStartPreviewHook)() = nullptr;

namespace {

bool ZoomInGeometry() {
    return PaintMenu == PAINT_MENU_GEOMETRY;
}

// The viewer is asked for last, so that call is not made until graphics are up and paint is
// active.
bool Canvas() {
    return GraphicsInitFlag && PaintActive && ViewingGetCurrentViewer();
}

void ZoomRedrawMenus() {
    if (GraphicsInitFlag) MenuDisplay();
}

// Brings the display up to date after a restore in one of three ways. Geometry mode redraws
// through the optional hook, with display type 2 in place of the current one when
// paintGeometryRegen is 1. With a canvas on the screen the prepare is done at once; without one it
// is queued.
void ZoomRedrawOrPrepare() {
    if (ZoomInGeometry()) {
        if (PaintStrokeHook.displayGeometry)
            PaintStrokeHook.displayGeometry(paintGeometryRegen == 1 ? 2 : paintGeometryDisplayType,
                                            -1, 1);
        ZoomRedrawMenus();
    } else if (Canvas()) {
        PaintContext c;
        PaintGetContext(&c);
        PaintMakePrepare(-1, &c);
    } else {
        PaintQueuePrepare();
    }
}

// The mask made grey in place: its red copied into green and blue.
void GreyMask(PaintBuffer* mask) {
    if (mask && mask->Fh.buffer)
        IP_CopyChannel_Buffer(mask->Fh.buffer, CLR_FMT_RGBA, 1, mask->Fh.buffer, CLR_FMT_RGBA, 6);
}

// Copies source into a save buffer (brought into memory first).
bool IntoSave(PaintBuffer* save, PaintBuffer* source) {
    if (!save || !source || !source->Fh.buffer) return false;
    const int locked = PaintLockBuffer(save);
    // Tested after the lock, since a save buffer may have no pixels until the lock brings them in.
    // If it still has none, nothing is copied and the result is false.
    const bool ok = save->Fh.buffer != nullptr;
    if (ok) p_bufcpy(save, source);
    if (locked) PaintUnlockBuffer(save);
    return ok;
}

// Shared body of the three zoom commands. With home set, delta is ignored; otherwise it is added
// to the current zoom, so 2.0 with a delta of -1.0 asks for 1.0.
void Zoom(float delta, bool home) {
    if (!Canvas()) return;
    RemovePaintCursor();
    // Read back while the old zoom and pan still hold, because the pixels on the screen lie where
    // that view put them.
    if (!ZoomInGeometry()) PaintSaveBuffers();
    VuRecord* vu = ViewingGetVu();
    if (home)
        ViewingZoomHome(0);
    else
        VuSetZoom(vu, VuGetZoom(vu) + delta);
    PaintRefreshCanvas();
    p_setCursorColour();
    DrawPaintCursor();
}

} // namespace

// The order matters: PaintScreen runs before the canvas rectangle is fetched, the tiles are set up
// from that rectangle, and the redraw comes after both.
void PaintRefreshCanvas() {
    if (!Canvas()) return;
    p_redrawGridAndGuides();
    PaintScreen(0, 0);
    const Rect zp = *PaintGetZPCanvas();
    TileInitScreen(&zp, FrameWidth, FrameHeight, 1);
    if (!ZoomInGeometry()) {
        PaintContext c;
        PaintGetContext(&c);
        PaintMakePrepare(-1, &c);
    }
    PaintDoRedrawCanvas();
    glFlush();
}

void PaintZoomIn() {
    Zoom(1.0f, false);
}
void PaintZoomOut() {
    Zoom(-1.0f, false);
}
void PaintZoomHome() {
    Zoom(0.0f, true);
}

int PaintPanInteractive(int waitForPress, int redrawMenus) {
    if (!Canvas()) return 0;
    VuRecord* vu = ViewingGetVu();
    CursorChange(14);
    const int enabled = PaintGetCursorEnable();
    RemovePaintCursor();
    PaintSetCursorEnable(0);
    if (!ZoomInGeometry()) PaintSaveBuffers();
    // Colour mask and scissor change just below, so the state is pushed here and popped on both
    // ways out from this point.
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT | GL_PIXEL_MODE_BIT);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    PaintScissorCanvas(-1, 1);
    PaintBuffer* picture = PaintDestinationPBuf;
    PaintBuffer* temp = nullptr;
    // While a mask is drawn, the drag shows picture and mask combined. Building that once in a
    // work buffer leaves a single buffer to draw for each pen move.
    if (MaskMode == PAINT_MASK_DRAW) {
        temp = PaintGetLockedBuffer(PAINT_BUF_FRAME);
        if (!temp) {
            // Nothing to drag: the pan is refused rather than drawing through nothing.
            MessageDisplay(PAINT_MSG_REFUSED, "no work buffer for the pan");
            glPopAttrib();
            PaintSetCursorEnable(enabled);
            return 0;
        }
        const float zoom = VuGetZoom(vu), x = VuGetXPan(vu), y = VuGetYPan(vu);
        // The combination is made at zoom 1 and pan 0, then the operator's view is put back.
        // PaintScreen runs after each change so that drawing follows the view just set.
        VuSetZoom(vu, 1.0f);
        VuSetPan(vu, 0.0f, 0.0f);
        PaintScreen(0, 0);
        PaintMakeDestMaskBuffer(PaintDestinationPBuf, temp, PaintMaskPBuf, MaskColor);
        VuSetZoom(vu, zoom);
        VuSetPan(vu, x, y);
        PaintScreen(0, 0);
        picture = temp;
    }
    auto finish = [&](int result) {
        if (temp) PaintReleaseBuffer(temp);
        PaintRefreshCanvas();
        if (redrawMenus) ZoomRedrawMenus();
        PaintSetCursorEnable(enabled);
        DrawPaintCursor();
        glPopAttrib();
        return result;
    };
    if (waitForPress == 1) PointerWaitOn();
    // One turn is one drag. If the space key is still down when the pen lifts, the loop waits for
    // another press and drags on from the pan reached.
    do {
        const float startX = float(int(VuGetXPan(vu))), startY = float(int(VuGetYPan(vu)));
        const int penX = PointerX, penY = PointerY;
        while (PointerRead() > 0) {
            // Leaving the canvas ends the pan with 0, which also stops the loop in PaintPan.
            if (!ViewingInside(float(PointerX), float(PointerY))) return finish(0);
            if (PointerDeltaX == 0 && PointerDeltaY == 0) continue;
            // The pan comes from the whole distance since the press, not from summed steps, so a
            // missed reading causes no drift. With a start of 40 and the pen moved from 300 to
            // 325, it becomes 65.
            VuSetPan(vu, startX + float(PointerX - penX), startY + float(PointerY - penY));
            PaintScreen(0, 0);
            PaintDisplayCanvas(picture, GL_BACK, -1, 1);
            p_redrawGridAndGuides();
            swapbuffers();
        }
    } while ((KeyboardCheckStatus() & KEYSTATUS_SPACE) && PointerWaitOn() >= 0);
    return finish(1);
}

void PaintPan() {
    if (!Canvas()) return;
    // Kept here because PaintPanInteractive sets cursor 14 and does not put the old one back.
    const int glyph = CursorCurrent;
    CursorChange(14);
    if (!ZoomInGeometry()) PaintSaveBuffers();
    while (PaintPanInteractive(1, 1)) {
    }
    CursorChange(glyph);
}

int PaintZoomPanWhileCreating() {
    if (!GraphicsInitFlag) return 0;
    auto handle = [](int key) {
        CursorChange(0);
        p_paintKeyEvent(key);
        // Holds until the key is released, so one press gives one action however long it lasts.
        while (getbutton(key)) {
        }
        return 1;
    };
    const bool control = getbutton(3) || getbutton(145);
    if (control) {
        if (getbutton(6) || getbutton(5)) {
            // The first key found down wins, so the list order settles which one acts when several
            // are held.
            for (int key : {73, 80, 81, 74})
                if (getbutton(key)) return handle(key);
            return 0;
        }
        for (int key : {81, 74, 162})
            if (getbutton(key)) return handle(key);
        return 0;
    }
    if (getbutton(83)) {
        PaintPanInteractive(0, 1);
        // The key counts as used even when the pan itself returned 0.
        return 1;
    }
    return 0;
}

// altAlone swaps the two save buffers, so a mask can go into the picture's buffer and a picture
// into the mask's.
int PaintSaveCanvas(int altAlone) {
    PaintSaveBuffers();
    if (MaskMode == PAINT_MASK_DRAW) {
        // Greys the live mask in place, not a copy, so the mask in use changes too.
        GreyMask(PaintMaskPBuf);
        return IntoSave(altAlone ? PaintSavePBuf : PaintMaskSavePBuf, PaintMaskPBuf) ? 1 : 0;
    }
    return IntoSave(altAlone ? PaintMaskSavePBuf : PaintSavePBuf, PaintDestinationPBuf) ? 1 : 0;
}

int PaintRestoreCanvas(int altAlone) {
    if (MaskMode == PAINT_MASK_OFF || MaskMode == PAINT_MASK_USE) {
        // The same choice as in PaintSaveCanvas, so a save and a restore with equal altAlone and
        // mask mode meet in one buffer.
        PaintBuffer* source = altAlone ? PaintMaskSavePBuf : PaintSavePBuf;
        if (!source || !PaintDestinationPBuf) return 0;
        PaintUpdateUndo(PaintDestinationPBuf);
        const int locked = PaintLockBuffer(source);
        if (!source->Fh.buffer) {
            MessageDisplay(PAINT_MSG_REFUSED, "the save picture cannot be read");
            return 0;
        }
        p_bufcpy(PaintDestinationPBuf, source);
        if (locked) PaintUnlockBuffer(source);
        ScreenModified = 0;
        CanvasModified = 1;
    } else if (MaskMode == PAINT_MASK_DRAW) {
        PaintBuffer* source = altAlone ? PaintSavePBuf : PaintMaskSavePBuf;
        if (!source || !PaintMaskPBuf) return 0;
        PaintBuffer* temp = PaintGetLockedBuffer(PAINT_BUF_FRAME);
        if (!temp) {
            MessageDisplay(PAINT_MSG_REFUSED, "no work buffer to restore the mask");
            return 0;
        }
        const int locked = PaintLockBuffer(source);
        if (!source->Fh.buffer) {
            PaintReleaseBuffer(temp);
            MessageDisplay(PAINT_MSG_REFUSED, "the saved mask cannot be read");
            return 0;
        }
        // Taken after the checks above, so a refused restore leaves the mask's undo alone, and
        // before the copy overwrites the mask.
        PaintUpdateMaskUndo(PaintMaskPBuf);
        // The monochrome version is made in the work buffer, so the save buffer keeps its content
        // even when it holds a colour picture.
        IP_Monochrome_BufferFH(&source->Fh, &temp->Fh);
        p_bufcpy(PaintMaskPBuf, temp);
        PaintReleaseBuffer(temp);
        if (locked) PaintUnlockBuffer(source);
        ScreenModified = 0;
        MaskModified = 1;
    } else {
        return 0;
    }
    ZoomRedrawOrPrepare();
    return 1;
}

int PaintPreviewBuffer(int waitMode, int key, int source) {
    if (!Canvas()) return 0;
    const bool draw = MaskMode == PAINT_MASK_DRAW;
    PaintBuffer* picture = nullptr;
    switch (source) {
    // While a mask is drawn, sources 0 to 2 all show the mask and 3 shows the saved mask.
    case 0:
        picture = draw ? PaintMaskPBuf : PaintDestinationPBuf;
        break;
    case 1:
        picture = draw ? PaintMaskPBuf : PaintFrontPBuf;
        break;
    case 2:
        picture = draw ? PaintMaskPBuf : PaintBackPBuf;
        break;
    case 3:
        picture = draw ? PaintMaskSavePBuf : PaintSavePBuf;
        break;
    case 4:
        picture = PaintMaskPBuf;
        break;
    default:
        assert(!"0");
        return 0;
    }
    if (!picture) return 0;
    PaintBuffer* saved = PaintGetWideBuffer();
    if (!saved) {
        MessageDisplay(PAINT_MSG_REFUSED, "no work buffer for the preview");
        return 0;
    }
    CursorChange(0);
    PaintSaveBuffers();
    glPushAttrib(GL_COLOR_BUFFER_BIT);
    // Blending is off and all four channels are writable, so the kept pixels go back exactly as
    // they were read.
    glDisable(GL_BLEND);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const Rect canvas = *PaintGetZPCanvas();
    PaintReadVerbatim(GL_BACK, saved, &canvas);
    if (source == 4) GreyMask(PaintMaskPBuf);
    const int locked = PaintLockBuffer(picture);
    if (picture->Fh.buffer) {
        if (!draw) {
            PaintDisplayCanvas(picture, GL_BACK, -1, 1);
        } else {
            PaintDisplayCanvas(PaintDestinationPBuf, GL_BACK, -1, 1);
            PaintOverlayMask(picture, 1, MaskColor, PaintMaskTransparencyValue, GL_BACK);
        }
    }
    if (locked) PaintUnlockBuffer(picture);
    // Shows the preview and moves the old front picture to the back. The second swap returns it
    // without a redraw, which relies on swapbuffers exchanging the two buffers.
    swapbuffers();
    CursorChange(1);
    if (waitMode == 1)
        PointerWaitOff();
    else
        while (getbutton(key)) {
        }
    swapbuffers();
    // The preview now lies in the back buffer, and the kept pixels replace it there.
    PaintDisplayVerbatim(saved, GL_BACK, &canvas);
    PaintReleaseBuffer(saved);
    glPopAttrib();
    return 1;
}

void PaintMenuPreviewBuffer() {
    PaintPreviewBuffer(1, 0, BrushColorUISource);
}

void PaintPreviewFromDdr() {
    if (!PaintDdrStartPreviewHook) {
        MessageDisplay(PAINT_MSG_NOT_AVAILABLE, "Disk recorder preview");
        return;
    }
    // A frame that could not be saved cancels the preview before the hook runs.
    if (!PaintSaveCurrentFrame()) return;
    PaintDdrStartPreviewHook();
}
