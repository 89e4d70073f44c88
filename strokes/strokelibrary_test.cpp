// The small routines of the paint library files: fitting an image into the frame and filling
// a frame around or inside its active rectangle.
#include "frame/colordepth.h"
#include "frame/framehead.h"
#include "strokes/strokedraw.h"

#include <gtest/gtest.h>

#include <vector>

TEST(StrokeLibraryTest, FitRectKeepsTheShapeCentred) {
    struct {
        int iw, ih, fw, fh;
        Rect want;
    } cases[] = {
        {2048, 1556, 720, 486, {40, 0, 678, 485}}, // the height ratio is not the smaller
        {720, 486, 720, 486, {0, 0, 719, 485}},    // the frame's own shape fills it
        {100, 400, 720, 486, {299, 0, 419, 485}},  // tall: full height, centred across
        {1440, 486, 720, 486, {0, 121, 719, 363}}, // wide: full width, centred up
    };
    for (auto c : cases) {
        Rect r;
        PaintFitRect(c.iw, c.ih, c.fw, c.fh, &r);
        EXPECT_EQ(r.x1, c.want.x1) << c.iw << "x" << c.ih;
        EXPECT_EQ(r.x2, c.want.x2) << c.iw << "x" << c.ih;
        EXPECT_EQ(r.y1, c.want.y1) << c.iw << "x" << c.ih;
        EXPECT_EQ(r.y2, c.want.y2) << c.iw << "x" << c.ih;
    }
}

TEST(StrokeLibraryTest, FillInsideOrAroundTheActiveRectangle) {
    for (int depth : {8, 12}) {
        SCOPED_TRACE(depth);
        const int w = 8, h = 6, bytes = depth == 8 ? 1 : 2;
        std::vector<unsigned char> memory(size_t(w) * h * 4 * bytes, 0);
        FrameHeader fh;
        FrameHeaderInit(&fh, memory.data(), CLR_FMT_RGBA, depth, w, h);
        auto red = [&](int x, int y) -> unsigned {
            const unsigned char* p = FrameHeaderRow(&fh, y) + size_t(x) * fh.inc;
            return bytes == 1 ? p[0] : unsigned(p[0] | p[1] << 8);
        };
        const unsigned full = depth == 8 ? 255 : 4095u << 4;
        // Inside: only the active rectangle.
        setRect(&fh.active, 2, 1, 4, 3);
        PaintFillRectColour(&fh, 1, 0, 0, 1);
        EXPECT_EQ(red(2, 1), full);
        EXPECT_EQ(red(4, 3), full);
        EXPECT_EQ(red(5, 3), 0u);
        EXPECT_EQ(red(2, 0), 0u);
        // Around: everything but the active rectangle.
        fh.outside = 1;
        PaintFillRectColour(&fh, 0.5f, 0, 0, 1);
        const unsigned half = depth == 8 ? 128 : 2048u << 4;
        EXPECT_EQ(red(0, 0), half);
        EXPECT_EQ(red(7, 5), half);
        EXPECT_EQ(red(3, 2), full);
        // Around a frame-sized rectangle: nothing.
        setRect(&fh.active, 0, 0, w - 1, h - 1);
        PaintFillRectColour(&fh, 0, 0, 0, 0);
        EXPECT_EQ(red(0, 0), half);
    }
}
