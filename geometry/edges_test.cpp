// Edge lists, smooth flags from the smoothing angle, and vertex normals: averaged, grouped by
// position, and completed after an import.
#include "geometry/edges.h"
#include "geometry/geometrytest.h"
#include "geometry/phedronio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <string>

using geometrytest::Stderr;

namespace {

float Dot(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Six quadrilaterals have 24 sides, and each side is shared by two polygons, so 12 rows are
// expected. Each of the 8 corners joins three faces at right angles, so it needs three separate
// normals, 24 in all.
TEST(Edges, ACubeHasTwelveHardEdgesAndThreeNormalsPerCorner) {
    PHedronRecord* p = geometrytest::Cube();
    EXPECT_EQ(gePHedronGetNumEdges(p), 12);
    EXPECT_EQ(p->edgesDirty, 0);
    for (int k = 0; k < 12; ++k) {
        // A cube is closed, so no row may have -1 in pgn1, the mark of a side with only one
        // polygon. A row's ends are stored smaller index first, whichever way a polygon runs along
        // the side.
        EXPECT_NE(p->edges[k].pgn1, -1);
        EXPECT_NE(p->edges[k].pgn0, p->edges[k].pgn1);
        EXPECT_LT(p->edges[k].vmin, p->edges[k].vmax);
        // The comparison must give 1 against the row before, which shows the rows strictly
        // ascending and so free of duplicates. Row 0 has no predecessor.
        if (k) {
            EXPECT_EQ(geCompareEdges(&p->edges[k], &p->edges[k - 1]), 1);
        }
    }
    EXPECT_EQ(p->info & HAS_MULTI_EDGES, 0);
    // Every polygon's sides name their rows.
    for (int j = 0; j < 6; ++j)
        for (int k = 0; k < 4; ++k) {
            // Side k runs from corner k to the next one, and the remainder closes the loop: side 3
            // joins corner 3 to corner 0. Its two ends may come in either order, hence min and max
            // below.
            const PHedronEdge& e = p->edges[p->polygons[j]->ei[k]];
            int32_t a = p->polygons[j]->vi[k], b = p->polygons[j]->vi[(k + 1) % 4];
            EXPECT_EQ(e.vmin, std::min(a, b));
            EXPECT_EQ(e.vmax, std::max(a, b));
        }
    gePHedronSetSmoothAngle(p, GE_DEFAULT_SMOOTH_ANGLE);
    EXPECT_TRUE(p->info & HAS_EDGE_FLAGS);
    EXPECT_TRUE(p->info & USE_VERTEX_NORMALS);
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(geEdgeIsSmooth(p, k), 0);
    // The array needs one entry per vertex, 8 here. Every cube corner touches hard edges, so -1
    // must not appear, and the row named must really end at that vertex.
    std::vector<int32_t> hard(8);
    initHardEdgeInfo(p, hard.data());
    for (int v = 0; v < 8; ++v) {
        ASSERT_GE(hard[static_cast<size_t>(v)], 0);
        const PHedronEdge& e = p->edges[hard[static_cast<size_t>(v)]];
        EXPECT_TRUE(e.vmin == v || e.vmax == v);
    }
    gePHedronSetVertexNormals(p);
    EXPECT_EQ(p->nvnormals, 24);
    for (int j = 0; j < 6; ++j)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(Dot(p->vnormals[p->polygons[j]->ni[k]], p->polygons[j]->normal), 1, 1e-6);
    // With 24 normals stored and 24 different indices in use, no two corners share an entry and no
    // stored normal is left over.
    std::set<int32_t> used;
    for (int j = 0; j < 6; ++j)
        used.insert(p->polygons[j]->ni, p->polygons[j]->ni + 4);
    EXPECT_EQ(used.size(), 24u);
    gePHedronDispose(p);
}

// A side with one polygon has no fold to measure, so it counts as smooth. The corners run
// counterclockwise in z = 0, which makes the expected normal (0, 0, 1).
TEST(Edges, ASingleQuadrilateralHasFourSmoothBoundaryEdges) {
    PHedronRecord* p = gePHedronBeginNew();
    geVec3 v[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    gePHedronAddVertices(p, 4, v);
    int32_t q[4] = {0, 1, 2, 3};
    gePHedronIndexAddPolygon(p, 4, q, nullptr, nullptr, -1, -1);
    gePHedronEndNew(p);
    gePHedronSetSmoothAngle(p, GE_DEFAULT_SMOOTH_ANGLE);
    ASSERT_EQ(gePHedronGetNumEdges(p), 4);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(p->edges[k].pgn1, -1);
        EXPECT_EQ(geEdgeIsSmooth(p, k), 1);
    }
    gePHedronSetVertexNormals(p);
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(p->vnormals[p->polygons[0]->ni[k]][2], 1);
    std::string said;
    // The starting value 9 is neither possible answer, so the 0 checked afterwards must come from
    // the call. Index 4 is the first one past the valid 0 to 3.
    int r = 9;
    said = Stderr([&] { r = geEdgeIsSmooth(p, 4); });
    EXPECT_EQ(said, "Error: Edge Index 4 >= than number of edges 4\n");
    EXPECT_EQ(r, 0);
    // Once the flag bit is cleared, the same four rows that were smooth answer 0: without edge
    // flags nothing is reported as smooth.
    p->info &= ~HAS_EDGE_FLAGS;
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(geEdgeIsSmooth(p, k), 0);
    gePHedronDispose(p);

    PHedronRecord* empty = gePHedronBeginNew();
    EXPECT_EQ(Stderr([&] { gePHedronMakeEdgeList(empty); }),
              "gePHedronMakeEdgeList: no polygons present\n");
    gePHedronDispose(empty);
}

// A row has room for two polygons only. With three triangles on side 0-1, the row keeps the first
// two in the order they were added, and HAS_MULTI_EDGES records that there were more. That side
// has the lowest vertex pair, so it sorts to row 0.
TEST(Edges, ASideOfThreePolygonsIsAMultiEdge) {
    PHedronRecord* p = gePHedronBeginNew();
    geVec3 v[5] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}};
    gePHedronAddVertices(p, 5, v);
    int32_t a[3] = {0, 1, 2}, b[3] = {1, 0, 3}, c[3] = {0, 1, 4};
    for (const int32_t* t : {a, b, c})
        gePHedronIndexAddPolygon(p, 3, t, nullptr, nullptr, -1, -1);
    gePHedronEndNew(p);
    gePHedronGetNumEdges(p);
    EXPECT_TRUE(p->info & HAS_MULTI_EDGES);
    EXPECT_EQ(p->edges[0].vmin, 0);
    EXPECT_EQ(p->edges[0].vmax, 1);
    EXPECT_EQ(p->edges[0].pgn0, 0);
    EXPECT_EQ(p->edges[0].pgn1, 1);
    gePHedronDispose(p);
}

