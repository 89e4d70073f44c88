// Editing strokes with the pen: point, tangent, centre and gradient drags, the transform
// handles (scale with P, rotation across the +-180 line, move), point edits with keys, and
// picking by GL selection with the modes that act on the picked stroke.
#include "strokes/strokedrawtest.h" // first: GoogleTest before the X headers

#include "strokes/geomedittest.h"
#include "strokes/strokeshape.h"

#include <cmath>

namespace {

class StrokePickTest : public GeomEditTest {
protected:
    // A polygon 0 (10,10), 1 (50,50), 2 (90,10); point 1's tangents at (40,50) and (70,50).
    PaintStroke* Polygon() {
        PaintStroke* s = Add(STROKE_POLYGON, {10, 10, 50, 50, 90, 10});
        Set(s->leftTangentDataPoints, s, 1, 40, 50);
        Set(s->rightTangentDataPoints, s, 1, 70, 50);
        p_findOneStrokeBBox(s);
        return s;
    }
    static void Set(float* a, const PaintStroke* s, int i, float x, float y) {
        a[i * s->dataPointsSize] = x, a[i * s->dataPointsSize + 1] = y;
    }
    static std::pair<float, float> Get(const float* a, const PaintStroke* s, int i) {
        return {a[i * s->dataPointsSize], a[i * s->dataPointsSize + 1]};
    }
    static float Rz(const PaintStroke* s) {
        float x, y, z;
        p_getTransRXYZ(s, &x, &y, &z);
        return z;
    }
};

TEST_F(StrokePickTest, RotationDeltaAcrossTheHalfTurn) {
    struct Case {
        float previous, a, delta;
    } cases[] = {
        {170, -170, 20},  // upper band to lower band: on through 180
        {-170, 170, -20}, // and back
        {10, 30, 20},     {-30, -10, 20}, {20, -20, -40}, // near 0 no wrap
        {25, -25, 310},                                   // band edges count: 25..180 to -180..-25
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(p_rotationDelta(c.previous, c.a), c.delta) << c.previous << " " << c.a;
}

// Dragging a tangent: aligned continuity keeps the opposite tangent's length and turns it
// collinear, symmetric mirrors it, independent leaves it; either side.
TEST_F(StrokePickTest, TangentDragFollowsContinuity) {
    struct Case {
        float first, kind;
        bool left;
        float wantX, wantY; // the opposite tangent
    } cases[] = {
        {1, 1, true, 50, 30}, {1, 2, true, 50, 40},  {1, 0, true, 70, 50},
        {0, 2, true, 70, 50}, {1, 1, false, 50, 40}, {1, 2, false, 50, 40},
    };
    for (const Case& c : cases) {
        PaintStroke* s = Polygon();
        s->autoContinuityTangentDataPoints[1 * s->dataPointsSize] = c.first;
        s->autoContinuityTangentDataPoints[1 * s->dataPointsSize + 1] = c.kind;
        const int n = s->dataPointsCount;
        // Left tangent to (50, 60); right tangent to (50, 60).
        Script({{40, 50, 1}, {50, 60, 1}, {50, 60, 0}});
        p_dragStrokePoint(list, s, c.left ? n + 1 : 2 * n + 1);
        const float* moved = c.left ? s->leftTangentDataPoints : s->rightTangentDataPoints;
        const float* other = c.left ? s->rightTangentDataPoints : s->leftTangentDataPoints;
        EXPECT_EQ(Get(moved, s, 1), std::make_pair(50.0f, 60.0f));
        const auto [x, y] = Get(other, s, 1);
        // Aligned right-tangent drag: the left one keeps its distance 10 from the point.
        const float wantY = (!c.left && c.kind == 1) ? 40 : c.wantY;
        EXPECT_NEAR(x, c.wantX, 1e-4) << c.first << c.kind << c.left;
        EXPECT_NEAR(y, wantY, 1e-4) << c.first << c.kind << c.left;
        p_disposeAllStrokes(&list, 0);
    }
}

// A point moves with its tangents; a name past the stroke prints and changes nothing; the list
// is redrawn over the destination during the drag and without it after.
TEST_F(StrokePickTest, PointDragCarriesTangents) {
    PaintStroke* s = Polygon();
    Script({{50, 50, 1}, {55, 45, 1}, {60, 40, 1}, {60, 40, 0}});
    p_dragStrokePoint(list, s, 1);
    EXPECT_EQ(Get(static_cast<float*>(s->dataPoints), s, 1), std::make_pair(60.0f, 40.0f));
    EXPECT_EQ(Get(s->leftTangentDataPoints, s, 1), std::make_pair(50.0f, 40.0f));
    EXPECT_EQ(Get(s->rightTangentDataPoints, s, 1), std::make_pair(80.0f, 40.0f));
    EXPECT_EQ(drawn, 3); // two movements, then the final drawing
    EXPECT_EQ(lastBackground, nullptr);

    testing::internal::CaptureStdout();
    drawn = 0;
    Script({{0, 0, 1}, {5, 5, 1}, {5, 5, 0}});
    p_dragStrokePoint(list, s, 3 * 3 + 1); // no gradient: 3n is the highest name
    p_dragStrokePoint(list, s, -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "move index 10 out of range (0,2)\nmove index -1 out of range (0,2)\n");
    EXPECT_EQ(drawn, 0);
    EXPECT_EQ(Get(static_cast<float*>(s->dataPoints), s, 1), std::make_pair(60.0f, 40.0f));

    // A stroke of no points cannot be edited point-wise.
    PaintStroke* empty =
        p_addStroke(&list, STROKE_POLYGON, 0, 0, kWhite, kWhite, kWhite, nullptr, nullptr);
    testing::internal::CaptureStdout();
    p_dragStrokePoint(list, empty, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// The gradient points are names 3n + 1 and 3n + 2 once the stroke has a gradient.
TEST_F(StrokePickTest, GradientPointDrag) {
    PaintStroke* s = Polygon();
    s->gradientType = 1;
    Script({{0, 0, 1}, {33, 44, 1}, {33, 44, 0}});
    p_dragStrokePoint(list, s, 3 * 3 + 2);
    float x, y;
    p_getGradientEnd(s, &x, &y);
    EXPECT_EQ(x, 33);
    EXPECT_EQ(y, 44);
}

// The scale handle: with P alone both scales come from the horizontal distance.
TEST_F(StrokePickTest, ScaleHandleWithP) {
    PaintStroke* s = Polygon();
    s->selected = 1;
    currentTransformX = 100, currentTransformY = 100;
    for (int p : {0, 1}) {
        keys = p ? GEOM_KEY_P : 0;
        Script({{150, 150, 1}, {200, 125, 1}, {200, 125, 0}});
        p_dragTransformHandle(list, s, GEOM_HANDLE_SCALE);
        float sx, sy, sz;
        p_getTransSXYZ(s, &sx, &sy, &sz);
        EXPECT_FLOAT_EQ(sx, 2);
        EXPECT_FLOAT_EQ(sy, p ? 2 : 0.5f);
    }
    // Shift and P together is not "P alone".
    keys = GEOM_KEY_P | GEOM_KEY_SHIFT;
    Script({{150, 150, 1}, {200, 125, 1}, {200, 125, 0}});
    p_dragTransformHandle(list, s, GEOM_HANDLE_SCALE);
    float sx, sy, sz;
    p_getTransSXYZ(s, &sx, &sy, &sz);
    EXPECT_FLOAT_EQ(sy, 0.5f);
    // The drag saved the stroke's state first: undo gives back the scale before this drag.
    p_undoStroke(&list);
    p_getTransSXYZ(s, &sx, &sy, &sz);
    EXPECT_FLOAT_EQ(sy, 2);
}

// Rotating around the handle across the +-180 line accumulates without a jump of 360.
TEST_F(StrokePickTest, RotationAccumulatesAcrossTheHalfTurn) {
    PaintStroke* s = Polygon();
    s->selected = 1;
    currentTransformX = 0, currentTransformY = 0;
    auto at = [](float degrees) {
        const double r = degrees * M_PI / 180;
        return PenSample{float(std::lround(100 * std::cos(r))),
                         float(std::lround(100 * std::sin(r))), 1};
    };
    Script({at(150), at(170), at(-170), at(-150), at(-150)});
    script.back().down = 0;
    p_dragTransformHandle(list, s, GEOM_HANDLE_ROTATE);
    EXPECT_NEAR(Rz(s), 60, 0.6);
    // And back the other way.
    Script({at(-150), at(-170), at(170), at(170)});
    script.back().down = 0;
    p_dragTransformHandle(list, s, GEOM_HANDLE_ROTATE);
    EXPECT_NEAR(Rz(s), 20, 0.6);
}

// The move handle translates by the pointer's travel over the zoom and carries the handle.
TEST_F(StrokePickTest, MoveHandle) {
    PaintStroke* s = Polygon();
    s->selected = 1;
    currentTransformX = 100, currentTransformY = 100;
    StrokeTableZoom = 2;
    Script({{150, 100, 1}, {170, 90, 1}, {170, 90, 0}});
    p_dragTransformHandle(list, s, GEOM_HANDLE_MOVE);
    float tx, ty, tz;
    p_getTransTXYZ(s, &tx, &ty, &tz);
    EXPECT_FLOAT_EQ(tx, 10);
    EXPECT_FLOAT_EQ(ty, -5);
    EXPECT_FLOAT_EQ(currentTransformX, 120);
    EXPECT_FLOAT_EQ(currentTransformY, 90);
}

// Point edits with keys on a polygon: A inserts after and drags the new point; D deletes; with
// the automatic polygon points every key shape follows.
TEST_F(StrokePickTest, PointEditsWithKeys) {
    PaintStroke* s = Polygon();
    p_addShape(s, 1);
    p_addShape(s, 5);
    const int savedAuto = paintGeometryAutoPolyPoint;
    paintGeometryAutoPolyPoint = 1;
    keys = GEOM_KEY_A;
    Script({{50, 50, 1}, {60, 70, 1}, {60, 70, 0}});
    p_editStrokePoint(list, s, 1);
    ASSERT_EQ(s->dataPointsCount, 4);
    EXPECT_EQ(Get(static_cast<float*>(s->dataPoints), s, 1), std::make_pair(50.0f, 50.0f));
    EXPECT_EQ(Get(static_cast<float*>(s->dataPoints), s, 2), std::make_pair(60.0f, 70.0f));
    for (ShapeRecord* k = s->shapes; k; k = k->next)
        EXPECT_EQ(k->dataPointsCount, 4) << k->frame;
    keys = GEOM_KEY_D;
    Script({{0, 0, 1}, {0, 0, 0}});
    p_editStrokePoint(list, s, 0);
    EXPECT_EQ(s->dataPointsCount, 3);
    EXPECT_EQ(Get(static_cast<float*>(s->dataPoints), s, 0), std::make_pair(50.0f, 50.0f));
    for (ShapeRecord* k = s->shapes; k; k = k->next)
        EXPECT_EQ(k->dataPointsCount, 3) << k->frame;
    paintGeometryAutoPolyPoint = savedAuto;
}

// ---- Picking by GL selection ----

class StrokeGlPickTest : public GeomEditFixture<StrokeDrawTest> {
protected:
    // A press at image point (x, y).
    void PressAt(float x, float y) {
        float sx, sy;
        p_worldToScreen(TILE_DUMMY, x, y, &sx, &sy);
        Script({{sx, sy, 1}, {sx, sy, 0}});
    }
};

// The first stroke under the pointer in list order; with points only, the point's pick name.
TEST_P(StrokeGlPickTest, PicksStrokesAndPointNames) {
    PaintStroke* a = Make(STROKE_RECTANGLE, {10, 10, 60, 50});
    PaintStroke* b = Make(STROKE_RECTANGLE, {40, 30, 100, 90});
    struct Case {
        float x, y;
        PaintStroke* want;
    } cases[] = {{20, 20, a}, {45, 40, a}, {90, 80, b}, {140, 110, nullptr}};
    for (const Case& c : cases) {
        PressAt(c.x, c.y);
        int found = -1, name = -7;
        EXPECT_EQ(p_pickStroke(list, &found, &name, 2, 0), c.want) << c.x << "," << c.y;
        EXPECT_EQ(found, 0);
    }
    a->hide = 1;
    PressAt(45, 40);
    EXPECT_EQ(p_pickStroke(list, nullptr, nullptr, 2, 0), b);
    // Points only: the corner point of b, and nothing inside it.
    PressAt(100, 90);
    int found = 0, name = -1;
    EXPECT_EQ(p_pickStroke(list, &found, &name, 2, 1), b);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(name, 1);
    PressAt(70, 60);
    EXPECT_EQ(p_pickStroke(list, &found, &name, 2, 1), nullptr);
    EXPECT_EQ(paintGeometryPick, 0);
}

// Select mode toggles the picked stroke; the first remaining selected one is then shown, none
// when no other is selected. A press where nothing is drawn changes nothing.
TEST_P(StrokeGlPickTest, SelectModeToggles) {
    PaintStroke* a = Make(STROKE_RECTANGLE, {10, 10, 60, 50});
    PaintStroke* b = Make(STROKE_RECTANGLE, {70, 60, 100, 90});
    UseList();
    PressAt(20, 20);
    p_modifyOneGeometry(&paintStrokes, 3);
    EXPECT_EQ(a->selected, 1);
    EXPECT_EQ(currentShowPoint, 4);
    EXPECT_EQ(currentPaintStroke, a);
    PressAt(80, 80);
    p_modifyOneGeometry(&paintStrokes, 3);
    PressAt(80, 80);
    p_modifyOneGeometry(&paintStrokes, 3);
    EXPECT_EQ(b->selected, 0);
    EXPECT_EQ(currentPaintStroke, a);
    PressAt(20, 20);
    p_modifyOneGeometry(&paintStrokes, 3);
    EXPECT_EQ(currentPaintStroke, nullptr);
    PressAt(150, 5);
    p_modifyOneGeometry(&paintStrokes, 3);
    EXPECT_EQ(a->selected + b->selected, 0);
}

// Copy mode drags a copy of the picked stroke, selected alone; push and pop move it in the list.
TEST_P(StrokeGlPickTest, CopyPushAndPop) {
    PaintStroke* a = Make(STROKE_RECTANGLE, {10, 10, 60, 50});
    Make(STROKE_RECTANGLE, {70, 60, 100, 90});
    UseList();
    float sx, sy;
    p_worldToScreen(TILE_DUMMY, 20, 20, &sx, &sy);
    // The press is read by the handler, the pick and the start of the drag.
    Script({{sx, sy, 1}, {sx, sy, 1}, {sx, sy, 1}, {sx + 5, sy + 5, 1}, {sx + 5, sy + 5, 0}});
    p_modifyOneGeometry(&paintStrokes, 8);
    ASSERT_EQ(p_countStrokes(paintStrokes, 1), 3);
    PaintStroke* copy = paintStrokes->next->next;
    EXPECT_EQ(copy->selected, 1);
    EXPECT_EQ(a->selected, 0);
    EXPECT_EQ(currentPaintStroke, copy);
    EXPECT_FLOAT_EQ(p_strokePoint(copy, 0)[0], 15);
    EXPECT_EQ(redraws, 1);
    PressAt(20, 20);
    p_modifyOneGeometry(&paintStrokes, 9); // a one place towards the end
    EXPECT_EQ(paintStrokes->next, a);
    EXPECT_EQ(paintGeometrySelectionNumeric.value, 2);
    PressAt(20, 20);
    p_modifyOneGeometry(&paintStrokes, 10);
    EXPECT_EQ(paintStrokes, a);
}

// Many points on one spot make more hit records than the selection buffer holds: still a hit,
// with the first record's name.
TEST_P(StrokeGlPickTest, CrowdedPointsStillPick) {
    std::vector<float> xy;
    for (int i = 0; i < 12; i++)
        xy.push_back(50 + 0.1f * i), xy.push_back(50);
    PaintStroke* s = Make(STROKE_POLYGON, xy);
    s->pointInterp = 3;
    for (int i = 0; i < 12; i++)
        for (float* t : {s->leftTangentDataPoints, s->rightTangentDataPoints})
            t[i * s->dataPointsSize] = 50, t[i * s->dataPointsSize + 1] = 50;
    PressAt(50, 50);
    int found = 0, name = -1;
    EXPECT_EQ(p_pickStroke(list, &found, &name, 2, 1), s);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(name, 0);
}

// Edit mode: a press on a corner picks the point and drags it (the stroke becomes current and
// alone selected, its state saved, a key shape recorded); a press on the move handle of the
// current stroke drags the handle instead; a press outside the display does nothing.
TEST_P(StrokeGlPickTest, EditModePicksPointsThenHandles) {
    PaintStroke* a = Make(STROKE_RECTANGLE, {20, 20, 60, 50});
    PaintStroke* b = Make(STROKE_RECTANGLE, {90, 60, 120, 90});
    UseList();
    b->selected = 1;
    float sx, sy;
    p_worldToScreen(TILE_DUMMY, 60, 50, &sx, &sy);
    // Read by the handler, the edit, the point pick and the drag's start; then moved.
    Script({{sx, sy, 1},
            {sx, sy, 1},
            {sx, sy, 1},
            {sx, sy, 1},
            {sx + 10, sy + 5, 1},
            {sx + 10, sy + 5, 0}});
    p_modifyOneGeometry(&paintStrokes, 2);
    EXPECT_EQ(currentPaintStroke, a);
    EXPECT_EQ(a->selected, 1);
    EXPECT_EQ(b->selected, 0);
    EXPECT_FLOAT_EQ(p_strokePoint(a, 1)[0], 70);
    EXPECT_FLOAT_EQ(p_strokePoint(a, 1)[1], 55);
    EXPECT_EQ(p_countShapes(a->shapes), 1);
    EXPECT_EQ(animations, 1);

    // The move handle sits 50 pixels right of the handle point.
    const float hx = currentTransformX + 50, hy = currentTransformY;
    Script({{hx, hy, 1}, {hx, hy, 1}, {hx, hy, 1}, {hx, hy, 1}, {hx + 8, hy, 1}, {hx + 8, hy, 0}});
    p_modifyOneGeometry(&paintStrokes, 2);
    float tx, ty, tz;
    p_getTransTXYZ(a, &tx, &ty, &tz);
    EXPECT_FLOAT_EQ(tx, 8);
    EXPECT_FLOAT_EQ(p_strokePoint(a, 1)[0], 70); // the points stay

    const Rect d = PaintGetDisplay();
    Script({{float(d.x2 + 5), float(d.y2 + 5), 1}, {float(d.x2 + 5), float(d.y2 + 5), 0}});
    p_modifyOneGeometry(&paintStrokes, 2);
    EXPECT_EQ(currentPaintStroke, a);
}

// The transform handles stand on the shape: the handle point is the screen position of the
// stroke's transform centre, a drag of the move handle (50 pixels right of it) carries the point
// and the centre with the shape, and with M held the handle point goes to the pen and the centre
// under it.
TEST_P(StrokeGlPickTest, TheHandlesStandOnTheTransformCentre) {
    PaintStroke* a = Make(STROKE_RECTANGLE, {20, 20, 60, 50});
    UseList();
    a->selected = 1;
    p_setOneStrokeTransformPosition(a, 40, 35);
    p_setCurrentTransform(a);
    float cx, cy;
    p_worldToScreen(TILE_DUMMY, 40, 35, &cx, &cy);
    EXPECT_FLOAT_EQ(currentTransformX, cx);
    EXPECT_FLOAT_EQ(currentTransformY, cy);
    auto centreUnder = [&](float sx, float sy) {
        float wx, wy;
        p_screenToWorld(TILE_DUMMY, sx, sy, &wx, &wy);
        EXPECT_NEAR(a->transformPosition[0], wx, 1e-3) << sx << "," << sy;
        EXPECT_NEAR(a->transformPosition[1], wy, 1e-3) << sx << "," << sy;
    };

    const float hx = cx + 50;
    Script({{hx, cy, 1}, {hx + 8, cy + 6, 1}, {hx + 8, cy + 6, 0}});
    p_dragTransformHandle(paintStrokes, a, GEOM_HANDLE_MOVE);
    EXPECT_FLOAT_EQ(currentTransformX, cx + 8);
    EXPECT_FLOAT_EQ(currentTransformY, cy + 6);
    centreUnder(cx + 8, cy + 6);

    keys = GEOM_KEY_M;
    Script({{cx + 20, cy - 10, 1}, {cx + 20, cy - 10, 0}});
    p_editGeometry(paintStrokes);
    EXPECT_FLOAT_EQ(currentTransformX, cx + 20);
    EXPECT_FLOAT_EQ(currentTransformY, cy - 10);
    centreUnder(cx + 20, cy - 10);
}

// The overlays by mode: boxes around the selected strokes in the select mode, nothing with mode
// 0 or for a real tile.
TEST_P(StrokeGlPickTest, OverlaysByMode) {
    PaintStroke* a = Make(STROKE_RECTANGLE, {20, 20, 60, 50});
    Make(STROKE_RECTANGLE, {90, 60, 120, 90});
    a->selected = 1;
    auto lit = [&](int x0, int x1) {
        int n = 0;
        const std::vector<float> red = Channel(0);
        for (int y = 0; y < painttest::FH; y++)
            for (int x = x0; x < x1; x++)
                n += At(red, x, y) > 0;
        return n;
    };
    struct Case {
        int mode, tile;
        bool wantA;
    } cases[] = {{4, -1, true}, {0, -1, false}, {4, 0, false}};
    for (const Case& c : cases) {
        ClearBack();
        PaintSetDrawBuffer(GL_BACK); // as after the list's drawing
        currentShowPoint = c.mode;
        PaintUpdateStrokeControls(list, c.tile, 1, 1);
        EXPECT_EQ(lit(0, 80) > 0, c.wantA) << c.mode << " " << c.tile;
        EXPECT_EQ(lit(85, painttest::FW), 0) << c.mode; // b is not selected
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, StrokeGlPickTest, ::testing::Values(8));

} // namespace
