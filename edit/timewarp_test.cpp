// Timewarps over a real framestore: the default timing ramp and the length conversions; the
// mix window's weights (1/4, 1/2, 1/4 at mix 2) and the trail weights; a same-length timewarp
// and a 40-frame reversal share their frames and render none; a mix-2 render equals the
// weighted blend of its three source frames; a framestore that fills up mid-render raises 109
// and the page's settings come back; setup files round-trip, and one without "End" is refused
// with the values restored.
#include "base/error.h"
#include "base/library.h"
#include "base/message.h"
#include "base/outsidefiletest.h"
#include "base/programflags.h"
#include "base/testhome.h"
#include "channel/channel.h"
#include "clip/cliphooks.h"
#include "edit/blend.h"
#include "edit/chvalue.h"
#include "edit/dissolve.h"
#include "edit/dissolveedit.h"
#include "edit/timewarp.h"
#include "edit/timewarppage.h"
#include "edit/timewarpsoft.h"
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
#include "reels/softedit.h"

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
    // From the curve: a timewarp clip of its own, rendered from output frame 5 on.
    const ClipHookTable hooks = ClipHooks;
    ReelInstallClipHooks();
    SoftEditInstallClipHooks();
    ClipHooks.timewarpDoProcess = TimewarpDoProcess;
    GlobalComputeMode = 1;
    ClipRecord* tail = TimewarpCreateClip(20, TimewarpChannels);
    GlobalComputeMode = 0;
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(tail->Frames, 16);
    ASSERT_NE(tail->SoftClip, nullptr);
    EXPECT_TRUE(tail->SoftClip->isA(MB_CLASS_VTW));
    for (int i = 0; i < tail->Frames; ++i)
        EXPECT_GE(tail->table[i].No, 10) << "frame " << i << " not rendered";
    TimewarpFrame.value = 1;
    ClipHooks = hooks;
    for (int r : {0, 1, 2})
        ReelErase(r);
}