// Two triangles folded along their shared side (0, 0, 0)-(1, 0, 0) by the given angle.
PHedronRecord* Fold(double degrees) {
    PHedronRecord* p = gePHedronBeginNew();
    double a = degrees * std::numbers::pi / 180;
    // Vertex 3 turns about the x axis. At 0 degrees it lies at (0.5, -1, 0), flat with the first
    // triangle; at 120 it is at about (0.5, 0.5, 0.87). The face normals are (0, 0, 1) and (0, sin
    // a, cos a), so the angle between them is exactly the one asked for.
    geVec3 v[4] = {{0, 0, 0},
                   {1, 0, 0},
                   {0.5f, 1, 0},
                   {0.5f, -static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))}};
    gePHedronAddVertices(p, 4, v);
    // The second triangle runs the shared side from 1 to 0, against the first one's 0 to 1, so
    // both have the same winding and their normals agree when flat.
    int32_t t0[3] = {0, 1, 2}, t1[3] = {1, 0, 3};
    gePHedronIndexAddPolygon(p, 3, t0, nullptr, nullptr, -1, -1);
    gePHedronIndexAddPolygon(p, 3, t1, nullptr, nullptr, -1, -1);
    gePHedronEndNew(p);
    gePHedronSetSmoothAngle(p, GE_DEFAULT_SMOOTH_ANGLE);
    gePHedronSetVertexNormals(p);
    // The caller owns the result and must dispose it. Its angle is already set and its vertex
    // normals are made.
    return p;
}

