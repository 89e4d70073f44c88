// The vertex grid: flat, and the two discs at full and partial amounts, inside and outside the
// crop rectangle; frames of any size; and the depths the preparation refuses.
#include "composite/render.h"
#include "composite/rendertest.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct GridTest : ::testing::Test {
    static constexpr int W = 41, H = 21;
    rendertest::Pool pool{W, H, 8};
    RenderRecord* r = nullptr;
    void SetUp() override { r = RenderAllocate(); }
    void TearDown() override { RenderDispose(&r); }
    void Shape(int shape, float amount) {
        RenderSetShape(r, shape, amount);
        RenderTouchPolygons(r);
        RenderUpdatePolygons(r);
        EXPECT_EQ(r->polygonsDirty, 0);
    }
};

TEST_F(GridTest, FlatAndZeroAmountsKeepEveryPixelOnItsOwnPosition) {
    for (auto [shape, amount] : {std::pair{0, 100.0f}, {1, 0.0f}, {2, 0.0f}}) {
        Shape(shape, amount);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                ASSERT_EQ(pool.Vertex(x, y)[0], float(x)) << shape;
                ASSERT_EQ(pool.Vertex(x, y)[1], float(y)) << shape;
            }
    }
}

TEST_F(GridTest, DiscOfVerticalChordsCollapsesTheEdgeColumnsToPoints) {
    Shape(1, 100);
    const float cx = W / 2.0f, cy = H / 2.0f, rho = W / 2.0f;
    for (int y = 0; y < H; ++y) {
        EXPECT_NEAR(pool.Vertex(0, y)[0], cx - rho, 1e-4);
        EXPECT_NEAR(pool.Vertex(0, y)[1], cy, 1e-4);
        EXPECT_NEAR(pool.Vertex(W - 1, y)[0], cx + rho, 1e-4);
    }
    // The middle column spans the disc's diameter.
    EXPECT_NEAR(pool.Vertex(20, 0)[1], cy - rho, 1e-3);
    EXPECT_NEAR(pool.Vertex(20, H - 1)[1], cy + rho, 1e-3);
    // Half the amount: half way from flat.
    Shape(1, 50);
    EXPECT_NEAR(pool.Vertex(0, 0)[0], 0.5f * (cx - rho), 1e-4);
    EXPECT_NEAR(pool.Vertex(0, 0)[1], 0.5f * cy, 1e-4);
}

TEST_F(GridTest, DiscOfHorizontalChordsAndACropRectangle) {
    RenderSetCrop(r, 1, 0, 10, 5, 30, 15);
    Shape(2, 100);
    const float cx = W / 2.0f, cy = H / 2.0f, rho = (15 - 5 + 1) / 2.0f;
    EXPECT_NEAR(pool.Vertex(20, 5)[1], cy - rho, 1e-4); // the first row collapses
    EXPECT_NEAR(pool.Vertex(20, 5)[0], cx, 1e-4);
    EXPECT_NEAR(pool.Vertex(20, 15)[1], cy + rho, 1e-4);
    // Outside the rectangle the grid stays flat.
    EXPECT_EQ(pool.Vertex(3, 3)[0], 3.0f);
    EXPECT_EQ(pool.Vertex(35, 18)[1], 18.0f);
    // A rectangle one pixel wide: the single angle 0.
    RenderSetCrop(r, 1, 0, 12, 5, 12, 15);
    Shape(1, 100);
    EXPECT_NEAR(pool.Vertex(12, 10)[0], cx - 0.5f, 1e-4);
}

TEST(Grid, DiscsWorkOnFramesWiderThanThreeThousandPixels) {
    rendertest::Pool pool(3200, 2, 8);
    RenderRecord* r = RenderAllocate();
    RenderSetShape(r, 1, 100);
    RenderTouchPolygons(r);
    RenderUpdatePolygons(r);
    EXPECT_NEAR(pool.Vertex(3199, 0)[0], 3200.0f, 1e-2);
    RenderDispose(&r);
}

TEST(RenderDepth, OtherDepthsThanEightAndTwelveAreRefused) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            rendertest::Pool pool(8, 4, 16);
            RenderCombineFrontMatteTransparency(pool.Buffer(0), pool.Buffer(2), 0, pool.Buffer(3));
        },
        "");
}

} // namespace
