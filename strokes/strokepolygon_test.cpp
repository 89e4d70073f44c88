// Polygons entered vertex by vertex: clicks and a click outside the display, the rubber band,
// freehand runs every 4 pixels, point ink, the 256-vertex cap, the discard rules by point count
// and interpolation, regular polygons with P, clicks seen first by the read of their press, and
// multi-segment lines.
#include "strokes/geomtest.h"

#include "base/message.h"
#include "base/testhome.h"

#include "strokes/strokeedit.h"

#include <cmath>

namespace {

TEST(PolygonDiscard, ShortPolygonsAreGivenUpByInterpolation) {
    struct Case {
        int n, interp, drawType, regular, discarded;
    } cases[] = {
        {3, 1, 1, 0, 1},
        {3, 2, 1, 0, 1},
        {4, 1, 1, 0, 0},
        {4, 2, 0, 0, 0},
        {1, 0, 1, 0, 1},
        {1, 3, 1, 0, 1},
        {2, 0, 1, 0, 0},
        {2, 3, 0, 0, 0},
        {0, 0, 1, 0, 1},
        {0, 3, 1, 0, 1},
        // A filled linear regular polygon needs 3 points; entered one by one 2 will do.
        {2, 0, 0, 1, 1},
        {2, 0, 0, 0, 0},
        {2, 0, 1, 1, 0},
        {3, 0, 0, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(p_polygonDiscarded(c.n, c.interp, c.drawType, c.regular), c.discarded)
            << "n " << c.n << " interp " << c.interp << " draw type " << c.drawType << " regular "
            << c.regular;
}

class PolygonTest : public GeomTest {
protected:
    // The canvas press that starts the entry is at (x, y).
    void PressAt(float x, float y) { PointerX = short(originX + x), PointerY = short(originY + y); }
    // Clicks at each vertex after the first (which was a click too).
    static std::vector<GeomPenSample> Clicks(const std::vector<std::pair<float, float>>& v) {
        std::vector<GeomPenSample> out = {{v[0].first, v[0].second, 0}};
        for (size_t i = 1; i < v.size(); i++) {
            out.push_back({v[i].first, v[i].second, 0});
            out.push_back({v[i].first, v[i].second, 1});
            out.push_back({v[i].first, v[i].second, 0});
        }
        return out;
    }
};

TEST_P(PolygonTest, FiveClicksAndAClickOutsideMakeAFivePointPolygon) {
    Seed(Make(STROKE_CIRCLE, {5, 5, 8, 8}));
    const std::vector<std::pair<float, float>> v = {
        {20, 20}, {60, 20}, {70, 50}, {40, 80}, {15, 50}};
    PressAt(20, 20);
    Pen(Clicks(v));
    PaintGraphicsAddPolygon(0, 5);
    ASSERT_EQ(p_countStrokes(paintStrokes, 1), 2) << "joined after the earlier stroke";
    PaintStroke* s = p_lastStroke(paintStrokes);
    ASSERT_EQ(s->type, STROKE_POLYGON);
    ASSERT_EQ(s->dataPointsCount, 5);
    for (int k = 0; k < 5; k++) {
        EXPECT_FLOAT_EQ(P(s, k)[0], v[k].first) << k;
        EXPECT_FLOAT_EQ(P(s, k)[1], v[k].second) << k;
    }
    EXPECT_EQ(paintGeometryPolyPointsNumeric.value, 5);
    EXPECT_EQ(currentPaintStroke, s);
    EXPECT_EQ(s->selected, 1);
}

TEST_P(PolygonTest, TooFewVerticesAreDiscardedAndTheEarlierStrokesComeBack) {
    PaintStroke* earlier = Make(STROKE_CIRCLE, {5, 5, 8, 8});
    Seed(earlier);
    struct Case {
        int interp;
        std::vector<std::pair<float, float>> v;
        int kept;
    } cases[] = {
        {0, {{20, 20}}, 0},                     // a click, then at once outside
        {1, {{20, 20}, {40, 20}, {40, 40}}, 0}, // Catmull-Rom needs 4
        {0, {{20, 20}, {40, 20}}, 1},           // two points one by one remain
        {1, {{20, 20}, {40, 20}, {40, 40}, {20, 40}}, 1},
    };
    for (const Case& c : cases) {
        paintGeometryInterpType = c.interp;
        const int before = p_countStrokes(paintStrokes, 1);
        PressAt(c.v[0].first, c.v[0].second);
        Pen(Clicks(c.v));
        PaintGraphicsAddPolygon(0, 5);
        EXPECT_EQ(p_countStrokes(paintStrokes, 1), before + c.kept) << "interp " << c.interp;
        EXPECT_EQ(paintStrokes, earlier);
        if (!c.kept) {
            EXPECT_EQ(currentPaintStroke, nullptr);
        }
    }
    paintGeometryInterpType = 0;
}

TEST_P(PolygonTest, AFreehandDragStopsAtThe256thVertex) {
    // A drag of 300 samples 5 pixels apart along a spiral-free zigzag, all inside the frame.
    std::vector<GeomPenSample> drag = {{10, 10, 1}};
    for (int i = 1; i <= 300; i++)
        drag.push_back({float(10 + (i % 28) * 5), float(10 + (i / 28) * 5), 1});
    drag.push_back({10, 10, 0});
    PressAt(10, 10);
    Pen(drag);
    PaintGraphicsAddPolygon(0, 5);
    ASSERT_NE(paintStrokes, nullptr);
    EXPECT_EQ(paintStrokes->dataPointsCount, GEOM_POLYGON_MAX_POINTS);
    EXPECT_EQ(next, drag.size()) << "the rest of the drag is read and ignored";
}

TEST_P(PolygonTest, PointInkPlacesOneVertexPerPress) {
    paintGeometryPrefPointInk = 1;
    // Press at (10, 10), drag to (50, 10) and release; click there without moving; click at
    // (50, 50); then outside.
    PressAt(10, 10);
    Pen({{10, 10, 1},
         {30, 10, 1},
         {50, 10, 1},
         {50, 10, 0},
         {50, 10, 1},
         {50, 10, 0},
         {50, 50, 0},
         {50, 50, 1},
         {50, 50, 0}});
    PaintGraphicsAddPolygon(0, 5);
    ASSERT_NE(paintStrokes, nullptr);
    // One vertex at the press; the rubber band then starts where the pen was released.
    ASSERT_EQ(paintStrokes->dataPointsCount, 3);
    EXPECT_FLOAT_EQ(P(paintStrokes, 0)[0], 10);
    EXPECT_FLOAT_EQ(P(paintStrokes, 1)[0], 50);
    EXPECT_FLOAT_EQ(P(paintStrokes, 1)[1], 10);
    EXPECT_FLOAT_EQ(P(paintStrokes, 2)[1], 50);
}

TEST_P(PolygonTest, AClickWhoseMotionNoReadSawFixesItsVertexWhereItWasMade) {
    // The pen is polled: the read that reports a press may be the first to see the pointer at
    // the press (the motion before it fell between two reads). Every vertex but the first is such
    // a click here, with and without point ink.
    const std::vector<std::pair<float, float>> v = {
        {20, 20}, {60, 20}, {70, 50}, {40, 80}, {15, 50}};
    for (int ink : {0, 1}) {
        SCOPED_TRACE(ink ? "point ink" : "freehand");
        paintGeometryPrefPointInk = ink;
        std::vector<GeomPenSample> pen = {{v[0].first, v[0].second, 0}};
        for (size_t i = 1; i < v.size(); i++) {
            pen.push_back({v[i].first, v[i].second, 1});
            pen.push_back({v[i].first, v[i].second, 0});
        }
        PressAt(20, 20);
        Pen(pen);
        PaintGraphicsAddPolygon(0, 5);
        PaintStroke* s = p_lastStroke(paintStrokes);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->dataPointsCount, 5);
        for (int k = 0; k < 5; k++) {
            EXPECT_FLOAT_EQ(P(s, k)[0], v[size_t(k)].first) << k;
            EXPECT_FLOAT_EQ(P(s, k)[1], v[size_t(k)].second) << k;
        }
        p_disposeAllStrokes(&paintStrokes, 0);
    }
}

TEST_P(PolygonTest, RegularPolygonWithP) {
    keys = GEOM_KEY_P;
    paintGeometryPolyPointsNumeric.value = 6;
    PressAt(80, 60);
    Pen({{80, 60, 1}, {100, 60, 1}, {110, 60, 1}, {110, 60, 0}});
    PaintGraphicsAddPolygon(0, 5);
    ASSERT_NE(paintStrokes, nullptr);
    ASSERT_EQ(paintStrokes->dataPointsCount, 6);
    for (int k = 0; k < 6; k++)
        EXPECT_NEAR(std::hypot(P(paintStrokes, k)[0] - 80, P(paintStrokes, k)[1] - 60), 30, 0.01)
            << k;
    // Two points, linear, filled: given up.
    p_disposeAllStrokes(&paintStrokes, 0);
    paintGeometryPolyPointsNumeric.value = 2;
    paintGeometryDrawType = 0;
    Pen({{80, 60, 1}, {100, 60, 1}, {100, 60, 0}});
    PaintGraphicsAddPolygon(0, 5);
    EXPECT_EQ(paintStrokes, nullptr);
}

TEST_P(PolygonTest, MultiSegmentLinesAreFinishedFromTwoPoints) {
    TestHome home; // the shipped texts, for the message
    MessageInit();
    paintMultiLineGeometry = 1;
    paintLineGeometryDrawType = 0;
    // A click and then at once outside: one point, nothing to draw; given up with a message.
    PressAt(20, 20);
    Pen(Clicks({{20, 20}}));
    MessageBuffer[0] = 0;
    PaintGraphicsAddLine();
    EXPECT_EQ(paintStrokes, nullptr);
    EXPECT_NE(std::string(MessageBuffer).find("no size"), std::string::npos) << MessageBuffer;
    // Two points make a line, finished like any other.
    PressAt(20, 20);
    Pen(Clicks({{20, 20}, {40, 30}}));
    PaintGraphicsAddLine();
    ASSERT_NE(paintStrokes, nullptr);
    EXPECT_EQ(paintStrokes->type, STROKE_LINE);
    EXPECT_EQ(paintStrokes->drawType, 1);
    EXPECT_EQ(paintStrokes->dataPointsCount, 2);
    paintMultiLineGeometry = 0;
}

INSTANTIATE_TEST_SUITE_P(Bits8, PolygonTest, ::testing::Values(8));

} // namespace
