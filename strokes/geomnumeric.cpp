// The paint page's numeric fields turned into changes: while the geometry menus are up a drag
// previews the change on the selected strokes and the release applies it once the full way
// (from the state saved when the drag began, so the previews leave no trace); the brush
// numerics in the painting menus; the roll of the paint buffers, which accumulates; the crop
// edges held in order; the selection numeric; and the shift numerics, which only trace.
#include "base/message.h"
#include "menu/menu.h"
#include "paint/paintbrush.h"
#include "paint/paintbuf.h"
#include "paint/paintcanvas.h"
#include "paint/paintdab.h"
#include "paint/paintflow.h"
#include "paint/paintframes.h"
#include "paint/paintgl.h"
#include "paint/paintmem.h"
#include "paint/paintstate.h"
#include "paint/paintstrategy.h"
#include "paint/painttransform.h"
#include "paint/paintview.h"
#include "strokes/geomedit.h"
#include "strokes/strokedraw.h"
#include "strokes/strokeedit.h"

#include <cstdio>
#include <cstring>
#include <vector>

PaintNumeric PaintShiftXNumeric = {0, -500, 500, 1}, PaintShiftYNumeric = {0, -500, 500, 1};

namespace {

// A buffer looked up at the first phase of a drag and kept until its final phase.
struct LookedUp {
    PaintBuffer* buffer = nullptr;
    bool valid = false;
    PaintBuffer* Get() {
        if (!valid) {
            PaintGetDestinationBuffer(&buffer);
            valid = true;
        }
        return buffer;
    }
    void Forget() { valid = false, buffer = nullptr; }
};
LookedUp geometryBuffer, maskBuffer, colourBuffer;
bool rebuildMaskViewX = false, rebuildMaskViewY = false;

bool Final(int phase) {
    const auto p = static_cast<int16_t>(phase);
    return p == 2 || p == 3;
}

bool EditingSelected() {
    return p_anySelectedStroke(paintStrokes) && PaintMenu == PAINT_MENU_GEOMETRY &&
           paintGeometryEditType == 2;
}

void Preview(const StrokeArgsRecord& a, PaintBuffer* background) {
    p_updateStrokeArgs(1, paintStrokes, &a);
    if (GeomIo.drawList) GeomIo.drawList(paintStrokes, background);
    if (GeomIo.swap) GeomIo.swap();
}

StrokeArgsRecord Loaded(int setting) {
    StrokeArgsRecord a{};
    if (StrokeSettings.loadStrokeArgs) StrokeSettings.loadStrokeArgs(&a);
    a.setting = setting;
    return a;
}

void FinalBrushSetting(int phase, int setting) {
    if (Final(phase) && PaintMenu == PAINT_MENU_GEOMETRY) p_updateStroke(setting, 1, 1, 0);
}

void FillSetting(int phase, int setting) {
    if (Final(phase) && EditingSelected()) p_updateStroke(setting, 1, 1, 0);
}

// One axis of the roll: the numeric, the offset applied so far and the rebuild mark.
void Roll(int phase, const PaintNumeric& numeric, int* applied, bool* rebuild, bool horizontal) {
    SaveBuffersMaskMode = MaskMode;
    PaintSaveBuffers();
    if (static_cast<int16_t>(phase) == 0) return;
    const int d = numeric.value - *applied;
    const int dx = horizontal ? d : 0, dy = horizontal ? 0 : d;
    PaintBuffer* work = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    PaintBuffer* scratch = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    if (!work || !scratch) {
        if (work) PaintReleaseBuffer(work);
        if (scratch) PaintReleaseBuffer(scratch);
        return;
    }
    if (Final(phase)) {
        for (PaintBuffer* b : {PaintMaskPBuf, PaintDestinationPBuf}) {
            if (!b) continue;
            PaintDoRollFrame(b, work, scratch, dx, dy);
            p_bufcpy(b, work);
        }
        PaintReleaseBuffer(work);
        PaintReleaseBuffer(scratch);
        *applied = numeric.value;
        PaintUpdateUndo(PaintDestinationPBuf);
        PaintUpdateMaskUndo(PaintMaskPBuf);
        CanvasModified = MaskModified = 1;
        *rebuild = true;
        return;
    }
    PaintBuffer* source = PaintDestinationPBuf;
    if (MaskMode == PAINT_MASK_DRAW) {
        if (*rebuild && PaintDestMaskBufferPBuf && PaintDestinationPBuf && PaintMaskPBuf)
            PaintMakeDestMaskBuffer(PaintDestinationPBuf, PaintDestMaskBufferPBuf, PaintMaskPBuf,
                                    MaskColor);
        source = PaintDestMaskBufferPBuf;
    }
    if (source) {
        PaintDoRollFrame(source, work, scratch, dx, dy);
        if (GeomIo.showBuffer) GeomIo.showBuffer(work);
    }
    PaintReleaseBuffer(work);
    PaintReleaseBuffer(scratch);
    if (GeomIo.swap) GeomIo.swap();
    *rebuild = false;
}

} // namespace