// The pen pressed during a timewarp: the new clip keeps the frames made and no black
// placeholder, and the operator is told where the run stopped.
TEST_F(Timewarp, AStoppedTimewarpKeepsTheFramesMadeAndSaysWhere) {
    MakeClip(0, 10, 10);
    ASSERT_TRUE(RoleSet(ROLE_FRONT, 0, 0, 0));
    ASSERT_TRUE(RoleSet(ROLE_DESTINATION, 1, -1, 0));
    TimewarpTakeSource();
    TimewarpRememberDestination();
    TimewarpMixNumeric.value = 2.0f;
    static int frames;
    frames = 0;
    TimewarpUserInterrupt = [] { return ++frames > 4 ? 1 : 0; };
    const int freeBefore = getNbFreeFrames();
    int raised = -1;
    try {
        TimewarpCreateClip(40, nullptr);
    } catch (const ErrorJump& j) {
        raised = j.number;
    }
    TimewarpUserInterrupt = [] { return 0; };
    EXPECT_EQ(raised, 786);
    EXPECT_NE(std::string(ERROR_Buffer).find("Stopped at frame 4 of 40"), std::string::npos)
        << ERROR_Buffer;
    ASSERT_EQ(Clip[1].size(), 1u);
    const ClipRecord* made = Clip[1][0];
    EXPECT_EQ(made->Frames, 4);
    for (int i = 0; i < made->Frames; ++i)
        EXPECT_GE(made->table[i].No, 10) << i;
    EXPECT_EQ(getNbFreeFrames(), freeBefore - 4);
    for (int r : {0, 1})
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

// Names that are no setup (a link to a device, a FIFO, a folder, a file past the bound, one that
// grows) end at once: said when the page asks for a report, quietly refused when it does not.
TEST_F(Timewarp, SetupNamesThatAreNoFilesAreRefusedAtOnce) {
    const OutsideErrorTexts texts;
    const auto dir = store_->home.path() / "outside";
    LibraryFileRecord* load = OutsidePageRecord(TimewarpMenuFunctions, "TimewarpLoad");
    ASSERT_NE(load, nullptr);
    OutsideExpectRefused(dir, "timewarp", [&](const std::string& p) { load->handler(p.c_str()); });
    for (const OutsideKind& k : OutsideKinds()) {
        if (std::string(k.name) == "growing") continue;
        const std::string path = (dir / (std::string(k.name) + ".timewarp")).string();
        const OutsideOutcome out =
            OutsideRun([&] { EXPECT_EQ(TimewarpLoadFile(path.c_str(), 0), nullptr); }, k.kind);
        EXPECT_EQ(out.raised, -1) << k.kind << ": " << out.text;
        EXPECT_LT(out.seconds, 1.0) << k.kind;
    }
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

// A reversed field render rebuilds every output frame from one field of its source frame: on a
// source whose even and odd lines have two levels, each output frame is flat at one of them,
// the same field for every frame, and the frames come in reverse order.
TEST_F(Timewarp, AFieldRenderRebuildsEachFrameFromOneField) {
    const int n = 4;
    ClipRecord* src = ReelAllocateClip(0, 0, -1);
    std::vector<uint8_t> pixels(FrameBufferSize);
    const size_t row = size_t(FrameWidth) * 3;
    for (int i = 0; i < n; i++) {
        for (int y = 0; y < FrameHeight; y++)
            std::memset(pixels.data() + size_t(y) * row, (y % 2 ? 100 : 10) + 4 * i, row);
        const int frame = allocFreeFrame();
        WriteFrame(frame, pixels.data());
        ClipAllocateFrames(src, 1);
        ClipFramePtr->No = frame;
    }
    ClipRecord* out = ReelAllocateClip(1, n, -1);
    ASSERT_EQ(TimewarpDoProcess(src, out, -n, 0.0f, 1, nullptr, 0), 1);
    int base = -1; // 10 or 100: the field kept
    for (int j = 0; j < n; j++) {
        std::vector<uint8_t> p(FrameBufferSize);
        ReadFrame(out->table[j].No, p.data());
        const int level = p[0] - 4 * (n - 1 - j);
        if (base < 0) base = level;
        EXPECT_TRUE(level == 10 || level == 100) << j << ": " << level;
        EXPECT_EQ(level, base) << j;
        const size_t bytes = row * size_t(FrameHeight);
        EXPECT_EQ(std::count(p.begin(), p.begin() + long(bytes), p[0]), long(bytes)) << j;
    }
    ReelErase(1);
    ReelErase(0);
}

// The soft-edit reel's timewarp clip loaded into the page: curve mode at its length, field
// mode and mix, its input as the source and its curve's keys; a clip without a curve gets the
// default ramp; a rescale stretches the keys in time; the settings go back only when the page
// came from the soft-edit page.
TEST_F(Timewarp, TheSoftEditClipIsLoadedRescaledAndGivenBack) {
    ClipRecord* input = MakeClip(0, 20, 10);
    static TimewarpClipInfo info;
    static const ClipRecord* in;
    static int sets, renders;
    static TWParams given;
    in = input;
    sets = renders = 0;
    TimewarpSoftEditHooks = {};
    EXPECT_EQ(TimewarpSoftEditCurveInit(), 0); // no soft-edit reel: nothing loaded

    // A curve of its own: the timing held at source frame 5 from output frame 3 on.
    Channel* curve = ChCopy(TimewarpChannels);
    Channel* timing = ChGetByName(curve, "Timing");
    ChClear(timing);
    ChSetValueClipping(timing, 0, 0, 0);
    ChSetValue(timing, 1.0f);
    ChKey(timing, 0.5f, 1);
    ChSetValue(timing, 5.0f);
    ChKey(timing, 3.0f, 1);
    info = {1.5f, 1, 8, curve};
    TimewarpSoftEditHooks.clip = [](TimewarpClipInfo* i, const ClipRecord** c) {
        *i = info;
        *c = in;
        return 1;
    };
    TimewarpSoftEditHooks.clipStruct = [] { return const_cast<ClipRecord*>(in); };
    TimewarpSoftEditHooks.set = [](int mode, float mix, Channel* channel) {
        ++sets;
        given.renderMode = mode;
        given.mix = mix;
        given.channel = channel;
    };
    TimewarpSoftEditHooks.render = [](short reel, short position) {
        renders += reel == 19 && position == -1;
    };
    TimewarpOn = 1;
    ASSERT_EQ(TimewarpSoftEditCurveInit(), 1);
    EXPECT_EQ(TimewarpOn, 0);
    EXPECT_EQ(TimewarpFrames.value, 8);
    EXPECT_EQ(TimewarpLastLength, 8);
    EXPECT_EQ(TimewarpFieldMode, 1);
    EXPECT_FLOAT_EQ(TimewarpMixNumeric.value, 1.5f);
    EXPECT_EQ(TimewarpSourceFrames, 20);
    EXPECT_EQ(TimewarpSourceTable, input->table);
    Channel* page = ChGetByName(TimewarpChannels, "Timing");
    EXPECT_FLOAT_EQ(ChGetInterpolatedValue(page, 3.0f), 5.0f);
    EXPECT_FLOAT_EQ(TimewarpSourcePosition(6.0), 5.0f); // held

    // Twice as long: the key at 3 moves to 6.
    ASSERT_EQ(TimewarpSoftEditRescale(8, 16), TimewarpChannels);
    EXPECT_EQ(TimewarpLastLength, 16);
    float key = 0;
    ASSERT_TRUE(ChNextKey(page, 1.0f, &key));
    EXPECT_FLOAT_EQ(key, 6.0f);

    // Without a curve: the default ramp over the clip's length.
    info.channel = nullptr;
    ASSERT_EQ(TimewarpSoftEditCurveInit(), 1);
    EXPECT_FLOAT_EQ(ChGetInterpolatedValue(page, 8.5f), 8.5f * 20 / 8);

    TWParams params;
    params.mix = 0.5f;
    params.renderMode = 0;
    params.channel = curve;
    TimewarpFromSoftEdit = 0;
    TimewarpApplySoftEdit(&params); // not entered from the soft-edit page: nothing
    EXPECT_EQ(sets, 0);
    TimewarpFromSoftEdit = 1;
    TimewarpApplySoftEdit(&params);
    TimewarpFromSoftEdit = 0;
    EXPECT_EQ(sets, 1);
    EXPECT_EQ(renders, 1);
    EXPECT_FLOAT_EQ(given.mix, 0.5f);
    EXPECT_EQ(given.renderMode, 0);
    EXPECT_EQ(given.channel, curve);
    TimewarpSoftEditHooks = {};
    ChDispose(&curve);
    TimewarpOn = 1;
    ReelErase(0);
}

// What the page's keys, timeline and value drag make of their input.
TEST(TimewarpPage, ModesTimelineAndDragSteps) {
    struct Key {
        int c, mode;
    } keys[] = {{'a', 2}, {'B', 5}, {'c', 11}, {'D', 3},  {'m', 0}, {'P', 9},
                {'s', 4}, {'U', 6}, {'z', 10}, {'x', -1}, {'1', -1}};
    for (const Key& k : keys)
        EXPECT_EQ(TimewarpKeyMode(k.c), k.mode) << char(k.c);
    const int editor[][2] = {{0, 0}, {1, 6}, {2, 1}, {6, 5}, {7, 7}, {11, 11}, {12, 0}, {-1, 0}};
    for (const auto& e : editor)
        EXPECT_EQ(TimewarpEditorMode(e[0]), e[1]) << e[0];
    const int cursors[][2] = {{0, 20}, {1, 18}, {2, 19}, {9, 14}, {10, 15}, {3, -1}};
    for (const auto& c : cursors)
        EXPECT_EQ(ChannelEditModeCursor(c[0]), c[1]) << c[0];

    struct Line {
        int x, frame;
    } lines[] = {{100, 1}, {50, 1}, {150, 5}, {199, 9}, {200, 10}, {300, 10}};
    for (const Line& l : lines) // 10 frames on an item from x 100, 100 wide
        EXPECT_EQ(TimewarpTimeLineFrame(l.x, 100, 100, 10), l.frame) << l.x;

    // Half of trunc(dx × average pressure / 50), the average taking each new pressure by half.
    struct Drag {
        int dx, pressure, average, step, averageAfter;
    } drags[] = {
        {20, 100, 100, 20, 100},                       // 20 × 2 = 40, halved
        {20, 0, 100, 10, 50},                          // the average halves first
        {-20, 100, 100, -20, 100}, {3, 50, 50, 1, 50}, // 3, halved toward zero
        {1, 50, 50, 0, 50},                            // small movements make no step yet
        {-3, 50, 50, -1, 50},                          // toward zero on both sides
    };
    for (const Drag& d : drags) {
        int average = d.average;
        EXPECT_EQ(ChannelDragStep(d.dx, d.pressure, &average), d.step) << d.dx << " " << d.pressure;
        EXPECT_EQ(average, d.averageAfter);
    }
}

} // namespace
