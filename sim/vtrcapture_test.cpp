// Capture from tape against the simulated deck: the clip's frames against the deck's head, the
// refusals before anything is allocated, late frames and their re-cue, and the recovery that
// trims the partial clip when an error cuts a capture short. The live-video area here is the
// deck's head timecode written into the frame, read when the capture reads the screen; the frame
// clock ticks at the PAL rate and a test can make it jump.
#include "base/error.h"
#include "base/log.h"
#include "base/message.h"
#include "base/settings.h"
#include "base/videostandard.h"
#include "clip/timecode.h"
#include "edit/play.h"
#include "edit/readahead.h"
#include "frames/frameio.h"
#include "framestore/framerefs.h"
#include "framestore/partitionmanager.h"
#include "framestore/storage.h"
#include "reels/clipstoretest.h"
#include "reels/roles.h"
#include "sim/deckclock.h"
#include "sim/decktest.h"
#include "sim/lineinjector.h"
#include "tasks/mptest.h"
#include "testsupport/testsupport.h"
#include "video/videosettings.h"
#include "video/vtr.h"
#include "video/vtrcapture.h"
#include "video/vtrtimecode.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

namespace {

// The PAL frame clock locked to the deck's transport while it plays (sim/deckclock.h). A test
// can make it jump two frames at a given capture count.
simtest::DeckLockedClock* TheClock = nullptr;
simtest::Deck* TheDeck = nullptr; // for faults a test raises from inside a capture
int JumpAt = -1;                  // VtrCaptureCount at which the clock jumps two frames
bool LateWake = false; // one wait in the frames before the edit point wakes a retrace late

unsigned ClockNow() {
    return TheClock->Now();
}
unsigned ClockWait() {
    if (JumpAt >= 0 && VtrCaptureCount == JumpAt && VtrEditActive) {
        JumpAt = -1;
        TheClock->Jump(2);
    }
    // A loaded machine: the last wait before the edit point sleeps through one retrace while
    // the deck rolls on.
    if (LateWake && !VtrEditActive && VtrSyncStamp != 0 && TheClock->Now() == VtrSyncStamp + 9) {
        LateWake = false;
        TheClock->Wait();
    }
    return TheClock->Wait();
}

// The frame a capture reads: the deck's head timecode count in its first word, the rest painted
// from it, so that a frame out of place or written twice shows.
void ReadDeckFrame(int, int, int, int, void* buffer) {
    TheClock->Read(buffer, FrameBufferSize);
}

int CodeOf(const ClipRecord* c, int i) {
    const auto frame = ClipStoreForTest::Read(c, i);
    int code;
    std::memcpy(&code, frame.data(), sizeof code);
    return code;
}

// Frame k of a capture from 00:00:10:00 holds the tape's frame 250 + k, for the first n frames.
void ExpectTapeFrames(const ClipRecord* c, int n) {
    for (int k = 0; k < n; ++k)
        EXPECT_EQ(CodeOf(c, k), 250 + k) << "frame " << k;
}

int Number(const std::function<void()>& f) {
    try {
        f();
    } catch (const ErrorJump& e) {
        return e.number;
    }
    return -1;
}

class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(simtest::StartLockedPalDeck(3000, &deck, &clock));
        TheClock = clock.get();
        TheDeck = deck.get();
        JumpAt = -1;
        LateWake = false;
        VtrSyncStamp = 0;
        testing::internal::CaptureStdout();
        const std::string line = "Vtr SONY, DeckA, , , , , \"" + deck->link() + "\", LTC";
        ASSERT_EQ(VtrConfig(line.c_str()), 1);
        VtrInit();
        VtrOpenCurrent();
        testing::internal::GetCapturedStdout();
        // The preroll the deck is asked for is the page's working value, kept with the record.
        Vtr[VtrCurrent].preroll = VtrPreRollNumeric.value = 25;
        Vtr[VtrCurrent].playDelay = kPlayDelay;
        VtrPostRollNumeric.value = 0;
        VtrOutputRetryNumeric.value = 3;
        VideoDevice = VIDEO_BOARD_0;
        VideoDisplay.frameCount = ClockNow;
        VideoDisplay.waitFrame = ClockWait;
        VtrFrameHooks = {};
        VtrFrameHooks.readArea = ReadDeckFrame;
        VtrHooks.penDown = [] { return PenAfter >= 0 && VtrCaptureCount >= PenAfter ? 1 : 0; };
        PenAfter = -1;
        std::snprintf(LogFileName, sizeof LogFileName, "%s/capture.log", store.home.path().c_str());
        LogActive = 1;
        LogInit();
        RoleSet(ROLE_DESTINATION, 0, -1, 0);
    }
    void TearDown() override {
        LogUnInit();
        LogActive = 0;
        VtrLocationProcess(2);
        VtrCloseCurrent();
        VtrResetDefinitions();
        VideoDisplay = {};
        VtrFrameHooks = {};
        VtrHooks.penDown = nullptr;
        VideoStandard = VIDEO_STANDARD_NTSC;
        TheClock = nullptr;
        TheDeck = nullptr;
    }
    std::string LogText() {
        std::ifstream in(LogFileName);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // What every way out of a capture leaves: no task, no lock, no edit in progress.
    void ExpectCleanEnd() {
        EXPECT_EQ(VtrInputTask, nullptr);
        EXPECT_EQ(VtrInputTaskIdle.load(), 1);
        EXPECT_NE(IsVolumeLock(), int(getpid()));
        EXPECT_EQ(VtrEditInProgress, VTR_EDIT_NONE);
        EXPECT_EQ(VtrEditActive, 0);
    }

    // The delay at which frame k of a capture from the in point reads the tape's frame in + k.
    static constexpr int kPlayDelay = -2;
    static inline int PenAfter = -1;
    ClipStoreForTest store{120};
    MpSession mp{2};
    std::unique_ptr<simtest::Deck> deck;
    std::unique_ptr<simtest::DeckLockedClock> clock;
};

