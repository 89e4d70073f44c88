// Synthetic flows: the integer line's samples and end, the directions, quarter pixels, the
// shapes' sides (a square with P), the circle store split for long chords, and the once-only
// read-back of PaintSaveBuffers.
#include <gtest/gtest.h>

#include "paint/paintflow.h"

#include "display/pointer.h"
#include "frame/rect.h"
#include "paint/paintdab.h"
#include "paint/paintraster.h"
#include "paint/paintstate.h"

#include <cmath>
#include <vector>

namespace {

struct Sample {
    float x, y;
    short px, py, direction;
    float pressure;
};

// Runs the flow set up as a painter would and collects every pen-down sample.
std::vector<Sample> RunFlow() {
    std::vector<Sample> out;
    while (PointerFlowFunction())
        out.push_back({FloatPointerX, FloatPointerY, PointerX, PointerY, PointerDirection,
                       FloatPointerPressure});
    return out;
}

TEST(PaintFlow, AnIntegerLinePaintsItsSamplesEndIncludedAndGivesThePenBack) {
    PaintSetDefaultSettings();
    BrushSizeNumeric.value = 4, BrushRateNumeric.value = 1; // spacing 0.95 x 5 = 4.75
    PaintLineOnCanvas(10, 10, 10, 30, 25);
    ASSERT_EQ(Samples, 4);
    EXPECT_EQ(PointerFlowFunction, &PointerFlowLine);
    const auto s = RunFlow();
    ASSERT_EQ(s.size(), 4u);
    const float ys[] = {15, 20, 25, 30};
    for (int i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(s[size_t(i)].y, ys[i]);
        EXPECT_FLOAT_EQ(s[size_t(i)].x, 10);
        EXPECT_FLOAT_EQ(s[size_t(i)].pressure, 0.5f);
    }
    EXPECT_EQ(PointerFlowFunction, &PointerFlowPaint);
    EXPECT_EQ(PointerPressureOn, 0);
    // Too short for one sample: nothing, and the live pen stays.
    PaintLineOnCanvas(10, 10, 11, 10, 50);
    EXPECT_EQ(Samples, 0);
    EXPECT_EQ(PointerFlowFunction, &PointerFlowPaint);
}

TEST(PaintFlow, DirectionsOfTheFourLinesAndPressureKeptInPenUnits) {
    PaintSetDefaultSettings();
    BrushSizeNumeric.value = 4, BrushRateNumeric.value = 1;
    struct Case {
        int16_t x2, y2;
    } cases[] = {{40, 20}, {0, 20}, {20, 0}, {20, 40}};
    const short want[] = {-180, 0, 90, -90};
    for (int i = 0; i < 4; i++) {
        PaintLineOnCanvas(20, 20, cases[i].x2, cases[i].y2, 80); // clamped to 50
        const auto s = RunFlow();
        ASSERT_FALSE(s.empty());
        for (const Sample& x : s) {
            EXPECT_EQ(x.direction, want[i]) << i;
            EXPECT_FLOAT_EQ(x.pressure, 1.0f);
        }
    }
    // A float line keeps exact steps and reports its count.
    EXPECT_EQ(PaintLineOnCanvasFloat(0.5f, 0, 0.5f, 19.0f, 50), 4);
    const auto f = RunFlow();
    ASSERT_EQ(f.size(), 4u);
    EXPECT_FLOAT_EQ(f[3].y, 19.0f);
    EXPECT_EQ(f[3].py, 19);
}

TEST(PaintFlow, QuarterPixels) {
    struct Case {
        float v;
        int16_t q;
    } toQuarter[] = {{2.2499f, 9}, {2.25f, 9}, {0, 0}, {-1.0f, -3}, {10.75f, 43}};
    for (const auto& c : toQuarter) {
        int16_t qx, qy;
        p_floatToQuarter(c.v, c.v, &qx, &qy);
        EXPECT_EQ(qx, c.q) << c.v;
    }
    struct Back {
        int16_t q;
        float v;
    } back[] = {{-1, -0.25f}, {-4, -1.0f}, {9, 2.25f}, {43, 10.75f}, {0, 0}};
    for (const auto& c : back) {
        float x, y;
        p_quarterToFloat(c.q, c.q, &x, &y);
        EXPECT_FLOAT_EQ(x, c.v) << c.q;
    }
}

struct Recorded {
    std::vector<std::vector<Sample>> strokes;
};
Recorded* recorder = nullptr;

void Record(const PaintContext*, const Rect*) {
    recorder->strokes.push_back(RunFlow());
}

class PaintShapes : public testing::Test {
protected:
    void SetUp() override {
        PaintSetDefaultSettings();
        BrushSizeNumeric.value = 4, BrushRateNumeric.value = 1;
        recorder = &rec;
        PaintShapeStroke = Record;
    }
    void TearDown() override {
        PaintShapeStroke = nullptr;
        recorder = nullptr;
    }
    Recorded rec;
};

TEST_F(PaintShapes, ARectangleWithPIsASquareOfFourStrokes) {
    p_paintRectSides(100, 100, 160, 130, 1, 50);
    ASSERT_EQ(rec.strokes.size(), 4u);
    // Each side ends where the next begins; the corners span 30 x 30.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const auto& s : rec.strokes)
        for (const Sample& x : s) {
            minX = std::min(minX, x.x), maxX = std::max(maxX, x.x);
            minY = std::min(minY, x.y), maxY = std::max(maxY, x.y);
        }
    EXPECT_FLOAT_EQ(maxX - minX, 30);
    EXPECT_FLOAT_EQ(maxY - minY, 30);
    EXPECT_FLOAT_EQ(rec.strokes[0].back().y, 100); // (x2, y2) to (x2, y1) first
    rec.strokes.clear();
    p_paintRectSides(100, 100, 160, 130, 0, 50);
    float w = 0;
    for (const auto& s : rec.strokes)
        for (const Sample& x : s)
            w = std::max(w, x.x - 100);
    EXPECT_FLOAT_EQ(w, 60);
}

TEST_F(PaintShapes, ACircleGoesInStrokesOfAtMostTheStoreAndAChordLongerThanTheStoreIsSplit) {
    // A small brush on a large circle: every chord has several samples.
    BrushSizeNumeric.value = 1, BrushRateNumeric.value = 100; // spacing 0.5
    p_paintCircleStrokes(300, 300, 200, 50);
    size_t total = 0;
    for (const auto& s : rec.strokes) {
        EXPECT_LE(s.size(), size_t(PAINT_CIRCLE_STORE));
        total += s.size();
    }
    EXPECT_GT(rec.strokes.size(), 1u);
    // 180 chords of two degrees, each of trunc(chord / spacing) samples.
    auto expected = [](double r) { return 180.0 * std::floor(2 * r * std::sin(M_PI / 180) / 0.5); };
    EXPECT_NEAR(double(total), expected(200), 180);
    EXPECT_EQ(PointerFlowFunction, &PointerFlowPaint);
    // A radius so large that one chord of two degrees holds more than the store.
    rec.strokes.clear();
    p_paintCircleStrokes(0, 0, 4000, 50);
    size_t most = 0;
    total = 0;
    for (const auto& s : rec.strokes) {
        most = std::max(most, s.size());
        total += s.size();
        // Every stored sample is on the circle.
        for (const Sample& x : s)
            ASSERT_NEAR(std::hypot(x.x, x.y), 4000, 1);
    }
    EXPECT_LE(most, size_t(PAINT_CIRCLE_STORE));
    EXPECT_NEAR(double(total), expected(4000), 180);
}

int undoCopies = 0, maskUndoCopies = 0;

TEST(PaintSaveBuffersOnce, TwiceInARowTakesTheUndoCopiesOnce) {
    PaintSetDefaultSettings();
    PaintEngineHook.updateUndo = [] { undoCopies++; };
    PaintEngineHook.updateMaskUndo = [] { maskUndoCopies++; };
    PaintMenu = PAINT_MENU_RASTER;
    SaveBuffersMaskMode = PAINT_MASK_DRAW;
    ScreenModified = 1;
    PaintSaveBuffers();
    PaintSaveBuffers();
    EXPECT_EQ(undoCopies, 1);
    EXPECT_EQ(maskUndoCopies, 1);
    EXPECT_EQ(ScreenModified, 0);
    SaveBuffersMaskMode = PAINT_MASK_OFF;
    ScreenModified = 1;
    PaintSaveBuffers();
    EXPECT_EQ(undoCopies, 2);
    EXPECT_EQ(maskUndoCopies, 1); // no mask copy with the mask off and both off
    PaintEngineHook = {};
}

} // namespace
