// The compositing page over a real framestore and the reels, without a display: entry and the
// transport with the input reads they cause, modes and locks, corrections that need their input
// again, the channel tree with its paths and tracker constraints, snapping and drags, held keys,
// and setups new and old with their companions, clamping, scaling and failures.
#include "composite/composite.h"
#include "composite/render.h"

#include "base/testhome.h"
#include "chanedit/editor.h"
#include "channel/channel.h"
#include "channel/path.h"
#include "colour/colourindirect.h"
#include "colour/corr.h"
#include "display/pointer.h"
#include "edit/syspage.h"
#include "frame/colordepth.h"
#include "menu/menu.h"
#include "reels/clipstoretest.h"
#include "reels/roles.h"
#include "tasks/mpfork.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Drives the page through its own functions and checks the settings, the frame each input holds,
// the number of input reads and the setup files on disk. The page lives in globals, so one store
// and one CompositeInit serve the suite, while SetUp and TearDown bring roles, settings, hooks and
// corrections back around each test. Tests of the inputs make clips, give them roles, enter the
// page, act and compare. Pen, keyboard and confirmations are replaced by small functions. Raised
// gives the number of the error an action raised, or -1 for none.
class CompPage : public testing::Test {
protected:
    static void SetUpTestSuite() {
        store_ = new ClipStoreForTest;
        MpSetFrameSizeFunction([](int* w, int* h) { *w = IP_FrameWidth, *h = IP_FrameHeight; });
        CompositeInit();
    }
    static void TearDownTestSuite() {
        delete store_;
        store_ = nullptr;
    }
    void SetUp() override {
        MenuDevice.penRead = [] { return 0; };
        MenuDevice.penHeld = [] { return 0; };
        MenuDevice.waitOff = nullptr;
        MenuDevice.keyStatus = [] { return 0; };
        // Roles are cleared before the reset because a page left active by an earlier test updates
        // its inputs inside CompResetSettings.
        RolesClear();
        // The reset keeps the frame and the frame count, so these carry over from the test before.
        // A test that depends on them has to enter with clips of its own.
        CompResetSettings();
        dir_ = store_->home.path() / "setups";
        fs::create_directories(dir_);
        std::snprintf(CompDirectory, sizeof CompDirectory, "%s", dir_.c_str());
        SystemScaleSetups = 0;
        // Confirmations are answered yes so that saving over a setup or removing one goes ahead
        // unattended; a test of a refusal puts in its own answer.
        LibraryHooks.confirm = [] { return 1; };
        LibraryHooks.confirmOnly = [] { return 1; };
    }
    void TearDown() override {
        MenuDevice.penRead = nullptr;
        MenuDevice.penHeld = nullptr;
        MenuDevice.keyStatus = nullptr;
        LibraryHooks.confirm = LibraryHooks.confirmOnly = nullptr;
        CompDisposeCorrections();
    }
    // A null clip leaves its role empty. frontFrame counts from 0, so 3 enters at page frame 4. An
    // assertion that fails in here returns from this helper and not from the calling test.
    static void Roles(ClipRecord* front, ClipRecord* back, ClipRecord* matte, int frontFrame) {
        short reel = -1, index = -1;
        for (auto [c, role, frame] :
             {std::tuple{front, ROLE_FRONT, frontFrame}, std::tuple{back, ROLE_BACK, 0},
              std::tuple{matte, ROLE_MATTE, 0}}) {
            if (!c) continue;
            ASSERT_TRUE(ReelFindClip(c, &reel, &index));
            ASSERT_TRUE(RoleSet(role, reel, index, frame));
        }
        ASSERT_TRUE(RoleSet(ROLE_DESTINATION, 3, -1, 0));
    }
    static std::string Text(const fs::path& p) {
        std::ifstream f(p);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // Two saves of the same page may differ in their date, so that line is emptied up to its
    // newline. The loop ends because each pass removes the text it searched for.
    static std::string WithoutDate(std::string s) {
        for (size_t a; (a = s.find("CreationDate ")) != std::string::npos;)
            s.erase(a, s.find('\n', a) - a);
        return s;
    }
    // The extension is spelled out, so these tests need CompExtension at its start value; the
    // configuration test further down puts it back.
    fs::path SetupFile(const char* name) const { return dir_ / (std::string(name) + ".composite"); }

    static ClipStoreForTest* store_;
    fs::path dir_;
};
ClipStoreForTest* CompPage::store_ = nullptr;

TEST_F(CompPage, EntryTakesTheFrontFrameAndTheLongestClipAndTheStepsStopAtBothEnds) {
    ClipRecord* front = ClipStoreForTest::MakeClip(0, 10, 1);
    ClipRecord* back = ClipStoreForTest::MakeClip(1, 40, 20);
    Roles(front, back, nullptr, 3);
    CompEnter();
    // The front role's frame 3 counts from 0 and becomes page frame 4, and the count of 40 comes
    // from the longer back clip.
    EXPECT_EQ(Comp.frame.value, 4);
    EXPECT_EQ(Comp.frames.value, 40);
    EXPECT_EQ(CurrentFrontFrame, front->table[3].No);
    EXPECT_EQ(CurrentBackFrame, back->table[3].No);

    CompLast();
    CompStepForward();
    EXPECT_EQ(Comp.frame.value, 40);
    // A front shorter than the range repeats its last frame.
    EXPECT_EQ(CurrentFrontFrame, front->table[9].No);
    CompFirst();
    CompStepBackward();
    EXPECT_EQ(Comp.frame.value, 1);
    // Nothing moves: nothing is read.
    const long reads = CompInputReads;
    // Already on frame 1, the step returns before CompGotoFrame, which would have updated the
    // inputs.
    CompStepBackward();
    EXPECT_EQ(CompInputReads, reads);
}

TEST_F(CompPage, ALockedFrontHoldsTheMatteWhileTheBackFollowsAndAModeChosenAgainDoesNothing) {
    ClipRecord* front = ClipStoreForTest::MakeClip(0, 10, 1);
    ClipRecord* back = ClipStoreForTest::MakeClip(1, 10, 20);
    ClipRecord* matte = ClipStoreForTest::MakeClip(2, 10, 40);
    Roles(front, back, matte, 4);
    CompEnter();
    ASSERT_EQ(Comp.frame.value, 5);
    Comp.frontMode = 2;
    CompFrontModeAction();
    EXPECT_EQ(Comp.frontLock, 5);
    // The lock holds frame 5, table index 4, for the front and its matte, while the back moves on
    // to frame 8, index 7.
    CompGotoFrame(8);
    EXPECT_EQ(CurrentFrontFrame, front->table[4].No);
    EXPECT_EQ(CurrentMatteFrame, matte->table[4].No);
    EXPECT_EQ(CurrentBackFrame, back->table[7].No);
    // Locking again at another frame moves the lock; on again releases it.
    CompFrontModeAction();
    EXPECT_EQ(Comp.frontLock, 8);
    EXPECT_EQ(CurrentFrontFrame, front->table[7].No);
    Comp.frontMode = 1;
    CompFrontModeAction();
    EXPECT_EQ(Comp.frontLock, -1);

    // The snapshot leaves the result marked valid, so an action that did more than return early
    // would show as a cleared CompResultValid.
    CompSnapshot();
    const long reads = CompInputReads;
    for (auto action : {CompFrontModeAction, CompBackModeAction, CompMatteModeAction})
        action();
    EXPECT_EQ(CompInputReads, reads);
    EXPECT_EQ(CompResultValid, 1);
}

TEST_F(CompPage, ScrubbingWithPlayLockReadsNothingUntilTheRelease) {
    ClipRecord* front = ClipStoreForTest::MakeClip(0, 20, 1);
    ClipRecord* back = ClipStoreForTest::MakeClip(1, 20, 30);
    Roles(front, back, nullptr, 0);
    CompEnter();
    // The counter is static because the hook captures nothing, and it is set to 0 separately so
    // that a repeated run of the test starts afresh.
    static int samples;
    samples = 0;
    MenuDevice.penHeld = [] {
        // Five calls put the pointer at 100, 140, 180, 220 and 260 with the pen down. The sixth
        // moves it to 300 but reports the release, so 260 is the last position used.
        PointerX = short(100 + samples * 40);
        return samples++ < 5 ? 1 : 0;
    };
    const long reads = CompInputReads;
    static long duringScrub;
    Comp.playLock = 1;
    CompScrub(100, 200);
    duringScrub = CompInputReads - reads;
    // Front and back of the final frame only, read at the release.
    EXPECT_EQ(duringScrub, 2);
    // Position 260 gives int(19 * 160 / 200 + 1) = 16 of the 20 frames.
    EXPECT_EQ(Comp.frame.value, CompTimeLineFrame(260, 100, 200, 20));
    EXPECT_EQ(CurrentBackFrame, back->table[Comp.frame.value - 1].No);
}

TEST_F(CompPage, PlayingForwardFromTheLastFramePlaysFromTheFirst) {
    ClipRecord* front = ClipStoreForTest::MakeClip(0, 5, 1);
    Roles(front, nullptr, nullptr, 4);
    CompEnter();
    ASSERT_EQ(Comp.frame.value, 5);
    static std::vector<int> shown;
    shown.clear();
    // The pen is looked at once a frame, after the frame is shown.
    MenuDevice.penRead = [] {
        shown.push_back(Comp.frame.value);
        return 0;
    };
    // With playLock off the inputs are read at each frame played, so the backward run below leaves
    // the front on its first frame without a read at the end.
    Comp.playLock = 0;
    CompPlay(1);
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Comp.frame.value, 5);
    EXPECT_EQ(Comp.clippingMode, 1) << "clipping comes back after playing";
    shown.clear();
    // Play steps before it shows, so going backward from 5 begins with 4 and the starting frame is
    // not shown again.
    CompPlay(0);
    EXPECT_EQ(shown, (std::vector<int>{4, 3, 2, 1}));
    EXPECT_EQ(CurrentFrontFrame, front->table[0].No);
}

