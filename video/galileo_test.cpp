// Board 1's video window: its size by standard and input format, and its origin on the screen.
#include "video/galileo.h"

#include <gtest/gtest.h>

#include "base/videostandard.h"

namespace {

TEST(GalileoWindow, SizeByStandardAndFormatAndOriginOnTheScreen) {
    const struct {
        int standard, format, width, height;
    } sizes[] = {
        {VIDEO_STANDARD_NTSC, 0, 646, 486},  // COMPOSITE
        {VIDEO_STANDARD_NTSC, 6, 720, 486},  // PARALLEL1
        {VIDEO_STANDARD_NTSC, 9, 720, 486},  // SERIAL1
        {VIDEO_STANDARD_PAL, 9, 720, 576},   // SERIAL1
        {VIDEO_STANDARD_PAL, 0, 720, 576},   // composite PAL: the standard's digital size
        {VIDEO_STANDARD_NTSC, 10, 720, 486}, // SERIAL2: the same
    };
    for (const auto& s : sizes) {
        int w = 0, h = 0;
        VideoGalileoWindowSize(s.standard, s.format, &w, &h);
        EXPECT_EQ(w, s.width) << s.standard << " " << s.format;
        EXPECT_EQ(h, s.height) << s.standard << " " << s.format;
    }
    const struct {
        int maxX, maxY, width, height, x, y;
    } origins[] = {
        {1279, 1023, 720, 486, 280, 112}, // NTSC digital on 1280 x 1024
        {1279, 1023, 646, 486, 317, 112},
        {1919, 1199, 720, 576, 600, 155},
    };
    for (const auto& o : origins) {
        int x = 0, y = 0;
        VideoGalileoWindowOrigin(o.maxX, o.maxY, o.width, o.height, &x, &y);
        EXPECT_EQ(x, o.x) << o.maxX << " " << o.width;
        EXPECT_EQ(y, o.y) << o.maxY << " " << o.height;
    }
}

} // namespace
