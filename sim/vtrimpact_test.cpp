// Capture from tape through board 2's video engine against the simulated deck: the deck's output
// cable feeds the software board's video input 1, both follow the program's frame clock, and the
// capture runs in passes around the engine. The captured clip's frames are the tape's frames
// from the in point, as the framestore holds them after the post-process.
#include "base/error.h"
#include "base/videostandard.h"
#include "clip/cliphooks.h"
#include "frame/colordepth.h"
#include "frames/frameio.h"
#include "frames/memory.h"
#include "framestore/partitionmanager.h"
#include "ip/ipuyvy.h"
#include "platform/frameclock.h"
#include "platform/videoboard.h"
#include "platform/videoboardtest.h"
#include "platform/videocable.h"
#include "reels/clipstoretest.h"
#include "reels/roles.h"
#include "sim/decktest.h"
#include "sim/tapecode.h"
#include "tasks/mptest.h"
#include "testsupport/testsupport.h"
#include "video/enginegltest.h"
#include "video/engineio.h"
#include "video/enginepipe.h"
#include "video/impactboard.h"
#include "video/videosettings.h"
#include "video/vtr.h"
#include "video/vtrcapture.h"
#include "video/vtrimpact.h"
#include "video/vtrtimecode.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace vtrimpacttest {

// The tape code of a captured frame (the framestore keeps a frame bottom line first).
int ImpactCodeOfFrame(const std::vector<uint8_t>& rgb) {
    const int w = FrameWidth, h = FrameHeight;
    return sim::TapeCodeRead(
        [&](int x, int y) {
            const uint8_t* p = rgb.data() + (size_t(h - 1 - y) * w + x) * 3;
            return int(p[1]);
        },
        sim::TapeCodeX, sim::TapeCodeY);
}

int ImpactRaised(const std::function<void()>& f) {
    try {
        f();
    } catch (const ErrorJump& e) {
        return e.number;
    }
    return -1;
}

// The window the conversions draw in. The program draws in one window for its whole life, and
// the GL objects made for it (the colour matrix's programs among them) are kept from one
// capture to the next: a window of its own for each test would leave the next test's captures
// drawing with the names of a context that is gone. Made current again for each test.
const EngineGlWindow& ProgramWindow() {
    static EngineGlWindow* window = new EngineGlWindow(FrameWidth, FrameHeight);
    if (window->ok) glXMakeCurrent(window->dpy, window->win, window->ctx);
    return *window;
}

class ImpactCaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        run = store.home.path() / "run";
        std::filesystem::create_directories(run);
        setenv("ZINTH_FRAME_CLOCK", (run / "frameclock").c_str(), 1);
        // The program's clock is opened once a process: a test after another would keep the
        // one before's, whose count is not this deck's, and a print would send its frames to
        // a deck that stamps its tape by another clock.
        std::string why;
        ASSERT_TRUE(platform::ProgramFrameClock().Open((run / "frameclock").string(), &why)) << why;
        platform::ProgramFrameClock().SetStepped(false);
        VideoBoardSetup setup;
        setup.cableDir = run.string();
        VideoBoardConfigure(setup);
        VideoBoardSetReachable(true);
        VtrResetDefinitions();
        VideoStandard = VIDEO_STANDARD_PAL;
        VtrTimeCodeSetStandard(true);
        deck = std::make_unique<simtest::Deck>(std::vector<std::string>{
            "--standard", "pal", "--start", "0", "--length", "3000", "--at", "225", "--clock",
            (run / "frameclock").string(), "--video-out", VideoBoardCablePath(true, 1),
            "--video-in", VideoBoardCablePath(false, 1), "--timing",
            (run / "deck.timing").string()});
        ASSERT_TRUE(deck->ready());
        ASSERT_NE(simtest::OpenVtrOn(*deck, "LTC"), nullptr);
        Vtr[VtrCurrent].preroll = 25;
        VtrPreRollNumeric.value = 25;
        // The board hands a frame to memory at the clock count after the one its cable carried it
        // in: the deck's picture reaches the engine one frame behind the head's timecode.
        Vtr[VtrCurrent].playDelay = 1;
        VtrOutputRetryNumeric.value = 3;
        VideoDevice = VIDEO_BOARD_2;
        VideoInputFormat = 9; // SERIAL1
        VideoFieldDominance = 0;
        VideoBufferX = 0;
        VideoBufferY = 0;
        ClrSetDepth(8, 0);
        ImpactPassPause = [] {};
        RoleSet(ROLE_DESTINATION, 0, -1, 0);
    }
    void TearDown() override {
        VideoImpactShutdown(); // the live input a playback leaves, as the program's end takes it
                               // down
        VtrLocationProcess(2);
        VtrCloseCurrent();
        VtrResetDefinitions();
        VideoDevice = VIDEO_BOARD_0;
        VideoInputFormat = 6;
        VideoBoardConfigure(VideoBoardSetup{});
        unsetenv("ZINTH_FRAME_CLOCK");
    }
    ClipStoreForTest store{300};
    MpSession session{2};
    std::filesystem::path run;
    std::unique_ptr<simtest::Deck> deck;
};