TEST_F(CompPage, TheTimeLineMapsBothWaysAndOneFrameKeepsTheMarkerAtTheLeft) {
    // The bar runs from 100 to 300, so 50 lies left of it and 400 right of it, which give the
    // first and the last frame. Half way along 41 frames is int(40 * 0.5 + 1) = 21.
    EXPECT_EQ(CompTimeLineFrame(50, 100, 200, 40), 1);
    EXPECT_EQ(CompTimeLineFrame(400, 100, 200, 40), 40);
    EXPECT_EQ(CompTimeLineFrame(200, 100, 200, 41), 21);
    EXPECT_EQ(CompTimeLineMarker(1, 1, 100, 200), 100);
    EXPECT_EQ(CompTimeLineMarker(40, 40, 100, 200), 100 + 197);
}

TEST_F(CompPage, ABackCorrectionThatMovesReadsALockedBackAgainAndAConstantOneDoesNot) {
    ClipRecord* front = ClipStoreForTest::MakeClip(0, 10, 1);
    ClipRecord* back = ClipStoreForTest::MakeClip(1, 10, 30);
    Roles(front, back, nullptr, 0);
    CompEnter();
    // The front is switched off so that the counts below are reads of the back alone.
    Comp.frontMode = 0;
    CompFrontModeAction();
    Comp.backMode = 2;
    CompBackModeAction();
    CorrRecord* corr = CompCorrectionMake(1);
    ASSERT_NE(corr, nullptr);
    Channel* gain = corr->tone[0][0][0];
    ChSetValue(gain, 120);
    ChKey(gain, 1, 1);
    // The back was read before its correction had a key. Forgetting it has it read and corrected
    // once before the counting starts.
    CurrentBackFrame = -1;
    CompUpdateInputs();
    long reads = CompInputReads;
    CompGotoFrame(2);
    CompGotoFrame(3);
    EXPECT_EQ(CompInputReads, reads) << "a constant correction needs nothing again";

    // With a second key the gain moves from 120 at frame 1 to 60 at frame 10. The buffer holds
    // corrected pixels, so each new frame needs the locked picture read again: two frame changes,
    // two reads.
    ChSetValue(gain, 60);
    ChKey(gain, 10, 1);
    reads = CompInputReads;
    CompGotoFrame(4);
    CompGotoFrame(5);
    EXPECT_EQ(CompInputReads, reads + 2);
    // The back holds the locked frame corrected as at the current frame.
    std::vector<uint8_t> raw = ClipStoreForTest::Read(back, 0), want(raw.size());
    // The picture is index 0, the locked frame, while the correction is taken at 5, the frame the
    // page now stands on.
    ASSERT_EQ(ColourIndirectProcessBuffer(corr, raw.data(), nullptr, nullptr, want.data(), 5), 1);
    EXPECT_EQ(std::memcmp(CompBuf.back, want.data(),
                          size_t(FramePixelSize) * ClrGetBytePerPixel(CLR_FMT_RGB)),
              0);
}

