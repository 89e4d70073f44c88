// The subsystems' sizes and verdicts: the pool's carving into rings, the playback pass's length,
// the capture and playback assessments, and a playback refused for want of buffers whose
// following calls fail cleanly.
#include "frames/memory.h"
#include "video/enginepipe.h"
#include "video/enginestream.h"

#include <gtest/gtest.h>

namespace {

// Checks the pure sizing and verdict functions against hand-worked numbers, then drives one
// refused playback through its calls. The first two tests fix how buffers become ring slots and
// how long a pass is, the third fixes which endings ask for a retry. The last one changes the
// global buffer count, so it puts the old value back at the end.
TEST(EnginePipe, ThePoolIsCarvedIntoRingsOfAboutTheSameFrames) {
    EXPECT_EQ(ImpactCaptureRingSlots(40, 1000000, 500000), 80);
    const ImpactPostProcessCarving k = ImpactPostProcessCarve(40, 1000000, 500000, 250000);
    EXPECT_EQ(k.N, 11);
    EXPECT_EQ(k.c, 5);
    EXPECT_EQ(k.rawSlots, 22);   // from buffer 0
    EXPECT_EQ(k.rgbSlots, 24);   // from buffer 11
    EXPECT_EQ(k.proxySlots, 20); // from buffer 35
    // The board's real sizes: a raw frame of 831,488 bytes in 1,245,184-byte buffers.
    const ImpactPostProcessCarving real = ImpactPostProcessCarve(64, 1245184, 831488, 40960);
    EXPECT_GT(real.rawSlots, 0);
    EXPECT_GT(real.rgbSlots, 0);
    EXPECT_GT(real.proxySlots, 0);
    // Counts one whole buffer for each rgb slot, as in the first case, where 11 + 24 + 5 makes 40.
    EXPECT_LE(real.N + real.c + real.rgbSlots, 64);
}

TEST(EnginePipe, APlaybackPassPlaysWhatTheFourTwoTwoRingHolds) {
    struct Case {
        long M, F, s, asked;
        long slots, plays;
    };
    // At two frames a buffer, 28 slots are 14 buffers and 74 are 37, three fewer than given each
    // time.
    for (Case c : {Case{17, 1000000, 500000, 100, 28, 28}, Case{17, 1000000, 500000, 10, 28, 10},
                   Case{40, 1000000, 500000, 100, 74, 74}, Case{16, 1000000, 500000, 100, -1, 0}}) {
        SCOPED_TRACE(c.M);
        const long e = ImpactPlaybackRingSlots(c.M, c.F, c.s);
        EXPECT_EQ(e, c.slots);
        // The -1 is turned into 0 first, since the minimum of 100 and -1 would be -1.
        EXPECT_EQ(e < 0 ? 0 : std::min(c.asked, e), c.plays);
    }
}

TEST(EnginePipe, AssessmentsOfCapturesAndPlaybacks) {
    struct Capture {
        bool aborted;
        int source, written, ring, verdict;
    };
    // After an error the ring size is the boundary: 58 of 59 frames fails, 59 passes. An input
    // still in the started state fails even with 80 written, while an abort never asks for a
    // retry.
    for (Capture c :
         {Capture{false, STREAM_ERROR, 58, 59, -1}, Capture{false, STREAM_ERROR, 59, 59, 0},
          Capture{false, STREAM_END, 3, 59, 0}, Capture{true, STREAM_ERROR, 0, 59, 0},
          Capture{false, STREAM_STARTED, 80, 59, -1}}) {
        EXPECT_EQ(ImpactCaptureAssess(c.aborted, c.source, c.written, c.ring), c.verdict)
            << c.source << " " << c.written;
    }
    struct Played {
        int written, sink, played;
    };
    // The 20 frames of board buffer come off only after an error, and 15 - 20 stops at 0.
    for (Played p : {Played{100, STREAM_ERROR, 80}, Played{15, STREAM_ERROR, 0},
                     Played{100, STREAM_END, 100}}) {
        EXPECT_EQ(ImpactPlaybackFramesPlayed(p.written, p.sink), p.played);
    }
    EXPECT_EQ(ImpactPlaybackAssess(false, STREAM_END), 0);
    EXPECT_EQ(ImpactPlaybackAssess(false, STREAM_ERROR), -1);
    EXPECT_EQ(ImpactPlaybackAssess(true, STREAM_ERROR), 0);
}

TEST(EnginePipe, APlaybackWithSixteenBuffersIsRefusedAndItsCallsFailCleanly) {
    const unsigned saved = MemoryTotalBuffers;
    // One below the minimum. The EXPECT checks don't leave the test when they fail, so the restore
    // below is still reached.
    MemoryTotalBuffers = 16;
    testing::internal::CaptureStdout();
    EXPECT_EQ(ImpactVideoPlaybackSubSystemCreate(100, 100, 0, nullptr), -1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("MemoryTotalBuffers >= 17"),
              std::string::npos);
    EXPECT_EQ(ImpactVideoPlaybackSubSystemPassFrames(), 0);
    EXPECT_EQ(ImpactVideoPlaybackSubSystemPrerollWait(), -1);
    EXPECT_EQ(ImpactVideoPlaybackSubSystemStart(), -1);
    EXPECT_EQ(ImpactVideoPlaybackSubSystemWait(), -1);
    EXPECT_EQ(ImpactVideoPlaybackSubSystemAssessCompletionStatus(), -1);
    EXPECT_EQ(ImpactVideoPlaybackSubSystemDestroy(), 0);
    EXPECT_EQ(ImpactVideoPlaybackSubSystemDestroy(), 0); // and again
    MemoryTotalBuffers = saved;
}

} // namespace
