// Rubber bands driven by a scripted pen on the off-screen canvas: the settled coordinates of
// each shape, and the canvas exactly as it was once the shape is settled.
#include "paint/paintgltest.h"

#include "paint/paintgl.h"
#include "paint/paintrubber.h"

#include <vector>

namespace {

using painttest::Canvas;

// The pen: (down, x, y) samples in order; deltas from the previous sample. Past the end it
// alternates up and down so that no loop can wait for ever, and counts how far it went.
struct Script {
    static inline std::vector<PaintPenSample> samples;
    static inline size_t next = 0;
    static inline int overrun = 0;
    // While set: the samples at which the canvas showed something else than this.
    static inline const std::vector<uint8_t>* canvasBefore = nullptr;
    static inline int outlineShown = 0;
    static void Set(std::vector<std::array<int, 3>> s) {
        samples.clear();
        next = 0;
        overrun = 0;
        outlineShown = 0;
        int px = s.empty() ? 0 : s[0][1], py = s.empty() ? 0 : s[0][2];
        for (auto& v : s) {
            samples.push_back({v[0], v[1], v[2], v[1] - px, v[2] - py});
            px = v[1], py = v[2];
        }
    }
    static int Read(PaintPenSample* s) {
        if (canvasBefore) {
            glFinish();
            const Rect all = {0, 0, painttest::W - 1, painttest::H - 1};
            outlineShown += Canvas::Read(GL_FRONT, all) != *canvasBefore;
        }
        if (next < samples.size()) {
            *s = samples[next++];
        } else {
            *s = samples.back();
            s->dx = s->dy = 0;
            s->down = overrun++ % 2;
        }
        return s->down;
    }
};

class PaintRubber : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { PaintSetPenSource(Script::Read); }
    void TearDown() override { PaintSetPenSource(nullptr); }
};

TEST_P(PaintRubber, ShapesSettleWhereThePenLeftThemAndTheCanvasIsUntouched) {
    Canvas canvas(GetParam());
    ASSERT_TRUE(canvas.ok);
    const Rect all = {0, 0, painttest::W - 1, painttest::H - 1};
    Canvas::Write(GL_FRONT, all, Canvas::Noise(painttest::W, painttest::H, 17));
    const auto before = Canvas::Read(GL_FRONT, all);
    PaintScreen(0, 0);
    Script::canvasBefore = &before;

    int x1, y1, x2, y2, x3, y3, r;
    // Square rectangles towards the pen, above and below the start.
    Script::Set({{1, 100, 400}, {1, 130, 420}, {1, 150, 420}, {0, 150, 420}});
    p_getScreenRect(&x1, &y1, &x2, &y2, 1);
    EXPECT_GT(Script::outlineShown, 0) << "no outline while the pen moved";
    EXPECT_EQ((std::vector<int>{x1, y1, x2, y2}), (std::vector<int>{100, 400, 150, 450}));
    Script::Set({{1, 100, 400}, {1, 150, 380}, {0, 150, 380}});
    p_getScreenRect(&x1, &y1, &x2, &y2, 1);
    EXPECT_GT(Script::outlineShown, 0) << "no outline while the pen moved";
    EXPECT_EQ((std::vector<int>{x1, y1, x2, y2}), (std::vector<int>{100, 400, 150, 350}));
    // A horizontal line keeps y; the pen ending below the display gives its y instead.
    Script::Set({{1, 200, 500}, {1, 260, 540}, {1, 300, 530}, {0, 300, 530}});
    x1 = y1 = 0;
    p_getScreenLine(&x1, &y1, &x2, &y2, 1, 0, 0);
    EXPECT_GT(Script::outlineShown, 0) << "no outline while the pen moved";
    EXPECT_EQ((std::vector<int>{x1, y1, x2, y2}), (std::vector<int>{200, 500, 300, 500}));
    Script::Set({{1, 200, 500}, {1, 260, 400}, {1, 300, 10}, {0, 300, 10}});
    p_getScreenLine(&x1, &y1, &x2, &y2, 1, 0, 0);
    EXPECT_GT(Script::outlineShown, 0) << "no outline while the pen moved";
    EXPECT_EQ(y2, 10) << "dropped below the display";
    // Along 90 degrees: the distance to the pen, straight up.
    Script::Set({{1, 50, 350}, {1, 80, 390}, {0, 80, 390}});
    p_getScreenLine(&x1, &y1, &x2, &y2, 3, 90, 0);
    EXPECT_GT(Script::outlineShown, 0) << "no outline while the pen moved";
    EXPECT_EQ(x2, 50);
    EXPECT_EQ(y2, 400);
    // A circle to the release point.
    Script::Set({{1, 300, 450}, {1, 310, 450}, {1, 330, 490}, {0, 330, 490}});
    int px, py;
    p_getScreenCircle(&x1, &y1, &px, &py, &r);
    EXPECT_GT(Script::outlineShown, 0) << "no outline while the pen moved";
    EXPECT_EQ((std::vector<int>{x1, y1, px, py, r}), (std::vector<int>{300, 450, 330, 490, 50}));
    // A free triangle clicked: the base follows the pen until a second click, then the third
    // corner follows until a third press.
    Script::Set({{1, 400, 400},
                 {0, 400, 400},
                 {0, 450, 410},
                 {1, 450, 410},
                 {0, 450, 410},
                 {0, 430, 480},
                 {1, 430, 480},
                 {0, 430, 480}});
    p_getScreenTri(&x1, &y1, &x2, &y2, &x3, &y3, 0);
    EXPECT_GT(Script::outlineShown, 0) << "no outline while the pen moved";
    EXPECT_EQ((std::vector<int>{x1, y1, x2, y2, x3, y3}),
              (std::vector<int>{400, 400, 450, 410, 430, 480}));
    // An equilateral triangle dragged to the right and up.
    Script::Set({{1, 100, 360}, {1, 120, 380}, {1, 140, 390}, {0, 140, 390}});
    p_getScreenTri(&x1, &y1, &x2, &y2, &x3, &y3, 1);
    EXPECT_GT(Script::outlineShown, 0) << "no outline while the pen moved";
    EXPECT_EQ((std::vector<int>{x1, y1, x2, y2, x3}), (std::vector<int>{100, 360, 140, 360, 120}));
    EXPECT_EQ(y3, int(360 + 40 * 0.866025f));

    Script::canvasBefore = nullptr;
    EXPECT_EQ(Script::overrun, 0) << "a shape read past its script";
    glFinish();
    EXPECT_EQ(Canvas::Read(GL_FRONT, all), before) << "an outline was left on the canvas";
}

INSTANTIATE_TEST_SUITE_P(Depths, PaintRubber, ::testing::Values(8, 12));

} // namespace