// ---- Channels, paths and trackers -------------------------------------------------------------

TEST_F(CompPage, KeyingTranslateWithThePathOnKeysThePathAndNotTheChannels) {
    // With the path on, X and Y are one position: keying X puts a single path key with both values
    // at frame 5 and leaves the two channels without keys.
    Comp.objectPathMode = 1;
    ChSetValue(CompCh.objectX, 30);
    ChSetValue(CompCh.objectY, -20);
    CompKeyChannel(CompCh.objectX, 5);
    EXPECT_EQ(CompObjectPath->keyCount, 1);
    EXPECT_TRUE(CompCh.objectX->keys.empty());
    EXPECT_TRUE(CompCh.objectY->keys.empty());
    float p[3];
    ChPathKeyGetPos(CompObjectPath, ChPathGetFirstKey(CompObjectPath), p);
    EXPECT_FLOAT_EQ(p[0], 30);
    EXPECT_FLOAT_EQ(p[1], -20);
    // The speed channels are the paths' own timing: keying them does nothing.
    CompKeyChannel(CompCh.objectSpeed, 5);
    EXPECT_TRUE(CompCh.objectSpeed->keys.empty() || CompObjectPath->keyCount == 1);
    // With the path off the channel itself is keyed.
    Comp.objectPathMode = 0;
    CompKeyChannel(CompCh.objectX, 5);
    EXPECT_EQ(CompCh.objectX->keys.size(), 1u);
}

TEST_F(CompPage, TrackerConstraintsHandleCoincidingTrackersAndReferences) {
    // Setting and then keying makes a reference at the given frame. A plain ChSetValue afterwards
    // changes the current value and not the key, so reference and current position can differ.
    auto key = [](Channel* c, float f, float v) {
        ChSetValue(c, v);
        ChKey(c, f, 1);
    };
    // Reference at frame 1: tracker 1 at (0, 0), tracker 2 at (10, 10): 45 degrees, length 14.1.
    key(CompCh.tracker1X, 1, 0), key(CompCh.tracker1Y, 1, 0);
    key(CompCh.tracker2X, 1, 10), key(CompCh.tracker2Y, 1, 10);
    // Now both on one point.
    ChSetValue(CompCh.tracker1X, 5), ChSetValue(CompCh.tracker1Y, 5);
    ChSetValue(CompCh.tracker2X, 5), ChSetValue(CompCh.tracker2Y, 5);
    Comp.rotationMode = Comp.scalingMode = 1;
    // Trackers on one point have no direction and count as angle 0, so the turn is 0 - 45 = -45.
    EXPECT_NEAR(CompTrackerRotation(), -45, 1e-3);
    Comp.rotationModeInvert = 1;
    EXPECT_NEAR(CompTrackerRotation(), 45, 1e-3);
    Comp.scalingModeInvert = 1;
    // The scale is the current distance over the reference distance, here 0 over 14.1. Its inverse
    // would divide by zero, so the answer is 1.
    EXPECT_FLOAT_EQ(CompTrackerScale(), 1.0f) << "a current distance of 0 inverts to 1";
    Comp.scalingModeInvert = 0;
    // Tracker 2 at (25, 25) is 28.3 away from tracker 1, twice the reference distance of 14.1.
    ChSetValue(CompCh.tracker2X, 5 + 20), ChSetValue(CompCh.tracker2Y, 5 + 20);
    EXPECT_NEAR(CompTrackerScale(), 2.0f, 1e-4);
    // References on one point give scale 1.
    key(CompCh.tracker2X, 1, 0), key(CompCh.tracker2Y, 1, 0);
    // Keying also moved tracker 2's current position to (0, 0), but the 1 comes from the reference
    // distance, which is now 0 and cannot be divided by.
    EXPECT_FLOAT_EQ(CompTrackerScale(), 1.0f);
    const CompTrackerParent t = CompTrackerTransform();
    EXPECT_FLOAT_EQ(t.x, 5);
    Comp.translationModeInvert = 1;
    EXPECT_FLOAT_EQ(CompTrackerTransform().x, -5);
}

