// The simulated deck's audio tracks and the lock of a stream onto them: what an edit arms is
// recorded and nothing else, the pairs of a frame are where the frame is, a stream runs on
// without a gap until it strays, and the tracks survive in the file beside the tape.
#include "sim/deckaudio.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int16_t> Pairs(int n, int16_t left, int16_t right) {
    std::vector<int16_t> v;
    for (int i = 0; i < n; ++i) {
        v.push_back(int16_t(left + i));
        v.push_back(int16_t(right - i));
    }
    return v;
}

TEST(DeckAudioTracks, AnEditRecordsTheTracksItArmsAcrossBlocksAndTheFileKeepsThem) {
    sim::DeckAudioTracks tracks;
    // Across the boundary of the blocks the tracks are kept in (a second of pairs).
    const int64_t at = 48000 - 3;
    const std::vector<int16_t> both = Pairs(6, 100, -100), a2 = Pairs(6, 7000, 9000);
    tracks.Put(at, both.data(), 6, 3);
    tracks.Put(at, a2.data(), 6, 2); // A2 recorded again, A1 left as it was
    std::vector<int16_t> got(2 * 8, 1);
    tracks.Get(at - 1, got.data(), 8);
    EXPECT_EQ(got[0], 0);
    EXPECT_EQ(got[1], 0) << "never recorded: silence";
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(got[size_t(2 * (i + 1))], both[size_t(2 * i)]) << i;
        EXPECT_EQ(got[size_t(2 * (i + 1) + 1)], a2[size_t(2 * i + 1)]) << i;
    }
    EXPECT_EQ(got[14], 0);
    EXPECT_EQ(tracks.Recorded(), 12);

    testsupport::TempDir dir;
    const std::string path = (dir.path() / "tape.sound").string();
    sim::DeckAudioTracks none;
    EXPECT_TRUE(none.Load(path)) << "no file: empty tracks";
    ASSERT_TRUE(tracks.Save(path));
    sim::DeckAudioTracks again;
    ASSERT_TRUE(again.Load(path));
    std::vector<int16_t> back(got.size(), 1);
    again.Get(at - 1, back.data(), 8);
    EXPECT_EQ(back, got);
}

TEST(DeckAudioLock, AStreamRunsOnWithoutAGapUntilItStraysFromTheHead) {
    sim::DeckAudioLock lock(960);
    // A frame of PAL is 1920 pairs: frame 250's sound starts at pair 480000.
    EXPECT_EQ(sim::DeckAudioPair(250, true), 480000);
    EXPECT_EQ(sim::DeckAudioPair(250.5, true), 480960);
    EXPECT_EQ(sim::DeckAudioPair(30, false), 48048) << "NTSC's 1601.6 pairs a frame";
    EXPECT_EQ(lock.Place(1000, 480), 1000) << "a stream starts at the head";
    // A piece whose arrival was seen a little late or early still follows the one before.
    EXPECT_EQ(lock.Place(1480 + 300, 480), 1480);
    EXPECT_EQ(lock.Place(1960 - 900, 480), 1960);
    // Further off than the tolerance: put back at the head.
    EXPECT_EQ(lock.Place(2440 + 961, 480), 3401);
    lock.Break();
    EXPECT_EQ(lock.Place(10, 480), 10) << "after a break the stream starts at the head again";
}

} // namespace
