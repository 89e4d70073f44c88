// Patch meshes without a GL: vertex counts and ranges, where the steps put the last column and
// row, the three kinds (bicubic against an independent Bernstein evaluation in numpy), normals
// and their flip, degenerate meshes, and the transparency tables of the drawing.
#include "coPatch.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

// f gives coordinate k of control point (i, j). It is a plain function pointer, so the lambdas
// passed in can't capture anything.
CoPatchGrid Grid(float (*f)(int i, int j, int k)) {
    CoPatchGrid g;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 3; ++k)
                g.point[4 * i + j][k] = f(i, j, k);
    return g;
}

// A plane: P(i, j) = O + (i / 3) U + (j / 3) V.
CoPatchGrid Plane() {
    return Grid([](int i, int j, int k) {
        const float O[3] = {10, 20, 5}, U[3] = {300, 30, -60}, V[3] = {-40, 200, 90};
        return O[k] + float(i) / 3 * U[k] + float(j) / 3 * V[k];
    });
}

// Uneven in both directions and not symmetric in i and j, so swapped indices would show. P(1, 2)
// is x = 100 + 28 = 128, y = 160 - 11 = 149, z = (11 % 7) * 25 - 60 = 40.
CoPatchGrid Wavy() {
    return Grid([](int i, int j, int k) {
        if (k == 0) return float(i) * 100 + float(j * j) * 7;
        if (k == 1) return float(j) * 80 - float(i) * 11;
        return float((i * 5 + j * 3) % 7) * 25 - 60;
    });
}

// One evaluated mesh, with vertices and normals stored row by row, three floats each; V and N
// point at the x of row r, column c.
struct Mesh {
    int cx = 0, cy = 0;
    std::vector<float> v, n;
    const float* V(int r, int c) const { return &v[(size_t(r) * size_t(cx) + size_t(c)) * 3]; }
    const float* N(int r, int c) const { return &n[(size_t(r) * size_t(cx) + size_t(c)) * 3]; }
};

using Evaluator = void (*)(const CoPatchGrid*, int, int, int, float*, float*, int);

// Sizes the arrays with CoPatchComputeSize and fills them with NaN before calling the evaluator.
// NaN equals nothing and is near nothing, so an element the evaluator leaves unwritten fails the
// comparisons made on it.
Mesh Evaluate(Evaluator f, const CoPatchGrid& g, int nx, int ny, int step, int flip) {
    Mesh m;
    CoPatchComputeSize(nx, ny, step, &m.cx, &m.cy);
    m.v.assign(size_t(m.cx) * size_t(m.cy) * 3, NAN);
    m.n.assign(m.v.size(), NAN);
    f(&g, nx, ny, step, m.v.data(), m.n.data(), flip);
    return m;
}

// Count includes the vertex at the end of the extent and rem is the short last step. For 720 at
// step 10, columns 0 to 710 make 72, and one more at 719 makes 73 with 9 left over. For 721,
// column 720 is itself a multiple of 10, so nothing is left over.
TEST(PatchCounts, SizesRemaindersAndRanges) {
    struct Case {
        int n, step, count, rem;
    } cases[] = {{720, 10, 73, 9},
                 {721, 10, 73, 0},
                 {720, 1, 720, 0},
                 {576, 2, 289, 1},
                 // Under two vertices: one interval spanning the extent.
                 {1, 1, 2, 0},
                 {5, 10, 2, 4}};
    // The same extent is passed for x and y, so one expected count serves both directions.
    for (const Case& c : cases) {
        int cx, cy, rx, ry;
        coPatchMeshCounts(c.n, c.n, c.step, &cx, &cy, &rx, &ry);
        EXPECT_EQ(cx, c.count) << c.n << " at " << c.step;
        EXPECT_EQ(rx, c.rem) << c.n << " at " << c.step;
        EXPECT_EQ(cy, c.count) << c.n << " at " << c.step;
        int sx, sy;
        CoPatchComputeSize(c.n, c.n, c.step, &sx, &sy);
        EXPECT_EQ(sx, c.count);
    }
    int start, count, rem, total;
    // The asked range 5 to 95 is widened outwards to multiples of the step, 0 to 100. It stops
    // short of the extent's end, so there is no remainder.
    coPatchColumnRange(720, 5, 95, 10, &start, &count, &rem, &total);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(count, 11); // columns 0, 10, ... 100
    EXPECT_EQ(rem, 0);
    EXPECT_EQ(total, 73);
    // This range reaches the end of the extent. The count covers the regular columns 700 and 710
    // only, and the remainder 9 stands for the further step to 719, unlike the mesh counts above,
    // which include that last vertex. The total may be null.
    coPatchColumnRange(720, 700, 719, 10, &start, &count, &rem, nullptr);
    EXPECT_EQ(start, 700);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(rem, 9);
    coPatchRowRange(576, 1, 575, 2, 1, &start, &count, &rem); // odd field, exact rows
    EXPECT_EQ(start, 1);
    EXPECT_EQ(count, 287);
    EXPECT_EQ(rem, 0);
    coPatchRowRange(576, 0, 575, 10, 0, &start, &count, &rem);
    EXPECT_EQ(count, 58);
    EXPECT_EQ(rem, 5);
    // start and count are reused here for the x and y sizes; an extent of zero gives no columns.
    CoPatchComputeSize(0, 5, 1, &start, &count);
    EXPECT_EQ(start, 0);
}