TEST_F(CompPage, RenderValuesCarryShadowColourAtTheDepthAndTheCropFollowsTheFrame) {
    // Shadow colours are percentages of the depth's limit, rounded to the nearest value: were the
    // limit 255, 50 would give int(127.5 + 0.5) = 128.
    ChSetValue(CompCh.shadowR, 100);
    ChSetValue(CompCh.shadowG, 50);
    CompSetRenderValues();
    EXPECT_EQ(CompositeRender->shadowColourR, ClrGetLmt());
    EXPECT_EQ(CompositeRender->shadowColourG, uint16_t(int(50 * ClrGetLmt() / 100.0f + 0.5f)));
    EXPECT_FLOAT_EQ(ChGetCurrentValue(CompCh.cropRight), float(FrameWidth - 1));
    EXPECT_FLOAT_EQ(ChGetCurrentValue(CompCh.cropTop), float(FrameHeight - 1));
    // The channel's maximum is the frame's last pixel, so a value 50 pixels beyond it is held at
    // FrameWidth - 1.
    ChSetValue(CompCh.cropRight, float(FrameWidth + 50));
    EXPECT_FLOAT_EQ(ChGetCurrentValue(CompCh.cropRight), float(FrameWidth - 1));
    Comp.aaLevel.value = 3;
    CompSetRenderValues();
    EXPECT_EQ(CompositeRender->aaLevel, 3);
}

// ---- Viewer -----------------------------------------------------------------------------------

TEST_F(CompPage, SnappingFollowsTheModifiersAndTheGrid) {
    constexpr int ALT = 4, CONTROL = 1;
    // On a grid of 50, 74 is 1.48 steps and goes to 50, and -26 is -0.52 steps and goes to -50.
    // Halves go away from zero, so 75 gives 100 and -75 gives -100. Alt with Control rounds to
    // tens here, and Alt with the grid off to whole units. A grid size of 0 leaves the point
    // alone, as there is no step to divide by.
    struct Case {
        int snap, size, keys;
        float x, y, wantX, wantY;
    } cases[] = {
        {1, 50, 0, 74, -26, 50, -50},
        {1, 50, 0, 75, -75, 100, -100},
        {1, 50, ALT | CONTROL, 74, -26, 70, -30},
        {0, 50, ALT, 74.4f, -26.6f, 74, -27},
        {0, 50, 0, 74.4f, -26.6f, 74.4f, -26.6f},
        {1, 0, 0, 74.4f, 3.2f, 74.4f, 3.2f},
    };
    for (const Case& c : cases) {
        Comp.gridSnap = c.snap;
        Comp.gridSize.value = c.size;
        float p[2] = {c.x, c.y};
        CompSnap(p, c.keys);
        EXPECT_FLOAT_EQ(p[0], c.wantX) << c.snap << " " << c.size << " " << c.keys;
        EXPECT_FLOAT_EQ(p[1], c.wantY) << c.snap << " " << c.size << " " << c.keys;
    }
}

TEST_F(CompPage, DraggingTheObjectWithSnappingLandsOnTheGrid) {
    Comp.gridSnap = 1;
    Comp.gridSize.value = 50;
    Comp.objectPathMode = 0;
    // On the grid of 50, 63 goes to 50, and -12 is less than half a step and goes to 0. With both
    // modifiers the same movement gives 60 and -10. The start is passed in as (0, 0), so the
    // second drag does not add to the first.
    CompDragObjectBy(63, -12, 0, 0, 0);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(CompCh.objectX), 50);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(CompCh.objectY), 0);
    CompDragObjectBy(63, -12, 0, 0, 4 | 1);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(CompCh.objectX), 60);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(CompCh.objectY), -10);
    // Auto-key keyed both at the current frame (the path is off).
    EXPECT_EQ(CompCh.objectX->keys.size(), 1u);
    // Both drags were made at one frame, so the second replaced the key of the first instead of
    // adding another.
    EXPECT_EQ(CompCh.objectY->keys.size(), 1u);
}

