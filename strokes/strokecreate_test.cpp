// Creating primitives with the pen: the constraints of the moving point, press-drag-release and
// click-move-click placements, the keys that square a rectangle or equalise an ellipse, the
// equilateral triangle, primitives placed without motion given up, the finishing step (joined after
// the earlier strokes, the only selected and current stroke with one shape key, the undo emptied)
// and the two tack types.
#include "strokes/geomtest.h"

#include "base/message.h"
#include "base/testhome.h"

#include "strokes/paste.h"
#include "strokes/strokeedit.h"

#include <cmath>

namespace {

TEST(PointConstraints, EachConstraintMovesTheRightPoints) {
    struct Case {
        int constraint;
        float p0[2], p1[2], ptr[2], d[2];
        float wantP1[2], wantP[2];
    } cases[] = {
        {POINT_FREE, {0, 0}, {5, 5}, {7, 3}, {0, 0}, {5, 5}, {7, 3}},
        // 45 degrees from p1: a square.
        {POINT_DIAGONAL, {2, 2}, {2, 2}, {12, 30}, {0, 0}, {2, 2}, {12, 12}},
        {POINT_DIAGONAL, {0, 0}, {10, 5}, {4, 9}, {0, 0}, {10, 5}, {4, -1}},
        // Equal axes: p1 on the horizontal through p0, p as far above p0.
        {POINT_EQUAL_AXES, {10, 10}, {0, 0}, {25, 40}, {0, 0}, {25, 10}, {10, 25}},
        // A paste's two points together.
        {POINT_OFFSET, {0, 0}, {0, 0}, {50, 60}, {10, -10}, {50, 60}, {60, 50}},
        // Horizontal base, apex at 0.866025 of the base above its middle.
        {POINT_EQUILATERAL, {0, 0}, {0, 0}, {100, 77}, {0, 0}, {100, 0}, {50, 86.6025f}},
    };
    for (const Case& c : cases) {
        float p1[2] = {c.p1[0], c.p1[1]}, p[2] = {-1, -1};
        p_applyConstraint(c.constraint, c.p0, p1, p, c.ptr[0], c.ptr[1], c.d[0], c.d[1]);
        EXPECT_FLOAT_EQ(p1[0], c.wantP1[0]) << "constraint " << c.constraint;
        EXPECT_FLOAT_EQ(p1[1], c.wantP1[1]) << "constraint " << c.constraint;
        EXPECT_NEAR(p[0], c.wantP[0], 1e-3) << "constraint " << c.constraint;
        EXPECT_NEAR(p[1], c.wantP[1], 1e-3) << "constraint " << c.constraint;
    }
}

class CreateTest : public GeomTest {};

TEST_P(CreateTest, RectangleByPressDragReleaseIsFinishedSelectedAndCurrent) {
    Seed(Make(STROKE_CIRCLE, {5, 5, 8, 8}));
    Pen({{10, 10, 1}, {30, 20, 1}, {40, 30, 1}, {40, 30, 0}});
    PaintGraphicsAddRectangle();
    ASSERT_EQ(p_countStrokes(paintStrokes, 1), 2);
    PaintStroke* s = p_lastStroke(paintStrokes);
    EXPECT_EQ(s->type, STROKE_RECTANGLE);
    EXPECT_FLOAT_EQ(P(s, 0)[0], 10);
    EXPECT_FLOAT_EQ(P(s, 0)[1], 10);
    EXPECT_FLOAT_EQ(P(s, 1)[0], 40);
    EXPECT_FLOAT_EQ(P(s, 1)[1], 30);
    EXPECT_EQ(currentPaintStroke, s);
    EXPECT_EQ(s->selected, 1);
    EXPECT_EQ(paintStrokes->selected, 0) << "only the new stroke is selected";
    EXPECT_EQ(s->shapeCount, 1);
    EXPECT_EQ(paintGeometrySelectionNumeric.value, 2);
    EXPECT_EQ(currentShowPoint, 0);
    EXPECT_EQ(geometryUndoBufferValid, 0);
    EXPECT_NE(geometryChannel, nullptr);
    // Drawn: the finishing step redraws the list.
    EXPECT_GT(At(Channel(0), 25, 20), 0.5f);
}

TEST_P(CreateTest, ClickMoveClickAndPrimitivesWithoutMotionAreGivenUp) {
    TestHome home; // the shipped texts, for the message
    MessageInit();
    Pen({{10, 10, 0}, {20, 15, 0}, {26, 24, 0}, {26, 24, 1}, {26, 24, 0}});
    PaintGraphicsAddCircle();
    ASSERT_NE(paintStrokes, nullptr);
    PaintStroke* circle = paintStrokes;
    EXPECT_FLOAT_EQ(P(circle, 1)[0], 26);
    EXPECT_FLOAT_EQ(P(circle, 1)[1], 24);
    // No motion at all: every point on one spot. Nothing is added, the earlier stroke stays the
    // page's list, and the operator is told.
    struct Case {
        const char* kind;
        void (*make)();
        int keys;
    } cases[] = {
        {"line", PaintGraphicsAddLine, 0},
        {"rectangle", PaintGraphicsAddRectangle, 0},
        {"square", PaintGraphicsAddRectangle, GEOM_KEY_P},
        {"circle", PaintGraphicsAddCircle, 0},
        {"ellipse", PaintGraphicsAddEllipse, 0},
        {"triangle", PaintGraphicsAddTriangle, GEOM_KEY_P},
        {"regular polygon", [] { PaintGraphicsAddPolygon(0, 5); }, GEOM_KEY_P},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        keys = c.keys;
        MessageBuffer[0] = 0;
        Pen({{50, 50, 1}, {50, 50, 1}, {50, 50, 0}, {50, 50, 1}, {50, 50, 0}});
        c.make();
        EXPECT_EQ(paintStrokes, circle);
        EXPECT_EQ(p_countStrokes(paintStrokes, 1), 1);
        EXPECT_EQ(currentPaintStroke, nullptr);
        EXPECT_NE(std::string(MessageBuffer).find("no size"), std::string::npos) << MessageBuffer;
    }
    keys = 0;
    // The smallest motion is a shape.
    Pen({{50, 50, 1}, {51, 50, 1}, {51, 50, 0}});
    PaintGraphicsAddRectangle();
    EXPECT_EQ(p_countStrokes(paintStrokes, 1), 2);
}

// Zoom and pan between the clicks: the strokes set aside are the page's list while the view
// keys are served, and after a change of view the moving point follows the pointer at once (the
// picture moved under it though the pen did not).
TEST_P(CreateTest, ZoomAndPanWhilePlacing) {
    PaintStroke* earlier = Make(STROKE_CIRCLE, {5, 5, 8, 8});
    Seed(earlier);
    static PaintStroke* listDuringKeys;
    static PaintStroke* currentDuringKeys;
    static int calls;
    listDuringKeys = currentDuringKeys = nullptr;
    calls = 0;
    GeomPointer.zoomPan = [] {
        listDuringKeys = paintStrokes;
        currentDuringKeys = currentPaintStroke;
        if (++calls != 2) return 0;
        // The view panned: the same pen position is another image point.
        PointerX = short(originX + 44), PointerY = short(originY + 33);
        PointerDeltaX = PointerDeltaY = 0;
        return 1;
    };
    Pen({{10, 10, 0}, {20, 15, 0}, {20, 15, 0}, {44, 33, 1}, {44, 33, 0}});
    PaintGraphicsAddRectangle();
    EXPECT_GE(calls, 2);
    EXPECT_EQ(listDuringKeys, earlier);
    EXPECT_EQ(currentDuringKeys, nullptr);
    PaintStroke* s = p_lastStroke(paintStrokes);
    ASSERT_NE(s, earlier);
    EXPECT_EQ(paintStrokes, earlier) << "joined after the earlier stroke";
    EXPECT_EQ(currentPaintStroke, s);
    EXPECT_FLOAT_EQ(P(s, 1)[0], 44);
    EXPECT_FLOAT_EQ(P(s, 1)[1], 33);
}

TEST_P(CreateTest, HeldKeysChooseTheConstraint) {
    struct Case {
        int keys;
        int type;
        float want[3][2]; // points after a drag from (10, 10) to (40, 25)
    } cases[] = {
        {GEOM_KEY_P, STROKE_RECTANGLE, {{10, 10}, {40, 40}, {0, 0}}},                // a square
        {GEOM_KEY_P | GEOM_KEY_ALT, STROKE_RECTANGLE, {{10, 10}, {40, 25}, {0, 0}}}, // neither
        {0, STROKE_RECTANGLE, {{10, 10}, {40, 25}, {0, 0}}},
        {GEOM_KEY_P, STROKE_ELLIPSE, {{10, 10}, {40, 10}, {10, 40}}}, // equal axes
        {GEOM_KEY_P, STROKE_TRIANGLE, {{10, 10}, {40, 10}, {25, 10 + 30 * 0.866025f}}},
    };
    for (const Case& c : cases) {
        keys = c.keys;
        Pen({{10, 10, 1}, {20, 20, 1}, {40, 25, 1}, {40, 25, 0}});
        if (c.type == STROKE_RECTANGLE) PaintGraphicsAddRectangle();
        if (c.type == STROKE_ELLIPSE) PaintGraphicsAddEllipse();
        if (c.type == STROKE_TRIANGLE) PaintGraphicsAddTriangle();
        PaintStroke* s = p_lastStroke(paintStrokes);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->type, c.type);
        for (int k = 0; k < s->dataPointsCount; k++) {
            EXPECT_NEAR(P(s, k)[0], c.want[k][0], 1e-3) << "keys " << c.keys << " point " << k;
            EXPECT_NEAR(P(s, k)[1], c.want[k][1], 1e-3) << "keys " << c.keys << " point " << k;
        }
    }
    // Without P an ellipse takes two placements in turn.
    keys = 0;
    Pen({{10, 10, 1}, {30, 10, 1}, {30, 10, 0}, {12, 35, 0}, {12, 35, 1}, {12, 35, 0}});
    PaintGraphicsAddEllipse();
    PaintStroke* e = p_lastStroke(paintStrokes);
    ASSERT_EQ(e->dataPointsCount, 3);
    EXPECT_FLOAT_EQ(P(e, 1)[0], 30);
    EXPECT_FLOAT_EQ(P(e, 2)[1], 35);
}

