// The geometry worlds of the paint page: entering the graphics or the cut-and-paste world from
// raster painting, switching between them and leaving again (each world keeps its list and its
// brush slot), the one redraw entry every part of the page calls, the channel hierarchy rebuilt
// from the active list, the fixed view used while strokes are written into buffers, and tacking:
// the strokes burnt into the raster buffers and taken out of the list (undoable).
#include "strokes/geomstate.h"

#include "chanedit/editor.h"
#include "channel/channel.h"
#include "display/tiling.h"
#include "display/viewer.h"
#include "display/xgraphics.h"
#include "frame/colordepth.h"
#include "menu/cursor.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "paint/paintbrush.h"
#include "paint/paintbrushe.h"
#include "paint/paintcanvas.h"
#include "paint/paintchannelpage.h"
#include "paint/paintflow.h"
#include "paint/paintframes.h"
#include "paint/paintgl.h"
#include "paint/paintmem.h"
#include "paint/paintsurface.h"
#include "scene/coTexture.h"
#include "strokes/strokedraw.h"
#include "strokes/strokeedit.h"
#include "strokes/strokeshape.h"

#include <cassert>
#include <cstdio>

// Two parked lists, paintGeometryStrokes and paintCutPasteStrokes, hold the shapes of the two
// worlds, while paintStrokes is the active one and paintGeometryMenu says whose it is. Entering or
// switching puts the list in place, drops a stale current stroke, rebuilds the channel hierarchy,
// redraws and exchanges the brush settings; leaving parks the list again and ends with none
// active. The redraw helpers lead to PaintDrawAllStrokes. Tacking fixes the view, draws the
// strokes tile by tile into the back buffer, reads them into the raster buffers and then removes
// them from the list.
int paintGeometryAll = 0;
// Holds -1 while no point is current and is reset together with currentPaintStroke.
int currentPaintPoint = -1;
// Owned here: p_updateGeometryAnimation frees the old hierarchy and stores the new one.
Channel* geometryChannel = nullptr;
// Set to 1 by p_beginProcessView and back to 0 by p_endProcessView.
int paintProcessing = 0;

namespace {

// The tile check of every entry that takes a tile.
bool TileOk(int tile) {
    return tile == GEOM_TILE_ALL || (tile >= TileFirst() && tile <= TileLast());
}

// Remembers the cursor, shows the busy glyph, and puts the cursor back when it ends.
struct BusyCursor {
    // The initialiser runs before the constructor body, so the cursor is remembered before it
    // changes.
    int16_t saved = CursorCurrent;
    BusyCursor() { CursorChange(0); }
    ~BusyCursor() { CursorChange(saved); }
};

void ChannelEditorFrame(float frame) {
    if (PaintChe) CeSetCurrentFrame(PaintChe, frame);
}

// Every stroke of the list takes the page's mask mode (the mask-mode setting, 20), then the
// redraw follows; through the one setting-update entry when it is there.
void ApplyMaskModeToAll() {
    if (PaintStrokeHook.updateStroke) {
        PaintStrokeHook.updateStroke(20, 0, 0, 1);
        return;
    }
    for (PaintStroke* s = paintStrokes; s; s = s->next)
        s->maskmode = int16_t(MaskMode);
    p_standardRedraw();
}

void EmptyListRedraw() {
    p_fullRedraw();
    MenuDisplay();
}

// The brush settings of the slot left stored, those of the new type loaded, the colour source
// menu set, the undo state of the geometry emptied.
void ChangeBrushSlot(int slotLeft) {
    // Saving must precede loading, which replaces the live settings. paintGeometryType has to name
    // the new type already when this is called.
    PaintSaveGeometryBrushArg(slotLeft);
    PaintLoadGeometryBrushArg(paintGeometryType);
    PaintSetBrushColourUISource(BrushColorSource);
    p_clearUndoBuffer();
    geometryUndoBufferValid = 0;
}

void GeometryFrameAndShapes() {
    // The frame is set first because the evaluation reads it back.
    p_setGeometryFrameNumber(float(PaintFrameNumeric.value));
    PaintEvalShape(paintStrokes, p_getGeometryFrameNumber());
}

// From one world to the other: the active list parked in the world left, the other's made active;
// the graphics world's strokes evaluated at the paint frame; a list with strokes takes the mask
// mode, an empty one is only redrawn.
void SwitchWorld(PaintStroke** parkLeft, int menu, PaintStroke* list) {
    *parkLeft = paintStrokes;
    paintGeometryMenu = menu;
    paintStrokes = list;
    // Runs after the list is exchanged, so a current stroke from the world just left is dropped.
    p_checkCurrentStroke();
    if (menu == GEOM_WORLD_GRAPHICS) GeometryFrameAndShapes();
    p_updateGeometryAnimation();
    p_setStrokeCount();
    if (paintStrokes)
        ApplyMaskModeToAll();
    else
        EmptyListRedraw();
}

} // namespace