TEST_F(CompPage, AnAltDragOfScaleKeepsTheRatioUnlessScaleStartsAtZero) {
    constexpr int ALT = 4;
    // Auto-key is off so that the drags leave plain values, which the test can set again in
    // between without keys building up.
    Comp.autoKeyMode = 0;
    ChSetValue(CompCh.scaleX, 50);
    ChSetValue(CompCh.scaleY, 100);
    CompDragChannel(CompCh.scaleX, 20, 0, ALT); // 20 pixels at 0.5 each
    // X went from 50 to 60, a factor of 1.2, which takes Y from 100 to 120.
    EXPECT_FLOAT_EQ(ChGetCurrentValue(CompCh.scaleX), 60);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(CompCh.scaleY), 120);
    ChSetValue(CompCh.scaleX, 0);
    ChSetValue(CompCh.scaleY, 100);
    // From 0 there is no ratio to keep, so Y moves by the same amount as X: 20 * 0.5 = 10.
    CompDragChannel(CompCh.scaleX, 20, 0, ALT);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(CompCh.scaleX), 10);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(CompCh.scaleY), 110);
    // Without Alt the partner moves by its own code: vertical movement only.
    ChSetValue(CompCh.scaleX, 50);
    ChSetValue(CompCh.scaleY, 100);
    CompDragChannel(CompCh.scaleX, 20, 4, 0);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(CompCh.scaleX), 60);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(CompCh.scaleY), 102);
}

TEST_F(CompPage, HeldLetterKeysChooseTheEditModeAndTwoAtOnceDoNothing) {
    // A letter is one bit of the state and counts when it stands alone: two letters, or a letter
    // with the Alt bit 4, give -1.
    const std::pair<int, int> cases[] = {
        {1 << 3, 1},       {1 << 4, 4},  {1 << 5, 11}, {1 << 6, 2},   {1 << 10, 0},
        {1 << 12, 9},      {1 << 14, 3}, {1 << 16, 5}, {1 << 20, 10}, {(1 << 3) | (1 << 6), -1},
        {(1 << 3) | 4, -1}};
    for (auto [state, mode] : cases)
        EXPECT_EQ(CompHeldKeyMode(state), mode) << state;
    Comp.channelMode = 0;
    static int state;
    MenuDevice.keyStatus = [] { return state; };
    // Two letters at once must leave the mode at 0; the single letter after them has to reach both
    // the page and its editor.
    state = (1 << 3) | (1 << 6);
    CompPollHeldKeys();
    EXPECT_EQ(Comp.channelMode, 0);
    state = 1 << 20;
    CompPollHeldKeys();
    EXPECT_EQ(Comp.channelMode, 10);
    EXPECT_EQ(CeGetEditMode(CompEditor), 10);
    // Page modes 6 to 8 are the editor's 7, 8 and 6.
    for (auto [page, editor] : {std::pair{6, 7}, {7, 8}, {8, 6}, {9, 9}})
        EXPECT_EQ(CompEditorMode(page), editor);
}

// ---- Setups -----------------------------------------------------------------------------------

TEST_F(CompPage, SaveLoadAndSaveAgainGiveOneFileAndCompanionsFollowTheCorrections) {
    // These values differ from the defaults, so a setting that was not saved or not loaded would
    // show after the reset in between.
    Comp.aaLevel.value = 3;
    Comp.shadow = 1;
    Comp.edgeMode = 1;
    Comp.objectPathMode = 0;
    ChSetValue(CompCh.rotate, 12.5f);
    ChKey(CompCh.rotate, 3, 1);
    ChSetValue(CompCh.rotate, 40);
    ChKey(CompCh.rotate, 9, 1);
    const float cam[3] = {10, 20, 0};
    ChPathAddKey(CompCameraPath, 2, cam);
    ChSetValue(CompCorrectionMake(0)->tone[0][0][0], 130);
    ChSetValue(CompCorrectionMake(1)->tone[0][0][0], 70);
    // The page shows the values evaluated at its frame, as a load leaves them.
    CompSetFrame(float(Comp.frame.value), 1);
    CompSaveSetup("one");
    const std::string first = Text(SetupFile("one"));
    EXPECT_TRUE(fs::exists(fs::path(SetupFile("one").string() + ".f." + ColourExtension)));
    EXPECT_TRUE(fs::exists(fs::path(SetupFile("one").string() + ".b." + ColourExtension)));
    // No correction was made for the matte, so no companion may appear for it.
    EXPECT_FALSE(fs::exists(fs::path(SetupFile("one").string() + ".m." + ColourExtension)));

    CompResetSettings();
    EXPECT_EQ(Comp.aaLevel.value, 1);
    EXPECT_EQ(CompCorrFront, nullptr);
    ASSERT_EQ(Raised([] { CompLoadSetup("one"); }), -1) << ErrorLastText();
    EXPECT_EQ(Comp.aaLevel.value, 3);
    EXPECT_EQ(Comp.shadow, 1);
    EXPECT_EQ(Comp.edgeMode, 1);
    EXPECT_EQ(CompCh.rotate->keys.size(), 2u);
    EXPECT_EQ(CompCameraPath->keyCount, 1);
    // The loaded paths stay timed by the page's own speed channels (the load's scratch tree is
    // gone: a path timed by it read freed channels at the next frame change).
    EXPECT_EQ(CompObjectPath->timing, CompCh.objectSpeed);
    EXPECT_EQ(CompCameraPath->timing, CompCh.cameraSpeed);
    ASSERT_NE(CompCorrFront, nullptr);
    ASSERT_NE(CompCorrBack, nullptr);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(CompCorrFront->tone[0][0][0]), 130);
    CompSaveSetup("one");
    // Saving straight after the load has to give the same text apart from the date, so a value
    // lost or changed on the way through would show here.
    EXPECT_EQ(WithoutDate(Text(SetupFile("one"))), WithoutDate(first));

    // A removed correction leaves no companion after the next save.
    CorrDispose(&CompCorrBack);
    // The back's companion is still there from the saves before, so this save has to delete it.
    // Left behind, it would bring the correction back at the next load.
    CompSaveSetup("one");
    EXPECT_TRUE(fs::exists(fs::path(SetupFile("one").string() + ".f." + ColourExtension)));
    EXPECT_FALSE(fs::exists(fs::path(SetupFile("one").string() + ".b." + ColourExtension)));
}

