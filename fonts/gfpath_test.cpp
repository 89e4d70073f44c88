// Glyph outline clean-up and triangulation: segment tests, crossings resolved, overlaps
// merged, loops dropped, the point limit, the jittered retry and the mesh that comes out.
#include "fonts/gfpath.h"

#include "fonts/enginetest.h"

#include "channel/curve.h"
#include "fonts/glyph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

using Points = std::vector<std::pair<float, float>>;

// Builds a closed polyline: the index runs one past the end and wraps, so four points are added as
// five and the last repeats the first. The cleaned outlines leave out each path's first vertex, so
// a square still counts 4 points there. pts must not be empty, since the index is taken modulo its
// size.
CrvRecord* Contour(const Points& pts) {
    CrvRecord* c = CrvBeginOpen(BEZLIN, 2);
    for (size_t i = 0; i <= pts.size(); ++i) {
        const auto& p = pts[i % pts.size()];
        float v[2] = {p.first, p.second};
        CrvAddPt(c, SEG_LINEAR, v, v, v);
    }
    CrvEnd(c);
    CrvLinearStraight(c);
    return c;
}

// Owns its curves and kills them on destruction, so they are released even when an ASSERT leaves
// the test early.
struct Contours {
    std::vector<CrvRecord*> list;
    explicit Contours(std::initializer_list<Points> all) {
        for (const auto& p : all)
            list.push_back(Contour(p));
    }
    ~Contours() {
        for (CrvRecord* c : list)
            CrvKill(c);
    }
};

// Signed area by the shoelace sum, positive for counterclockwise turning with y up. The last point
// is paired with the first, so the outline need not repeat its start. The unit square from (0, 0)
// sums 0 + 1 + 1 + 0 = 2, halved to 1.
double Area(const float* pts, int n) {
    double a = 0;
    for (int i = 0; i < n; ++i) {
        int j = (i + 1) % n;
        a += double(pts[2 * i]) * pts[2 * j + 1] - double(pts[2 * j]) * pts[2 * i + 1];
    }
    return a / 2;
}

// Links the points exactly as given and closes nothing. Triangulation skips each path's first
// vertex, so a loop that must keep all its corners has to repeat its first point at the end. The
// caller frees the result with freePath.
GfPath* PathOf(const Points& pts) {
    GfVertex* first = nullptr;
    GfVertex* last = nullptr;
    for (const auto& p : pts) {
        GfVertex* v = AllocVertex(p.first, p.second);
        if (last)
            last->next = v;
        else
            first = v;
        last = v;
    }
    return AllocPath(nullptr, first);
}

TEST(GlyphPaths, LineIntersectCodes) {
    struct Case {
        Points p;
        int code;
        float x, y;
    } cases[] = {
        {{{0, 0}, {2, 2}, {0, 2}, {2, 0}}, GF_CROSS, 1, 1},
        {{{0, 0}, {2, 0}, {0, 1}, {2, 1}}, GF_APART, 0, 0},
        {{{0, 0}, {2, 0}, {3, 0}, {5, 0}}, GF_PARALLEL, 0, 0},
        {{{0, 0}, {2, 0}, {0, 0}, {1, 5}}, GF_P3_AT_P1, 0, 0},
        {{{0, 0}, {2, 0}, {1, 5}, {0, 0}}, GF_P4_AT_P1, 0, 0},
        {{{0, 0}, {2, 0}, {2, 0}, {1, 5}}, GF_P3_AT_P2, 2, 0},
        {{{0, 0}, {2, 0}, {1, 5}, {2, 0}}, GF_P4_AT_P2, 2, 0},
        {{{0, 0}, {4, 0}, {2, 0}, {2, 3}}, GF_CROSS, 2, 0}, // an endpoint on the other segment
    };
    // Shared endpoints are told first, then the side tests, then parallelism. The segments at y =
    // 0 and y = 1 are therefore GF_APART though parallel, while the two collinear ones pass both
    // side tests with products of 0 and end as GF_PARALLEL.
    for (const auto& c : cases) {
        GfVertex v[4];
        for (int i = 0; i < 4; ++i)
            v[i] = GfVertex{nullptr, c.p[i].first, c.p[i].second, 0};
        float x = -9, y = -9;
        int code = LineIntersect(&v[0], &v[1], &v[2], &v[3], &x, &y);
        EXPECT_EQ(code, c.code);
        // These two codes return without writing x and y, so there is no point to compare.
        if (code != GF_APART && code != GF_PARALLEL) {
            EXPECT_FLOAT_EQ(x, c.x);
            EXPECT_FLOAT_EQ(y, c.y);
        }
    }
}

