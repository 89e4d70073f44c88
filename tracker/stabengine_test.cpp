// The engine record: its channels and defaults, the limits its buffers put on the boxes (and the
// buffers too small to hold the smallest boxes, refused), flushes, reference-key removal with its
// drift rule, and the key searches.
#include "tracker/stabengine.h"

#include "channel/channel.h"
#include "tracker/stabtest.h"

#include <gtest/gtest.h>

namespace {

TEST(StabEngine, OpensFourTrackersWithTheirDefaults) {
    // The environment comes first because stabOpen takes only a tracker count; the 720 x 486 frame
    // size checked below comes from here.
    StabEnv env(8, 720, 486);
    StabRecord* e = stabOpen(4);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->trackerCount, 4);
    EXPECT_EQ(e->state, STAB_TRACK);
    EXPECT_EQ(e->frameWidth, 720);
    EXPECT_EQ(e->renderCache.frame, -1);
    const char* names[4] = {"tracker1", "tracker2", "tracker3", "tracker4"};
    for (int t = 0; t < 4; ++t) {
        StabTrackerRecord* r = &e->trackers[t];
        // Only the first tracker starts active; the others exist with full channel groups but stay
        // off until switched on.
        EXPECT_EQ(r->active, t == 0 ? 1 : 0);
        EXPECT_STREQ(ChGetName(r->group), names[t]);
        EXPECT_EQ(ChGetFather(r->group), e->root);
        // The default centre is the middle of the frame, 720 / 2 = 360 and 486 / 2 = 243.
        EXPECT_FLOAT_EQ(stabRefX(e, t, 1), 360);
        EXPECT_FLOAT_EQ(stabRefY(e, t, 1), 243);
        // Widths and heights are kept as half sizes: 10 stands for a box of 2 * 10 + 1 = 21
        // pixels, and the search box's 15 for 31.
        EXPECT_FLOAT_EQ(stabRefWidth(e, t, 1), 10);
        EXPECT_FLOAT_EQ(stabTrackHeight(e, t, 1), 15);
        EXPECT_EQ(r->dx->keys.size(), 1u); // the drift's key of 0 at frame 0
        EXPECT_EQ(r->capFrame, -1);
        EXPECT_EQ(r->failFrame, -1);
    }
    EXPECT_STREQ(ChGetName(e->root), "trackers");
    stabClose(e);
}

TEST(StabEngine, BoxSizesAreHalfSizesClippedToTheBufferLimits) {
    StabEnv env(8, 720, 486);
    StabRig rig(env, 4);
    StabRecord* e = rig.e;
    // The setter takes full sizes and stores half of the size less one: (21 - 1) / 2 = 10.
    stabSetRef(e, 0, 1, 100, 50, 21, 21);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(e->trackers[0].refWidth), 10);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(e->trackers[0].refHeight), 10);
    StabClip clip;
    // The run has to open before the next stabSetRef, since installing the rig's buffers is what
    // puts their limits on the size channels.
    ASSERT_TRUE(rig.Track(&clip, 1, 1));
    stabSetRef(e, 0, 1, 100, 50, 4, 500);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(e->trackers[0].refWidth), 4); // round(1.5) = 2, then 4
    float lo, hi;
    ChGetValueClipping(e->trackers[0].refHeight, &lo, &hi);
    // A height of 500 halves to about 250, more than a patch slice holds, so the channel stops at
    // its upper limit. The limit is read back from the channel, so the check does not depend on
    // the rig's patch size.
    EXPECT_FLOAT_EQ(ChGetCurrentValue(e->trackers[0].refHeight), hi);
    // Tracker 2's patch starts one slice after tracker 1's.
    EXPECT_EQ(static_cast<uint8_t*>(e->trackers[1].patch) -
                  static_cast<uint8_t*>(e->trackers[0].patch),
              static_cast<long>(rig.patches.size() / 4));
}

