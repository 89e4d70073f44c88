// Concave decomposition through gePolygonToConvex: pieces, their order and their cover, hole
// bridging, the diagnostics at their levels and the refusals.
#include "geometry/convex.h"
#include "geometry/geometrytest.h"
#include "geometry/phedron.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using geometrytest::Stderr;

namespace {

// Splits small hand-made outlines and checks the pieces by index list, convexity and total area. A
// Shape builds the polygon and its normal in its constructor, Split collects the pieces through
// the callback, and the destructor disposes of them all. Most cases compare PiecesArea with the
// area of the source, since a lost part lowers the sum and an overlap raises it. Cases that read
// diagnostics set the global debug_print_level and put it back to -1, so that later cases stay
// quiet.
struct Shape {
    std::vector<float> v; // x, y, z per vertex
    std::vector<int32_t> vi;
    PolygonRecord* polygon = nullptr;
    std::vector<PolygonRecord*> pieces;

    Shape(std::vector<std::array<float, 2>> pts, std::vector<int32_t> indices) : vi(indices) {
        for (const auto& p : pts)
            v.insert(v.end(), {p[0], p[1], 0});
        polygon = gePolygonCreate(static_cast<int>(vi.size()));
        std::copy(vi.begin(), vi.end(), polygon->vi);
        // Normal indices are the vertex indices plus 50, so a piece that mixes up the two lists
        // shows: vertex 3 must come with normal 53.
        for (size_t k = 0; k < vi.size(); ++k)
            polygon->ni[k] = 50 + vi[k];
        gePolygonSetOutNvert(polygon);
        // The splitter projects into the polygon's plane and needs the face normal beforehand, so
        // this comes last, once the indices are in place.
        gePolygonCompNormal(polygon, Vertices());
    }
    // The callback takes ownership of each piece, so the pieces are disposed of here along with
    // the source polygon.
    ~Shape() {
        gePolygonDispose(polygon);
        for (PolygonRecord* p : pieces)
            gePolygonDispose(p);
    }
    // Views the packed floats as triples. The pointer holds only while v is not resized, which is
    // so once the constructor has run.
    const geVec3* Vertices() const { return reinterpret_cast<const geVec3*>(v.data()); }
    // Passes this as the callback's data, because a lambda that captures nothing is what converts
    // to the plain function pointer. Pieces are appended in the order they arrive; a second call
    // would add to the first call's.
    int Split() {
        return gePolygonToConvex(
            polygon, Vertices(),
            [](void* data, PolygonRecord* piece) {
                static_cast<Shape*>(data)->pieces.push_back(piece);
                return 1;
            },
            this);
    }
    // Signed area by the shoelace sum over x and y, positive when counter-clockwise. The list must
    // have no -1 separator, as each entry is used as a vertex index. The dart below gives (0 + 16
    // + 4 + 8 + 0) / 2 = 14.
    double Area(const PolygonRecord* p) const {
        double a = 0;
        for (int k = 0; k < p->nvert; ++k) {
            const float* u = Vertices()[p->vi[k]];
            const float* w = Vertices()[p->vi[(k + 1) % p->nvert]];
            a += static_cast<double>(u[0]) * w[1] - static_cast<double>(w[0]) * u[1];
        }
        return a / 2;
    }
    // Takes each piece's area without its sign, so that pieces of opposite orientation cannot
    // cancel out.
    double PiecesArea() const {
        double a = 0;
        for (const PolygonRecord* p : pieces)
            a += std::fabs(Area(p));
        return a;
    }
    // Also true when there are no pieces, so callers pair it with a check of the area or the
    // count.
    bool AllConvex() const {
        for (const PolygonRecord* p : pieces)
            if (gePolygonChkConcave(p, Vertices())) return false;
        return true;
    }
};

std::vector<int32_t> Indices(const PolygonRecord* p) {
    return std::vector<int32_t>(p->vi, p->vi + p->nvert);
}

std::vector<int32_t> Range(int n) {
    std::vector<int32_t> r(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        r[static_cast<size_t>(k)] = k;
    return r;
}

TEST(Convex, AConvexQuadrilateralComesBackWholeInEitherOrientation) {
    for (bool clockwise : {false, true}) {
        // The same square listed backwards turns clockwise throughout; it must come back in the
        // order given, not reversed to a standard one.
        std::vector<int32_t> order = clockwise ? std::vector<int32_t>{3, 2, 1, 0} : Range(4);
        Shape s({{0, 0}, {3, 0}, {3, 2}, {0, 2}}, order);
        EXPECT_EQ(s.Split(), 1);
        ASSERT_EQ(s.pieces.size(), 1u) << clockwise;
        EXPECT_EQ(Indices(s.pieces[0]), order);
        EXPECT_EQ(s.pieces[0]->ni[0], 50 + order[0]);
    }
}

TEST(Convex, ADartIsCutFromItsReflexPointTwoPositionsOn) {
    // One reflex point (3): a run of length 1, cut to the opposite point 0.
    Shape s({{0, 0}, {4, 0}, {4, 4}, {2, 3}, {0, 4}}, Range(5));
    std::string said = Stderr([&] { EXPECT_EQ(s.Split(), 1); });
    EXPECT_EQ(said, "");
    ASSERT_EQ(s.pieces.size(), 2u);
    // The cut joins point 3 to point 0, two positions on (3, 4, 0, wrapping round), and both ends
    // appear in both pieces. Their areas are 10 and 4, the dart's 14.
    EXPECT_EQ(Indices(s.pieces[0]), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(Indices(s.pieces[1]), (std::vector<int32_t>{3, 4, 0}));
    EXPECT_TRUE(s.AllConvex());
    EXPECT_NEAR(s.PiecesArea(), std::fabs(s.Area(s.polygon)), 1e-5);
}

TEST(Convex, StraightAndCoincidentPointsLeaveEveryPiece) {
    // An L with a point on a straight side (6) and one repeated within the tolerance (7).
    Shape s({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}, {1, 0}, {2, 1.0000001f}},
            {0, 6, 1, 2, 7, 3, 4, 5});
    EXPECT_EQ(s.Split(), 1);
    EXPECT_GE(s.pieces.size(), 2u);
    for (const PolygonRecord* p : s.pieces)
        for (int k = 0; k < p->nvert; ++k) {
            // Point 6 lies halfway along the side from 0 to 1, so it adds no corner and must be
            // gone from the pieces.
            EXPECT_NE(p->vi[k], 6);
            // Points 2 and 7 are one float step apart in y. Either may stand for the corner, but
            // no piece may hold both.
            EXPECT_TRUE(p->vi[k] != 7 || std::count(p->vi, p->vi + p->nvert, 2) == 0);
        }
    EXPECT_TRUE(s.AllConvex());
    EXPECT_NEAR(s.PiecesArea(), 3.0, 1e-5);
}

TEST(Convex, ThreeClockwiseRunsGoThroughTheGeneralDecomposition) {
    auto star = geometrytest::RegularStar(3, 4, 1);
    Shape s(star, Range(6));
    debug_print_level = 0;
    std::string said = Stderr([&] { EXPECT_EQ(s.Split(), 1); });
    debug_print_level = -1;
    // Searching backwards from position 0 makes this a test that the output starts with the text;
    // more diagnostics may follow.
    EXPECT_EQ(said.rfind("decomposePolygon: n  6 numChanges 3\n", 0), 0u) << said;
    EXPECT_TRUE(s.AllConvex());
    EXPECT_NEAR(s.PiecesArea(), std::fabs(s.Area(s.polygon)), 1e-4);
}

TEST(Convex, ASquareWithASquareHoleIsBridgedAndCovered) {
    // Outline counter-clockwise, hole clockwise, as the builders give them.
    Shape s({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {3, 3}, {3, 7}, {7, 7}, {7, 3}},
            {0, 1, 2, 3, -1, 4, 5, 6, 7});
    debug_print_level = 2;
    std::string said = Stderr([&] { EXPECT_EQ(s.Split(), 1); });
    debug_print_level = -1;
    // The hole is bridged in at position 0 of the outline.
    EXPECT_NE(said.find("gePolygonToConvex: insertPos 0\n"), std::string::npos) << said;
    // The outline's corner 0 was moved back along its incoming side by 0.001 of it (10 units).
    EXPECT_NE(said.find("0.0000 0.0100\n"), std::string::npos) << said;
    EXPECT_TRUE(s.AllConvex());
    // The outline covers 100 and the hole 16, which leaves 84. Areas are taken at the source
    // vertices, not at the moved working corner.
    EXPECT_NEAR(s.PiecesArea(), 84.0, 0.05);
    for (const PolygonRecord* p : s.pieces)
        for (int k = 0; k < p->nvert; ++k)
            EXPECT_GE(p->vi[k], 0) << "pieces have no separators";
}

TEST(Convex, AHoleOfTwoEntriesIsIgnored) {
    // The two entries after the separator enclose no area, so the outline comes back whole,
    // without them.
    Shape s({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {3, 3}, {3, 7}}, {0, 1, 2, 3, -1, 4, 5});
    EXPECT_EQ(s.Split(), 1);
    ASSERT_EQ(s.pieces.size(), 1u);
    EXPECT_EQ(Indices(s.pieces[0]), Range(4));
}

TEST(Convex, NothingToSplitWithoutPolygonVerticesOrCallback) {
    Shape s({{0, 0}, {1, 0}, {0, 1}}, Range(3));
    // One argument is null in each call while the others stay valid, so each refusal is tested by
    // itself.
    EXPECT_EQ(gePolygonToConvex(
                  nullptr, s.Vertices(), [](void*, PolygonRecord*) { return 0; }, nullptr),
              0);
    EXPECT_EQ(gePolygonToConvex(
                  s.polygon, nullptr, [](void*, PolygonRecord*) { return 0; }, nullptr),
              0);
    EXPECT_EQ(gePolygonToConvex(s.polygon, s.Vertices(), nullptr, nullptr), 0);
}

TEST(Convex, WideOutlinesAreJudgedByAProbeBeyondTheirBox) {
    // An L three thousand units across, as extruded text at 2K gives: the midpoint test of its
    // split lines must reach past the outline.
    Shape s({{0, 0}, {3000, 0}, {3000, 1000}, {1000, 1000}, {1000, 3000}, {0, 3000}}, Range(6));
    EXPECT_EQ(s.Split(), 1);
    EXPECT_TRUE(s.AllConvex());
    // The L is 3000 by 1000 plus 1000 by 2000, which makes 5,000,000.
    EXPECT_NEAR(s.PiecesArea(), 5e6, 1);
    // Four points and the closing copy of the first, which the outline operations expect beyond n.
    PolyPoint square[5] = {
        {0, 0, 0, 0}, {5000, 0, 1, 0}, {5000, 5000, 2, 0}, {0, 5000, 3, 0}, {0, 0, 0, 0}};
    float inside[2] = {100, 4000}, outside[2] = {-100, 4000};
    EXPECT_TRUE(pointInPolygon(square, 4, inside));
    EXPECT_FALSE(pointInPolygon(square, 4, outside));
}

TEST(Convex, TurnsAndRunsOfAWorkingOutline) {
    // Counter-clockwise: only the reflex points turn clockwise.
    PolyPoint p[7] = {{0, 0, 0, 0}, {2, 0, 1, 0}, {2, 1, 2, 0}, {1, 1, 3, 0},
                      {1, 2, 4, 0}, {0, 2, 5, 0}, {0, 0, 0, 0}};
    markTurns(p, 6);
    // At point 3 the path runs left and then up, a right turn; the other five corners turn left.
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(p[k].turn, k == 3 ? 1 : 0) << k;
    int first;
    // The one clockwise point makes a single run, which starts at position 3.
    EXPECT_EQ(countChanges(p, 6, &first), 1);
    EXPECT_EQ(first, 3);
    // All alike: no change, whichever the orientation.
    for (int k = 0; k < 6; ++k)
        p[k].turn = 1;
    EXPECT_EQ(countChanges(p, 6, &first), 0);
    EXPECT_EQ(first, -1);
    float a[2] = {0.5f, 0.5f}, b[2] = {1.8f, 1.5f}, c[2] = {0.5f, 1.5f};
    // The line to b passes the notch's lower side at about (1.15, 1) and ends outside; the line to
    // c stays within the left arm, at x = 0.5.
    EXPECT_TRUE(crossesPolygon(p, 6, a, b, false));
    EXPECT_FALSE(crossesPolygon(p, 6, a, c, false));
}

// An hourglass: two tips joined by two arcs that bow inwards, m points each. Every cut peels
// one tip off and leaves two reflex runs, so the cuts nest as deep as the arcs are long.
std::vector<std::array<float, 2>> Hourglass(int m) {
    std::vector<std::array<float, 2>> pts{{0, 10}};
    for (int k = 1; k <= m; ++k) {
        // Runs from just below 1 to just above -1, leaving both ends to the tips. With m = 3 it
        // takes 0.5, 0 and -0.5, so x is -0.875, -0.5 and -0.875: narrowest at the waist.
        float t = 1 - 2.f * k / (m + 1);
        pts.push_back({-(0.5f + 1.5f * t * t), 10 * t});
    }
    pts.push_back({0, -10});
    for (int k = 1; k <= m; ++k) {
        // The second arc climbs back up on the right, which keeps the outline counter-clockwise.
        float t = -1 + 2.f * k / (m + 1);
        pts.push_back({0.5f + 1.5f * t * t, 10 * t});
    }
    return pts;
}

TEST(Convex, NestingBeyondSixtyFourLevelsIsTruncated) {
    // Two tips and two arcs of 70 make the 142 indices; arcs of 40 make 82 and stay within the
    // depth limit.
    Shape deep(Hourglass(70), Range(142));
    std::string said = Stderr([&] { EXPECT_EQ(deep.Split(), 0); });
    EXPECT_NE(said.find("decomposeSimplePolygon: level  65 truncating\n"), std::string::npos)
        << said;
    EXPECT_TRUE(deep.pieces.empty()) << "nothing of a polygon cut only in part";
    Shape shallow(Hourglass(40), Range(82));
    EXPECT_EQ(Stderr([&] { EXPECT_EQ(shallow.Split(), 1); }), "");
    EXPECT_TRUE(shallow.AllConvex());
    EXPECT_NEAR(shallow.PiecesArea(), std::fabs(shallow.Area(shallow.polygon)), 1e-3);
}

TEST(Convex, NoSplitKeepsThePolygonWholeInTheBuilder) {
    // A pentagon that runs over itself: every cut candidate crosses or leaves it.
    std::vector<std::array<float, 2>> pts{{4.78297f, 6.72603f},
                                          {0.873104f, 9.80692f},
                                          {8.59834f, 4.05524f},
                                          {9.42989f, 6.18183f},
                                          {4.10288f, 5.61125f}};
    // This case goes through the builder, whose part it is to keep the polygon when the splitter
    // returns 0.
    PHedronRecord* p = gePHedronBeginNew();
    for (const auto& q : pts) {
        geVec3 v[1] = {{q[0], q[1], 0}};
        gePHedronAddVertices(p, 1, v);
    }
    int32_t vi[5] = {0, 1, 2, 3, 4};
    gePHedronIndexAddPolygon(p, 5, vi, nullptr, nullptr, 7, -1);
    // The split takes place as the polyhedron is finished, so only this call needs its output
    // captured.
    std::string said = Stderr([&] { gePHedronEndNew(p); });
    EXPECT_NE(said.find("no split\n"), std::string::npos) << said;
    EXPECT_NE(said.find("gePHedronEndNew: gePolygonToConvex failed\n"), std::string::npos);
    ASSERT_EQ(p->npolygons, 1);
    EXPECT_EQ(Indices(p->polygons[0]), Range(5));
    EXPECT_EQ(p->polygons[0]->concave, 1);
    EXPECT_EQ(p->polygons[0]->material, 7);
    gePHedronDispose(p);
}

} // namespace