TEST_F(ImpactCaptureTest, FramesFromTheInPointLandInTheClipAfterThePostProcess) {
    ASSERT_TRUE(ProgramWindow().ok);
    constexpr int n = 30;
    ClipRecord* clip = nullptr;
    testing::internal::CaptureStdout();
    const int raised = ImpactRaised([&] { clip = ImpactInputClipRun(0, 0, 10, 0, n, 1); });
    const std::string said = testing::internal::GetCapturedStdout();
    ASSERT_EQ(raised, -1) << said;
    ASSERT_NE(clip, nullptr);
    ASSERT_EQ(clip->Frames, n);
    for (int k = 0; k < n; ++k)
        EXPECT_EQ(ImpactCodeOfFrame(ClipStoreForTest::Read(clip, k)), 250 + k) << "frame " << k;
    EXPECT_EQ(VtrEditInProgress, VTR_EDIT_NONE);
}

TEST_F(ImpactCaptureTest, RefusalsComeBeforeAnythingIsAllocated) {
    const int free = getNbFreeFrames();
    struct Case {
        int duration, error;
    };
    for (Case c : {Case{-1, 209}, Case{0, 210}, Case{free + 1, 109}}) {
        EXPECT_EQ(ImpactRaised([&] { ImpactInputClipRun(0, 0, 10, 0, c.duration, 1); }), c.error)
            << c.duration;
    }
    EXPECT_EQ(getNbFreeFrames(), free);
    VideoInputFormat = 6; // a format the board cannot use: refused, no clip left
    testing::internal::CaptureStdout();
    EXPECT_EQ(ImpactRaised([&] { ImpactInputClipRun(0, 0, 10, 0, 10, 1); }), 205);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(getNbFreeFrames(), free);
    EXPECT_EQ(VtrEditInProgress, VTR_EDIT_NONE);
}

// The tape's frame at count as the deck plays it out: cued still there, read from its output
// once the head stands there.
int TapeCodeAt(simtest::Deck& deck, int count) {
    if (deck.Control("cue " + std::to_string(count)) != "ok") return -3;
    if (!boardtest::WaitFor([&] { return deck.Position() == count; })) return -4;
    platform::VideoCable out;
    std::string why;
    if (!out.Open(VideoBoardCablePath(true, 1), sim::TapeFrameWidth, 576, &why)) return -5;
    platform::FrameClock& clock = platform::ProgramFrameClock();
    const uint64_t cued = clock.Count();
    std::vector<unsigned char> uyvy(out.FrameBytes());
    // The first picture the deck sends after the cue, by time rather than by a count of frames:
    // a starved deck sends late, and a reader woken late finds the count it waited for gone from
    // the cable's ring, so each look takes the latest frame of the count now.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
        clock.WaitAbove(clock.Count(), 0.5);
        uint64_t stamp = 0;
        if (!out.ReceiveAtOrBefore(clock.Count(), uyvy.data(), &stamp) || stamp <= cued) continue;
        return sim::TapeCodeRead(
            [&](int x, int y) { return int(uyvy[(size_t(y) * sim::TapeFrameWidth + x) * 2 + 1]); },
            sim::TapeCodeX, sim::TapeCodeY);
    }
    return -2;
}

// A front clip of n frames whose frames carry the codes first + k as the tape code reads them.
ClipRecord* FrontClipOfCodes(int n, int first = 5000) {
    ClipRecord* clip = ReelAllocateClip(0, 0, -1);
    std::vector<unsigned char> uyvy(size_t(FrameWidth) * FrameHeight * 2), rgb(FrameBufferSize);
    for (int k = 0; k < n; ++k) {
        sim::TapeGenerate(first + k, FrameWidth, FrameHeight, uyvy.data());
        IP_UYVY_to_RGB_Buffer(uyvy.data(), CLR_FMT_UYVY, rgb.data(), CLR_FMT_RGB, FrameWidth,
                              FrameHeight);
        const int frame = allocFreeFrame();
        WriteFrame(frame, rgb.data());
        ClipAllocateFrames(clip, 1);
        ClipFramePtr->No = frame;
    }
    return clip;
}

TEST_F(ImpactCaptureTest, APrintLaysTheFrontClipOnTapeFromThePlayIn) {
    ASSERT_TRUE(ProgramWindow().ok);
    VideoOutputFormat = 9; // SERIAL1
    // As for the capture: the board's output reaches the deck one frame after its transfer.
    Vtr[VtrCurrent].recordDelay = 1;
    constexpr int n = 25, in = 750; // 00:00:30:00
    FrontClipPtr = FrontClipOfCodes(n);
    int oh, om, os, of;
    TCFramesToInts(in + n, &oh, &om, &os, &of, VtrFCM);
    testing::internal::CaptureStdout();
    const int raised = ImpactRaised([&] { ImpactOutputClipRun(0, 0, 30, 0, oh, om, os, of); });
    const std::string said = testing::internal::GetCapturedStdout();
    ASSERT_EQ(raised, -1) << said;
    for (int k : {0, 1, 12, n - 1})
        EXPECT_EQ(TapeCodeAt(*deck, in + k), 5000 + k) << "tape frame " << in + k << said;
    EXPECT_EQ(TapeCodeAt(*deck, in - 1), in - 1) << "the tape before the edit is untouched";
    EXPECT_EQ(TapeCodeAt(*deck, in + n), in + n) << "the tape after the edit is untouched";
    FrontClipPtr = nullptr;
    VideoOutputFormat = 6;
}