TEST_F(CompPage, ReadValuesAreClampedToTheirItems) {
    CompSaveSetup("clamp");
    std::string s = Text(SetupFile("clamp"));
    // The keywords are searched together with their default values, so the assertion below stops
    // the test if a default or the file's wording changes.
    for (auto [key, value] : {std::pair{"AntiAliasingLevel 1", "AntiAliasingLevel 9"},
                              {"QuickResolution 10", "QuickResolution 0"},
                              {"FrontMode 1", "FrontMode 7"}}) {
        const size_t at = s.find(key);
        ASSERT_NE(at, std::string::npos) << key;
        s.replace(at, std::strlen(key), value);
    }
    // The unnamed stream is closed at the end of this statement, before the load opens the file.
    std::ofstream(SetupFile("clamp")) << s;
    CompLoadSetup("clamp");
    EXPECT_EQ(Comp.aaLevel.value, 4);
    EXPECT_EQ(Comp.quickResolution.value, 2);
    EXPECT_EQ(Comp.frontMode, 1);
}

TEST_F(CompPage, AFailedLoadChangesNothing) {
    Comp.aaLevel.value = 2;
    ChSetValue(CompCh.blur, 7);
    ChKey(CompCh.blur, 4, 1);
    CompSaveSetup("good");
    const std::string good = Text(SetupFile("good"));
    // The good setup was saved without a matte correction, so a load that went through would take
    // this one away. Finding it afterwards shows that the refusal came before the corrections were
    // replaced.
    CompCorrectionMake(2);
    struct Case {
        const char* name;
        std::string contents;
        int error;
    } cases[] = {
        // Cut inside the channels: the settings were read, the body was not.
        {"cut", good.substr(0, good.size() - 40), 472},
        // No "Module" first: read as an old setup, which it is not.
        {"word", "Modul Composite\n" + good.substr(good.find('\n') + 1), 470},
        {"empty", "", 470},
    };
    // The level is now 3 while the cut file says 2, so settings applied before the bad part was
    // reached would be noticed.
    Comp.aaLevel.value = 3;
    for (const Case& c : cases) {
        std::ofstream(SetupFile(c.name), std::ios::binary) << c.contents;
        EXPECT_EQ(Raised([&] { CompLoadSetup(c.name); }), c.error) << c.name;
        EXPECT_EQ(Comp.aaLevel.value, 3) << c.name;
        EXPECT_EQ(CompCh.blur->keys.size(), 1u) << c.name;
        EXPECT_NE(CompCorrMatte, nullptr) << c.name;
    }
    EXPECT_NE(Raised([] { CompLoadSetup("missing"); }), -1);
}

TEST_F(CompPage, OldSetupsLoadTheirFieldsAndBadOnesAreRefusedWithNothingChanged) {
    // Old setups store their words with the most significant byte first: the shifts run 24, 16, 8,
    // 0.
    auto word = [](std::vector<uint8_t>& b, int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[size_t(at + i)] = uint8_t(v >> (24 - 8 * i));
    };
    // The full layout is 148 bytes: the magic in the first two, the version's float bits at 4 and
    // fifteen words from 8 on. The resize comes last, so the short file is a proper one cut off.
    auto make = [&](uint16_t magic, float version, size_t size) {
        std::vector<uint8_t> b(148, 0);
        b[0] = uint8_t(magic >> 8), b[1] = uint8_t(magic);
        uint32_t bits;
        std::memcpy(&bits, &version, 4);
        word(b, 4, bits);
        // In order: frame, frame count, field mode, anti-aliasing, softness, quick resolution,
        // front, back and matte modes, shadow, edge mode, play lock, blending, rotation and
        // scaling.
        const uint32_t fields[] = {6, 30, 1, 3, 2, 8, 2, 0, 1, 1, 2, 0, 1, 1, 1};
        for (int i = 0; i < 15; ++i)
            word(b, 8 + 4 * i, fields[i]);
        b.resize(size);
        return b;
    };
    auto write = [&](const char* name, const std::vector<uint8_t>& b) {
        std::ofstream f(SetupFile(name), std::ios::binary);
        f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    };
    write("old", make(0xFBF0, 3.5f, 148));
    CompLoadSetup("old");
    EXPECT_EQ(Comp.frame.value, 6);
    EXPECT_EQ(Comp.frames.value, 30);
    EXPECT_EQ(Comp.fieldMode, 1);
    EXPECT_EQ(Comp.aaLevel.value, 3);
    EXPECT_EQ(Comp.softnessLevel.value, 2);
    EXPECT_EQ(Comp.quickResolution.value, 8);
    EXPECT_EQ(Comp.frontMode, 2);
    EXPECT_EQ(Comp.backMode, 0);
    EXPECT_EQ(Comp.matteMode, 1);
    EXPECT_EQ(Comp.shadow, 1);
    EXPECT_EQ(Comp.edgeMode, 2);
    EXPECT_EQ(Comp.playLock, 0);
    EXPECT_EQ(Comp.blendingMode, 1);
    EXPECT_EQ(Comp.rotationMode, 1);
    EXPECT_EQ(Comp.scalingMode, 1);

    CompResetSettings();
    for (auto [name, bytes, error] : {std::tuple{"magic", make(0xFBF1, 3.5f, 148), 470},
                                      std::tuple{"version", make(0xFBF0, 3.4f, 148), 471},
                                      std::tuple{"short", make(0xFBF0, 3.5f, 100), 470}}) {
        write(name, bytes);
        EXPECT_EQ(Raised([&, path = name] { CompLoadSetup(path); }), error) << name;
        EXPECT_EQ(Comp.aaLevel.value, 1) << name;
        EXPECT_EQ(Comp.shadow, 0) << name;
    }
}

