// Captures the pen starts, against the simulated deck rolling: the clip's length and timecode
// from the press, its frames the tape's in order from the first, the refusals and the late
// frame that end them, and the deck's faults while the capture waits for the press. The pen is
// a script: one tap when the deck's displayed position reaches a frame, a second one after a
// count of frames grabbed. The live-video area is the deck's head count written into the frame;
// the frame clock is stepped, so that only a test makes a frame late.
#include "base/error.h"
#include "base/settings.h"
#include "base/videostandard.h"
#include "framestore/framerefs.h"
#include "framestore/storage.h"
#include "menu/cursor.h"
#include "platform/frameclock.h"
#include "reels/clipstoretest.h"
#include "reels/cliptimecode.h"
#include "reels/reels.h"
#include "reels/roles.h"
#include "sim/capturetest.h"
#include "sim/decktest.h"
#include "tasks/mptest.h"
#include "testsupport/testsupport.h"
#include "video/videosettings.h"
#include "video/vtr.h"
#include "video/vtrcapture.h"
#include "video/vtrtimecode.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

platform::FrameClock* PenClock = nullptr;
simtest::Deck* PenDeck = nullptr;
int PenJumpAt = -1;
int PenCursorSeen = -1; // the cursor's shape at the last look at the live picture

struct PenScript {
    int pressAt = -1;  // displayed deck frame at which the start press comes
    int secondAt = -1; // frames grabbed at which the second press comes
    bool tapped = false;
    int polls = 0; // looks at the pen since the tap
};
PenScript PenPlan;

int PenDisplayedFrame() {
    return TCIntsToFrames(VtrHours, VtrMinutes, VtrSeconds, VtrFrames, VtrFCM);
}

int PenDownScript() {
    if (!VtrEditInProgress) return 0;
    if (!PenPlan.tapped) {
        if (PenPlan.pressAt >= 0 && VtrHours >= 0 && PenDisplayedFrame() >= PenPlan.pressAt) {
            PenPlan.tapped = true;
            return 1;
        }
        return 0;
    }
    // A tap: down for the one look, then up until the second press.
    ++PenPlan.polls;
    return PenPlan.secondAt >= 0 && VtrEditActive && VtrCaptureCount >= PenPlan.secondAt ? 1 : 0;
}

unsigned PenClockWait() {
    if (PenJumpAt >= 0 && VtrEditActive && VtrCaptureCount == PenJumpAt) {
        PenJumpAt = -1;
        PenClock->Step(2); // two retraces missed
    }
    return unsigned(PenClock->WaitNext());
}

const char* PenFaultRequest = nullptr; // a deck fault the pen script sends once
simtest::Deck* PenFaultDeck = nullptr;

// The timecode count of the clip's first frame.
int PenClipStart(const ClipRecord* c) {
    const uint8_t* tc = c->table[0].tc;
    return TCIntsToFrames(tc[0], tc[1], tc[2], tc[3], VtrFCM);
}

class PenCaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        simtest::ResetVtrsForPal();
        const std::string clockFile = (dir.path() / "frameclock").string();
        std::string why;
        ASSERT_TRUE(clock.Open(clockFile, &why)) << why;
        clock.SetRate(25);
        clock.SetStepped(true);
        deck = std::make_unique<simtest::Deck>(
            std::vector<std::string>{"--standard", "pal", "--start", "0", "--length", "3000",
                                     "--at", "0", "--clock", clockFile});
        ASSERT_TRUE(deck->ready());
        PenClock = &clock;
        PenDeck = deck.get();
        PenJumpAt = -1;
        ASSERT_NE(simtest::OpenVtrOn(*deck, "LTC"), nullptr);
        simtest::CaptureSettings();
        VideoDisplay.frameCount = [] { return unsigned(PenClock->Count()); };
        VideoDisplay.waitFrame = PenClockWait;
        VtrFrameHooks = {};
        VtrFrameHooks.readArea = [](int, int, int, int, void* buffer) {
            PenCursorSeen = CursorCurrent;
            // The deck's head frame: the picture at this count of the clock.
            const int at = PenDeck->Position();
            std::memset(buffer, uint8_t(at * 7), FrameBufferSize);
            std::memcpy(buffer, &at, sizeof at);
        };
        PenPlan = {};
        VtrHooks.penDown = PenDownScript;
        RoleSet(ROLE_DESTINATION, 0, -1, 0);
        VtrRecOut.hours().value = VtrRecOut.minutes().value = 0;
        ASSERT_EQ(deck->Control("cue 300"), "ok");
        freeBefore = getNbFreeFrames();
    }
    void TearDown() override {
        VtrHooks.penDown = nullptr;
        VideoDebug = 0;
        simtest::CloseCaptureVtr();
        PenClock = nullptr;
        PenDeck = nullptr;
    }
    // The deck rolling from 00:00:12:00, as the operator plays it before a capture that does
    // not roll it.
    void Roll() {
        VtrPlay();
        clock.Step(2);
    }
    // What every capture leaves: the clip's frames each the tape's frame after the one before,
    // no frame twice on the reel, the rest free again, no task, no lock, nothing in edit.
    void ExpectCapturedFrom(const ClipRecord* c, int frames, int first) {
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(c->Frames, frames);
        for (int k = 0; k < frames; ++k)
            EXPECT_EQ(simtest::CapturedCode(c, k), first + k) << "frame " << k;
        ExpectCleanEnd(frames);
    }
    void ExpectCleanEnd(int kept) { simtest::ExpectCaptureEnd(freeBefore, kept); }
    const ClipRecord* OnlyClip() { return Clip[0].size() == 1 ? Clip[0][0] : nullptr; }

    ClipStoreForTest store{200};
    MpSession mp{2};
    std::unique_ptr<simtest::Deck> deck;
    testsupport::TempDir dir;
    platform::FrameClock clock; // stepped: the deck moves as the capture waits for frames
    int freeBefore = 0;
};

TEST_F(PenCaptureTest, ToOutPressedAHundredFramesBeforeTheOutPointKeepsNinetyEight) {
    VtrGroupSetFrames(VtrRecOut, 450);
    // Seen at 349, read at the next frame: the press is at 350, a hundred before the out point.
    PenPlan.pressAt = 349;
    VtrCaptureFromPenToOut();
    const ClipRecord* c = OnlyClip();
    ASSERT_NE(c, nullptr);
    const int in = 450 - c->Frames;
    EXPECT_EQ(c->Frames, 98) << "the press was read at " << in - 2;
    EXPECT_EQ(PenClipStart(c), in) << "the clip's timecode is the press + 2";
    EXPECT_EQ(VtrGroupFrames(VtrRecIn), in) << "the page's record-in is the press + 2";
    ExpectCapturedFrom(c, c->Frames, in);
    EXPECT_FALSE(VtrStatus & VTR_PLAY) << "the deck is left paused";
}

TEST_F(PenCaptureTest, ForFramesKeepsTheCountFromTheFrameAfterThePress) {
    Roll();
    VtrRecStopAfterNumeric.value = 50;
    PenPlan.pressAt = 320;
    VtrCaptureFromPenForFrames();
    const ClipRecord* c = OnlyClip();
    ASSERT_NE(c, nullptr);
    ExpectCapturedFrom(c, 50, simtest::CapturedCode(c, 0));
    EXPECT_GE(simtest::CapturedCode(c, 0), 322);
}

TEST_F(PenCaptureTest, ToPenStopsAtTheSecondPressWithTimecodeZero) {
    Roll();
    PenPlan.pressAt = 320;
    PenPlan.secondAt = 37;
    VtrCaptureFromPenToPen();
    const ClipRecord* c = OnlyClip();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(PenClipStart(c), 0);
    ExpectCapturedFrom(c, 37, simtest::CapturedCode(c, 0));
}

// A second press while a capture that stops by itself runs: the pen's abort keeps the frames
// grabbed before it, with the timecode of the press for the one stopped at record-out.
TEST_F(PenCaptureTest, ASecondPressAbortsKeepingTheFramesGrabbed) {
    VtrGroupSetFrames(VtrRecOut, 400);
    PenPlan.pressAt = 320;
    PenPlan.secondAt = 30;
    EXPECT_EQ(simtest::RaisedAndRecovered([] { VtrCaptureFromPenToOut(); }), 205);
    const ClipRecord* c = OnlyClip();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(PenClipStart(c), VtrGroupFrames(VtrRecIn));
    ExpectCapturedFrom(c, 30, VtrGroupFrames(VtrRecIn));
}

