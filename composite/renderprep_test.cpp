// Image preparation in memory: the combination of front, matte and transparency at both
// depths, the soft crop edge, the shadow layer, the automatic rectangle and the flags the
// preparation clears, on 1 and on all workers.
#include "composite/render.h"
#include "composite/rendertest.h"

#include "frame/colordepth.h"
#include "ip/ipfilter.h"
#include "tasks/mpfork.h"
#include "tasks/mptest.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks the pixel work of the layer renderer by filling small in-memory buffers with formulas of
// x, y and channel, running a preparation step, and comparing chosen pixels or whole buffers with
// values worked out by hand. Some tests call the combining, softening and shadow functions
// directly on pool buffers. Others bind the buffers to a render record and let RenderGenerateFront
// decide from the dirty flags what to rebuild. At turns a pixel position into a pointer to its
// first sample, for tightly packed rows of w pixels with ch samples each.
template <typename T>
T* At(void* b, int w, int x, int y, int ch) {
    return static_cast<T*>(b) + (size_t(y) * w + x) * size_t(ch);
}

// The pool is a member, so it exists before SetUp runs. RenderAllocate reads the frame size and
// the vertex grid that the pool installs, and TearDown disposes of the record while both are still
// in place.
struct PrepTest : ::testing::Test {
    static constexpr int W = 20, H = 12;
    rendertest::Pool pool{W, H, 8};
    RenderRecord* r = nullptr;
    void SetUp() override { r = RenderAllocate(); }
    void TearDown() override { RenderDispose(&r); }
    // Only tests that go through the record need this. The order is front, back, matte, combined
    // layer, working matte, shadow layer, shadow matte, so buffer 3 holds the four-channel result
    // and buffer 4 the matte after preparation.
    void Bind() {
        RenderSetBuffers(r, pool.Buffer(0), pool.Buffer(1), pool.Buffer(2), pool.Buffer(3),
                         pool.Buffer(4), pool.Buffer(5), pool.Buffer(6));
    }
    // The channel count must match the buffer's layout, because it sets both the pixel stride and
    // the number of samples written. Results of f wrap at 256 where the lambda casts to uint8_t.
    void Fill8(int i, uint8_t (*f)(int x, int y, int c), int ch = 3) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                for (int c = 0; c < ch; ++c)
                    At<uint8_t>(pool.Buffer(i), W, x, y, ch)[c] = f(x, y, c);
    }
};

TEST_F(PrepTest, CombinationTakesColourFromTheFrontAndAlphaFromTheMatte) {
    Fill8(0, [](int x, int y, int c) { return uint8_t(x * 10 + y + c); });
    Fill8(2, [](int x, int, int) { return uint8_t(x * 12); });
    struct Case {
        bool front, matte;
        float t;
        uint8_t r, a; // at pixel (10, 3)
    };
    // At (10, 3) the front's first channel is 10 * 10 + 3 = 103 and the matte is 10 * 12 = 120.
    // Transparency 50 halves that to 60. Without a matte the alpha starts at 255, so 25 percent
    // gives 191.25, cut to 191. Without a front the colour is white.
    for (const Case& c : {Case{true, true, 0, 103, 120}, Case{true, true, 50, 103, 60},
                          Case{true, true, 100, 103, 0}, Case{true, false, 0, 103, 255},
                          Case{true, false, 25, 103, 191}, Case{false, true, 0, 255, 120},
                          Case{false, true, 100, 255, 0}}) {
        // A known filler keeps the result of the previous case from satisfying the next one.
        std::memset(pool.Buffer(3), 7, size_t(W) * H * 4);
        RenderCombineFrontMatteTransparency(c.front ? pool.Buffer(0) : nullptr,
                                            c.matte ? pool.Buffer(2) : nullptr, c.t,
                                            pool.Buffer(3));
        const uint8_t* p = At<uint8_t>(pool.Buffer(3), W, 10, 3, 4);
        EXPECT_EQ(p[0], c.r) << c.front << c.matte << " " << c.t;
        EXPECT_EQ(p[3], c.a) << c.front << c.matte << " " << c.t;
    }
    // Neither: the destination is left alone.
    RenderCombineFrontMatteTransparency(nullptr, nullptr, 0, pool.Buffer(3));
    // The last case of the loop had no front and left 255 here, so finding 255 again shows that
    // nothing was written.
    EXPECT_EQ(At<uint8_t>(pool.Buffer(3), W, 10, 3, 4)[0], 255);
}