TEST(Edges, GroupingSharesNormalsOnlyBelowTheSmoothingAngle) {
    PHedronRecord* gentle = Fold(30);
    // The shared side's ends: entries 0 and 1 of the first, 1 and 0 of the second triangle.
    EXPECT_EQ(gentle->polygons[0]->ni[0], gentle->polygons[1]->ni[1]);
    EXPECT_EQ(gentle->polygons[0]->ni[1], gentle->polygons[1]->ni[0]);
    const float* n = gentle->vnormals[gentle->polygons[0]->ni[0]];
    EXPECT_NEAR(std::sqrt(Dot(n, n)), 1, 1e-6);
    // The two triangles are mirror images, so the shared normal lies halfway, 15 degrees from each
    // face: cos 15 is about 0.966. The upper bound rules out a plain copy of the face normal,
    // which would give 1.
    EXPECT_GT(Dot(n, gentle->polygons[0]->normal), 0.9f);
    EXPECT_LT(Dot(n, gentle->polygons[0]->normal), 0.999f);
    // The folds of 30 and 50 degrees lie on either side of the default angle, so here the same
    // corners must keep separate entries.
    PHedronRecord* sharp = Fold(50);
    EXPECT_NE(sharp->polygons[0]->ni[0], sharp->polygons[1]->ni[1]);
    EXPECT_NE(sharp->polygons[0]->ni[1], sharp->polygons[1]->ni[0]);
    gePHedronDispose(gentle);
    gePHedronDispose(sharp);
}

TEST(Edges, AFlatPolyhedronStillGroupsCoincidentVertices) {
    // Two squares side by side in z = 0 with their own copies of the shared corners.
    PHedronRecord* p = gePHedronBeginNew();
    // Vertices 1 and 4 coincide, as do 2 and 7. By index the squares share no side, so only a
    // comparison of positions can join them: 8 vertices at 6 distinct places give 6 normals.
    geVec3 v[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                   {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}};
    gePHedronAddVertices(p, 8, v);
    int32_t a[4] = {0, 1, 2, 3}, b[4] = {4, 5, 6, 7};
    gePHedronIndexAddPolygon(p, 4, a, nullptr, nullptr, -1, -1);
    gePHedronIndexAddPolygon(p, 4, b, nullptr, nullptr, -1, -1);
    gePHedronEndNew(p);
    gePHedronSetSmoothAngle(p, GE_DEFAULT_SMOOTH_ANGLE);
    gePHedronSetVertexNormals(p);
    EXPECT_EQ(p->polygons[0]->ni[1], p->polygons[1]->ni[0]);
    EXPECT_EQ(p->polygons[0]->ni[2], p->polygons[1]->ni[3]);
    EXPECT_EQ(p->nvnormals, 6);
    gePHedronDispose(p);
}

TEST(Edges, AveragingWithoutFlagsGivesOneNormalPerVertex) {
    PHedronRecord* p = geometrytest::Cube();
    // Smoothing everything leaves no hard edges to split a corner, so there is one normal per
    // vertex, and the normal indices simply repeat the vertex indices.
    gePHedronSmoothAll(p);
    gePHedronSetVertexNormals(p);
    EXPECT_EQ(p->nvnormals, 8);
    // Three perpendicular faces meet at corner 7, and the average of their normals is (1, 1, 1)
    // divided by the square root of 3, about 0.577 each.
    const float* corner = p->vnormals[7];
    float third = 1 / std::sqrt(3.f);
    EXPECT_NEAR(corner[0], third, 1e-6);
    EXPECT_NEAR(corner[2], third, 1e-6);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(p->polygons[2]->ni[k], p->polygons[2]->vi[k]);
    // Given normals stay.
    p->info |= HAS_EXPLICIT_VNORMALS;
    // No computed unit normal could hold a 5, so finding it afterwards shows the call left the
    // given normals untouched.
    p->vnormals[7][0] = 5;
    gePHedronSetVertexNormals(p);
    EXPECT_EQ(p->vnormals[7][0], 5);
    gePHedronDispose(p);
}

