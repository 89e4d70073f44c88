// The display and masking switches on the paint page's frames (a file-backed framestore, no
// screen): the show sources and their stand-ins, show while the mask is drawn, both, the mask
// mode changes and their buffers, refusals without a buffer, and the whole mask clip negated
// once (a shared frame once, the matte never, a pen press stopping it part way).
#include "paint/paintmodes.h"

#include "frames/framesinit.h"
#include "framestore/framerefs.h"
#include "paint/paintbuf.h"
#include "paint/paintclipstest.h"
#include "paint/paintframes.h"
#include "paint/paintstate.h"
#include "paint/paintswap.h"
#include "reels/clipstoretest.h"
#include "reels/reels.h"
#include "reels/roles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class PaintModesTest : public PaintClipsTest {
protected:
    void SetUp() override {
        PaintClipsTest::SetUp();
        ASSERT_EQ(PaintEstablishBufferAlias(PAINT_BUF_WIDE, PAINT_BUF_FRAME), 1);
        ASSERT_EQ(PaintAllocateBuffers(PAINT_BUF_FRAME, 6), 6);
        PaintShowPBuf = PaintGetSwapBuffer(PAINT_BUF_FRAME, PaintShowLoad, PaintNoSwapOut, 1);
        PaintShow = PaintShowSource = 0;
        PaintShowBeforeMaskDraw = 0;
        PaintShowZoomedPBuf = PaintBothRevealPBuf = PaintDestMaskBufferPBuf = PaintMaskZoomedPBuf =
            nullptr;
        PaintClipSelect = PAINT_FRONT_CLIP;
    }
    void TearDown() override {
        PaintModesOff();
        PaintShowPBuf = nullptr;
        PaintClipSelect = PAINT_FRONT_CLIP;
        PaintClipsTest::TearDown();
    }
    // Front of n frames (a matte of n frames in the matte modes), a new destination.
    static void Select(int n, int mode) {
        ClipStoreForTest::MakeClip(0, n, 1);
        ASSERT_TRUE(RoleSet(ROLE_FRONT, 0, 0, 0));
        if (mode == PAINT_FRONT_MATTE_CLIP) {
            ClipStoreForTest::MakeClip(2, n, 40);
            ASSERT_TRUE(RoleSet(ROLE_MATTE, 2, 0, 0));
        }
        ASSERT_TRUE(RoleSet(ROLE_DESTINATION, 1, -1, 0));
        PaintClipSelect = mode;
        PaintStartClips(mode);
    }
    static std::vector<uint8_t> Pixels(const PaintBuffer* b) {
        auto* p = static_cast<const uint8_t*>(b->Fh.buffer);
        return std::vector<uint8_t>(p, p + b->Fh.size);
    }
    static std::vector<uint8_t> Stored(int frame, const PaintBuffer* like) {
        std::vector<uint8_t> p(size_t(like->Fh.size));
        PaintReadStoredFrame(frame, p.data(), like->Fh.fmt);
        return p;
    }
    static void Fill(PaintBuffer* b, int v) { std::memset(b->Fh.buffer, v, size_t(b->Fh.size)); }
    // A stored frame's picture (the page's padding after it left out).
    static std::vector<uint8_t> Read(const ClipRecord* c, int i) {
        std::vector<uint8_t> p = ClipStoreForTest::Read(c, i);
        p.resize(size_t(FrameWidth) * FrameHeight * 3);
        return p;
    }
    static std::vector<uint8_t> Negative(std::vector<uint8_t> p) {
        for (uint8_t& v : p)
            v = uint8_t(255 - v);
        return p;
    }
};

TEST_F(PaintModesTest, ShowSourcesReadTheirFrameOrTheCurrentPicture) {
    Select(3, PAINT_FRONT_CLIP);
    PaintGotoFrame(3);
    Fill(PaintDestinationPBuf, 0x21);
    const int clipFrames = FrontClipPtr->Frames;
    struct Case {
        int frame, source;
        int stored;            // front frame index read, or -1
        PaintBuffer** current; // the stand-in otherwise
    } cases[] = {
        {3, 2, 2, nullptr},                // past the end: the last frame
        {3, 1, 1, nullptr},                // the frame before
        {3, 4, 2, nullptr},                // front after the last: the last
        {1, 1, -1, &PaintDestinationPBuf}, // before frame 1: the current destination
        {1, 3, -1, &PaintFrontPBuf},       // front before frame 1: the current front
        {2, 5, -1, &PaintFrontPBuf},       // the current front, copied
        {2, 6, -1, &PaintBackPBuf},        // no back clip in mode 0: the back picture
        {2, 7, -1, &PaintBackPBuf},
        {2, 8, -1, &PaintBackPBuf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << c.frame << " source " << c.source);
        PaintFrameNumeric.value = c.frame;
        PaintShowSource = c.source;
        Fill(PaintShowPBuf, 0);
        PaintShowLoad(PaintShowPBuf);
        if (c.stored >= 0)
            EXPECT_EQ(Pixels(PaintShowPBuf),
                      Stored(FrontClipPtr->table[c.stored].No, PaintShowPBuf));
        else
            EXPECT_EQ(Pixels(PaintShowPBuf), Pixels(*c.current));
    }
    // Reading a later frame never grows the painted clip.
    EXPECT_EQ(FrontClipPtr->Frames, clipFrames);
    EXPECT_EQ(DestinationClipAllocated, 0);
    // Codes above 9 load nothing.
    PaintShowSource = 10;
    Fill(PaintShowPBuf, 0x77);
    PaintShowLoad(PaintShowPBuf);
    EXPECT_EQ(static_cast<uint8_t*>(PaintShowPBuf->Fh.buffer)[0], 0x77);
}

