// Gradient ramps drawn on the canvas against the colour each pixel must take, the list
// operations of gradients, the pick names of the overlays, and the mesh of filled text.
#include "strokes/strokedrawtest.h"

#include "fonts/textindirect.h"

#include "testsupport/testsupport.h"

#include <GL/glu.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

const float kRed[4] = {1, 0, 0, 1}, kBlue[4] = {0, 0, 1, 1};

float Clamp01(float t) {
    return t < 0 ? 0 : (t > 1 ? 1 : t);
}

} // namespace

using GradientDrawTest = StrokeDrawTest;
INSTANTIATE_TEST_SUITE_P(Depths, GradientDrawTest, ::testing::Values(8, 12));

// Linear, radial, leftward and one-point ramps over the whole frame: each pixel centre takes the
// blend of red to blue at its distance along the axis (or from the centre), the outer bands
// the end colours; type 0 draws nothing.
TEST_P(GradientDrawTest, RampsGiveTheBlendAtEveryPixel) {
    struct Case {
        const char* what;
        int type;
        std::vector<float> points;            // x, y of each point, red first then blue
        std::function<float(float, float)> t; // blue fraction at a pixel centre
        float tolerance;                      // the wedges of the radial ramp are chords
    } cases[] = {
        {"linear up",
         1,
         {20, 10, 20, 90},
         [](float, float y) { return Clamp01((y - 10) / 80); },
         2.5f / 255},
        {"linear leftward",
         1,
         {100, 60, 20, 60},
         [](float x, float) { return Clamp01((100 - x) / 80); },
         2.5f / 255},
        {"radial",
         2,
         {80, 60, 80, 100},
         [](float x, float y) { return Clamp01(std::hypot(x - 80, y - 60) / 40); },
         6.0f / 255},
        {"one point", 1, {50, 50}, [](float, float) { return 0.0f; }, 0},
        {"off", 0, {20, 10, 20, 90}, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearBack();
        GradientRecord* g = nullptr;
        ASSERT_EQ(GradientNew(&g), GRADIENT_OK);
        for (size_t i = 0; i < c.points.size(); i += 2)
            ASSERT_EQ(GradientAddLast(g, c.points[i], c.points[i + 1], i ? kBlue : kRed),
                      GRADIENT_OK);
        g->rampType = c.type;
        GradientDraw(g, GL_BACK, TILE_DUMMY, 1, 0, 0, painttest::FW, painttest::FH);
        GradientDelete(&g);
        EXPECT_EQ(g, nullptr);
        const std::vector<float> red = Channel(0), blue = Channel(2);
        for (int y = 0; y < painttest::FH; y += 3)
            for (int x = 0; x < painttest::FW; x += 3) {
                if (!c.t) {
                    ASSERT_EQ(At(red, x, y) + At(blue, x, y), 0.0f);
                    continue;
                }
                const float t = c.t(x + 0.5f, y + 0.5f);
                ASSERT_NEAR(At(blue, x, y), t, c.tolerance + 2 * Level()) << x << "," << y;
                ASSERT_NEAR(At(red, x, y), 1 - t, c.tolerance + 2 * Level()) << x << "," << y;
            }
    }
}

// The ramps against the numpy model (strokes/tests/gradient_reference.py) over the whole
// viewer band, far past the frame, so that the outer bands show their length: an area of
// 100 x 200 has the diagonal 223.6, the length of the bands before the first and after the last
// point of a linear ramp and the radius of a radial one. Red to blue 100 apart along x,
// rightward and leftward (the leftward axis turned by 90 degrees), the same as a radial ramp,
// one point of each kind (a strip 2D wide, a disc of radius D), and type 0 (nothing). Pixels
// within a pixel of an outer edge are not compared; the radial ramp's wedges are chords.
TEST_P(GradientDrawTest, RampsMatchTheNumpyModelOverTheViewer) {
    constexpr int kStep = 2; // every second pixel of every second row
    struct Case {
        const char* what;
        int type;
        std::vector<float> points; // x, y; red first, then blue
        float levels; // of 255: the renderer shades with 8-bit colour steps at either depth
    } cases[] = {
        {"linear rightward", 1, {-10, 60, 90, 60}, 2},
        {"linear leftward", 1, {90, 60, -10, 60}, 2},
        {"linear upward", 1, {40, 20, 40, 100}, 2},
        {"radial", 2, {-10, 60, 90, 60}, 6},
        {"linear one point", 1, {30, 60}, 0},
        {"radial one point", 2, {30, 60}, 0},
        {"off", 0, {-10, 60, 90, 60}, 0},
    };
    const float area[4] = {-90, -40, 10, 160}; // 100 x 200
    const Rect band{0, 315, painttest::W - 1, painttest::H - 1};
    const int w = band.x2 - band.x1 + 1, h = band.y2 - band.y1 + 1;
    // Screen from image: a pixel centre's image point, for numpy.
    float s0x, s0y, s1x, s1y;
    p_worldToScreen(TILE_DUMMY, 0, 0, &s0x, &s0y);
    p_worldToScreen(TILE_DUMMY, 100, 100, &s1x, &s1y);
    const float ax = (s1x - s0x) / 100, ay = (s1y - s0y) / 100;
    const float bx = s0x - float(band.x1), by = s0y - float(band.y1);
    const float background[3] = {0.25f, 0.5f, 0.125f};
    testsupport::TempDir dir;
    std::string lines;
    std::vector<std::vector<float>> drawn;
    for (const Case& c : cases) {
        glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
        glDisable(GL_SCISSOR_TEST);
        PaintSetDrawBuffer(GL_BACK);
        glColorMask(1, 1, 1, 1);
        glClearColor(background[0], background[1], background[2], 1);
        glClear(GL_COLOR_BUFFER_BIT);
        GradientRecord* g = nullptr;
        ASSERT_EQ(GradientNew(&g), GRADIENT_OK);
        std::string pts;
        for (size_t i = 0; i < c.points.size(); i += 2) {
            const float* colour = i ? kBlue : kRed;
            ASSERT_EQ(GradientAddLast(g, c.points[i], c.points[i + 1], colour), GRADIENT_OK);
            pts += " " + std::to_string(c.points[i]) + " " + std::to_string(c.points[i + 1]) + " " +
                   std::to_string(colour[0]) + " " + std::to_string(colour[1]) + " " +
                   std::to_string(colour[2]);
        }
        g->rampType = c.type;
        GradientDraw(g, GL_BACK, TILE_DUMMY, 1, area[0], area[1], area[2], area[3]);
        GradientDelete(&g);
        glPopAttrib();
        const std::vector<uint8_t> raw = painttest::Canvas::Read(GL_BACK, band);
        std::vector<float> rgb;
        for (int y = 0; y < h; y += kStep)
            for (int x = 0; x < w; x += kStep)
                for (int k = 0; k < 3; k++) {
                    const size_t i = (size_t(y) * w + x) * 4 + k;
                    rgb.push_back(Bits() == 8
                                      ? raw[i] / 255.0f
                                      : (reinterpret_cast<const uint16_t*>(raw.data())[i] >> 4) /
                                            4095.0f);
                }
        drawn.push_back(std::move(rgb));
        char head[256];
        std::snprintf(head, sizeof head,
                      " %d %d %d %.6f %.6f %.6f %.6f %.6f %.6f %.6f %d %g %g %g %g", w, h, kStep,
                      ax, bx, ay, by, background[0], background[1], background[2], c.type, area[0],
                      area[1], area[2], area[3]);
        lines += (dir / ("case" + std::to_string(drawn.size()))).string() + head + pts + "\n";
    }
    testsupport::WriteFile(dir / "cases.txt", lines);
    std::string out;
    const int status = testsupport::RunProgram(
        {"/usr/bin/python3",
         (testsupport::SourceDir() / "strokes/tests/gradient_reference.py").string(),
         (dir / "cases.txt").string()},
        &out);
    if (status == 77) GTEST_SKIP() << "numpy is not installed";
    ASSERT_EQ(status, 0) << out;
    const float top = Bits() == 8 ? 255.0f : 4095.0f;
    const size_t cols = size_t(w + kStep - 1) / kStep;
    for (size_t k = 0; k < drawn.size(); k++) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.what);
        const std::string bytes = testsupport::ReadFile(dir / ("case" + std::to_string(k + 1)));
        ASSERT_EQ(bytes.size(), drawn[k].size() * 4);
        std::vector<float> want(drawn[k].size());
        std::memcpy(want.data(), bytes.data(), bytes.size());
        float worst = 0;
        size_t where = 0, compared = 0, painted = 0;
        for (size_t i = 0; i < want.size(); i++) {
            if (std::isnan(want[i])) continue;
            compared++;
            painted += std::fabs(want[i] - background[i % 3]) > 0.01f;
            const float d = std::fabs(drawn[k][i] - want[i]) * top;
            if (d > worst) worst = d, where = i;
        }
        // The background itself is rounded once on the way in.
        EXPECT_LE(worst, c.levels * top / 255 + 1.0f + 1e-3f)
            << "pixel " << (where / 3) % cols * kStep << "," << (where / 3) / cols * kStep + 315
            << " channel " << where % 3 << ": drawn " << drawn[k][where] * top << " numpy "
            << want[where] * top;
        EXPECT_GT(compared, want.size() * 9 / 10);
        if (c.type != 0) {
            EXPECT_GT(painted, want.size() / 4); // the ramp covers much of it
        }
    }
}

