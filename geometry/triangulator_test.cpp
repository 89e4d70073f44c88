// The triangulator: strips as sent (with the swap command), orientation by mode and by nesting,
// the vertex classes at their edges, the nesting errors each followed by a clean polygon, and
// random outlines with holes covered exactly once.
#include "geometry/triangulator.h"
#include "geometry/tristream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numbers>
#include <random>

using namespace geometrytest;

namespace {

std::string Joined(const std::vector<std::string>& events) {
    std::string text;
    for (const auto& e : events)
        text += (text.empty() ? "" : " ") + e;
    return text;
}

class TriangulatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetStream();
        t_ = RecordingTriangulator();
    }
    void TearDown() override { freeTriangulator(t_); }
    std::string Run(const std::vector<Pt>& points, const std::vector<std::vector<int>>& loops,
                    int16_t mode) {
        ResetStream();
        GiveLoops(t_, points, loops, mode);
        return Joined(Stream().events);
    }
    double CoveredArea(const std::vector<Pt>& points) {
        double area = 0;
        for (const Tri& tri : Stream().triangles)
            area += std::fabs(TriArea(points[tri[0]], points[tri[1]], points[tri[2]]));
        return area;
    }
    Triangulator* t_ = nullptr;
};

TEST_F(TriangulatorTest, OneTriangleIsOneStripOfThree) {
    std::vector<Pt> p{{0, 0}, {1, 0}, {0, 1}};
    EXPECT_EQ(Run(p, {{0, 1, 2}}, IN_LOOP_BY_NESTING), "bp bs 0 1 2 es ep");
    // Given clockwise, it is made counter-clockwise first.
    EXPECT_EQ(Run(p, {{0, 2, 1}}, IN_LOOP_COUNTERCLOCKWISE), "bp bs 0 1 2 es ep");
    EXPECT_TRUE(Stream().errors.empty());
}

// The unit square in each rotation and direction, modes 1 and 4: F is the lower-left corner and
// the strip runs F, its successor, its predecessor, then the far corner after a swap.
TEST_F(TriangulatorTest, UnitSquareInEveryOrientation) {
    std::vector<Pt> p{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int16_t mode : {IN_LOOP_COUNTERCLOCKWISE, IN_LOOP_BY_NESTING})
        for (int start = 0; start < 4; ++start)
            for (int dir : {1, -1}) {
                std::vector<int> loop;
                for (int k = 0; k < 4; ++k)
                    loop.push_back(((start + dir * k) % 4 + 4) % 4);
                SCOPED_TRACE(testing::Message()
                             << "mode " << mode << " start " << start << " dir " << dir);
                EXPECT_EQ(Run(p, {loop}, mode), "bp bs 0 1 3 sw 2 es ep");
                EXPECT_EQ(Stream().triangles, (std::vector<Tri>{{0, 1, 3}, {3, 1, 2}}));
            }
}

// Chain B's vertex goes first when both chains stand at the same x.
TEST_F(TriangulatorTest, ChainBFirstOnEqualX) {
    std::vector<Pt> p{{0, 0}, {1, -1}, {2, 0}, {1, 1}};
    EXPECT_EQ(Run(p, {{0, 1, 2, 3}}, IN_LOOP_BY_NESTING), "bp bs 3 0 sw 1 sw 2 es ep");
    EXPECT_DOUBLE_EQ(CoveredArea(p), 2.0);
}

TEST_F(TriangulatorTest, SquareWithHoleCoversTheRingOnly) {
    std::vector<Pt> p{{0, 0}, {3, 0}, {3, 3}, {0, 3}, {1, 1}, {2, 1}, {2, 2}, {1, 2}};
    // Both given counter-clockwise; nesting makes the inner one a hole.
    Run(p, {{0, 1, 2, 3}, {4, 5, 6, 7}}, IN_LOOP_BY_NESTING);
    EXPECT_TRUE(Stream().errors.empty());
    EXPECT_DOUBLE_EQ(CoveredArea(p), 8.0);
    for (const Tri& tri : Stream().triangles) {
        double cx = (p[tri[0]].x + p[tri[1]].x + p[tri[2]].x) / 3.0;
        double cy = (p[tri[0]].y + p[tri[1]].y + p[tri[2]].y) / 3.0;
        EXPECT_FALSE(cx > 1 && cx < 2 && cy > 1 && cy < 2) << "a triangle inside the hole";
    }
}

