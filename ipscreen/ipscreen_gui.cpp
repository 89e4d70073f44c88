// The screen forms of the colour-space conversions on a real GL screen (private Xvfb): the
// rectangle's width rounded up to 4 pixels is converted as the buffer form converts it, and
// nothing beyond it is touched.
#include "ipscreen/ipscreen.h"

#include "display/displaytest.h"
#include "display/kqgl.h"
#include "ip/ipcolour.h"

#include <cstring>
#include <random>
#include <vector>

namespace {

// Checks the in-place screen conversions by drawing known pixels into the back buffer, converting
// a rectangle there and reading the result back. The fixture puts the depth, buffers, scissor and
// pixel alignment into a known state before each test, and both tests rely on it. Each test
// converts forward, inspects the intermediate bytes, then converts back with the same rectangle
// and scratch, allowing a small rounding error.
class Screen : public testing::Test {
protected:
    void SetUp() override {
        displaytest::StartGraphics();
        ClrSetDepth(8, 0);
        glDisable(GL_SCISSOR_TEST);
        glDrawBuffer(GL_BACK);
        glReadBuffer(GL_BACK);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }
    // RGB bytes of a screen rectangle, rows bottom-up, unpadded.
    static std::vector<uint8_t> Read(int x, int y, int w, int h) {
        std::vector<uint8_t> px((size_t)w * h * 3);
        // Alignment 1 packs the rows without padding at whatever width is asked for. The 4
        // restored below is what the conversions under test run with.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, w, h, GL_RGB, GL_UNSIGNED_BYTE, px.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        return px;
    }
    static void Draw(int x, int y, int w, int h, const std::vector<uint8_t>& px) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        kqDrawPixels(x, y, x + w - 1, y + h - 1, GL_RGB, GL_UNSIGNED_BYTE, px.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }
};

// At 3 bytes a pixel, 13 pixels make 39 bytes, which is no multiple of 4; the width grows through
// 14 (42) and 15 (45) to 16 (48).
TEST_F(Screen, ThirteenPixelsWideConvertsSixteen) {
    const int x = 100, y = 50, w = 20, h = 6;
    std::vector<uint8_t> before((size_t)w * h * 3);
    std::mt19937 rng(1);
    for (auto& b : before)
        b = (uint8_t)rng();
    Draw(x, y, w, h, before);
    // The plain draw and read must be exact first, so that a later mismatch can be put down to the
    // conversion.
    ASSERT_EQ(Read(x, y, w, h), before);

    Rect rect{x, y, x + 12, y + h - 1};
    // Sized for the widened rectangle: 16 * 6 * 3 = 288 bytes, where 13 columns would give only
    // 234.
    std::vector<uint8_t> scratch(16 * h * 3);
    IP_RGB_to_YUV_Screen(&rect, scratch.data());
    auto after = Read(x, y, w, h);
    for (int r = 0; r < h; r++)
        for (int c = 0; c < w; c++) {
            const uint8_t* p = &before[(r * w + c) * 3];
            const uint8_t* q = &after[(r * w + c) * 3];
            if (c < 16) {
                int Y, U, V;
                IP_RGB_to_YUV_Pixel(p[0], p[1], p[2], &Y, &U, &V);
                // The converted pixel lies in memory as V, Y, U.
                ASSERT_EQ(q[0], V) << r << "," << c;
                ASSERT_EQ(q[1], Y) << r << "," << c;
                ASSERT_EQ(q[2], U) << r << "," << c;
            } else {
                ASSERT_EQ(0, std::memcmp(p, q, 3)) << "column " << c << " untouched";
            }
        }

    // And back, close to where it started.
    IP_YUV_to_RGB_Screen(&rect, scratch.data());
    // This read is 16 pixels wide, so its rows step by 16 while those of before still step by 20.
    auto back = Read(x, y, 16, h);
    for (int r = 0; r < h; r++)
        for (int c = 0; c < 16; c++)
            for (int k = 0; k < 3; k++)
                ASSERT_NEAR(back[(r * 16 + c) * 3 + k], before[(r * w + c) * 3 + k], 4)
                    << r << "," << c;
}

TEST_F(Screen, HlsRoundTrip) {
    const int x = 10, y = 10, w = 8, h = 2;
    std::vector<uint8_t> px = {255, 0, 0, 0, 255, 0, 0, 0, 255, 90, 90, 90};
    // The four pixels above are red, green, blue and grey; the other twelve become a lighter grey.
    px.resize(w * h * 3, 200);
    Draw(x, y, w, h, px);
    Rect rect{x, y, x + w - 1, y + h - 1};
    std::vector<uint8_t> scratch(w * h * 3);
    IP_RGB_to_HLS_Screen(&rect, scratch.data());
    auto hls = Read(x, y, w, h);
    EXPECT_EQ(hls[0], 255); // red: S 255, L 127, H 0
    EXPECT_EQ(hls[1], 127);
    EXPECT_EQ(hls[2], 0);
    // Byte 9 starts the fourth pixel, and hue is its third byte.
    EXPECT_EQ(hls[9 + 2], 0); // grey: no hue
    IP_HLS_to_RGB_Screen(&rect, scratch.data());
    auto rgb = Read(x, y, w, h);
    for (size_t i = 0; i < rgb.size(); i++)
        EXPECT_NEAR(rgb[i], px[i], 3) << i;
}

} // namespace