// A frame read late (the frame clock jumps two frames) ends the capture with error 206 naming
// the frames kept, those before the late one; no re-cue is tried. Pen to pen under video
// debugging rides it out.
TEST_F(PenCaptureTest, ALateFrameEndsTheCaptureWithTheFramesBeforeIt) {
    struct {
        const char* what;
        std::function<void()> capture;
    } const cases[] = {
        {"pen to out", [] { VtrCaptureFromPenToOut(); }},
        {"pen for frames", [] { VtrCaptureFromPenForFrames(); }},
        {"pen to pen", [] { VtrCaptureFromPenToPen(); }},
    };
    VtrRecStopAfterNumeric.value = 40;
    Roll();
    int kept = 0;
    for (const auto& t : cases) {
        RoleSet(ROLE_DESTINATION, 0, -1, 0);
        PenPlan = {};
        PenPlan.pressAt = deck->Position() + 10;
        PenPlan.secondAt = 60;
        VtrGroupSetFrames(VtrRecOut, PenPlan.pressAt + 60);
        PenJumpAt = 20;
        const size_t clips = Clip[0].size();
        EXPECT_EQ(simtest::RaisedAndRecovered(t.capture), 206) << t.what;
        ASSERT_EQ(Clip[0].size(), clips + 1) << t.what;
        // Frame 21 is late, unless a loaded machine made an earlier one late first: the error
        // names the frames kept, exactly those before the late one.
        const ClipRecord* c = Clip[0].back();
        ASSERT_GE(c->Frames, 1) << t.what;
        ASSERT_LE(c->Frames, 20) << t.what;
        EXPECT_NE(std::string(ErrorLastText()).find(std::to_string(c->Frames)), std::string::npos)
            << ErrorLastText();
        for (int k = 1; k < c->Frames; ++k)
            EXPECT_EQ(simtest::CapturedCode(c, k), simtest::CapturedCode(c, 0) + k)
                << t.what << " frame " << k;
        kept += c->Frames;
        ExpectCleanEnd(kept);
        VtrPlay();
    }
    RoleSet(ROLE_DESTINATION, 0, -1, 0);
    PenPlan = {};
    PenPlan.pressAt = deck->Position() + 10;
    PenPlan.secondAt = 40;
    PenJumpAt = 20;
    VideoDebug = 1;
    EXPECT_EQ(simtest::RaisedAndRecovered([] { VtrCaptureFromPenToPen(); }), -1);
    ASSERT_EQ(Clip[0].back()->Frames, 40) << "a late frame under video debugging ended it";
    ExpectCleanEnd(kept + 40);
}

// Each capture shows the busy cursor while it watches the picture, and the shape it found
// afterwards, whether it ends by itself or in an error.
TEST_F(PenCaptureTest, TheCursorIsBusyWhileACaptureRunsAndComesBackAfter) {
    CursorInit();
    struct {
        const char* what;
        std::function<void()> capture;
        int error; // -1: none
    } const cases[] = {
        {"pen to out", [] { VtrCaptureFromPenToOut(); }, -1},
        {"pen for frames", [] { VtrCaptureFromPenForFrames(); }, -1},
        {"pen to pen", [] { VtrCaptureFromPenToPen(); }, -1},
        {"pen to out past record-out", [] { VtrCaptureFromPenToOut(); }, 214},
    };
    VtrRecStopAfterNumeric.value = 10;
    Roll();
    int kept = 0;
    for (const auto& t : cases) {
        RoleSet(ROLE_DESTINATION, 0, -1, 0);
        const size_t clips = Clip[0].size();
        PenPlan = {};
        PenPlan.pressAt = t.error < 0 ? deck->Position() + 5 : -1;
        PenPlan.secondAt = 10;
        VtrGroupSetFrames(VtrRecOut, t.error < 0 ? deck->Position() + 17 : deck->Position() + 3);
        CursorChange(1);
        PenCursorSeen = -1;
        EXPECT_EQ(simtest::RaisedAndRecovered(t.capture), t.error) << t.what;
        EXPECT_GE(PenCursorSeen, 21) << t.what << ": the busy shapes are 21 to 24";
        EXPECT_LE(PenCursorSeen, 24) << t.what;
        EXPECT_EQ(CursorCurrent, 1) << t.what << ": the shape before it";
        ASSERT_EQ(Clip[0].size(), clips + (t.error < 0 ? 1 : 0)) << t.what;
        if (t.error < 0) kept += Clip[0].back()->Frames;
        ExpectCleanEnd(kept);
        VtrPlay();
    }
}