// A drawn gradient holds at most 253 points: more is refused and draws nothing.
TEST_P(GradientDrawTest, TooManyPointsDrawNothing) {
    GradientRecord* g = nullptr;
    ASSERT_EQ(GradientNew(&g), GRADIENT_OK);
    for (int i = 0; i < 254; i++)
        GradientAddLast(g, 10, float(i), kRed);
    GradientDraw(g, GL_BACK, TILE_DUMMY, 1, 0, 0, painttest::FW, painttest::FH);
    GradientDelete(&g);
    const std::vector<float> red = Channel(0);
    EXPECT_EQ(*std::max_element(red.begin(), red.end()), 0.0f);
}

// The list operations: linking, the current point, removal at the ends and in the middle,
// duplication, and finding.
TEST(GradientListTest, LinkRemoveDuplicateFind) {
    GradientRecord* g = nullptr;
    ASSERT_EQ(GradientNew(&g), GRADIENT_OK);
    EXPECT_EQ(g->rampType, 1);
    GradientAddLast(g, 1, 0, kRed);
    GradientAddLast(g, 3, 0, kRed);
    GradientInsertAfter(g, g->firstPoint, 2, 0, kBlue);
    GradientAddFirst(g, 0, 0, kBlue);
    EXPECT_EQ(g->currentPoint->x, 0);
    std::vector<float> xs;
    for (auto* p = g->firstPoint; p; p = p->next)
        xs.push_back(p->x);
    EXPECT_EQ(xs, (std::vector<float>{0, 1, 2, 3}));
    EXPECT_EQ(g->size, 4);

    GradientPointRecord* p = nullptr;
    EXPECT_EQ(GradientFindNthPoint(g, 4, &p), GRADIENT_NOT_FOUND);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(GradientFindNthPoint(g, -1, &p), GRADIENT_NOT_FOUND);
    ASSERT_EQ(GradientFindPoint(g, 2, 0, &p), GRADIENT_FOUND);
    g->currentPoint = p;
    GradientDeletePoint(g, &p);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(g->currentPoint, g->firstPoint);
    EXPECT_EQ(g->size, 3);

    g->rampType = 2;
    GradientRecord* copy = nullptr;
    ASSERT_EQ(GradientDuplicate(g, &copy), GRADIENT_OK);
    EXPECT_EQ(copy->rampType, 1);
    EXPECT_EQ(copy->size, 3);
    EXPECT_EQ(copy->firstPoint->x, 0);
    EXPECT_EQ(copy->lastPoint->x, 3);
    EXPECT_EQ(copy->firstPoint->next->x, 1);

    GradientRemoveLast(g);
    EXPECT_EQ(g->currentPoint, g->lastPoint);
    GradientRemoveFirst(g);
    GradientRemoveFirst(g);
    EXPECT_EQ(g->size, 0);
    EXPECT_EQ(g->firstPoint, nullptr);
    EXPECT_EQ(g->lastPoint, nullptr);
    GradientRemoveFirst(g); // an empty gradient stays empty
    GradientDelete(&g);
    GradientDelete(&copy);
    EXPECT_EQ(copy, nullptr);
}

