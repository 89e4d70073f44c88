// Step-and-grab capture through the packet recorder against the simulated deck: the deck's
// output cabled to the recorder's input, the recorder's output read as the live-video area, all
// on one stepped frame clock. The chunks the recorder is told to record, the clip's frames against
// the tape's pixel codes, the start that is out of reach, and the recorder's faults, each ending
// with the frames grabbed kept and nothing left running.
#include "base/clock.h"
#include "base/error.h"
#include "base/message.h"
#include "base/settings.h"
#include "base/videostandard.h"
#include "framestore/framerefs.h"
#include "framestore/storage.h"
#include "platform/frameclock.h"
#include "platform/videocable.h"
#include "reels/clipstoretest.h"
#include "reels/reels.h"
#include "reels/roles.h"
#include "sim/capturetest.h"
#include "sim/ddrtest.h"
#include "sim/decktest.h"
#include "sim/tapecode.h"
#include "tasks/mptest.h"
#include "video/ddr.h"
#include "video/videosettings.h"
#include "video/vtr.h"
#include "video/vtrcapture.h"
#include "video/vtrtimecode.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

platform::FrameClock* GrabClock = nullptr;
platform::VideoCable* GrabInput = nullptr; // the recorder's output: board 0's input
simtest::DeckSide* GrabRecorder = nullptr;
const char* GrabFault = nullptr; // a recorder fault sent at the third frame grabbed
int GrabReads = 0;

// The microsecond clock of the capture, moving with the stepped frame clock: the first read at
// a count is that frame's time, each further read at the same count a millisecond later, and
// the read that reaches the next frame's time steps the frame clock there. So the capture's
// timed wait for the deck's start point (a loop on the microsecond clock from the count at
// which it read the deck's place) ends at the count of that frame, and the recorder is told
// to record then, however late the machine's load makes each process.
constexpr int64_t kGrabUsecPerFrame = 40000;
uint64_t GrabUsecCount = ~uint64_t(0);
int64_t GrabUsecWithin = 0;
int64_t GrabUsecRead() {
    const uint64_t count = GrabClock->Count();
    if (count != GrabUsecCount) {
        GrabUsecCount = count;
        GrabUsecWithin = 0;
    } else if ((GrabUsecWithin += 1000) >= kGrabUsecPerFrame) {
        GrabClock->Step(1);
        GrabUsecCount = count + 1;
        GrabUsecWithin = 0;
    }
    return int64_t(GrabUsecCount) * kGrabUsecPerFrame + GrabUsecWithin;
}

// The live-video area: the tape frame's pixel code on the recorder's output, in the first word.
void ReadRecorderOutput(int, int, int, int, void* buffer) {
    std::vector<unsigned char> uyvy(GrabInput->FrameBytes());
    uint64_t stamp = 0;
    int code = -1;
    if (GrabInput->ReceiveAtOrBefore(~uint64_t(0) >> 1, uyvy.data(), &stamp)) {
        const int width = GrabInput->Width();
        const sim::TapeLuma luma = [&](int x, int y) {
            return int(uyvy[(size_t(y) * width + x) * 2 + 1]);
        };
        int x = -1, y = -1;
        code = sim::TapeCodeFind(luma, width, GrabInput->Height(), &x, &y);
    }
    std::memset(buffer, 0, FrameBufferSize);
    std::memcpy(buffer, &code, sizeof code);
    if (GrabFault && ++GrabReads == 3) {
        GrabRecorder->Ask(GrabFault);
        GrabFault = nullptr;
    }
}

