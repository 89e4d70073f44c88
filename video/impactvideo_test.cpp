// Board 2's path layer on the software board: the input and output locked to a frame
// reference (frames given back, a missed first frame, the exact lock of a 20-frame output and
// a jump past it), an input that overflows, the extra-node limit, the settings and their
// warnings, and settings that build no path at all.
#include "video/impactvideo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/videostandard.h"
#include "platform/videoboardtest.h"
#include "video/enginereport.h"
#include "video/impactboard.h"
#include "video/videosettings.h"

namespace {

using boardtest::BoardTest;
using boardtest::CodeOf;
using boardtest::Luma;
using boardtest::WaitFor;

// A frame reference that plays back a list of positions, the last one repeated.
std::vector<int> positions;
size_t asked = 0;
int Played() {
    const int at = positions[std::min(asked, positions.size() - 1)];
    asked++;
    return at;
}
void Play(std::vector<int> list) {
    positions = std::move(list);
    asked = 0;
}

ImpactVideoIn* NewInput(int frames) {
    return new ImpactVideoIn(nullptr, 0, 0, frames, Played, VL_TIMING_625_CCIR601, VL_SYNC_INTERNAL,
                             -1, VL_MGV_DOMINANCE_F1, VL_FORMAT_DIGITAL_COMPONENT_SERIAL,
                             VL_MGV_NODE_NUMBER_VIDEO_1);
}

using ImpactVideoTest = BoardTest;

TEST_F(ImpactVideoTest, AnInputGivesBackTheFramesBeforeTheReferenceAndTakesTheOneAtIt) {
    sender.Start(VideoBoardCablePath(true, 1));
    Play({-2, -1, 0});
    std::unique_ptr<ImpactVideoIn> in(NewInput(20));
    ASSERT_TRUE(in->Usable());
    EXPECT_EQ(in->GetFrameSize(), 831488);
    // The path that setting the device's controls rebuilt took the first one's place.
    EXPECT_EQ(VideoBoardNow().paths, 1);
    const uint64_t begun = platform::ProgramFrameClock().Count();
    ASSERT_EQ(in->video.BeginTransfer(), 0);
    ASSERT_EQ(in->WaitNextFrame(), 0);
    EXPECT_EQ(in->framesReady, 1);
    EXPECT_EQ(in->syncPending, 0);
    std::vector<unsigned char> frame(size_t(in->GetFrameSize()));
    ASSERT_EQ(in->GetNextFrame(frame.data()), 0);
    // The third frame that arrived, from the cable's count two after the start.
    EXPECT_EQ(Luma(frame.data()), CodeOf(begun + 2));
    EXPECT_EQ(in->framesReady, 0);
    EXPECT_EQ(in->video.EndTransfer(), 0);
}

TEST_F(ImpactVideoTest, AnInputPastTheReferenceAtTheFirstFrameFails) {
    sender.Start(VideoBoardCablePath(true, 1));
    Play({1});
    std::unique_ptr<ImpactVideoIn> in(NewInput(20));
    ASSERT_EQ(in->video.BeginTransfer(), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(in->WaitNextFrame(), -1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("ImpactVideoIn::SyncWithFrameReference failed (missed first frame)"),
              std::string::npos)
        << out;
}

// A position that stands still before the first frame (a deck that does not roll to it), or
// that is not read at all (a deck that does not answer), never reaches it: the wait gives up
// once it has stood so for the time allowed, saying what the deck did, rather than wait for
// ever. A position that moves is waited on.
TEST_F(ImpactVideoTest, AWaitForTheFirstFrameGivesUpOnADeckThatStandsStillOrDoesNotAnswer) {
    sender.Start(VideoBoardCablePath(true, 1));
    const double allowed = ImpactDeckStillSeconds;
    ImpactDeckStillSeconds = 0.3;
    struct Case {
        const char* deck;
        std::vector<int> positions;
        const char* said; // null: it syncs
    } cases[] = {
        {"stands before the first frame", {-40}, "the deck stands at -40 frames from the first"},
        {"does not answer", {IMPACT_FRAME_REF_NONE}, "the deck gives no position"},
        {"rolls, then stops", {-6, -5, -4}, "the deck stands at -4 frames from the first"},
        {"rolls, then answers no more", {-6, -5, IMPACT_FRAME_REF_NONE},
         "the deck stands at -5 frames from the first"},
        {"rolls to it", {-3, -2, -1, 0}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deck);
        Play(c.positions);
        std::unique_ptr<ImpactVideoIn> in(NewInput(20));
        ASSERT_EQ(in->video.BeginTransfer(), 0);
        std::atomic<bool> done{false};
        std::thread watchdog([&] {
            for (int i = 0; i < 3000 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (done) return;
            std::fprintf(stderr, "the wait for the first frame still goes on after 30 s\n");
            std::_Exit(1);
        });
        testing::internal::CaptureStdout();
        const int waited = in->WaitNextFrame();
        const std::string out = testing::internal::GetCapturedStdout();
        done = true;
        watchdog.join();
        if (c.said) {
            EXPECT_EQ(waited, -1);
            EXPECT_NE(out.find(c.said), std::string::npos) << out;
        } else {
            EXPECT_EQ(waited, 0) << out;
        }
        EXPECT_EQ(in->video.EndTransfer(), 0);
    }
    ImpactDeckStillSeconds = allowed;
}

// A ring one short of full may already have lost a frame (the board drops the one that finds
// no room while the engine copies another out, with no event the engine selects), so the frames
// counted up to there are delivered and the wait fails after them, never taking one from past a
// frame the board may have dropped.
TEST_F(ImpactVideoTest, AFiveFrameInputOverflowsDeliversItsFramesThenFails) {
    sender.Start(VideoBoardCablePath(true, 1));
    Play({0});
    std::unique_ptr<ImpactVideoIn> in(NewInput(5));
    ASSERT_EQ(in->video.BeginTransfer(), 0);
    std::vector<unsigned char> frame(size_t(in->GetFrameSize()));
    ASSERT_EQ(in->WaitNextFrame(), 0);
    ASSERT_EQ(in->GetNextFrame(frame.data()), 0);
    // Five frames arrive while nobody takes any.
    platform::ProgramFrameClock().Step(5);
    ASSERT_TRUE(WaitFor([&] { return vlPending(in->video.server) == 5; }));
    ASSERT_EQ(in->WaitNextFrame(), 0);
    EXPECT_EQ(in->framesReady, 4);
    EXPECT_EQ(in->overflow, 1);
    for (int i = 0; i < 4; i++) {
        ASSERT_EQ(in->WaitNextFrame(), 0) << i;
        ASSERT_EQ(in->GetNextFrame(frame.data()), 0) << i;
    }
    EXPECT_EQ(in->WaitNextFrame(), -1);
    EXPECT_EQ(in->GetNextFrame(frame.data()), -1);
}

class ImpactOutputTest : public BoardTest {
protected:
    std::unique_ptr<ImpactVideoOut> NewOutput(int frames) {
        preroll.assign(831488, 0);
        return std::make_unique<ImpactVideoOut>(
            nullptr, 0, 0, frames, Played, preroll.data(), VL_TIMING_625_CCIR601, VL_SYNC_INTERNAL,
            -1, VL_MGV_DOMINANCE_F1, VL_FORMAT_DIGITAL_COMPONENT_SERIAL,
            VL_MGV_NODE_NUMBER_VIDEO_1);
    }
    std::vector<unsigned char> preroll;
};

TEST_F(ImpactOutputTest, TwentyFramesLockExactlyTwentyOneAheadAndAJumpPastItFails) {
    std::vector<int> toLock;
    for (int at = -30; at <= -21; at++)
        toLock.push_back(at);
    const struct {
        std::vector<int> positions;
        int result;
        const char* line;
    } cases[] = {
        {toLock, 0, nullptr},
        {{-22, -20},
         -1,
         "ImpactVideoOut::SyncWithFrameReference failed (missed first frame, -20, -21)"},
    };
    for (const auto& c : cases) {
        Play(c.positions);
        auto out = NewOutput(20);
        ASSERT_TRUE(out->Usable());
        EXPECT_EQ(out->numFreeFrames, 0); // every buffer frame holds the preroll frame
        ASSERT_EQ(out->video.BeginTransfer(), 0);
        testing::internal::CaptureStdout();
        EXPECT_EQ(out->WaitNextFrame(), c.result);
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_EQ(asked, c.positions.size());
        if (c.result == 0) {
            EXPECT_EQ(out->syncPending, 0);
            EXPECT_EQ(out->numFreeFrames, 1);
        } else {
            EXPECT_NE(said.find(c.line), std::string::npos) << said;
        }
        out->video.EndTransfer();
    }
}

TEST_F(ImpactOutputTest, AnOutputWhoseQueuedFramesAllLeftFailsItsWait) {
    Play({-3});
    auto out = NewOutput(2);
    ASSERT_EQ(out->video.BeginTransfer(), 0);
    ASSERT_EQ(out->WaitNextFrame(), 0); // locked at once: 2 + 1 ahead
    ASSERT_EQ(out->PutNextFrame(preroll.data()), 0);
    EXPECT_EQ(out->numFreeFrames, 0);
    // Both queued frames leave before the next one is given: the board has none left.
    platform::ProgramFrameClock().Step(2);
    ASSERT_TRUE(WaitFor([&] { return vlPending(out->video.server) == 2; }));
    EXPECT_EQ(out->WaitNextFrame(), -1);
}

// A tick that finds nothing queued sends the last frame again with an event the engine does not
// select, and every frame after it reaches the tape one place late. The output must see it
// whenever it happens: with free slots still in hand from an earlier count, or between the wait
// and the put that follows it (the count then finds one frame still queued).
TEST_F(ImpactOutputTest, AFrameRepeatedWhileQueuedFramesRemainFailsTheNextWait) {
    struct Step {
        char op;         // 'W' a wait that gives a frame, 'P' a put, 'S' the clock moved
        int ticks = 0;   // S: frames the clock moves
        int events = 0;  // S: events then pending (repeats have none)
        int repeats = 0; // S: output ticks that then found nothing queued
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"free slots counted earlier", {{'P'}, {'S', 2, 2, 0}, {'W'}, {'P'}, {'S', 4, 3, 1}}},
        {"a repeat between a wait and its put",
         {{'W'}, {'S', 4, 3, 1}, {'P'}, {'W'}, {'P'}, {'S', 1, 1, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Play({-5});
        auto out = NewOutput(4);
        ASSERT_EQ(out->video.BeginTransfer(), 0);
        ASSERT_EQ(out->WaitNextFrame(), 0); // locked at the first event: 4 + 1 ahead
        for (const Step& s : c.steps) {
            if (s.op == 'W') {
                ASSERT_EQ(out->WaitNextFrame(), 0);
            } else if (s.op == 'P') {
                ASSERT_EQ(out->PutNextFrame(preroll.data()), 0);
            } else {
                const long repeated = VideoBoardNow().repeated;
                platform::ProgramFrameClock().Step(uint64_t(s.ticks));
                ASSERT_TRUE(WaitFor([&] {
                    return vlPending(out->video.server) == s.events &&
                           VideoBoardNow().repeated == repeated + s.repeats;
                }));
            }
        }
        testing::internal::CaptureStdout();
        const int waited = out->WaitNextFrame();
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_EQ(waited, -1) << said;
        out->video.EndTransfer();
    }
}

TEST_F(ImpactVideoTest, ANineteenthExtraNodeIsRefused) {
    ImpactVideo v;
    for (int i = 0; i < ImpactVideo::kMaxExtNodes; i++)
        EXPECT_GE(v.SetupExtNode(VL_DRN, VL_VIDEO, VL_MGV_NODE_NUMBER_VIDEO_1), 0) << i;
    EXPECT_EQ(v.SetupExtNode(VL_DRN, VL_VIDEO, VL_MGV_NODE_NUMBER_VIDEO_1), -1);
    EXPECT_EQ(v.numExtNodes, ImpactVideo::kMaxExtNodes);
}

TEST(ImpactSettings, SettingsMapToBoardValuesWithAWarningForWhatTheBoardDoesNotKnow) {
    const struct {
        int (*map)(int);
        int setting, value;
        const char* warning;
    } cases[] = {
        {ImpactStandardTiming, 1, 2, nullptr},
        {ImpactStandardTiming, 0, 3, nullptr},
        {ImpactStandardTiming, 2, -1, "Bad video standard."},
        {ImpactSyncMode, 0, 0, nullptr},
        {ImpactSyncMode, 3, 2, nullptr},
        {ImpactSyncMode, 4, -1, "Bad video sync."},
        {ImpactSyncSource, 0, -1, nullptr},
        {ImpactSyncSource, 1, 1, nullptr},
        {ImpactSyncSource, 2, 3, nullptr},
        {ImpactSyncSource, 3, 2, nullptr},
        {ImpactSyncSource, 5, -1, "Bad video sync source."},
        {ImpactDominance, 1, 1, nullptr},
        {ImpactDominance, 2, -1, "Bad video field dominance."},
        {ImpactFormat, 9, 8, nullptr},
        {ImpactFormat, 10, 8, nullptr},
        {ImpactFormat, 6, -1, "Bad video format."},
        {ImpactNodeNumber, 10, 1, nullptr},
        {ImpactNodeNumber, 11, -1, "Bad video format."},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.map(c.setting), c.value) << c.setting;
        const std::string said = testing::internal::GetCapturedStdout();
        if (c.warning)
            EXPECT_NE(said.find(std::string("warning:  ") + c.warning), std::string::npos) << said;
        else
            EXPECT_EQ(said, "") << c.setting;
    }
}

TEST_F(ImpactVideoTest, SettingsTheBoardCannotUseBuildNoPath) {
    const int formats[] = {6, 11}; // PARALLEL1, SERIALDUAL
    for (int format : formats) {
        VideoInputFormat = format;
        testing::internal::CaptureStdout();
        const ImpactSettings s = ImpactInputSettings();
        ImpactVideoIn in(nullptr, 0, 0, 20, Played, s.timing, s.sync, s.syncSource, s.dominance,
                         s.format, s.nodeNumber);
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(s.Usable());
        EXPECT_FALSE(in.Usable());
        EXPECT_NE(said.find("Bad video format."), std::string::npos) << said;
        EXPECT_EQ(VideoBoardNow().paths, 0) << format;
        EXPECT_EQ(in.WaitNextFrame(), -1);
    }
    VideoInputFormat = 9;
    VideoFieldDominance = 2;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ImpactInputSettings().Usable());
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Bad video field dominance."),
              std::string::npos);
    VideoFieldDominance = 0;
    VideoInputFormat = 6;
}

} // namespace

namespace {

TEST(ImpactBoard, OnlyTheExactUpperCaseWordMakesSeriousErrorsAbort) {
    const struct {
        const char* value;
        int aborts;
    } cases[] = {{"abort", 0}, {"Abort", 0}, {"ABORT ", 0}, {"ABORT", 1}};
    for (const auto& c : cases) {
        libimpactSeriousErrorsAbort = 0;
        setenv("LIBIMPACT_SERIOUS_ERROR_DEBUG", c.value, 1);
        testing::internal::CaptureStdout();
        InitVideoImpact(1);
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_EQ(libimpactSeriousErrorsAbort.load(), c.aborts) << c.value;
        EXPECT_EQ(said.find("Serious errors will abort.") != std::string::npos, c.aborts == 1)
            << said;
    }
    unsetenv("LIBIMPACT_SERIOUS_ERROR_DEBUG");
    libimpactSeriousErrorsAbort = 0;
}

TEST(ImpactBoard, ScreenOutputWaitsForTheVideoArea) {
    VideoBufferX = VideoBufferY = 0;
    VideoImpactVideoOutput(IMPACT_ON);
    EXPECT_EQ(VideoImpactScreenOutputPath(), nullptr);
    EXPECT_EQ(VideoImpactLastMode(), IMPACT_OFF);
    EXPECT_EQ(VideoBoardNow().paths, 0);
}

} // namespace