TEST_F(CaptureTest, ProgrammaticCaptureHoldsEveryTapeFrameOnceInOrder) {
    const int freeBefore = getNbFreeFrames();
    // The pen is suppressed for the capture and streams again after it, in that order.
    static std::string pen;
    pen.clear();
    VtrHooks.pointerSuppressed = [] { pen += "suppressed "; };
    VtrHooks.pointerStream = [] { pen += "stream "; };
    ClipRecord* c = VtrCapture(0, 0, 10, 0, 40, 1);
    VtrHooks.pointerSuppressed = nullptr;
    VtrHooks.pointerStream = nullptr;
    EXPECT_EQ(pen, "suppressed stream ");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(VtrCaptureStatus, VTR_CAPTURE_DONE);
    ASSERT_EQ(c->Frames, 40);
    ExpectTapeFrames(c, 40);
    EXPECT_EQ(getNbFreeFrames(), freeBefore - 40);
    // A loaded machine may make a frame late on its own; the re-cue must then still have kept
    // every frame exact, as checked above.
    if (LogText().find("Dropped") != std::string::npos) std::printf("%s", LogText().c_str());
    ExpectCleanEnd();
    // The deck is left paused, out of edit.
    EXPECT_FALSE(VtrStatus & VTR_EDIT);
}

TEST_F(CaptureTest, BadRequestsAreRefusedBeforeAnythingIsAllocated) {
    const int freeFrames = getNbFreeFrames();
    struct {
        int duration;
        int error;
    } cases[] = {{-1, 209}, {0, 210}, {freeFrames + 1, 109}};
    for (const auto& t : cases) {
        EXPECT_EQ(Number([&] { VtrCapture(0, 0, 10, 0, t.duration, 1); }), t.error) << t.duration;
        EXPECT_EQ(getNbFreeFrames(), freeFrames);
        EXPECT_EQ(Clip[0].size(), 0u);
        ExpectCleanEnd();
    }
    // The deck's own refusals, each with its message.
    struct {
        const char* set;
        const char* clear;
        int error;
    } deckCases[] = {{"local 1", "local 0", 217}, {"eject", "load", 218}};
    for (const auto& t : deckCases) {
        deck->Control(t.set);
        VtrStatusRequest();
        EXPECT_EQ(Number([&] { VtrCapture(0, 0, 10, 0, 10, 1); }), t.error) << t.set;
        deck->Control(t.clear);
        VtrStatusRequest();
        EXPECT_EQ(getNbFreeFrames(), freeFrames);
        EXPECT_EQ(Clip[0].size(), 0u);
    }
    VtrCurrent = VtrNullIndex;
    EXPECT_EQ(Number([] { VtrCapture(0, 0, 10, 0, 10, 1); }), 223);
}

// A writer beside the program (framepush, fsvol) holding the volume: a capture or print is
// refused with the framestore's error before any clip, frame or task exists and before the deck
// moves, and the holder keeps its lock. Once the holder has gone, the lock it left is no hold.
TEST_F(CaptureTest, AVolumeHeldByAnotherProcessRefusesTheEditBeforeAnythingStarts) {
    VtrFrameHooks.drawArea = [](int, int, int, int, int, const void*) {};
    VtrFrameHooks.swap = [] {};
    int locked[2], release[2];
    ASSERT_EQ(pipe(locked), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        close(release[1]); // so that the parent's close is the end of the pipe
        LockVolume();
        char c = 1;
        (void)!write(locked[1], &c, 1);
        (void)!read(release[0], &c, 1);
        _exit(0);
    }
    close(release[0]);
    char c = 0;
    ASSERT_EQ(read(locked[0], &c, 1), 1);
    ASSERT_EQ(IsVolumeLock(), int(holder));

    const int freeFrames = getNbFreeFrames();
    const int position = deck->Position();
    struct {
        const char* what;
        std::function<void()> edit;
    } const cases[] = {
        {"interactive capture", [] { InputCLip(0, 0, 10, 0, 10, 1, 0); }},
        {"programmatic capture", [] { VtrCapture(0, 0, 10, 0, 10, 1); }},
        {"print", [] { VtrOutputClip(0, 0, 20, 0, 0, 0, 0, 0, 10, 1); }},
    };
    for (const auto& t : cases) {
        EXPECT_EQ(Number(t.edit), 114) << t.what;
        EXPECT_NE(std::string(ErrorLastText()).find(std::to_string(holder)), std::string::npos)
            << t.what << ": " << ErrorLastText();
        EXPECT_EQ(IsVolumeLock(), int(holder)) << t.what << ": the lock was taken from its holder";
        EXPECT_EQ(getNbFreeFrames(), freeFrames) << t.what;
        EXPECT_EQ(Clip[0].size(), 0u) << t.what;
        EXPECT_EQ(VtrInputTask, nullptr) << t.what;
        EXPECT_EQ(VtrEditInProgress, VTR_EDIT_NONE) << t.what;
    }
    EXPECT_EQ(deck->Position(), position) << "the deck moved";

    close(release[1]);
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    close(locked[0]);
    close(locked[1]);
    EXPECT_EQ(IsVolumeLock(), 0) << "a lock whose holder is gone holds nothing";
}