TEST_P(CreateTest, TackTypesOneAndTwo) {
    // Type 2: every new stroke goes into the image at once; the list does not grow.
    paintGeometryTackType = 2;
    Pen({{10, 10, 1}, {40, 30, 1}, {40, 30, 0}});
    PaintGraphicsAddRectangle();
    EXPECT_EQ(paintStrokes, nullptr);
    float cx = 0, cy = 0;
    EXPECT_GT(RedPixels(PaintDestinationPBuf, &cx, &cy), 500);
    EXPECT_NEAR(cx, 25, 1.5);
    EXPECT_EQ(geometryUndoBufferValid, 1) << "the tack is undoable";
    // Type 1: the earlier strokes are tacked; the page holds only the latest.
    paintGeometryTackType = 1;
    Pen({{100, 10, 1}, {120, 30, 1}, {120, 30, 0}});
    PaintGraphicsAddRectangle();
    Pen({{100, 60, 1}, {120, 80, 1}, {120, 80, 0}});
    PaintGraphicsAddRectangle();
    ASSERT_EQ(p_countStrokes(paintStrokes, 1), 1);
    EXPECT_FLOAT_EQ(P(paintStrokes, 0)[1], 60);
    EXPECT_GT(RedPixels(PaintDestinationPBuf), 900) << "the first of the two was tacked";
}

