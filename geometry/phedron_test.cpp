// The polyhedron: rooms and their growth, the build protocol and its refusals, finishing
// (degenerate polygons dropped, concave ones replaced by convex pieces in place), vertex
// merging, clean-up, materials, bounding boxes, scaling and copies.
#include "geometry/geometrytest.h"
#include "geometry/phedron.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using geometrytest::Stderr;

namespace {

// An L outline of area 3: a 2 by 1 bar with a 1 by 1 square on its left half. The corner at index
// 3, (1, 1), turns inward and makes the outline concave, while the first three points form an
// ordinary right triangle. Some tests also pass these values as normals, where only their count
// matters.
const geVec3 kEll[6] = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};

// Copies the indices out so that a single EXPECT_EQ checks both count and order, and so that the
// result does not change when clean-up later renumbers the polygon.
std::vector<int32_t> VertexIndices(const PolygonRecord* p) {
    return std::vector<int32_t>(p->vi, p->vi + p->nvert);
}

TEST(PHedron, RoomsAndTheirGrowth) {
    PHedronRecord* p = gePHedronBeginNew();
    EXPECT_EQ(p->maxPolygons, 100);
    EXPECT_EQ(p->maxVertices, 200);
    // 0x141 is BASIC_DATA (0x1), BEING_BUILT (0x40) and USE_POLYG_NORMALS (0x100): a new
    // polyhedron is open for adds and uses polygon normals until told otherwise.
    EXPECT_EQ(p->info, 0x141);
    EXPECT_FLOAT_EQ(p->smoothAngle, 0.712389f);
    EXPECT_EQ(p->normalsDirty, 1);
    EXPECT_EQ(p->edgesDirty, 1);
    EXPECT_EQ(p->vnormals, nullptr);
    EXPECT_EQ(p->genUvs, nullptr);
    EXPECT_EQ(p->ngenUvs, 0);
    EXPECT_EQ(p->genMatrix[0], 1);
    EXPECT_EQ(p->genMatrix[15], 1);
    gePHedronAddVertices(p, 3, kEll);
    int32_t tri[3] = {0, 1, 2};
    // Fills the 100 rooms exactly, so the next add is the first that has to grow the list, here
    // from 100 to 200. Repeating the same triangle is fine because duplicate polygons are kept.
    for (int i = 0; i < 100; ++i)
        gePHedronIndexAddPolygon(p, 3, tri, nullptr, nullptr, -1, -1);
    EXPECT_EQ(p->maxPolygons, 100);
    gePHedronIndexAddPolygon(p, 3, tri, nullptr, nullptr, -1, -1);
    EXPECT_EQ(p->npolygons, 101);
    EXPECT_EQ(p->maxPolygons, 200);
    gePHedronDispose(p);

    p = gePHedronCreate(0, 200, 0, 0, 0);
    std::vector<float> many(250 * 3, 1.f);
    // An add returns the index of its first new entry: 0 here, 250 for the next call. The 200
    // rooms grow by the 250 asked for to 450, so the ten further vertices fit without another
    // growth. All the points are equal, yet none are merged; merging belongs to
    // gePHedronCoordAddPolygon.
    EXPECT_EQ(gePHedronAddVertices(p, 250, reinterpret_cast<const geVec3*>(many.data())), 0);
    EXPECT_EQ(p->maxVertices, 450);
    EXPECT_EQ(gePHedronAddVertices(p, 10, reinterpret_cast<const geVec3*>(many.data())), 250);
    EXPECT_EQ(p->maxVertices, 450);
    EXPECT_EQ(gePHedronAddVertexNormals(p, 2, kEll), 0);
    EXPECT_EQ(p->maxVnormals, 200);
    geVec2 uv[1] = {{0.5f, 0.5f}};
    EXPECT_EQ(gePHedronAddVertexUvs(p, 1, uv), 0);
    // gePHedronCreate leaves BEING_BUILT set just as gePHedronBeginNew does, which is why the adds
    // above work without a begin call.
    EXPECT_EQ(p->info, 0x141); // neither add sets a flag
    gePHedronDispose(p);
    gePHedronDispose(nullptr);
}

