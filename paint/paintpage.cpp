// The paint page's menu operations and their table: select and same, the clip-mode chooser, the
// canvas, the frame numerics, stepping, play and scrub, undo, the end variants and the keys.
#include "paint/paintpage.h"

#include "base/error.h"
#include "base/library.h"
#include "base/log.h"
#include "base/message.h"
#include "display/displayhooks.h"
#include "display/graphics.h"
#include "display/kqgl.h"
#include "display/pointer.h"
#include "display/tiling.h"
#include "display/viewer.h"
#include "display/xgraphics.h"
#include "display/xgraphics_events.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "menu/cursor.h"
#include "menu/keyboard.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "paint/paintbrush.h"
#include "paint/paintbuf.h"
#include "paint/paintcanvas.h"
#include "paint/paintconfig.h"
#include "paint/paintdab.h"
#include "paint/paintflip.h"
#include "paint/paintflow.h"
#include "paint/paintframes.h"
#include "paint/paintgl.h"
#include "paint/paintmem.h"
#include "paint/paintmenu.h"
#include "paint/paintmodes.h"
#include "paint/paintraster.h"
#include "paint/paintroll.h"
#include "paint/paintroster.h"
#include "paint/paintsettings.h"
#include "paint/paintstate.h"
#include "paint/paintstrokehooks.h"
#include "paint/paintswap.h"
#include "paint/painttransform.h"
#include "paint/paintview.h"
#include "paint/paintzoom.h"
#include "reels/clipnames.h"
#include "reels/clipselect.h"
#include "reels/clipsets.h"
#include "reels/reels.h"
#include "reels/roles.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Runs a paint session from the menus: it enters on a chosen set of clips, moves between frames,
// answers keys and gives the shared display state back on leaving. Menu rows lead to small
// handlers that mostly test that the session is active and then call the engine. Starting installs
// hooks, buffers and a tiling that ending must undo, so the two routines have to be kept in step.
// Frame movement follows one pattern: save the painted frame, show quick destination-only pictures
// if needed, then do a full load through PaintGotoFrame. Much of it also runs without a screen,
// with drawing and pen calls skipped.
#define PHASED(f) reinterpret_cast<void (*)()>(static_cast<void (*)(int)>(f))