TEST_F(PaintModesTest, BackSourcesFallBackToTheBackPictureOfEachModeWithoutABack) {
    for (int mode : {PAINT_FRONT_CLIP, PAINT_FRONT_MATTE_CLIP, PAINT_NO_CLIP}) {
        SCOPED_TRACE(mode);
        PaintClipSelect = mode;
        PaintBackPBuf = mode == PAINT_NO_CLIP ? PaintDestinationPBuf : PaintFrontPBuf;
        Fill(PaintFrontPBuf, 0x12);
        Fill(PaintDestinationPBuf, 0x34);
        for (int source : {6, 7, 8}) {
            PaintShowSource = source;
            PaintShowLoad(PaintShowPBuf);
            EXPECT_EQ(Pixels(PaintShowPBuf), Pixels(PaintBackPBuf)) << source;
        }
    }
    PaintBackPBuf = PaintFrontPBuf;
}

TEST_F(PaintModesTest, ShowWaitsWhileTheMaskIsDrawnAndBothSwitchesItOff) {
    Select(2, PAINT_FRONT_CLIP);
    PaintShow = 1;
    ASSERT_EQ(PaintShowChange(), 1);
    EXPECT_NE(PaintShowZoomedPBuf, nullptr);

    ASSERT_EQ(PaintMaskModeChange(PAINT_MASK_DRAW), 1);
    EXPECT_EQ(PaintShow, 0);
    EXPECT_EQ(PaintShowZoomedPBuf, nullptr);
    EXPECT_NE(PaintDestMaskBufferPBuf, nullptr);
    // The menu turns show on; in mask draw nothing changes.
    PaintShow = 1;
    EXPECT_EQ(PaintShowChange(), 0);
    EXPECT_EQ(PaintShow, 0);
    // Both is refused in mask draw too.
    PaintBoth = 1;
    EXPECT_EQ(PaintBothChange(), 0);
    EXPECT_EQ(PaintBoth, 0);

    // Draw picked again: the mask is off and show is back as it was.
    ASSERT_EQ(PaintMaskModeChange(PAINT_MASK_DRAW), 1);
    EXPECT_EQ(MaskMode, PAINT_MASK_OFF);
    EXPECT_EQ(PaintShow, 1);
    EXPECT_NE(PaintShowZoomedPBuf, nullptr);
    EXPECT_EQ(PaintDestMaskBufferPBuf, nullptr);

    PaintBoth = 1;
    ASSERT_EQ(PaintBothChange(), 1);
    EXPECT_EQ(PaintShow, 0);
    EXPECT_EQ(PaintShowZoomedPBuf, nullptr);
    EXPECT_NE(PaintBothRevealPBuf, nullptr);
    PaintBoth = 0;
    ASSERT_EQ(PaintBothChange(), 1);
    EXPECT_EQ(PaintBothRevealPBuf, nullptr);
}

TEST_F(PaintModesTest, MaskModesTakeAndGiveBackTheirBuffers) {
    Select(2, PAINT_FRONT_CLIP);
    const int locked = PaintGetNumBufsLocked(PAINT_BUF_FRAME);
    ASSERT_EQ(PaintMaskModeChange(PAINT_MASK_DRAW), 1);
    EXPECT_EQ(MaskMode, PAINT_MASK_DRAW);
    // Use picked while drawing goes straight to use.
    ASSERT_EQ(PaintMaskModeChange(PAINT_MASK_USE), 1);
    EXPECT_EQ(MaskMode, PAINT_MASK_USE);
    EXPECT_EQ(PaintDestMaskBufferPBuf, nullptr);
    EXPECT_NE(PaintMaskZoomedPBuf, nullptr);
    ASSERT_EQ(PaintMaskModeChange(PAINT_MASK_USE), 1);
    EXPECT_EQ(MaskMode, PAINT_MASK_OFF);
    EXPECT_EQ(PaintMaskZoomedPBuf, nullptr);
    EXPECT_EQ(PaintGetNumBufsLocked(PAINT_BUF_FRAME), locked);
}

