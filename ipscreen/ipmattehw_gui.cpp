// The matte composite on the board against the software composite (private Xvfb): front over
// back through each matte channel, inverted or not, within two levels.
#include "ipscreen/ipmattehw.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "display/displaytest.h"
#include "display/tiling.h"
#include "display/xgraphics.h"
#include "ip/ipinit.h"
#include "ip/iptwoimg.h"

namespace {

// Sends the same random front, back and matte through the board's composite and the software one,
// then compares the results byte by byte. Both take the frame size from global state, so the
// tiling and IP_Init are set to 64 by 32 before the first composite. The visual must have
// destination alpha, because the hardware path keeps the matte there while it blends; otherwise
// the test is skipped.
TEST(MatteHardware, AgreesWithTheTables) {
    displaytest::StartGraphics();
    ClrSetDepth(8, 0);
    GLint alphaBits = 0;
    glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
    if (alphaBits == 0) GTEST_SKIP() << "no destination alpha in this visual";
    const int W = 64, H = 32;
    Rect screen{0, 315, GraphicsMaxX, GraphicsMaxY};
    ASSERT_EQ(TileInitScreen(&screen, W, H, 1), 1);
    IP_Init(nullptr, nullptr, W, H, W * H, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    std::vector<uint8_t> front(3 * W * H), back(3 * W * H), matte(3 * W * H);
    std::mt19937 rng(8);
    for (size_t i = 0; i < front.size(); i++)
        front[i] = (uint8_t)rng(), back[i] = (uint8_t)rng(), matte[i] = (uint8_t)rng();
    // Channel 8 is left out because these three-byte pixels carry no alpha. With opacity 1 the
    // hardware path skips its last mix with the back.
    for (int channel : {1, 2, 4})
        for (int invert : {0, 1}) {
            std::vector<uint8_t> gl(front.size()), soft(front.size());
            EXPECT_EQ(IP_Matte_Buffer_Hardware(front.data(), back.data(), matte.data(), gl.data(),
                                               CLR_FMT_RGB, channel, invert, 1.0f, 0),
                      1);
            IP_Matte_Buffer(front.data(), back.data(), matte.data(), soft.data(), CLR_FMT_RGB,
                            channel, invert, 1.0f, 100);
            int worst = 0;
            for (size_t i = 0; i < gl.size(); i++)
                worst = std::max(worst, std::abs(gl[i] - soft[i]));
            EXPECT_LE(worst, 2) << "channel " << channel << " invert " << invert;
        }
    // The tiling outlives the test, so it is set up again here for a 720 by 486 frame.
    Rect sreg{0, 315, GraphicsMaxX, GraphicsMaxY};
    TileInitScreen(&sreg, 720, 486, 1);
}

} // namespace
