// The buttons of the geometry menus on the active stroke list: delete, select, select all or
// none, hide and unhide, a snapshot of the list kept and brought back, shape keys added,
// deleted and stepped through, the current paste stamped; the all-strokes switch of the
// selection and the selection numeric's title.
#include "menu/cursor.h"
#include "menu/menu.h"
#include "paint/paintcanvas.h"
#include "paint/paintstate.h"
#include "paint/paintstrategy.h"
#include "strokes/geomedit.h"
#include "strokes/paste.h"
#include "strokes/strokedraw.h"
#include "strokes/strokeedit.h"
#include "strokes/strokeshape.h"

#include <cstdio>

// Defined here until the geometry worlds, which own it (strokes/geomstate.h), join.

namespace {

constexpr int kDrawCursor = 25;

// The page's animation channels and the counts of the selection numeric follow the list.
void Rebuild() {
    if (GeomIo.updateAnimation) GeomIo.updateAnimation();
    p_setStrokeCount();
}

void Redraw() {
    if (GeomIo.standardRedraw) GeomIo.standardRedraw();
}

void CanvasAndSwap() {
    if (GeomIo.redrawCanvas) GeomIo.redrawCanvas();
    if (GeomIo.swap) GeomIo.swap();
}

// Waits until the pen is up; with up 0, until it is down again. The pen's position on return.
int WaitPen(bool down, float* x, float* y) {
    // Returns once the pen's pressed state (p > 0) equals down, so false waits for a release and
    // true for a press. Without a pen reader it returns 0 at once and x and y keep the caller's
    // values.
    if (!GeomIo.pen) return 0;
    for (;;) {
        const int p = GeomIo.pen(x, y);
        if ((p > 0) == down) return p;
    }
}

} // namespace

void p_deleteGeometry() {
    if (!paintStrokes) return;
    if (paintGeometryAll) {
        p_disposeAllStrokes(&paintStrokes, 1);
        p_resetStrokeNameCount();
        // Cleared here because the list is empty by now, and p_selectNoneGeometry, reached through
        // the next call, returns before its own clearing when there are no strokes.
        currentPaintStroke = nullptr;
        p_setGeometryAll(0, 1);
    } else {
        if (!p_selectedStrokes(paintStrokes)) return;
        p_deleteSelectedStroke(&paintStrokes);
        // The first remaining stroke becomes current and the only one selected. When the deletion
        // took the last stroke, the head is null and no stroke is current.
        p_selectCurrentStroke(paintStrokes, paintStrokes);
        if (paintStrokes)
            paintGeometrySelectionNumeric.value = p_getStrokeNumber(paintStrokes, paintStrokes, 0);
        p_setCurrentTransform(paintStrokes);
        p_paintUpdateMenu(paintStrokes);
    }
    Rebuild();
    Redraw();
    // Reached only after a deletion; the early returns above leave the undo flag as it was.
    geometryUndoBufferValid = 0;
}

// Applies the switch as it stands without changing it: 1 selects the strokes that are not hidden,
// 0 deselects.
void p_selectGeometry() {
    if (!paintStrokes) return;
    if (paintGeometryAll == 1) {
        p_selectAllUnhiddenStrokes(paintStrokes);
        p_setCurrentTransform(paintStrokes);
    } else {
        p_selectNoneStroke(paintStrokes);
        currentPaintStroke = nullptr;
    }
    Rebuild();
    Redraw();
}

void p_selectAllGeometry() {
    if (!paintStrokes) return;
    p_selectAllUnhiddenStrokes(paintStrokes);
    p_setCurrentTransform(paintStrokes);
    Rebuild();
    CanvasAndSwap();
}

void p_selectNoneGeometry() {
    if (!paintStrokes) return;
    p_selectNoneStroke(paintStrokes);
    currentPaintStroke = nullptr;
    Rebuild();
    CanvasAndSwap();
}

void p_hideSelectedGeometry() {
    if (!paintStrokes) return;
    p_hideSelectedStrokes(paintStrokes);
    currentPaintStroke = nullptr;
    // Has to come after the hiding: turning the switch off deselects the strokes, and
    // p_hideSelectedStrokes would then find nothing to hide.
    if (paintGeometryAll) p_setGeometryAll(0, 1);
    Rebuild();
    Redraw();
}

void p_hideUnselectedGeometry() {
    if (!paintStrokes) return;
    p_hideUnselectedStrokes(paintStrokes);
    Rebuild();
    Redraw();
}

void p_unhideGeometry() {
    if (!paintStrokes) return;
    p_unhideStrokes(paintStrokes);
    Rebuild();
    Redraw();
}

void p_saveGeometry() {
    if (!paintStrokes) return;
    PaintStroke** snapshot =
        paintGeometryMenu == 1 ? &savePaintGeometryStrokes : &savePaintCutPasteStrokes;
    // The old snapshot goes first because p_copyAllStrokes appends; otherwise a second save would
    // add to the first. An empty active list has already returned, so it never wipes a snapshot.
    p_disposeAllStrokes(snapshot, 0);
    p_copyAllStrokes(snapshot, paintStrokes);
    // The copies carry the selection of their originals. Clearing it in the snapshot means
    // restored strokes arrive unselected.
    p_selectNoneStroke(*snapshot);
    if (paintGeometryMenu != 1) p_copyAllPasteToSave();
}

void p_restoreGeometry() {
    const bool graphics = paintGeometryMenu == 1;
    PaintStroke* snapshot = graphics ? savePaintGeometryStrokes : savePaintCutPasteStrokes;
    // Only the snapshot is tested: an empty active list is fine, and the copies then become the
    // list.
    if (!snapshot) return;
    p_copyAllStrokes(&paintStrokes, snapshot); // appended after the last stroke
    if (!graphics) p_appendAllPasteFromSaveToHead();
    PaintEvalShape(paintStrokes, float(PaintFrameNumeric.value));
    Rebuild();
    p_updateStroke(20, 0, 0, 0);
    p_clearUndoBuffer();
    geometryUndoBufferValid = 0;
}