// The areas follow from winding numbers under the nonzero rule. An inner square turning the same
// way has winding 2 inside and 1 outside, covered on both sides, so it goes; turned the opposite
// way it has 0 inside and stays as a hole. Likewise, squares overlapping with opposite turns leave
// winding 0 in the overlap, and each keeps 4 - 1 = 3.
TEST(GlyphPaths, CleaningTable) {
    struct Case {
        const char* what;
        std::vector<Points> contours;
        std::vector<double> areas; // |area| of each outline kept
        int points0;               // points of the first outline, 0 to skip
    } cases[] = {
        {"two overlapping squares become their union (4 + 4 - 1)",
         {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {{1, 1}, {3, 1}, {3, 3}, {1, 3}}},
         {7},
         8},
        {"two apart squares stay",
         {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{5, 5}, {6, 5}, {6, 6}, {5, 6}}},
         {1, 1},
         4},
        {"a figure eight keeps the loop of its first vertex",
         {{{0, 0}, {2, 2}, {2, 0}, {0, 2}}},
         {1},
         3},
        {"a contour touching itself is split there, the cut part dropped",
         {{{0, 0}, {2, 2}, {4, 0}, {4, 4}, {2, 2}, {0, 4}}},
         {4},
         3},
        {"three equal points keep two", {{{0, 0}, {3, 0}, {3, 0}, {3, 0}, {3, 3}}}, {4.5}, 4},
        {"a square with a hole",
         {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {1, 3}, {3, 3}, {3, 1}}},
         {16, 4},
         4},
        {"a square inside one turning the same way bounds nothing and goes",
         {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {3, 1}, {3, 3}, {1, 3}}},
         {16},
         4},
        {"the overlap of squares turning opposite ways stays open: two L shapes of 3",
         {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {{1, 1}, {1, 3}, {3, 3}, {3, 1}}},
         {3, 3},
         0},
    };
    for (const auto& c : cases) {
        std::vector<CrvRecord*> list;
        for (const auto& p : c.contours)
            list.push_back(Contour(p));
        GfOutlines o;
        ResolvePathIntersection(list.data(), static_cast<int>(list.size()), &o, 0);
        // Must stop here on a mismatch, because the loop below indexes both the sizes and the
        // expected areas by i.
        ASSERT_EQ(o.count, static_cast<int>(c.areas.size())) << c.what;
        size_t at = 0;
        for (int i = 0; i < o.count; ++i) {
            // The sign is dropped because a hole turns against its outline.
            EXPECT_NEAR(std::fabs(Area(&o.points[at], o.sizes[i])), c.areas[i], 1e-4) << c.what;
            at += 2 * static_cast<size_t>(o.sizes[i]);
        }
        // In the row of equal points, the scan steps past the vertex after a removed one without
        // comparing it, so a run of three leaves two and the triangle has 4 points.
        if (c.points0) {
            EXPECT_EQ(o.sizes[0], c.points0) << c.what;
        }
        for (CrvRecord* k : list)
            CrvKill(k);
    }
    // The figure eight keeps its first vertex.
    Contours eight{{{0, 0}, {2, 2}, {2, 0}, {0, 2}}};
    GfPath* p = NewResolvePathIntersection(eight.list.data(), 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->next, nullptr);
    EXPECT_EQ(p->first->x, 0);
    EXPECT_EQ(p->first->y, 0);
    // The crossing at (1, 1) makes three vertices. One stays on this path; the other two open and
    // close the cut-off loop and are freed with it.
    int crossings = 0;
    for (GfVertex* v = p->first; v; v = v->next)
        crossings += v->crossing;
    EXPECT_EQ(crossings, 1);
    freePath(p);
}

