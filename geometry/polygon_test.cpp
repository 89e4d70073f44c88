// The polygon record: creation, copies, the outline, the face normal, the concavity test, the
// degenerate clean-up, the planar predicates and the leveled diagnostics.
#include "geometry/geometrytest.h"
#include "geometry/polygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using geometrytest::Stderr;

namespace {

// Checks the polygon record, the planar predicates and the diagnostics against small hand-made
// cases. Make builds a record from a plain index list and sets its outline; the list needs at
// least three entries, since the created record is used without a null check, and the calling test
// disposes of it. PolygonIndices reads all nvert entries back, separators included. Tests that
// raise debug_print_level put it back to -1, as the setting is shared by the whole program.
PolygonRecord* Make(std::vector<int32_t> vi) {
    PolygonRecord* p = gePolygonCreate(static_cast<int>(vi.size()));
    for (size_t k = 0; k < vi.size(); ++k)
        p->vi[k] = vi[k];
    gePolygonSetOutNvert(p);
    return p;
}

std::vector<int32_t> PolygonIndices(const PolygonRecord* p) {
    return std::vector<int32_t>(p->vi, p->vi + p->nvert);
}

TEST(Polygon, CreateRefusesFewerThanThreePoints) {
    PolygonRecord* p = nullptr;
    EXPECT_EQ(Stderr([&] { p = gePolygonCreate(2); }), "gePolygonCreate: nvert 2 < 3\n");
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(Stderr([&] { p = gePolygonCreate(3); }), "");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->nvert, 3);
    EXPECT_EQ(p->outNvert, 3);
    EXPECT_EQ(p->material, -1);
    EXPECT_EQ(p->concave, 1);
    // These zeros come from calloc rather than from an assignment, so they guard the way the
    // record is allocated.
    EXPECT_EQ(p->clean, 0);
    EXPECT_EQ(p->hasNormals, 0);
    EXPECT_EQ(p->normalValid, 0);
    EXPECT_EQ(p->uvi, nullptr);
    EXPECT_EQ(gePolygonCreateUvlist(p), 1);
    EXPECT_NE(p->uvi, nullptr);
    gePolygonDispose(p);
}

TEST(Polygon, CopyKeepsListsAndFlagsButNotTheCleanMark) {
    // With a separator inside, nvert is 7 and outNvert 3, so a copy that mixed up the two would
    // show.
    PolygonRecord* p = Make({4, 5, 6, -1, 7, 8, 9});
    gePolygonCreateUvlist(p);
    for (int k = 0; k < p->nvert; ++k) {
        // Each list gets its own range of values, so a list copied into another's place cannot
        // pass.
        p->ni[k] = 10 + k;
        p->ei[k] = 20 + k;
        p->uvi[k] = 30 + k;
    }
    p->normal[2] = 1;
    p->material = 3;
    p->concave = 0;
    p->clean = 1;
    p->hasNormals = 1;
    p->normalValid = 1;
    PolygonRecord* c = gePolygonCopy(p);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(PolygonIndices(c), PolygonIndices(p));
    EXPECT_EQ(c->outNvert, 3);
    for (int k = 0; k < p->nvert; ++k) {
        EXPECT_EQ(c->ni[k], p->ni[k]);
        EXPECT_EQ(c->ei[k], p->ei[k]);
        EXPECT_EQ(c->uvi[k], p->uvi[k]);
    }
    EXPECT_EQ(c->normal[2], 1);
    EXPECT_EQ(c->material, 3);
    EXPECT_EQ(c->concave, 0);
    // The source was marked clean, yet the copy starts unmarked and has to go through the clean-up
    // for its own mark.
    EXPECT_EQ(c->clean, 0);
    EXPECT_EQ(c->hasNormals, 1);
    EXPECT_EQ(c->normalValid, 1);
    EXPECT_EQ(gePolygonCopy(nullptr), nullptr);
    gePolygonDispose(p);
    gePolygonDispose(c);
}

TEST(Polygon, OutlineEndsAtTheFirstSeparator) {
    PolygonRecord* p = Make({0, 1, 2, 3, -1, 4, 5, 6});
    EXPECT_EQ(p->outNvert, 4);
    // A polygon with holes counts as concave before any position is looked at.
    EXPECT_EQ(gePolygonChkConcave(p, nullptr), 1);
    gePolygonDispose(p);
    gePolygonSetOutNvert(nullptr);
}

