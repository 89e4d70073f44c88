// The graphics path of 4:2:2 to RGB on a real GL screen (private Xvfb): over every U, every V
// and the whole range of Y, biased below zero before the matrix included, it gives the
// software conversion's result within the difference of the two sets of coefficients, and it
// leaves the screen outside its rectangle and the GL state it promises to restore as they were.
#include "ipscreen/ipscreen.h"

#include "display/displaytest.h"
#include "display/kqgl.h"
#include "ip/ipuyvy.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

class UyvyHardware : public testing::Test {
protected:
    void SetUp() override {
        displaytest::StartGraphics();
        ClrSetDepth(8, 0);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDrawBuffer(GL_BACK);
        glReadBuffer(GL_BACK);
        glClearColor(0.2f, 0.4f, 0.6f, 0.8f);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0, 0, 0, 0);
    }
    void TearDown() override {
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    static std::vector<uint8_t> Read(int x, int y, int w, int h) {
        std::vector<uint8_t> px((size_t)w * h * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        return px;
    }
};

// The graphics path's own arithmetic in doubles: the bytes biased (U and V by half, Y by 16),
// multiplied by the matrix, clamped.
uint8_t Ideal(double y, double u, double v, int channel) {
    const double yy = 1.164398 * (y - 16), uu = u - 127.5, vv = v - 127.5;
    const double c[3] = {yy + 1.596603 * vv, yy - 0.391998 * uu - 0.813202 * vv,
                         yy + 2.018402 * uu};
    return (uint8_t)std::lround(std::clamp(c[channel], 0.0, 255.0));
}

// How far the two paths may part for one pixel: the difference of their coefficients and of
// their centres for U and V (127.5 against 128), at most 2.2 (blue from a low U), plus a half
// for each path's rounding. Over the whole range 95% of the samples agree within 1, the rest
// within 3.
double Allowed(double y, double u, double v, int channel) {
    const double iy = 255.0 / 219, ic = 255.0 / 223;
    const double yy = iy * (y - 16), uu = u - 128, vv = v - 128;
    const double soft[3] = {yy + 1.402581 * ic * vv, yy - 0.344369 * ic * uu - 0.714407 * ic * vv,
                            yy + 1.773043 * ic * uu};
    const double hard[3] = {1.164398 * (y - 16) + 1.596603 * (v - 127.5),
                            1.164398 * (y - 16) - 0.391998 * (u - 127.5) - 0.813202 * (v - 127.5),
                            1.164398 * (y - 16) + 2.018402 * (u - 127.5)};
    const double a = std::clamp(soft[channel], 0.0, 255.0),
                 b = std::clamp(hard[channel], 0.0, 255.0);
    return std::fabs(a - b) + 1;
}

TEST_F(UyvyHardware, AgreesWithTheSoftwarePathOverTheWholeRange) {
    struct Case {
        int x1, y1, pairs, rows;
    } cases[] = {
        {101, 40, 256, 256}, // odd first column: the right pixels sit in the even columns
        {600, 400, 5, 3},    // even first column, a few pairs
    };
    for (const auto& c : cases) {
        const int w = 2 * c.pairs, h = c.rows, x2 = c.x1 + w - 1, y2 = c.y1 + h - 1;
        // Every U along a row, every V down the columns, Y0 and Y1 each over the whole range.
        std::vector<uint8_t> uyvy((size_t)w * 2 * h);
        for (int r = 0; r < h; r++)
            for (int k = 0; k < c.pairs; k++) {
                uint8_t* p = &uyvy[((size_t)r * c.pairs + k) * 4];
                p[0] = (uint8_t)k;
                p[1] = (uint8_t)(k * 5 + r * 3);
                p[2] = (uint8_t)r;
                p[3] = (uint8_t)(255 - (k * 7 + r));
            }
        std::vector<uint8_t> soft((size_t)w * h * 3), hard((size_t)w * h * 3, 7);
        IP_UYVY_to_RGB_Buffer(uyvy.data(), CLR_FMT_UYVY, soft.data(), CLR_FMT_RGB, w, h);

        auto around = Read(c.x1 - 1, c.y1 - 1, w + 2, h + 3);
        IP_UYVY_to_RGB_Hardware_Start(GL_BACK, c.x1, c.y1, x2, y2);
        IP_UYVY_to_RGB_Hardware(nullptr, c.x1, c.y1, x2, y2, uyvy.data(), hard.data());
        IP_UYVY_to_RGB_Hardware_End();

        int worstIdeal = 0;
        for (int r = 0; r < h; r++)
            for (int x = 0; x < w; x++) {
                // RGB row r is 4:2:2 row h - 1 - r, as in the software path.
                const uint8_t* p = &uyvy[((size_t)(h - 1 - r) * c.pairs + x / 2) * 4];
                const double y = p[1 + 2 * (x & 1)], u = p[0], v = p[2];
                for (int ch = 0; ch < 3; ch++) {
                    const size_t i = ((size_t)r * w + x) * 3 + ch;
                    const int d = std::abs(hard[i] - soft[i]);
                    ASSERT_LE(d, Allowed(y, u, v, ch))
                        << "pixel " << x << "," << r << " channel " << ch << " Y " << y << " U "
                        << u << " V " << v << ": hardware " << int(hard[i]) << ", software "
                        << int(soft[i]);
                    worstIdeal = std::max(worstIdeal, std::abs(hard[i] - Ideal(y, u, v, ch)));
                }
            }
        // The GL carries out the path's own arithmetic to the last bit but rounding.
        EXPECT_LE(worstIdeal, 1) << c.x1;

        // Only the rectangle changed; its alpha is the pair mask.
        auto after = Read(c.x1 - 1, c.y1 - 1, w + 2, h + 3);
        for (int r = 0; r < h + 3; r++)
            for (int x = 0; x < w + 2; x++) {
                const bool inside = x >= 1 && x <= w && r >= 1 && r <= h;
                const size_t i = ((size_t)r * (w + 2) + x) * 4;
                if (!inside) {
                    // The row above is inside the scissor box, and its alpha cleared with the rest.
                    const int n = r == h + 1 ? 3 : 4;
                    ASSERT_TRUE(std::equal(&around[i], &around[i] + n, &after[i])) << x << "," << r;
                } else {
                    ASSERT_EQ(after[i + 3], (x - 1) & 1 ? 255 : 0) << x << "," << r;
                }
            }
    }
}

TEST_F(UyvyHardware, LeavesNoColourPipelineOrBlendingBehind) {
    std::vector<uint8_t> uyvy = {0, 16, 255, 235, 255, 128, 0, 40};
    std::vector<uint8_t> rgb(12);
    IP_UYVY_to_RGB_Hardware_Start(GL_BACK, 10, 10, 13, 10);
    IP_UYVY_to_RGB_Hardware(nullptr, 10, 10, 13, 10, uyvy.data(), rgb.data());
    IP_UYVY_to_RGB_Hardware_End();
    GLint mode;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    GLfloat zoom[2], bias;
    glGetFloatv(GL_ZOOM_X, &zoom[0]);
    glGetFloatv(GL_ZOOM_Y, &zoom[1]);
    EXPECT_EQ(zoom[0], 1);
    EXPECT_EQ(zoom[1], 1);
    glGetFloatv(GL_RED_BIAS, &bias);
    EXPECT_EQ(bias, 0);
    // A plain draw in the rectangle passes unchanged.
    glDisable(GL_SCISSOR_TEST);
    const uint8_t px[8] = {1, 2, 3, 4, 200, 100, 50, 25};
    kqDrawPixels(10, 10, 11, 10, GL_RGBA, GL_UNSIGNED_BYTE, px);
    auto back = Read(10, 10, 2, 1);
    EXPECT_EQ(back[0], 1);
    EXPECT_EQ(back[2], 3);
    EXPECT_EQ(back[4], 200);
    EXPECT_EQ(back[6], 50);
}

} // namespace