// The sample count is split into two power-of-two sides, and each limit is half a side less one. 1
// << 15 samples make 256 x 128, giving 127 and 63; 1 << 9 make 32 x 16, giving 15 and 7.
TEST(StabEngine, WorkArraySizeGivesTheSearchLimits) {
    StabEnv env(8, 720, 486);
    StabRecord* e = stabOpen(4);
    struct Case {
        unsigned samples;
        int w, h; // frame
        int hx, hy;
    } cases[] = {
        {1u << 14, 720, 486, 63, 63},  {1u << 15, 720, 486, 127, 63},
        {1u << 15, 486, 720, 63, 127}, // the wider side follows the longer side of the frame
        {1u << 8, 720, 486, 7, 7},     {1u << 9, 720, 486, 15, 7},
    };
    for (const Case& c : cases) {
        // The frame size is set directly because its shape decides which axis gets the longer side
        // when the split is uneven.
        e->frameWidth = c.w;
        e->frameHeight = c.h;
        int L, hx, hy;
        // A sample takes 24 bytes. The patch storage stays at 1 MiB for four trackers, so only the
        // work array varies between cases.
        EXPECT_TRUE(stabBufferLimits(e, c.samples * 24, 1u << 20, 4, &L, &hx, &hy)) << c.samples;
        EXPECT_EQ(hx, c.hx) << c.samples;
        EXPECT_EQ(hy, c.hy) << c.samples;
    }
    stabClose(e);
}

TEST(StabEngine, BuffersTooSmallForTheSmallestBoxesAreRefused) {
    StabEnv env(8, 64, 48);
    StabRig rig(env, 2);
    std::vector<rgbcomplex_t> fft(256);
    // Two trackers, 81 pixels for a 9 x 9 pattern and 3 bytes a pixel: 486 bytes, the least that
    // is accepted.
    std::vector<uint8_t> patch(2 * 81 * 3);
    StabRecord* e = rig.e;
    // A 9 x 9 pattern per tracker and 16 x 16 samples fit.
    EXPECT_TRUE(stabSetBuffers(e, nullptr, 0, rig.tracked.data(), 64, nullptr, 0, nullptr, 0,
                               nullptr, 0, nullptr, fft.data(), 256 * 24, patch.data(),
                               2 * 81 * 3));
    float lo, hi;
    // A slice of 243 bytes holds exactly 9 x 9 pixels, so the lower and upper limits meet at 4 and
    // the box has one possible size. The second tracker is read to show that the limits reach past
    // the first.
    ChGetValueClipping(e->trackers[1].refWidth, &lo, &hi);
    EXPECT_FLOAT_EQ(lo, 4);
    EXPECT_FLOAT_EQ(hi, 4);
    // One byte short of either: refused, the engine keeps what it had.
    EXPECT_FALSE(stabSetBuffers(e, nullptr, 0, rig.tracked.data(), 64, nullptr, 0, nullptr, 0,
                                nullptr, 0, nullptr, fft.data(), 256 * 24, patch.data(),
                                2 * 81 * 3 - 1));
    EXPECT_FALSE(stabSetBuffers(e, nullptr, 0, rig.tracked.data(), 64, nullptr, 0, nullptr, 0,
                                nullptr, 0, nullptr, fft.data(), 256 * 24 - 1, patch.data(),
                                2 * 81 * 3));
    // The first refused call passed 485 bytes, so finding 486 here shows that a refusal stores
    // nothing.
    EXPECT_EQ(e->patchBytes, 2u * 81 * 3);
    EXPECT_EQ(e->trackers[0].patch, patch.data());
    StabClip clip;
    // Ten bytes cannot hold two patterns, so the run entry point passes the refusal on and leaves
    // the engine not running.
    rig.patches.resize(10);
    EXPECT_FALSE(rig.Track(&clip, 1, 5));
    EXPECT_EQ(e->running, 0);
}