TEST(PatchSteps, LastColumnAndRowLieJustBeyondTheExtent) {
    CoPatchGrid g = Plane();
    // Square kind at full quality: the x extent is P(3,0) - P(0,0), interior columns even.
    g.point[12][0] = 10 + 719;
    // With the origin at (10, 20), the extents become 719 and 575, so a 720 by 576 mesh at step 1
    // has intervals of one unit and the expected positions can be read off directly.
    g.point[3][1] = 20 + 575;
    Mesh full = Evaluate(CoPatchComputeSquareQuick, g, 720, 576, 1, 0);
    ASSERT_EQ(full.cx, 720);
    EXPECT_NEAR(full.V(0, 1)[0] - full.V(0, 0)[0], 1.0f, 1e-4);
    EXPECT_NEAR(full.V(0, 718)[0], 10 + 718, 2e-3);
    // The last column is pushed 0.15 % past the corner: 719 * 1.0015 = 720.08 instead of 719, a
    // difference far above the tolerance.
    EXPECT_NEAR(full.V(0, 719)[0], 10 + 719 * 1.0015, 2e-3);
    EXPECT_NEAR(full.V(575, 0)[1], 20 + 575 * 1.0015, 2e-3);
    // Quick, with a remainder: the last interval is remX W / nx + 0.0015 W, the others stepX.
    float sx, lx, sy, ly;
    // Extents of 1 make the results fractions of the patch. 73 columns with 9 left over mean 71
    // full steps across 711 of the 720, so sx is 0.9875 / 71, about 0.01391.
    CoPatchComputeXYSteps(1, 1, 720, 576, 73, 59, 9, 5, &sx, &lx, &sy, &ly);
    EXPECT_NEAR(sx, (711.0 / 720) / 71, 1e-7);
    // The two last steps are counted differently. lx is a small correction added on top of a full
    // step, about 0.00009 here, while ly is the whole last interval and replaces a full step.
    // Hence 72 steps in x but 57 in y, for 73 columns and 59 rows.
    EXPECT_NEAR(72 * sx + lx, 1.0015, 1e-6); // the last column at (countX - 1) stepX + last
    EXPECT_NEAR(57 * sy + ly, 1.0015, 1e-6); // the last row at (countY - 2) stepY + last
    Mesh quick = Evaluate(CoPatchComputeBilinearQuick, Plane(), 720, 576, 10, 0);
    ASSERT_EQ(quick.cx, 73);
    const CoPatchGrid plane = Plane();
    for (int k = 0; k < 3; ++k) {
        // u = 1.0015 at the last column of the first row, v = 1.0015 at the last row.
        const float* p00 = plane.point[0];
        const float* p30 = plane.point[12];
        const float* p03 = plane.point[3];
        EXPECT_NEAR(quick.V(0, 72)[k], p00[k] + 1.0015 * (p30[k] - p00[k]), 1e-3) << k;
        EXPECT_NEAR(quick.V(quick.cy - 1, 0)[k], p00[k] + 1.0015 * (p03[k] - p00[k]), 1e-3) << k;
        // The last interval is 0.0125 + 0.0015 = 0.014 of the edge: in x, where the edge spans
        // 300, that is 4.2 units.
        const double interval = quick.V(0, 72)[k] - quick.V(0, 71)[k];
        EXPECT_NEAR(interval, (9.0 / 720 + 0.0015) * (p30[k] - p00[k]), 1e-3) << k;
    }
}

