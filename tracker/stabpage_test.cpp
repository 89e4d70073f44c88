// The page's runs without a screen: Auto writes one frame per frame from the current one to the
// last inside the recorder bracket, the press that started it is waited out, a later pen press
// stops it with error 5 keeping what was written,
// a writer that keeps no frame stops it with the frames before (whatever errno holds), a tracker
// fixed in both axes is refused before anything is written, runs of an engine without
// a writer end at the last frame, the track-only state analyses and writes nothing; and the
// configuration keyword.
#include "tracker/stabpage.h"

#include "base/error.h"
#include "channel/channel.h"
#include "tracker/stabtest.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

namespace {

std::vector<int> Written;
int Write(StabRecord*, int frame, void*) {
    Written.push_back(frame);
    return 1;
}

struct Bracket {
    static inline int begins = 0, ends = 0, recorded = 0;
    Bracket() {
        begins = ends = recorded = 0;
        ModuleDdr.begin = [] {
            ++begins;
            return 1;
        };
        ModuleDdr.recordFrame = [](void*, int) {
            ++recorded;
            return 1;
        };
        ModuleDdr.end = [](int, int) { ++ends; };
    }
    ~Bracket() { ModuleDdr = {}; }
};

struct PageRig {
    StabEnv env{8, 96, 64};
    StabRig rig{env, 2};
    StabClip clip;
    Bracket bracket;
    int (*pen)() = StabilizerPenPressed;
    explicit PageRig(int frames) {
        for (int f = 0; f < frames; ++f) {
            clip.frames.emplace_back(env.FrameBytes());
            StabMakeFrame(clip.frames.back().data(), 96, 64, 8, 0.5 * f, 0.25 * f);
        }
        Written.clear();
        stabSetRef(rig.e, 0, 1, 48, 32, 21, 21);
        StabilizerCurrent = rig.e;
    }
    ~PageRig() {
        StabilizerPenPressed = pen;
        StabilizerCurrent = nullptr;
    }
    int ErrorOf(void (*run)()) {
        try {
            run();
        } catch (const ErrorJump& j) {
            return j.number;
        }
        return -1;
    }
};

TEST(StabPage, AutoWritesEveryFrameInsideTheBracket) {
    PageRig p(5);
    ASSERT_TRUE(p.rig.Stabilise(&p.clip, 1, 5, Write));
    StabilizerPenPressed = [] { return 0; };
    StabilizerAuto();
    EXPECT_EQ(Written, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Bracket::begins, 1);
    EXPECT_EQ(Bracket::recorded, 5);
    EXPECT_EQ(Bracket::ends, 1);
    EXPECT_EQ(p.rig.e->currentFrame, 5);
    for (int f = 1; f <= 5; ++f)
        EXPECT_NEAR(stabShiftX(p.rig.e, 0, f), -0.5 * (f - 1), 0.05) << f;
}

TEST(StabPage, APenPressStopsTheRunWithWhatWasWritten) {
    PageRig p(8);
    ASSERT_TRUE(p.rig.Stabilise(&p.clip, 1, 8, Write));
    StabilizerPenPressed = [] { return Written.size() >= 3 ? 1 : 0; };
    EXPECT_EQ(p.ErrorOf(StabilizerAuto), 5);
    EXPECT_EQ(Written.size(), 3u);
    EXPECT_EQ(Bracket::ends, 1); // closed before the error
}

// What another module left in errno is no failure of the run: only the writer's answer is.
TEST(StabPage, TheRunFollowsTheWritersAnswerNotErrno) {
    static int refuseAt;
    struct Case {
        int presetErrno, refuseAt;
        std::vector<int> written;
        int error;
    } cases[] = {
        {ENOENT, 0, {1, 2, 3, 4, 5}, -1},
        {EAGAIN, 0, {1, 2, 3, 4, 5}, -1},
        {0, 3, {1, 2}, STAB_ERR_WRITE},
        {ENOENT, 1, {}, STAB_ERR_WRITE},
    };
    for (const Case& c : cases) {
        PageRig p(5);
        refuseAt = c.refuseAt;
        ASSERT_TRUE(p.rig.Stabilise(&p.clip, 1, 5, [](StabRecord*, int frame, void*) {
            if (frame == refuseAt) return 0;
            Written.push_back(frame);
            return 1;
        }));
        StabilizerPenPressed = [] { return 0; };
        errno = c.presetErrno;
        EXPECT_EQ(p.ErrorOf(StabilizerAuto), c.error) << c.presetErrno << " " << c.refuseAt;
        EXPECT_EQ(Written, c.written) << c.presetErrno << " " << c.refuseAt;
        EXPECT_EQ(Bracket::begins, 1);
        EXPECT_EQ(Bracket::ends, 1); // closed whether the run ends or stops
        EXPECT_EQ(Bracket::recorded, int(c.written.size()));
    }
}

// The press that started a run or an analysis is still down when it begins: the run waits for
// it to lift, and only a later press stops it.
TEST(StabPage, TheStartingPressIsNotAStop) {
    static int polls;
    for (void (*run)() : {StabilizerAuto, StabilizerAnalyze}) {
        PageRig p(4);
        ASSERT_TRUE(p.rig.Stabilise(&p.clip, 1, 4, Write));
        polls = 0;
        StabilizerPenPressed = [] { return ++polls <= 3 ? 1 : 0; };
        EXPECT_EQ(p.ErrorOf(run), -1);
        const bool writes = run == StabilizerAuto;
        EXPECT_EQ(p.rig.e->currentFrame, 4) << (writes ? "Auto" : "Analyze");
        EXPECT_EQ(Written.size(), writes ? 4u : 0u);
    }
}

TEST(StabPage, RefusalsAndRunsThatWriteNothing) {
    PageRig p(4);
    ASSERT_TRUE(p.rig.Stabilise(&p.clip, 1, 4, Write));
    StabilizerPenPressed = [] { return 0; };
    p.rig.e->trackers[0].fixedX = p.rig.e->trackers[0].fixedY = 1;
    EXPECT_EQ(p.ErrorOf(StabilizerAuto), STAB_ERR_FIXED_BOTH);
    EXPECT_EQ(p.ErrorOf(StabilizerApply), STAB_ERR_FIXED_BOTH);
    EXPECT_TRUE(Written.empty());
    EXPECT_EQ(Bracket::begins, 0);
    p.rig.e->trackers[0].fixedY = 0;
    // No writer: the run goes through the frames once and ends.
    p.rig.e->writeResult = nullptr;
    StabilizerApply();
    EXPECT_EQ(p.rig.e->currentFrame, 4);
    EXPECT_TRUE(Written.empty());
    // Track only: Auto analyses every active tracker and writes nothing.
    ASSERT_TRUE(p.rig.Track(&p.clip, 1, 4));
    StabilizerAuto();
    EXPECT_TRUE(Written.empty());
    EXPECT_EQ(p.rig.e->trackers[0].shiftX->keys.size(), 4u);
}

TEST(StabPage, ConfigurationKeyword) {
    const std::string dir = StabilizerSetupDirectory, ext = StabilizerSetupExtension;
    EXPECT_EQ(dir, "~/stabilizer");
    EXPECT_EQ(ext, "stabilizer");
    EXPECT_TRUE(StabilizerConfig("Stabilizer /tmp/stab, setup"));
    EXPECT_STREQ(StabilizerSetupDirectory, "/tmp/stab");
    EXPECT_STREQ(StabilizerSetupExtension, "setup");
    EXPECT_TRUE(StabilizerConfig("Stabilizer /tmp/x, averyveryverylongextension"));
    EXPECT_STREQ(StabilizerSetupExtension, "setup"); // too long: refused whole
    EXPECT_FALSE(StabilizerConfig("Colour a b"));
    std::snprintf(StabilizerSetupDirectory, sizeof StabilizerSetupDirectory, "%s", dir.c_str());
    std::snprintf(StabilizerSetupExtension, sizeof StabilizerSetupExtension, "%s", ext.c_str());
}

} // namespace