void p_passTiles(int* first, int* last) {
    *first = TileFirst(), *last = TileLast();
    // With no tiles both ends become GEOM_TILE_ALL, so a loop from first to last still runs once,
    // over the whole canvas.
    if (*first > *last) *first = *last = GEOM_TILE_ALL;
}

int p_readPassTile(unsigned glBuffer, PaintBuffer* buffer, int tile) {
    if (!buffer) return 0;
    if (tile == GEOM_TILE_ALL) return PaintReadCanvas(GLenum(glBuffer), buffer, tile, 1);
    return PaintReadTile(GLenum(glBuffer), buffer, tile);
}

void p_checkCurrentStroke() {
    if (currentPaintStroke && !p_strokeInList(paintStrokes, currentPaintStroke)) {
        currentPaintStroke = nullptr;
        currentPaintPoint = -1;
    }
}

int PaintIsProcessing() {
    return paintProcessing;
}

void p_setProcessing(int value) {
    paintProcessing = value;
}

// Sets zoom 1 and no pan while strokes are written into buffers, so the user's view does not scale
// or shift them. The old zoom goes to the caller, who must hand it to p_endProcessView; the old
// pan is kept by the view. Without a viewer the zoom reported is 1.
void p_beginProcessView(float* savedZoom) {
    if (VuRecord* vu = ViewingGetCurrentViewer() ? ViewingGetVu() : nullptr) {
        if (savedZoom) *savedZoom = VuGetZoom(vu);
        VuSetZoom(vu, 1.0f);
        VuSavePan(vu);
        VuSetPan(vu, 0, 0);
    } else if (savedZoom) {
        *savedZoom = 1.0f;
    }
    paintProcessing = 1;
}

void p_endProcessView(float savedZoom) {
    if (VuRecord* vu = ViewingGetCurrentViewer() ? ViewingGetVu() : nullptr) {
        VuSetZoom(vu, savedZoom);
        VuRecallPan(vu);
    }
    paintProcessing = 0;
}