namespace {

// The names hit by drawing within a 3 x 3 pick window around a window point.
std::set<GLuint> Picked(float x, float y, const std::function<void()>& draw) {
    std::vector<GLuint> buffer(4096);
    glSelectBuffer(GLsizei(buffer.size()), buffer.data());
    glRenderMode(GL_SELECT);
    glInitNames();
    glPushName(0);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluPickMatrix(x, y, 3, 3, viewport);
    gluOrtho2D(viewport[0], viewport[0] + viewport[2], viewport[1], viewport[1] + viewport[3]);
    glMatrixMode(GL_MODELVIEW);
    paintGeometryPick = 1;
    draw();
    paintGeometryPick = 0;
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    const int hits = glRenderMode(GL_RENDER);
    std::set<GLuint> names;
    for (int h = 0, i = 0; h < hits; h++) {
        const GLuint count = buffer[i];
        for (GLuint k = 0; k < count; k++)
            names.insert(buffer[i + 3 + k]);
        i += 3 + int(count);
    }
    return names;
}

} // namespace

// Picking: the gradient's end is name 3n + 2, its start 3n + 1, a control point its index, the
// transform's handles their fixed names.
TEST_P(GradientDrawTest, PickNamesOfHandles) {
    PaintStroke* s = Make(STROKE_POLYGON, {20, 20, 60, 20, 40, 50});
    s->gradientType = 1;
    p_setChannelAtGeometryFrame(s->gradientStartX, 30);
    p_setChannelAtGeometryFrame(s->gradientStartY, 80);
    p_setChannelAtGeometryFrame(s->gradientEndX, 120);
    p_setChannelAtGeometryFrame(s->gradientEndY, 90);
    const int n = 3;
    auto window = [&](float x, float y, float* wx, float* wy) {
        p_worldToScreen(TILE_DUMMY, x, y, wx, wy);
    };
    float x, y;
    window(120, 90, &x, &y);
    EXPECT_EQ(Picked(x, y, [&] { PaintDrawGradientVctPoints(s); }), (std::set<GLuint>{3 * n + 2}));
    window(30, 80, &x, &y);
    EXPECT_EQ(Picked(x, y, [&] { PaintDrawGradientVctPoints(s); }), (std::set<GLuint>{3 * n + 1}));
    window(60, 20, &x, &y);
    EXPECT_EQ(Picked(x, y, [&] { PaintDrawStrokePoints(s, 0); }), (std::set<GLuint>{1}));
    // Without a gradient nothing answers.
    s->gradientType = 0;
    window(120, 90, &x, &y);
    EXPECT_TRUE(Picked(x, y, [&] { PaintDrawGradientVctPoints(s); }).empty());

    // The gizmo about (300, 400): rotation handle 100 pixels along the rotation.
    p_setChannelAtGeometryFrame(s->transformRz, 90);
    EXPECT_EQ(Picked(300, 500, [&] { PaintDrawTransform(300, 400, s); }), (std::set<GLuint>{5004}));
    EXPECT_EQ(Picked(350, 450, [&] { PaintDrawTransform(300, 400, s); }), (std::set<GLuint>{5001}));
    EXPECT_EQ(Picked(300, 400, [&] { PaintDrawTransform(300, 400, s); }), (std::set<GLuint>{5006}));
}