TEST_F(CaptureTest, ALateFrameReCuesBehindTheLastGoodFrameAndTheClipStaysExact) {
    JumpAt = 37;
    ClipRecord* c = VtrCapture(0, 0, 10, 0, 60, 1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(VtrCaptureStatus, VTR_CAPTURE_DONE);
    ASSERT_EQ(c->Frames, 60);
    ExpectTapeFrames(c, 60);
    const std::string log = LogText();
    const size_t drop = log.find("Dropped 37,");
    ASSERT_NE(drop, std::string::npos) << log;
    EXPECT_EQ(log.find("Dropped", drop + 1), std::string::npos) << log;
    EXPECT_NE(log.find("at 00:00:11:12", drop), std::string::npos) << log;
    ExpectCleanEnd();
}

// A wake a retrace late while the frames before the edit point pass: the deck has rolled on
// meanwhile, so the first frame is still due where the sync put it, and the clip starts at the
// in point, its first frame on time.
TEST_F(CaptureTest, AWaitThatWakesLateBeforeTheEditPointStillStartsAtTheInPoint) {
    LateWake = true;
    ClipRecord* c = VtrCapture(0, 0, 10, 0, 30, 1);
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(LateWake) << "the late wake was never made";
    EXPECT_EQ(VtrCaptureStatus, VTR_CAPTURE_DONE);
    ASSERT_EQ(c->Frames, 30);
    ExpectTapeFrames(c, 30);
    // The first frame was read at the retrace it was due, not taken for a late one (a loaded
    // machine may still make a later one late, and that one is captured again).
    EXPECT_EQ(LogText().find("Dropped 0,"), std::string::npos) << LogText();
    ExpectCleanEnd();
}

TEST_F(CaptureTest, TooManyLateFramesQuietlyLeaveNoClip) {
    VtrOutputRetryNumeric.value = 1;
    const int freeFrames = getNbFreeFrames();
    JumpAt = 37;
    EXPECT_EQ(VtrCapture(0, 0, 10, 0, 60, 1), nullptr);
    EXPECT_EQ(VtrCaptureStatus, VTR_CAPTURE_DROPPED);
    EXPECT_EQ(Clip[0].size(), 0u);
    EXPECT_EQ(getNbFreeFrames(), freeFrames);
    ExpectCleanEnd();
}

TEST_F(CaptureTest, TooManyLateFramesInteractivelyRaiseTheLateFrameAndKeepThoseBefore) {
    VtrOutputRetryNumeric.value = 1;
    const int freeFrames = getNbFreeFrames();
    JumpAt = 37;
    EXPECT_EQ(Number([] { InputCLip(0, 0, 10, 0, 60, 1, 0); }), 206);
    ASSERT_EQ(Clip[0].size(), 1u);
    const ClipRecord* c = Clip[0][0];
    // Frame 38 is late, unless a loaded machine made an earlier one late first: the error names
    // the late frame and the clip holds exactly the frames before it.
    ASSERT_GE(c->Frames, 1);
    ASSERT_LE(c->Frames, 37);
    EXPECT_NE(std::string(ErrorLastText()).find("frame " + std::to_string(c->Frames + 1)),
              std::string::npos)
        << ErrorLastText();
    ExpectTapeFrames(c, c->Frames);
    EXPECT_EQ(getNbFreeFrames(), freeFrames - c->Frames);
    ExpectCleanEnd();
}

TEST_F(CaptureTest, AnErrorMidCaptureKeepsExactlyTheFramesWritten) {
    // The pen's abort in the middle of an interactive capture: VtrError trims the clip.
    const int freeFrames = getNbFreeFrames();
    PenAfter = 20;
    EXPECT_EQ(Number([] { InputCLip(0, 0, 10, 0, 60, 1, 0); }), 205);
    ASSERT_EQ(Clip[0].size(), 1u);
    const ClipRecord* c = Clip[0][0];
    ASSERT_EQ(c->Frames, 20);
    ExpectTapeFrames(c, 20);
    EXPECT_EQ(getNbFreeFrames(), freeFrames - 20);
    ExpectCleanEnd();
    // The programmatic capture aborted by the pen leaves nothing.
    RoleSet(ROLE_DESTINATION, 0, -1, 0);
    EXPECT_EQ(Number([] { EXPECT_EQ(VtrCapture(0, 0, 10, 0, 40, 1), nullptr); }), -1);
    EXPECT_EQ(VtrCaptureStatus, VTR_CAPTURE_ABORTED);
    EXPECT_EQ(Clip[0].size(), 1u);
    EXPECT_EQ(getNbFreeFrames(), freeFrames - 20);
    ExpectCleanEnd();
}

// The clip's frames are allocated before the deck rolls and written as they come: whatever is
// told meanwhile (each told word keeps the reels, which a kill brings back) finds the clip saved
// with only the frames written, each the tape's, and "Capture finished" finds it whole.
TEST_F(CaptureTest, TheReelsKeptMidCaptureHoldOnlyTheFramesWritten) {
    struct Told {
        std::string text;
        int saved, frames;
    };
    static std::vector<Told> told;
    static int wrong = 0;
    told.clear();
    wrong = 0;
    MessageInit();
    MessageBeforeTold = [](const char* text, bool) {
        if (Clip[0].empty()) return;
        const ClipRecord* c = Clip[0].back();
        const int saved = ClipFramesWritten(c);
        told.push_back({text, saved, c->Frames});
        for (int k = 0; k < saved; ++k)
            if (CodeOf(c, k) != 250 + k) ++wrong;
    };
    ClipRecord* c = InputCLip(0, 0, 10, 0, 40, 1, 0);
    MessageBeforeTold = nullptr;
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->Frames, 40);
    EXPECT_EQ(ClipFramesWritten(c), 40) << "the clip is still counted as being filled";
    ExpectTapeFrames(c, 40);
    EXPECT_EQ(wrong, 0) << "a frame saved mid-capture did not hold its picture";
    bool cueing = false, finished = false;
    for (const Told& t : told) {
        if (t.text == "VTR : Cueing the deck") {
            cueing = true;
            EXPECT_EQ(t.saved, 0) << "the clip was kept with frames not yet captured";
            EXPECT_EQ(t.frames, 40);
        }
        if (t.text == "VTR : Capture finished") {
            finished = true;
            EXPECT_EQ(t.saved, 40) << "finished told before every frame was written";
        }
    }
    EXPECT_TRUE(cueing && finished) << told.size() << " words told";
    ExpectCleanEnd();
}