TEST(Edges, CompletionReusesTheNormalOfAVertexMetTwice) {
    PHedronRecord* p = gePHedronBeginNew();
    geVec3 v[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    gePHedronAddVertices(p, 4, v);
    // Both triangles use vertices 0 and 2, so 6 corners need only 4 normals. Vertex 0 is the
    // delicate one: its normal has index 0, which must not be taken for "none yet".
    int32_t a[3] = {0, 1, 2}, b[3] = {0, 2, 3};
    gePHedronIndexAddPolygon(p, 3, a, nullptr, nullptr, -1, -1);
    gePHedronIndexAddPolygon(p, 3, b, nullptr, nullptr, -1, -1);
    gePHedronEndNew(p);
    gePHedronCompleteVertexNorms(p, 1);
    EXPECT_EQ(p->nvnormals, 4);
    EXPECT_EQ(p->polygons[0]->ni[0], 0);
    EXPECT_EQ(p->polygons[1]->ni[0], 0) << "vertex 0's normal, stored at index 0, is reused";
    EXPECT_EQ(p->polygons[1]->ni[1], p->polygons[0]->ni[2]);
    EXPECT_EQ(p->polygons[0]->hasNormals, 1);
    EXPECT_EQ(p->normalsDirty, 0);
    gePHedronDispose(p);

    p = geometrytest::Cube();
    // Without averaging, completion stores one normal per polygon, and all four corners of polygon
    // j point at entry j.
    gePHedronCompleteVertexNorms(p, 0);
    EXPECT_EQ(p->nvnormals, 6);
    for (int j = 0; j < 6; ++j)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(p->polygons[j]->ni[k], j);
    gePHedronDispose(p);
}

TEST(Edges, ACylinderHasSmoothSidesWithAnalyticNormalsAndHardCaps) {
    const int sides = 64;
    // The test relies on the layout of this cylinder: the first 64 polygons are the side
    // quadrilaterals and the last two the caps, while vertices below 64 lie on one rim and the
    // rest on the other. Neighbouring sides meet at 360 / 64 = 5.625 degrees, a cap and a side at
    // 90.
    PHedronRecord* p = geometrytest::Cylinder(sides);
    gePHedronSetSmoothAngle(p, GE_DEFAULT_SMOOTH_ANGLE);
    for (int k = 0; k < gePHedronGetNumEdges(p); ++k) {
        const PHedronEdge& e = p->edges[k];
        // Edge 3-4 has both ends below 64 and borders a cap, so it is hard; edge 3-67 crosses from
        // rim to rim and is smooth.
        bool cap = (e.vmin < sides) == (e.vmax < sides); // both ends on one rim
        EXPECT_EQ(geEdgeIsSmooth(p, k), cap ? 0 : 1) << e.vmin << "-" << e.vmax;
    }
    gePHedronSetVertexNormals(p);
    for (int j = 0; j < sides; ++j) {
        const PolygonRecord* pg = p->polygons[j];
        for (int k = 0; k < 4; ++k) {
            // The axis is z and the radius 1, so the exact normal at a vertex has the vertex's own
            // x and y, and no z.
            const float* v = p->vertices[pg->vi[k]];
            const float* n = p->vnormals[pg->ni[k]];
            EXPECT_NEAR(n[0], v[0], 1e-3);
            EXPECT_NEAR(n[1], v[1], 1e-3);
            EXPECT_NEAR(n[2], 0, 1e-3);
        }
    }
    // The caps face opposite ways along z, so only the size of the component is compared.
    for (int j = sides; j < sides + 2; ++j)
        for (int k = 0; k < sides; ++k)
            EXPECT_NEAR(std::fabs(p->vnormals[p->polygons[j]->ni[k]][2]), 1, 1e-6);
    gePHedronDispose(p);
}

using geometrytest::Written;

// The edge rows' part of a polyhedron's block.
std::string EdgeRows(const std::string& block) {
    // Gives an empty string when either heading is absent, so a caller should check for that
    // before trusting that two results are equal.
    size_t from = block.find("Edges\n"), to = block.find("Polygons\n");
    return from == std::string::npos || to == std::string::npos ? ""
                                                                : block.substr(from, to - from);
}

// Flags left until first asked for (by the writer or by a question about one edge) must be the
// ones worked out at once when the angle is set, on models with hard, smooth and boundary edges.
TEST(Edges, FlagsWorkedOutWhenFirstAskedForEqualThoseWorkedOutAtOnce) {
    struct Case {
        const char* name;
        // A function rather than a polyhedron, because each case needs three fresh copies whose
        // flags are worked out in different ways.
        PHedronRecord* (*make)();
        float angle;
    } cases[] = {
        {"cube", [] { return geometrytest::Cube(); }, GE_DEFAULT_SMOOTH_ANGLE},
        {"cylinder", [] { return geometrytest::Cylinder(64); }, GE_DEFAULT_SMOOTH_ANGLE},
        {"cylinder, angle 0", [] { return geometrytest::Cylinder(64); }, 0.f},
        {"gentle fold", [] { return Fold(30); }, GE_DEFAULT_SMOOTH_ANGLE},
        {"sharp fold", [] { return Fold(120); }, GE_DEFAULT_SMOOTH_ANGLE},
        {"star",
         [] { return geometrytest::ExtrudedStar(geometrytest::RegularStar(5, 1, 0.4f), 0.3f); },
         0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PHedronRecord* eager = c.make();
        gePHedronSetSmoothAngle(eager, c.angle);
        // Setting the angle only marks the flags out of date; this call is what makes this copy
        // the one worked out at once.
        gePolyhedronSetSmoothFlags(eager);
        PHedronRecord* byWriter = c.make();
        PHedronRecord* byQuestion = c.make();
        for (PHedronRecord* lazy : {byWriter, byQuestion}) {
            gePHedronSetSmoothAngle(lazy, 1.2f); // a first angle, overtaken before any use
            gePHedronSetSmoothAngle(lazy, c.angle);
        }
        std::string expected = Written(eager);
        ASSERT_NE(EdgeRows(expected), "");
        EXPECT_EQ(Written(byWriter), expected);
        int smooth = 0;
        for (int k = 0; k < eager->nedges; ++k) {
            smooth += geEdgeIsSmooth(eager, k);
            // The first question, at k = 0, has to bring the whole list up to date. The eager side
            // reads the stored flag directly, so the two answers come by different routes.
            EXPECT_EQ(geEdgeIsSmooth(byQuestion, k), eager->edges[k].smooth) << k;
        }
        EXPECT_EQ(byQuestion->nedges, eager->nedges);
        EXPECT_EQ(Written(byQuestion), expected);
        // The initial letter leaves out the cube, which has no smooth edges, and the cylinders.
        // The folds and the star must have some, or the comparison above would only have matched
        // zeros.
        if (c.angle > 0 && c.name[0] != 'c') {
            EXPECT_GT(smooth, 0);
        }
        for (PHedronRecord* p : {eager, byWriter, byQuestion})
            gePHedronDispose(p);
    }
}

// Rows rebuilt after an edit take their flags from the angle again: the folded side turns hard
// once the fold is sharpened, and the boundary sides stay smooth.
TEST(Edges, AnEditAfterTheAngleWorksTheFlagsOutAgain) {
    PHedronRecord* p = Fold(30);
    // Two triangles have 6 sides, one of them shared, which makes 5 rows. The shared side 0-1
    // sorts first, so row 0 is the fold.
    ASSERT_EQ(gePHedronGetNumEdges(p), 5);
    EXPECT_EQ(geEdgeIsSmooth(p, 0), 1) << "the gentle fold is smooth";
    gePHedronBeginEdit(p);
    double a = 120 * std::numbers::pi / 180;
    // Puts vertex 3 where Fold(120) would have it, so a fresh fold of 120 degrees can serve as the
    // expected result below.
    p->vertices[3][1] = -static_cast<float>(std::cos(a));
    p->vertices[3][2] = static_cast<float>(std::sin(a));
    // The vertex was moved directly, so the polygon has to be told that its stored normal no
    // longer holds. Polygon 0 does not use vertex 3 and keeps its own.
    p->polygons[1]->normalValid = 0;
    gePHedronEndEdit(p);
    PHedronRecord* sharp = Fold(120);
    EXPECT_EQ(EdgeRows(Written(p)), EdgeRows(Written(sharp)));
    ASSERT_EQ(gePHedronGetNumEdges(p), 5);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(geEdgeIsSmooth(p, k), p->edges[k].pgn1 == -1 ? 1 : 0) << k;
    gePHedronDispose(sharp);
    gePHedronDispose(p);
}

} // namespace