// With the delays the demonstration names the deck with (worked out from the deck's own
// written-down timing for board 2), a capture holds the tape from its in point and a print lays
// every frame of the clip from the play-in: the first frame not lost, the last not doubled.
TEST_F(ImpactCaptureTest, WithTheDemonstrationsDelaysCaptureAndPrintAreFrameExact) {
    ASSERT_TRUE(ProgramWindow().ok);
    std::string delays;
    ASSERT_EQ(testsupport::RunProgram({(testsupport::SourceDir() / "scripts/deck-delays").string(),
                                       "2", (run / "deck.timing").string()},
                                      &delays),
              0)
        << delays;
    ASSERT_EQ(std::sscanf(delays.c_str(), "%d %d", &Vtr[VtrCurrent].recordDelay,
                          &Vtr[VtrCurrent].playDelay),
              2)
        << delays;
    constexpr int n = 25;
    ClipRecord* clip = nullptr;
    testing::internal::CaptureStdout();
    int raised = ImpactRaised([&] { clip = ImpactInputClipRun(0, 0, 10, 0, n, 1); });
    std::string said = testing::internal::GetCapturedStdout();
    ASSERT_EQ(raised, -1) << said;
    ASSERT_NE(clip, nullptr);
    std::vector<int> codes, wanted;
    for (int k = 0; k < n; ++k) {
        codes.push_back(ImpactCodeOfFrame(ClipStoreForTest::Read(clip, k)));
        wanted.push_back(250 + k);
    }
    EXPECT_EQ(codes, wanted) << "the captured clip";

    VideoOutputFormat = 9;  // SERIAL1
    constexpr int in = 500; // 00:00:20:00
    FrontClipPtr = FrontClipOfCodes(n, 300);
    testing::internal::CaptureStdout();
    raised = ImpactRaised([&] { ImpactOutputClipRun(0, 0, 20, 0, 0, 0, 21, 0); });
    said = testing::internal::GetCapturedStdout();
    ASSERT_EQ(raised, -1) << said;
    codes.clear();
    wanted.clear();
    for (int at = in - 1; at <= in + n; ++at) {
        codes.push_back(TapeCodeAt(*deck, at));
        wanted.push_back(at >= in && at < in + n ? 300 + at - in : at);
    }
    EXPECT_EQ(codes, wanted) << "the tape from 00:00:19:24 to 00:00:21:00\n" << said;
    FrontClipPtr = nullptr;
    VideoOutputFormat = 6;
}

// Threads of this process now.
int Threads() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

TEST_F(ImpactCaptureTest, AMissedFirstFrameIsAFailedTryAndAtTheRetryCountNoClipIsLeft) {
    // The deck's picture taken as ahead of its timecode: at the board's first frame the tape is
    // already past the in point, every pass.
    Vtr[VtrCurrent].playDelay = -40; // more than the preroll
    VtrOutputRetryNumeric.value = 2;
    const int free = getNbFreeFrames();
    const int threads = Threads();
    testing::internal::CaptureStdout();
    const int raised = ImpactRaised([&] { ImpactInputClipRun(0, 0, 10, 0, 20, 1); });
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(raised, 205);
    EXPECT_NE(said.find("missed first frame"), std::string::npos) << said;
    EXPECT_NE(said.find("InputClip: too many retries\n"), std::string::npos) << said;
    EXPECT_EQ(getNbFreeFrames(), free) << "the clip's frames are given back";
    EXPECT_EQ(VtrEditInProgress, VTR_EDIT_NONE);
    EXPECT_EQ(Threads(), threads) << "no engine thread is left";
}

TEST_F(ImpactCaptureTest, ARawFrameSizeChangedBetweenPassesEndsTheCaptureWithNoClip) {
    // Every pass misses its first frame; between the first and the second the board is set to
    // the 525-line timing, whose raw frames no longer fit the places the first pass laid out.
    Vtr[VtrCurrent].playDelay = -40;
    VtrOutputRetryNumeric.value = 3;
    static int pauses;
    pauses = 0;
    ImpactPassPause = [] {
        if (++pauses == 1) VideoStandard = VIDEO_STANDARD_NTSC;
    };
    const int free = getNbFreeFrames();
    const int threads = Threads();
    testing::internal::CaptureStdout();
    const int raised = ImpactRaised([&] { ImpactInputClipRun(0, 0, 10, 0, 20, 1); });
    const std::string said = testing::internal::GetCapturedStdout();
    VideoStandard = VIDEO_STANDARD_PAL;
    EXPECT_EQ(raised, 205) << said;
    EXPECT_EQ(pauses, 1) << "no pass runs after the size changed";
    EXPECT_EQ(said.find("too many retries"), std::string::npos) << said;
    EXPECT_EQ(getNbFreeFrames(), free) << "the clip is deleted";
    EXPECT_EQ(VtrEditInProgress, VTR_EDIT_NONE);
    EXPECT_EQ(Threads(), threads) << "no engine thread is left";
}

