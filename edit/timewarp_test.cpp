// Timewarps over a real framestore: the default timing ramp and the length conversions; the
// mix window's weights (1/4, 1/2, 1/4 at mix 2) and the trail weights; a same-length timewarp
// and a 40-frame reversal share their frames and render none; a mix-2 render equals the
// weighted blend of its three source frames; a framestore that fills up mid-render raises 109
// and the page's settings come back; setup files round-trip, and one without "End" is refused
// with the values restored.
#include "base/error.h"
#include "base/library.h"
#include "base/message.h"
#include "base/programflags.h"
#include "base/testhome.h"
#include "channel/channel.h"
#include "edit/blend.h"
#include "edit/dissolve.h"
#include "edit/dissolveedit.h"
#include "edit/timewarp.h"
#include "frames/frameidmap.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "framestore/framerefs.h"
#include "framestore/storage.h"
#include "ip/ipinit.h"
#include "menu/menu.h"
#include "reels/clipstoretest.h"
#include "reels/reels.h"
#include "reels/roles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

class Timewarp : public testing::Test {
protected:
    static void SetUpTestSuite() {
        store_ = new ClipStoreForTest;
        TimewarpInit();
        TimewarpUserInterrupt = [] { return 0; };
    }
    static void TearDownTestSuite() {
        delete store_;
        store_ = nullptr;
    }
    void SetUp() override {
        MenuDevice.penRead = [] { return 0; };
        TimewarpOn = 1;
        TimewarpSpreadAnim = 0;
        TimewarpFieldMode = 0;
        TimewarpMixNumeric.value = 2.0f;
        TimewarpLength.value = 30;
    }
    // A clip of n frames, each one flat grey level (seed + 4 i).
    static ClipRecord* MakeClip(int reel, int n, int seed) {
        ClipRecord* c = ReelAllocateClip(reel, 0, -1);
        std::vector<uint8_t> pixels(FrameBufferSize);
        for (int i = 0; i < n; i++) {
            std::memset(pixels.data(), seed + 4 * i, FrameBufferSize);
            const int frame = allocFreeFrame();
            WriteFrame(frame, pixels.data());
            ClipAllocateFrames(c, 1);
            ClipFramePtr->No = frame;
        }
        return c;
    }
    static int Pixel(const ClipRecord* c, int i) {
        std::vector<uint8_t> p(FrameBufferSize);
        ReadFrame(c->table[i].No, p.data());
        return p[size_t(FrameWidth) * 3 * 2 + 7];
    }
    static void UseSource(const ClipRecord* c) {
        TimewarpSourceFrames = c ? c->Frames : 20;
        TimewarpSourceTable = c ? c->table : nullptr;
    }

    static ClipStoreForTest* store_;
};
ClipStoreForTest* Timewarp::store_ = nullptr;

TEST_F(Timewarp, TheDefaultRampAndTheLengthConversions) {
    TimewarpSourceFrames = 20;
    TimewarpFrames.value = 10;
    TimewarpResetEditor();
    Channel* timing = ChGetByName(TimewarpChannels, "Timing");
    EXPECT_FLOAT_EQ(ChGetInterpolatedValue(timing, 0.5f), 1.0f);
    EXPECT_FLOAT_EQ(ChGetInterpolatedValue(timing, 10.5f), 21.0f);
    EXPECT_FLOAT_EQ(ChGetInterpolatedValue(timing, 5.5f), 11.0f); // two source frames a frame

    const int fps = TimewarpFps();
    struct Case {
        int mode, s, length, percent;
        float time;
        int wantLength, wantPercent;
        float wantTime;
    } cases[] = {
        {1, 3, 0, 10, 0, 1, 10, 1.0f / fps},        // 10 % of 3 frames: 1 frame
        {0, 20, -10, 0, 0, -10, -50, -10.0f / fps}, // reversed
        {1, 50, 0, 200, 0, 100, 200, 100.0f / fps}, // double length
        {2, 20, 0, 0, 2.0f, 2 * fps, 2 * fps * 100 / 20, 2.0f},
    };
    for (const Case& k : cases) {
        TWLengthMode = k.mode;
        TimewarpSourceFrames = k.s;
        TimewarpLength.value = k.length;
        TimewarpPercent.value = k.percent;
        TimewarpTime.value = k.time;
        TimewarpUpdateLength();
        EXPECT_EQ(TimewarpLength.value, k.wantLength) << "mode " << k.mode;
        EXPECT_EQ(TimewarpPercent.value, k.wantPercent) << "mode " << k.mode;
        EXPECT_FLOAT_EQ(TimewarpTime.value, k.wantTime) << "mode " << k.mode;
    }
    TWLengthMode = 0;
    // A length entered as 0 never stays 0: after a positive length it becomes -1.
    TimewarpSourceFrames = 20;
    TimewarpLength.value = 5;
    TimewarpLengthEntered(3);
    TimewarpLength.value = 0;
    TimewarpLengthEntered(3);
    EXPECT_EQ(TimewarpLength.value, -1);

    // A longer output scales the key frames about frame 0.
    TimewarpScaleChannel(10, 20);
    EXPECT_FLOAT_EQ(ChKeyGetFrame(ChGetKeyFromIndex(timing, 1)), 21.0f);
    TimewarpFrames.value = 10;
    TimewarpResetEditor();
}