TEST(PatchSquare, OnlyThreeCornersDecideAndNormalsFaceOrFlip) {
    CoPatchGrid g = Wavy();
    Mesh a = Evaluate(CoPatchComputeSquareQuick, g, 40, 30, 3, 0);
    // Moves nine control points, the far corner 15 among them, but leaves 0, 3 and 12 in place,
    // the corners this kind takes its position and extents from.
    for (int idx : {1, 2, 5, 6, 9, 10, 13, 14, 15})
        g.point[idx][0] += 50, g.point[idx][1] -= 20, g.point[idx][2] += 9;
    Mesh b = Evaluate(CoPatchComputeSquareQuick, g, 40, 30, 3, 1);
    // Compared exactly: neither the moved points nor the flip, which is on only for b, may change
    // a single vertex.
    EXPECT_EQ(a.v, b.v);
    for (size_t i = 0; i < a.n.size(); i += 3) {
        EXPECT_EQ(a.n[i + 2], 1.0f);
        EXPECT_EQ(b.n[i + 2], -1.0f);
    }
    EXPECT_EQ(a.V(7, 3)[2], Wavy().point[0][2]); // every vertex at the z of P(0,0)
}

// Returns the interpreter's path only if it can import numpy, otherwise an empty string, on which
// the caller skips its test.
std::string Python() {
    std::string out;
    if (testsupport::RunProgram({"/usr/bin/python3", "-c", "import numpy"}, &out) == 0)
        return "/usr/bin/python3";
    return "";
}

// Writes the grid and the parameter values as JSON, feeds them to a script on its standard input
// and compares the numbers it prints with the mesh, coordinate by coordinate.
TEST(PatchBicubic, VerticesMatchAnIndependentBernsteinEvaluation) {
    const std::string python = Python();
    if (python.empty()) GTEST_SKIP() << "python3 with numpy is not installed";
    const CoPatchGrid g = Wavy();
    const int nx = 9, ny = 7;
    Mesh m = Evaluate(CoPatchComputeBicubicQuick, g, nx, ny, 1, 0);
    std::ostringstream json;
    // Ten significant digits are enough to carry a float through text without loss.
    json.precision(10);
    json << "{\"grid\": [";
    for (int p = 0; p < 16; ++p)
        json << (p ? "," : "") << g.point[p][0] << "," << g.point[p][1] << "," << g.point[p][2];
    // Parameters are evenly spaced except the last, which takes the mesh's overshoot: for n = 9
    // they are 0, 0.125, ... 0.875, 1.0015. With a plain 1 the last row and column would not
    // match.
    auto params = [&](int n) {
        std::ostringstream s;
        s.precision(10);
        for (int k = 0; k < n; ++k)
            s << (k ? "," : "") << (k < n - 1 ? double(k) / (n - 1) : 1.0015);
        return s.str();
    };
    json << "], \"us\": [" << params(nx) << "], \"vs\": [" << params(ny) << "]}";
    testsupport::TempDir dir;
    const std::string in = (dir / "in.json").string();
    testsupport::WriteFile(in, json.str());
    const std::string script = (testsupport::SourceDir() / "scene/tests/bernstein.py").string();
    std::string out;
    // The shell is there only to redirect standard input. The paths arrive as $0, $1 and $2 and
    // are quoted, so spaces in them do no harm.
    ASSERT_EQ(testsupport::RunProgram(
                  {"/bin/sh", "-c", "exec \"$0\" \"$1\" < \"$2\"", python, script, in}, &out),
              0)
        << out;
    std::istringstream lines(out);
    std::vector<double> ref;
    for (double x; lines >> x;)
        ref.push_back(x);
    // The script must print three values per vertex in the mesh's order, 9 * 7 * 3 = 189 here.
    // This has to stop the test on a mismatch, as the loop below indexes both arrays.
    ASSERT_EQ(ref.size(), m.v.size());
    // Dividing by the largest reference coordinate makes the tolerance relative to the patch's
    // size.
    double scale = 0;
    for (double x : ref)
        scale = std::max(scale, std::abs(x));
    for (size_t i = 0; i < ref.size(); ++i)
        EXPECT_NEAR(m.v[i] / scale, ref[i] / scale, 1e-5) << "coordinate " << i;
}

