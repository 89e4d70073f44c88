// The page's sources and its flat composition: which frames the current frame needs with the
// slips clamped to the clip, reads only of what changed, the layers composed as the renderer's
// pass composes them at 8 and 12 bits, and the timeline's arithmetic.
#include "morph/morfpage.h"
#include "morph/morfsources.h"
#include "morph/morftest.h"

#include "channel/channel.h"
#include "reels/reels.h"
#include "reels/roles.h"

#include <cmath>
#include <vector>

namespace {

using MorfSourcesTest = MorfTest;

// A clip of n frames whose framestore frames are 100, 101, ...
struct FakeClip {
    // Fills the table with frame numbers that are easy to trace: page frame f without a slip is
    // framestore frame 99 + f, so an expected number shows which index was chosen.
    explicit FakeClip(int n) : table(size_t(n)) {
        for (int i = 0; i < n; ++i)
            table[size_t(i)].No = 100 + i;
        clip.Frames = n;
        // The clip borrows the vector's storage. The table therefore has its full size before this
        // point and must not grow later, and a copied FakeClip would still point into the
        // original's table.
        clip.table = table.data();
    }
    std::vector<ClipFrameRecord> table;
    ClipRecord clip{};
};

// Lives at namespace scope because MorfFrameReader is a plain function pointer and a reader can
// carry no state of its own. Each test that uses it has to clear it first.
std::vector<int32_t> Reads;
// Logs the frame number and leaves the buffer untouched, which is why the tests can pass single
// chars as buffers.
void CountingReader(int32_t frame, void*) {
    Reads.push_back(frame);
}

// Page frames count from 1 and table indices from 0, so frame 3 with slip 2 is index 3 - 1 + 2 =
// 4, framestore frame 104. With slip -5 the index would be -3 and is held at 0.
TEST_F(MorfSourcesTest, SlipsAreClampedToTheClipAndOnlyWhatTheViewNeedsIsPlanned) {
    FakeClip front(10), back(4), matte(6);
    EXPECT_EQ(MorfSourceFrame(&front.clip, 3, -5), 100) << "before the clip: its first frame";
    EXPECT_EQ(MorfSourceFrame(&front.clip, 3, 50), 109) << "beyond it: its last";
    EXPECT_EQ(MorfSourceFrame(&front.clip, 3, 2), 104);
    // Slips near the end of the int range must still land on the first frame, so the sum may not
    // wrap round to a large positive index.
    EXPECT_EQ(MorfSourceFrame(&front.clip, 1, -2147483647), 100);
    EXPECT_EQ(MorfSourceFrame(&front.clip, 100000, 100000), 109);
    EXPECT_EQ(MorfSourceFrame(nullptr, 3, 0), -1);
    FakeClip empty(0);
    EXPECT_EQ(MorfSourceFrame(&empty.clip, 3, 0), -1);

    // Inputs come first, then the expected needs. The front matte is expected only where both the
    // front and the matte are used: in mode 2 with the front layer off, the matte is needed but
    // the front matte is not.
    struct Case {
        int clipSelect, display, front, back, matte;
        int needFront, needBack, needMatte, needFrontMatte;
    } cases[] = {
        {0, 1, 1, 1, 1, 0, 0, 0, 0}, // the back view without a back clip reads nothing
        {1, 1, 1, 1, 0, 0, 1, 0, 0}, {0, 0, 1, 0, 0, 1, 0, 0, 0}, {3, 3, 1, 2, 1, 1, 1, 1, 1},
        {1, 3, 2, 1, 1, 1, 1, 0, 0}, // no matte clip: the matte layer is off
        {2, 3, 0, 1, 1, 0, 0, 1, 0}, {3, 4, 1, 1, 1, 0, 0, 0, 0}, // the meshes alone need no
                                                                  // picture
    };
    for (const Case& c : cases) {
        r->ClipSelect = c.clipSelect;
        r->DisplayMode = c.display;
        r->FrontLayerMode = c.front;
        r->BackLayerMode = c.back;
        r->MatteLayerMode = c.matte;
        // All three clips are passed in every case, so a need of 0 comes from the mode, the view
        // or the layer settings and not from a null clip.
        const MorfSourcePlan p = MorfPlanSources(r, 2, &front.clip, &back.clip, &matte.clip, 0);
        SCOPED_TRACE(testing::Message() << "mode " << c.clipSelect << " view " << c.display);
        EXPECT_EQ(p.NeedFront, c.needFront);
        EXPECT_EQ(p.NeedBack, c.needBack);
        EXPECT_EQ(p.NeedMatte, c.needMatte);
        EXPECT_EQ(p.NeedFrontMatte, c.needFrontMatte);
        // Page frame 2 without a slip is the back clip's index 1, hence 101. A source that is not
        // needed must carry -1 rather than a usable frame number.
        EXPECT_EQ(p.BackFrameNumber, c.needBack ? 101 : -1);
    }
}

TEST_F(MorfSourcesTest, AFrameAlreadyInItsBufferIsNotReadAgain) {
    FakeClip front(10), back(10);
    // The reader is a global shared by all tests, so it is put back at the end. The checks between
    // are EXPECTs, which carry on after a failure and so still reach that line.
    MorfFrameReader was = MorfReadFrame;
    MorfReadFrame = CountingReader;
    Reads.clear();
    // What the buffers hold is remembered in globals that outlast a test. Without this, a frame
    // 100 left by an earlier test would count as already read and the first expectation would
    // fail.
    MorfForgetSources();
    r->ClipSelect = 1;
    r->DisplayMode = 3;
    r->FrontLayerMode = 2;
    r->BackLayerMode = 2;
    r->BackSlip = 3;
    char a, b, c;
    MorfSourcePlan p = MorfPlanSources(r, 1, &front.clip, &back.clip, nullptr, 0);
    EXPECT_EQ(MorfReadPlanned(r, p, &a, &b, &c), 1);
    EXPECT_EQ(Reads, (std::vector<int32_t>{100, 103}));
    EXPECT_EQ(MorfReadPlanned(r, p, &a, &b, &c), 0) << "the same frame again: nothing read";
    EXPECT_EQ(Reads.size(), 2u);
    // Both sources move on by one frame, the back keeping its slip of 3, so each is stale and read
    // once more, front before back.
    p = MorfPlanSources(r, 2, &front.clip, &back.clip, nullptr, 0);
    MorfReadPlanned(r, p, &a, &b, &c);
    EXPECT_EQ(Reads, (std::vector<int32_t>{100, 103, 101, 104}));
    MorfReadFrame = was;
}

// Compositions of one pixel, each against the formula of its case.
TEST_F(MorfSourcesTest, FlatLayersComposeAsThePassDoesAtBothDepths) {
    // One grey pixel for each source. With both layers flat at dissolve 0.3 the front is scaled by
    // 0.7 when written and again when the back is blended over it: 0.3 x 60 + 0.7 x 0.7 x 200 =
    // 116.
    const double f = 200, b = 60, m = 128; // front, back, matte levels at 8 bits
    struct Case {
        const char* what;
        int clipSelect, front, back, matte;
        float dissolve;
        double want; // at 8 bits
    } cases[] = {
        {"flat front alone", 0, 2, 0, 0, 0.3f, f * 0.7},
        {"no back in mode 0 whatever the back layer", 0, 2, 2, 0, 0.3f, f * 0.7},
        {"flat front and flat back", 1, 2, 2, 0, 0.3f, 0.3 * b + 0.7 * 0.7 * f},
        {"no front and no back", 3, 0, 0, 0, 0.3f, 0},
        {"flat back alone", 1, 0, 2, 0, 0.3f, b},
        {"a flat back under a warped front is written as it is", 1, 1, 2, 0, 0.3f, b},
        {"the matte of mode 2 scales the front", 2, 2, 0, 1, 0.25f, f * (m / 255) * 0.75},
        {"mode 1 has no matte", 1, 2, 0, 1, 0.25f, f * 0.75},
        {"a dissolve below 0 is 0", 0, 2, 0, 0, -0.05f, f},
        {"a dissolve above 1 is 1", 1, 2, 2, 0, 1.5f, b},
    };
    for (const Case& c : cases) {
        r->ClipSelect = c.clipSelect;
        r->FrontLayerMode = c.front;
        r->BackLayerMode = c.back;
        r->MatteLayerMode = c.matte;
        for (int depth : {8, 12}) {
            // Converts 8-bit levels to 12-bit ones, so that full scale 255 becomes 4095 and one
            // expected value serves both depths.
            const double top = depth == 8 ? 1 : 4095.0 / 255.0;
            uint8_t f8[3], b8[3], m8[3], o8[3];
            uint16_t f12[3], b12[3], m12[3], o12[3];
            for (int k = 0; k < 3; ++k) {
                f8[k] = uint8_t(f), b8[k] = uint8_t(b), m8[k] = uint8_t(m);
                // A 12-bit level sits in the upper bits of its word: 200 becomes 3212 after
                // rounding and is stored as 3212 x 16 = 51392.
                f12[k] = uint16_t(int(f * top + 0.5) << 4),
                b12[k] = uint16_t(int(b * top + 0.5) << 4);
                m12[k] = uint16_t(int(m * top + 0.5) << 4);
            }
            double got;
            if (depth == 8) {
                MorfComposeFlat(r, c.dissolve, f8, b8, m8, o8, 1, 8);
                got = o8[1];
            } else {
                MorfComposeFlat(r, c.dissolve, f12, b12, m12, o12, 1, 12);
                got = double(o12[1] >> 4) / top;
                // The low four bits must be zero, or the word would not be a whole 12-bit level
                // times 16.
                EXPECT_EQ(o12[1] & 15, 0) << c.what;
            }
            // Allows one level of rounding at the depth tested, in 8-bit units: 1 at 8 bits, about
            // 0.06 plus a small margin at 12.
            EXPECT_NEAR(got, c.want, depth == 8 ? 1.0 : 1.0 / top + 0.05) << c.what << " " << depth;
        }
    }
    EXPECT_FLOAT_EQ(MorfDissolveFraction(-5), 0);
    EXPECT_FLOAT_EQ(MorfDissolveFraction(150), 1);
    // NaN compares false with both bounds, so a plain std::clamp would hand it through; it has to
    // come out as 0.
    EXPECT_FLOAT_EQ(MorfDissolveFraction(NAN), 0);
}

TEST_F(MorfSourcesTest, DepthsOtherThanEightAndTwelveAreRefused) {
    // The threadsafe style runs the test binary anew for the death test instead of only forking,
    // so the child goes through the fixture's SetUp again.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    uint8_t px[3] = {};
    EXPECT_DEATH(MorfComposeFlat(r, 0.5f, px, px, px, px, 1, 10), "neither 8 nor 12");
}

TEST_F(MorfSourcesTest, TheTimelineWrapsAndClampsItsFrames) {
    EXPECT_EQ(MorfStepFrame(80, 80, 1), 1);
    EXPECT_EQ(MorfStepFrame(1, 80, -1), 80);
    EXPECT_EQ(MorfStepFrame(5, 80, 1), 6);
    EXPECT_EQ(MorfStepFrame(5, 80, -1), 4);
    EXPECT_EQ(MorfTimelineFrame(-40, 100, 500, 80), 1) << "left of the bar";
    EXPECT_EQ(MorfTimelineFrame(900, 100, 500, 80), 80) << "right of it";
    // Pixel 350 is 250 into a bar 500 wide, which is halfway, and the middle one of 81 frames is
    // 41.
    EXPECT_EQ(MorfTimelineFrame(350, 100, 500, 81), 41);
    EXPECT_EQ(MorfTimelineBarX(1, 1, 100, 600), 100) << "one frame: at the left edge";
    EXPECT_EQ(MorfTimelineBarX(80, 80, 100, 600), 597);
    EXPECT_EQ(MorfKeyToFrame(250, 200, 0), 200);
    EXPECT_EQ(MorfKeyToFrame(0.5f, 200, 1), 200) << "a previous key below 1: the last frame";
    // A key between two frames is cut down to the whole frame, not rounded: 17.9 gives 17.
    EXPECT_EQ(MorfKeyToFrame(17.9f, 200, 0), 17);
}

// Frame 80 no longer exists in a length of 50, so the current frame, its maximum and the last keys
// of both ramps must all come down to 50 together.
TEST_F(MorfSourcesTest, AShorterFrameCountMovesTheFrameAndRampsAgain) {
    morfFrames.value = 100;
    morfFrame.value = 80;
    MorfSetFrameCount(50);
    EXPECT_EQ(morfFrame.value, 50);
    EXPECT_EQ(morfFrame.maximum, 50);
    // An ASSERT because the next line indexes the second key, which would be out of bounds if the
    // ramp had fewer.
    ASSERT_EQ(r->Dissolve->keys.size(), 2u);
    EXPECT_FLOAT_EQ(r->Dissolve->keys[1].frame, 50);
    EXPECT_FLOAT_EQ(r->Interpolate->keys[1].frame, 50);
    // No previous key: nothing changes.
    morfFrame.value = 1;
    MorfPreviousKey();
    EXPECT_EQ(morfFrame.value, 1);
}

// Mode 0 has no back, so the request is undone in the record and in the page's own variable,
// keeping the two in step. In mode 1 the same call accepts the layer.
TEST_F(MorfSourcesTest, ABackLayerWithoutABackClipStaysOff) {
    r->ClipSelect = 0;
    morfFrontLayer = 1;
    morfBackLayer = 1;
    morfMatteLayer = 0;
    MorfLayersChanged();
    EXPECT_EQ(r->BackLayerMode, 0);
    EXPECT_EQ(morfBackLayer, 0);
    r->ClipSelect = 1;
    morfBackLayer = 2;
    MorfLayersChanged();
    EXPECT_EQ(r->BackLayerMode, 2);
}

// With no current record the callback must not dereference it. Once the record is back, a second
// call carries the waiting page value 3 into it.
TEST_F(MorfSourcesTest, TheClipModeRowBeforeAnyRecordChangesOnlyThePageValue) {
    MorfRecord* kept = MorfCurrent;
    MorfCurrent = nullptr;
    morfClipSelect = 3;
    MorfClipSelectChanged();
    EXPECT_EQ(morfClipSelect, 3);
    EXPECT_EQ(kept->ClipSelect, 0);
    MorfCurrent = kept;
    MorfClipSelectChanged();
    EXPECT_EQ(kept->ClipSelect, 3);
}

// A change of clip mode while the clips are picked makes the running selection start again with
// the roles of the new mode; the same mode again leaves it alone.
TEST_F(MorfSourcesTest, AClipModeChangeRestartsTheRunningSelection) {
    morfClipSelect = 0;
    MorfClipSelectChanged();
    // The call above may have set the flag, so it is cleared to make the next check depend on the
    // change from 0 to 3 alone.
    ClipSelectResetFlag = 0;
    morfClipSelect = 3;
    MorfClipSelectChanged();
    EXPECT_EQ(ClipSelectResetFlag, 1);
    EXPECT_EQ(r->ClipSelect, 3);
    ClipSelectResetFlag = 0;
    MorfClipSelectChanged();
    EXPECT_EQ(ClipSelectResetFlag, 0);
    morfClipSelect = 9; // out of the table: the mask stays, the record takes the nearest mode
    MorfClipSelectChanged();
    // 9 is clamped to 3, which the record already holds, so this counts as no change and the
    // selection goes on.
    EXPECT_EQ(ClipSelectResetFlag, 0);
    EXPECT_EQ(r->ClipSelect, 3);
}

} // namespace