TEST_F(Timewarp, MixAndTrailWeights) {
    UseSource(nullptr);
    TimewarpLength.value = 20; // 1:1
    TimewarpPrepare();
    const std::vector<float>& w = TimewarpWeights(10.0);
    float sum = 0;
    for (float v : w)
        sum += v;
    ASSERT_GT(sum, 0);
    // Frames 9, 10 and 11 (bins 16, 18, 20) in about 1/4, 1/2, 1/4.
    EXPECT_NEAR(w[16] / sum, 0.25, 0.02);
    EXPECT_NEAR(w[18] / sum, 0.50, 0.02);
    EXPECT_NEAR(w[20] / sum, 0.25, 0.02);
    EXPECT_NEAR((w[16] + w[18] + w[20]) / sum, 1.0, 1e-5);

    TimewarpMixNumeric.value = 0; // one sample
    const std::vector<float>& one = TimewarpWeights(10.0);
    EXPECT_EQ(std::count_if(one.begin(), one.end(), [](float v) { return v != 0; }), 1);

    struct Case {
        float a, b, c, want;
    } trail[] = {{2, 0, 0, 1}, {2, 2, 0, 0}, {2, 1, 0, 0.5f}, {2, 2, 50, 0.5f}, {2, 4, 0, 0}};
    for (const Case& k : trail)
        EXPECT_FLOAT_EQ(TimewarpTrailWeight(k.a, k.b, k.c), k.want);
    EXPECT_EQ(TimewarpFieldBin(21), 39); // past the end: the last frame's second field
    EXPECT_EQ(TimewarpFieldBin(0), 0);
}

TEST_F(Timewarp, SameLengthAndReversalShareFramesAndRenderNone) {
    ClipRecord* src = MakeClip(0, 40, 10);
    const int freeBefore = getNbFreeFrames();
    ClipRecord* same = ReelAllocateClip(1, 40, -1);
    ASSERT_EQ(TimewarpDoProcess(src, same, 40, 0.0f, 0, nullptr, 0), 1);
    ClipRecord* reversed = ReelAllocateClip(1, 40, -1);
    ASSERT_EQ(TimewarpDoProcess(src, reversed, -40, 0.0f, 0, nullptr, 0), 1);
    EXPECT_EQ(getNbFreeFrames(), freeBefore); // nothing rendered
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(same->table[i].No, src->table[i].No);
        EXPECT_EQ(reversed->table[i].No, src->table[39 - i].No) << i;
        EXPECT_EQ(getFrameRef(src->table[i].No), 3);
    }
    ReelErase(1);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(getFrameRef(src->table[i].No), 1);
    ReelErase(0);
}

// The default curve at N = S reads output frame x at x + 0.5: source frame x + 1, the last
// output frame clamped to the last source frame (shared, never read past the table).
TEST_F(Timewarp, TheDefaultCurveSharesTheNextFrameAndAFieldReversalRenders) {
    ClipRecord* src = MakeClip(0, 8, 10);
    TimewarpSourceFrames = 8;
    TimewarpFrames.value = 8;
    TimewarpResetEditor();
    ClipRecord* curve = ReelAllocateClip(1, 8, -1);
    const int freeBefore = getNbFreeFrames();
    ASSERT_EQ(TimewarpDoProcess(src, curve, 8, 0.0f, 0, TimewarpChannels, 0), 1);
    EXPECT_EQ(getNbFreeFrames(), freeBefore);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(curve->table[i].No, src->table[std::min(i + 1, 7)].No) << i;
    EXPECT_EQ(TimewarpOn, 1); // as before the run

    ClipRecord* fields = ReelAllocateClip(1, 8, -1);
    ASSERT_EQ(TimewarpDoProcess(src, fields, -8, 0.0f, 1, nullptr, 0), 1);
    EXPECT_EQ(getNbFreeFrames(), freeBefore - 8); // rendered, not shared
    EXPECT_EQ(Pixel(fields, 0), Pixel(src, 7));
    EXPECT_EQ(TimewarpFieldMode, 0);
    ReelErase(1);
    ReelErase(0);
}