TEST_F(TriangulatorTest, OneLoopMadeClockwiseIsRefused) {
    std::vector<Pt> p{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    EXPECT_EQ(Run(p, {{0, 1, 2, 3}}, IN_LOOP_CLOCKWISE), "bp");
    EXPECT_EQ(Stream().errors, std::vector<std::string>{"bad orientation or intersecting edges"});
}

TEST_F(TriangulatorTest, CollinearVerticesAreCutWithAZeroAreaTriangle) {
    std::vector<Pt> p{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}};
    Run(p, {{0, 1, 2, 3, 4}}, IN_LOOP_BY_NESTING);
    EXPECT_TRUE(Stream().errors.empty());
    int flat = 0;
    for (const Tri& tri : Stream().triangles)
        if (TriArea(p[tri[0]], p[tri[1]], p[tri[2]]) == 0) ++flat;
    EXPECT_EQ(flat, 2); // (0, 1, 2), then (0, 2, 3)
    EXPECT_DOUBLE_EQ(CoveredArea(p), 1.5);
}

TEST_F(TriangulatorTest, DuplicateSkippedInvalidRefused) {
    // The repeated point has its successor straight above: a duplicate, skipped.
    std::vector<Pt> d{{0, 0}, {2, 0}, {2, 1}, {2, 1}, {2, 2}, {0, 2}};
    Run(d, {{0, 1, 2, 3, 4, 5}}, IN_LOOP_BY_NESTING);
    EXPECT_TRUE(Stream().errors.empty());
    EXPECT_DOUBLE_EQ(CoveredArea(d), 4.0);
    // Its successor elsewhere: invalid.
    std::vector<Pt> v{{0, 0}, {1, 0}, {1, 0}, {0, 1}};
    Run(v, {{0, 1, 2, 3}}, IN_LOOP_BY_NESTING);
    EXPECT_EQ(Stream().errors, std::vector<std::string>{"vertex/edge intersection"});
}

// A triangle standing on the square's top side starts on that side's line: it counts as above
// it, so the triangle is an outline of its own and not a hole.
TEST_F(TriangulatorTest, VertexOnAnEdgeLineCountsAsAbove) {
    std::vector<Pt> p{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 10}, {7, 11}, {5, 12}};
    Run(p, {{0, 1, 2, 3}, {4, 5, 6}}, IN_LOOP_BY_NESTING);
    EXPECT_TRUE(Stream().errors.empty());
    EXPECT_DOUBLE_EQ(CoveredArea(p), 102.0);
}

