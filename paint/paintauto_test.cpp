// The auto pointer flow's generators on a paint viewer (raster counts and positions, the random
// count, the pen watch, the image type) and the write-on fractions over the frames.
#include "paint/paintgltest.h"

#include "base/error.h"
#include "base/message.h"
#include "base/testhome.h"
#include "display/pointer.h"
#include "paint/paintauto.h"
#include "paint/paintflow.h"

#include <cmath>

namespace {

using namespace painttest;

TEST(AutoPaintWriteOn, FractionsForwardAndBackward) {
    struct Case {
        int writeOn, backward;
        float want[6];
    } const cases[] = {
        {4, 0, {0.25f, 0.5f, 0.75f, 1, 1, 1}},
        {4, 1, {1, 0.75f, 0.5f, 0.25f, 0, 0}},
        {1, 0, {1, 1, 1, 1, 1, 1}},
        {0, 0, {1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases)
        for (int k = 0; k < 6; k++)
            EXPECT_FLOAT_EQ(PaintAutoWriteOnFraction(k, c.writeOn, c.backward), c.want[k])
                << c.writeOn << " " << c.backward << " frame " << k;
}

class AutoFlow : public ::testing::Test {
protected:
    void SetUp() override {
        ErrorInit();
        MessageInit();
        paintAutoPoll = 0;
        PaintAutoHook = {};
        PaintAutoHook.penRead = [] { return ++reads >= touchAt ? 1 : 0; };
        PaintAutoHook.waitPenUp = [] {};
        PaintAutoHook.pause = [] {};
        reads = 0, touchAt = 1 << 30;
    }
    void TearDown() override {
        PaintAutoHook = {};
        paintAutoType = 0;
        paintAutoPoll = 0;
        PointerFlowFunction = PointerFlowPaint;
    }
    // Runs the flow to its end: the samples it gave with the pen down.
    std::vector<std::pair<float, float>> Run() {
        std::vector<std::pair<float, float>> v;
        p_autoFlowBegin(0, 1.0f, 0);
        while (paintAutoRunning && v.size() < 100000)
            if (PointerFlowFunction()) v.push_back({FloatPointerX, FloatPointerY});
        return v;
    }
    TestHome home;
    static inline int reads = 0, touchAt = 0;
};

TEST_F(AutoFlow, RasterScansColumnsFromTheFootUp) {
    Canvas canvas(8);
    ASSERT_TRUE(canvas.ok);
    const Rect zp = *PaintGetZPCanvas();
    const int w = zp.x2 - zp.x1, h = zp.y2 - zp.y1;
    paintAutoType = PAINT_AUTO_RASTER;
    PaintAutoDirection = 1;
    for (int size : {10, 40, h}) {
        SCOPED_TRACE(size);
        BrushSizeNumeric.value = size;
        const auto v = Run();
        const int perColumn = (h / size) * 4, further = (w / size) * 4;
        ASSERT_EQ(int(v.size()), perColumn + further * (perColumn + 1));
        EXPECT_EQ(PointerDirection, 0);
        // The first column rises from the foot in steps of h / perColumn; each further column
        // begins at the foot one step of w / further to the right.
        const float incY = float(h) / float(perColumn), incX = float(w) / float(further);
        EXPECT_NEAR(v[0].second, zp.y1 + incY, 1e-3);
        EXPECT_NEAR(v[size_t(perColumn) - 1].second, zp.y1 + h, 1e-2);
        EXPECT_NEAR(v[size_t(perColumn)].first, zp.x1 + incX, 1e-3);
        EXPECT_EQ(v[size_t(perColumn)].second, zp.y1);
        EXPECT_NEAR(v.back().first, zp.x1 + w, 1e-2);
        EXPECT_EQ(PointerFlowFunction, PointerFlowPaint) << "the live pen is back";
    }
}

TEST_F(AutoFlow, RasterOnACanvasFourHundredHigh) {
    // Brush size 100: 16 samples a column, 25 apart; 300 wide: 12 further columns, each
    // beginning with one sample at its foot.
    static const Rect tall = {50, 20, 350, 420};
    PaintAutoHook.canvas = [] { return &tall; };
    paintAutoType = PAINT_AUTO_RASTER;
    BrushSizeNumeric.value = 100;
    const auto v = Run();
    ASSERT_EQ(v.size(), size_t(16 + 12 * 17));
    EXPECT_FLOAT_EQ(v[0].second, 45.0f);
    EXPECT_FLOAT_EQ(v[15].second, 420.0f);
    for (int column = 1; column <= 12; column++) {
        const auto foot = v[size_t(16 + (column - 1) * 17)];
        EXPECT_FLOAT_EQ(foot.first, 50.0f + 25.0f * float(column)) << column;
        EXPECT_FLOAT_EQ(foot.second, 20.0f) << column;
    }
}

TEST_F(AutoFlow, RandomCountImageTypeAndThePenWatch) {
    Canvas canvas(8);
    ASSERT_TRUE(canvas.ok);
    const Rect zp = *PaintGetZPCanvas();
    paintAutoType = PAINT_AUTO_RANDOM;
    paintAutoRandomNumeric.value = 0;
    EXPECT_TRUE(Run().empty());
    paintAutoRandomNumeric.value = 40000; // past a 16-bit count
    EXPECT_EQ(Run().size(), 40000u);
    paintAutoRandomNumeric.value = 500;
    const auto v = Run();
    ASSERT_EQ(v.size(), 500u);
    for (auto [x, y] : v) {
        ASSERT_GE(x, zp.x1);
        ASSERT_LE(x, zp.x2);
        ASSERT_GE(y, zp.y1);
        ASSERT_LE(y, zp.y2);
    }
    paintAutoType = PAINT_AUTO_IMAGE;
    EXPECT_TRUE(Run().empty());
    EXPECT_EQ(PointerFlowFunction, PointerFlowPaint);

    // Watched: the pen is read every 64 samples; touching on the third read ends the run.
    paintAutoType = PAINT_AUTO_RASTER;
    BrushSizeNumeric.value = 2;
    paintAutoPoll = 1;
    touchAt = 3;
    EXPECT_EQ(Run().size(), 128u);
    EXPECT_EQ(reads, 3);
    paintAutoPoll = 0;
}

} // namespace