TEST_F(PaintModesTest, WithoutABufferAModeChangeIsRefusedAndNothingChanges) {
    Select(2, PAINT_FRONT_CLIP);
    std::vector<PaintBuffer*> held;
    while (PaintBuffer* b = PaintGetLockedBuffer(PAINT_BUF_FRAME))
        held.push_back(b);
    EXPECT_EQ(PaintMaskModeChange(PAINT_MASK_DRAW), 0);
    EXPECT_EQ(MaskMode, PAINT_MASK_OFF);
    EXPECT_EQ(PaintMaskModeChange(PAINT_MASK_USE), 0);
    EXPECT_EQ(MaskMode, PAINT_MASK_OFF);
    PaintShow = 1;
    EXPECT_EQ(PaintShowChange(), 0);
    EXPECT_EQ(PaintShow, 0);
    PaintBoth = 1;
    EXPECT_EQ(PaintBothChange(), 0);
    EXPECT_EQ(PaintBoth, 0);
    for (PaintBuffer* b : held)
        PaintReleaseBuffer(b);
}

TEST_F(PaintModesTest, ReverseMaskNegatesOnceAndTheLockKeepsTheToggle) {
    Select(2, PAINT_FRONT_CLIP);
    Fill(PaintMaskPBuf, 0x10);
    PaintReverseMask = 1;
    ASSERT_EQ(ReverseMask(), 1);
    EXPECT_EQ(static_cast<uint8_t*>(PaintMaskPBuf->Fh.buffer)[0], 0xEF);
    EXPECT_EQ(PaintReverseMask, 0); // without the lock the toggle falls back
    EXPECT_EQ(MaskModified, 1);
    PaintReverseMaskLock = 1;
    PaintReverseMask = 1;
    ASSERT_EQ(ReverseMask(), 1);
    EXPECT_EQ(PaintReverseMask, 1);
    EXPECT_EQ(static_cast<uint8_t*>(PaintMaskPBuf->Fh.buffer)[0], 0x10);
    PaintReverseMaskLockChange();
    EXPECT_EQ(PaintReverseMask, 0);
    EXPECT_EQ(static_cast<uint8_t*>(PaintMaskPBuf->Fh.buffer)[0], 0x10);
    PaintReverseMaskLock = 0;
}

TEST_F(PaintModesTest, AMaskClipSharingOneFrameIsNegatedOnceAndTheMatteNever) {
    ClipStoreForTest::MakeClip(0, 3, 1);
    ASSERT_TRUE(RoleSet(ROLE_FRONT, 0, 0, 0));
    // A matte whose three entries all hold one framestore frame.
    ClipRecord* matte = ClipStoreForTest::MakeClip(2, 1, 40);
    const int shared = matte->table[0].No;
    for (int i = 0; i < 2; i++) {
        ClipAllocateFrames(matte, 1);
        ClipFramePtr->No = incFrameRef(shared);
    }
    ASSERT_TRUE(RoleSet(ROLE_MATTE, 2, 0, 0));
    ASSERT_TRUE(RoleSet(ROLE_DESTINATION, 1, -1, 0));
    PaintClipSelect = PAINT_FRONT_MATTE_CLIP;
    PaintStartClips(PAINT_FRONT_MATTE_CLIP);
    const auto original = Read(matte, 0);

    EXPECT_EQ(PaintReverseMaskClipFrames(0, nullptr), 3);
    ASSERT_EQ(MaskClipAllocated, 1);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(Read(MaskClipPtr, i), Negative(original)) << i;
        EXPECT_NE(MaskClipPtr->table[i].No, shared);
    }
    EXPECT_EQ(Read(matte, 0), original);
    EXPECT_EQ(matte->table[2].No, shared);
}

TEST_F(PaintModesTest, APenPressStopsTheClipNegationAndKeepsWhatWasDone) {
    Select(3, PAINT_FRONT_MATTE_CLIP);
    std::vector<std::vector<uint8_t>> mattes;
    for (int i = 0; i < 3; i++)
        mattes.push_back(Read(MatteClipPtr, i));
    static int asked;
    asked = 0;
    EXPECT_EQ(PaintReverseMaskClipFrames(0, [] { return ++asked >= 1 ? 1 : 0; }), 1);
    EXPECT_EQ(Read(MaskClipPtr, 0), Negative(mattes[0]));
    for (int i = 1; i < 3; i++)
        EXPECT_EQ(Read(MaskClipPtr, i), mattes[i]) << i;
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(Read(MatteClipPtr, i), mattes[i]) << i;
    // Without a matte there is no mask clip to negate.
    PaintClipSelect = PAINT_FRONT_CLIP;
    EXPECT_EQ(PaintReverseMaskClipFrames(0, nullptr), 0);
}

} // namespace