void PaintDrawAllStrokes(int displayType, int tile, PaintBuffer* source, int, int showPoints,
                         int showTangents) {
    // A debug build stops on a bad tile; with assertions compiled out, the next line returns
    // without drawing.
    assert(TileOk(tile));
    if (!TileOk(tile)) return;
    const bool slow = displayType == 2 || displayType == 3;
    const int16_t savedCursor = CursorCurrent;
    if (slow) CursorChange(0);
    if (MaskMode == PAINT_MASK_DRAW) {
        PaintDrawMaskStrokeList(paintStrokes, tile, displayType, PaintMaskPBuf, nullptr, nullptr,
                                nullptr, nullptr, 0);
        const Rect* canvas = PaintGetCanvas(tile, 1);
        if (displayType == 3 && paintStrokes) {
            if (canvas) PaintMonochromeBuffer(GL_BACK, GL_BACK, canvas);
        } else if (canvas) {
            // The destination tinted by the mask colour where the mask strokes lie.
            glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
            glDisable(GL_BLEND);
            PaintScissor(canvas);
            // The red of the mask drawing goes into destination alpha, and the colour mask set
            // next protects that alpha while the picture is put back over it.
            PaintMonoRedIntoAlpha(GL_BACK, GL_BACK, canvas, PaintMaskTransparencyValue);
            glColorMask(1, 1, 1, 0);
            if (PaintDestinationPBuf) PaintDisplayCanvas(PaintDestinationPBuf, GL_BACK, tile, 1);
            glEnable(GL_BLEND);
            // The mask colour is weighted by the stored alpha and the picture by the rest: alpha
            // 0.25 gives a quarter mask colour and three quarters picture.
            glBlendFunc(GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA);
            const float lmt = float(ClrGetLmt());
            glColor4f(MaskColor.r / lmt, MaskColor.g / lmt, MaskColor.b / lmt, 1);
            glRectf(float(canvas->x1), float(canvas->y1), float(canvas->x2 + 1),
                    float(canvas->y2 + 1));
            glDisable(GL_BLEND);
            if (PaintGeometryRefreshPBuf)
                PaintReadCanvas(GL_BACK, PaintGeometryRefreshPBuf, tile, 1);
            glPopAttrib();
        }
    } else {
        PaintDrawStrokeList(paintStrokes, tile, displayType, source, 0, showPoints, showTangents);
    }
    if (slow)
        CursorChange(savedCursor);
    else if (paintGeometryRegen == 1)
        CursorChange(1);
}

void PaintDisplayGeometry(int displayType, int tile, int swap) {
    PaintDrawAllStrokes(displayType, tile, nullptr, 0, 1, 1);
    if (swap) swapbuffers();
}

void p_standardRedraw() {
    PaintDisplayGeometry(paintGeometryRegen ? GEOM_DISPLAY_FULL : paintGeometryDisplayType,
                         GEOM_TILE_ALL, 1);
    MenuDisplay();
}

void p_fullRedraw() {
    PaintDisplayGeometry(GEOM_DISPLAY_FULL, GEOM_TILE_ALL, 1);
}

void p_updateGeometry(void*) {
    if (paintStrokes) p_standardRedraw();
}

void p_updateGeometryAnimation() {
    // The link is cut before the hierarchy is freed; otherwise the parent channel would still lead
    // to freed memory. Without PaintChn the hierarchy is rebuilt but hangs under nothing.
    if (PaintChn) ChCutLink(PaintChn);
    p_freeAnimHier(&geometryChannel);
    geometryChannel = p_makeAnimHier(paintStrokes, 1);
    if (PaintChn) {
        if (geometryChannel) ChSetFather(geometryChannel, PaintChn);
        ChSetUpdateCallbackRec(PaintChn, Paint_UpdateCallback, nullptr);
    }
}