// A full disk under the volume in the middle of a capture (a file-size limit where the clip's
// eleventh frame goes): the input task's write fails and the task ends; the capture sees it gone
// rather than waiting for a ring slot, ends with the framestore's error and keeps exactly the
// ten frames written.
TEST_F(CaptureTest, AFullDiskEndsTheCaptureKeepingTheFramesWritten) {
    VtrHooks.editError = [](int) { VtrError(); };
    // The framestore hands out the frames after the last one it gave: the capture's follow a
    // probe's.
    const int probe = allocFreeFrame();
    decFrameRef(probe);
    const int freeFrames = getNbFreeFrames();
    const libio::KQPartitionTable* pt = getCurrentPartitionManager()->getPartitionTable();
    const off_t eleventh = off_t(pt->framestart + uint64_t(probe + 11) * pt->frameblocksize) * 4096;
    const int proxies = ProxyType;
    ProxyType = libio::FS_PROXY_NONE; // the proxies' slots lie past every frame's
    int raised = -1;
    {
        testsupport::FileSizeLimit full{rlim_t(eleventh)};
        raised = Number([] { InputCLip(0, 0, 10, 0, 40, 1, 0); });
    }
    ProxyType = proxies;
    if (raised >= 0) VtrError();
    EXPECT_GT(raised, 0) << "the full disk raised nothing";
    ASSERT_EQ(Clip[0].size(), 1u);
    const ClipRecord* c = Clip[0][0];
    ASSERT_EQ(c->table[0].No, probe + 1) << "the capture's frames are not the ones foreseen";
    EXPECT_EQ(c->Frames, 10);
    ExpectTapeFrames(c, c->Frames);
    EXPECT_EQ(getNbFreeFrames(), freeFrames - c->Frames);
    ExpectCleanEnd();
    VtrHooks.editError = nullptr;
}

TEST_F(CaptureTest, StopOnPenKeepsTheFramesBeforeThePressAndRewritesRecordOut) {
    VtrRecStartOn = 0;
    VtrRecStopOn = 1;
    VtrRecIn.hours().value = 0;
    VtrRecIn.minutes().value = 0;
    VtrRecIn.seconds().value = 10;
    VtrRecIn.frames().value = 0;
    PenAfter = 30;
    VtrInputEdit();
    ASSERT_EQ(Clip[0].size(), 1u);
    const ClipRecord* c = Clip[0][0];
    ASSERT_EQ(c->Frames, 30);
    ExpectTapeFrames(c, 30);
    EXPECT_EQ(VtrGroupFrames(VtrRecOut), 250 + 30);
    VtrRecStopOn = 3;
    ExpectCleanEnd();
}

TEST_F(CaptureTest, ModeCombinationsNotOfferedAreRefused) {
    struct {
        int start, stop;
    } cases[] = {{0, 2}, {2, 0}, {2, 3}};
    for (const auto& t : cases) {
        VtrRecStartOn = t.start;
        VtrRecStopOn = t.stop;
        EXPECT_EQ(Number([] { VtrInputEdit(); }), 224) << t.start << " " << t.stop;
    }
    VtrRecStartOn = 0;
    VtrRecStopOn = 3;
    EXPECT_EQ(Clip[0].size(), 0u);
}

