// Paint settings carried into the strokes: the page's one update entry (which strokes change,
// their earlier state saved first, what each setting needs repaired afterwards) and the geometry
// menu's own update operations (draw types, aux draw types, interpolation, gradient, paste
// blend, fill, edit mode, display type, pixel ratio, and the transform and frame-range reset).
#include "menu/menu.h"
#include "paint/paintstate.h"
#include "paint/paintstrategy.h"
#include "paint/painttransform.h"
#include "strokes/geomedit.h"
#include "strokes/paste.h"
#include "strokes/strokedraw.h"
#include "strokes/strokeedit.h"
#include "strokes/strokeshape.h"

#include <initializer_list>

namespace {

void RedrawGeometry() {
    if (GeomIo.standardRedraw) GeomIo.standardRedraw();
}

void RedisplayMenus() {
    if (GeomIo.menuDisplay) GeomIo.menuDisplay();
}

bool GeometryMenusUp() {
    return PaintMenu == PAINT_MENU_GEOMETRY;
}

StrokeArgsRecord LoadArgs(int setting) {
    StrokeArgsRecord a{};
    if (StrokeSettings.loadStrokeArgs) StrokeSettings.loadStrokeArgs(&a);
    a.setting = setting;
    return a;
}

bool Affected(const PaintStroke* s, int onlySelected) {
    return !onlySelected || s->selected == 1;
}

void ResetPasteOrigins() {
    for (PaintStroke* s = paintStrokes; s; s = s->next)
        if (s->selected == 1 && s->type == STROKE_PASTE) p_resetPasteOrigin(s);
}

} // namespace

int p_anyBackgroundStroke() {
    if (!paintGeometryPrefAllObjects) return 0;
    if (paintGeometryMenu == 1) return paintCutPasteStrokes != nullptr;
    if (paintGeometryMenu == 2) return paintGeometryStrokes != nullptr;
    return 0;
}

void p_doUpdateStroke(int setting, int onlySelected) {
    p_clearSaveStrokeState(paintStrokes);
    for (PaintStroke* s = paintStrokes; s; s = s->next)
        if (Affected(s, onlySelected)) p_saveStrokeState(s);
    const StrokeArgsRecord a = LoadArgs(setting);
    p_handlesBegin(); // a translation typed or reset takes the strokes' handles with it
    p_updateStrokeArgs(onlySelected, paintStrokes, &a);
    p_handlesEnd();
}

void p_updateStrokeModel(int setting, int onlySelected) {
    if (!paintStrokes || (onlySelected && !p_selectedStrokes(paintStrokes))) return;
    p_doUpdateStroke(setting, onlySelected);
    switch (setting) {
    case 2:
    case 5:
    case 37:
    case 42:
    case 51:
    case 52:
    case 53:
    case 54:
    case 55:
    case 62:
    case 65:
    case 66:
    case 67:
    case 68:
    case 70:
    case 71:
    case 72:
    case 73:
    case 74:
        p_findAllStrokeBBox(paintStrokes);
        break;
    case 43:
        for (PaintStroke* s = paintStrokes; s; s = s->next) {
            if (!Affected(s, onlySelected)) continue;
            p_initStrokeAutoContinuity(s, s->dataPointsCount);
            p_findOneStrokeTangent(s);
            p_initShapeAutoContinuity(s);
            p_findShapeTangent(s);
        }
        p_findAllStrokeBBox(paintStrokes);
        break;
    case 45:
        p_findAllStrokeBBox(paintStrokes);
        PaintEvalShape(paintStrokes, float(PaintFrameNumeric.value));
        break;
    case 77:
        p_resetStrokeCenter(paintStrokes, onlySelected);
        break;
    default:
        break;
    }
}

void p_updateStroke(int setting, int onlyInEdit, int onlySelected, int redisplayMenus) {
    const bool change = paintStrokes && (!onlyInEdit || paintGeometryEditType == 2) &&
                        (!onlySelected || p_selectedStrokes(paintStrokes));
    if (change) {
        p_updateStrokeModel(setting, onlySelected);
    } else if (!p_anyBackgroundStroke()) {
        return;
    }
    RedrawGeometry();
    if (redisplayMenus) RedisplayMenus();
}

// ---- The geometry menu's update rows ----

void p_updateGeometryDrawType() {
    if (!GeometryMenusUp()) return;
    if (paintGeometryDrawType == 1 || paintGeometryDrawType == 2)
        paintLineGeometryDrawType = paintGeometryDrawType - 1;
    p_updateStroke(37, 1, 1, 1);
}

void p_updateLineGeometryDrawType() {
    if (!GeometryMenusUp()) return;
    paintGeometryDrawType = paintLineGeometryDrawType + 1;
    p_updateStroke(37, 1, 1, 1);
}

void p_updateGeometryPasteBlendType() {
    if (GeometryMenusUp()) p_updateStroke(48, 1, 1, 1);
}

void p_updateGeometryFillColourSpace() {
    if (GeometryMenusUp()) p_updateStroke(49, 1, 1, 1);
}

void p_updateGeometryFillChannel() {
    if (GeometryMenusUp()) p_updateStroke(50, 1, 1, 1);
}

void p_updateGeometryInterpType() {
    if (GeometryMenusUp()) p_updateStroke(43, 1, 1, 1);
}

void p_updateGeometryGradient() {
    if (GeometryMenusUp()) p_updateStroke(70, 1, 1, 1);
}