TEST(PHedron, AddsOutsideABuildOrBeyondTheListsAreRefused) {
    PHedronRecord* p = gePHedronBeginNew();
    gePHedronAddVertices(p, 3, kEll);
    int32_t tri[3] = {0, 1, 2};
    gePHedronIndexAddPolygon(p, 3, tri, nullptr, nullptr, -1, -1);
    // Clears BEING_BUILT, so the adds from here to gePHedronBeginEdit must be refused and leave
    // the counts at one polygon and three vertices.
    gePHedronEndNew(p);
    int r = 0;
    EXPECT_EQ(Stderr([&] { gePHedronIndexAddPolygon(p, 3, tri, nullptr, nullptr, -1, -1); }),
              "Polyhedron not being edited\n");
    EXPECT_EQ(Stderr([&] { r = gePHedronAddVertices(p, 1, kEll); }),
              "Polyhedron not being edited\n");
    EXPECT_EQ(r, -1);
    EXPECT_EQ(gePHedronAddVertexNormals(p, 1, kEll), -1);
    EXPECT_EQ(Stderr([&] { gePHedronCoordAddPolygon(p, 3, kEll, nullptr, nullptr, -1, -1); }),
              "gePHedronCoordAddPolygon Must call one of gePHedronBegin functions first\n");
    PolygonRecord* loose = gePolygonCreate(3);
    EXPECT_EQ(Stderr([&] { r = gePHedronAddPolygon(p, loose); }),
              "Must call one of gePHedronBegin functions first\n");
    // r still held -1 from the refused vertex add, so this 0 really comes from
    // gePHedronAddPolygon.
    EXPECT_EQ(r, 0);
    // A refused polygon still belongs to the caller. Had it been accepted, the polyhedron would
    // own it and releasing it here would free it twice.
    gePolygonDispose(loose);
    EXPECT_EQ(Stderr([&] { gePHedronEndNew(p); }),
              "Polyhedron not created with gePHedronBeginNew\n");
    EXPECT_EQ(p->npolygons, 1);
    EXPECT_EQ(p->nvertices, 3);

    // Inside an edit the adds work again; fewer than three points are refused.
    gePHedronBeginEdit(p);
    // Two messages for one failure: the first from creating the polygon, the second from the add
    // that received none.
    EXPECT_EQ(Stderr([&] { gePHedronIndexAddPolygon(p, 2, tri, nullptr, nullptr, -1, -1); }),
              "gePolygonCreate: nvert 2 < 3\ngePHedronAddPolygon: Error creating new polygon\n");
    EXPECT_EQ(p->npolygons, 1);
    // A list that cannot take the entries fails the add and leaves everything as it was.
    EXPECT_EQ(Stderr([&] { r = gePHedronAddVertices(p, GE_MAX_LIST, kEll); }),
              "gePHedronAddVertices: can't grow the vertex list\n");
    EXPECT_EQ(r, -1);
    EXPECT_EQ(p->nvertices, 3);
    EXPECT_EQ(p->maxVertices, 200);
    gePHedronIndexAddPolygon(p, 3, tri, nullptr, nullptr, -1, -1);
    EXPECT_EQ(p->npolygons, 2);
    // An add leaves the polygon's normal unset; it is worked out when the edit ends.
    EXPECT_EQ(p->polygons[1]->normalValid, 0);
    gePHedronEndEdit(p);
    EXPECT_EQ(p->polygons[1]->normalValid, 1);
    EXPECT_EQ(p->info & BEING_EDITED, 0);
    EXPECT_EQ(Stderr([&] { gePHedronEndEdit(p); }), "Polyhedron not being edited\n");
    gePHedronDispose(p);
}

