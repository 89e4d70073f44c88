// Test fixture of the geometry editing: the stroke model's fixture with the geometry menus up in
// the edit mode, the editing's drawings counted instead of drawn, the keyboard word and a
// scripted pen (each read takes the next sample; the last one repeats).
#pragma once

#include "paint/paintstate.h"
#include "strokes/geomedit.h"
#include "strokes/stroketest.h"

#include <vector>

struct PenSample {
    float x, y;
    int down;
};

// On the stroke model's fixture, or on the drawing fixture when picks need GL.
template <class Base>
class GeomEditFixture : public Base {
protected:
    using Base::list;
    static inline std::vector<PenSample> script;
    static inline size_t reads = 0;
    static inline int keys = 0;
    static inline int drawn = 0, redraws = 0, menus = 0, animations = 0, canvases = 0;
    static inline PaintBuffer* lastBackground = nullptr;
    GeomEditIo savedIo = GeomIo;
    int savedMenu = PaintMenu, savedEdit = paintGeometryEditType, savedShow = currentShowPoint;

    void SetUp() override {
        Base::SetUp();
        if (this->IsSkipped()) return;
        script = {{0, 0, 0}};
        reads = 0, keys = 0, drawn = redraws = menus = animations = canvases = 0;
        lastBackground = nullptr;
        GeomIo = GeomEditIo{};
        GeomIo.pen = [](float* x, float* y) {
            const PenSample& s = script[reads < script.size() ? reads : script.size() - 1];
            reads++;
            *x = s.x, *y = s.y;
            return s.down;
        };
        GeomIo.keys = [] { return keys; };
        GeomIo.drawList = [](PaintStroke*, PaintBuffer* b) { drawn++, lastBackground = b; };
        GeomIo.standardRedraw = [] { redraws++; };
        GeomIo.menuDisplay = [] { menus++; };
        GeomIo.updateAnimation = [] { animations++; };
        GeomIo.redrawCanvas = [] { canvases++; };
        PaintMenu = PAINT_MENU_GEOMETRY;
        paintGeometryEditType = 2;
        paintGeometryAll = 0;
        paintGeometryMenu = 1;
    }
    void TearDown() override {
        GeomIo = savedIo;
        PaintMenu = savedMenu, paintGeometryEditType = savedEdit, currentShowPoint = savedShow;
        paintGeometryAll = 0;
        currentPaintStroke = nullptr;
        Base::TearDown();
    }
    // The fixture's list becomes the page's active list.
    void UseList() { paintStrokes = list, list = nullptr; }
    static void Script(std::vector<PenSample> s) { script = std::move(s), reads = 0; }
};
using GeomEditTest = GeomEditFixture<StrokeTest>;

// Two rectangles as the page's active list, the first selected.
class GeomTwoStrokesTest : public GeomEditTest {
protected:
    PaintStroke *a = nullptr, *b = nullptr;
    void SetUp() override {
        GeomEditTest::SetUp();
        a = Add(STROKE_RECTANGLE, {10, 10, 40, 30});
        b = Add(STROKE_RECTANGLE, {50, 50, 70, 80});
        UseList();
        a->selected = 1;
    }
};