// The mesh of a filled glyph: begin, vertex, vertex, swap, vertex, swap, vertex, end draws the
// triangles (0,0) (1,0) (0,1) and (0,0) (0,1) (1,1), placed with the layout centred on the point.
TEST_P(GradientDrawTest, TextMeshCommands) {
    std::vector<unsigned char> mesh;
    auto op = [&](unsigned char c) { mesh.push_back(c); };
    auto vertex = [&](float x, float y) {
        op(5);
        const float xy[2] = {x, y};
        const auto* b = reinterpret_cast<const unsigned char*>(xy);
        mesh.insert(mesh.end(), b, b + 8);
    };
    op(2), vertex(0, 0), vertex(10, 0), op(4), vertex(0, 10), op(4), vertex(10, 10), op(3);
    TextSegment segment{nullptr, mesh.data(), 8};
    TextSegment* segments[1] = {&segment};
    TextIndirect layout{segments, 1, 1, 0, 0, 10, 10};
    PaintStrokeStrategy plain{};
    PaintDefineStrokeStrategy(1, &plain);
    const float white[4] = {1, 1, 1, 1};
    std::vector<GLfloat> buffer(4096);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_2D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    p_drawTextMesh(&layout, TILE_DUMMY, 45, 35, &plain, white); // box centre (5, 5) onto (45, 35)
    const int used = glRenderMode(GL_RENDER);
    std::vector<std::set<std::pair<int, int>>> triangles;
    for (int i = 0; i < used;) {
        if (buffer[i++] != GL_POLYGON_TOKEN) break;
        const int count = int(buffer[i++]);
        std::set<std::pair<int, int>> t;
        for (int k = 0; k < count; k++, i += 2)
            t.insert({int(std::lround(buffer[i] - 0.375f - ox)) - 40,
                      int(std::lround(buffer[i + 1] - 0.375f - oy)) - 30});
        triangles.push_back(t);
    }
    using T = std::set<std::pair<int, int>>;
    ASSERT_EQ(triangles.size(), 2u);
    EXPECT_EQ(triangles[0], (T{{0, 0}, {10, 0}, {0, 10}}));
    EXPECT_EQ(triangles[1], (T{{0, 0}, {0, 10}, {10, 10}}));
}