// With control points evenly spaced on a plane, the cubic weights reduce to linear interpolation,
// even beyond 1, so both kinds must give the same vertices.
TEST(PatchBicubic, PlanarGridEqualsTheBilinearMesh) {
    const CoPatchGrid g = Plane();
    // Step 4 covers both endings: 36 is a multiple of 4, so x has no remainder, while 22 = 5 * 4 +
    // 2 leaves a short last row.
    for (int step : {1, 4}) {
        Mesh cubic = Evaluate(CoPatchComputeBicubicQuick, g, 37, 23, step, 0);
        Mesh linear = Evaluate(CoPatchComputeBilinearQuick, g, 37, 23, step, 0);
        ASSERT_EQ(cubic.v.size(), linear.v.size());
        for (size_t i = 0; i < cubic.v.size(); ++i)
            EXPECT_NEAR(cubic.v[i], linear.v[i], 1e-5 * 400) << i;
        for (size_t i = 0; i < cubic.n.size(); ++i)
            EXPECT_NEAR(cubic.n[i], linear.n[i], 0.02) << i;
    }
}

TEST(PatchNormals, FlipNegatesRepeatsTheEdgesAndStaysFiniteOnDegenerateCells) {
    const CoPatchGrid g = Plane(); // every cell a flat parallelogram
    Mesh up = Evaluate(CoPatchComputeBilinearQuick, g, 12, 9, 1, 0);
    Mesh down = Evaluate(CoPatchComputeBilinearQuick, g, 12, 9, 1, 1);
    for (size_t i = 0; i < up.n.size(); ++i)
        EXPECT_NEAR(up.n[i], -down.n[i], 1e-6) << i;
    const float len = std::sqrt(up.n[0] * up.n[0] + up.n[1] * up.n[1] + up.n[2] * up.n[2]);
    EXPECT_NEAR(len, 1.0f, 0.015f); // the fast root is short by under 1.2 %
    // The last column has no cell to its right, so its normal must be an exact copy of the one
    // before it; the same holds for the last row below.
    for (int r = 0; r < up.cy; ++r)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(up.N(r, up.cx - 1)[k], up.N(r, up.cx - 2)[k]);
    for (int c = 0; c < up.cx; ++c)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(up.N(up.cy - 1, c)[k], up.N(up.cy - 2, c)[k]);
    // A patch collapsed to one point: every cell has zero area.
    CoPatchGrid point = Grid([](int, int, int k) { return float(k); });
    // Cells without area have no direction to normalise, so the normal must fall back to the z
    // axis, still turned by flip, instead of dividing zero by zero.
    for (int flip : {0, 1}) {
        Mesh m = Evaluate(CoPatchComputeBicubicQuick, point, 6, 5, 1, flip);
        for (size_t i = 0; i < m.n.size(); i += 3) {
            EXPECT_EQ(m.n[i], 0.0f);
            EXPECT_EQ(m.n[i + 2], flip ? -1.0f : 1.0f);
        }
    }
}