class StepGrabTest : public ::testing::Test {
protected:
    void SetUp() override {
        simtest::ResetVtrsForPal();
        const std::string clockFile = (dir.path() / "frameclock").string();
        const std::string deckOut = (dir.path() / "deck.out").string();
        const std::string recorderOut = (dir.path() / "recorder.out").string();
        std::string why;
        ASSERT_TRUE(clock.Open(clockFile, &why)) << why;
        clock.SetRate(25);
        clock.SetStepped(true);
        deck = std::make_unique<simtest::Deck>(
            std::vector<std::string>{"--standard", "pal", "--start", "0", "--length", "3000",
                                     "--at", "0", "--clock", clockFile, "--video-out", deckOut});
        ASSERT_TRUE(deck->ready());
        recorder = std::make_unique<simtest::DeckSide>(
            "a60", 749,
            std::vector<std::string>{"--clock", clockFile, "--video-in", deckOut, "--video-out",
                                     recorderOut});
        ASSERT_TRUE(recorder->ready());
        ASSERT_TRUE(input.Open(recorderOut, sim::TapeFrameWidth, sim::TapeFrameHeight(true), &why))
            << why;
        GrabClock = &clock;
        GrabInput = &input;
        GrabRecorder = recorder.get();
        GrabFault = nullptr;
        ASSERT_NE(simtest::OpenVtrOn(*deck, "LTC"), nullptr);
        simtest::CaptureSettings();
        // The recorder records the frame on its input when told: the deck's head frame then.
        Vtr[VtrCurrent].playDelay = 0;
        testing::internal::CaptureStdout();
        simtest::DdrConfigure({"Ddr A60, " + recorder->link() + ", 0, 1, 1"});
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(DdrValid());
        DdrRecordMin.value = 0;
        DdrRecordMax.value = 25;
        VideoDisplay.frameCount = [] { return unsigned(GrabClock->Count()); };
        VideoDisplay.waitFrame = [] { return unsigned(GrabClock->WaitNext()); };
        GrabUsecCount = ~uint64_t(0);
        ClockUsecSource = GrabUsecRead;
        VtrFrameHooks = {};
        VtrFrameHooks.readArea = ReadRecorderOutput;
        // Each look at the pen, once a poll of the deck's waits that do not wait for a frame (the
        // cue), is a frame later: a real poll takes its time, and on the stepped clock the deck
        // moves only when the clock does. The pen itself is never down.
        VtrHooks.penDown = [] {
            GrabClock->Step(1);
            return 0;
        };
        RoleSet(ROLE_DESTINATION, 0, -1, 0);
        VtrGroupSetFrames(VtrRecIn, 250);
        VtrGroupSetFrames(VtrRecOut, 310);
        freeBefore = getNbFreeFrames();
    }
    void TearDown() override {
        if (HasFailure()) std::printf("recorder log:\n%s\n", recorder->log().c_str());
        DdrResetDefinitions();
        simtest::CloseCaptureVtr();
        ClockUsecSource = nullptr;
        VtrHooks.penDown = nullptr;
        GrabClock = nullptr;
        GrabInput = nullptr;
        GrabRecorder = nullptr;
    }
    // The frame counts of the recordings the recorder was told to make.
    std::vector<int> Recordings() const {
        std::vector<int> counts;
        for (const std::string& p : recorder->Received(0)) {
            const size_t at = p.find(" 14 ");
            if (at == std::string::npos || (at - 2) % 12 != 0) continue;
            counts.push_back((std::stoi(p.substr(at + 4, 2), nullptr, 16) +
                              256 * std::stoi(p.substr(at + 7, 2), nullptr, 16)) /
                             2);
        }
        return counts;
    }
    void ExpectCleanEnd(int kept) { simtest::ExpectCaptureEnd(freeBefore, kept); }

    testsupport::TempDir dir;
    ClipStoreForTest store{250};
    MpSession mp{2};
    platform::FrameClock clock;
    platform::VideoCable input;
    std::unique_ptr<simtest::Deck> deck;
    std::unique_ptr<simtest::DeckSide> recorder;
    int freeBefore = 0;
};