// The deck's faults in the middle of a capture, each made through its control socket at a
// moment of the capture: in the sync wait (the deck rolling towards the in point) or once some
// frames are in. Each ends in its numbered error through the recovery the error handler runs;
// the interactive capture keeps exactly the frames written, the programmatic one nothing, and
// once the deck answers again it is paused and out of edit.
struct DeckFaultCase {
    const char* name;
    const char* request;     // to the deck's control socket
    int atFrame;             // -1: in the sync wait
    std::vector<int> errors; // -1: ridden out, the capture whole
};

class CaptureFaultTest : public CaptureTest, public ::testing::WithParamInterface<DeckFaultCase> {
protected:
    static inline const char* FaultRequest = nullptr;
    static inline int FaultAt = -1;
    static inline bool FaultSent = false;
    void Arm() {
        FaultRequest = GetParam().request;
        FaultAt = GetParam().atFrame;
        FaultSent = false;
        VtrHooks.penDown = [] {
            const bool syncing = FaultAt < 0 && !VtrEditActive && (VtrStatus & VTR_PLAY);
            const bool capturing = FaultAt >= 0 && VtrEditActive && VtrCaptureCount >= FaultAt;
            if (!FaultSent && (syncing || capturing)) {
                FaultSent = true;
                TheDeck->Control(FaultRequest);
            }
            return 0;
        };
    }
    // As the main loop's recovery does after a raise: the capture cut short is wound up.
    int Raised(const std::function<void()>& f) {
        const int n = Number(f);
        if (n >= 0) VtrError();
        return n;
    }
    // Once the deck answers again (its faults spent, a dropped line back), the next status
    // read finds it out of edit and paused.
    void ExpectDeckPausedOutOfEdit() {
        bool answered = false;
        for (int i = 0; i < 50 && !answered; ++i)
            answered = Number([] { VtrStatusRequest(); }) < 0 && !(VtrStatus & VTR_LOCAL);
        EXPECT_TRUE(answered) << "the deck does not answer again";
        std::string position;
        double speed = 1;
        for (int i = 0; i < 100 && speed != 0; ++i) {
            if (i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            position = deck->Control("position");
            std::istringstream in(position);
            std::string ok;
            int count = 0, field = 0;
            in >> ok >> count >> field >> speed;
        }
        EXPECT_EQ(speed, 0) << "the deck still moves: " << position;
        EXPECT_EQ(Number([] { VtrStatusRequest(); }), -1);
        EXPECT_FALSE(VtrStatus & VTR_EDIT);
        EXPECT_EQ(VtrStandDownOwed, 0);
    }
};

TEST_P(CaptureFaultTest, EndsInItsErrorKeepingOnlyWhatWasWritten) {
    const DeckFaultCase& t = GetParam();
    VtrHooks.editError = [](int) { VtrError(); };
    const int freeFrames = getNbFreeFrames();
    Arm();
    const int interactive = Raised([] { InputCLip(0, 0, 10, 0, 30, 1, 0); });
    EXPECT_NE(std::find(t.errors.begin(), t.errors.end(), interactive), t.errors.end())
        << t.name << " raised " << interactive << ": " << ErrorLastText();
    EXPECT_TRUE(FaultSent);
    ExpectCleanEnd();
    size_t clips = Clip[0].size();
    ASSERT_LE(clips, 1u);
    int kept = clips ? Clip[0][0]->Frames : 0;
    if (clips) ExpectTapeFrames(Clip[0][0], kept);
    EXPECT_EQ(getNbFreeFrames(), freeFrames - kept) << "the released frames are free again";
    ExpectDeckPausedOutOfEdit();

    // The programmatic capture cut short leaves no clip behind; one that rode the fault out
    // holds every frame.
    RoleSet(ROLE_DESTINATION, 0, -1, 0);
    Arm();
    ClipRecord* whole = nullptr;
    const int quiet = Raised([&] { whole = VtrCapture(0, 0, 10, 0, 30, 1); });
    EXPECT_NE(std::find(t.errors.begin(), t.errors.end(), quiet), t.errors.end())
        << t.name << " raised " << quiet << ": " << ErrorLastText();
    ExpectCleanEnd();
    if (quiet < 0) {
        ASSERT_NE(whole, nullptr);
        ExpectTapeFrames(whole, 30);
        kept += 30;
        ++clips;
    }
    EXPECT_EQ(Clip[0].size(), clips);
    EXPECT_EQ(getNbFreeFrames(), freeFrames - kept);
    ExpectDeckPausedOutOfEdit();
    VtrHooks.editError = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Faults, CaptureFaultTest,
                         ::testing::Values(DeckFaultCase{"silent", "silence 4", 20, {200}},
                                           DeckFaultCase{"nak", "nak 12", 20, {201}},
                                           DeckFaultCase{"dropped", "drop 1500", -1, {198, 199}},
                                           DeckFaultCase{"short", "short 4", -1, {204}},
                                           DeckFaultCase{"malformed", "malformed 4", -1, {204}}),
                         [](const ::testing::TestParamInfo<DeckFaultCase>& info) {
                             return info.param.name;
                         });

// The same deck faults in the middle of a print (a clip captured first, then printed back from
// 00:00:20:00, the edit longer than the clip): each ends in its numbered error through the
// recovery, with the frame feed stopped, the volume free, nothing in edit, and the deck, once it
// answers again, still and out of edit. The print talks to the deck again only after its last
// frame: a deck that refuses commands is refused at the stop (201 after the retries), and a
// dropped line is found gone there (198 when it went before the request was written, 199 while
// a reply was awaited).
class PrintFaultTest : public CaptureFaultTest {
protected:
    static inline int Presses = 0;
    void ArmPrint() {
        FaultRequest = GetParam().request;
        FaultAt = GetParam().atFrame;
        FaultSent = false;
        Presses = 0;
        // The print looks at the pen every third frame while it records.
        VtrHooks.penDown = [] {
            if (VtrEditActive && !FaultSent && ++Presses * 3 >= FaultAt) {
                FaultSent = true;
                TheDeck->Control(FaultRequest);
            }
            return 0;
        };
    }
};

TEST_P(PrintFaultTest, EndsInItsErrorWithTheFeedStoppedAndTheDeckStill) {
    const DeckFaultCase& t = GetParam();
    ClipRecord* source = VtrCapture(0, 0, 10, 0, 15, 1);
    ASSERT_NE(source, nullptr);
    RoleSet(ROLE_FRONT, 0, 0, 0);
    ASSERT_EQ(FrontClipPtr, source);
    VtrFrameHooks.drawArea = [](int, int, int, int, int, const void*) {};
    VtrFrameHooks.swap = [] { VideoFrameCountGet(1); };
    VtrHooks.editError = [](int) { VtrError(); };
    ArmPrint();
    const int raised = Raised([] { VtrOutputClip(0, 0, 20, 0, 0, 0, 0, 0, 30, 0); });
    EXPECT_NE(std::find(t.errors.begin(), t.errors.end(), raised), t.errors.end())
        << t.name << " raised " << raised << ": " << ErrorLastText();
    EXPECT_TRUE(FaultSent);
    EXPECT_FALSE(PlayReadAheadRunning()) << "the frame feed still runs";
    ExpectCleanEnd();
    EXPECT_EQ(source->Frames, 15) << "the printed clip is the caller's, untouched";
    ExpectDeckPausedOutOfEdit();
    VtrHooks.editError = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Faults, PrintFaultTest,
                         ::testing::Values(DeckFaultCase{"silent", "silence 4", 9, {200}},
                                           // A deck that refuses every reply: the first exchange
                                           // after the last frame is a sense request, refused.
                                           DeckFaultCase{"nak", "nak 12", 9, {201}},
                                           DeckFaultCase{"refused", "refuse 12", 9, {201}},
                                           DeckFaultCase{"dropped", "drop 2500", 9, {198, 199}}),
                         [](const ::testing::TestParamInfo<DeckFaultCase>& info) {
                             return info.param.name;
                         });

// The capture with the fault injector between the driver and the deck, each frame's picture
// checked against its place by the timecode it came with (here the deck's head count the frame
// was read at). A capture whose every sync failed, or whose pictures are not the tape's at their
// place, ends in a numbered error, never "finished": the interactive one keeps the frames before
// the fault in order, the programmatic one nothing, its status saying why.
int AreaCode = -1;
void ReadDeckFrameWithCode(int x, int y, int xx, int yy, void* buffer) {
    ReadDeckFrame(x, y, xx, yy, buffer);
    int count, h, m, s, f;
    std::memcpy(&count, buffer, sizeof count);
    TCFramesToInts(count, &h, &m, &s, &f, FCM_25);
    AreaCode = VtrTimeCodeLabel(h, m, s, f);
}

struct InjectedCase {
    const char* name;
    sim::LineInjector::Kind kind;
    int amount;
    std::vector<int> errors; // the interactive capture's (-1: ridden out, the clip whole)
    int quietStatus;         // the programmatic one's, -1 when it raises as well
};
constexpr int kRaises = -1, kEitherStatus = -2; // no sync, or a frame out of place

class InjectedCaptureTest : public CaptureTest, public ::testing::WithParamInterface<InjectedCase> {
protected:
    void SetUp() override {
        CaptureTest::SetUp();
        if (HasFatalFailure()) return;
        VtrLocationProcess(2);
        VtrCloseCurrent();
        VtrResetDefinitions();
        std::string why;
        const std::string link = (deck->dir() / "injected").string();
        ASSERT_TRUE(injector.Start(link, deck->link(), true, "", &why)) << why;
        ASSERT_NE(simtest::OpenVtrAt(link, "LTC"), nullptr);
        Vtr[VtrCurrent].preroll = VtrPreRollNumeric.value = 25;
        Vtr[VtrCurrent].playDelay = kPlayDelay;
        VtrFrameHooks.readArea = ReadDeckFrameWithCode;
        VtrFrameHooks.areaCode = [] { return AreaCode; };
    }
    void TearDown() override {
        CaptureTest::TearDown();
        injector.Stop();
    }
    sim::LineInjector injector;
};

TEST_P(InjectedCaptureTest, NeverFinishesOverFramesNotCaptured) {
    const InjectedCase& t = GetParam();
    VtrHooks.editError = [](int) { VtrError(); };
    const int freeFrames = getNbFreeFrames();
    // Every time reply from the sync on (the commands and status replies as the deck sent them).
    injector.Arm(t.kind, sim::LineInjector::TIME, -1, t.amount);
    MessageBuffer[0] = 0;
    testing::internal::CaptureStdout();
    const int interactive = Number([] { InputCLip(0, 0, 10, 0, 30, 1, 0); });
    const std::string text = ErrorLastText();
    if (interactive >= 0) VtrError();
    testing::internal::GetCapturedStdout();
    EXPECT_NE(std::find(t.errors.begin(), t.errors.end(), interactive), t.errors.end())
        << t.name << " raised " << interactive << ": " << text;
    EXPECT_GT(injector.Injected(), 0);
    ExpectCleanEnd();
    ASSERT_LE(Clip[0].size(), 1u);
    const int kept = Clip[0].empty() ? 0 : Clip[0][0]->Frames;
    if (kept) ExpectTapeFrames(Clip[0][0], kept);
    // Finished only with every frame, each in its place.
    if (interactive < 0)
        EXPECT_EQ(kept, 30);
    else
        EXPECT_STRNE(MessageBuffer, MessageText(454));
    if (interactive == 202 || interactive == 215) {
        EXPECT_NE(text.find(std::to_string(kept) + " frames kept"), std::string::npos) << text;
    }
    EXPECT_EQ(getNbFreeFrames(), freeFrames - kept);

    RoleSet(ROLE_DESTINATION, 0, -1, 0);
    ClipRecord* clip = nullptr;
    const int quiet = Number([&] { clip = VtrCapture(0, 0, 10, 0, 30, 1); });
    if (quiet >= 0) VtrError();
    ExpectCleanEnd();
    int whole = 0;
    if (t.quietStatus == kRaises) {
        EXPECT_NE(std::find(t.errors.begin(), t.errors.end(), quiet), t.errors.end()) << quiet;
    } else if (clip && std::find(t.errors.begin(), t.errors.end(), -1) != t.errors.end()) {
        // Ridden out: the clip whole, each frame in its place.
        EXPECT_EQ(VtrCaptureStatus, VTR_CAPTURE_DONE);
        ASSERT_EQ(clip->Frames, 30);
        ExpectTapeFrames(clip, 30);
        whole = 30;
    } else {
        EXPECT_EQ(quiet, -1) << ErrorLastText();
        EXPECT_EQ(clip, nullptr);
        if (t.quietStatus == kEitherStatus)
            EXPECT_TRUE(VtrCaptureStatus == VTR_CAPTURE_CUE_FAILED ||
                        VtrCaptureStatus == VTR_CAPTURE_DROPPED)
                << VtrCaptureStatus;
        else
            EXPECT_EQ(VtrCaptureStatus, t.quietStatus);
    }
    EXPECT_EQ(getNbFreeFrames(), freeFrames - kept - whole)
        << "the programmatic capture left frames";
    injector.Clear();
    VtrHooks.editError = nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    Injected, InjectedCaptureTest,
    ::testing::Values(
        // A flipped bit with its checksum wrong: asked again, then not valid.
        InjectedCase{"flipped", sim::LineInjector::FLIP, 0, {204}, kRaises},
        // The deck reads a minute on: past the point at every sync.
        InjectedCase{"minute_ahead", sim::LineInjector::SHIFT, 1500, {202}, VTR_CAPTURE_CUE_FAILED},
        // The deck reads a second behind: synced, but the first picture is another frame.
        InjectedCase{"second_behind", sim::LineInjector::SHIFT, -25, {215}, VTR_CAPTURE_DROPPED},
        // Every time reply 0.3 s late: a reply names the deck's place when the request came,
        // which the sync stamps before it asks, so the capture may be whole; if not, the deck
        // was past the point at each sync, or its pictures are not where the reading said.
        InjectedCase{"late", sim::LineInjector::DELAY, 300, {-1, 202, 215}, kEitherStatus}),
    [](const ::testing::TestParamInfo<InjectedCase>& info) { return info.param.name; });

} // namespace