TEST(Polygon, CleanDegenerateDropsRepeatsAgainstTheLastKeptEntry) {
    struct Case {
        std::vector<int32_t> in, out;
        int result;
    } cases[] = {
        {{0, 1, 1, 2, 2}, {0, 1, 2}, 1},
        {{4, 5, 6, 4}, {5, 6, 4}, 1}, // the first 4 goes against the last entry
        {{3, 3, 7}, {3, 7}, 0},
        {{0, 1, 2}, {0, 1, 2}, 1},
        {{0, 1, -1, -1, 2, 3, 4}, {0, 1, -1, 2, 3, 4}, 1}, // separators collapse too
    };
    for (const Case& c : cases) {
        PolygonRecord* p = Make(c.in);
        gePolygonCreateUvlist(p);
        // Tying ni and uvi to the vertex index shows after the clean-up that all three lists were
        // packed by the same marks.
        for (int k = 0; k < p->nvert; ++k)
            p->ni[k] = p->uvi[k] = 100 + p->vi[k];
        EXPECT_EQ(gePolygonCleanDegenerate(p, 0, nullptr), c.result);
        EXPECT_EQ(PolygonIndices(p), c.out);
        EXPECT_EQ(p->clean, 0); // no positions given
        for (int k = 0; k < p->nvert; ++k) {
            EXPECT_EQ(p->ni[k], 100 + p->vi[k]);
            EXPECT_EQ(p->uvi[k], 100 + p->vi[k]);
        }
        gePolygonDispose(p);
    }
    PolygonRecord* holes = Make({0, 1, 2, -1, -1, 3, 4, 5});
    // The doubled separator shrinks to one, leaving 0, 1, 2, -1, 3, 4, 5, and the outline still
    // ends at 3.
    gePolygonCleanDegenerate(holes, 0, nullptr);
    EXPECT_EQ(holes->outNvert, 3);
    gePolygonDispose(holes);
}

TEST(Polygon, CleanDegenerateMergesEqualPositionsOnlyInsideTheList) {
    // Vertices 1 and 2 coincide exactly, while 3 and 4 will differ by one rounding step.
    geVec3 v[5] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}};
    v[4][1] = std::nextafter(1.f, 2.f); // differs in the last bit
    PolygonRecord* p = Make({0, 1, 2, 3});
    std::string said = Stderr([&] {
        debug_print_level = 2;
        EXPECT_EQ(gePolygonCleanDegenerate(p, 5, v), 1);
        debug_print_level = -1;
    });
    EXPECT_EQ(PolygonIndices(p), (std::vector<int32_t>{0, 1, 3}));
    EXPECT_EQ(p->clean, 1);
    EXPECT_EQ(said, "gePolygonCleanDegenerate: Identical vertices --> removed\n");
    gePolygonDispose(p);

    p = Make({0, 1, 2, 3}); // vertex 2 lies outside the first two: not compared
    EXPECT_EQ(gePolygonCleanDegenerate(p, 2, v), 1);
    EXPECT_EQ(p->nvert, 4);
    gePolygonDispose(p);

    // Positions are compared for exact equality, so a difference in the last bit keeps both
    // entries.
    p = Make({0, 1, 3, 4});
    EXPECT_EQ(gePolygonCleanDegenerate(p, 5, v), 1);
    EXPECT_EQ(p->nvert, 4);
    gePolygonDispose(p);
}

TEST(Polygon, FaceNormalFollowsTheOrientation) {
    // The sums give z = 4 for the counter-clockwise square and -4 for the reversed one, before the
    // division by the length 4.
    geVec3 v[4] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    PolygonRecord* ccw = Make({0, 1, 2, 3});
    PolygonRecord* cw = Make({3, 2, 1, 0});
    gePolygonCompNormal(ccw, v);
    gePolygonCompNormal(cw, v);
    EXPECT_FLOAT_EQ(ccw->normal[2], 1);
    EXPECT_FLOAT_EQ(cw->normal[2], -1);
    EXPECT_EQ(ccw->normal[0], 0);
    EXPECT_EQ(ccw->normalValid, 1);
    // A tiny face keeps half its Newell normal: too short to be divided by its length.
    geVec3 tiny[3] = {{0, 0, 0}, {0.01f, 0, 0}, {0, 0.01f, 0}};
    PolygonRecord* t = Make({0, 1, 2});
    gePolygonCompNormal(t, tiny);
    // Half of 0.01 * 0.01 is 0.00005, below the 0.0001 limit for normalizing.
    EXPECT_NEAR(t->normal[2], 0.00005f, 1e-9); // the triangle's area
    gePolygonDispose(ccw);
    gePolygonDispose(cw);
    gePolygonDispose(t);
}