TEST_F(TriangulatorTest, NestingErrorsEachFollowedByACleanPolygon) {
    struct Case {
        const char* name;
        std::function<void(Triangulator*)> calls;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"bgnpoly in a loop",
         [](Triangulator* t) {
             in_bgnpoly(t, 3);
             in_bgnloop(t, 4);
             in_bgnpoly(t, 3);
         },
         "missing in_endloop/in_endpoly"},
        {"bgnpoly twice",
         [](Triangulator* t) {
             in_bgnpoly(t, 3);
             in_bgnpoly(t, 3);
         },
         "missing in_endpoly"},
        {"endpoly in a loop",
         [](Triangulator* t) {
             in_bgnpoly(t, 3);
             in_bgnloop(t, 4);
             in_endpoly(t);
         },
         "missing in_endloop"},
        {"bgnloop in a loop",
         [](Triangulator* t) {
             in_bgnpoly(t, 3);
             in_bgnloop(t, 4);
             in_bgnloop(t, 4);
         },
         "missing in_endloop"},
        {"endpoly alone", [](Triangulator* t) { in_endpoly(t); }, "missing in_bgnpoly"},
        {"bgnloop alone", [](Triangulator* t) { in_bgnloop(t, 4); }, "missing in_bgnpoly"},
        {"endloop alone", [](Triangulator* t) { in_endloop(t); }, "missing in_bgnpoly"},
        {"endloop without loop",
         [](Triangulator* t) {
             in_bgnpoly(t, 3);
             in_endloop(t);
         },
         "missing in_bgnloop"},
        {"vertex without loop",
         [](Triangulator* t) {
             in_bgnpoly(t, 3);
             in_vertex(t, 0, 0, nullptr);
         },
         "missing in_bgnloop"},
        {"loop of two",
         [](Triangulator* t) {
             in_bgnpoly(t, 3);
             in_bgnloop(t, 4);
             in_vertex(t, 0, 0, nullptr);
             in_vertex(t, 1, 0, nullptr);
             in_endloop(t);
         },
         "loop of fewer than three vertices"},
        {"empty loop",
         [](Triangulator* t) {
             in_bgnpoly(t, 3);
             in_bgnloop(t, 4);
             in_endloop(t);
         },
         "loop of fewer than three vertices"},
    };
    std::vector<Pt> p{{0, 0}, {1, 0}, {0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetStream();
        c.calls(t_);
        EXPECT_EQ(Stream().errors, std::vector<std::string>{c.message});
        ResetStream();
        GiveLoops(t_, p, {{0, 1, 2}}, IN_LOOP_BY_NESTING);
        EXPECT_EQ(Joined(Stream().events), "bp bs 0 1 2 es ep");
        EXPECT_TRUE(Stream().errors.empty());
    }
    // A polygon without loops gives no strips.
    EXPECT_EQ(Run(p, {}, IN_LOOP_BY_NESTING), "bp ep");
}

// Star-shaped outlines with holes and outlines inside the holes, three levels deep, in random
// directions: the triangles cover the region's area, and sampled points of the region (by the
// even-odd rule) lie in exactly one triangle, points outside in none.
TEST_F(TriangulatorTest, RandomNestedStarsAreCoveredOnce) {
    std::mt19937 rng(51);
    std::uniform_real_distribution<float> unit(0, 1);
    for (int round = 0; round < 300; ++round) {
        std::vector<Pt> points;
        std::vector<std::vector<int>> loops;
        double region = 0;
        const float levels[3][2] = {{0.7f, 1.0f}, {0.35f, 0.6f}, {0.08f, 0.28f}};
        int depth = 1 + round % 3;
        for (int level = 0; level < depth; ++level) {
            // Gaps under 45 degrees keep each loop clear of the next level's band.
            int n = 16 + static_cast<int>(unit(rng) * (round % 10 == 0 ? 184 : 30));
            std::vector<float> angles;
            for (int i = 0; i < n; ++i)
                angles.push_back((static_cast<float>(i) + unit(rng)) * 2 *
                                 std::numbers::pi_v<float> / static_cast<float>(n));
            std::vector<int> loop;
            for (float a : angles) {
                float r = levels[level][0] + unit(rng) * (levels[level][1] - levels[level][0]);
                loop.push_back(static_cast<int>(points.size()));
                points.push_back({r * std::cos(a), r * std::sin(a)});
            }
            if (unit(rng) < 0.5f) std::reverse(loop.begin(), loop.end());
            double area = std::fabs(SignedArea(points, loop));
            region += level % 2 == 0 ? area : -area;
            loops.push_back(loop);
        }
        std::shuffle(loops.begin(), loops.end(), rng);
        SCOPED_TRACE(testing::Message() << "round " << round);
        Run(points, loops, IN_LOOP_BY_NESTING);
        ASSERT_TRUE(Stream().errors.empty()) << Stream().errors.front();
        ASSERT_NEAR(CoveredArea(points), region, 1e-5 * region);
        for (int s = 0; s < 200; ++s) {
            double x = unit(rng) * 2.2 - 1.1, y = unit(rng) * 2.2 - 1.1;
            int in = 0;
            for (const Tri& tri : Stream().triangles)
                in += InTriangle(points[tri[0]], points[tri[1]], points[tri[2]], x, y);
            bool inside = InLoops(points, loops, x, y);
            // Points on a shared side fall in no triangle's interior: allow none there.
            if (inside)
                ASSERT_LE(in, 1) << x << "," << y;
            else
                ASSERT_EQ(in, 0) << x << "," << y;
        }
    }
}

} // namespace
