// The graphics accumulation path of the filter against the direct convolution, on a private
// Xvfb whose GL visual has an accumulation buffer: integer kernels of every size (negative
// weights and sums beyond the limit among them), a fractional blur and a one-pixel shift at the
// frame's edge, over the whole frame and over a rectangle, on a screen region small enough
// that the frame takes several tiles. The board's sums round where the direct path truncates,
// so they agree within one level; the alpha channel and the pixels outside the rectangle are
// the destination's own.
#define GL_GLEXT_PROTOTYPES 1
#include "display/displaytest.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>

#include "display/tiling.h"
#include "filter/filtertest.h"

namespace {

const int W = 84, H = 50;

std::vector<float> RandomKernel(int size, std::mt19937& rng) {
    std::vector<float> k((size_t)size * size);
    for (float& v : k)
        v = rng() % 3 == 0 ? 0.0f : (float)((int)(rng() % 9) - 4);
    return k;
}

// The largest difference of two frames' colour samples inside rect, and whether every other
// byte is equal.
int Worst(const Picture& a, const Picture& b, const Rect& r, bool* outsideEqual) {
    int worst = 0;
    *outsideEqual = true;
    const int colour = std::min(a.el(), 3);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            for (int c = 0; c < a.el(); c++) {
                const bool inside = x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2 && c < colour;
                if (inside)
                    worst = std::max(worst, std::abs(a.at(x, y, c) - b.at(x, y, c)));
                else if (a.at(x, y, c) != b.at(x, y, c))
                    *outsideEqual = false;
            }
    return worst;
}

// How far the 16-bit accumulation buffer may take a sum from the exact one: each pass truncates
// its product to a step of the buffer, and the weights are scaled by one over the larger of the
// positive and negative sums, which the return undoes (an sRGB window takes two passes a cell).
double AccumulationBound(const MatrixInfo& m) {
    GLint bits = 0;
    glGetIntegerv(GL_ACCUM_RED_BITS, &bits);
    const int h = m.Size / 2;
    double pos = 0, neg = 0;
    int cells = 0;
    for (int b = 5 - h; b <= 5 + h; b++)
        for (int a = 5 - h; a <= 5 + h; a++)
            if (m.Matrix[a][b] != 0) {
                cells++;
                (m.Matrix[a][b] > 0 ? pos : neg) += std::fabs(m.Matrix[a][b]);
            }
    return 2 * cells * 255.0 * std::max(pos, neg) * m.Gain / 100 / ((1 << (bits - 1)) - 1);
}

int Cells(const MatrixInfo& m) {
    int n = 0;
    for (const auto& column : m.Matrix)
        for (float v : column)
            n += v != 0;
    return n;
}

TEST(FilterScreen, TheBoardsPathAgreesWithTheDirectPath) {
    displaytest::StartGraphics();
    if (!GraphicsAcbuf) GTEST_SKIP() << "no accumulation buffer in this visual";
    FilterFrameSize size(W, H, 8);
    // A screen region of 40 x 30 pixels: the frame takes several tiles, whose seams must not
    // show.
    const Rect screen{100, 100, 139, 129};
    ASSERT_EQ(TileInitScreen(&screen, W, H, 0), 1);
    ASSERT_GT(TileGetNbTiles(), 1);

    std::mt19937 rng(1);
    // Integer kernels whose sums the buffer carries agree within one level (the board rounds
    // where the direct path truncates); larger ones within the buffer's own bound; fractional
    // ones within one level a cell (the direct path truncates after every cell).
    enum Tolerance { ONE, BUFFER, PER_CELL };
    struct Case {
        std::string what;
        FilterStage stage;
        Tolerance tolerance;
    };
    std::vector<Case> cases = {
        {"sharpen", MatrixStage(3, {0, -1, 0, -1, 5, -1, 0, -1, 0}), ONE},
        {"vertical edge", MatrixStage(3, {1, 2, 1, 0, 0, 0, -1, -2, -1}), ONE},
        {"shift right", MatrixStage(3, {0, 0, 0, 0, 0, 1, 0, 0, 0}), ONE},
        {"shift by 5 both ways",
         MatrixStage(11,
                     [] {
                         std::vector<float> k(121, 0.0f);
                         k[0] = 1.0f; // cell [0][0]
                         return k;
                     }()),
         ONE},
        {"empty", MatrixStage(3, std::vector<float>(9, 0.0f)), ONE},
        {"blur 5", MatrixStage(5, std::vector<float>(25, 1.0f / 25)), PER_CELL},
    };
    FilterStage gain = MatrixStage(3, {1, 2, 1, 2, 4, 2, 1, 2, 1});
    gain.MatrixInfo.Gain = 6.25f;
    cases.push_back({"gain", gain, ONE});
    for (int s = 5; s <= 11; s += 2)
        cases.push_back(
            {"integer " + std::to_string(s), MatrixStage(s, RandomKernel(s, rng)), BUFFER});

    const Rect whole{0, 0, W - 1, H - 1}, part{7, 3, 60, 41};
    const std::pair<int, Rect> runs[] = {
        {CLR_FMT_RGB, whole}, {CLR_FMT_RGB, part}, {CLR_FMT_RGBA, part}};
    for (const auto& [fmt, r] : runs)
        for (const Case& c : cases) {
            Picture src(fmt), direct(fmt), board(fmt), w1(fmt);
            src.random(7);
            direct.random(8);
            board = direct;
            FrameHeader s, d, b;
            for (auto [fh, p] : {std::pair{&s, &src}, {&d, &direct}, {&b, &board}}) {
                FrameHeaderInit(fh, p->data(), fmt, 8, W, H);
                fh->rowInc = W * fh->inc;
                fh->size = fh->rowInc * H;
                fh->active = r;
            }
            {
                UsePath use(3);
                FilterMatrixApply(&s, &d, nullptr, &c.stage);
            }
            {
                UsePath use(1);
                FilterMatrixApply(&s, &b, nullptr, &c.stage);
            }
            bool outside = false;
            const int worst = Worst(direct, board, r, &outside);
            const double allowed = c.tolerance == ONE ? 1
                                   : c.tolerance == BUFFER
                                       ? 1 + AccumulationBound(c.stage.MatrixInfo)
                                       : Cells(c.stage.MatrixInfo);
            EXPECT_LE(worst, allowed)
                << c.what << ", format " << fmt << ", rectangle from x " << r.x1;
            EXPECT_TRUE(outside) << c.what << ", format " << fmt << ", rectangle from x " << r.x1;
        }
}

} // namespace