namespace {

TEST(StabViewer, BoxHandles) {
    // A 40 x 30 box from (100, 200) to (140, 230).
    struct Case {
        int px, py, code;
    } cases[] = {
        {50, 50, 0},   {97, 207, 3},  {101, 201, 4}, {100, 215, 5},  {99, 229, 6},
        {120, 231, 7}, {141, 232, 8}, {139, 214, 9}, {140, 198, 10}, {121, 201, 11},
        {120, 215, 3}, {110, 201, 3}, {144, 215, 0}, {143, 215, 9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vuPickBox(100, 200, 140, 230, c.px, c.py), c.code) << c.px << "," << c.py;
    EXPECT_EQ(vuPickBox(100, 200, 109, 230, 100, 200), 3); // under 10 pixels: it only moves
    EXPECT_EQ(vuPickBox(100, 200, 114, 230, 100, 215), 5); // tall enough for side middles
    EXPECT_EQ(vuPickBox(100, 200, 140, 214, 100, 207), 3); // too short for them
}

TEST(StabViewer, DragSteps) {
    struct Case {
        int code;
        bool proportional;
        float x, y, w, h;
    } cases[] = {
        {1, false, 12, 20, 10, 5}, {2, false, 10, 19, 10, 5},  {3, false, 12, 19, 10, 5},
        {4, false, 10, 20, 8, 6},  {5, false, 10, 20, 8, 5},   {5, true, 10, 20, 8, 4},
        {6, false, 10, 20, 8, 4},  {7, true, 10, 20, 8, 4},    {8, false, 10, 20, 12, 4},
        {9, true, 10, 20, 12, 6},  {10, false, 10, 20, 12, 6}, {11, false, 10, 20, 10, 6},
    };
    for (const Case& c : cases) {
        float x = 10, y = 20, w = 10, h = 5;
        StabilizerDragStep(c.code, 2, -1, c.proportional, &x, &y, &w, &h);
        EXPECT_FLOAT_EQ(x, c.x) << c.code;
        EXPECT_FLOAT_EQ(y, c.y) << c.code;
        EXPECT_FLOAT_EQ(w, c.w) << c.code << (c.proportional ? " P" : "");
        EXPECT_FLOAT_EQ(h, c.h) << c.code << (c.proportional ? " P" : "");
    }
}

} // namespace