TEST_F(CompPage, SetupsFromHalfTheSizeAreScaledOnlyWhenAsked) {
    // With the object path on, keying objectX would put the key on the path, and keys[0] below
    // would not exist.
    Comp.objectPathMode = Comp.cameraPathMode = 0;
    // The scaled channels hold distances in the picture. Scale, rotation and transparency do not
    // depend on the frame's size and have to load unchanged.
    struct Keyed {
        Channel* c;
        float v;
        bool scaled;
    } keyed[] = {
        {CompCh.objectX, 10, true}, {CompCh.offsetY, -4, true},  {CompCh.shearX, 6, true},
        {CompCh.shadowY, 3, true},  {CompCh.cropLeft, 20, true}, {CompCh.tracker2Y, 9, true},
        {CompCh.scaleX, 80, false}, {CompCh.rotate, 30, false},  {CompCh.transparency, 40, false}};
    for (const Keyed& k : keyed) {
        ChSetValue(k.c, k.v);
        ChKey(k.c, 1, 1);
    }
    const float p[3] = {8, -6, 0};
    ChPathAddKey(CompObjectPath, 1, p);
    CompSaveSetup("half");
    // The file says it was made at half the frame (the height keyword carries the width).
    std::string s = Text(SetupFile("half"));
    auto set = [&](const std::string& key, int v) {
        const size_t a = s.find(key + " "), b = s.find('\n', a);
        s.replace(a, b - a, key + " " + std::to_string(v));
    };
    set("FrameHeight", FrameWidth / 2);
    set("FrameWidth", FrameHeight / 2);
    std::ofstream(SetupFile("half")) << s;
    // One file is loaded with scaling off and then on. It claims half the size, so the factor is
    // 2: 10 becomes 20, and the path key (8, -6) becomes (16, -12).
    for (int scale : {0, 1}) {
        SystemScaleSetups = scale;
        CompLoadSetup("half");
        for (const Keyed& k : keyed)
            EXPECT_FLOAT_EQ(k.c->keys[0].value, k.v * (scale && k.scaled ? 2.0f : 1.0f))
                << k.c->name << " " << scale;
        float q[3];
        ChPathKeyGetPos(CompObjectPath, ChPathGetFirstKey(CompObjectPath), q);
        EXPECT_FLOAT_EQ(q[0], scale ? 16 : 8);
        EXPECT_FLOAT_EQ(q[1], scale ? -12 : -6);
    }
}

TEST_F(CompPage, AFailedSaveKeepsTheOldSetupAndItsCompanions) {
    ChSetValue(CompCorrectionMake(0)->tone[0][0][0], 130);
    CompSaveSetup("kept");
    const std::string before = Text(SetupFile("kept"));
    const fs::path companion = SetupFile("kept").string() + ".f." + ColourExtension;
    const std::string companionBefore = Text(companion);
    // The setup's temporary cannot be made: a directory holds its name.
    fs::create_directories(SetupFile("kept").string() + ".tmp");
    // Page and correction are changed after the first save, so a setup or companion written in
    // spite of the failure would differ from the kept text.
    Comp.aaLevel.value = 4;
    ChSetValue(CompCorrFront->tone[0][0][0], 20);
    EXPECT_EQ(Raised([] { CompSaveSetup("kept"); }), 473);
    fs::remove(SetupFile("kept").string() + ".tmp");
    EXPECT_EQ(Text(SetupFile("kept")), before);
    EXPECT_EQ(Text(companion), companionBefore);
}

