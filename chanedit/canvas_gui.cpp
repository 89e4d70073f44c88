// The canvas on a screen: background, grid lines, axes and labels through GL feedback and
// read-back, and the grid kept in its display list between changes.
#include "chanedit/canvas.h"
#include "chanedit/screentest.h"
#include "display/kqgl.h"

#include <vector>

namespace {

struct Drawn {
    int vertical = 0, horizontal = 0, bitmaps = 0;
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f; // window coordinates of lines
};

class CanvasScreen : public testing::Test {
protected:
    void SetUp() override {
        chanedittest::ClearScreen();
        canvas = CcAllocate();
        ASSERT_NE(canvas, nullptr);
        CcSetViewport(canvas, 0, 199, 0, 99);
        CcViewport(canvas);
        static GLuint base = 0;
        static short height = 0;
        if (!base) kqInitFont("fixed", &base, &height);
        font = base;
    }
    void TearDown() override {
        CcDispose(&canvas);
        EXPECT_EQ(canvas, nullptr);
        glDisable(GL_SCISSOR_TEST);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    Drawn Draw() {
        Drawn d;
        for (const auto& p : chanedittest::Feedback2D([&] { CcDraw(canvas, &font); })) {
            if (p.token == GL_LINE_TOKEN) {
                float x0 = p.v[0][0], y0 = p.v[0][1], x1 = p.v[1][0], y1 = p.v[1][1];
                (x0 == x1 ? d.vertical : d.horizontal)++;
                d.minX = std::min({d.minX, x0, x1});
                d.maxX = std::max({d.maxX, x0, x1});
                d.minY = std::min({d.minY, y0, y1});
                d.maxY = std::max({d.maxY, y0, y1});
            } else if (p.token == GL_BITMAP_TOKEN || p.token == GL_DRAW_PIXEL_TOKEN ||
                       p.token == GL_COPY_PIXEL_TOKEN) {
                ++d.bitmaps;
            }
        }
        return d;
    }
    ChCanvasRecord* canvas = nullptr;
    GLuint font = 0;
};

TEST_F(CanvasScreen, GridLinesByStepAndFlags) {
    CcSetOrtho(canvas, -5, 5, -5, 5);
    CcSetPrefFlag(canvas, CC_ADAPTIVE, 0);
    CcSetPrefFlag(canvas, CC_LABELS, 0);
    struct Case {
        float xStep, yStep;
        int major;
        int vertical, horizontal;
    } cases[] = {
        {1, 1, 0, 10, 10}, // minor lines every unit, none at 0 without the axes
        {1, 1, 1, 11, 11}, // with the major grid: the axes (no major line fits)
        {0, 1, 1, 0, 11},  // x grid off
        {0, 0, 1, 0, 0},   // both off
        {2.5f, 1, 0, 4, 10},
    };
    for (const auto& c : cases) {
        CcSetXGridStep(canvas, c.xStep);
        CcSetYGridStep(canvas, c.yStep);
        CcSetPrefFlag(canvas, CC_MAJOR, c.major);
        Drawn d = Draw();
        EXPECT_EQ(d.vertical, c.vertical) << c.xStep << " " << c.yStep << " " << c.major;
        EXPECT_EQ(d.horizontal, c.horizontal) << c.xStep << " " << c.yStep << " " << c.major;
    }
}

TEST_F(CanvasScreen, BackgroundClearsEvenWithoutGrid) {
    CcSetOrtho(canvas, -5, 5, -5, 5);
    CcSetXGridStep(canvas, 0);
    CcSetYGridStep(canvas, 0);
    CcDraw(canvas, &font);
    unsigned char px[3];
    glReadPixels(50, 50, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0], 120);
    EXPECT_EQ(px[2], 120);
    CcSetColour(5, 1, 2, 3); // no such entry
    CcSetColour(CC_BACKGROUND, 10, 20, 30);
    CcDraw(canvas, &font);
    glReadPixels(50, 50, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[1], 20);
    CcSetColour(CC_BACKGROUND, 120, 120, 120);
}

// Clipping confines lines to the clip limits and labels to the window narrowed by them.
TEST_F(CanvasScreen, ClippingAndLabels) {
    CcSetViewport(canvas, 0, 199, 0, 99);
    CcSetOrtho(canvas, -50, 150, -10, 10);
    CcSetPrefFlag(canvas, CC_ADAPTIVE, 0);
    CcSetPrefFlag(canvas, CC_LABELS, 0);
    CcSetXGridStep(canvas, 10);
    CcSetYGridStep(canvas, 5);
    CcSetClipping(canvas, 1, 0, 100, -5, 5);
    Drawn d = Draw();
    // Window x = (world + 50) pixels; y = (world + 10) * 5.
    EXPECT_NEAR(d.minX, 50, 1e-3);
    EXPECT_NEAR(d.maxX, 150, 1e-3);
    EXPECT_NEAR(d.minY, 25, 1e-3);
    EXPECT_NEAR(d.maxY, 75, 1e-3);
    if (!font) GTEST_SKIP() << "no X font to draw labels with";
    CcSetPrefFlag(canvas, CC_LABELS, 1);
    CcSetYGridStep(canvas, 0);
    CcSetXGridStep(canvas, 1); // labels every 10 from 0 to 100
    d = Draw();
    // "0" and 10, 20, ... 90 (two digits), 100 (three): 1 + 9 * 2 + 3 characters.
    EXPECT_EQ(d.bitmaps, 22);
}

// The grid is compiled once and replayed until a setter changes the canvas.
TEST_F(CanvasScreen, GridKeptUntilChanged) {
    CcSetOrtho(canvas, -5, 5, -5, 5);
    CcDraw(canvas, &font);
    EXPECT_EQ(canvas->redraw, 0);
    EXPECT_EQ(Draw().vertical, 11);
    canvas->xStep = 2.5f; // behind the canvas's back: the list still holds the old grid
    EXPECT_EQ(Draw().vertical, 11);
    CcSetXGridStep(canvas, 2.5f);
    EXPECT_EQ(Draw().vertical, 5);
}

} // namespace