TEST_F(StepGrabTest, SixtyFramesGoInChunksOfTheRecordersRangeEachTheTapesFrame) {
    VtrInputEditA60();
    EXPECT_EQ(Recordings(), (std::vector<int>{25, 25, 10}));
    ASSERT_EQ(Clip[0].size(), 1u);
    const ClipRecord* c = Clip[0][0];
    ASSERT_EQ(c->Frames, 60);
    const uint8_t* tc = c->table[0].tc;
    EXPECT_EQ(TCIntsToFrames(tc[0], tc[1], tc[2], tc[3], VtrFCM), 250);
    for (int k = 0; k < 60; ++k)
        EXPECT_EQ(simtest::CapturedCode(c, k), 250 + k) << "frame " << k;
    ExpectCleanEnd(60);
    EXPECT_EQ(recorder->state().input, 2) << "the recorder shows its input again";
}

// The deck not between one frame and the preroll before the start point when the recording is
// to be timed: 207, and the recovery of the recorder's capture leaves no clip, the deck and the
// recorder stopped and the recorder on its input.
TEST_F(StepGrabTest, AStartOutOfThePrerollsReachIs207) {
    VtrPreRollNumeric.value = 10; // the deck is 15 frames before the start when it is timed
    EXPECT_EQ(simtest::RaisedAndRecovered([] { VtrInputEditA60(); }), 207);
    EXPECT_TRUE(Clip[0].empty());
    ExpectCleanEnd(0);
    const simtest::DeckSide::State s = recorder->state();
    EXPECT_EQ(s.input, 2);
    EXPECT_EQ(s.playing, 0);
}

// A recorder fault sent once the third frame is grabbed, and the error it must end in
// (-1: the line's own, not checked).
struct GrabFaultRow {
    const char* fault;
    int error;
};

// Each fault ends the capture in the recorder's error with the frames grabbed and written kept,
// in order from the in point, none twice, and nothing left running.
class StepGrabTestWithFaults : public StepGrabTest {
protected:
    void Run(const std::vector<GrabFaultRow>& rows) {
        // The faults come at the third frame grabbed: a chunk of 8 frames is enough, and the
        // deck need not play a whole second of tape onto the recorder before each row's grab.
        DdrRecordMax.value = 8;
        int kept = 0;
        for (const GrabFaultRow& t : rows) {
            RoleSet(ROLE_DESTINATION, 0, -1, 0);
            const size_t clips = Clip[0].size();
            GrabFault = t.fault;
            GrabReads = 0;
            const int error = simtest::RaisedAndRecovered([] { VtrInputEditA60(); });
            EXPECT_GT(error, -1) << t.fault;
            if (t.error >= 0) {
                EXPECT_EQ(error, t.error) << t.fault;
                const std::string text = ErrorLastText();
                EXPECT_NE(text.find(recorder->link()), std::string::npos)
                    << t.fault << ": " << text;
                EXPECT_NE(text.find("stands at frame 2 and not at 3"), std::string::npos)
                    << t.fault << ": " << text;
            }
            recorder->Ask("clear");
            ASSERT_EQ(Clip[0].size(), clips + 1) << t.fault;
            const ClipRecord* c = Clip[0].back();
            EXPECT_GT(c->Frames, 0) << t.fault;
            EXPECT_LT(c->Frames, 8) << t.fault;
            for (int k = 0; k < c->Frames; ++k)
                EXPECT_EQ(simtest::CapturedCode(c, k), 250 + k) << t.fault << " frame " << k;
            kept += c->Frames;
            ExpectCleanEnd(kept);
        }
    }
};

// The recorder's line failing once the first frames are grabbed: silent, a reply cut short,
// dropped (last: the line stays gone).
TEST_F(StepGrabTestWithFaults, ARecorderFaultKeepsTheFramesGrabbed) {
    Run({{"line-silence 0", -1}, {"line-short 0", -1}, {"line-drop 0", -1}});
}

// The recorder refusing a step or the position request after it, with its empty reply, as it
// answers a packet it does not know: said as the recorder's refusal with where it stands, and
// no frame grabbed twice.
TEST_F(StepGrabTestWithFaults, ARefusedStepIsSaidAndKeepsTheFramesGrabbed) {
    Run({{"line-refuse 0", 221}, {"line-refuse 1", 221}});
}

} // namespace