void PaintEnterGeometry(int world) {
    BusyCursor busy;
    currentShowPoint = paintGeometryEditType == GEOM_EDIT_EDIT ? GEOM_SHOW_EDIT : GEOM_SHOW_NONE;
    ChannelEditorFrame(float(PaintFrameNumeric.value));
    if (BrushMenu == 1) {
        BrushMenu = 0;
        BrushEditInit();
    }
    if (world == GEOM_ENTER_CUTPASTE) CoTextureTouchDefinition();
    // The zoomed picture is not held while in a geometry world; PaintLeaveGeometry takes a new
    // buffer.
    if (PaintShow && PaintShowZoomedPBuf) {
        PaintReleaseBuffer(PaintShowZoomedPBuf);
        PaintShowZoomedPBuf = nullptr;
    }
    // Stays -1 when the requested world is already active, and then the brush settings are left
    // alone.
    int slotLeft = -1;
    if (paintGeometryMenu == GEOM_WORLD_NONE) {
        if (PaintMedium < 0 || PaintMedium >= PAINT_MEDIUM_COUNT) PaintMedium = PAINT_MEDIUM_SOLID;
        const int savedMenu = PaintMenu;
        PaintMenu = 0;
        PaintSaveBuffers();
        PaintMenu = savedMenu;
        // The refresh buffer is filled before the first redraw below, so it takes the picture
        // without the strokes of the world being entered. With PaintShow the destination is drawn
        // to the back buffer and read from there; otherwise the front buffer is read.
        if (PaintGeometryRefreshPBuf) {
            if (PaintShow && PaintDestinationPBuf) {
                PaintDisplayCanvas(PaintDestinationPBuf, GL_BACK, GEOM_TILE_ALL, 1);
                PaintReadCanvas(GL_BACK, PaintGeometryRefreshPBuf, GEOM_TILE_ALL, 1);
            } else {
                PaintReadCanvas(GL_FRONT, PaintGeometryRefreshPBuf, GEOM_TILE_ALL, 1);
            }
        }
        SaveBuffersMaskMode = MaskMode;
        if (world == GEOM_ENTER_GRAPHICS) {
            paintGeometryType = paintGeometryLastType;
            paintGeometryMenu = GEOM_WORLD_GRAPHICS;
            paintStrokes = paintGeometryStrokes;
        } else {
            paintGeometryType = STROKE_PASTE;
            paintGeometryMenu = GEOM_WORLD_CUTPASTE;
            paintStrokes = paintCutPasteStrokes;
        }
        // From here the order matters: list in place, stale current stroke dropped, shapes
        // evaluated at the frame, then the hierarchy and the redraw made from the result.
        p_checkCurrentStroke();
        GeometryFrameAndShapes();
        p_updateGeometryAnimation();
        p_setStrokeCount();
        ApplyMaskModeToAll();
        slotLeft = GEOM_RASTER_BRUSH_SLOT;
    } else if (paintGeometryMenu == GEOM_WORLD_GRAPHICS && world == GEOM_ENTER_CUTPASTE) {
        SwitchWorld(&paintGeometryStrokes, GEOM_WORLD_CUTPASTE, paintCutPasteStrokes);
        paintGeometryType = STROKE_PASTE;
        slotLeft = paintGeometryLastType;
    } else if (paintGeometryMenu == GEOM_WORLD_CUTPASTE && world == GEOM_ENTER_GRAPHICS) {
        SwitchWorld(&paintCutPasteStrokes, GEOM_WORLD_GRAPHICS, paintGeometryStrokes);
        paintGeometryType = paintGeometryLastType;
        slotLeft = STROKE_PASTE;
    }
    // Comes last since it loads the slot of paintGeometryType, which each branch above has just
    // set.
    if (slotLeft >= 0) ChangeBrushSlot(slotLeft);
}

void PaintLeaveGeometry(int target) {
    if (PaintShow && !PaintShowZoomedPBuf)
        PaintShowZoomedPBuf = PaintGetLockedBuffer(PAINT_BUF_WIDE);
    if (paintGeometryMenu == GEOM_WORLD_CUTPASTE) CoTextureTouchDefinition();
    if (paintGeometryMenu == GEOM_WORLD_GRAPHICS || paintGeometryMenu == GEOM_WORLD_CUTPASTE) {
        BusyCursor busy;
        if (ViewingGetCurrentViewer() && ViewingGetZoom() <= 0 && target == PAINT_MENU_RASTER) {
            VuSetZoom(ViewingGetVu(), 1.0f);
            VuSetPan(ViewingGetVu(), 0, 0);
        }
        if (paintGeometryMenu == GEOM_WORLD_GRAPHICS)
            paintGeometryStrokes = paintStrokes;
        else
            paintCutPasteStrokes = paintStrokes;
        // The list was parked above, so emptying the active one loses nothing; the hierarchy and
        // the redraw then come out without strokes.
        paintStrokes = nullptr;
        p_updateGeometryAnimation();
        p_fullRedraw();
        PaintSaveGeometryBrushArg(paintGeometryType);
        PaintLoadGeometryBrushArg(GEOM_RASTER_BRUSH_SLOT);
        // Remembered for the next entry into the graphics world; the cut-and-paste world has
        // STROKE_PASTE set on entry.
        if (paintGeometryMenu == GEOM_WORLD_GRAPHICS) paintGeometryLastType = paintGeometryType;
        geometryUndoBufferValid = 0;
    }
    ClearOverlay();
    // Cleared at the end because the steps above still ask which world is being left.
    paintGeometryMenu = GEOM_WORLD_NONE;
}

