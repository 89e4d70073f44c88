// The paint page's buffer roster: FRAME and WIDE counts by canvas viewport, the fallback when no
// WIDE buffer can be had, front and back by clip mode, and the fatal error when the FRAME
// buffers run short.
#include "paint/paintroster.h"

#include "base/error.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "paint/paintbuf.h"
#include "paint/paintbuftest.h"
#include "paint/paintframes.h"
#include "paint/paintstate.h"

#include <gtest/gtest.h>

namespace {

int Total(int type) {
    // A swapped-out buffer holds no memory: its memory is counted free.
    return PaintGetNumBufsFree(type) + PaintGetNumBufsLocked(type) + PaintGetNumBufsSwappable(type);
}

struct SmallFrame {
    int16_t w = FrameWidth, h = FrameHeight;
    SmallFrame() {
        ClrSetDepth(8, 0);
        FrameWidth = 16;
        FrameHeight = 8;
    }
    ~SmallFrame() {
        PaintReleaseStartBuffers();
        FrameWidth = w;
        FrameHeight = h;
    }
};

TEST(PaintRoster, BufferCountsFollowTheCanvasViewport) {
    struct Case {
        int aux, viewportW, viewportH;
        int frame, wide, wideScreen, wideSize;
    } cases[] = {
        {40, 16, 8, 19, 0, 0, 0},            // no larger than the frame: WIDE is FRAME
        {40, 64, 32, 17, 4, 1, 64 * 32 * 4}, // larger: four WIDE buffers at its size
    };
    for (const Case& c : cases) {
        SmallFrame frame;
        SmallPaintPool pool(4096, unsigned(c.aux), 16 * 8 * 4);
        PaintAllocateStartBuffers(PAINT_FRONT_CLIP, c.viewportW, c.viewportH);
        SCOPED_TRACE(c.viewportW);
        EXPECT_EQ(Total(PAINT_BUF_FRAME), c.frame);
        EXPECT_EQ(PaintWideScreen, c.wideScreen);
        if (c.wide) {
            EXPECT_EQ(Total(PAINT_BUF_WIDE), c.wide);
            EXPECT_EQ(PaintGetBufSize(PAINT_BUF_WIDE), c.wideSize);
        }
        EXPECT_NE(PaintRevealPBuf, nullptr);
        EXPECT_NE(PaintDestinationPBuf, nullptr);
        EXPECT_NE(PaintUndoPBuf, PaintDestinationPBuf);
        EXPECT_NE(PaintSavePBuf, nullptr);
        EXPECT_NE(PaintRecentPBuf[2], nullptr);
    }
}

TEST(PaintRoster, FrontAndBackFollowTheClipMode) {
    SmallFrame frame;
    SmallPaintPool pool(4096, 40, 16 * 8 * 4);
    PaintAllocateStartBuffers(PAINT_FRONT_BACK_CLIP, 16, 8);
    EXPECT_NE(PaintFrontPBuf, PaintBackPBuf);
    for (int mode : {PAINT_FRONT_CLIP, PAINT_FRONT_MATTE_CLIP}) {
        PaintTakeFrontBack(mode);
        EXPECT_EQ(PaintFrontPBuf, PaintBackPBuf);
        EXPECT_NE(PaintFrontPBuf, PaintDestinationPBuf);
    }
    PaintTakeFrontBack(PAINT_NO_CLIP);
    EXPECT_EQ(PaintFrontPBuf, PaintDestinationPBuf);
    EXPECT_EQ(PaintBackPBuf, PaintDestinationPBuf);
}

TEST(PaintRoster, TooFewFrameBuffersIsFatal) {
    SmallFrame frame;
    SmallPaintPool pool(4096, 40, 16 * 8 * 4);
    PaintBufFailRecordsAfter(10);
    int number = 0;
    try {
        PaintAllocateStartBuffers(PAINT_FRONT_CLIP, 16, 8);
    } catch (const ErrorJump& j) {
        number = j.number;
    }
    PaintBufFailRecordsAfter(-1);
    EXPECT_NE(number, 0);
}

} // namespace