TEST_F(PenCaptureTest, RefusalsLeaveNoClipAndEveryFrameFree) {
    // No frame to spare: every free frame but one held by a clip of the test's.
    ClipRecord* hold = ReelAllocateClip(1, 0, -1);
    ASSERT_NE(hold, nullptr);
    const int held = getNbFreeFrames() - 1;
    for (int i = 0; i < held; ++i) {
        ClipAllocateFrames(hold, 1);
        ClipFramePtr->No = allocFreeFrame();
    }
    freeBefore = getNbFreeFrames();
    EXPECT_EQ(simtest::RaisedAndRecovered([] { VtrCaptureFromPenToOut(); }), 213);
    EXPECT_EQ(simtest::RaisedAndRecovered([] { VtrCaptureFromPenToPen(); }), 213);
    VtrRecStopAfterNumeric.value = 2;
    EXPECT_EQ(simtest::RaisedAndRecovered([] { VtrCaptureFromPenForFrames(); }), 213);
    EXPECT_TRUE(Clip[0].empty());
    ClipDelete(1, 0);
    freeBefore = getNbFreeFrames();
    ExpectCleanEnd(0);

    // More frames asked for than are free.
    VtrRecStopAfterNumeric.value = freeBefore + 1;
    EXPECT_EQ(simtest::RaisedAndRecovered([] { VtrCaptureFromPenForFrames(); }), 213);
    // The deck rolls past record-out before the start press.
    VtrGroupSetFrames(VtrRecOut, 330);
    EXPECT_EQ(simtest::RaisedAndRecovered([] { VtrCaptureFromPenToOut(); }), 214);
    // Record-out further from the press than there are free frames.
    VtrGroupSetFrames(VtrRecOut, 320 + freeBefore + 10);
    PenPlan = {};
    PenPlan.pressAt = 320;
    ASSERT_EQ(deck->Control("cue 300"), "ok");
    EXPECT_EQ(simtest::RaisedAndRecovered([] { VtrCaptureFromPenToOut(); }), 213);
    EXPECT_TRUE(Clip[0].empty());
    ExpectCleanEnd(0);
}

// The deck's faults while a capture waits for the start press (it reads the deck's position
// each frame): each ends in its numbered error with no clip left.
TEST_F(PenCaptureTest, DeckFaultsBeforeThePressLeaveNoClip) {
    struct {
        const char* request;
        std::set<int> errors;
    } const cases[] = {
        // A deck that refuses every reply: its refusal of the sense request is waited out as
        // silence.
        {"silence 4", {200}},
        {"nak 12", {200, 201}},
        // A reply cut short is not valid (a status or a time reply).
        {"short 4", {203, 204}},
        {"drop 1500", {198, 199}}};
    VtrGroupSetFrames(VtrRecOut, 2000);
    Roll();
    for (const auto& t : cases) {
        PenPlan = {};
        VtrHooks.penDown = [] {
            static int looks = 0;
            if (VtrEditInProgress && ++looks % 10 == 0 && PenFaultRequest) {
                PenFaultDeck->Control(PenFaultRequest);
                PenFaultRequest = nullptr;
            }
            return 0;
        };
        PenFaultRequest = t.request;
        PenFaultDeck = deck.get();
        const int raised = simtest::RaisedAndRecovered([] { VtrCaptureFromPenToPen(); });
        EXPECT_TRUE(t.errors.count(raised)) << t.request << " raised " << raised;
        EXPECT_TRUE(Clip[0].empty()) << t.request;
        ExpectCleanEnd(0);
        // The deck answers again before the next.
        for (int i = 0; i < 100 && simtest::RaisedAndRecovered([] { VtrStatusRequest(); }) >= 0;
             ++i)
            usleep(20000);
        Roll();
    }
}

} // namespace