// The page's operations after their picks: 200 % of a 20-frame clip gives 40 frames; a
// reversed copy of 40 frames shares them in reverse order and renders none, leaving the page's
// settings as they were; the curve's clip from output frame 5 of 20 has 16 frames.
TEST_F(Timewarp, ThePageMakesTimewarpsAndReversedCopiesAtTheDestination) {
    MakeClip(0, 20, 10);
    ASSERT_TRUE(RoleSet(ROLE_FRONT, 0, 0, 0));
    ASSERT_TRUE(RoleSet(ROLE_DESTINATION, 1, -1, 0));
    TimewarpTakeSource();
    TimewarpRememberDestination();
    TWLengthMode = 1;
    TimewarpPercent.value = 200;
    TimewarpMixNumeric.value = 0;
    TimewarpProcess();
    TWLengthMode = 0;
    ASSERT_EQ(Clip[1].size(), 1u);
    EXPECT_EQ(Clip[1][0]->Frames, 40);

    ClipRecord* forty = MakeClip(2, 40, 20);
    ASSERT_TRUE(RoleSet(ROLE_FRONT, 2, 0, 0));
    TimewarpTakeSource();
    TimewarpLength.value = 33;
    TimewarpMixNumeric.value = 2.0f;
    const int freeBefore = getNbFreeFrames();
    TimewarpMakeReverse();
    EXPECT_EQ(getNbFreeFrames(), freeBefore);
    ASSERT_EQ(Clip[1].size(), 2u);
    ClipRecord* reversed = Clip[1][1];
    ASSERT_EQ(reversed->Frames, 40);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(reversed->table[i].No, forty->table[39 - i].No);
        EXPECT_EQ(getFrameRef(forty->table[i].No), 2);
    }
    EXPECT_EQ(TimewarpLength.value, 33);
    EXPECT_EQ(TimewarpMixNumeric.value, 2.0f);

    TimewarpSourceFrames = 40;
    TimewarpFrames.value = 20;
    TimewarpResetEditor();
    TimewarpFrame.value = 5;
    ClipRecord* tail = TimewarpCreateClip(20, TimewarpChannels);
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(tail->Frames, 16);
    TimewarpFrame.value = 1;
    for (int r : {0, 1, 2})
        ReelErase(r);
}

TEST_F(Timewarp, AMixOfTwoBlendsThreeSourceFrames) {
    ClipRecord* src = MakeClip(0, 10, 20); // grey levels 20, 24, ..., 56
    ClipRecord* out = ReelAllocateClip(1, 10, -1);
    const int freeBefore = getNbFreeFrames();
    TimewarpCacheCounters = {};
    ASSERT_EQ(TimewarpDoProcess(src, out, 10, 2.0f, 0, nullptr, 0), 1);
    EXPECT_EQ(getNbFreeFrames(), freeBefore - 10);
    // Output frame 5 blends source frames 4, 5, 6 (levels 32, 36, 40) by 1/4, 1/2, 1/4.
    EXPECT_NEAR(Pixel(out, 4), 36, 1);
    // Frame 1 sees frames 1 and 2 only (the window's half before frame 1 clamps to frame 1).
    EXPECT_NEAR(Pixel(out, 0), 0.75 * 20 + 0.25 * 24, 1);
    EXPECT_EQ(TimewarpMixNumeric.value, 2.0f); // as before the run
    // Consecutive frames reuse the cached source frames.
    EXPECT_GT(TimewarpCacheCounters.hits, TimewarpCacheCounters.lookups / 2);
    ReelErase(1);
    ReelErase(0);
}

TEST_F(Timewarp, AFramestoreFullMidRenderRaises109AndTheSettingsComeBack) {
    ClipRecord* src = MakeClip(0, 6, 30);
    ClipRecord* out = ReelAllocateClip(1, 6, -1);
    // Leave three free frames.
    std::vector<int> taken;
    while (getNbFreeFrames() > 3)
        taken.push_back(allocFreeFrame());
    TimewarpOn = 0;
    TimewarpLength.value = 77;
    TimewarpMixNumeric.value = 3.5f;
    TimewarpFieldMode = 0;
    EXPECT_EQ(Raised([&] { TimewarpDoProcess(src, out, 6, 2.0f, 0, nullptr, 0); }), 109);
    EXPECT_EQ(TimewarpOn, 0);
    EXPECT_EQ(TimewarpLength.value, 77);
    EXPECT_EQ(TimewarpMixNumeric.value, 3.5f);
    // The frames written before stay in the output clip, each with one reference.
    int written = 0;
    for (int i = 0; i < 6; ++i)
        if (out->table[i].No >= 10) {
            ++written;
            EXPECT_EQ(getFrameRef(out->table[i].No), 1);
        }
    EXPECT_EQ(written, 3);
    for (int f : taken)
        decFrameRef(f);
    ReelErase(1);
    ReelErase(0);
}