TEST_P(CreateTest, APasteWithoutACurrentPasteCreatesNothing) {
    Seed(Make(STROKE_CIRCLE, {5, 5, 8, 8}));
    PaintStroke* before = paintStrokes;
    Pen({{10, 10, 1}, {10, 10, 0}});
    PaintGraphicsAddPaste();
    EXPECT_EQ(paintStrokes, before);
    EXPECT_EQ(p_countStrokes(paintStrokes, 1), 1);
}

TEST_P(CreateTest, ALineOverTheShowPictureJoinsThePageListDirectly) {
    PaintShow = 1;
    struct Case {
        bool earlier;
        int count;
    } cases[] = {{false, 1}, {true, 3}};
    for (const Case& c : cases) {
        p_disposeAllStrokes(&paintStrokes, 0);
        if (c.earlier) {
            Make(STROKE_CIRCLE, {5, 5, 8, 8});
            Make(STROKE_CIRCLE, {15, 5, 18, 8});
            Seed(nullptr);
        }
        Pen({{10, 10, 1}, {50, 30, 1}, {50, 30, 0}});
        PaintGraphicsAddLine();
        ASSERT_EQ(p_countStrokes(paintStrokes, 1), c.count);
        PaintStroke* s = p_lastStroke(paintStrokes);
        EXPECT_EQ(s->type, STROKE_LINE);
        EXPECT_EQ(s->next, nullptr);
        EXPECT_FLOAT_EQ(P(s, 1)[0], 50);
        EXPECT_EQ(currentPaintStroke, s);
    }
    PaintShow = 0;
}

TEST_P(CreateTest, APasteStrokeFollowsThePointerWithItsTwoPointsTogether) {
    paintGeometryMenu = GEOM_WORLD_CUTPASTE;
    PasteRecord* paste = PaintCreatePaste(0, 0, 8, 8, CLR_FMT_RGBA, 0, nullptr);
    ASSERT_NE(paste, nullptr);
    Pen({{20, 30, 1}, {40, 50, 1}, {40, 50, 0}});
    PaintGraphicsAddPaste();
    ASSERT_NE(paintStrokes, nullptr);
    EXPECT_EQ(paintStrokes->type, STROKE_PASTE);
    EXPECT_STREQ(paintStrokes->pasteName, paste->name);
    EXPECT_STREQ(paintStrokes->colourCorrectName, "Paste");
    EXPECT_FLOAT_EQ(P(paintStrokes, 0)[0], 40);
    EXPECT_FLOAT_EQ(P(paintStrokes, 1)[0], 50);
    EXPECT_FLOAT_EQ(P(paintStrokes, 1)[1], 40);
    EXPECT_EQ(paintStrokes->gradientType, 0) << "no gradient set up for a paste";
    p_disposeAllStrokes(&paintStrokes, 0);
    p_clearUndoBuffer();
    p_deleteAllPaste();
}

INSTANTIATE_TEST_SUITE_P(Bits8, CreateTest, ::testing::Values(8));

} // namespace