TEST_F(ImpactCaptureTest, DeviceFaultsEndTheCaptureWithNoClipNoThreadAndNoEditLeft) {
    ASSERT_TRUE(ProgramWindow().ok);
    VtrOutputRetryNumeric.value = 2;
    libio::PartitionManager* pm = getCurrentPartitionManager();
    const libio::KQPartitionTable* pt = pm->getPartitionTable();
    // A disk that is full from the first frame slot on.
    const rlim_t fullFrom = rlim_t(pt->framestart + 10ul * pt->frameblocksize) * GetDiskBlockSize();
    struct Case {
        const char* what;
        const char* request; // to the deck's control socket, or null
        bool fullDisk;
    };
    for (Case c : {Case{"a NAK to the edit commands", "nak 50", false},
                   Case{"the deck silent", "silence 400", false},
                   Case{"the input cable stalling", "stall 100000", false},
                   Case{"a raw block write refused by a full disk", nullptr, true}}) {
        SCOPED_TRACE(c.what);
        const int free = getNbFreeFrames();
        const int threads = Threads();
        if (c.request) {
            ASSERT_EQ(deck->Control(c.request), "ok");
        }
        std::unique_ptr<testsupport::FileSizeLimit> limit;
        if (c.fullDisk) limit = std::make_unique<testsupport::FileSizeLimit>(fullFrom);
        testing::internal::CaptureStdout();
        const int raised = ImpactRaised([&] { ImpactInputClipRun(0, 0, 10, 0, 20, 1); });
        const std::string said = testing::internal::GetCapturedStdout();
        limit.reset();
        if (c.request)
            deck->Control(std::string(c.request).substr(0, std::string(c.request).find(' ')) +
                          " 0");
        EXPECT_GT(raised, 0) << said;
        if (c.fullDisk) {
            EXPECT_EQ(raised, 205);
            EXPECT_NE(said.find("BlockWrite failed"), std::string::npos) << said;
        }
        EXPECT_EQ(getNbFreeFrames(), free) << "the clip is deleted";
        EXPECT_EQ(VtrEditInProgress, VTR_EDIT_NONE);
        EXPECT_EQ(Threads(), threads) << "no engine thread is left";
    }
}