namespace {

TEST_F(CaptureTest, PrintRefusesBadLengthsAndAProtectedTapeBeforeTheDeckMoves) {
    VtrFrameHooks.drawArea = [](int, int, int, int, int, const void*) {};
    VtrFrameHooks.swap = [] {};
    const int before = deck->Position();
    struct {
        const char* deckState;
        int duration, error;
    } cases[] = {{"inhibit 0", -5, 209}, {"inhibit 0", 0, 210}, {"inhibit 1", 10, 219}};
    for (const auto& t : cases) {
        deck->Control(t.deckState);
        VtrStatusRequest();
        EXPECT_EQ(Number([&] { VtrOutputClip(0, 0, 20, 0, 0, 0, 0, 0, t.duration, 1); }), t.error)
            << t.duration;
        EXPECT_EQ(VtrEditInProgress, VTR_EDIT_NONE);
        EXPECT_NE(IsVolumeLock(), int(getpid()));
    }
    EXPECT_EQ(deck->Position(), before);
    // Another board prints nothing and says so, so that its caller takes it for neither done
    // nor worth repeating.
    VideoDevice = VIDEO_BOARD_1;
    EXPECT_EQ(VtrDump(10), 1);
}

// What the print asked of the sound, with the deck's head and the frame clock then.
struct Sound {
    static inline std::vector<std::string> events;
    static inline int draws = 0;
    static inline unsigned firstDraw = 0, started = 0;
    static void Note(const std::string& e) { events.push_back(e); }
};

// A print with Audio dump on: the clip's sound set up over the whole edit before the deck moves,
// the tracks (A1 here) recorded with the picture on the first attempt, the sound started on the
// retrace of the first picture; a late frame lets the deck run on with the sound to the out
// point before the sound stops, and the redo records the picture alone, with no sound.
TEST_F(CaptureTest, APrintWithAudioDumpLaysTheSoundWithItsFirstAttemptOnly) {
    ClipRecord* source = ClipStoreForTest::MakeClip(0, 40, 3);
    RoleSet(ROLE_FRONT, 0, 0, 0);
    ASSERT_EQ(FrontClipPtr, source);
    Sound::events.clear();
    Sound::draws = 0;
    VtrFrameHooks.drawArea = [](int, int, int, int, int, const void*) {
        if (Sound::draws == 0) Sound::firstDraw = VideoFrameCountGet(0);
        if (++Sound::draws == 20) TheClock->Jump(2); // the 21st picture is late
    };
    VtrFrameHooks.swap = [] { VideoFrameCountGet(1); };
    PlayHooks.audioSetup = [](ClipRecord* c, int frame) {
        Sound::Note(std::string(c == FrontClipPtr ? "setup front " : "setup other ") +
                    std::to_string(frame));
    };
    PlayHooks.audioPlaySet = [](int a, int b, double speed, int state) {
        char e[80];
        std::snprintf(e, sizeof e, "set %d %d %.1f %d at %d", a, b, speed, state,
                      TheDeck->Position());
        Sound::Note(e);
        return 1;
    };
    PlayHooks.audioPlayGo = [](int state) {
        Sound::started = VideoFrameCountGet(0);
        Sound::Note("go " + std::to_string(state));
    };
    PlayHooks.audioPlayStop = [] { Sound::Note("stop at " + std::to_string(TheDeck->Position())); };
    VtrAudioDump = 1, VtrAudioA1 = 1, VtrAudioA2 = 0;
    const int result = VtrOutputClip(0, 0, 20, 0, 0, 0, 0, 0, 40, 0);
    VtrAudioDump = 0, VtrAudioA2 = 1;
    PlayHooks.audioSetup = nullptr, PlayHooks.audioPlaySet = nullptr;
    PlayHooks.audioPlayGo = nullptr, PlayHooks.audioPlayStop = nullptr;
    EXPECT_EQ(result, 0) << ErrorLastText();
    ASSERT_GE(Sound::events.size(), 4u) << testing::PrintToString(Sound::events);
    EXPECT_EQ(Sound::events[0], "setup front 0");
    // Set up while the deck is still where it was: 40 frames from frame 1.
    EXPECT_EQ(Sound::events[1].rfind("set 1 41 1.0 0 at ", 0), 0u) << Sound::events[1];
    EXPECT_LT(std::atoi(Sound::events[1].c_str() + 18), 500 - 20) << "set up after the preroll";
    EXPECT_EQ(Sound::events[2], "go 1");
    // The swap of the first picture puts it out at the next retrace: the sound starts then.
    EXPECT_EQ(Sound::started, Sound::firstDraw + 1) << "the sound started off the first picture";
    // Stopped once, with the deck at the out point (00:00:21:15) or just past it.
    ASSERT_EQ(Sound::events[3].rfind("stop at ", 0), 0u) << Sound::events[3];
    EXPECT_GE(std::atoi(Sound::events[3].c_str() + 8), 540 - 1) << Sound::events[3];
    EXPECT_EQ(Sound::events.size(), 4u) << testing::PrintToString(Sound::events);
    EXPECT_GT(Sound::draws, 40) << "the redo drew its pictures";
    // The first edit takes video and A1, the redo video only.
    const std::string sent = deck->received(simtest::Wire("41 30 50"));
    const size_t withSound = sent.find(simtest::Wire("41 30 51"));
    ASSERT_NE(withSound, std::string::npos) << "no edit preset with A1";
    EXPECT_NE(sent.find(simtest::Wire("41 30 50"), withSound), std::string::npos)
        << "the redo's edit preset is not video only";
    ExpectCleanEnd();
}

TEST(VtrErrorTest, WithNothingInProgressItOnlyResetsAndAnUnknownKindIsReported) {
    VtrEditInProgress = VTR_EDIT_NONE;
    VtrEditActive = 1;
    testing::internal::CaptureStdout();
    VtrError();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(VtrEditActive, 0);
    VtrEditInProgress = 99;
    testing::internal::CaptureStdout();
    VtrError();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "unhandled vtr error\n");
    VtrEditInProgress = VTR_EDIT_NONE;
}

} // namespace
