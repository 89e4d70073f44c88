// The strip drawers seen through GL's feedback mode (the vertices that reach the rasteriser)
// and through the pixels they leave: transparent stretches left out, field rows, stepped
// columns, the point preview, the blending modes and the pushed last column and row.
#include "composite/render.h"
#include "composite/rendertest.h"

#include "frame/colordepth.h"
#include "geometry/gltest.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace {

using geometrytest::FbPrim;
using geometrytest::Feedback;

// Smaller than the 64 by 64 context, so the thin edges pushed past the last column and row, and
// the margin read back around them, still fall inside it.
constexpr int W = 32, H = 24;

// The drawers index a buffer by the frame's width and depth, so the pool's W, H and 8 bits must
// agree with the layout of layer: four bytes a pixel, row after row, alpha last.
struct DrawScreen : ::testing::Test {
    geometrytest::GLContext gl{64, 64};
    rendertest::Pool pool{W, H, 8};
    std::vector<uint8_t> layer = std::vector<uint8_t>(size_t(W) * H * 4, 0);

    void SetUp() override {
        if (!gl.ok()) GTEST_SKIP() << "no GL context on the test display";
        RenderComputeSquare();
        // The row drawers ask the interrupt test before every row; a held key or pending event
        // would otherwise cut a drawing short and change the counts.
        RenderSetInterruptTest([] { return 0; });
    }
    // The interrupt test is global to the process, so it must not outlive the fixture.
    void TearDown() override { RenderSetInterruptTest(nullptr); }
    void Set(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        uint8_t* p = &layer[(size_t(y) * W + x) * 4];
        p[0] = r, p[1] = g, p[2] = b, p[3] = a;
    }
    // The unit quads drawn, by their lower-left pixel.
    static std::set<std::pair<int, int>> Quads(const std::vector<FbPrim>& prims) {
        // A set, because a quad that arrives as two triangles gives the same corner twice: three
        // corners of a rectangle have the same minimum as all four.
        std::set<std::pair<int, int>> q;
        for (const FbPrim& p : prims) {
            if (p.token != GL_POLYGON_TOKEN) continue;
            float x = 1e9f, y = 1e9f;
            for (const auto& v : p.v)
                x = std::min(x, v.x), y = std::min(y, v.y);
            // The small offset keeps a corner that comes back as 6.999 in pixel 7 instead of 6.
            q.insert({int(std::floor(x + 0.01f)), int(std::floor(y + 0.01f))});
        }
        return q;
    }
    static std::set<std::pair<int, int>> RowSpans(const std::vector<FbPrim>& prims) {
        std::set<std::pair<int, int>> s;
        for (const FbPrim& p : prims) {
            if (p.token != GL_POLYGON_TOKEN) continue;
            float lo = 1e9f, hi = -1e9f;
            for (const auto& v : p.v)
                lo = std::min(lo, v.y), hi = std::max(hi, v.y);
            // Rounding folds the 1/16 push away, so the thin top edge shows up as a span of no
            // height, such as {20, 20}.
            s.insert({int(std::lround(lo)), int(std::lround(hi))});
        }
        return s;
    }
};

// Rows 8 and 9 both touch the sample at (7, 9). In each, column 7 is used for itself and columns 6
// and 8 as its neighbours, which makes one strip of two quads.
TEST_F(DrawScreen, ASingleOpaquePixelDrawsExactlyItsFourQuads) {
    Set(7, 9, 255, 0, 0, 255);
    const std::set<std::pair<int, int>> four = {{6, 8}, {7, 8}, {6, 9}, {7, 9}};
    EXPECT_EQ(Quads(Feedback([&] { RenderDrawRowsSparse(layer.data(), 0, W - 1, 0, H - 1); })),
              four);
    EXPECT_EQ(
        Quads(Feedback([&] { RenderDrawFieldRowsSparse(layer.data(), 0, W - 1, 0, H - 1, 3); })),
        four);
    // The plain drawers draw every quad; a layer all transparent draws nothing when sparse.
    EXPECT_EQ(Quads(Feedback([&] { RenderDrawRows(layer.data(), 0, W - 1, 0, H - 1); })).size(),
              size_t(W) * H); // with the edges pushed past the last column and row
    Set(7, 9, 0, 0, 0, 0);
    EXPECT_TRUE(Feedback([&] { RenderDrawRowsSparse(layer.data(), 0, W - 1, 0, H - 1); }).empty());
    EXPECT_TRUE(
        Feedback([&] { RenderDrawStepped(layer.data(), 0, W - 1, 0, H - 1, 4, 4, 0); }).size() > 0);
    EXPECT_TRUE(Feedback([&] {
                    RenderDrawSteppedSparse(layer.data(), 0, W - 1, 0, H - 1, 4, 4, 0);
                }).empty());
    // x2 below x1: empty strips, no failure.
    EXPECT_TRUE(Feedback([&] { EXPECT_EQ(RenderDrawRows(layer.data(), 5, 4, 0, 10), 1); }).empty());
}

