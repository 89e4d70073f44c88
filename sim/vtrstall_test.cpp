// A capture whose board-0 input stalls: the simulated deck on a stepped frame clock sends its
// tape on a video cable, each frame with its timecode, through a fault injector on the cable to
// the board's input; the board here shows the input's frame of the retrace before (a frame that
// does not come leaves the one before on show, with its code), and the capture checks every
// picture's code against its place. Ten frames withheld in the middle end the capture in a
// numbered error with the frames before the stall kept in order, never "finished" over the
// frame shown again.
#include "base/error.h"
#include "base/message.h"
#include "base/videostandard.h"
#include "clip/timecode.h"
#include "frames/framesinit.h"
#include "framestore/storage.h"
#include "platform/frameclock.h"
#include "platform/videocable.h"
#include "reels/clipstoretest.h"
#include "reels/reels.h"
#include "reels/roles.h"
#include "sim/cableinjector.h"
#include "sim/capturetest.h"
#include "sim/decktest.h"
#include "sim/tapecode.h"
#include "tasks/mptest.h"
#include "video/videosettings.h"
#include "video/vtr.h"
#include "video/vtrcapture.h"
#include "video/vtrtimecode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Board 0 without a window: the frame of the retrace before, its stamp and code in the first
// words of what the capture reads.
struct StallBoard {
    platform::FrameClock clock;
    platform::VideoCable fromDeck;
    std::vector<unsigned char> uyvy;
    int code = -1;
    uint64_t stamp = 0;
};
StallBoard* Board = nullptr;
sim::CableInjector* TheCable = nullptr;
int StallAt = -1; // the capture count at which the input stalls for ten frames

class StallTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string run = (store.home.path() / "run").string();
        const std::string clockPath = run + "/clock", out = run + "/deck.out",
                          input = run + "/board0.in";
        std::string why;
        ASSERT_TRUE(board.clock.Open(clockPath, &why)) << why;
        board.clock.SetRate(25);
        board.clock.SetStepped(true);
        simtest::ResetVtrsForPal();
        deck = std::make_unique<simtest::Deck>(
            std::vector<std::string>{"--standard", "pal", "--start", "0", "--length", "3000",
                                     "--at", "0", "--clock", clockPath, "--video-out", out});
        ASSERT_TRUE(deck->ready());
        const int height = sim::TapeFrameHeight(true);
        ASSERT_TRUE(cable.Start(out, input, sim::TapeFrameWidth, height, &why)) << why;
        ASSERT_TRUE(board.fromDeck.Open(input, sim::TapeFrameWidth, height, &why)) << why;
        board.uyvy.assign(board.fromDeck.FrameBytes(), 0);
        Board = &board;
        TheCable = &cable;
        StallAt = -1;
        ASSERT_NE(simtest::OpenVtrOn(*deck, "LTC"), nullptr);
        simtest::CaptureSettings();
        // The deck's timing on the stepped clock: a time reply names the frame at the head, the
        // output carries it at the same count, the area shows it a retrace later.
        Vtr[VtrCurrent].playDelay = -1;
        VideoDisplay.frameCount = [] { return unsigned(Board->clock.Count()); };
        VideoDisplay.waitFrame = [] { return unsigned(Board->clock.WaitNext()); };
        VideoDisplay.liveRefresh = [] {
            StallBoard& b = *Board;
            const uint64_t count = b.clock.WaitNext();
            // The deck deals with each count in turn; one that sends nothing is waited for a
            // little, and the frame before stays on show.
            b.fromDeck.WaitForStamp(count - 1, 0.2);
            b.fromDeck.ReceiveAtOrBefore(count - 1, b.uyvy.data(), &b.stamp, &b.code);
        };
        VtrFrameHooks = {};
        // The frame's first word: the tape count its label names.
        VtrFrameHooks.readArea = [](int, int, int, int, void* buffer) {
            const int l = Board->code;
            const int count =
                TCIntsToFrames(l >> 24, l >> 16 & 0xff, l >> 8 & 0xff, l & 0xff, FCM_25);
            std::memset(buffer, 0, FrameBufferSize);
            std::memcpy(buffer, &count, sizeof count);
        };
        VtrFrameHooks.areaCode = [] { return Board->code; };
        VtrFrameHooks.scissorVideo = [](int) {};
        // The pen is never down; its reading is where the stall is made, at the frame asked.
        VtrHooks.penDown = [] {
            if (StallAt >= 0 && VtrEditActive && VtrCaptureCount == StallAt) {
                StallAt = -1;
                TheCable->Stall(10);
            }
            return 0;
        };
        VtrHooks.editError = [](int) { VtrError(); };
        // The waits on the deck show live video, a frame of the clock each.
        VtrHooks.liveVideoBoth = [] { VideoGrabFrame(); };
        RoleSet(ROLE_DESTINATION, 0, -1, 0);
    }
    void TearDown() override {
        VtrHooks.penDown = nullptr;
        VtrHooks.editError = nullptr;
        VtrHooks.liveVideoBoth = nullptr;
        simtest::CloseCaptureVtr();
        cable.Stop();
        Board = nullptr;
        TheCable = nullptr;
    }

    ClipStoreForTest store{200};
    MpSession mp{2};
    StallBoard board;
    std::unique_ptr<simtest::Deck> deck;
    sim::CableInjector cable;
};