namespace {

void ShapeKeys(bool add) {
    // Read once, so all selected strokes gain or lose a key at the same frame.
    const float frame = float(PaintFrameNumeric.value);
    for (PaintStroke* s = paintStrokes; s; s = s->next) {
        if (s->selected != 1) continue;
        if (add)
            p_addShape(s, frame);
        else
            p_deleteShape(s, frame);
        PaintEvalShape(s, frame);
    }
    if (GeomIo.updateAnimation) GeomIo.updateAnimation();
    Redraw();
    if (GeomIo.menuDisplay) GeomIo.menuDisplay();
}

void StepShapes(bool forward) {
    if (!paintStrokes) return;
    // Runs before the frame numeric changes; its counterpart loadFrames runs once the final frame
    // is known.
    if (GeomIo.saveFrame) GeomIo.saveFrame();
    for (PaintStroke* s = paintStrokes; s; s = s->next) {
        if (s->selected != 1) continue;
        // Read again for each stroke, so the steps chain. From frame 12, with keys 10 and 20 on
        // the first selected stroke and 15 and 30 on the second, forward goes to 20, then 30;
        // backward from 30 goes to 20, then 15.
        const float from = float(PaintFrameNumeric.value);
        PaintFrameNumeric.value = int(forward ? p_nextShape(s, from) : p_previousShape(s, from));
        p_findOneStrokeBBox(s);
        if (GeomIo.shapeChannelCurrent) GeomIo.shapeChannelCurrent(s);
    }
    if (GeomIo.loadFrames) GeomIo.loadFrames();
    // Evaluated after the loop because the frames passed through on the way are not where the step
    // ends.
    PaintEvalShape(paintStrokes, float(PaintFrameNumeric.value));
    Redraw();
    MenuUpdate(&PaintFrameNumeric, 0);
}

} // namespace

void p_addGeometryShape() {
    ShapeKeys(true);
}

void p_deleteGeometryShape() {
    ShapeKeys(false);
}

void p_previousGeometryShape() {
    StepShapes(false);
}

void p_nextGeometryShape() {
    StepShapes(true);
}

void p_pasteGeometry() {
    if (!p_getCurrentPasteName()) return;
    CursorChange(kDrawCursor);
    float x = 0, y = 0;
    // The press that chose the button may still be held. Without this wait the next call would
    // return at once with the position over the button.
    WaitPen(false, &x, &y);
    WaitPen(true, &x, &y);
    const Rect* canvas = PaintGetZPCanvas();
    // The edges count as inside. A null canvas falls through to the palette test, and a press in
    // neither area places nothing.
    if (canvas && x >= canvas->x1 && x <= canvas->x2 && y >= canvas->y1 && y <= canvas->y2) {
        paintGeometryType = STROKE_PASTE;
        if (GeomIo.drawList) GeomIo.drawList(paintStrokes, nullptr);
        if (GeomIo.swap) GeomIo.swap();
        if (PaintStrokeHook.addPaste) PaintStrokeHook.addPaste();
    } else if (x >= PaletteLeft && x <= PaletteRight && y >= PaletteBottom && y <= PaletteTop) {
        if (PaintStrokeHook.graphicsPasteInArea)
            PaintStrokeHook.graphicsPasteInArea(PaletteLeft, PaletteRight, PaletteBottom,
                                                PaletteTop);
    }
    // Holds until the placing press is released, so it is not still down when control returns to
    // the caller.
    WaitPen(false, &x, &y);
}

void p_setGeometryAll(int on, int updateNumeric) {
    const int value = on ? 1 : 0;
    // An unchanged value returns early, so asking for all again does not reselect strokes
    // deselected since.
    if (value == paintGeometryAll) return;
    paintGeometryAll = value;
    if (value)
        p_selectAllGeometry();
    else
        p_selectNoneGeometry();
    MenuUpdate(&paintGeometryAll, 0);
    if (updateNumeric) MenuUpdate(&paintGeometrySelectionNumeric, 0);
}

// Expects paintGeometryAll to hold the new value already. For that reason it calls the selection
// functions directly: p_setGeometryAll would see no change and return.
void p_geometrySelectAllChange() {
    if (paintGeometryAll) {
        if ((paintGeometryEditType == 2 || paintGeometryEditType == 3) && paintStrokes) {
            p_selectAllGeometry();
        } else {
            // Refused: the switch goes back to 0 and the selection stays as it was.
            paintGeometryAll = 0;
            MenuUpdate(&paintGeometryAll, 0);
        }
    } else {
        p_selectNoneGeometry();
    }
    MenuUpdate(&paintGeometrySelectionNumeric, 0);
}

void p_geometrySelectionTitle(char* out, int size) {
    // Tested before the switch, so None wins over All. The count leaves out hidden strokes, so a
    // list with all its strokes hidden also reads None.
    if (!paintStrokes || !currentPaintStroke || !p_countStrokes(paintStrokes, 0))
        std::snprintf(out, size_t(size), "    None");
    else if (paintGeometryAll)
        std::snprintf(out, size_t(size), "     All");
    else
        std::snprintf(out, size_t(size), "%d Selected", paintGeometrySelectionNumeric.value);
}

void p_geometrySelectionDisplay() {
    // The longest title, an 11-character number followed by " Selected", takes 21 bytes with its
    // terminator.
    char title[32];
    p_geometrySelectionTitle(title, sizeof title);
    MenuDrawItemTitle(title);
}