void Paint_NC_Geometry(int phase, int setting) {
    if (!EditingSelected()) {
        // The operator edits a stroke setting with no stroke to take it: say so when he starts.
        const auto p = static_cast<int16_t>(phase);
        if ((p == 0 || p == 4) && PaintMenu == PAINT_MENU_GEOMETRY && paintGeometryEditType == 2)
            MessageDisplay(0, "PAINT : no stroke selected");
        return;
    }
    PaintBuffer* background = geometryBuffer.Get();
    const auto p = static_cast<int16_t>(phase);
    if (p == 0) {
        p_clearSaveStrokeState(paintStrokes);
        for (PaintStroke* s = paintStrokes; s; s = s->next)
            if (s->selected == 1) p_saveStrokeState(s);
    } else if (Final(phase)) {
        // Back to the state of the first phase, so only the final value is applied and keyed.
        // Only an exchange of saved states: with none saved (the stroke was selected after the
        // drag began, or the saved states were emptied meanwhile) the list's undo would take
        // the last stroke out of the list instead.
        if (strokeUndoStateSaved == 1) p_undoStroke(&paintStrokes);
        p_updateStroke(setting, 1, 1, 0);
        geometryBuffer.Forget();
        return;
    }
    Preview(Loaded(setting), background);
}

void Paint_NC_Pressure(int phase) {
    FinalBrushSetting(phase, 4);
}

void Paint_NC_Jitter(int phase) {
    FinalBrushSetting(phase, 6);
}

void Paint_NC_Direction(int phase) {
    FinalBrushSetting(phase, 7);
}

void Paint_NC_Roll(int phase) {
    FinalBrushSetting(phase, 8);
}

void Paint_NC_FillRange(int phase) {
    FillSetting(phase, 60);
}

void Paint_NC_FillSoftness(int phase) {
    FillSetting(phase, 61);
}

void Paint_NC_Size(int phase) {
    if (!Final(phase)) return;
    if (PaintMenu == PAINT_MENU_RASTER) {
        PaintSetRate(BrushSizeNumeric.value, BrushRateNumeric.value);
    } else if (PaintMenu == PAINT_MENU_GEOMETRY) {
        // The strokes keep image sizes: the numeric holds the screen size while they take it.
        const int chosen = StrokeSettings.getBrushSizeNumeric();
        const float zoom = StrokeSettings.appliedZoom();
        StrokeSettings.setBrushSizeNumeric(int(p_worldToScreenBrushSize(zoom, float(chosen))));
        p_updateStroke(2, 1, 1, 0);
        StrokeSettings.setBrushSizeNumeric(chosen);
    }
}

void Paint_NC_Rate(int phase) {
    if (!Final(phase)) return;
    if (PaintMenu == PAINT_MENU_RASTER) {
        if (Brushes && PaintBrush >= 0 && PaintBrush < BrushItemCount)
            Brushes[PaintBrush].rateValue = BrushRateNumeric.value;
        PaintSetRate(BrushSizeNumeric.value, BrushRateNumeric.value);
    } else if (PaintMenu == PAINT_MENU_GEOMETRY) {
        p_updateStroke(3, 1, 1, 0);
    }
}

void Paint_NC_Color(int phase) {
    const bool geometry = PaintMenu == PAINT_MENU_GEOMETRY;
    if (geometry) {
        if (!p_anySelectedStroke(paintStrokes) || paintGeometryEditType != 2) return;
        colourBuffer.Get();
    }
    if (Final(phase)) {
        if (geometry)
            p_updateStroke(9, 1, 1, 0);
        else
            PaintQueuePrepare();
        colourBuffer.Forget();
        return;
    }
    if (!geometry) return;
    StrokeArgsRecord a{};
    a.setting = 9;
    a.brushColour = BrushColorNumeric.value;
    p_updateStrokeArgs(1, paintStrokes, &a);
    if (paintGeometryDisplayType == 2) {
        if (GeomIo.drawList) GeomIo.drawList(paintStrokes, colourBuffer.buffer);
        if (GeomIo.swap) GeomIo.swap();
    }
}

