// Cutting frames and strokes into pastes: the whole destination frame (its alpha the inverted
// mask when the mask is in use), the selected strokes rendered as coverage into the alpha of a
// copy of the picture and cropped to their even-sized bounds (once, or frame by frame into a paste
// sequence), and the rectangle and polygon drawn for a cut; every cut leaves a paste stroke.
#include "strokes/strokecut.h"

#include "base/clock.h"
#include "base/message.h"
#include "display/kqgl.h"
#include "display/pointer.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "menu/cursor.h"
#include "menu/menu.h"
#include "paint/paintbuf.h"
#include "paint/paintcanvas.h"
#include "paint/paintgl.h"
#include "paint/paintmem.h"
#include "paint/paintstate.h"
#include "paint/paintsurface.h"
#include "paint/painttransform.h"
#include "strokes/geomcreate.h"
#include "strokes/geominput.h"
#include "strokes/geomstate.h"
#include "strokes/paste.h"
#include "strokes/stroke.h"
#include "strokes/strokedraw.h"
#include "strokes/strokeedit.h"
#include "strokes/strokeshape.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

// The edit-mode update of the editing half (strokes/geomedit.h, whose key names clash with the
// pointer layer's used here).
void p_updateGeometryEditType();

int paintRectGeometryCut = 0;
int paintPolyGeometryCut = 0;

namespace {

constexpr int kBusyCursor = 0, kCutDrawCursor = 25;

struct SavedCursor {
    int16_t saved = CursorCurrent;
    explicit SavedCursor(int shape) { CursorChange(shape); }
    ~SavedCursor() { CursorChange(saved); }
};

// The view at zoom 1 without pan while the strokes are drawn for a cut, given back on every way
// out.
struct ProcessView {
    float zoom = 1;
    ProcessView() { p_beginProcessView(&zoom); }
    ~ProcessView() { p_endProcessView(zoom); }
};

struct LockedWork {
    PaintBuffer* buffer = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    ~LockedWork() {
        if (buffer) PaintReleaseBuffer(buffer);
    }
};

// The tile's canvas: the whole viewer's with one tile.
const Rect* TileCanvas(int tile) {
    return tile == GEOM_TILE_ALL ? PaintGetZPCanvas() : PaintGetTileCanvas(tile);
}

void DisplayInto(PaintBuffer* buffer, int tile) {
    if (tile == GEOM_TILE_ALL)
        PaintDisplayCanvas(buffer, GL_BACK, tile, 1);
    else
        PaintDisplayTile(buffer, GL_BACK, tile);
}

void CopyBackToBack(int tile) {
    if (tile == GEOM_TILE_ALL)
        PaintCopyCanvas(GL_BACK, GL_BACK, tile, 1);
    else
        PaintCopyTile(GL_BACK, GL_BACK, tile);
}

// One tile of a cut in the back buffer: the strokes' coverage (grey) into alpha, less the mask
// when painting through it, the picture under it in the colour channels, all read into work.
// 0 when no stroke was drawn.
int CutTile(int tile, PaintBuffer* work, float box[4]) {
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT | GL_PIXEL_MODE_BIT);
    const int drawn = PaintDrawMaskStrokeList(paintStrokes, tile, GEOM_DISPLAY_FINAL, nullptr,
                                              &box[0], &box[1], &box[2], &box[3], 1);
    if (!drawn) {
        glPopAttrib();
        return 0;
    }
    PaintSetDrawBuffer(GL_BACK);
    PaintScissorCanvas(tile, 1);
    glDisable(GL_BLEND);
    if (const Rect* canvas = PaintGetCanvas(tile, 1))
        PaintMonochromeBuffer(GL_BACK, GL_BACK, canvas);
    // The grey level of the coverage becomes the alpha.
    glColorMask(0, 0, 0, 1);
    kqRewireChnls(8);
    CopyBackToBack(tile);
    kqUnwireChnls();
    if (MaskMode == PAINT_MASK_USE && PaintMaskPBuf) {
        // coverage - mask in alpha (the mask's red routed there): the write through the blend,
        // which the page's own mask-in-alpha writer turns off.
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
        kqRewireChnls(8);
        DisplayInto(PaintMaskPBuf, tile);
        kqUnwireChnls();
        glBlendEquation(GL_FUNC_ADD);
        glDisable(GL_BLEND);
    }
    glColorMask(1, 1, 1, 0);
    if (MaskMode == PAINT_MASK_DRAW) {
        if (PaintMaskPBuf) {
            kqRewireChnls(7);
            DisplayInto(PaintMaskPBuf, tile);
            kqUnwireChnls();
        }
    } else if (PaintDestinationPBuf) {
        DisplayInto(PaintDestinationPBuf, tile);
    }
    glPopAttrib();
    p_readPassTile(GL_BACK, work, tile);
    return 1;
}