TEST(Preparation, TwelveBitCombinationScalesTheTwelveBitValue) {
    rendertest::Pool pool(8, 4, 12);
    auto* front = static_cast<uint16_t*>(pool.Buffer(0));
    auto* matte = static_cast<uint16_t*>(pool.Buffer(2));
    // A 12-bit sample sits in the upper bits of a 16-bit word. The matte gets stray low bits (the
    // 7) to show that they do not reach the alpha.
    for (int i = 0; i < 32 * 3; ++i)
        front[i] = uint16_t(0x1230), matte[i] = uint16_t(4095 << 4 | 7);
    auto* dst = static_cast<uint16_t*>(pool.Buffer(3));
    RenderCombineFrontMatteTransparency(front, matte, 50, dst);
    EXPECT_EQ(dst[0], 0x1230);
    // Half of 4095 is 2047.5, cut to 2047 before the shift. Scaling the whole 16-bit word 0xFFF7
    // instead would leave other low bits.
    EXPECT_EQ(dst[3], uint16_t(2047 << 4));
    RenderCombineFrontMatteTransparency(nullptr, matte, 0, dst);
    EXPECT_EQ(dst[0], 0xFFFF);
    EXPECT_EQ(dst[3], uint16_t(4095 << 4)); // the low bits cleared
}

TEST_F(PrepTest, SoftEdgeZeroesTheBorderRingAndIsLimitedByTheRectangle) {
    Fill8(4, [](int, int, int) { return uint8_t(200); });
    // The rectangle is passed as x1, x2, y1, y2, unlike RenderSetCrop, which takes x1, y1, x2, y2.
    // Here it covers columns 2 to 9 and rows 1 to 8, both ends included.
    RenderSoftenMatte(pool.Buffer(4), 1, 2, 9, 1, 8, CLR_FMT_RGB, CLR_BLUE);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const uint8_t* p = At<uint8_t>(pool.Buffer(4), W, x, y, 3);
            const bool ring = ((x == 2 || x == 9) && y >= 1 && y <= 8) ||
                              ((y == 1 || y == 8) && x >= 2 && x <= 9);
            EXPECT_EQ(p[2], ring ? 0 : 200) << x << "," << y;
            EXPECT_EQ(p[0], 200); // other channels untouched
        }
    // Three pixels wide: any softness acts as 2 (ring 1 at half weight, the middle column).
    Fill8(4, [](int, int, int) { return uint8_t(200); });
    RenderSoftenMatte(pool.Buffer(4), 9, 4, 6, 0, 11, CLR_FMT_RGB, CLR_BLUE);
    EXPECT_EQ(At<uint8_t>(pool.Buffer(4), W, 4, 5, 3)[2], 0);
    // Row 5 is far from the top and bottom edges, so only the column distance counts: 200 * 1/2 =
    // 100.
    EXPECT_EQ(At<uint8_t>(pool.Buffer(4), W, 5, 5, 3)[2], 100);
    EXPECT_EQ(At<uint8_t>(pool.Buffer(4), W, 7, 5, 3)[2], 200);
    // A null buffer has to be accepted; the test passes this point simply by returning.
    RenderSoftenMatte(nullptr, 3, 0, 5, 0, 5, CLR_FMT_RGB, CLR_BLUE);
}

TEST_F(PrepTest, ShadowLayerUniformWithoutMatteAndACopyAtSoftnessZero) {
    const uint16_t colour[4] = {10, 20, 30, 55};
    Fill8(4, [](int x, int, int) { return uint8_t(x * 10); });
    std::memset(pool.Buffer(6), 9, size_t(W) * H * 3);
    // With the matte off the layer is uniform and its alpha comes from the fourth colour entry
    // alone: 255 - 55 = 200. The softness of 3 has no effect in this case.
    RenderGenerateShadowBuffer(pool.Buffer(4), pool.Buffer(5), pool.Buffer(6), colour, 3, 0, 0, 1);
    const uint8_t* p = At<uint8_t>(pool.Buffer(5), W, 7, 7, 4);
    EXPECT_EQ(p[0], 10);
    EXPECT_EQ(p[2], 30);
    EXPECT_EQ(p[3], 200);
    EXPECT_EQ(At<uint8_t>(pool.Buffer(6), W, 7, 7, 3)[2], 9); // the shadow matte untouched
    RenderGenerateShadowBuffer(pool.Buffer(4), pool.Buffer(5), pool.Buffer(6), colour, 0, 0, 1, 1);
    // At softness 0 all three channels are copied, so the whole buffer can be compared and not
    // just the one the shadow reads.
    EXPECT_EQ(std::memcmp(pool.Buffer(6), pool.Buffer(4), size_t(W) * H * 3), 0);
    // alpha = trunc(matte x (1 - 55/255))
    EXPECT_EQ(At<uint8_t>(pool.Buffer(5), W, 12, 0, 4)[3], uint8_t(120 * (1 - 55.0f / 255)));
}