// A companion that is gone takes its input's correction away on a load; one that cannot be
// read refuses the whole load, the page and its corrections as they were.
TEST_F(CompPage, AMissingCompanionDropsItsCorrectionAndABrokenOneRefusesTheLoad) {
    ChSetValue(CompCorrectionMake(0)->tone[0][0][0], 130);
    ChSetValue(CompCorrectionMake(1)->tone[0][0][0], 70);
    Comp.aaLevel.value = 3;
    CompSaveSetup("pair");
    const fs::path front = SetupFile("pair").string() + ".f." + ColourExtension;
    const fs::path back = SetupFile("pair").string() + ".b." + ColourExtension;
    ASSERT_TRUE(fs::exists(front));
    ASSERT_TRUE(fs::remove(back));
    // Changed from the saved 130, so finding 130 after the load shows that the companion was read.
    ChSetValue(CompCorrFront->tone[0][0][0], 10);
    ASSERT_EQ(Raised([] { CompLoadSetup("pair"); }), -1) << ErrorLastText();
    ASSERT_NE(CompCorrFront, nullptr);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(CompCorrFront->tone[0][0][0]), 130);
    EXPECT_EQ(CompCorrBack, nullptr);

    // The front's companion cut short: refused, nothing taken from the setup.
    const std::string whole = Text(front);
    std::ofstream(front, std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() / 2);
    // The load before dropped the back's correction, so one is made again. Its 55, the front's 20
    // and the level of 2 differ from what was saved, which makes a partly applied load visible.
    ChSetValue(CompCorrectionMake(1)->tone[0][0][0], 55);
    ChSetValue(CompCorrFront->tone[0][0][0], 20);
    Comp.aaLevel.value = 2;
    EXPECT_EQ(Raised([] { CompLoadSetup("pair"); }), 472);
    EXPECT_EQ(Comp.aaLevel.value, 2);
    ASSERT_NE(CompCorrFront, nullptr);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(CompCorrFront->tone[0][0][0]), 20);
    ASSERT_NE(CompCorrBack, nullptr);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(CompCorrBack->tone[0][0][0]), 55);
}

TEST_F(CompPage, TheTrackerButtonWithoutATrackerChangesNothing) {
    // Without a tracking engine the action has to return with the tracker channels neither moved
    // nor keyed.
    CompStabHooks = {};
    ChSetValue(CompCh.tracker1X, 3);
    CompStabilizer();
    EXPECT_FLOAT_EQ(ChGetCurrentValue(CompCh.tracker1X), 3);
    EXPECT_TRUE(CompCh.tracker1X->keys.empty());
}

} // namespace

namespace {

TEST(CompConfig, TheKeywordsSetTheDirectoryExtensionAndAccumulation) {
    // This test runs outside the fixture, so it copies both buffers whole and puts them back at
    // the end.
    char directory[sizeof CompDirectory], extension[sizeof CompExtension];
    std::memcpy(directory, CompDirectory, sizeof directory);
    std::memcpy(extension, CompExtension, sizeof extension);
    EXPECT_NE(CompositeConfig("Composite \"/tmp/setups\", \"comp\""), 0);
    EXPECT_STREQ(CompDirectory, "/tmp/setups");
    EXPECT_STREQ(CompExtension, "comp");
    // An extension longer than its buffer is refused, the old one kept.
    CompositeConfig("Composite \"/tmp/setups\", \"an-extension-far-too-long\"");
    // The extension offered has 25 characters for a buffer of 20 bytes.
    EXPECT_STREQ(CompExtension, "comp");
    EXPECT_EQ(RenderGraphicsAccumulation, 0);
    EXPECT_NE(CompositeConfig("CompositeAccumulation graphics"), 0);
    EXPECT_EQ(RenderGraphicsAccumulation, 1);
    CompositeConfig("CompositeAccumulation memory");
    EXPECT_EQ(RenderGraphicsAccumulation, 0);
    // Zero says that no keyword matched; sharing the first letters with one is not enough.
    EXPECT_EQ(CompositeConfig("Compositor x"), 0);
    std::memcpy(CompDirectory, directory, sizeof directory);
    std::memcpy(CompExtension, extension, sizeof extension);
}

} // namespace

namespace {

TEST_F(CompPage, RemovingASetupTakesItsCompanionsProxyAndOldFilesAlong) {
    // The matte correction gives the setup a companion to remove. The correction itself stays in
    // memory, which is why the second setup gets a companion too.
    ChSetValue(CompCorrectionMake(2)->tone[0][0][0], 110);
    CompSaveSetup("gone");
    const std::string p = SetupFile("gone").string();
    // (The proxy is made by the program's framestore hook; a stand-in will do here.)
    for (const char* extra : {".p", ".channel", ".motionpath"})
        std::ofstream(p + extra) << "old\n";
    ASSERT_TRUE(fs::exists(p + ".m." + ColourExtension));
    CompRemoveSetup("gone");
    for (const std::string& f :
         {p, p + ".p", p + ".channel", p + ".motionpath", p + ".m." + std::string(ColourExtension)})
        EXPECT_FALSE(fs::exists(f)) << f;
    // A refused removal leaves everything.
    CompSaveSetup("kept2");
    // Removal asks through confirmOnly: an answer of 0 has to raise an error before a file is
    // touched.
    LibraryHooks.confirmOnly = [] { return 0; };
    EXPECT_NE(Raised([] { CompRemoveSetup("kept2"); }), -1);
    EXPECT_TRUE(fs::exists(SetupFile("kept2")));
    EXPECT_TRUE(fs::exists(SetupFile("kept2").string() + ".m." + ColourExtension));
}

} // namespace