// The paint frame's buffers, the geometry frame and the strokes' shapes at frame.
void GoToFrame(int frame) {
    PaintFrameNumeric.value = frame;
    if (GeomFrames.loadFrame) GeomFrames.loadFrame();
    p_setGeometryFrameNumber(float(frame));
    PaintEvalShape(paintStrokes, float(frame));
}

// The cut parameters: flat white at brush colour 100, no medium or filter.
void SetCutParameters(PaintStroke* list, int changeDrawTypes) {
    p_setCutParameters(list, 0, 0, 0, 0, 100, 1, 1, 1, 0, changeDrawTypes);
}

// White at the program's channel depth, alpha 0.
StrokeColour CutWhite() {
    const int depth = ClrGetBitPerChnl();
    const float limit = depth == 8 ? 255.0f : depth == 12 ? 4095.0f : 65535.0f;
    const auto v = static_cast<uint16_t>(1.0f * limit + 0.5f);
    return StrokeColour{v, v, v, 0};
}

// The settings an interactive cut overrides, put back whatever way it ends.
struct CutOverrides {
    PaintStroke* page = paintStrokes;
    int displayType = paintGeometryDisplayType, brush = BrushColorNumeric.value,
        controlPoints = paintGeometryPrefControlPoints, thickLine = paintGeometryPrefThickLine,
        openPoly = paintGeometryOpenPoly, auxDrawType = paintGeometryAuxDrawType,
        interp = paintGeometryInterpType;
    CutOverrides() {
        paintGeometryDisplayType = 1;
        paintStrokes = nullptr;
        BrushColorNumeric.value = 100;
        paintGeometryPrefControlPoints = 0;
        paintGeometryPrefThickLine = 0;
    }
    // The cut's own strokes go; the page's list is current again.
    ~CutOverrides() {
        p_disposeAllStrokes(&paintStrokes, 0);
        paintStrokes = page;
        paintGeometryDisplayType = displayType;
        BrushColorNumeric.value = brush;
        paintGeometryPrefControlPoints = controlPoints;
        paintGeometryPrefThickLine = thickLine;
        paintGeometryOpenPoly = openPoly;
        paintGeometryAuxDrawType = auxDrawType;
        paintGeometryInterpType = interp;
    }
};

// The press that starts an interactive cut: 1 inside the display rectangle.
int WaitForCutPress() {
    if (GeomPointer.waitOff) GeomPointer.waitOff();
    while (GeomPointer.read && !GeomPointer.read()) {
    }
    const Rect display = PaintGetDisplay();
    return PointerX >= display.x1 && PointerX <= display.x2 && PointerY >= display.y1 &&
           PointerY <= display.y2;
}

// The cut stroke, the only stroke of the (set aside) list, keyed and selected, cut and deleted.
void CutTheShape(PaintStroke* s) {
    p_addShape(s, float(PaintFrameNumeric.value));
    p_findOneStrokeCenter(s);
    p_findOneStrokeBBox(s);
    p_selectNoneStroke(paintStrokes);
    s->selected = 1;
    SetCutParameters(paintStrokes, 1);
    p_cutGeometryToPaste();
    p_unsetCutParameters(paintStrokes, 1);
    p_deleteSelectedStroke(&paintStrokes);
}