void p_updateGeometryAuxDrawType() {
    if (!GeometryMenusUp()) return;
    if (paintGeometryType == STROKE_POLYGON) {
        paintGeometryAuxDrawType = paintGeometryOpenPoly == 1 ? 2 : 0;
    } else if (paintGeometryType == STROKE_PASTE) {
        switch (paintGeometryDropShadow) {
        case 1:
            paintGeometryAuxDrawType = 1;
            break;
        case 2:
            paintGeometryAuxDrawType = 3;
            break;
        case 3:
            paintGeometryAuxDrawType = paintGeometryExtrudeColour == 1 ? 6 : 5;
            break;
        case 4:
            paintGeometryAuxDrawType = 7;
            break;
        default:
            paintGeometryAuxDrawType = 0;
            break;
        }
        if (paintGeometryDropShadow >= 1 && paintGeometryDropShadow <= 4) {
            // A shadow needs the plain blend: the selected strokes take it at once, in any mode.
            paintGeometryPasteBlendType = 0;
            const StrokeArgsRecord a = LoadArgs(48);
            p_updateStrokeArgs(1, paintStrokes, &a);
        }
        MenuUpdate(&paintGeometryDropShadow, 0);
    } else {
        paintGeometryAuxDrawType = 0;
    }
    p_updateStroke(42, 1, 1, 1);
}

void p_updateGeometryEditType() {
    if (!GeometryMenusUp()) return;
    if (paintGeometryEditType == 2) {
        paintSubMenu = paintGeometryEditSubType == 1 ? 1 : 0;
        if (currentShowPoint != 3) {
            currentShowPoint = 3;
            p_setCurrentTransform(currentPaintStroke);
            PaintUpdateStrokeControls(currentPaintStroke, -1, 1, 1);
        }
    } else if (paintGeometryEditType == 3) {
        if (currentShowPoint != 4) {
            currentShowPoint = 4;
            PaintUpdateStrokeControls(paintStrokes, -1, 1, 1);
        }
        if (paintSubMenu == 1) paintSubMenu = 0;
    } else {
        if (currentShowPoint != 0) {
            currentShowPoint = 0;
            PaintUpdateStrokeControls(paintStrokes, -1, 1, 1);
        }
        if (paintSubMenu == 1) paintSubMenu = 0;
        if (paintGeometryAll) p_setGeometryAll(0, 1);
    }
    RedisplayMenus();
    p_paintUpdateMenu(currentPaintStroke);
}

namespace {
int editTypeAtPress = GEOM_EDIT_ADD; // the mode before a press on the edit type row's list
} // namespace

bool p_isGeometryEditType(int type) {
    switch (type) {
    case GEOM_EDIT_ADD:
    case GEOM_EDIT_EDIT:
    case GEOM_EDIT_SELECT:
    case GEOM_EDIT_COPY:
    case GEOM_EDIT_POP:
    case GEOM_EDIT_PUSH:
        return true;
    default:
        return false;
    }
}

int p_geometryEditTypeNotify(int reason) {
    if (reason == 1) editTypeAtPress = paintGeometryEditType;
    // Hovering over the row leaves the page's own hover handler in charge.
    return reason == 0 && MenuGhostFunction ? MenuGhostFunction(0) : 0;
}

void p_chooseGeometryEditType() {
    // The row's list runs by value, 0 to 10: the places between the modes are no mode, and a pick
    // of one leaves the page in the mode it was in (a press elsewhere would do nothing at all).
    if (!p_isGeometryEditType(paintGeometryEditType))
        paintGeometryEditType =
            p_isGeometryEditType(editTypeAtPress) ? editTypeAtPress : GEOM_EDIT_ADD;
    p_updateGeometryEditType();
}

void p_updateGeometryPixelRatio() {
    p_changePixelRatio(paintGeometryPixelRatio);
    if (GeometryMenusUp()) RedrawGeometry();
}

void p_resetTransformSEFrameGeometry() {
    if (!GeometryMenusUp()) return;
    ResetPasteOrigins();
    paintGeometryTransformTXNumeric.value = 0;
    paintGeometryTransformTYNumeric.value = 0;
    paintGeometryTransformSXNumeric.value = 1.0f;
    paintGeometryTransformSYNumeric.value = 1.0f;
    paintGeometryTransformRZNumeric.value = 0;
    for (const void* n : {static_cast<const void*>(&paintGeometryTransformTXNumeric),
                          static_cast<const void*>(&paintGeometryTransformTYNumeric),
                          static_cast<const void*>(&paintGeometryTransformSXNumeric),
                          static_cast<const void*>(&paintGeometryTransformSYNumeric),
                          static_cast<const void*>(&paintGeometryTransformRZNumeric)})
        MenuUpdate(n, 0);
    p_updateStrokeModel(46, 1);
    paintGeometryStartFrameNumeric.value = 1;
    paintGeometryEndFrameNumeric.value = 90000;
    p_updateStrokeModel(56, 1);
    p_updateStrokeModel(57, 1);
    p_updateStrokeModel(77, 1);
    MenuUpdate(&paintGeometryStartFrameNumeric, 0);
    MenuUpdate(&paintGeometryEndFrameNumeric, 0);
    RedrawGeometry();
}

void p_updateGeometryShapeInterpType() {
    const StrokeArgsRecord a = LoadArgs(45);
    // While a world is edited its list is paintStrokes (its own head is brought up to date only
    // when the world is left), so that one is taken in its place.
    p_updateStrokeArgs(0, paintGeometryMenu == 1 ? paintStrokes : paintGeometryStrokes, &a);
    p_updateStrokeArgs(0, paintGeometryMenu == 2 ? paintStrokes : paintCutPasteStrokes, &a);
}

void p_changeGeometryDisplayType() {
    if (paintGeometryDisplayType == 2 && paintGeometryRegen == 0 && PaintStrokeHook.displayGeometry)
        PaintStrokeHook.displayGeometry(2, -1, 0);
}

void p_updateGeometryDisplayType() {
    RedrawGeometry();
    RedisplayMenus();
}