TEST_F(DrawScreen, FieldsDrawTheRowsOfTheirParity) {
    for (int field : {1, 2}) {
        const bool odd = VideoFieldParity(short(field)) != 0;
        std::set<std::pair<int, int>> want;
        // With rows 10 to 20, an odd field shrinks to 11 to 19 and an even one keeps both ends;
        // strips are two rows high, so each ends on a row of its own field.
        const int top = odd ? 19 : 20;
        for (int r = odd ? 11 : 10; r + 2 <= top; r += 2)
            want.insert({r, r + 2});
        want.insert({top, top}); // the thin edge past the last row
        EXPECT_EQ(
            RowSpans(Feedback([&] { RenderDrawFieldRows(layer.data(), 2, 6, 10, 20, field); })),
            want)
            << "field " << field;
    }
}

TEST_F(DrawScreen, SteppedColumnsAndAShortRectangleStayInside) {
    std::set<int> xs;
    for (const FbPrim& p : Feedback([&] { RenderDrawStepped(layer.data(), 3, 20, 0, 8, 8, 8, 0); }))
        for (const auto& v : p.v)
            xs.insert(int(std::floor(v.x)));
    // Cuts fall on multiples of the step, not at steps from the start: 3, then 8 and 16, then the
    // end at 20. The pushed edge at 20.0625 floors to 20 as well.
    EXPECT_EQ(xs, (std::set<int>{3, 8, 16, 20}));
    // Rows 3 to 5 at a step of 8: one strip between them, nothing outside.
    const auto spans =
        RowSpans(Feedback([&] { RenderDrawStepped(layer.data(), 0, 10, 3, 5, 8, 8, 0); }));
    EXPECT_EQ(spans, (std::set<std::pair<int, int>>{{3, 5}, {5, 5}}));
}

TEST_F(DrawScreen, PointPreviewOfAUniformImageDrawsNoPoint) {
    std::vector<uint8_t> rgb(size_t(W) * H * 3, 90);
    EXPECT_TRUE(Feedback([&] { RenderDrawPoints(rgb.data(), 0, W, 0, H, 1, 10); }).empty());
    // Each row is compared with its own first pixel, so the change sits at column 9: the
    // difference of 110 passes the threshold of 10 there, while the reference stays 90.
    rgb[(size_t(5) * W + 9) * 3] = 200;
    const auto points = Feedback([&] { RenderDrawPoints(rgb.data(), 0, W, 0, H, 1, 10); });
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].v[0].x, 9.0f);
}

TEST_F(DrawScreen, BlendingModeOneAddsTheColourOfATransparentQuad) {
    for (int x = 0; x < W; ++x)
        for (int y = 0; y < H; ++y)
            Set(x, y, 200, 0, 0, 0);
    for (int mode : {0, 1}) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        RenderRecord r{};
        r.blendingMode = mode;
        RenderSetBlending(&r);
        // The plain drawer is needed here, since the sparse one would leave out a layer whose
        // alpha is 0 throughout. Mode 1 adds the full 200 to black; mode 0 multiplies it by alpha
        // 0.
        RenderDrawRows(layer.data(), 0, 10, 0, 10);
        glDisable(GL_BLEND);
        uint8_t px[4];
        glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        EXPECT_EQ(px[0], mode == 1 ? 200 : 0) << "mode " << mode;
    }
}

TEST_F(DrawScreen, AFullLayerCoversItsLastColumnAndRow) {
    for (int x = 0; x < W; ++x)
        for (int y = 0; y < H; ++y)
            Set(x, y, 255, 255, 255, 255);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Pixel centres on the grid's integer positions.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // With vertices on pixel centres, GL leaves out the right and top edges, so column 31 and row
    // 23 are filled by the pushed edges alone.
    glTranslatef(0.5f, 0.5f, 0);
    RenderDrawRows(layer.data(), 0, W - 1, 0, H - 1);
    glPopMatrix();
    std::vector<uint8_t> px(size_t(W + 2) * (H + 2) * 4);
    glReadPixels(0, 0, W + 2, H + 2, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    auto at = [&](int x, int y) { return px[(size_t(y) * (W + 2) + x) * 4]; };
    for (int y = 0; y < H; ++y)
        EXPECT_EQ(at(W - 1, y), 255) << y;
    for (int x = 0; x < W; ++x)
        EXPECT_EQ(at(x, H - 1), 255) << x;
    // The push ends at 31.5625, short of the next centre at 32.5, so the neighbouring column and
    // row must stay black.
    EXPECT_EQ(at(W, 3), 0);
    EXPECT_EQ(at(3, H), 0);
}

} // namespace