TEST_F(StallTest, ACaptureWithoutAStallHoldsEveryTapeFrameInPlace) {
    const int freeBefore = getNbFreeFrames();
    ClipRecord* c = VtrCapture(0, 0, 10, 0, 60, 1);
    ASSERT_NE(c, nullptr) << VtrCaptureStatus;
    EXPECT_EQ(VtrCaptureStatus, VTR_CAPTURE_DONE);
    ASSERT_EQ(c->Frames, 60);
    for (int k = 0; k < 60; ++k)
        EXPECT_EQ(simtest::CapturedCode(c, k), 250 + k) << "frame " << k;
    simtest::ExpectCaptureEnd(freeBefore, 60);
}

TEST_F(StallTest, AStalledInputEndsTheCaptureKeepingTheFramesBeforeIt) {
    const int freeBefore = getNbFreeFrames();
    // Tape frames 289 to 298 do not come: 288 would be shown in their places.
    StallAt = 39;
    MessageBuffer[0] = 0;
    testing::internal::CaptureStdout();
    const int raised = simtest::RaisedAndRecovered([] { InputCLip(0, 0, 10, 0, 100, 1, 0); });
    testing::internal::GetCapturedStdout();
    const std::string text = ErrorLastText();
    EXPECT_EQ(raised, 215) << text;
    EXPECT_NE(text.find("stalled"), std::string::npos) << text;
    EXPECT_STRNE(MessageBuffer, MessageText(454));
    ASSERT_EQ(Clip[0].size(), 1u);
    const ClipRecord* c = Clip[0][0];
    // The frames before the stall (the stall begins at the deck's next frame, a frame or so
    // after the request), each in its place, the clip's length saying how many.
    const int kept = c->Frames;
    EXPECT_GE(kept, 39);
    EXPECT_LE(kept, 42);
    for (int k = 0; k < kept; ++k)
        EXPECT_EQ(simtest::CapturedCode(c, k), 250 + k) << "frame " << k;
    int h, m, sec, f;
    TCFramesToInts(250 + kept, &h, &m, &sec, &f, FCM_25);
    char due[16];
    std::snprintf(due, sizeof due, "%02d:%02d:%02d:%02d", h, m, sec, f);
    EXPECT_NE(text.find(std::string("not ") + due), std::string::npos) << "the frame due: " << text;
    EXPECT_NE(text.find(std::to_string(kept) + " frames kept"), std::string::npos) << text;
    simtest::ExpectCaptureEnd(freeBefore, kept);

    // The programmatic capture leaves nothing, its status saying frames were lost.
    RoleSet(ROLE_DESTINATION, 0, -1, 0);
    StallAt = 20;
    EXPECT_EQ(VtrCapture(0, 0, 10, 0, 60, 1), nullptr);
    EXPECT_EQ(VtrCaptureStatus, VTR_CAPTURE_DROPPED);
    simtest::ExpectCaptureEnd(freeBefore, kept);
}

} // namespace