// Border wire frames: with the canvas inside the display the strokes' wire frames show only
// outside the canvas (the canvas area is put back); hidden strokes and fills draw none.
TEST_P(GradientDrawTest, BorderWireFramesOnlyOutsideTheCanvas) {
    const Rect* canvas = PaintGetZPCanvas();
    const Rect display = PaintGetDisplay();
    ASSERT_TRUE(display.x1 < canvas->x1 && canvas->x2 < display.x2);
    PaintFrameNumeric.value = 1;
    // A rectangle reaching 30 pixels left of the frame.
    Make(STROKE_RECTANGLE, {-30, 20, 40, 60});
    PaintStroke* hidden = Make(STROKE_RECTANGLE, {-60, 80, 10, 100});
    hidden->hide = 1;
    PaintDrawBorderStrokeWireFrame(list, 0);
    const std::vector<float> inside = Channel(0);
    EXPECT_EQ(*std::max_element(inside.begin(), inside.end()), 0.0f);
    float x, y;
    p_worldToScreen(TILE_DUMMY, -30, 40, &x, &y); // the left side, outside the canvas
    auto lit = [](float px, float py) {
        const Rect at = {int(px), int(py), int(px), int(py)};
        const std::vector<uint8_t> v = painttest::Canvas::Read(GL_BACK, at);
        return (v[0] | v[1] | v[2]) != 0;
    };
    EXPECT_TRUE(lit(x, y) || lit(x + 1, y) || lit(x - 1, y));
    p_worldToScreen(TILE_DUMMY, -60, 90, &x, &y);
    EXPECT_FALSE(lit(x, y) || lit(x + 1, y) || lit(x - 1, y));
}

// Control points of pastes and tangent handles of Bezier polygons answer to their names.
TEST_P(GradientDrawTest, PickNamesOfPointsAndTangents) {
    PaintStroke* paste = Make(STROKE_PASTE, {40, 40, 70, 30});
    float x, y;
    p_worldToScreen(TILE_DUMMY, 70, 30, &x, &y);
    for (int shadow : {0, 1}) {
        paste->auxDrawType = uint8_t(shadow);
        const std::set<GLuint> want = shadow ? std::set<GLuint>{1} : std::set<GLuint>{};
        EXPECT_EQ(Picked(x, y, [&] { PaintDrawStrokePoints(paste, 0); }), want) << shadow;
    }
    PaintStroke* poly = Make(STROKE_POLYGON, {20, 20, 60, 20, 40, 60});
    ASSERT_NE(poly->leftTangentDataPoints, nullptr);
    ASSERT_NE(poly->rightTangentDataPoints, nullptr);
    const int n = 3;
    poly->leftTangentDataPoints[2 * 1] = 60, poly->leftTangentDataPoints[2 * 1 + 1] = 90;
    poly->rightTangentDataPoints[2 * 2] = 100, poly->rightTangentDataPoints[2 * 2 + 1] = 100;
    auto picked = [&](float ix, float iy) {
        p_worldToScreen(TILE_DUMMY, ix, iy, &x, &y);
        return Picked(x, y, [&] { PaintDrawStrokeTangentPoints(poly); });
    };
    poly->pointInterp = 0; // linear: no handles
    EXPECT_TRUE(picked(60, 90).empty());
    poly->pointInterp = 3;
    EXPECT_EQ(picked(60, 90), (std::set<GLuint>{n + 1}));
    EXPECT_EQ(picked(100, 100), (std::set<GLuint>{2 * n + 2}));
}