// Repeats a step while it cuts when "Keep Cut Selected" is on, else runs it once; then the row's
// switch goes off.
void RunCutRow(int (*step)(), int* row) {
    if (paintKeepCutSelected) {
        paintGeometryEditType = GEOM_EDIT_ADD;
        p_updateGeometryEditType();
        while (step()) {
        }
    } else {
        step();
    }
    *row = 0;
    MenuUpdate(row, 0);
}

} // namespace

void p_evenCutBox(int* min, int* max, int origin, int last) {
    if ((*max - *min + 1) % 2 == 0) return;
    if (*max < last) {
        (*max)++;
    } else if (*min > origin) {
        (*min)--;
    } else {
        (*min)++;
    }
}

PaintStroke* PasteAddCutStroke(PaintStroke** list) {
    if (!list || !currentPaste) return nullptr;
    PasteRecord* p = currentPaste->sequence == 1 ? currentPaste->frames : currentPaste;
    if (!p) return nullptr;
    const StrokeColour white{255, 255, 255, 255};
    PaintStroke* s =
        p_addStroke(list, STROKE_PASTE, 0, 2, white, white, white, currentPaste->name, nullptr);
    if (!s) return nullptr;
    auto* v = static_cast<float*>(s->dataPoints);
    const size_t k = s->dataPointsSize;
    v[0] = v[k] = p->x + float(p->width) * 0.5f;
    v[1] = v[k + 1] = p->y + float(p->height) * 0.5f;
    p_selectNoneStroke(*list);
    s->selected = 1;
    p_findOneStrokeBBox(s);
    return s;
}

PasteRecord* PaintCutFrame() {
    PaintBuffer* dest = PaintDestinationPBuf;
    if (!dest || !dest->Fh.buffer) return nullptr;
    const int w = dest->Fh.width, h = dest->Fh.height;
    float x = 0, y = 0; // the frame's corner is the world origin
    PasteRecord* p = PaintCreatePaste(x, y, w, h, CLR_FMT_RGBA, 0, nullptr);
    if (!p) return nullptr;
    const size_t row = size_t(w) * size_t(ClrGetBytePerPixel(CLR_FMT_RGBA));
    for (int r = 0; r < h; r++)
        std::memcpy(FrameHeaderRow(&p->Fh, r), FrameHeaderRow(&dest->Fh, r), row);
    const bool masked = MaskMode == 2 && PaintMaskPBuf && PaintMaskPBuf->Fh.buffer;
    const int depth = ClrGetBitPerChnl();
    for (int r = 0; r < h && (depth == 8 || depth == 12); r++)
        for (int c = 0; c < w; c++) {
            unsigned char* px = FrameHeaderPixel(&p->Fh, c, r);
            const unsigned char* m = masked ? FrameHeaderPixel(&PaintMaskPBuf->Fh, c, r) : nullptr;
            if (depth == 8) {
                px[3] = m ? static_cast<unsigned char>(~m[0]) : 255;
            } else {
                uint16_t v = 0xFFFF;
                if (m) {
                    std::memcpy(&v, m, 2);
                    v = static_cast<uint16_t>(~v);
                }
                std::memcpy(px + 6, &v, 2);
            }
        }
    if (masked)
        p_getGeometryPasteOutline(p, 0);
    else
        p_getFramePasteOutline(p);
    PasteAddCutStroke(&paintStrokes);
    return p;
}

PaintStroke* p_addCutPasteStroke() {
    p_setUniqueStrokeNameCount(paintStrokes);
    paintGeometryType = STROKE_PASTE;
    if (!paintKeepCutSelected) {
        currentShowPoint = GEOM_SHOW_EDIT;
        paintGeometryEditType = GEOM_EDIT_EDIT;
    }
    const char* name = p_getCurrentPasteName();
    if (!name || !*name) return nullptr;
    const StrokeColour white{255, 255, 255, 255};
    PaintStroke* s =
        p_addStroke(&paintStrokes, STROKE_PASTE, 0, 2, white, white, white, name, "Paste");
    if (!s) return nullptr;
    if (!p_getPasteByName(name)) return s;
    auto* v = static_cast<float*>(s->dataPoints);
    const size_t k = s->dataPointsSize;
    v[0] = v[1] = 0;
    v[k] = 10, v[k + 1] = -10;
    p_resetPasteOrigin(s);
    p_selectCurrentStroke(paintStrokes, s);
    paintGeometrySelectionNumeric.value = p_getStrokeNumber(paintStrokes, s, 1);
    p_findOneStrokeCenter(s);
    float cx = 0, cy = 0;
    p_getTransCXY(s, &cx, &cy);
    p_setOneStrokeTransformPosition(s, cx, cy);
    p_setCurrentTransform(s);
    p_finishNewStroke(s, nullptr, 1);
    return s;
}