void PaintGeometryNewSession() {
    // The shapes of both worlds belong to the session that made them: a new one starts with
    // none, no current shape and nothing to undo, whatever the last one left behind (an end
    // without leaving geometry, an error that unwound the page).
    if (paintGeometryMenu == GEOM_WORLD_GRAPHICS)
        paintGeometryStrokes = paintStrokes;
    else if (paintGeometryMenu == GEOM_WORLD_CUTPASTE)
        paintCutPasteStrokes = paintStrokes;
    // The parked slot is not cleared on entry and may hold an outdated head, so the active list
    // was written back to it first. With paintStrokes null, each stroke is then disposed of once,
    // through its slot.
    paintStrokes = nullptr;
    paintGeometryMenu = GEOM_WORLD_NONE;
    p_disposeAllStrokes(&paintGeometryStrokes, 0);
    p_disposeAllStrokes(&paintCutPasteStrokes, 0);
    currentPaintStroke = nullptr;
    currentPaintPoint = -1;
    p_clearUndoBuffer();
    geometryUndoBufferValid = 0;
    p_updateGeometryAnimation();
    p_setStrokeCount();
}

void p_tackGeometryTile(int selectedOnly, int tile) {
    assert((tile >= TileFirst() && tile <= TileLast()) || tile == GEOM_TILE_ALL);
    if (MaskMode == PAINT_MASK_OFF || MaskMode == PAINT_MASK_USE) {
        PaintDrawStrokeList(paintStrokes, tile, GEOM_DISPLAY_FINAL, nullptr, selectedOnly, 0, 0);
        p_readPassTile(GL_BACK, PaintDestinationPBuf, tile);
    }
    if (MaskMode == PAINT_MASK_DRAW || PaintBoth) {
        const int savedMask = MaskMode;
        const bool both = PaintBoth && MaskMode != PAINT_MASK_DRAW;
        // Painting both means a second run for the mask: the mode and the strokes' settings are
        // changed for it and put back at the end. The canvas run above has to come first, while
        // the strokes still have their own settings.
        if (both) {
            MaskMode = PAINT_MASK_DRAW;
            p_setPaintBothParameters(paintStrokes, 0, 0, 5);
        }
        glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
        PaintDrawMaskStrokeList(paintStrokes, tile, GEOM_DISPLAY_FINAL, PaintMaskPBuf, nullptr,
                                nullptr, nullptr, nullptr, selectedOnly);
        if (const Rect* canvas = PaintGetCanvas(tile, 1)) {
            PaintMonochromeBuffer(GL_BACK, GL_BACK, canvas);
            PaintSetDrawBuffer(GL_BACK);
            glDisable(GL_BLEND);
            // With green alone writable, the scissored clear replaces the green channel and leaves
            // the red of the strokes in place. The result is read into the mask buffer before the
            // attributes are popped.
            glColorMask(0, 1, 0, 0);
            PaintScissor(canvas);
            glClearColor(0, float(PaintColorYuv.b) / float(ClrGetLmt()), 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
            p_readPassTile(GL_BACK, PaintMaskPBuf, tile);
        }
        glPopAttrib();
        if (both) {
            p_unsetPaintBothParameters(paintStrokes);
            MaskMode = savedMask;
        }
    }
}

void p_tackStrokes(int selectedOnly) {
    currentShowPoint = GEOM_SHOW_NONE;
    const int savedShow = PaintShow;
    PaintShow = 0;
    if (MaskMode == PAINT_MASK_DRAW || PaintBoth) {
        // The undo copies are taken before any tile is drawn, because tacking overwrites these
        // buffers.
        PaintUpdateMaskUndo(PaintMaskPBuf);
        geometryUndoBufferValid = 1;
    }
    if (MaskMode == PAINT_MASK_OFF || MaskMode == PAINT_MASK_USE) {
        PaintUpdateUndo(PaintDestinationPBuf);
        geometryUndoBufferValid = 1;
    }
    BusyCursor busy;
    float zoom = 1;
    p_beginProcessView(&zoom);
    int first, last;
    p_passTiles(&first, &last);
    // A single pass is run without a test; with several tiles, those no stroke reaches are
    // skipped.
    for (int t = first; t <= last; t++)
        if (last - first + 1 < 2 || PaintIsStrokeInTile(paintStrokes, t, selectedOnly))
            p_tackGeometryTile(selectedOnly, t);
    p_endProcessView(zoom);
    // Removal waits until the last tile is read, since each tile draws the list afresh.
    if (selectedOnly)
        p_deleteSelectedStroke(&paintStrokes);
    else
        p_disposeAllStrokes(&paintStrokes, 1);
    // The current stroke may have been removed just now, so the pointer is not kept.
    currentPaintStroke = nullptr;
    currentPaintPoint = -1;
    currentShowPoint = paintGeometryEditType == GEOM_EDIT_EDIT ? GEOM_SHOW_EDIT : GEOM_SHOW_NONE;
    PaintShow = savedShow;
    p_setStrokeCount();
    if (last - first + 1 > 1 && MaskMode != PAINT_MASK_DRAW) MenuDisplay();
    p_fullRedraw();
    MenuDisplay();
    if (MaskMode == PAINT_MASK_DRAW)
        MaskModified = 1;
    else
        CanvasModified = 1;
}

void p_tackGeometry(void*) {
    if (!paintStrokes) return;
    if (!paintGeometryAll && !p_selectedStrokes(paintStrokes)) return;
    if (paintGeometryAll) {
        p_tackStrokes(0);
        // The all switch serves one tack and is then turned off, through the hook when present.
        if (PaintStrokeHook.setGeometryAll)
            PaintStrokeHook.setGeometryAll(0, 1);
        else
            paintGeometryAll = 0;
    } else {
        p_tackStrokes(1);
    }
    // The hierarchy was made from the list before tacking, so it is rebuilt without the strokes
    // that have gone.
    p_updateGeometryAnimation();
}

void StrokesInstallGeomHooks() {
    // Fills entries of the shared table; updateStroke and setGeometryAll are not set here, and
    // their users in this code test them for null.
    PaintStrokeHooks& h = PaintStrokeHook;
    h.enterGeometry = PaintEnterGeometry;
    h.leaveGeometry = PaintLeaveGeometry;
    h.newSession = PaintGeometryNewSession;
    h.displayGeometry = PaintDisplayGeometry;
    h.updateGeometry = p_updateGeometry;
    h.updateGeometryAnimation = p_updateGeometryAnimation;
    h.addRectangle = PaintGraphicsAddRectangle;
    h.addCircle = PaintGraphicsAddCircle;
    h.addEllipse = PaintGraphicsAddEllipse;
    h.addTriangle = PaintGraphicsAddTriangle;
    h.addLine = PaintGraphicsAddLine;
    h.addText = PaintGraphicsAddText;
    h.addPaste = PaintGraphicsAddPaste;
    h.addFill = PaintGraphicsAddFill;
    h.addPolygon = PaintGraphicsAddPolygon;
    // A step to another frame in a geometry world: the strokes at that frame, drawn in full so
    // that the canvas's refresh picture shows them.
    PaintGeometryFrameHook = [](float frame) {
        // While buffers are being written the view is fixed, so a frame step must not redraw.
        if (paintGeometryMenu == GEOM_WORLD_NONE || PaintIsProcessing()) return;
        p_setGeometryFrameNumber(frame);
        PaintEvalShape(paintStrokes, frame);
        if (ViewingGetCurrentViewer()) PaintDisplayGeometry(GEOM_DISPLAY_FULL, GEOM_TILE_ALL, 0);
    };
    PaintChannelHandles = {p_handlesBegin, p_handlesFollow, p_handlesEnd};
    PaintChannelRedrawGeometry = [](int swap) {
        PaintDisplayGeometry(paintGeometryRegen ? GEOM_DISPLAY_FULL : paintGeometryDisplayType,
                             GEOM_TILE_ALL, swap);
    };
}
