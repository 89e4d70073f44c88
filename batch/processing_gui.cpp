// The processing page's graphics averages and compounds against their software forms, on a
// private Xvfb whose GL visual has an accumulation buffer, over frames of noise (where an sRGB
// window buffer's non-linear sums would show), on a screen region that takes the frame in
// several tiles: every sample within one level. A pen press stops a graphics running average
// with error 6 and no clip when it runs over several tiles, with error 5 and the frames made
// when it runs in one; the weighted form keeps its frames whatever the tiles.
#include "display/displaytest.h"

#include <cstring>
#include <random>
#include <vector>

#include "batch/batchtest.h"
#include "batch/processing.h"
#include "display/tiling.h"
#include "reels/clipstoretest.h"

namespace {

std::vector<uint8_t> Picture(const ClipRecord* c, int i) {
    std::vector<uint8_t> v = ClipStoreForTest::Read(c, i);
    v.resize(size_t(FrameWidth) * FrameHeight * 3);
    return v;
}

int Worst(const ClipRecord* a, const ClipRecord* b, int frames) {
    int worst = 0;
    for (int i = 0; i < frames; i++) {
        const std::vector<uint8_t> x = Picture(a, i), y = Picture(b, i);
        for (size_t k = 0; k < x.size(); k++)
            worst = std::max(worst, std::abs(int(x[k]) - int(y[k])));
    }
    return worst;
}

int Raised(ClipRecord* (*run)(const ClipRecord*, int, int), const ClipRecord* c) {
    try {
        run(c, 1, -1);
    } catch (const ErrorJump& j) {
        return j.number;
    }
    return -1;
}

class ProcessingScreen : public testing::Test {
protected:
    static void SetUpTestSuite() {
        displaytest::StartGraphics();
        store_ = new ClipStoreForTest;
    }
    static void TearDownTestSuite() {
        delete store_;
        store_ = nullptr;
    }
    void SetUp() override {
        if (!GraphicsAcbuf) GTEST_SKIP() << "no accumulation buffer in this visual";
        ProcessingUserInterrupt = [] { return 0; };
        ProcessGraphicsAccumulation = 1;
        // A screen region of about a third of the frame each way: several tiles.
        const Rect small{100, 100, 100 + FrameWidth / 3, 100 + FrameHeight / 3};
        ASSERT_EQ(TileInitScreen(&small, FrameWidth, FrameHeight, 0), 1);
        ASSERT_GT(TileGetNbTiles(), 1);
    }
    void TearDown() override {
        ReelsClear();
        ProcessGraphicsAccumulation = 1;
    }
    static ClipStoreForTest* store_;
};
ClipStoreForTest* ProcessingScreen::store_ = nullptr;

TEST_F(ProcessingScreen, GraphicsFormsAgreeWithTheSoftwareForms) {
    const ClipRecord* src = NoiseClip(6, 1);
    struct Case {
        const char* what;
        int type, centred, over;
        bool compound;
    } cases[] = {
        {"running trailing 3", 0, 0, 3, false}, {"running centred 4", 0, 1, 4, false},
        {"running centred 5", 0, 1, 5, false},  {"weighted trailing 3", 1, 0, 3, false},
        {"weighted centred 4", 1, 1, 4, false}, {"compound 2", 0, 0, 2, true},
    };
    for (const Case& c : cases) {
        AverageType = c.type;
        AverageWhichFrames = c.centred;
        AverageOver.value = CompoundOver.value = c.over;
        ClipRecord* (*run)(const ClipRecord*, int, int) =
            c.compound ? ProcessCompoundClip : ProcessAverageClip;
        ProcessGraphicsAccumulation = 1;
        const ClipRecord* board = run(src, 1, -1);
        ProcessGraphicsAccumulation = 0;
        const ClipRecord* soft = run(src, 2, -1);
        ASSERT_EQ(board->Frames, soft->Frames) << c.what;
        EXPECT_LE(Worst(board, soft, soft->Frames), 1) << c.what;
        ReelErase(1);
        ReelErase(2);
    }
    AverageType = AverageWhichFrames = 0;
}

TEST_F(ProcessingScreen, APenPressStopsTheGraphicsAverage) {
    const ClipRecord* src = NoiseClip(6, 2);
    static int polls;
    AverageOver.value = 3;
    AverageType = 0;
    AverageWhichFrames = 0;

    // Several tiles: each runs over the whole clip, so nothing is kept.
    polls = 0;
    ProcessingUserInterrupt = [] { return ++polls == 3 ? 1 : 0; };
    const int free = getNbFreeFrames();
    EXPECT_EQ(Raised(ProcessAverageClip, src), 6);
    EXPECT_TRUE(Clip[1].empty()) << "the unfinished clip is deleted";
    EXPECT_EQ(getNbFreeFrames(), free) << "with its frames";

    // The weighted form makes whole frames one at a time: they stay.
    AverageType = 1;
    polls = 0;
    EXPECT_EQ(Raised(ProcessAverageClip, src), 786); // stopped, saying where
    ASSERT_EQ(Clip[1].size(), 1u);
    EXPECT_EQ(Clip[1][0]->Frames, 3);
    ReelErase(1);

    // One tile: the running average keeps the frames it made, whole.
    AverageType = 0;
    const Rect wide{0, 0, GraphicsMaxX, GraphicsMaxY};
    ASSERT_EQ(TileInitScreen(&wide, FrameWidth, FrameHeight, 0), 1);
    ASSERT_EQ(TileGetNbTiles(), 1);
    polls = 0;
    EXPECT_EQ(Raised(ProcessAverageClip, src), 786); // stopped, saying where
    ASSERT_EQ(Clip[1].size(), 1u);
    ASSERT_EQ(Clip[1][0]->Frames, 3);
    ProcessingUserInterrupt = [] { return 0; };
    ProcessGraphicsAccumulation = 0;
    const ClipRecord* soft = ProcessAverageClip(src, 2, -1);
    EXPECT_LE(Worst(Clip[1][0], soft, 3), 1);
}

} // namespace
