// The grain page's curve editor without a display: edit modes by key (only with the custom
// curves shown, space going back) and the colour plot's markers.
#include "grain/regraincurves.h"

#include "chanedit/canvas.h"
#include "chanedit/editor.h"

#include "grain/graintest.h"
#include "grain/regrain.h"

#include <gtest/gtest.h>

namespace {

struct Modes {
    Modes() { regrainCurvesMode = ReGrainPreviousEditMode = 0; }
    ~Modes() { regrainCurvesMode = ReGrainPreviousEditMode = 0; }
};

TEST(ReGrainCurves, KeysChooseModesOnlyWithTheCurvesShownAndSpaceGoesBack) {
    Modes m;
    EXPECT_EQ(ReGrainCurvesKey('a', 1), 0) << "the stock menu shown";
    EXPECT_EQ(regrainCurvesMode, 0);
    struct Step {
        int key, changed, mode, previous;
    } steps[] = {
        {'a', 1, 1, 0},  {'A', 0, 1, 0}, // the same mode twice: nothing, the previous kept
        {' ', 1, 0, 1},  {' ', 1, 1, 0}, // space back, and back again
        {'z', 1, 10, 1}, {'q', 0, 10, 1}, {'d', 1, 2, 10}, {'c', 1, 11, 2},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(ReGrainCurvesKey(s.key, 2), s.changed) << char(s.key);
        EXPECT_EQ(regrainCurvesMode, s.mode) << char(s.key);
        EXPECT_EQ(ReGrainPreviousEditMode, s.previous) << char(s.key);
    }
}

TEST(ReGrainCurves, TheColourPlotMovesTheShownChannelsMarkersInsideTheImageOnly) {
    GrainProgram program(8, 40, 30);
    GrainFrame front(40, 30, 8), grain(40, 30, 8), work(40, 30, 8);
    ReGrainNode n;
    ASSERT_EQ(regrainSetBuffers(&n, 40, 30, front.bytes.size(), front.data(), nullptr, nullptr,
                                grain.data(), nullptr, work.data()),
              1);
    front.set(5, 6, 0, 10);
    front.set(5, 6, 1, 20);
    front.set(5, 6, 2, 30);
    n.plotLevel[0] = n.plotLevel[1] = n.plotLevel[2] = 99;
    n.showGreen.value = n.showBlue.value = 0;
    ASSERT_EQ(ReGrainPlotAt(&n, 5.7f, 6.2f), 1);
    EXPECT_EQ(n.plotLevel[0], 10);
    EXPECT_EQ(n.plotLevel[1], 99) << "green hidden";
    EXPECT_EQ(n.plotLevel[2], 99) << "blue hidden";
    EXPECT_EQ(n.plot, 1);
    for (auto [x, y] : {std::pair{-1.0f, 3.0f}, {40.0f, 3.0f}, {3.0f, 30.5f}})
        EXPECT_EQ(ReGrainPlotAt(&n, x, y), 0);
    EXPECT_EQ(n.plotLevel[0], 10);
}

// The editor's canvas takes the levels of the program's depth across and amplitudes 0 to 20 up,
// and its own redraw is the page's (the grid under the curves, the preview following).
TEST(ReGrainCurves, TheCanvasSpansTheDepthsLevelsAndTheEditorRedrawsThroughThePage) {
    for (auto [depth, limit] : {std::pair{8, 255}, {12, 4095}}) {
        SCOPED_TRACE(depth);
        GrainProgram program(depth, 40, 30);
        ReGrainNode n;
        ReGrainCurvesInit(&n);
        ASSERT_NE(ReGrainCurveEditor, nullptr);
        const ChCanvasRecord* c = CeGetSplineCanvas(ReGrainCurveEditor);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->clipping, 1);
        EXPECT_EQ(c->clipXMin, 0);
        EXPECT_EQ(c->clipXMax, float(limit));
        EXPECT_EQ(c->clipYMin, 0);
        EXPECT_EQ(c->clipYMax, 20);
        EXPECT_EQ(c->xStep, 1);
        EXPECT_FLOAT_EQ(c->yStep, 0.1f);
        EXPECT_NE(ReGrainCurveEditor->expose, nullptr);
        // Without a page shown (and with the stocks shown) the redraw does nothing at all.
        CeCallExposeCallback(ReGrainCurveEditor, 1, 1);
        ReGrainCurvesUnInit();
        EXPECT_EQ(ReGrainCurveEditor, nullptr);
    }
}

} // namespace