TEST(StabEngine, FlushBitsInvalidateTheirCachesOnly) {
    StabEnv env(8, 64, 48);
    StabRecord* e = stabOpen(2);
    // Puts a valid frame number in the caches before each flush, so a -1 afterwards can only come
    // from that flush and a 5 shows a cache it left alone.
    auto fill = [&] {
        e->frontCached = e->trackedCached = e->matteCached = 5;
        e->renderCache.frame = 5;
        for (int t = 0; t < 2; ++t)
            e->trackers[t].failFrame = e->trackers[t].capFrame = 5;
    };
    fill();
    stabFlush(e, STAB_FLUSH_FAIL);
    EXPECT_EQ(e->trackers[0].failFrame, -1);
    EXPECT_EQ(e->trackers[1].failFrame, -1);
    EXPECT_EQ(e->trackers[0].capFrame, 5);
    EXPECT_EQ(e->trackedCached, 5);
    EXPECT_EQ(e->renderCache.frame, 5);
    fill();
    stabFlush(e, STAB_FLUSH_CAPTURE);
    EXPECT_EQ(e->trackers[1].capFrame, -1);
    EXPECT_EQ(e->trackers[1].failFrame, 5);
    fill();
    stabFlush(e, STAB_FLUSH_ALL);
    // Four caches at -1 add up to -4; a single one left at 5 would make the sum 2.
    EXPECT_EQ(e->frontCached + e->trackedCached + e->matteCached + e->renderCache.frame, -4);
    stabClose(e);
}

// Sets the value before keying, because ChKey is given no value and records the channel's current
// one.
void Key(Channel* c, float f, float v) {
    ChSetValue(c, v);
    ChKey(c, f, 1);
}

// Shifts are measured against the first reference, so when it goes they must be restated relative
// to the next one, here at frame 10.
TEST(StabEngine, RemovingTheFirstReferenceKeyRebasesTheShiftOnTheSecond) {
    StabEnv env(8, 720, 486);
    StabRecord* e = stabOpen(1);
    StabTrackerRecord* r = &e->trackers[0];
    Key(r->refX, 1, 100);
    Key(r->refY, 1, 100);
    Key(r->refX, 10, 120);
    Key(r->refY, 10, 90);
    // The drift differs from the shift at frame 10 (3 against 5), so the results below tell which
    // of them the rebase subtracts.
    Key(r->dx, 10, 3);
    Key(r->dy, 10, -2);
    for (int f = 1; f <= 20; ++f) {
        Key(r->shiftX, static_cast<float>(f), 0.5f * f);
        Key(r->shiftY, static_cast<float>(f), -0.25f * f);
    }
    Key(r->trackX, 5, 110);
    Key(r->trackX, 12, 130);
    stabRemRef(e, 0, 1);
    EXPECT_FLOAT_EQ(stabShiftX(e, 0, 10), 0);
    EXPECT_FLOAT_EQ(stabShiftY(e, 0, 10), 0);
    // The shift at frame 20 was 10; taking away the 5 measured at frame 10 leaves 5. Subtracting
    // the drift of 3 would have left 7.
    EXPECT_FLOAT_EQ(stabShiftX(e, 0, 20), 5);
    // Frame 10 is now the first reference, with no earlier one to drift from, so its drift keys go
    // while its position keys stay.
    EXPECT_EQ(ChGetKeyFromFrame(r->dx, 10), nullptr);
    EXPECT_EQ(ChGetKeyFromFrame(r->dy, 10), nullptr);
    EXPECT_EQ(ChGetKeyFromFrame(r->refX, 1), nullptr);
    EXPECT_NE(ChGetKeyFromFrame(r->refX, 10), nullptr);
    // Search keys between the removed key and the next reference key go; later ones stay.
    EXPECT_EQ(ChGetKeyFromFrame(r->trackX, 5), nullptr);
    EXPECT_NE(ChGetKeyFromFrame(r->trackX, 12), nullptr);
    // Frame 3 now lies before the first remaining reference key and falls into that key's segment.
    EXPECT_EQ(stabRefKeyFrame(e, 0, 3), 10);
    // A frame without a reference key removes nothing.
    const size_t keys = r->shiftX->keys.size();
    stabRemRef(e, 0, 7);
    EXPECT_EQ(r->shiftX->keys.size(), keys);
    stabClose(e);
}

