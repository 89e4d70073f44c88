// Temporary paint buffers: what is dropped for how many buffers, and that giving them back
// restores the page's roster and modes.
#include "paint/painttemp.h"

#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "paint/paintbuf.h"
#include "paint/paintbuftest.h"
#include "paint/paintframes.h"
#include "paint/paintroster.h"
#include "paint/paintstate.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks lending and return against a small pool with 16 by 8 frames, where the count of free
// buffers decides the outcome. Tests read that count after their own setup and ask for a few more,
// which fixes the stage at which dropping has to stop. Frame size, depth and modes are global, so
// SetUp sets them before the roster is allocated, and TearDown releases the roster before the pool
// goes.
class PaintTemp : public ::testing::Test {
protected:
    void SetUp() override {
        ClrSetDepth(8, 0);
        w = FrameWidth, h = FrameHeight;
        FrameWidth = 16, FrameHeight = 8;
        // 16 * 8 * 4 is 512 bytes, one picture of four one-byte channels at the depth set above.
        pool = std::make_unique<SmallPaintPool>(4096, 40, 16 * 8 * 4);
        PaintShow = PaintBoth = 0;
        MaskMode = PAINT_MASK_OFF;
        CanvasModified = MaskModified = ScreenModified = 0;
        PaintClipSelect = PAINT_FRONT_CLIP;
        PaintAllocateStartBuffers(PAINT_FRONT_CLIP, 16, 8);
    }
    void TearDown() override {
        PaintReleaseStartBuffers();
        pool.reset();
        FrameWidth = w, FrameHeight = h;
        PaintShow = 0;
    }
    int Free() { return PaintGetNumBufsFree(PAINT_BUF_FRAME); }

    std::unique_ptr<SmallPaintPool> pool;
    int16_t w = 0, h = 0;
    PaintBuffer* got[32] = {};
};

TEST_F(PaintTemp, EnoughFreeBuffersDropNothing) {
    const int free = Free();
    PaintBuffer* reveal = PaintRevealPBuf;
    ASSERT_EQ(PaintGetTempBuffers(got, free, 0, 0), unsigned(free));
    EXPECT_EQ(PaintRevealPBuf, reveal);
    PaintReleaseTempBuffers(got, unsigned(free));
    EXPECT_EQ(Free(), free);
}

TEST_F(PaintTemp, OneShortDropsTheRevealAndGetsItBack) {
    const int free = Free();
    // The reveal alone covers the one missing buffer, so the geometry refresh stage must not run.
    ASSERT_EQ(PaintGetTempBuffers(got, free + 1, 0, 0), unsigned(free + 1));
    EXPECT_EQ(PaintRevealPBuf, nullptr);
    EXPECT_NE(PaintGeometryRefreshPBuf, nullptr);
    PaintReleaseTempBuffers(got, unsigned(free + 1));
    EXPECT_NE(PaintRevealPBuf, nullptr);
    EXPECT_EQ(Free(), free);
}

TEST_F(PaintTemp, DroppingShowGainsTwoAndComesBack) {
    PaintShow = 1;
    ASSERT_EQ(PaintLockBuffer(PaintShowPBuf), 1);
    PaintShowZoomedPBuf = PaintGetWideBuffer();
    // Counted after the show buffers are taken, so that what they give back lies above this
    // number.
    const int free = Free();
    // Reveal and geometry refresh give two, show the other two.
    ASSERT_EQ(PaintGetTempBuffers(got, free + 4, 0, 0), unsigned(free + 4));
    EXPECT_EQ(PaintTempDropped.show, 1);
    EXPECT_EQ(PaintShow, 0);
    EXPECT_EQ(PaintShowZoomedPBuf, nullptr);
    EXPECT_EQ(PaintTempDropped.frames, 0);
    EXPECT_NE(PaintDestinationPBuf, nullptr);
    PaintReleaseTempBuffers(got, unsigned(free + 4));
    EXPECT_EQ(PaintShow, 1);
    EXPECT_NE(PaintShowZoomedPBuf, nullptr);
    EXPECT_EQ(PaintTempDropped.show, 0);
}

TEST_F(PaintTemp, DroppingTheFramesReloadsThemWithFrontSharedAsInTheMode) {
    MaskMode = PAINT_MASK_USE;
    PaintMaskZoomedPBuf = PaintGetWideBuffer();
    const int free = Free();
    // 32 fills got and is more than can be lent, so dropping goes on down to the frames.
    const unsigned n = PaintGetTempBuffers(got, 32, 0, 0);
    // Reveal, geometry refresh and the zoomed mask yield three; a larger gain has to come from the
    // frames.
    EXPECT_GT(n, unsigned(free + 3));
    EXPECT_EQ(PaintTempDropped.maskUse, 1);
    EXPECT_EQ(PaintTempDropped.frames, 1);
    EXPECT_EQ(PaintDestinationPBuf, nullptr);
    EXPECT_EQ(MaskMode, PAINT_MASK_OFF);
    PaintReleaseTempBuffers(got, n);
    EXPECT_EQ(MaskMode, PAINT_MASK_USE);
    ASSERT_NE(PaintDestinationPBuf, nullptr);
    EXPECT_EQ(PaintFrontPBuf, PaintBackPBuf);
    EXPECT_NE(PaintFrontPBuf, PaintDestinationPBuf);
    EXPECT_NE(PaintMaskZoomedPBuf, nullptr);
}

TEST_F(PaintTemp, ReservesThatCannotBeMetGiveNothingAndDropNothing) {
    // A reserve one above the free count is out of reach only while no buffer is swappable. It is
    // checked before the first stage, so the roster stays whole.
    EXPECT_EQ(PaintGetTempBuffers(got, 1, Free() + 1, 0), 0u);
    EXPECT_NE(PaintRevealPBuf, nullptr);
    EXPECT_NE(PaintDestinationPBuf, nullptr);
}

} // namespace