TEST(Polygon, ConcavityComparesConsecutiveTurns) {
    geVec3 v[8] = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0},
                   {1, 2, 0}, {0, 2, 0}, {0, 1, 0}, {0, 0, 1}};
    PolygonRecord* square = Make({0, 1, 2, 6});
    PolygonRecord* squareCw = Make({6, 2, 1, 0});
    PolygonRecord* ell = Make({0, 1, 2, 3, 4, 5});
    // Reversing the order flips every turn vector, so neighbours still agree and both directions
    // count as convex.
    EXPECT_EQ(gePolygonChkConcave(square, v), 0);
    EXPECT_EQ(gePolygonChkConcave(squareCw, v), 0);
    // The turn at vertex 2 has z = 1 and the one at vertex 3 has z = -1, so their product is
    // negative.
    EXPECT_EQ(gePolygonChkConcave(ell, v), 1);
    // The blind spot: a straight point between two opposite turns hides the change.
    // The blind spot: straight points on both sides of the reflex corner hide its turn.
    geVec3 w[8] = {{0, 0, 0}, {2, 0, 0},    {2, 1, 0}, {1.5f, 1, 0},
                   {1, 1, 0}, {1, 1.5f, 0}, {1, 2, 0}, {0, 2, 0}};
    PolygonRecord* hidden = Make({0, 1, 2, 3, 4, 5, 6, 7});
    // The reflex turn at (1, 1) has a zero turn on either side, so both products are 0 and the
    // test finds no negative one.
    EXPECT_EQ(gePolygonChkConcave(hidden, w), 0);
    gePolygonDispose(square);
    gePolygonDispose(squareCw);
    gePolygonDispose(ell);
    gePolygonDispose(hidden);
}

TEST(PlanarPredicates, IntersectLineAndItsTouchFlag) {
    struct Case {
        float p1[2], p2[2], q1[2], q2[2];
        bool result;
        int touch;
    } cases[] = {
        {{0, 0}, {2, 2}, {0, 2}, {2, 0}, true, 0},   // a plain crossing
        {{0, 0}, {2, 0}, {3, -1}, {3, 1}, false, 0}, // beyond p's end
        {{0, 0}, {2, 0}, {1, 0}, {1, 1}, true, 1},   // an end of q inside p
        {{0, 0}, {2, 0}, {2, 0}, {2, 1}, false, 1},  // meeting at an end
        {{0, 0}, {2, 0}, {1, 0}, {3, 0}, true, 1},   // collinear, overlapping
        {{0, 0}, {1, 0}, {2, 0}, {3, 0}, false, 0},  // collinear, apart
        {{0, 0}, {2, 2}, {1, 1}, {3, 3}, true, 1},   // diagonal collinear overlap
    };
    for (const Case& c : cases) {
        // Seeded with a value the function does not write, so a path that left touch unset would
        // fail.
        int32_t touch = 7;
        EXPECT_EQ(intersectLine(c.p1, c.p2, c.q1, c.q2, &touch), c.result)
            << c.q1[0] << "," << c.q1[1] << " " << c.q2[0] << "," << c.q2[1];
        EXPECT_EQ(touch, c.touch) << c.q1[0] << "," << c.q1[1] << " " << c.q2[0] << "," << c.q2[1];
    }
}

TEST(PlanarPredicates, ColinearWithAnAbsoluteTolerance) {
    // c is 0.0000001 off the axis, giving 0.0000001 against the tolerance of 0.000001; d gives 1.
    float a[2] = {0, 0}, b[2] = {1, 0}, c[2] = {2, 0.0000001f}, d[2] = {0, 1};
    EXPECT_TRUE(gePolygonColinear(a, b, c, 0.000001f));
    EXPECT_FALSE(gePolygonColinear(a, b, d, 0.000001f));
}

TEST(Diagnostics, LevelsAboveTheSettingAreSilent) {
    // The call cannot return -1, so the 0 below proves that it ran.
    int n = -1;
    EXPECT_EQ(Stderr([&] { n = geDebugPrint(0, "level %d\n", 0); }), "");
    EXPECT_EQ(n, 0);
    EXPECT_EQ(Stderr([&] { n = geDebugPrint(-1, "level %d\n", -1); }), "level -1\n");
    // The eight characters of "level -1" and the newline make nine.
    EXPECT_EQ(n, 9);
    debug_print_level = 1;
    // A level equal to the setting still prints; the one above it is dropped.
    EXPECT_EQ(Stderr([&] {
                  geDebugPrint(1, "one\n");
                  geDebugPrint(2, "two\n");
              }),
              "one\n");
    debug_print_level = -1;
}

} // namespace