PasteRecord* p_cutStrokesToPaste(PasteRecord* sequence, int isSequence, int index) {
    if (isSequence && !sequence) return nullptr;
    ProcessView view;
    LockedWork work;
    if (!work.buffer || !work.buffer->Fh.buffer) return nullptr;
    const int bpp = ClrGetBytePerPixel(CLR_FMT_RGBA);
    if (work.buffer->Fh.inc != bpp) {
        std::fprintf(stderr, "p_cutStrokesToPaste: workPBuf->Fh.inc == pastePtr->Fh.inc\n");
        return nullptr;
    }
    int first, last;
    p_passTiles(&first, &last);
    // Cleared as the buffer is, not as the program's frame size says it should be.
    if (last - first + 1 > 1) std::memset(work.buffer->Fh.buffer, 0, size_t(work.buffer->Fh.size));
    float box[4] = {0, 0, 0, 0};
    for (int t = first; t <= last; t++) {
        float tileBox[4];
        if (!CutTile(t, work.buffer, tileBox)) return nullptr;
        if (t == first) std::copy(tileBox, tileBox + 4, box);
    }
    const Rect* origin = TileCanvas(first);
    if (!origin) return nullptr;
    const int ox = origin->x1, oy = origin->y1;
    int x0 = std::max(int(box[0]), ox), y0 = std::max(int(box[1]), oy);
    int x1 = std::min(int(box[2]), ox + FrameWidth - 1);
    int y1 = std::min(int(box[3]), oy + FrameHeight - 1);
    if (x1 < x0 || y1 < y0) return nullptr;
    p_evenCutBox(&x0, &x1, ox, ox + FrameWidth - 1);
    p_evenCutBox(&y0, &y1, oy, oy + FrameHeight - 1);
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    if (w <= 0 || h <= 0) return nullptr;
    float wx = 0, wy = 0;
    p_screenToWorld(first, float(x0), float(y0), &wx, &wy);
    PasteRecord* paste = isSequence
                             ? PaintCreatePasteSequence(sequence, wx, wy, w, h, CLR_FMT_RGBA, index)
                             : PaintCreatePaste(wx, wy, w, h, CLR_FMT_RGBA, 0, nullptr);
    if (!paste || !paste->Fh.buffer) return nullptr;
    for (int r = 0; r < h; r++)
        std::memcpy(FrameHeaderRow(&paste->Fh, r),
                    FrameHeaderPixel(&work.buffer->Fh, x0 - ox, y0 - oy + r), size_t(w) * bpp);
    p_getGeometryPasteOutline(paste, 0);
    return paste;
}

void p_cutGeometryToPaste() {
    if (!paintStrokes) return;
    SavedCursor busy(kBusyCursor);
    if (!paintGeometryCutSequence) {
        p_cutStrokesToPaste(nullptr, 0, 0);
    } else {
        PasteRecord* head = PaintCreatePaste(0, 0, 0, 0, CLR_FMT_RGBA, 1, nullptr);
        const int first = PaintFrameNumeric.value, last = PaintFramesNumeric.value;
        ProcessTimerRecord timer{};
        ProcessTimerStart(&timer, std::max(last - first + 1, 0));
        for (int frame = first; head && frame <= last; frame++) {
            GoToFrame(frame);
            p_cutStrokesToPaste(head, 1, frame - first);
            p_setPasteSequenceStartEnd(head, 0, frame - first);
            if (frame + 1 <= last) {
                PaintFrameNumeric.value = frame + 1;
                MenuUpdate(&PaintFrameNumeric, 1);
            }
            ProcessTime(&timer);
            char text[160];
            std::snprintf(
                text, sizeof text, "PAINT : Cutting %d frames: %d done, about %d min %d s left",
                last - first + 1, frame - first + 1, int(timer.minutes), int(timer.seconds));
            MessageDisplay(0, text);
            if (GeomPointer.read && GeomPointer.read()) break;
        }
        GoToFrame(first);
        MenuUpdate(&PaintFrameNumeric, 1);
    }
    int firstTile, lastTile;
    p_passTiles(&firstTile, &lastTile);
    if (lastTile - firstTile + 1 > 1 && MaskMode != PAINT_MASK_DRAW) MenuDisplay();
}

