// Primitive outlines: samples per step, lines, rectangles, thinned circles, polygons with their
// cap, regular polygons, and the spline samplers and shape blends against scipy.
#include "paint/paintmem.h"
#include "strokes/strokeoutline.h"
#include "strokes/strokeshape.h"
#include "strokes/stroketest.h"
#include "testsupport/testsupport.h"

#include <cmath>
#include <random>
#include <sstream>

namespace {

using StrokeOutline = StrokeTest;

// Checks the outline samplers in two ways: small strokes whose samples can be worked out by hand,
// and random splines and shape blends compared with values from a Python script. Each test frees
// the arrays it receives before reusing the pointer. This helper copies count points and assumes a
// point size of 2.
std::vector<float> Xy(const float* p, int count) {
    return std::vector<float>(p, p + 2 * count);
}

TEST_F(StrokeOutline, SamplesPerEdgeFollowTheStep) {
    // 1 / 0.3 is cut to 3, zero and negative steps fall back to 0.01 and so 100 samples, and 5 is
    // limited to 1.
    const std::pair<float, int> cases[] = {{0.3f, 3}, {0, 100}, {-2, 100}, {5, 1}, {0.25f, 4}};
    for (auto [s, n] : cases)
        EXPECT_EQ(p_samplesPerEdge(s), n) << s;
}

TEST_F(StrokeOutline, LinesAndRectangles) {
    PaintStroke* line = Add(STROKE_LINE, {0, 0, 8, 4});
    float* out = nullptr;
    // The end point (8, 4) is not among the four samples.
    ASSERT_EQ(p_getLinePoints(line, &out, 0.25f), 4);
    EXPECT_EQ(Xy(out, 4), (std::vector<float>{0, 0, 2, 1, 4, 2, 6, 3}));
    p_free(&out);

    PaintStroke* rect = Add(STROKE_RECTANGLE, {10, 10, 12, 13});
    // Makes (10, 10) the centre, so the rectangle runs from (8, 7) to (12, 13).
    rect->alternateDefine = 1;
    ASSERT_EQ(p_getRectPoints(rect, &out, 1), 4);
    EXPECT_EQ(Xy(out, 4), (std::vector<float>{8, 7, 12, 7, 12, 13, 8, 13}));
    p_free(&out);
    PaintStroke* none = Add(STROKE_RECTANGLE, {});
    EXPECT_EQ(p_getRectPoints(none, &out, 1), 0);
    // A stroke without points is turned away before out is written, so this also relies on p_free
    // having cleared the pointer above.
    EXPECT_EQ(out, nullptr);
}

TEST_F(StrokeOutline, CirclesThinByTheBrushRate) {
    PaintStroke* c = Add(STROKE_CIRCLE, {200, 200, 300, 200});
    // The radius is 100 pixels. The rates demand a move of 1, 4 and 26 whole pixels along an axis
    // before another point is kept.
    const std::pair<int, int> cases[] = {{100, 180}, {90, 100}, {1, 20}};
    for (auto [rate, points] : cases) {
        StrokeTableBrushRate = rate;
        float* out = nullptr;
        EXPECT_EQ(p_getEllipsePoints(c, &out, 0), points) << rate;
        p_free(&out);
    }
}

TEST_F(StrokeOutline, PolygonsSampleAndCap) {
    // Expected counts are segments times samples, plus one when open: 5 * 10 = 50 and 4 * 10 + 1 =
    // 41. The 100-point cases with draw type 0 would pass 256, so they fall to 2 samples a
    // segment, 200 closed and 99 * 2 + 1 = 199 open. Draw type 1 has no cap.
    struct Case {
        const char* name;
        int count, drawType, open, sampleLines;
        float s;
        int expected;
    } cases[] = {
        {"closed lines", 5, 2, 0, 1, 0.1f, 50},   {"open lines", 5, 2, 1, 1, 0.1f, 41},
        {"control points", 5, 2, 0, 0, 0.1f, 5},  {"capped closed", 100, 0, 0, 1, 0.1f, 200},
        {"capped open", 100, 0, 1, 1, 0.1f, 199}, {"wireframe uncapped", 100, 1, 0, 1, 0.1f, 1000},
    };
    for (const Case& c : cases) {
        std::vector<float> xy;
        for (int i = 0; i < c.count; i++)
            xy.push_back(std::cos(i * 0.1f) * 50), xy.push_back(std::sin(i * 0.1f) * 50);
        PaintStroke* p = Add(STROKE_POLYGON, xy, c.drawType);
        p->auxDrawType = c.open ? 2 : 0;
        float* out = nullptr;
        EXPECT_EQ(p_getPolygonPoints(p, &out, c.s, c.sampleLines), c.expected) << c.name;
        p_free(&out);
    }
    PaintStroke* b = Add(STROKE_POLYGON, {0, 0, 10, 0});
    b->pointInterp = 3;
    float* out = nullptr;
    ASSERT_EQ(p_getPolygonPoints(b, &out, 0.5f, 0), 4); // segments 1 -> 0 and 0 -> 1
    // Index 0 is the x where segment 1 -> 0 starts and index 4 the x where 0 -> 1 starts. At t = 0
    // a Bezier curve lies on its first control value, so the handles don't affect either number.
    EXPECT_FLOAT_EQ(out[0], 10);
    EXPECT_FLOAT_EQ(out[4], 0);
    p_free(&out);
    b->pointInterp = 1; // Catmull-Rom needs four points
    EXPECT_EQ(p_getPolygonPoints(b, &out, 0.5f, 0), 0);
    EXPECT_EQ(out, nullptr);
}

TEST_F(StrokeOutline, RegularPolygons) {
    PaintStroke* p = Add(STROKE_POLYGON, {0, 0, 0, 0, 0, 0, 0, 0});
    p_makePolygon(p, 1, 0, 0, 4);
    const float* q = static_cast<float*>(p->dataPoints);
    const float expected[] = {0.7071f,  -0.7071f, 0.7071f,  0.7071f,
                              -0.7071f, 0.7071f,  -0.7071f, -0.7071f};
    for (int i = 0; i < 8; i++)
        EXPECT_NEAR(q[i], expected[i], 1e-4) << i;
    p_makePolygon(p, 1, 0, 0, 5); // more corners than points: nothing
    // Five corners would have started at -54 degrees and put 0.5878 here, so the old value shows
    // that nothing was written.
    EXPECT_NEAR(q[0], 0.7071f, 1e-4);
    EXPECT_EQ(PaintPolygonPointsAllEquals(q, 4), 0);
    // The differences of 0.00005 stay under the 0.0001 tolerance.
    const float same[] = {1, 1, 1.00005f, 1, 1, 0.99995f};
    EXPECT_EQ(PaintPolygonPointsAllEquals(same, 3), 1);
}

// Returns the first interpreter that can import both modules, or an empty string, on which the
// comparison is skipped rather than failed.
std::string OutlinePython() {
    for (const char* candidate : {"/usr/bin/python3", "python3"}) {
        std::string out;
        if (testsupport::RunProgram({candidate, "-c", "import numpy, scipy"}, &out) == 0)
            return candidate;
    }
    return "";
}

TEST_F(StrokeOutline, SplinesAndShapeBlendsEqualScipy) {
    const std::string python = OutlinePython();
    if (python.empty()) GTEST_SKIP() << "python3 with numpy and scipy is not installed";
    // The fixed seed gives the same sequence of generator values on each run.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(-300, 300), unit(0, 1);
    std::ostringstream in;
    std::vector<float> mine;
    // Nine significant digits are enough to restore a float exactly, so the script works on the
    // same inputs.
    in.precision(9);
    for (int o = 0; o < 200; o++) {
        // Cycles through the three curve kinds, closed and open, with 4 to 9 points; 4 is the
        // least that Catmull-Rom and B-spline accept.
        const int kind = 1 + o % 3, open = (o / 3) % 2, g = 4 + o % 6;
        const float step = 1.0f / static_cast<float>(2 + o % 9);
        const int n = p_samplesPerEdge(step);
        std::vector<float> xy(2 * g);
        for (float& v : xy)
            v = pos(rng);
        PaintStroke* p = Add(STROKE_POLYGON, xy, 2);
        p->pointInterp = static_cast<uint8_t>(kind);
        p->auxDrawType = open ? 2 : 0;
        in << kind << ' ' << open << ' ' << n << ' ' << step << ' ' << g;
        for (float v : xy)
            in << ' ' << v;
        // The line lists all left handles and then all right ones, the order in which the script
        // has to read them.
        if (kind == 3)
            for (float* h : {p->leftTangentDataPoints, p->rightTangentDataPoints})
                for (int i = 0; i < 2 * g; i++) {
                    h[i] = pos(rng);
                    in << ' ' << h[i];
                }
        in << '\n';
        float* out = nullptr;
        const int count = p_getPolygonPoints(p, &out, step, 1);
        ASSERT_EQ(count, (g - open) * n + open);
        mine.insert(mine.end(), out, out + 2 * count);
        p_free(&out);
        p_disposeAllStrokes(&list, 0);
    }
    for (int b = 0; b < 200; b++) {
        ShapeRecord* k[4];
        for (auto& key : k) {
            key = p_allocateShape(1, 2, 0, 0, nullptr);
            key->dataPoints[0] = pos(rng);
        }
        const float t = unit(rng);
        in << "blend " << t;
        for (auto& key : k)
            in << ' ' << key->dataPoints[0];
        in << '\n';
        float *pts, *l, *r, *c;
        ASSERT_EQ(p_interpShapeKeys(1, k[0], k[1], k[2], k[3], t, &pts, &l, &r, &c), 1);
        // Values are appended in the order of the input lines, because the comparison at the end
        // pairs them with the script's output by position alone.
        mine.push_back(pts[0]);
        for (float* a : {pts, l, r, c})
            p_free(&a);
        for (auto& key : k)
            p_disposeShape(&key);
    }
    testsupport::TempDir dir;
    const std::string input = dir / "in.txt";
    testsupport::WriteFile(input, in.str());
    const std::string script =
        (testsupport::SourceDir() / "strokes/tests/outline_reference.py").string();
    std::string out;
    // The shell is there only to redirect the input file. The paths are passed as $0, $1 and $2,
    // so spaces in them need no escaping.
    ASSERT_EQ(testsupport::RunProgram(
                  {"/bin/sh", "-c", "exec \"$0\" \"$1\" < \"$2\"", python, script, input}, &out),
              0)
        << out;
    std::istringstream values(out);
    std::vector<double> reference;
    double v;
    while (values >> v)
        reference.push_back(v);
    // Has to hold before the loop indexes reference. Reading stops at the first word that isn't a
    // number, so stray output usually shows up here as a shortfall.
    ASSERT_EQ(reference.size(), mine.size());
    // The tolerance is absolute up to a magnitude of 1 and relative above it: a reference of 300
    // allows 0.03.
    for (size_t i = 0; i < mine.size(); i++)
        ASSERT_NEAR(mine[i], reference[i], 1e-4 * std::max(1.0, std::fabs(reference[i])))
            << "value " << i;
}

} // namespace