TEST(PHedron, ConcaveHintsOfIndexedPolygons) {
    PHedronRecord* p = gePHedronBeginNew();
    geVec3 square[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    gePHedronAddVertices(p, 4, square);
    // The last list shrinks in steps: 0, 1, 1, 0 loses the repeated neighbour, then the closing 0
    // equals the first, which leaves 0, 1.
    int32_t tri[3] = {0, 1, 2}, quad[4] = {0, 1, 2, 3}, two[4] = {0, 1, 1, 0};
    gePHedronIndexAddPolygon(p, 3, tri, nullptr, nullptr, 2, 1);
    gePHedronIndexAddPolygon(p, 4, quad, nullptr, nullptr, -1, 1);
    // A triangle cannot be concave, so its hint of 1 is stored as 0. The quad keeps the hint,
    // although the square is convex, until gePHedronEndNew tests the outline.
    EXPECT_EQ(p->polygons[0]->concave, 0);
    EXPECT_EQ(p->polygons[0]->material, 2);
    EXPECT_EQ(p->polygons[1]->concave, 1);
    EXPECT_EQ(p->polygons[1]->material, -1);
    EXPECT_EQ(p->info & (HAS_SHAPE_HINTS | HAS_SUB_MATERIALS), HAS_SHAPE_HINTS | HAS_SUB_MATERIALS);
    // Indices that collapse to two vertices make no polygon.
    gePHedronIndexAddPolygon(p, 4, two, nullptr, nullptr, -1, -1);
    EXPECT_EQ(p->npolygons, 2);
    gePHedronEndNew(p);
    EXPECT_EQ(p->polygons[1]->concave, 0); // tested when finished
    EXPECT_EQ(p->info & BEING_BUILT, 0);
    gePHedronDispose(p);
}

TEST(PHedron, NormalAndTextureIndicesSwitchTheUsage) {
    PHedronRecord* p = gePHedronBeginNew();
    gePHedronAddVertices(p, 3, kEll);
    gePHedronAddVertexNormals(p, 3, kEll);
    int32_t tri[3] = {0, 1, 2};
    // No texture coordinates were added: passing texture indices is enough to set
    // HAS_EXPLICIT_UVS, whereas adding coordinates alone sets no flag.
    gePHedronIndexAddPolygon(p, 3, tri, tri, tri, -1, -1);
    EXPECT_EQ(p->polygons[0]->hasNormals, 1);
    EXPECT_NE(p->polygons[0]->uvi, nullptr);
    // USE_POLYG_NORMALS is in the mask because a new polyhedron starts with it; the comparison
    // shows that normal indices clear it as they set USE_VERTEX_NORMALS.
    EXPECT_EQ(p->info & (HAS_EXPLICIT_VNORMALS | HAS_EXPLICIT_UVS | USE_VERTEX_NORMALS |
                         USE_POLYG_NORMALS),
              HAS_EXPLICIT_VNORMALS | HAS_EXPLICIT_UVS | USE_VERTEX_NORMALS);
    gePHedronDispose(p);
}

TEST(PHedron, FinishingReplacesAConcavePolygonInPlace) {
    PHedronRecord* p = gePHedronBeginNew();
    gePHedronAddVertices(p, 6, kEll);
    geVec3 far[3] = {{5, 5, 0}, {6, 5, 0}, {5, 6, 0}};
    gePHedronAddVertices(p, 3, far);
    int32_t ell[6] = {0, 1, 2, 3, 4, 5}, tri[3] = {6, 7, 8};
    gePHedronIndexAddPolygon(p, 6, ell, nullptr, nullptr, 4, -1);
    gePHedronIndexAddPolygon(p, 3, tri, nullptr, nullptr, -1, -1);
    gePHedronEndNew(p);
    // The L needs at least two convex pieces, which with the triangle makes three. One piece takes
    // slot 0 and the others go behind the triangle, so indices held for other polygons stay right.
    ASSERT_GE(p->npolygons, 3);
    EXPECT_EQ(VertexIndices(p->polygons[1]), (std::vector<int32_t>{6, 7, 8})); // stays second
    double area = 0;
    for (int i = 0; i < p->npolygons; ++i) {
        EXPECT_EQ(gePolygonChkConcave(p->polygons[i], p->vertices), 0) << i;
        EXPECT_EQ(p->polygons[i]->normalValid, 1);
        if (i != 1) {
            area += geometrytest::OutlineArea(p, p->polygons[i]);
            EXPECT_EQ(p->polygons[i]->material, 4) << "pieces keep the material";
        }
    }
    // The pieces must add up to the area of the L, 2 + 1 = 3; a lost or overlapping piece would
    // change the sum.
    EXPECT_NEAR(area, 3.0, 1e-6);
    gePHedronDispose(p);
}

TEST(PHedron, CoordinatesMergeWithinTheTolerance) {
    PHedronRecord* p = gePHedronBeginNew();
    geVec3 pts[4] = {{0, 0, 0}, {1, 0, 0}, {1, 0.0000005f, 0}, {0, 1, 0}};
    geVec3 normals[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    // The second and third points lie 0.0000005 apart, within the tolerance of 0.000001, so both
    // become vertex 1 and the repeated corner is dropped. Four points thus give three vertices and
    // a triangle.
    gePHedronCoordAddPolygon(p, 4, pts, normals, nullptr, -1, -1);
    EXPECT_EQ(p->nvertices, 3);
    EXPECT_EQ(p->nvnormals, 4); // normals are never merged
    ASSERT_EQ(p->npolygons, 1);
    EXPECT_EQ(VertexIndices(p->polygons[0]), (std::vector<int32_t>{0, 1, 3 - 1}));
    EXPECT_FLOAT_EQ(p->polygons[0]->normal[2], 1);
    // The next polygon reuses the vertices it meets again.
    geVec3 more[3] = {{1, 0, 0}, {2, 0, 0}, {0, 1, 0}};
    // (1, 0, 0) and (0, 1, 0) are found as vertices 1 and 2; only (2, 0, 0) is new, making four.
    gePHedronCoordAddPolygon(p, 3, more, nullptr, nullptr, -1, 1);
    EXPECT_EQ(p->nvertices, 4);
    EXPECT_EQ(p->polygons[1]->concave, 0);
    // A wider tolerance merges more.
    gePHedronSetFloatTol(0.5f);
    geVec3 near[3] = {{0.2f, 0, 0}, {2.2f, 0, 0}, {0, 3, 0}};
    // With 0.5, (0.2, 0, 0) falls on vertex 0 and (2.2, 0, 0) on (2, 0, 0), so only (0, 3, 0) is
    // added and the count goes from 4 to 5.
    gePHedronCoordAddPolygon(p, 3, near, nullptr, nullptr, -1, -1);
    EXPECT_EQ(p->nvertices, 5);
    // The tolerance is shared by all polyhedra, not stored in one, so it must be put back or later
    // tests would merge too much.
    gePHedronSetFloatTol(0.000001f);
    gePHedronDispose(p);
}

TEST(PHedron, CleanUpRenumbersAndResetsIndicesOutsideTheList) {
    PHedronRecord* p = gePHedronCreate(4, 5, 0, 0, 0);
    geVec3 v[5] = {{0, 0, 0}, {9, 9, 9}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    gePHedronAddVertices(p, 5, v);
    int32_t quad[4] = {0, 2, 3, 4};
    gePHedronIndexAddPolygon(p, 4, quad, nullptr, nullptr, -1, -1);
    // Vertex 1 is used by no polygon and goes; the rest keep their order, so indices 0, 2, 3, 4
    // become 0, 1, 2, 3 and the room shrinks to the four left.
    gePHedronCleanUp(p);
    EXPECT_EQ(p->nvertices, 4);
    EXPECT_EQ(p->maxVertices, 4);
    EXPECT_EQ(VertexIndices(p->polygons[0]), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(p->vertices[1][0], 1);

    p->polygons[0]->vi[2] = 9;
    // Corner 2 holds 9 in a list of four, so it is reset to 0. The outline is then 0, 1, 0, 3;
    // vertex 2 has no user left and is dropped, and 3 becomes 2.
    EXPECT_EQ(Stderr([&] { gePHedronCleanUp(p); }),
              "gePHedronCleanup: pgn 0 vertex id 2 (9) reset\n");
    EXPECT_EQ(VertexIndices(p->polygons[0]), (std::vector<int32_t>{0, 1, 0, 2}));
    EXPECT_EQ(p->nvertices, 3); // the vertex only index 9 stood for is gone
    gePHedronDispose(p);
}

TEST(PHedron, CleanUpKeepsNormalAndTextureListsInStep) {
    PHedronRecord* p = gePHedronBeginNew();
    geVec3 v[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    geVec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    gePHedronAddVertices(p, 4, v);
    gePHedronAddVertexNormals(p, 4, v);
    gePHedronAddVertexUvs(p, 4, uv);
    int32_t tri[3] = {0, 2, 3}, ni[3] = {1, 2, 3}, ti[3] = {3, 2, 0};
    gePHedronIndexAddPolygon(p, 3, tri, ni, ti, -1, -1);
    // The three lists are packed independently. Vertex 1, normal 0 and texture coordinate 1 are
    // unused, so normal index 1 becomes 0, and texture index 3 becomes 2, still naming (0, 1).
    gePHedronCleanUp(p);
    EXPECT_EQ(p->nvertices, 3);
    EXPECT_EQ(p->nvnormals, 3);
    EXPECT_EQ(p->nuvs, 3);
    EXPECT_EQ(VertexIndices(p->polygons[0]), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(p->polygons[0]->ni[0], 0);
    EXPECT_EQ(p->polygons[0]->uvi[0], 2);
    EXPECT_EQ(p->uvs[2][1], 1);

    // A corner whose vertex is reset has its normal and texture indices checked all the same.
    p->polygons[0]->vi[1] = 9;
    p->polygons[0]->ni[1] = 8;
    p->polygons[0]->uvi[1] = 7;
    Stderr([&] { gePHedronCleanUp(p); });
    EXPECT_EQ(p->polygons[0]->vi[1], 0);
    EXPECT_LT(p->polygons[0]->ni[1], p->nvnormals);
    EXPECT_LT(p->polygons[0]->uvi[1], p->nuvs);
    gePHedronDispose(p);
}

TEST(PHedron, MaterialsSingleAndPerPolygon) {
    PHedronRecord* p = geometrytest::Cube();
    EXPECT_EQ(gePHedronGetSingleMaterial(p), 0);
    int32_t m[6] = {1, 2, 3, 4, 5, 6};
    gePHedronSetSubMaterials(p, m);
    // -1 means that the polygons have no single material; a null polyhedron gives the same answer.
    EXPECT_EQ(gePHedronGetSingleMaterial(p), -1);
    EXPECT_EQ(p->polygons[5]->material, 6);
    gePHedronSetSingleMaterial(p, 3);
    EXPECT_EQ(gePHedronGetSingleMaterial(p), 3);
    EXPECT_EQ(gePHedronGetSingleMaterial(nullptr), -1);
    gePHedronSetNormalUsage(p, USE_VERTEX_NORMALS);
    EXPECT_EQ(p->info & (USE_VERTEX_NORMALS | USE_POLYG_NORMALS), USE_VERTEX_NORMALS);
    gePHedronSetNormalUsage(p, USE_POLYG_NORMALS);
    EXPECT_EQ(p->info & (USE_VERTEX_NORMALS | USE_POLYG_NORMALS), USE_POLYG_NORMALS);
    gePHedronUseDistinctEdges(p, 1);
    EXPECT_TRUE(p->info & USE_DISTINCT_EDGES);
    gePHedronUseDistinctEdges(p, 0);
    EXPECT_FALSE(p->info & USE_DISTINCT_EDGES);
    gePHedronDispose(p);
}

TEST(PHedron, BoundingBoxIsCachedAndMovesWithTransforms) {
    PHedronRecord* p = gePHedronBeginNew();
    float lo[3], hi[3];
    EXPECT_EQ(gePHedronBoundingBox(p, lo, hi), 0);
    geVec3 v[2] = {{-1, 2, 3}, {4, -5, 6}};
    gePHedronAddVertices(p, 2, v);
    ASSERT_EQ(gePHedronBoundingBox(p, lo, hi), 1);
    EXPECT_EQ(lo[0], -1);
    EXPECT_EQ(hi[1], 2);
    EXPECT_EQ(lo[1], -5);
    geVec3 far[1] = {{100, 100, 100}};
    gePHedronAddVertices(p, 1, far);
    gePHedronBoundingBox(p, lo, hi);
    // Adding a vertex does not refresh a box that has already been worked out, so the point at 100
    // is not in it.
    EXPECT_EQ(hi[0], 4) << "the cached corners stay";
    // Scales by 2 and moves by 1, with the translation in the last row: x becomes 2x + 1. The
    // cached corner is transformed too, 4 to 9; a box rebuilt from the vertices would reach 201.
    float m[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 1, 1, 1};
    EXPECT_EQ(gePHedronTransform(p, m), 1);
    gePHedronBoundingBox(p, lo, hi);
    EXPECT_EQ(hi[0], 9);
    EXPECT_EQ(p->vertices[2][2], 201);
    EXPECT_EQ(gePHedronTransform(nullptr, m), 0);
    gePHedronDispose(p);
}

TEST(PHedron, ScaleToMaxOverAList) {
    PHedronRecord* a = gePHedronBeginNew();
    PHedronRecord* b = gePHedronBeginNew();
    geVec3 va[2] = {{-2, 0, 0}, {0, 1, 1}}, vb[2] = {{0, 0, 0}, {1, 3, 0}};
    gePHedronAddVertices(a, 2, va);
    gePHedronAddVertices(b, 2, vb);
    PHedronRecord* list[3] = {a, gePHedronBeginNew(), b}; // one without vertices
    float lo[3], hi[3];
    gePHedronListBoundingBox(list, 3, lo, hi);
    EXPECT_EQ(lo[0], -2);
    EXPECT_EQ(hi[1], 3);
    EXPECT_EQ(hi[2], 1);
    // The joint box runs from (-2, 0, 0) to (1, 3, 1), so its largest measure is 3 and the factor
    // 6 / 3 = 2. One factor serves the whole list, which keeps the polyhedra in proportion.
    gePHedronScaleToMax(list, 3, 6);
    EXPECT_EQ(a->vertices[0][0], -4);
    EXPECT_EQ(b->vertices[1][1], 6);
    gePHedronListBoundingBox(nullptr, 3, lo, hi);
    // hi[0] was 1 from the earlier call, so the 0 shows that a null list still writes the corners.
    EXPECT_EQ(hi[0], 0);
    // Everything at the origin: nothing to scale, nothing divided by zero.
    PHedronRecord* zero = gePHedronBeginNew();
    geVec3 o[1] = {{0, 0, 0}};
    gePHedronAddVertices(zero, 1, o);
    gePHedronScaleToMax(&zero, 1, 6);
    EXPECT_EQ(zero->vertices[0][0], 0);
    EXPECT_FALSE(std::isnan(zero->minBound[0]));
    for (PHedronRecord* p : list)
        gePHedronDispose(p);
    gePHedronDispose(zero);
}

TEST(PHedron, CopyIsDeepAndLeavesGeneratedCoordinates) {
    PHedronRecord* p = geometrytest::Cube();
    p->genUvs = static_cast<geVec2*>(calloc(8, sizeof(geVec2)));
    p->ngenUvs = 8;
    p->genUvsValid = 1;
    p->shading = 1;
    PHedronRecord* c = gePHedronCopy(p);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->npolygons, 6);
    EXPECT_EQ(c->nvertices, 8);
    EXPECT_NE(c->polygons[0], p->polygons[0]);
    EXPECT_EQ(VertexIndices(c->polygons[3]), VertexIndices(p->polygons[3]));
    EXPECT_EQ(c->vertices[7][2], 1);
    EXPECT_EQ(c->shading, 1);
    EXPECT_EQ(c->info, p->info);
    EXPECT_EQ(c->genUvs, nullptr);
    EXPECT_EQ(c->ngenUvs, 0);
    geVec2** list;
    int32_t *count, *valid;
    float* matrix;
    // Hands out pointers to the fields themselves rather than copies, so a caller can replace the
    // list, count and valid mark in place. For a null polyhedron the pointers are null and must be
    // tested before use.
    gePHedronGetGenUvs(p, &list, &count, &valid, &matrix);
    EXPECT_EQ(*list, p->genUvs);
    EXPECT_EQ(*count, 8);
    EXPECT_EQ(*valid, 1);
    gePHedronGetGenUvs(nullptr, &list, &count, &valid, &matrix);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(matrix, nullptr);
    EXPECT_EQ(gePHedronGetNumVertices(c), 8);
    EXPECT_EQ(gePHedronGetNumVertices(nullptr), -1);
    // Releasing both also tests the depth of the copy: a list shared between them would be freed
    // twice.
    gePHedronDispose(p);
    gePHedronDispose(c);
}

} // namespace
