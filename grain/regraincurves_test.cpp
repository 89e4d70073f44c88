// The grain page's curve editor without a display: edit modes by key (only with the custom
// curves shown, space going back) and the colour plot's markers.
#include "grain/regraincurves.h"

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

} // namespace