namespace {

constexpr uint32_t kButton = MENU_FN_REDRAW_ITEM | MENU_FN_REDRAW_PAGE | MENU_FN_TITLE;
constexpr uint32_t kValue = MENU_FN_EDIT | MENU_FN_TITLE | MENU_FN_REDRAW_ITEM | MENU_FN_FORMAT;
constexpr uint32_t kGroup = MENU_FN_SET | MENU_FN_TITLE | MENU_FN_REDRAW_PAGE;
constexpr uint32_t kWidget = MENU_FN_WAIT_RELEASE | MENU_FN_REDRAW_ITEM | MENU_FN_TITLE;
constexpr uint32_t kStep = kButton | MENU_FN_REPEAT;

// These index the key table that getbutton reads and are not characters, so they belong in
// p_paintKeyEvent and not in p_paintKeyInput.
constexpr int KEY_LEFT_ARROW = 73, KEY_RIGHT_ARROW = 80, KEY_UP_ARROW = 81, KEY_DOWN_ARROW = 74,
              KEY_HOME = 162, KEY_END = 164, KEY_T = 25, KEY_F1 = 146;

// Taken from the display hooks by PaintStart and put back by PaintEndVariant.
void (*SavedCursorFunction)() = nullptr;
TileLayout TilesBefore; // the tiling the page found at its start

// Stricter than GraphicsInitFlag alone: canvas drawing also needs the viewer, while menu, pointer
// and key calls need only the flag.
bool Graphics() {
    return GraphicsInitFlag && PaintViewer;
}

bool PenDown() {
    return PointerRead() > 0;
}

// Shows the destination picture of the current frame only (while stepping or playing with the
// pen down): one read, one draw.
void QuickShow() {
    // The read overwrites the destination buffer, so callers must have saved the painted frame
    // first. The other buffers still hold the earlier frame until PaintGotoFrame reloads them.
    if (!Graphics() || !PaintDestinationPBuf) return;
    PaintLoadDestFrame(PaintFrameNumeric.value, PaintDestinationPBuf, CLR_FMT_RGBA);
    glPushAttrib(GL_COLOR_BUFFER_BIT);
    PaintScreen(0, 0);
    PaintDisplayCanvas(PaintDestinationPBuf, GL_FRONT, TILE_DUMMY, 1);
    glPopAttrib();
    glFlush();
}

// The log keeps which framestore frames a painted clip ended with.
void LogClip(const char* role, const ClipRecord* clip) {
    if (!clip) return;
    std::string frames;
    for (int i = 0; i < clip->Frames; i++)
        frames += " " + std::to_string(clip->table[i].No);
    Log("PAINT      : %s clip of %d frames:%s\n", role, int(clip->Frames), frames.c_str());
}

void Redisplay() {
    if (GraphicsInitFlag) MenuDisplay();
}

// The canvas and the tiles over the paint viewer's current image.
void UseViewer() {
    if (!Graphics()) return;
    ViewingSetViewer(PaintViewer, IP_Buffer, int(FrameBufferSize));
    ViewingKeyboardSet(p_paintKeyInput, p_paintKeyEvent);
    PaintScreen(0, 0);
    const Rect zp = *PaintGetZPCanvas();
    TileInitScreen(&zp, FrameWidth, FrameHeight, 1);
}

void Select() {
    // The selection is saved under its mode before the start, which is what lets Same bring it
    // back later. A failed selection raises an error, so PaintStart is not meant to run without
    // clips in their roles.
    const int mode = PaintClipSelect;
    PaintSelectMask = int16_t(PaintClipSelectMaskOf(mode));
    if (!ClipSelect(PaintSelectMask, CLIP_SELECT_KEEP_CURSOR)) ErrorAbort();
    ClipSetSave(&PaintClipSets[mode]);
    PaintStart();
}

// The clips each clip mode picked last, kept from one run to the next.
const bool PaintClipSetsKept = [] {
    // The constant exists so that this runs during static initialisation, before any page is
    // opened. Each mode is registered under its own name, mode 0 as "paint 1".
    static const char* const names[PAINT_CLIP_MODES] = {"paint 1", "paint 2", "paint 3", "paint 4",
                                                        "paint 5"};
    for (int mode = 0; mode < PAINT_CLIP_MODES; ++mode)
        ClipSetKeep(&PaintClipSets[mode], names[mode]);
    return true;
}();

void Same() {
    const int mode = PaintClipSelect;
    // Minus one marks that the clips came from a saved set and not from a role mask.
    // PaintClipSelectChange tests for it and then doesn't ask for a fresh selection.
    PaintSelectMask = -1;
    if (!ClipSetSame(&PaintClipSets[mode], true, CLIP_SELECT_KEEP_CURSOR)) ErrorAbort();
    PaintStart();
}

void End() {
    // One handler serves all the end buttons: an item flagged with its own value passes that as
    // the variant, and any other caller gets 0, the normal end.
    const int variant =
        PickItem && (PickItem->flags & MENU_ITEM_OWN_VALUE) ? PickItem->ownValue : 0;
    // A refused confirmation keeps the page and its menu up. The menu is popped only after the
    // session has really ended, and only if there is one on the stack.
    if (!PaintEndVariant(variant)) return;
    if (GraphicsInitFlag && MenuStackPointer > 0) PushMenu(-1);
}

void Undo() {
    if (!PaintActive) return;
    const int glyph = CursorCurrent;
    CursorChange(0);
    PaintUndo();
    CursorChange(glyph);
}

// One frame a press; held, the menus repeat the step at their steady rate. The log keeps the
// frame each step reached.
void StepForward() {
    if (!PaintActive) return;
    PaintStepForward();
    Log("PAINT      : frame %d of %d\n", PaintFrameNumeric.value, PaintFramesNumeric.value);
}
void StepBackward() {
    if (!PaintActive) return;
    PaintStepBackward();
    Log("PAINT      : frame %d of %d\n", PaintFrameNumeric.value, PaintFramesNumeric.value);
}
void First() {
    if (PaintActive) PaintFirst();
}
void Last() {
    if (PaintActive) PaintLast();
}
void Forward() {
    if (PaintActive) PaintPlay(1);
}
void Backward() {
    if (PaintActive) PaintPlay(-1);
}

void FrameChanged(int phase) {
    // Phases 0 and 1 are ignored, so an edit in progress doesn't load a frame for each
    // intermediate value. The numeric already holds the new number when this runs.
    if (!PaintActive || phase < 2) return;
    PaintGotoFrame(PaintFrameNumeric.value);
}

void FramesChanged(int phase) {
    PaintFramesChanged(phase);
}

void TimeLine() {
    // The picked item's own position and width define the strip, so the mapping from pen to frame
    // follows the button wherever the menu places it.
    if (PaintActive && PickItem) PaintScrub(PickItem->x, PickItem->width);
}

void TimeLineDraw() {
    if (!GraphicsInitFlag) return;
    const int x = PaintTimeLineMarkerX(PaintFrameNumeric.value, PaintFramesNumeric.value,
                                       ButtonCanvasLeft, ButtonCanvasRight);
    glColor3f(1, 1, 0);
    glRecti(ButtonCanvasLeft + x, ButtonCanvasBottom, ButtonCanvasLeft + x + 5,
            ButtonCanvasTop + 1);
}

void CanvasDraw() {
    if (!PaintActive || !Graphics()) return;
    // Redrawing the canvas may change the viewport and both matrices, so they are saved around it
    // for the menu drawing that follows. The transform bit also brings back the matrix mode, which
    // the pops below change.
    glPushAttrib(GL_VIEWPORT_BIT | GL_TRANSFORM_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    PaintRedrawCanvas();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}

void CanvasPick() {
    if (!PaintActive || !Graphics()) return;
    PaintScreen(0, 0);
    PaintCanvas();
    // The canvas ran under the transform set by PaintScreen, so the screen projection is loaded
    // again before control returns to the menus.
    if (GraphicsInitFlag) XG_LoadScreenProjection();
}

int CanvasNotify(int reason) {
    if (!PaintActive || !Graphics()) return 0;
    PaintScreen(0, 0);
    PaintCanvasNotify(reason);
    XG_LoadScreenProjection();
    return 0;
}

void CanvasArea() {
    const Rect r = PaintMenu == PAINT_MENU_GEOMETRY && PaintWideScreen ? PaintGetDisplay()
                                                                       : *PaintGetZPCanvas();
    // Rect edges are inclusive while GL rectangles end at their far edge, hence the added 1: x
    // from 0 to 719 is drawn as 0 to 720.
    glRectf(float(r.x1), float(r.y1), float(r.x2 + 1), float(r.y2 + 1));
}

// The row with a null name ends the loop in PaintMenuFunctions, so new rows go before it.
// FrameChanged and FramesChanged take an int that the slot's type doesn't show; PHASED hides this
// from the compiler, and whoever calls them must cast back and pass the phase.
MenuFunctionRecord Table[] = {
    {"PaintSelect", MENU_TYPE_BUTTON, kButton, nullptr, Select, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"PaintSame", MENU_TYPE_BUTTON, kButton, nullptr, Same, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"PaintClipSelect", MENU_TYPE_INT, kGroup, &PaintClipSelect, nullptr, PaintClipSelectChange, 0,
     nullptr, MenuPickRect, nullptr},
    {"PaintEnd", MENU_TYPE_BUTTON, kButton, nullptr, End, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"PaintUndo", MENU_TYPE_BUTTON, kButton, nullptr, Undo, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"PaintFirst", MENU_TYPE_BUTTON, kButton, nullptr, First, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"PaintLast", MENU_TYPE_BUTTON, kButton, nullptr, Last, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"PaintStepForward", MENU_TYPE_BUTTON, kStep, nullptr, StepForward, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"PaintStepBackward", MENU_TYPE_BUTTON, kStep, nullptr, StepBackward, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"PaintForward", MENU_TYPE_BUTTON, kButton, nullptr, Forward, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"PaintBackward", MENU_TYPE_BUTTON, kButton, nullptr, Backward, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"PaintFrame", MENU_TYPE_INT, kValue, &PaintFrameNumeric, PHASED(FrameChanged), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"PaintFrames", MENU_TYPE_INT, kValue, &PaintFramesNumeric, PHASED(FramesChanged), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"PaintTimeLine", MENU_TYPE_BUTTON, kWidget, &PaintFrameNumeric, TimeLine, nullptr, 0,
     TimeLineDraw, MenuPickRect, nullptr},
    {"PaintCanvas", MENU_TYPE_BUTTON, 0, nullptr, CanvasPick, nullptr, 0, CanvasDraw, CanvasArea,
     CanvasNotify},
    {nullptr, 0, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};
#undef PHASED

} // namespace

// Also runs while a session is already up, when the operator selects again. The order matters:
// clips come first, then the viewer, whose viewport sizes the buffers, then the brush, and last
// the frame load that fills those buffers.
void PaintStart() {
    const int mode = PaintClipSelect;
    // The tiling the other pages work through, given back at the end: the page re-targets it
    // for its own canvas.
    if (!PaintActive) TilesBefore = TileGetLayout();
    MessageDisplay(120);
    PaintStartClips(mode);
    ReelReDraw = 1;
    UseViewer();
    PaintInitBufMgt();
    // Without a screen the buffers are sized to the frame; with one, to the viewport that
    // UseViewer has just set up.
    int vw = FrameWidth, vh = FrameHeight;
    if (Graphics()) {
        const Rect v = ViewingGetViewport();
        vw = getRectWidth(&v), vh = getRectHeight(&v);
    }
    PaintAllocateStartBuffers(mode, vw, vh);
    PaintActive = 1;
    if (Graphics()) {
        SavedCursorFunction = displayHooks.cursorFunction;
        displayHooks.cursorFunction = PaintCursorFunction;
        MenuPreDisplayFunction = PaintSaveBuffers;
    }
    // These hooks let the engine call back into the page. PaintEndVariant clears them, so anything
    // added here needs a matching line there.
    PaintEngineHook.queuePrepare = PaintQueuePrepare;
    PaintEngineHook.removeCursor = RemovePaintCursor;
    // The hook passes one more int than the function takes; the lambda drops it and, having no
    // captures, still converts to a plain function pointer.
    PaintMakeDestMaskBufferHook = [](PaintBuffer* d, PaintBuffer* dm, PaintBuffer* m, PaintColour c,
                                     int) { PaintMakeDestMaskBuffer(d, dm, m, c); };
    PaintMenu = PAINT_MENU_RASTER;
    PaintDisplayMenu = 0;
    if (PaintStrokeHook.newSession) PaintStrokeHook.newSession();
    PaintCanvasMode = 1;
    if (Brushes && BrushItemCount > 0) {
        InitBrush();
        if (Graphics()) PaintSetupBrushTexture();
    }
    SetDrawBrushFunctions();
    if (GraphicsInitFlag) {
        PointerStream();
        PointerFlowSetSpacing(PaintSpacing);
    }
    PaintSetRate(BrushSizeNumeric.value, BrushRateNumeric.value);
    if (PaintFirstStart) {
        // The settings the operator left at the last end come back once, at the first start.
        PaintFirstStart = 0;
        char path[LIBRARY_PATH_SIZE];
        // The length test stands before the path is built, so an overlong directory is skipped and
        // never reaches LibraryMakePath. A missing default set leaves the current settings alone.
        if (PaintStrokeHook.loadSet && std::strlen(SetDirectory) < 1000 &&
            CheckFileExists(LibraryMakePath(SetDirectory, SetExtension, "default", path)) == 1)
            PaintStrokeHook.loadSet("default");
    }
    // Dithering would alter the colours drawn, and strokes read their pictures back from the
    // framebuffer.
    if (GraphicsInitFlag) glDisable(GL_DITHER);
    paintSaveRollX = paintSaveRollY = 0;
    PaintRollXNumeric.value = PaintRollYNumeric.value = 0;
    PaintMenuPage = 0;
    PaintLoadFrames();
    // Without a matte the mask is the one the operator left at the last visit.
    if (mode != PAINT_FRONT_MATTE_CLIP && mode != PAINT_FRONT_BACK_MATTE_CLIP)
        PaintReadMaskFromFrameStore(PaintMaskPBuf);
    // The undo copies are taken after the frames and the mask are in, so the first undo goes back
    // to the pictures as they were opened.
    PaintUpdateUndo(PaintDestinationPBuf);
    PaintUpdateMaskUndo(PaintMaskPBuf);
    if (PaintStrokeHook.correctBuffers) PaintStrokeHook.correctBuffers(0, 0, 0);
    if (Graphics()) {
        PaintContext c;
        PaintGetContext(&c);
        PaintMakePrepare(TILE_DUMMY, &c);
        XG_LoadScreenProjection();
    } else {
        PaintQueuePrepare();
    }
    // The operator's value is kept for PaintEndVariant to restore; the session itself runs with
    // the correction at 1.
    PaintSavedPressureCorrection = PointerGetPressureCorrection();
    PointerSetPressureCorrection(1);
    if (Graphics()) p_setCursorColour();
}

// Returns 1 when there is no session, so a caller may close its menu either way, and 0 only when
// PaintEndClips refuses.
int PaintEndVariant(int variant) {
    if (!PaintActive) return 1;
    RemovePaintCursor();
    auto confirm = [] { return GraphicsInitFlag ? MenuCheckConfirm(nullptr) : 0; };
    PaintResetRollFrame();
    // The page ends in raster painting: the geometry world puts its brush settings back and its
    // shapes away, and the next session opens on the Paint tab.
    if (PaintMenu == PAINT_MENU_GEOMETRY && PaintStrokeHook.leaveGeometry)
        PaintStrokeHook.leaveGeometry(PAINT_MENU_RASTER);
    PaintMenu = PAINT_MENU_RASTER;
    PaintDisplayMenu = 0;
    // The save buffers and the mask keep their pictures for the next visit.
    PaintSwapOutSaveBuffers();
    PaintWriteMaskToFrameStore(PaintMaskPBuf);
    // A full framestore: the operator is asked whether the unsaved paint may go.
    if (!PaintEndClips(variant, GraphicsInitFlag ? +confirm : nullptr)) return 0;
    // The whole clip was seen reversed: the stored mask frames become what was seen.
    if (variant == 0 && PaintReverseMask == 1 && PaintReverseMaskLock == 1)
        PaintReverseMaskClipFrames(0, nullptr);
    PointerSetPressureCorrection(PaintSavedPressureCorrection);
    // Sets are numbered from 1 and stored from 0, so set 3 goes to slot 2; a number outside the
    // range stores nothing. This comes before the default set is saved.
    if (PaintSet >= 1 && PaintSet <= PAINT_SET_COUNT) PaintGetContext(&gPaintContext[PaintSet - 1]);
    if (PaintStrokeHook.saveSet) PaintStrokeHook.saveSet("default");
    LogClip("destination", DestinationClipAllocated ? DestinationClipPtr : nullptr);
    LogClip("mask", MaskClipAllocated ? MaskClipPtr : nullptr);
    // Scrolls the reel to the destination even when only a mask clip was made.
    if ((DestinationClipAllocated || MaskClipAllocated) && DestinationClipPtr) {
        short reel, pos;
        if (ReelFindClip(DestinationClipPtr, &reel, &pos)) ReelCenterClip(reel, pos, 0);
    }
    // The clip the session made is named on the message line, as every process names its own.
    if (DestinationClipAllocated && DestinationClipPtr) ClipProcessDone("PAINT", DestinationClipPtr);
    if (GraphicsInitFlag) {
        // Undoes the screen side of PaintStart. The menu callbacks are cleared here so that later
        // menu redraws don't call into a page whose buffers have been released below.
        displayHooks.cursorFunction = SavedCursorFunction;
        MenuPreDisplayFunction = nullptr;
        MenuPostDisplayFunction = nullptr;
        MenuGhostFunction = nullptr;
        KeyboardClear();
        glDisable(GL_TEXTURE_2D);
        PointerSwitchStream();
        ClearOverlay();
    }
    PaintEngineHook.queuePrepare = nullptr;
    PaintEngineHook.removeCursor = nullptr;
    PaintMakeDestMaskBufferHook = nullptr;
    PaintCursor = 0;
    PaintClearWideScreen();
    PaintReleaseStartBuffers();
    // Restores what PaintStart recorded on first entry; selecting again during the session doesn't
    // overwrite it.
    TileSetLayout(TilesBefore);
    if (MaskMode == PAINT_MASK_DRAW) PaintBoth = 0;
    PaintActive = 0;
    ReelReDraw = 1;
    return 1;
}

void PaintClipSelectChange() {
    const int16_t mask = int16_t(PaintClipSelectMaskOf(PaintClipSelect));
    // Two modes that need the same roles share a mask, and switching between them keeps the
    // selection. After Same the old mask is -1, so the first change only records the new one.
    if (mask != PaintSelectMask && PaintSelectMask != -1) ClipSelectResetFlag = 1;
    PaintSelectMask = mask;
}

void PaintFramesChanged(int phase) {
    if (!PaintActive) return;
    // The count can't go below its minimum. With a minimum of 5, typing 3 gives 5 and typing 8 is
    // kept, which also raises the highest frame that can be entered to 8.
    PaintFramesNumeric.value = std::max(PaintFramesNumeric.value, PaintFramesNumeric.minimum);
    if (int16_t(phase) > 1) PaintGotoFrame(PaintFrameNumeric.value);
    PaintFrameNumeric.maximum = PaintFramesNumeric.value;
    // When the count shrinks below the current frame, the page moves to the new last frame and
    // redraws that numeric, which the edit itself did not touch.
    if (PaintFrameNumeric.value > PaintFramesNumeric.value) {
        PaintGotoFrame(PaintFramesNumeric.value);
        MenuUpdate(&PaintFrameNumeric, 1);
    }
}

void PaintPlay(int direction) {
    // QuickShow reads over the destination buffer, so the painted frame must be stored first; if
    // that fails, play doesn't start.
    if (!PaintSaveCurrentFrame()) return;
    // Waits for the press that started play to end; otherwise PenDown would see it and stop after
    // one frame.
    if (GraphicsInitFlag) PointerWaitOff();
    const int last = PaintFramesNumeric.value;
    // From frame 2 of 5 going forward this shows 3, 4 and 5. At the end already, the loop doesn't
    // run and only the reload below happens. The pen is tested after the show, so a press stops on
    // the frame just seen.
    while (direction < 0 ? PaintFrameNumeric.value > 1 : PaintFrameNumeric.value < last) {
        PaintFrameNumeric.value += direction < 0 ? -1 : 1;
        QuickShow();
        if (GraphicsInitFlag && PenDown()) break;
    }
    PaintGotoFrame(PaintFrameNumeric.value);
}

void PaintScrub(int left, int width) {
    if (!PaintSaveCurrentFrame()) return;
    const int start = PaintFrameNumeric.value;
    // PenDown is the only call here that reads the pen, so it has to run on every pass. Passes
    // without sideways movement, or that land on the frame already shown, skip the read and draw.
    while (PenDown()) {
        if (PointerDeltaX == 0) continue;
        const int f = PaintTimeLineFrameAt(PointerX, left, width, PaintFramesNumeric.value);
        if (f == PaintFrameNumeric.value) continue;
        PaintFrameNumeric.value = f;
        QuickShow();
        MenuUpdate(&PaintFrameNumeric, 1);
    }
    (void)start;
    PaintGotoFrame(PaintFrameNumeric.value);
}

namespace {

// Waits until a key of the program's key table is up.
void WaitKeyUp(int key) {
    // Holding the caller here makes one press act once; a toggle would otherwise flip again with
    // each key repeat.
    if (!GraphicsInitFlag) return;
    while (getbutton(key)) {
    }
}

void RedrawAfterFlip() {
    if (PaintMenu == PAINT_MENU_GEOMETRY) {
        // Geometry redraws through its own hook, with display type 2 when regeneration is on and
        // the current type otherwise. In the other modes the canvas is prepared again from a fresh
        // context.
        if (PaintStrokeHook.displayGeometry)
            PaintStrokeHook.displayGeometry(paintGeometryRegen == 1 ? 2 : paintGeometryDisplayType,
                                            -1, 1);
    } else if (Graphics()) {
        PaintContext c;
        PaintGetContext(&c);
        PaintMakePrepare(TILE_DUMMY, &c);
    }
}

} // namespace

// Returns 1 for a character the page used and 0 for one it leaves to others, including when no
// session is active.
int p_paintKeyInput(int c, int, int, int) {
    if (!PaintActive) return 0;
    const int glyph = CursorCurrent;
    int handled = 1;
    switch (c) {
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
        // Pressing the digit of the current set does nothing, so its settings are not loaded again
        // over changes made since.
        if (c - '0' != PaintSet) {
            PaintSet = c - '0';
            PaintChangeSetting();
            Redisplay();
        }
        break;
    case 'f':
    case 'F': {
        CursorChange(0);
        // The flip book shows other frames, so the painted one is stored first and a failed save
        // cancels the flip. Capital F passes 4 and f passes 2; the callback lets the flip book
        // poll a key while it runs.
        if (!PaintSaveCurrentFrame()) break;
        const int n = c == 'F' ? 4 : 2;
        PaintFlipBookKey(n, [] { return GraphicsInitFlag ? getbutton(19) : 0; });
        CursorChange(0);
        RedrawAfterFlip();
        Redisplay();
        CursorChange(glyph);
        break;
    }
    case 'h':
    case 'H':
        // The cursor is removed while still enabled, and enabled before it is drawn, so neither
        // direction leaves a stale one on the canvas.
        if (PaintGetCursorEnable()) {
            RemovePaintCursor();
            PaintSetCursorEnable(0);
        } else {
            PaintSetCursorEnable(1);
            DrawPaintCursor();
        }
        WaitKeyUp(27);
        break;
    case 'w':
    case 'W':
        CursorChange(0);
        PaintDelayPrepare = !PaintDelayPrepare;
        CursorChange(glyph);
        break;
    case 'z':
    case 'Z':
        Undo();
        Redisplay();
        WaitKeyUp(20);
        break;
    case '\\':
        p_toggleSwipe();
        WaitKeyUp(57);
        break;
    case '`':
        p_toggleSwipe();
        WaitKeyUp(55);
        break;
    default:
        handled = 0;
        break;
    }
    // Drops events that piled up while the key was handled, for unhandled characters as well.
    if (GraphicsInitFlag) qreset();
    return handled;
}

void p_paintKeyEvent(int key) {
    if (!PaintActive) return;
    const int status = GraphicsInitFlag ? KeyboardCheckStatus() : 0;
    // Bit 0 of the status is control and bit 1 is shift, so 3 means both. Control is tested first:
    // with shift it pans by one, alone it zooms. Shift alone previews buffers, and with neither
    // the keys step, zoom or jump. Without a screen no modifier is seen.
    const bool control = status & 1, shift = status & 2;
    const int glyph = CursorCurrent;
    if (control) {
        if (shift) {
            VuRecord* vu = ViewingGetVu();
            if (!vu) return;
            switch (key) {
            case KEY_LEFT_ARROW:
                VuSetXPan(vu, VuGetXPan(vu) - 1);
                break;
            case KEY_DOWN_ARROW:
                VuSetYPan(vu, VuGetYPan(vu) - 1);
                break;
            case KEY_RIGHT_ARROW:
                VuSetXPan(vu, VuGetXPan(vu) + 1);
                break;
            case KEY_UP_ARROW:
                VuSetYPan(vu, VuGetYPan(vu) + 1);
                break;
            default:
                return;
            }
            PaintRefreshCanvas();
        } else {
            switch (key) {
            case KEY_DOWN_ARROW:
                PaintZoomOut();
                break;
            case KEY_UP_ARROW:
                PaintZoomIn();
                break;
            case KEY_HOME:
                PaintZoomHome();
                break;
            default:
                return;
            }
        }
        Redisplay();
        if (GraphicsInitFlag) qreset();
        return;
    }
    if (shift) {
        static const int sources[4] = {1, 2, 4, 3};
        // The keys follow the order of the table, not of the buffer numbers: the third, KEY_F1 +
        // 2, previews 4 and the fourth previews 3.
        if (key >= KEY_F1 && key <= KEY_F1 + 3) PaintPreviewBuffer(0, key, sources[key - KEY_F1]);
        if (GraphicsInitFlag) qreset();
        return;
    }
    switch (key) {
    case KEY_T:
        CursorChange(0);
        // A toggle between 1 and 0.5, where a value other than 1 goes to 1 first: 0.7 becomes 1
        // and the next press gives 0.5.
        PaintMaskTransparencyValue = PaintMaskTransparencyValue == 1.0f ? 0.5f : 1.0f;
        PaintShowTransp = !PaintShowTransp;
        PaintShowTranspChange();
        if (MaskMode == PAINT_MASK_DRAW || PaintShow == 1) Redisplay();
        WaitKeyUp(KEY_T);
        CursorChange(glyph);
        break;
    case KEY_LEFT_ARROW:
        // Calls the engine directly, so steps by key are not logged as those of the buttons are.
        PaintStepBackward();
        Redisplay();
        break;
    case KEY_RIGHT_ARROW:
        PaintStepForward();
        Redisplay();
        break;
    case KEY_DOWN_ARROW:
        PaintZoomOut();
        Redisplay();
        break;
    case KEY_UP_ARROW:
        PaintZoomIn();
        Redisplay();
        break;
    // Plain Home goes to the first frame; with control it resets the zoom.
    case KEY_HOME:
        PaintFirst();
        Redisplay();
        break;
    case KEY_END:
        PaintLast();
        Redisplay();
        break;
    default:
        break;
    }
    if (GraphicsInitFlag) qreset();
}

// The session stays active after the error, so only what a broken-off stroke leaves behind is
// reset; clips, buffers and hooks are kept.
void PaintErrorReset() {
    if (!PaintActive) return;
    // A raise inside a stroke skipped the brush loop's end: the live pen, the cursor and the
    // pixel coordinates are given back, and the screen is read into the buffers at the next save.
    PointerFlowFunction = PointerFlowPaint;
    PaintSetCursorEnable(1);
    PaintCursor = 0;
    if (GraphicsInitFlag) kqEnablePixelCoord();
}

MenuFunctionRecord* PaintMenuFunctions() {
    // The page's own rows, then those of the menu, modes, view, grabs, roll and wipe.
    static std::vector<MenuFunctionRecord> all;
    // Built on the first call and not changed afterwards, so the returned pointer stays valid for
    // the whole run. The source tables end in a null name, but the joined one ends in a row of
    // type MENU_TYPE_END with an empty name.
    if (all.empty()) {
        for (const MenuFunctionRecord* r = Table; r->name; ++r)
            all.push_back(*r);
        for (const MenuFunctionRecord* r = PaintMenuRows(); r->name; ++r)
            all.push_back(*r);
        all.push_back(
            {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr});
    }
    return all.data();
}