TEST_F(Timewarp, SetupFilesRoundTripAndAFileWithoutEndIsRefused) {
    TimewarpSourceFrames = 20;
    TimewarpFrames.value = 10;
    TimewarpResetEditor();
    TimewarpFieldMode = 1;
    TimewarpSpreadAnim = 1;
    const std::string path = (store_->home.path() / "a.timewarp").string();
    TimewarpSaveFile(path.c_str());

    TimewarpFieldMode = 0;
    TimewarpSpreadAnim = 0;
    TimewarpFrames.value = 4;
    ASSERT_EQ(TimewarpLoadFile(path.c_str(), 1), TimewarpChannels);
    EXPECT_EQ(TimewarpFieldMode, 1);
    EXPECT_EQ(TimewarpSpreadAnim, 1);
    EXPECT_EQ(TimewarpFrames.value, 10);
    Channel* timing = ChGetByName(TimewarpChannels, "Timing");
    EXPECT_FLOAT_EQ(ChGetInterpolatedValue(timing, 10.5f), 21.0f);

    // The same file cut before its "End": refused, every value as it was.
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string cut = (store_->home.path() / "cut.timewarp").string();
    std::ofstream(cut) << text.substr(0, text.rfind("End"));
    TimewarpFieldMode = 0;
    TimewarpSpreadAnim = 0;
    TimewarpFrames.value = 7;
    EXPECT_EQ(TimewarpLoadFile(cut.c_str(), 1), nullptr);
    EXPECT_EQ(TimewarpFieldMode, 0);
    EXPECT_EQ(TimewarpSpreadAnim, 0);
    EXPECT_EQ(TimewarpFrames.value, 7);
    EXPECT_FLOAT_EQ(ChGetInterpolatedValue(timing, 10.5f), 21.0f);

    // No version: refused; a missing file raises only when asked.
    const std::string bare = (store_->home.path() / "bare.timewarp").string();
    std::ofstream(bare) << "Fields 1\nEnd\n";
    EXPECT_EQ(TimewarpLoadFile(bare.c_str(), 1), nullptr);
    EXPECT_EQ(TimewarpFieldMode, 0);
    EXPECT_EQ(TimewarpLoadFile((store_->home.path() / "none").c_str(), 0), nullptr);
    EXPECT_NE(Raised([&] { TimewarpLoadFile((store_->home.path() / "none").c_str(), 1); }), -1);
    TimewarpFrames.value = 10;
}

// A dissolve edit of type 1 (c 4) at front frame 5, back frame 2: the front's frames 0-1 and the
// back's 6-9 shared, four rendered dissolve frames between them.
TEST_F(Timewarp, ADissolveEditSharesItsUnchangedFrames) {
    DissolveInit();
    ClipRecord* front = MakeClip(0, 10, 10);
    ClipRecord* back = MakeClip(1, 10, 100);
    const int freeBefore = getNbFreeFrames();
    const DissolveEditRanges r = EditingDissolveRanges(1, 2, 5, 5, 10, 10, 4, 0);
    ClipRecord* out = EditingDissolveCreate(front, back, r, 0, nullptr, 2, -1);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->Frames, 2 + 4 + 4);
    EXPECT_EQ(getNbFreeFrames(), freeBefore - 4);
    EXPECT_EQ(out->table[0].No, front->table[0].No);
    EXPECT_EQ(out->table[1].No, front->table[1].No);
    for (int i = 6; i < 10; ++i)
        EXPECT_EQ(out->table[i].No, back->table[i].No);
    EXPECT_EQ(getFrameRef(front->table[0].No), 2);
    EXPECT_EQ(getFrameRef(back->table[9].No), 2);
    for (int i = 2; i < 6; ++i) {
        EXPECT_EQ(getFrameRef(out->table[i].No), 1);
        EXPECT_EQ(out->table[i].flags & 0x80, 0x80u);
    }
    // The dissolve runs from the front's level towards the back's.
    EXPECT_LT(Pixel(out, 2), Pixel(out, 5));
    DissolveMode = 1; // replaces the sources
    EditingDissolveCreate(front, back, r, 0, nullptr, 2, -1);
    DissolveMode = 0;
    EXPECT_TRUE(Clip[0].empty());
    EXPECT_TRUE(Clip[1].empty());
    ReelErase(2);
    EXPECT_EQ(getNbFreeFrames(), freeBefore + 20);
}

} // namespace