TEST(StabEngine, KeySearches) {
    StabEnv env(8, 720, 486);
    StabRecord* e = stabOpen(2);
    StabTrackerRecord* r = &e->trackers[0];
    Key(r->shiftX, 3, 1);
    Key(r->shiftX, 5, 1);
    Key(r->shiftY, 3, 1);
    Key(r->shiftY, 4, 1);
    // A match key needs both shift channels keyed at the same frame. Frame 5 has only x and frame
    // 4 only y, so the search from 6 passes over both and stops at 3.
    EXPECT_EQ(chPreviousMatchKey(e, 0, 6), 3);
    // The searches exclude the starting frame: from 3 neither direction finds 3 itself, and both
    // give 0 for none.
    EXPECT_EQ(chPreviousMatchKey(e, 0, 3), 0);
    EXPECT_EQ(chNextMatchKey(e, 0, 0), 3);
    EXPECT_EQ(chNextMatchKey(e, 0, 3), 0);
    // A reference key, unlike a match key, counts when just one of the box's channels has it, so x
    // at 4, y at 7 and height at 9 make three separate reference frames.
    Key(r->refX, 4, 50);
    Key(r->refY, 7, 50);
    Key(r->refHeight, 9, 5);
    EXPECT_EQ(chPreviousRefKey(e, 0, 6), 4);
    EXPECT_EQ(chPreviousRefKey(e, 0, 8), 7);
    EXPECT_EQ(chNextRefKey(e, 0, 7), 9);
    EXPECT_EQ(stabRefKeyFrame(e, 0, 1), 4); // before the first key: the first key's segment
    EXPECT_EQ(stabRefKeyFrame(e, 0, 8), 7);
    EXPECT_EQ(stabRefKeyFrame(e, 1, 8), 1); // no keys: the default reference frame
    // Indexes outside the engine do nothing and read zeros.
    float dx = 9, dy = 9;
    // The outputs start at 9, so a zero sum shows that the getter wrote them even though the index
    // is out of range.
    EXPECT_EQ(stabGetShift(e, 2, 3, &dx, &dy), nullptr);
    EXPECT_EQ(dx + dy, 0);
    EXPECT_EQ(chPreviousMatchKey(e, 5, 6), 0);
    stabSetState(e, 7, 1);
    EXPECT_NE(stabGetShift(e, 0, 3, &dx, &dy), nullptr);
    // Edges count as inside: the point (1, 2) lies on both the left and the top edge. The box is
    // given as left, bottom, right, top.
    EXPECT_TRUE(stabIsInside(1, 2, 1, 0, 3, 2));
    EXPECT_FALSE(stabIsInside(3.01f, 2, 1, 0, 3, 2));
    EXPECT_EQ(stabChannelTracker(e, e->trackers[1].shiftY), 1);
    EXPECT_EQ(stabChannelTracker(e, e->trackers[1].dx), 1);
    // The root is the parent of the tracker groups and belongs to none of them, hence -1.
    EXPECT_EQ(stabChannelTracker(e, e->root), -1);
    stabClose(e);
}

TEST(StabEngine, ResetsRestoreTrackersAndSettings) {
    StabEnv env(8, 720, 486);
    StabRecord* e = stabOpen(2);
    StabTrackerRecord* r = &e->trackers[1];
    Key(r->refX, 3, 10);
    Key(r->shiftX, 3, 10);
    // The second tracker is used because its default is inactive; on the first, a reset to 1 could
    // not be told from no reset.
    r->active = 1;
    r->fixedX = 1;
    r->capFrame = 3;
    e->tolerance = 20;
    e->roll = 1;
    stabReset(e);
    EXPECT_EQ(r->active, 0);
    EXPECT_EQ(r->fixedX, 0);
    EXPECT_EQ(r->capFrame, -1);
    EXPECT_TRUE(r->refX->keys.empty());
    EXPECT_TRUE(r->shiftX->keys.empty());
    // Resetting restores the curve types as well as removing keys: shifts run straight between
    // keys, while the search path is smooth between keys and continues in a straight line beyond
    // them.
    EXPECT_EQ(ChGetInterpType(r->shiftX), CH_INTERP_LINEAR);
    EXPECT_EQ(ChGetExtrapType(r->trackX), CH_EXTRAP_LINEAR);
    EXPECT_EQ(ChGetInterpType(r->trackX), CH_INTERP_HERMITE);
    EXPECT_FLOAT_EQ(e->tolerance, 100);
    EXPECT_EQ(e->roll, 0);
    stabClose(e);
}

} // namespace