TEST(GlyphPaths, ManyOutlinesAndPointsGrowTheBuffers) {
    // Sixty squares apart (more outlines than a fixed table of fifty held).
    std::vector<CrvRecord*> list;
    // Squares of width 1 at a spacing of 3 leave gaps of 2, so no segments meet and each stays its
    // own outline.
    for (int i = 0; i < 60; ++i) {
        float x = static_cast<float>(i * 3);
        list.push_back(Contour({{x, 0}, {x + 1, 0}, {x + 1, 1}, {x, 1}}));
    }
    GfOutlines o;
    ResolvePathIntersection(list.data(), 60, &o, 0);
    EXPECT_EQ(o.count, 60);
    GFontChar g{};
    g.contours = list.data();
    g.contourCount = 60;
    EXPECT_EQ(GfTriangulateChar(&g, 50), 1);
    int triangles = 0;
    GfMeshTriangles(
        GfMeshBytes(), GfMeshRecords(),
        [](const float*, const float*, const float*, void* n) { ++*static_cast<int*>(n); },
        &triangles);
    // Two triangles for each of the 60 squares.
    EXPECT_EQ(triangles, 120);
    for (CrvRecord* k : list)
        CrvKill(k);

    // 70,000 points in all are refused.
    Points big;
    for (int i = 0; i < 70000; ++i) {
        double a = 2 * M_PI * i / 70000;
        big.emplace_back(static_cast<float>(1000 * std::cos(a)),
                         static_cast<float>(1000 * std::sin(a)));
    }
    GfPath* path = PathOf(big);
    // Collecting skips the first vertex and gives up at the 65,535th point counted, before the
    // triangulator is called.
    EXPECT_EQ(GfTriPath(path), 0);
    freePath(path);
    EXPECT_EQ(GfTriPath(nullptr), 0);
}

TEST(GlyphPaths, TriangulatedPathsKeepExactPointsAfterJitter) {
    // A hole sharing a corner and an edge with its outline: the exact points are refused.
    // Each path's first vertex repeats its last.
    GfPath* paths = PathOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    // The hole is linked by hand and goes in uncleaned, as GfTriPath does not resolve crossings.
    // Freeing the first path frees both.
    paths->next = PathOf({{10, 10}, {5, 5}, {10, 5}, {10, 10}});
    int ok = GfTriPath(paths);
    ASSERT_EQ(ok, 1);
    // The first attempt uses the exact points; later ones shift each coordinate by at most 0.025.
    EXPECT_GT(GfMeshAttempts(), 1);
    // Every vertex of the mesh is one of the exact points given.
    const unsigned char* m = GfMeshBytes();
    int vertices = 0, exact = 0;
    // Records vary in length: one opcode byte, followed by 8 bytes of coordinates for a vertex
    // only.
    for (int r = 0; r < GfMeshRecords(); ++r) {
        if (*m++ != GF_MESH_VERTEX) continue;
        float v[2];
        std::memcpy(v, m, 8);
        m += 8;
        ++vertices;
        // The jump leaves both loops at the first match, so (10, 10), which lies on both paths,
        // counts once per mesh vertex.
        for (GfPath* p = paths; p; p = p->next)
            for (GfVertex* q = p->first->next; q; q = q->next)
                if (q->x == v[0] && q->y == v[1]) {
                    ++exact;
                    goto next;
                }
    next:;
    }
    EXPECT_GT(vertices, 0);
    EXPECT_EQ(exact, vertices);
    // The hole is a right triangle with legs of 5, so 12.5 comes off the square's 100.
    EXPECT_NEAR(enginetest::MeshArea(GfMeshBytes(), GfMeshRecords()), 100 - 12.5, 1e-3);
    // The generator is seeded per triangulation: the same input takes the same attempts.
    const int attempts = GfMeshAttempts();
    ASSERT_EQ(GfTriPath(paths), 1);
    EXPECT_EQ(GfMeshAttempts(), attempts);
    freePath(paths);
}

// A null glyph or one without contours counts as success with an empty mesh, unlike a null path,
// for which GfTriPath returns 0.
TEST(GlyphPaths, EmptyGlyphsAndDebugListing) {
    GFontChar g{};
    EXPECT_EQ(GfTriangulateChar(nullptr, 50), 1);
    EXPECT_EQ(GfTriangulateChar(&g, 50), 1);
    EXPECT_EQ(GfMeshSize(), 0);
    GfPath* p = PathOf({{0, 0}, {1, 0}, {1, 1}, {0, 0}});
    // AllocPath sets keep to 1, so it is cleared here to reach the other label of the listing.
    p->keep = 0;
    testing::internal::CaptureStdout();
    PrintPath(p);
    PrintVertex("v", p->first);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(
        out, "Path[0] = {\n\tMove[0] to (0.000000, 0.000000);\n\tLine[1] to (1.000000, 0.000000);\n"
             "\tLine[2] to (1.000000, 1.000000);\n\tLine[3] to (0.000000, 0.000000);\n} "
             "(DONTPROCESSED)\n"
             "v(0.000000, 0.000000) -> (1.000000, 0.000000)\n");
    freePath(p);
}

} // namespace