void p_cutGeometry() {
    if (paintKeepCutSelected) {
        paintGeometryEditType = GEOM_EDIT_ADD;
        p_updateGeometryEditType();
    }
    PaintStroke* aside = nullptr;
    const bool otherWorld = paintGeometryMenu == GEOM_WORLD_CUTPASTE;
    if (otherWorld) {
        if (!paintGeometryStrokes) return;
        aside = paintStrokes;
        paintStrokes = paintGeometryStrokes;
    }
    if (paintStrokes) {
        const bool selectedHere = !p_anySelectedStroke(paintStrokes);
        if (selectedHere) p_selectLastStroke(paintStrokes);
        if (!paintGeometryCutMedium) SetCutParameters(paintStrokes, 0);
        if (GeomPointer.waitOff) GeomPointer.waitOff();
        p_cutGeometryToPaste();
        if (!paintGeometryCutMedium) p_unsetCutParameters(paintStrokes, 0);
        if (selectedHere) p_selectNoneStroke(paintStrokes);
    }
    if (otherWorld) {
        paintGeometryStrokes = paintStrokes;
        paintStrokes = aside;
    }
    p_addCutPasteStroke();
}

int p_rectGeometryCutStep() {
    SavedCursor cursor(kCutDrawCursor);
    if (!WaitForCutPress()) return 0;
    const int keys = GeomPointer.keys ? GeomPointer.keys() : 0;
    PaintBuffer* background = nullptr;
    PaintGetDestinationBuffer(&background);
    {
        CutOverrides overrides;
        const StrokeColour white = CutWhite();
        PaintStroke* s = p_addStroke(&paintStrokes, STROKE_RECTANGLE, 0, 2, white, white, white,
                                     nullptr, nullptr);
        if (!s) return 0;
        float* p0 = static_cast<float*>(s->dataPoints);
        float* p1 = p0 + s->dataPointsSize;
        p_getPointerPoints(p0, s->dataPointsSize, 2, 1);
        p_setOneStrokeCenter(s, p0[0], p0[1]);
        if (keys == GEOM_KEY_ALT) s->alternateDefine = 1;
        const int constraint = keys == GEOM_KEY_P ? POINT_DIAGONAL : POINT_FREE;
        p_getPoint(p0, p0, p1, 0, 0, s, overrides.page, constraint, background);
        if (keys != GEOM_KEY_ALT && p_nonSquarePixelRatio()) p_correctAnamorphicStroke(s);
        paintGeometryPrefControlPoints = overrides.controlPoints;
        paintGeometryPrefThickLine = overrides.thickLine;
        CutTheShape(s);
    }
    p_addCutPasteStroke();
    return 1;
}

int p_polyGeometryCutStep() {
    SavedCursor cursor(kCutDrawCursor);
    if (!WaitForCutPress()) return 0;
    {
        CutOverrides overrides;
        paintGeometryOpenPoly = 0;
        paintGeometryAuxDrawType = 0;
        paintGeometryInterpType = 0;
        PaintStroke* s = p_addPointsByPointer(STROKE_POLYGON, paintGeometryDrawType, nullptr,
                                              nullptr, paintGeometryPrefPointInk);
        if (!s || s->dataPointsCount < 3) return 0;
        CutTheShape(s);
    }
    p_addCutPasteStroke();
    return 1;
}

void p_selectRectGeometryCut() {
    RunCutRow(p_rectGeometryCutStep, &paintRectGeometryCut);
}

void p_selectPolyGeometryCut() {
    RunCutRow(p_polyGeometryCutStep, &paintPolyGeometryCut);
}
