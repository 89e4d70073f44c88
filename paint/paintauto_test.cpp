// The auto pointer flow's generators on a paint viewer (raster counts and positions, the random
// count, the pen watch, the image type) and the write-on fractions over the frames.
#include "paint/paintgltest.h"

#include "base/error.h"
#include "base/message.h"
#include "base/testhome.h"
#include "display/pointer.h"
#include "display/tiling.h"
#include "paint/paintauto.h"
#include "paint/paintbrushtest.h"
#include "paint/paintflow.h"
#include "paint/paintframes.h"
#include "paint/paintgl.h"
#include "paint/painttransform.h"

#include <cmath>
#include <cstring>
#include <set>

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
        colourBefore = PaintColor;
        tilesBefore = TileGetLayout(); // a test re-targets the tiling for its canvas
    }
    void TearDown() override {
        // The paint colour was set at the test's depth: a later test at another depth would
        // take it past its limit.
        PaintColor = colourBefore;
        TileSetLayout(tilesBefore);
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
    PaintColour colourBefore{};
    TileLayout tilesBefore;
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

// A frame painted at 12 bits on the 16-bit canvas: the raster paints a square of it, the rest of
// the picture comes back from the canvas sample for sample (thousands of levels, not 256), Undo
// gives the picture before the painting byte for byte and Undo again the painting.
TEST_F(AutoFlow, TwelveBitFramePaintedAndUndoneKeepsEveryLevel) {
    Canvas canvas(12);
    ASSERT_TRUE(canvas.ok);
    ASSERT_EQ(ClrGetBitPerChnl(), 12);
    PaintScreen(0, 0);
    Rect zp = *PaintGetZPCanvas();
    ASSERT_EQ(TileInitScreen(&zp, FW, FH, 1), 1);
    PaintBuffer* taken[3] = {};
    for (PaintBuffer*& b : taken)
        ASSERT_NE(b = PaintGetLockedBuffer(PAINT_BUF_FRAME), nullptr);
    PaintDestinationPBuf = taken[0], PaintUndoPBuf = taken[1], PaintRevealPBuf = taken[2];
    // A ground of 12-bit levels that 8 bits cannot hold.
    const size_t samples = size_t(FW) * FH * 4;
    std::vector<uint16_t> ground(samples);
    for (int y = 0; y < FH; y++)
        for (int x = 0; x < FW; x++) {
            uint16_t* p = &ground[(size_t(y) * FW + x) * 4];
            p[0] = uint16_t(((x * 25 + y) & 4095) << 4),
            p[1] = uint16_t(((y * 31 + x) & 4095) << 4);
            p[2] = uint16_t((((x ^ y) * 13) & 4095) << 4), p[3] = uint16_t(4095 << 4);
        }
    auto picture = [&] {
        const auto* p = static_cast<const uint16_t*>(PaintDestinationPBuf->Fh.buffer);
        return std::vector<uint16_t>(p, p + samples);
    };
    std::memcpy(PaintDestinationPBuf->Fh.buffer, ground.data(), samples * 2);
    SolidRedBrushOnTheRasterMenu(8, 4);
    ScreenModified = CanvasModified = 0;
    PaintDisplayCanvas(PaintDestinationPBuf, GL_FRONT, TILE_DUMMY, 1);

    // The raster over a square of the canvas, 20 to 60 from its corner.
    static Rect square;
    square = {short(zp.x1 + 20), short(zp.y1 + 20), short(zp.x1 + 60), short(zp.y1 + 60)};
    PaintAutoHook.canvas = [] { return static_cast<const Rect*>(&square); };
    paintAutoType = PAINT_AUTO_RASTER;
    PaintAutoPaint(nullptr);
    EXPECT_EQ(CanvasModified, 1);
    ScreenModified = 1;
    PaintSaveBuffers();
    const auto painted = picture();
    int changed = 0, kept = 0;
    std::set<uint16_t> levels;
    for (int y = 0; y < FH; y++)
        for (int x = 0; x < FW; x++) {
            const size_t o = (size_t(y) * FW + x) * 4;
            const bool far = x < 10 || x > 70 || y < 10 || y > 70;
            for (int c = 0; c < 3; c++) {
                if (far) {
                    kept += painted[o + c] == ground[o + c];
                    levels.insert(painted[o + c]);
                }
                changed += painted[o + c] != ground[o + c];
            }
        }
    EXPECT_GT(changed, 30 * 30) << "the raster painted the square";
    EXPECT_EQ(kept, int(3 * (FW * FH - 61 * 61))) << "samples away from the square changed";
    EXPECT_GT(levels.size(), 256u);
    for (uint16_t v : painted)
        ASSERT_EQ(v & 15, 0) << "a 12-bit sample holds its value x 16";

    PaintUndo();
    EXPECT_EQ(picture(), ground);
    PaintUndo();
    EXPECT_EQ(picture(), painted);
    for (PaintBuffer* b : taken)
        PaintReleaseBuffer(b);
    PaintDestinationPBuf = PaintUndoPBuf = PaintRevealPBuf = nullptr;
    PaintFreeBrushes();
}

} // namespace
