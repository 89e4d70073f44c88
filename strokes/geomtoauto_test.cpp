// Primitives into auto-paint strokes: which strokes qualify, quarter-pixel positions, pressures,
// directions of travel, the first point's direction, lines, and text by character.
#include "fonts/textindirect.h"
#include "strokes/geomedittest.h"

namespace {

struct AutoPoint {
    int x, y, pressure, direction;
    bool operator==(const AutoPoint&) const = default;
};

std::vector<AutoPoint> PointsOf(const PaintStroke* s) {
    std::vector<AutoPoint> out;
    for (int i = 0; s && i < s->dataPointsCount; i++) {
        int16_t x, y, p, d;
        p_getStrokeShortPoint(s, i + 1, &x, &y, &p, &d); // counted from 1
        out.push_back({x, y, p, d});
    }
    return out;
}

class GeomToAutoTest : public GeomEditTest {
protected:
    PaintStroke* autoStrokes = nullptr;
    void TearDown() override {
        p_disposeAllStrokes(&autoStrokes, 0);
        GeomEditTest::TearDown();
    }
    PaintStroke* Primitive(int type, std::vector<float> xy, float pressure = 100) {
        PaintStroke* s = Add(type, std::move(xy));
        p_setChannelAtGeometryFrame(s->brushRate, 1); // one sample per edge
        p_setChannelAtGeometryFrame(s->brushPressure, pressure);
        s->selected = 1;
        return s;
    }
};

// A rectangle: its corners in quarter pixels, directions of travel from the previous sample
// (the first from the origin, then given the second's), the pressure halved.
TEST_F(GeomToAutoTest, RectangleCornersAndDirections) {
    Primitive(STROKE_RECTANGLE, {10, 10, 20, 20});
    p_doConvertPrimitiveToAutoPaint(list, &autoStrokes);
    ASSERT_NE(autoStrokes, nullptr);
    EXPECT_EQ(autoStrokes->next, nullptr);
    EXPECT_EQ(autoStrokes->type, 0);
    EXPECT_EQ(autoStrokes->name, nullptr);
    const std::vector<AutoPoint> want = {
        {40, 40, 50, 180}, {80, 40, 50, 180}, {80, 80, 50, -90}, {40, 80, 50, 0}};
    EXPECT_EQ(PointsOf(autoStrokes), want);
}

TEST_F(GeomToAutoTest, PressureIsHalvedAndTruncated) {
    for (float pressure : {100.0f, 33.0f, 0.0f}) {
        p_disposeAllStrokes(&list, 0);
        Primitive(STROKE_RECTANGLE, {10, 10, 20, 20}, pressure);
        p_doConvertPrimitiveToAutoPaint(list, &autoStrokes);
        ASSERT_NE(autoStrokes, nullptr);
        for (const AutoPoint& p : PointsOf(autoStrokes))
            EXPECT_EQ(p.pressure, pressure == 100 ? 50 : pressure == 33 ? 16 : 0);
    }
}

// Which strokes qualify: selected ones (all with the "all" flag), fills and pastes never; with
// none the auto-paint list is emptied.
TEST_F(GeomToAutoTest, QualifyingStrokes) {
    Primitive(STROKE_FILL, {10, 10});
    Primitive(STROKE_PASTE, {10, 10, 20, 20});
    PaintStroke* c = Primitive(STROKE_CIRCLE, {50, 50, 60, 50});
    PaintStroke* r = Primitive(STROKE_RECTANGLE, {10, 10, 20, 20});
    p_doConvertPrimitiveToAutoPaint(list, &autoStrokes);
    EXPECT_EQ(p_countStrokes(autoStrokes, 1), 2);
    c->selected = r->selected = 0;
    p_doConvertPrimitiveToAutoPaint(list, &autoStrokes);
    EXPECT_EQ(autoStrokes, nullptr); // replaced, and stays empty
    paintGeometryAll = 1;
    for (PaintStroke* s = list; s; s = s->next)
        s->selected = 0;
    p_doConvertPrimitiveToAutoPaint(list, &autoStrokes);
    EXPECT_EQ(p_countStrokes(autoStrokes, 1), 2);
    // Null arguments: nothing happens.
    p_doConvertPrimitiveToAutoPaint(nullptr, &autoStrokes);
    EXPECT_EQ(p_countStrokes(autoStrokes, 1), 2);
    p_doConvertPrimitiveToAutoPaint(list, nullptr);
}

// Closed polygons give the first point the mean of the second's and the last's directions; an
// open polygon the second's.
TEST_F(GeomToAutoTest, FirstDirectionOfClosedAndOpenOutlines) {
    for (int open : {0, 2}) {
        p_disposeAllStrokes(&list, 0);
        PaintStroke* s = Primitive(STROKE_POLYGON, {10, 10, 20, 10, 20, 20, 10, 20});
        s->auxDrawType = uint8_t(open);
        p_doConvertPrimitiveToAutoPaint(list, &autoStrokes);
        const std::vector<AutoPoint> p = PointsOf(autoStrokes);
        ASSERT_GE(p.size(), 3u);
        const int want = open ? p[1].direction : (p[1].direction + p.back().direction) / 2;
        EXPECT_EQ(p[0].direction, want) << open;
    }
}

// A line of two points is sampled as a line and keeps its aux draw type; of three points as an
// open polygon, which it stays.
TEST_F(GeomToAutoTest, LinesByPointCount) {
    PaintStroke* two = Primitive(STROKE_LINE, {10, 10, 30, 10});
    PaintStroke* three = Primitive(STROKE_LINE, {10, 10, 30, 10, 30, 30});
    p_doConvertPrimitiveToAutoPaint(list, &autoStrokes);
    EXPECT_EQ(two->auxDrawType, 0);
    EXPECT_EQ(three->auxDrawType, 2);
    ASSERT_EQ(p_countStrokes(autoStrokes, 1), 2);
    EXPECT_EQ(PointsOf(autoStrokes).front().x, 40);
    EXPECT_EQ(PointsOf(autoStrokes->next).back().y, 120);
}

// Two samples at one quarter-pixel position: the second has direction 0.
TEST_F(GeomToAutoTest, RepeatedPositionHasNoDirection) {
    Primitive(STROKE_RECTANGLE, {10, 10, 10, 20});
    p_doConvertPrimitiveToAutoPaint(list, &autoStrokes);
    const std::vector<AutoPoint> p = PointsOf(autoStrokes);
    ASSERT_GE(p.size(), 2u);
    EXPECT_EQ(p[1].x, p[0].x);
    EXPECT_EQ(p[1].y, p[0].y);
    EXPECT_EQ(p[1].direction, 0);
}

// A rectangle and the text "AB": one stroke for the rectangle and one per character, in list
// order, each character placed like the text's box (centred on the text's point). A text
// without a built outline gives nothing.
TEST_F(GeomToAutoTest, RectangleAndTextByCharacter) {
    Primitive(STROKE_RECTANGLE, {10, 10, 20, 20});
    PaintStroke* text = Primitive(STROKE_TEXT, {100, 50});
    PaintStroke* unbuilt = Primitive(STROKE_TEXT, {0, 0});
    // Two glyphs: squares of 10 at x 0 and x 20; the box 0..30 x 0..10.
    GfVertex a[5], b[5];
    const float square[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (int i = 0; i < 4; i++) {
        a[i + 1] = {i < 3 ? &a[i + 2] : nullptr, square[i][0], square[i][1], 0};
        b[i + 1] = {i < 3 ? &b[i + 2] : nullptr, square[i][0] + 20, square[i][1], 0};
    }
    a[0] = {&a[1], 0, 0, 0}, b[0] = {&b[1], 0, 0, 0}; // the first vertex is not part of a path
    GfPath pa{nullptr, &a[0], 1}, pb{nullptr, &b[0], 1};
    TextSegment sa{&pa, nullptr, 0}, sb{&pb, nullptr, 0};
    TextSegment* segments[2] = {&sa, &sb};
    TextIndirect layout{segments, 2, 0, 0, 0, 30, 10};
    text->textLayout = &layout;
    p_doConvertPrimitiveToAutoPaint(list, &autoStrokes);
    text->textLayout = nullptr;
    ASSERT_EQ(p_countStrokes(autoStrokes, 1), 3);
    (void)unbuilt;
    const std::vector<AutoPoint> glyphA = PointsOf(autoStrokes->next);
    const std::vector<AutoPoint> glyphB = PointsOf(autoStrokes->next->next);
    ASSERT_FALSE(glyphA.empty());
    ASSERT_FALSE(glyphB.empty());
    // Offset (100, 50) - (15, 5): A starts at (85, 45), B at (105, 45).
    EXPECT_EQ(glyphA[0].x, 340);
    EXPECT_EQ(glyphA[0].y, 180);
    EXPECT_EQ(glyphB[0].x, 420);
    EXPECT_EQ(glyphB[0].y, 180);
    // B's first sample came from A's last: the walk carries over between characters.
    EXPECT_EQ(glyphA[0].direction, glyphA[1].direction);
}

} // namespace
