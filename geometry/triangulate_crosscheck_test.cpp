// The triangulator against outside arithmetic: 2,000 random polygons of nested star-shaped
// loops (an outline, a hole in it, an outline inside the hole and a hole in that, up to 200
// points a loop, each loop running either way) given in nesting mode. The triangles are rebuilt
// from the strips by the strip rule, so a wrong swap shows as a coverage error;
// tests/triangulate_check.py compares their area with GLU's tessellation (odd winding), their
// union with the region (every tenth polygon; the areas check them all), and covers 250 points
// sampled in each polygon's box, half a million in all. The polygons come from one random
// sequence and are checked in four quarters, each a test of its own, so that they run side by
// side; each polygon is checked as it would be in one run (its number picks its sample points
// and whether its union is checked).
#include "geometry/geometrytest.h"
#include "geometry/tristream.h"

#include "testsupport/testsupport.h"

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <sstream>
#include <vector>

namespace {

using geometrytest::Pt;

// GLU's triangles of the same loops, forced to independent triangles by the edge-flag callback.
struct GluSink {
    std::vector<std::array<double, 2>> corners;
    std::vector<std::array<double, 2>> pending;
};
GluSink glu;

void gluTriangles(const std::vector<Pt>& points, const std::vector<std::vector<int>>& loops) {
    GLUtesselator* t = gluNewTess();
    gluTessProperty(t, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    gluTessCallback(t, GLU_TESS_BEGIN, reinterpret_cast<void (*)()>(+[](GLenum) {}));
    gluTessCallback(t, GLU_TESS_EDGE_FLAG, reinterpret_cast<void (*)()>(+[](GLboolean) {}));
    gluTessCallback(t, GLU_TESS_VERTEX, reinterpret_cast<void (*)()>(+[](void* data) {
                        const double* p = static_cast<const double*>(data);
                        glu.corners.push_back({p[0], p[1]});
                    }));
    gluTessCallback(t, GLU_TESS_END, reinterpret_cast<void (*)()>(+[] {}));
    gluTessNormal(t, 0, 0, 1);
    std::vector<std::array<double, 3>> coords(points.size());
    for (size_t i = 0; i < points.size(); ++i)
        coords[i] = {points[i].x, points[i].y, 0};
    gluTessBeginPolygon(t, nullptr);
    for (const auto& loop : loops) {
        gluTessBeginContour(t);
        for (int i : loop)
            gluTessVertex(t, coords[i].data(), coords[i].data());
        gluTessEndContour(t);
    }
    gluTessEndPolygon(t);
    gluDeleteTess(t);
}

void Loop(std::ostream& out, const std::vector<Pt>& points, const std::vector<int>& loop) {
    out << 'L';
    for (int i : loop)
        out << ' ' << points[i].x << ' ' << points[i].y;
    out << '\n';
}

constexpr int Polygons = 2000, Quarters = 4;

class TriangulatorCrossCheck : public testing::TestWithParam<int> {};

TEST_P(TriangulatorCrossCheck, NestedStarsAgainstGluNumpyAndShapely) {
    const int first = GetParam() * (Polygons / Quarters), end = first + Polygons / Quarters;
    std::mt19937 rng(5151);
    // Twelve points or more keep every chord of a loop outside the next level's circle.
    std::uniform_int_distribution<int> count(12, 200), depth(1, 4), coin(0, 1);
    // Each level lies inside the inner radius of the one around it.
    const float radii[4][2] = {{2.0f, 3.0f}, {1.2f, 1.6f}, {0.7f, 1.0f}, {0.3f, 0.5f}};
    std::ostringstream out;
    out.precision(9);
    Triangulator* t = geometrytest::RecordingTriangulator();
    int failed = 0;
    for (int i = 0; i < end; ++i) {
        std::vector<Pt> points;
        std::vector<std::vector<int>> loops;
        int levels = depth(rng);
        for (int level = 0; level < levels; ++level) {
            auto star =
                geometrytest::StarOutline(rng, count(rng), radii[level][0], radii[level][1]);
            if (coin(rng)) std::reverse(star.begin(), star.end());
            std::vector<int> loop;
            for (const auto& p : star) {
                loop.push_back(static_cast<int>(points.size()));
                points.push_back({p[0], p[1]});
            }
            loops.push_back(loop);
        }
        // The polygons of the quarters before: drawn from the sequence, not checked here.
        if (i < first) continue;
        geometrytest::ResetStream();
        geometrytest::GiveLoops(t, points, loops, IN_LOOP_BY_NESTING);
        if (!geometrytest::Stream().errors.empty()) {
            ADD_FAILURE() << "polygon " << i << ": " << geometrytest::Stream().errors[0];
            if (++failed > 5) break;
            continue;
        }
        glu.corners.clear();
        gluTriangles(points, loops);
        for (const auto& loop : loops)
            Loop(out, points, loop);
        for (const auto& tri : geometrytest::Stream().triangles) {
            out << 'T';
            for (int v : tri)
                out << ' ' << points[v].x << ' ' << points[v].y;
            out << '\n';
        }
        for (size_t k = 0; k + 2 < glu.corners.size(); k += 3) {
            out << 'G';
            for (size_t c = 0; c < 3; ++c)
                out << ' ' << glu.corners[k + c][0] << ' ' << glu.corners[k + c][1];
            out << '\n';
        }
        out << "E\n";
    }
    freeTriangulator(t);
    EXPECT_EQ(failed, 0);
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "triangles.txt", out.str());
    if (const char* keep = getenv("GEOMETRY_KEEP_TRIANGLES"))
        testsupport::WriteFile(keep, out.str());
    std::string report;
    int status = testsupport::RunProgram(
        {"/usr/bin/python3",
         (testsupport::SourceDir() / "geometry/tests/triangulate_check.py").string(),
         (dir / "triangles.txt").string(), "250", std::to_string(first)},
        &report);
    if (status == 77 || status == 127) GTEST_SKIP() << "python3 with numpy and shapely: " << report;
    EXPECT_EQ(status, 0) << report;
}

INSTANTIATE_TEST_SUITE_P(Quarters, TriangulatorCrossCheck, testing::Range(0, Quarters));

} // namespace