TEST_F(PrepTest, ShadowMatteIsTheBoxAverageOfTheWorkingMatte) {
    // A fourth entry of 0 leaves the alpha unscaled, so the layer's alpha can be compared directly
    // with the shadow matte below.
    const uint16_t colour[4] = {0, 0, 0, 0};
    Fill8(4, [](int x, int y, int) { return uint8_t((x * 37 + y * 11) % 256); });
    RenderGenerateShadowBuffer(pool.Buffer(4), pool.Buffer(5), pool.Buffer(6), colour, 2, 0, 1, 1);
    // The 5 x 5 window of softness 2 would leave the frame within two pixels of an edge, so those
    // pixels are not summed.
    for (int y = 2; y < H - 2; ++y)
        for (int x = 2; x < W - 2; ++x) {
            int sum = 0;
            for (int j = -2; j <= 2; ++j)
                for (int i = -2; i <= 2; ++i)
                    sum += At<uint8_t>(pool.Buffer(4), W, x + i, y + j, 3)[2];
            // The exact mean is fractional while the result is a byte; one level of tolerance
            // covers the rounding.
            EXPECT_NEAR(At<uint8_t>(pool.Buffer(6), W, x, y, 3)[2], sum / 25.0, 1.0)
                << x << "," << y;
            EXPECT_EQ(At<uint8_t>(pool.Buffer(5), W, x, y, 4)[3],
                      At<uint8_t>(pool.Buffer(6), W, x, y, 3)[2]);
        }
}

TEST_F(PrepTest, GenerateFrontFollowsTheFlags) {
    Bind();
    Fill8(0, [](int x, int, int) { return uint8_t(x); });
    Fill8(2, [](int x, int y, int) {
        return uint8_t(x >= 5 && x <= 9 && y >= 3 && y <= 6 ? 255 : 0);
    });
    // Set directly, so no setter raises a flag; the flags from allocation and Bind are what drive
    // this first run.
    r->cropMode = 2;
    RenderGenerateFront(r, 0);
    EXPECT_EQ(r->frontDirty + r->matteDirty + r->autoCropDirty, 0);
    EXPECT_EQ(r->shadowDirty, 1); // the shadow is off: it waits
    EXPECT_EQ(r->autoX1, 5);
    EXPECT_EQ(r->autoX2, 9);
    EXPECT_EQ(r->autoY1, 3);
    EXPECT_EQ(r->autoY2, 6);
    EXPECT_EQ(At<uint8_t>(pool.Buffer(3), W, 7, 4, 4)[3], 255);
    EXPECT_EQ(At<uint8_t>(pool.Buffer(3), W, 2, 4, 4)[3], 0);
    // A blur keeps the automatic rectangle until its flag is raised again.
    RenderSetBlur(r, 1);
    RenderGenerateFront(r, 0);
    EXPECT_EQ(r->autoX1, 5);
    // The shadow is off, so this call serves to raise autoCropDirty. The left edge then moves from
    // 5 to 5 - 2 * 1 = 3.
    RenderSetShadowSoftness(r, 1);
    RenderGenerateFront(r, 0);
    EXPECT_EQ(r->autoX1, 3); // twice the blur
    // Matte off: full white working matte, the whole frame, alpha from the transparency.
    RenderSetModes(r, 1, 1, 0, 0, 0, 0);
    RenderSetBlur(r, 0);
    RenderSetTransparency(r, 100);
    // None of the three setters above raises this flag here, since the shadow mode does not
    // change; without it the old rectangle would stay.
    r->autoCropDirty = 1;
    RenderGenerateFront(r, 0);
    EXPECT_EQ(r->autoX1, 0);
    EXPECT_EQ(r->autoX2, W - 1);
    EXPECT_EQ(At<uint8_t>(pool.Buffer(4), W, 0, 0, 3)[2], 255);
    EXPECT_EQ(At<uint8_t>(pool.Buffer(3), W, 7, 4, 4)[3], 0);
    // The textured path never bakes the transparency in.
    RenderSetModes(r, 1, 1, 0, 0, 0, 1);
    RenderGenerateFront(r, 0);
    EXPECT_EQ(At<uint8_t>(pool.Buffer(3), W, 7, 4, 4)[3], 255);
}