TEST(PatchNormals, DegenerateMeshesSpanTheExtentInOneInterval) {
    const CoPatchGrid g = Plane();
    struct Case {
        int nx, ny, step;
    } cases[] = {{1, 1, 1}, {1, 40, 1}, {40, 1, 1}, {5, 4, 10}};
    // An extent of one vertex, or a step larger than the extent, must still give finite vertices
    // and normals. The NaN fill in Evaluate makes this catch unwritten elements too.
    for (const Case& c : cases)
        for (Evaluator f :
             {CoPatchComputeSquareQuick, CoPatchComputeBilinearQuick, CoPatchComputeBicubicQuick}) {
            Mesh m = Evaluate(f, g, c.nx, c.ny, c.step, 0);
            for (float x : m.v)
                ASSERT_TRUE(std::isfinite(x)) << c.nx << "x" << c.ny << " at " << c.step;
            for (float x : m.n)
                ASSERT_TRUE(std::isfinite(x)) << c.nx << "x" << c.ny << " at " << c.step;
            // Five columns at step 10 leave a single interval, so the second vertex must lie at
            // 1.0015 of the edge.
            if (f == CoPatchComputeBilinearQuick && c.nx == 5) {
                ASSERT_EQ(m.cx, 2);
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(m.V(0, 1)[k],
                                g.point[0][k] + 1.0015 * (g.point[12][k] - g.point[0][k]), 1e-3);
            }
        }
}

// The results are read from globals that each call overwrites, so every group of checks must
// directly follow its own call.
TEST(PatchTransparency, AlphaTablesFollowTransparencyAndCurve) {
    EXPECT_NE(CoPatchSetTransparency(0, 8, nullptr), 0);
    EXPECT_EQ(coPatchUseAlphaTable, 0);
    EXPECT_NE(CoPatchSetTransparency(0.5f, 8, nullptr), 0);
    EXPECT_EQ(coPatchUseAlphaTable, 1);
    // Halves round up: 255 * 0.5 = 127.5 gives 128, and 1 * 0.5 gives 1.
    EXPECT_EQ(coPatchAlphaTable.table8[255], 128);
    EXPECT_EQ(coPatchAlphaTable.table8[1], 1);
    EXPECT_EQ(coPatchAlphaTable.table8[0], 0);
    // A curve constant at the 12 bit maximum must give the 16 bit maximum for every input sampled,
    // 0 included. It also shows that the table is filled from the curve at zero transparency.
    std::vector<uint16_t> curve(4096, 4095);
    EXPECT_NE(CoPatchSetTransparency(0, 12, curve.data()), 0);
    for (int i : {0, 1, 2048, 4095})
        EXPECT_EQ(coPatchAlphaTable.table12[i], 65535);
    // A value above 1 acts as fully transparent: the opacity is held at 0 rather than going
    // negative, and the result is 0.
    EXPECT_EQ(CoPatchSetTransparency(1.5f, 8, nullptr), 0);
    EXPECT_EQ(coPatchOpacity, 0.0f);
    EXPECT_EQ(coPatchAlphaTable.table8[255], 0);
    EXPECT_NE(CoPatchSetTransparency(NAN, 8, nullptr), 0); // taken as opaque, never NaN
    EXPECT_EQ(coPatchOpacity, 1.0f);
    // Puts the globals back to opaque with no curve, so that later tests in the same process don't
    // inherit this state.
    CoPatchSetTransparency(0, 8, nullptr);
}

TEST(PatchDrawDeathTest, DepthOtherThan8Or12StopsOnTheAssertion) {
    // The threadsafe style runs the test binary afresh for each death check instead of continuing
    // from a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::vector<uint8_t> pixels(64, 255);
    std::vector<float> vertices(4 * 3, 0);
    // Each call passes a different depth, 10, 16, 0 and 11, right after the pixels. The pattern is
    // matched against what the dying process writes to its error output.
    EXPECT_DEATH(CoPatchDrawSquareNew(2, 2, 0, 0, 1, 1, 1, 1, 0, pixels.data(), 10, 0, 0, 0),
                 "file coPatch");
    EXPECT_DEATH(
        CoPatchDrawSquareShadowNew(2, 2, 0, 0, 1, 1, 1, 1, 0, pixels.data(), 16, 1, 0, 1, 1, 1, 1),
        "file coPatch");
    EXPECT_DEATH(CoPatchDrawMeshNew(vertices.data(), nullptr, 2, 2, 0, 0, 1, 1, 1, 1, 0,
                                    pixels.data(), 0, 0),
                 "file coPatch");
    EXPECT_DEATH(CoPatchDrawMeshShadowNew(vertices.data(), 2, 2, 0, 0, 1, 1, 1, 1, 0, pixels.data(),
                                          11, 1, 0, 1, 1, 1, 1),
                 "file coPatch");
}

} // namespace