void Paint_NC_MaskNumeric(int phase) {
    const bool geometry = PaintMenu == PAINT_MENU_GEOMETRY;
    if (geometry) maskBuffer.Get();
    if (Final(phase)) {
        if (geometry)
            p_updateStroke(64, 1, 1, 0);
        else
            PaintQueuePrepare();
        return;
    }
    if (!geometry || !EditingSelected()) return;
    StrokeArgsRecord a{};
    a.setting = 64;
    a.maskColour = float(PaintMaskNumeric.value);
    Preview(a, maskBuffer.buffer);
}

void Paint_NC_RollX(int phase) {
    Roll(phase, PaintRollXNumeric, &paintSaveRollX, &rebuildMaskViewX, true);
}

void Paint_NC_RollY(int phase) {
    Roll(phase, PaintRollYNumeric, &paintSaveRollY, &rebuildMaskViewY, false);
}

void Paint_NC_ShiftX(int phase) {
    std::printf(Final(phase) ? "end %d\n" : "%d\n", PaintShiftXNumeric.value);
}

void Paint_NC_ShiftY(int phase) {
    std::printf(Final(phase) ? "end %d\n" : "%d\n", PaintShiftYNumeric.value);
}

namespace {

// The edited edge (low or high of a pair) gives way to its partner when they cross.
void CropOrder(PaintNumeric& low, PaintNumeric& high, bool lowEdited) {
    if (high.value >= low.value) return;
    PaintNumeric& moved = lowEdited ? low : high;
    moved.value = lowEdited ? high.value : low.value;
    MenuUpdate(&moved, 1);
}

} // namespace

void Paint_NC_CropLeftBottom(int) {
    CropOrder(PaintCropLeftNumeric, PaintCropRightNumeric, true);
    CropOrder(PaintCropBottomNumeric, PaintCropTopNumeric, true);
}

void Paint_NC_CropRightTop(int) {
    CropOrder(PaintCropLeftNumeric, PaintCropRightNumeric, false);
    CropOrder(PaintCropBottomNumeric, PaintCropTopNumeric, false);
}

void Paint_NC_GeometrySelection(int phase) {
    if (paintGeometryAll) p_setGeometryAll(0, 0);
    PaintStroke* s = p_selectStroke(paintStrokes, paintGeometrySelectionNumeric.value);
    if (!s) return;
    if (Final(phase)) {
        p_setCurrentTransform(s);
        p_paintUpdateMenu(s);
        if (GeomIo.updateAnimation) GeomIo.updateAnimation();
        if (GeomIo.redrawCanvas) GeomIo.redrawCanvas();
    } else {
        p_paintUpdateMenu(s);
        if (GeomIo.redrawCanvas) GeomIo.redrawCanvas();
        if (GeomIo.swap) GeomIo.swap();
    }
}

// ---- The one-line actions of the stroke-setting family ----

namespace {

template <int Setting>
void GeometrySetting(int phase) {
    Paint_NC_Geometry(phase, Setting);
}

struct NamedAction {
    const char* row;
    void (*action)(int);
};
const NamedAction kGeometryActions[] = {
    {"TransformTX", GeometrySetting<29>},
    {"TransformTY", GeometrySetting<30>},
    {"TransformSX", GeometrySetting<25>},
    {"TransformSY", GeometrySetting<26>},
    {"TransformRZ", GeometrySetting<23>},
    {"paintGeometryWireWidth", GeometrySetting<51>},
    {"paintGeometryTextSize", GeometrySetting<65>},
    {"paintGeometryTextKern", GeometrySetting<66>},
    {"paintGeometryTextItalize", GeometrySetting<67>},
    {"paintGeometryShadShearX", GeometrySetting<52>},
    {"paintGeometryShadShearY", GeometrySetting<53>},
    {"paintGeometryShadScaleX", GeometrySetting<54>},
    {"paintGeometryShadScaleY", GeometrySetting<55>},
    {"paintGeometryShadSoftness", GeometrySetting<59>},
    {"paintGeometryShadColour", GeometrySetting<58>},
    {"paintGeometryEmbossOffset", GeometrySetting<62>},
    {"paintGeometryEmbossLdir", GeometrySetting<63>},
    {"paintGeometryStartFrame", GeometrySetting<56>},
    {"paintGeometryEndFrame", GeometrySetting<57>},
};

} // namespace

void (*GeomNumericAction(const char* row))(int) {
    for (const NamedAction& a : kGeometryActions)
        if (row && std::strcmp(a.row, row) == 0) return a.action;
    return nullptr;
}