TEST_F(PrepTest, ResultsAreEqualOnOneTwoAndFourWorkers) {
    Fill8(0, [](int x, int y, int c) { return uint8_t(x * 13 + y * 7 + c); });
    Fill8(2, [](int x, int y, int) { return uint8_t(x * y); });
    Fill8(4, [](int x, int y, int) { return uint8_t(x * 11 + y); });
    const uint16_t colour[4] = {1, 2, 3, 40};
    std::vector<std::vector<uint8_t>> results;
    // The session is made anew for each worker count, and the outputs are fresh vectors, so no run
    // can inherit pixels from the one before.
    for (int workers : {1, 2, 4}) {
        MpSession session(workers);
        MpForkInit(W * H);
        std::vector<uint8_t> layer(size_t(W) * H * 4), shadow(layer.size());
        RenderCombineFrontMatteTransparency(pool.Buffer(0), pool.Buffer(2), 30, layer.data());
        RenderGenerateShadowBuffer(pool.Buffer(4), shadow.data(), pool.Buffer(6), colour, 2, 0, 1,
                                   1);
        // Joining both layers lets one comparison cover every byte of them. The shadow matte is
        // checked indirectly, through the alpha it gives the shadow layer.
        layer.insert(layer.end(), shadow.begin(), shadow.end());
        results.push_back(layer);
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]);
}

} // namespace

namespace {

// The blur of a front under a full matte is ImageMagick's mean of the same box, inside the
// frame's border, within a level.
TEST_F(PrepTest, BlurIsImageMagicksBoxMeanAwayFromTheBorder) {
    Bind();
    Fill8(0, [](int x, int y, int c) { return uint8_t((x * 37 + y * 91 + c * 53) * 7 % 251); });
    // A full matte and the default transparency of 0 leave the blurred colour as the only thing
    // under test.
    Fill8(2, [](int, int, int) { return uint8_t(255); });
    const int b = 2;
    RenderSetBlur(r, b);
    RenderGenerateFront(r, 0);
    testsupport::TempDir dir;
    // Binary PPM with a maximum of 255 stores three bytes per pixel in row order, which is exactly
    // the layout of the front buffer, so it can be appended unchanged.
    std::string ppm = "P6\n" + std::to_string(W) + " " + std::to_string(H) + "\n255\n";
    ppm.append(static_cast<const char*>(pool.Buffer(0)), size_t(W) * H * 3);
    testsupport::WriteFile(dir / "front.ppm", ppm);
    // A blur of b reaches b pixels to each side, so b = 2 gives a 5x5 box.
    const std::string box = std::to_string(2 * b + 1) + "x" + std::to_string(2 * b + 1);
    ASSERT_EQ(testsupport::RunProgram({"/usr/bin/convert", (dir / "front.ppm").string(),
                                       "-statistic", "Mean", box, (dir / "mean.ppm").string()}),
              0);
    const std::string mean = testsupport::ReadFile(dir / "mean.ppm");
    ASSERT_GE(mean.size(), size_t(W) * H * 3);
    // The pixels are located from the end of the file, so the length of the header written by
    // convert does not matter.
    const auto* m = reinterpret_cast<const uint8_t*>(mean.data() + mean.size() - size_t(W) * H * 3);
    int worst = 0;
    for (int y = b; y < H - b; ++y)
        for (int x = b; x < W - b; ++x)
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(int(At<uint8_t>(pool.Buffer(3), W, x, y, 4)[c]) -
                                                 int(m[(size_t(y) * W + x) * 3 + c])));
    EXPECT_LE(worst, 1);
}

} // namespace