// A stepped clock, moved by the program's waits for the next frame and besides one frame every
// frame time by a thread of the test (the deck's cue needs the clock to move while nothing
// waits on the board). Once the deck plays from the in point the clock is set to jump frames
// at once when the head reaches jumpAt, as a stall of the machine leaves the program behind
// the board.
class SteppedClock {
public:
    SteppedClock(simtest::Deck& deck, int from, int jumpAt, int jump) {
        platform::FrameClock& clock = platform::ProgramFrameClock();
        clock.SetStepped(true);
        thread_ = std::thread([this, &deck, &clock, from, jumpAt, jump] {
            bool armed = false;
            for (int tick = 1; !stop_.load(); ++tick) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                if (tick % 40 == 0) clock.Step(1);
                if (armed) continue;
                const int at = deck.Position();
                if (at >= from && at < jumpAt) {
                    clock.StepWhen(clock.Count() + uint64_t(jumpAt - at), uint64_t(jump));
                    armed = true;
                }
            }
        });
    }
    ~SteppedClock() {
        stop_ = true;
        thread_.join();
        platform::ProgramFrameClock().SetStepped(false);
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST_F(ImpactCaptureTest, AClockJumpTheProgramKeepsUpWithLeavesTheClipExact) {
    ASSERT_TRUE(ProgramWindow().ok);
    constexpr int n = 100, in = 250;
    // 30 frames at once at the capture's frame 60, more than the board's ring of 20 holds: the
    // board takes the deck's frames of every count in turn and the engine drains them as they
    // come, so nothing is lost and no frame lands twice.
    ClipRecord* clip = nullptr;
    testing::internal::CaptureStdout();
    int raised;
    {
        SteppedClock clock(*deck, in, in + 60 + Vtr[VtrCurrent].playDelay, 30);
        raised = ImpactRaised([&] { clip = ImpactInputClipRun(0, 0, 10, 0, n, 1); });
    }
    const std::string said = testing::internal::GetCapturedStdout();
    ASSERT_EQ(raised, -1) << said;
    ASSERT_NE(clip, nullptr);
    ASSERT_EQ(clip->Frames, n);
    for (int k = 0; k < n; ++k)
        EXPECT_EQ(ImpactCodeOfFrame(ClipStoreForTest::Read(clip, k)), in + k) << "frame " << k;
}

TEST_F(ImpactCaptureTest, AnInputThatStallsMidCaptureEndsThePassAndTheNextGoesOnFromTheFramesDone) {
    ASSERT_TRUE(ProgramWindow().ok);
    constexpr int n = 100, in = 250;
    // A pass that got a full ring of frames to disk before it ended is no failed try: even at a
    // retry count of 1 the next pass goes on. One that ends sooner is, and at 1 no clip is left.
    struct Case {
        int stallFrame;
        bool clip;
    };
    for (Case c : {Case{60, true}, Case{1, false}}) {
        SCOPED_TRACE(c.stallFrame);
        VtrOutputRetryNumeric.value = 1;
        const int stallAt = in + c.stallFrame;
        const int free = getNbFreeFrames();
        ClipRecord* clip = nullptr;
        std::atomic<bool> over{false};
        // The deck's picture gone for a few frames once its head passes the stall's frame.
        std::thread staller([&, stallAt] {
            bool cued = false; // the head back before the in point first
            for (int at; !over.load() && !(cued && at >= stallAt);) {
                at = deck->Position();
                cued = cued || at < in;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            if (!over.load()) deck->Control("stall 5");
        });
        testing::internal::CaptureStdout();
        const int raised = ImpactRaised([&] { clip = ImpactInputClipRun(0, 0, 10, 0, n, 1); });
        const std::string said = testing::internal::GetCapturedStdout();
        over = true;
        staller.join();
        if (!c.clip) {
            EXPECT_EQ(raised, 205) << said;
            EXPECT_NE(said.find("InputClip: too many retries\n"), std::string::npos) << said;
            EXPECT_EQ(getNbFreeFrames(), free) << "the clip's frames are given back";
            EXPECT_EQ(VtrEditInProgress, VTR_EDIT_NONE);
            continue;
        }
        ASSERT_EQ(raised, -1) << said;
        ASSERT_NE(clip, nullptr);
        ASSERT_EQ(clip->Frames, n);
        // The second pass starts at the first frame the first did not write.
        const size_t late = said.find("Late frame ");
        ASSERT_NE(late, std::string::npos) << said;
        const int resumed = std::atoi(said.c_str() + late + 11);
        EXPECT_GE(resumed, 50) << said;
        EXPECT_LE(resumed, 62) << said;
        EXPECT_NE(said.find("on attempt 1"), std::string::npos) << said;
        for (int k = 0; k < n; ++k)
            EXPECT_EQ(ImpactCodeOfFrame(ClipStoreForTest::Read(clip, k)), in + k) << "frame " << k;
        short reel, pos;
        if (ReelFindClip(clip, &reel, &pos)) ClipDelete(reel, pos);
    }
}

// Holds the engine's video thread once, at the frame count `at` of its pass, until the board has
// dropped an input frame (its buffer ran full while nobody took from it) or repeated an output
// frame (it ran out of queued frames).
std::atomic<int> holdAt{-1};
template <long VideoBoardCounts::*Count>
void HoldUntilTheBoardGivesUp(int frames) {
    int at = holdAt.load();
    if (frames != at || !holdAt.compare_exchange_strong(at, -1)) return;
    const long before = VideoBoardNow().*Count;
    boardtest::WaitFor([&] { return VideoBoardNow().*Count > before; }, 10);
}

TEST_F(ImpactCaptureTest, AnInputThatOverflowsTheBoardsBufferEndsThePassWithTheFramesItWrote) {
    ASSERT_TRUE(ProgramWindow().ok);
    constexpr int n = 100, in = 250;
    // Held at frame 60, the engine finds the board's 20 frames after it and then the overflow:
    // it takes the 19 a ring one short of full holds (past them a frame may be gone), so the
    // pass ends with 79 frames on disk, more than the capture ring's slots: no failed try even
    // at a retry count of 1, and the next pass starts at frame 80. Held at frame 1, the pass
    // ends with 20, fewer: at a retry count of 1 no clip is left.
    struct Case {
        int holdAt;
        bool clip;
    };
    for (Case c : {Case{60, true}, Case{1, false}}) {
        SCOPED_TRACE(c.holdAt);
        VtrOutputRetryNumeric.value = 1;
        const int free = getNbFreeFrames();
        const int threads = Threads();
        const long dropped = VideoBoardNow().dropped;
        holdAt = c.holdAt;
        ImpactVideoInputHold = HoldUntilTheBoardGivesUp<&VideoBoardCounts::dropped>;
        ClipRecord* clip = nullptr;
        testing::internal::CaptureStdout();
        const int raised = ImpactRaised([&] { clip = ImpactInputClipRun(0, 0, 10, 0, n, 1); });
        const std::string said = testing::internal::GetCapturedStdout();
        ImpactVideoInputHold = nullptr;
        EXPECT_GT(VideoBoardNow().dropped, dropped) << "the board's buffer ran over";
        EXPECT_EQ(Threads(), threads) << "no engine thread is left";
        EXPECT_EQ(VtrEditInProgress, VTR_EDIT_NONE);
        if (!c.clip) {
            EXPECT_EQ(raised, 205) << said;
            EXPECT_NE(said.find("InputClip: too many retries\n"), std::string::npos) << said;
            EXPECT_EQ(said.find("Late frame"), std::string::npos) << said;
            EXPECT_EQ(getNbFreeFrames(), free) << "the clip's frames are given back";
            continue;
        }
        ASSERT_EQ(raised, -1) << said;
        ASSERT_NE(clip, nullptr);
        ASSERT_EQ(clip->Frames, n);
        EXPECT_NE(said.find("Late frame 80 on attempt 1"), std::string::npos) << said;
        for (int k = 0; k < n; ++k)
            EXPECT_EQ(ImpactCodeOfFrame(ClipStoreForTest::Read(clip, k)), in + k) << "frame " << k;
        short reel, pos;
        if (ReelFindClip(clip, &reel, &pos)) ClipDelete(reel, pos);
    }
}

// Held a few frames before, the engine finds several slots free at once and keeps some in hand:
// the board's buffer then runs dry while the engine still has slots it counted earlier.
std::atomic<int> lagAt{-1};
void LagThenHoldUntilARepeat(int frames) {
    int at = lagAt.load();
    if (frames == at && lagAt.compare_exchange_strong(at, -1)) {
        platform::FrameClock& clock = platform::ProgramFrameClock();
        const uint64_t now = clock.Count();
        boardtest::WaitFor([&] { return clock.Count() >= now + 4; });
        return;
    }
    HoldUntilTheBoardGivesUp<&VideoBoardCounts::repeated>(frames);
}

// A 120-frame print whose engine is held at its 30th frame until the board has repeated a
// frame (after a lag at frame lag, or none): the pass counts 30 less the 20 the board held, the
// next pass starts at frame 11 of the clip, and every frame lies on the tape where it belongs.
void PrintHeldUntilTheBoardRepeats(simtest::Deck& deck, int lag) {
    // A small pool: the 4:2:2 ring of a pass holds fewer frames than the print.
    MemoryTotalBuffers = 26;
    MemoryReInit();
    constexpr long raw = 831488; // 720 x 576 x 2 bytes, whole 4,096-byte blocks on the board
    const int e = int(ImpactPlaybackRingSlots(MemoryTotalBuffers, long(FramePageSize), raw));
    constexpr int n = 120, in = 750, held = 30;
    ASSERT_GT(e, held);
    ASSERT_LT(e, n / 2);
    VideoOutputFormat = 9; // SERIAL1
    Vtr[VtrCurrent].recordDelay = 1;
    FrontClipPtr = FrontClipOfCodes(n);
    holdAt = held;
    lagAt = lag;
    ImpactVideoOutputHold = LagThenHoldUntilARepeat;
    // The board has played out what it held once it repeats a frame.
    void (*drained)() = ImpactPlaybackDrainPause;
    ImpactPlaybackDrainPause = [] {
        const long repeated = VideoBoardNow().repeated;
        boardtest::WaitFor([&] { return VideoBoardNow().repeated > repeated; });
    };
    int oh, om, os, of;
    TCFramesToInts(in + n, &oh, &om, &os, &of, VtrFCM);
    testing::internal::CaptureStdout();
    const int raised = ImpactRaised([&] { ImpactOutputClipRun(0, 0, 30, 0, oh, om, os, of); });
    const std::string said = testing::internal::GetCapturedStdout();
    ImpactVideoOutputHold = nullptr;
    ImpactPlaybackDrainPause = drained;
    ASSERT_EQ(raised, -1) << said;
    EXPECT_EQ(holdAt.load(), -1) << "the first pass was held";
    const int counted = held - IMPACT_BOARD_BUFFER_FRAMES;
    EXPECT_NE(said.find("Late frame at " + std::to_string(counted + 1) + " on attempt 1"),
              std::string::npos)
        << said;
    int passes = 0;
    for (size_t at = said.find("Starting a print pass"); at != std::string::npos;
         at = said.find("Starting a print pass", at + 1))
        ++passes;
    EXPECT_EQ(passes, 1 + (n - counted + e - 1) / e) << said;
    for (int k : {0, counted - 1, counted, held, held + 1, counted + e - 1, counted + e, n - 1})
        EXPECT_EQ(TapeCodeAt(deck, in + k), 5000 + k) << "tape frame " << in + k << said;
    EXPECT_EQ(TapeCodeAt(deck, in - 1), in - 1) << "the tape before the edit is untouched";
    EXPECT_EQ(TapeCodeAt(deck, in + n), in + n) << "the tape after the edit is untouched";
    FrontClipPtr = nullptr;
    VideoOutputFormat = 6;
}

TEST_F(ImpactCaptureTest, APrintInPassesGoesOnAfterAnUnderrunFromTheFramesItCounted) {
    ASSERT_TRUE(ProgramWindow().ok);
    PrintHeldUntilTheBoardRepeats(*deck, -1);
}

// The engine held with free slots in hand puts frames after the repeat before it counts again,
// so the count never finds the whole buffer free: the repeat must still end the pass, not leave
// every later frame a place late on the tape.
TEST_F(ImpactCaptureTest, APrintWhoseBoardRepeatsAFrameWithSlotsInHandGoesOnInAnotherPass) {
    ASSERT_TRUE(ProgramWindow().ok);
    PrintHeldUntilTheBoardRepeats(*deck, 29);
}

// The deck's answer to where it is, at the print's sync, slow once: the answer three frames
// before the one the sync starts on comes two frames late, as on a loaded machine, so that the
// next frame event is handled a frame after its tick, when the deck already stands where the
// sync starts. The print must start on the tick the deck is there, not on the older event.
int (*printLocation)(VtrDriver*, int*, int*, int*, int*, int*, uint32_t*, int) = nullptr;
std::atomic<bool> slowPrintAnswerGiven{false};
int SlowBeforeThePrintsSync(VtrDriver* d, int* h, int* m, int* s, int* f, int* field,
                            uint32_t* status, int which) {
    platform::FrameClock& clock = platform::ProgramFrameClock();
    const uint64_t asked = clock.Count();
    const int r = printLocation(d, h, m, s, f, field, status, which);
    if (r != 0 || !VtrEditActive || slowPrintAnswerGiven.load()) return r;
    const int at = TCIntsToFrames(*h, *m, *s, *f, VtrFCM) -
                   TCIntsToFrames(ImpactReferenceTimeCode[0], ImpactReferenceTimeCode[1],
                                  ImpactReferenceTimeCode[2], ImpactReferenceTimeCode[3], VtrFCM) -
                   Vtr[VtrCurrent].recordDelay;
    if (at != -(IMPACT_BOARD_BUFFER_FRAMES + 3)) return r;
    slowPrintAnswerGiven = true;
    boardtest::WaitFor([&] { return clock.Count() >= asked + 2; });
    return r;
}

// A print whose sync handles a frame event a frame late (a slow answer before it): every frame
// of the clip lies on the tape at its place, none a place early.
TEST_F(ImpactCaptureTest, APrintSyncedBehindASlowAnswerLaysEveryFrameAtItsPlace) {
    ASSERT_TRUE(ProgramWindow().ok);
    VideoOutputFormat = 9; // SERIAL1
    Vtr[VtrCurrent].recordDelay = 1;
    constexpr int n = 25, in = 750;
    FrontClipPtr = FrontClipOfCodes(n);
    VtrDriver* driver = Vtr[VtrCurrent].driver;
    ASSERT_NE(driver, nullptr);
    printLocation = driver->LocationRequest;
    slowPrintAnswerGiven = false;
    driver->LocationRequest = SlowBeforeThePrintsSync;
    int oh, om, os, of;
    TCFramesToInts(in + n, &oh, &om, &os, &of, VtrFCM);
    testing::internal::CaptureStdout();
    const int raised = ImpactRaised([&] { ImpactOutputClipRun(0, 0, 30, 0, oh, om, os, of); });
    const std::string said = testing::internal::GetCapturedStdout();
    driver->LocationRequest = printLocation;
    ASSERT_EQ(raised, -1) << said;
    EXPECT_TRUE(slowPrintAnswerGiven.load()) << "the deck's answer was never slow";
    std::vector<int> codes, wanted;
    for (int k = 0; k < n; ++k) {
        codes.push_back(TapeCodeAt(*deck, in + k));
        wanted.push_back(5000 + k);
    }
    EXPECT_EQ(codes, wanted) << said;
    EXPECT_EQ(TapeCodeAt(*deck, in - 1), in - 1) << "the tape before the edit is untouched";
    EXPECT_EQ(TapeCodeAt(*deck, in + n), in + n) << "the tape after the edit is untouched";
    FrontClipPtr = nullptr;
    VideoOutputFormat = 6;
}

// The tape code of a raw frame of the board's input (UYVY, top line first), as the capture's
// check reads it; the frame of count lie (once) is said to come with the code of count + 2.
std::atomic<int> lieAt{-1};
bool lieAlways = false; // the frame of count lie comes with the wrong code every time
int RawFrameCode(const void* uyvy, int width, int) {
    const auto* p = static_cast<const unsigned char*>(uyvy);
    int count =
        sim::TapeCodeRead([&](int x, int y) { return int(p[(size_t(y) * width + x) * 2 + 1]); },
                          sim::TapeCodeX, sim::TapeCodeY);
    if (count < 0) return -1;
    int lie = lieAt.load();
    if (count == lie && (lieAlways || lieAt.compare_exchange_strong(lie, -1))) count += 2;
    int h, m, s, f;
    TCFramesToInts(count, &h, &m, &s, &f, VtrFCM);
    return VtrTimeCodeLabel(h, m, s, f);
}

// The deck's answers to where it is, one of them slow: the answer two frames before the in
// point's comes two frames late, as on a loaded machine, so that at the next frame event the
// deck stands at the in point while the event is of the frame before it, a newer one queued.
int (*realLocation)(VtrDriver*, int*, int*, int*, int*, int*, uint32_t*, int) = nullptr;
std::atomic<bool> slowAnswerGiven{false};
int SlowBeforeTheInPoint(VtrDriver* d, int* h, int* m, int* s, int* f, int* field, uint32_t* status,
                         int which) {
    platform::FrameClock& clock = platform::ProgramFrameClock();
    const uint64_t asked = clock.Count();
    const int r = realLocation(d, h, m, s, f, field, status, which);
    if (r != 0 || !VtrEditActive || slowAnswerGiven.load()) return r;
    const int at = TCIntsToFrames(*h, *m, *s, *f, VtrFCM) -
                   TCIntsToFrames(ImpactReferenceTimeCode[0], ImpactReferenceTimeCode[1],
                                  ImpactReferenceTimeCode[2], ImpactReferenceTimeCode[3], VtrFCM) -
                   Vtr[VtrCurrent].playDelay;
    if (at != -2) return r;
    slowAnswerGiven = true;
    boardtest::WaitFor([&] { return clock.Count() >= asked + 2; });
    return r;
}

// The deck's answers to where it is a frame ahead of the picture on its cable, as an answer
// made late on a loaded machine is: the sync takes the frame before the in point's.
int AheadOfThePicture(VtrDriver* d, int* h, int* m, int* s, int* f, int* field, uint32_t* status,
                      int which) {
    const int r = realLocation(d, h, m, s, f, field, status, which);
    if (r == 0) TCFramesToInts(TCIntsToFrames(*h, *m, *s, *f, VtrFCM) + 1, h, m, s, f, VtrFCM);
    return r;
}

// A capture's sync with frame events piled up behind a slow answer: the clip holds the tape's
// frames from the in point, each once and in order, read from the framestore. A frame whose
// picture comes with another place's code is never kept: the capture ends there in its
// numbered error, the frames before it kept in order; never a clip a frame off, nor one said
// to be whole.
TEST_F(ImpactCaptureTest, EveryFrameOfACaptureIsCheckedAgainstItsPlaceOnTheTape) {
    ASSERT_TRUE(ProgramWindow().ok);
    constexpr int n = 25, in = 250;
    struct Case {
        const char* what;
        bool slowAnswer;
        int lie;             // a tape count whose frame comes with another code, or -1
        bool quiet;          // a caller's capture (EDL capture, tape archives)
        bool always = false; // the frame comes so in every pass
        bool ahead = false;  // the deck's answers a frame ahead of its picture
    };
    for (Case c :
         {Case{"frame events piled up at the sync", true, -1, false},
          Case{"a frame come with another place's code", false, in + 10, false},
          Case{"the first frame come with another place's code: a sync missed, "
               "the next pass syncs again",
               false, in, false},
          Case{"a caller's capture, a frame come with another place's code", false, in + 10, true},
          Case{"the first frame come with another place's code in every pass", false, in, false,
               true},
          Case{"the deck's answers a frame ahead of its picture: the frame before the first "
               "let go",
               false, -1, false, false, true}}) {
        SCOPED_TRACE(c.what);
        const int free = getNbFreeFrames();
        VtrDriver* driver = Vtr[VtrCurrent].driver;
        ASSERT_NE(driver, nullptr);
        realLocation = driver->LocationRequest;
        slowAnswerGiven = !c.slowAnswer;
        if (c.slowAnswer) driver->LocationRequest = SlowBeforeTheInPoint;
        if (c.ahead) driver->LocationRequest = AheadOfThePicture;
        lieAt = c.lie;
        lieAlways = c.always;
        const int retries = VtrOutputRetryNumeric.value;
        if (c.always) VtrOutputRetryNumeric.value = 2;
        ImpactFrameCode = RawFrameCode;
        ClipRecord* clip = nullptr;
        VtrCaptureStatus = -1;
        // The frames of the destination clip each time the reels are kept.
        static std::vector<int> keptWith;
        keptWith.clear();
        ClipHooks.keepDesktop = [] {
            short reel, pos;
            keptWith.push_back(DestinationClipPtr && ReelFindClip(DestinationClipPtr, &reel, &pos)
                                   ? DestinationClipPtr->Frames
                                   : 0);
        };
        testing::internal::CaptureStdout();
        const int raised = ImpactRaised([&] {
            clip = c.quiet ? ImpactCaptureQuietly(0, 0, 10, 0, n, 1)
                           : ImpactInputClipRun(0, 0, 10, 0, n, 1);
        });
        const std::string said = testing::internal::GetCapturedStdout();
        driver->LocationRequest = realLocation;
        ImpactFrameCode = nullptr;
        ClipHooks.keepDesktop = nullptr;
        VtrOutputRetryNumeric.value = retries;
        lieAlways = false;
        EXPECT_TRUE(slowAnswerGiven.load()) << "the deck's answer was never slow";
        if (!c.always) {
            EXPECT_EQ(lieAt.load(), -1) << "no frame came with another code";
        }
        EXPECT_EQ(VtrEditInProgress, VTR_EDIT_NONE);
        // The frames the clip should hold: all, or those before the one refused (none for a
        // caller, who cannot tell a partial clip from a whole one).
        // A sync missed once is tried again; missed in every pass, the capture ends with none.
        const bool missedSync = c.lie == in && !c.always;
        const int kept = c.lie < 0 || missedSync ? n : c.quiet ? 0 : c.lie - in;
        short reel, pos;
        if (c.quiet) {
            EXPECT_EQ(raised, -1) << said;
            EXPECT_EQ(clip, nullptr);
            EXPECT_EQ(VtrCaptureStatus, VTR_CAPTURE_DROPPED);
        } else if (c.lie >= 0 && !missedSync) {
            EXPECT_EQ(raised, 215) << said;
            EXPECT_EQ(clip, nullptr);
            if (kept > 0) clip = DestinationClipPtr;
            EXPECT_EQ(kept > 0, DestinationClipPtr && ReelFindClip(DestinationClipPtr, &reel, &pos))
                << "a clip of the frames kept, and only of them";
        } else {
            ASSERT_EQ(raised, -1) << said;
            EXPECT_EQ(VtrCaptureStatus, VTR_CAPTURE_DONE);
        }
        EXPECT_EQ(getNbFreeFrames(), free - kept) << "the frames not kept are given back";
        // The reels last kept as the clip now stands: a restart after the error brings back
        // what it said.
        if (c.lie >= 0 && !missedSync) {
            ASSERT_FALSE(keptWith.empty());
            EXPECT_EQ(keptWith.back(), kept);
        }
        if (kept == 0) continue;
        ASSERT_NE(clip, nullptr);
        ASSERT_EQ(clip->Frames, kept);
        std::vector<int> codes, wanted;
        for (int k = 0; k < kept; ++k) {
            codes.push_back(ImpactCodeOfFrame(ClipStoreForTest::Read(clip, k)));
            wanted.push_back(in + k);
        }
        EXPECT_EQ(codes, wanted) << said;
        if (c.slowAnswer || c.ahead) {
            // Synced at the in point at once, not refused and synced again in another pass.
            EXPECT_EQ(said.find("Late frame"), std::string::npos) << said;
        }
        if (missedSync) {
            EXPECT_NE(said.find("Late frame 1 on attempt 1"), std::string::npos)
                << "the next pass syncs again on the first frame\n"
                << said;
        }
        if (ReelFindClip(clip, &reel, &pos)) ClipDelete(reel, pos);
    }
}

} // namespace vtrimpacttest
