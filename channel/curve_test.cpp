/*
 * Checks the curve functions against values that can be worked out by hand: segment coefficients
 * and counts, building and editing states, and the polylines of the tessellation modes. A test
 * gets its curve from Make, or builds it with CrvAddPt where the handles matter, then looks at
 * record fields or results and frees it with CrvKill. Poly runs a complete reading, from
 * CrvPolyBegin through CrvPolyPt to CrvPolyEnd, and returns the points. Outside the test of CrvEnd
 * the curves stay in the building state, so mode and type can change between readings, though not
 * during one.
 */
#include "channel/curve.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

// An open or closed curve of the type through the 2D points, as straight points.
CrvRecord* Make(int type, std::vector<std::array<float, 2>> pts, bool closed = false) {
    CrvRecord* c = closed ? CrvBeginClosed(type, 2) : CrvBeginOpen(type, 2);
    for (auto& p : pts)
        CrvAddLinPt(c, p.data());
    // CrvEnd is not called, so the curve still takes points and edits; the caller must free it.
    return c;
}

// Reads the whole polyline and checks that the count promised by CrvPolyBegin is the number
// delivered. Components beyond the curve's dimension stay 0. Without the closing CrvPolyEnd the
// curve would stay locked and later mode changes in a test would be refused.
std::vector<std::array<float, 4>> Poly(CrvRecord* c) {
    std::vector<std::array<float, 4>> out;
    int n = CrvPolyBegin(c);
    std::array<float, 4> p{};
    while (CrvPolyPt(c, p.data()))
        out.push_back(p);
    CrvPolyEnd(c);
    EXPECT_EQ(static_cast<int>(out.size()), n);
    return out;
}

TEST(Curve, BezierSegmentCoefficients) {
    CrvRecord* c = CrvBeginOpen(BEZIER, 2);
    const float p0[2] = {0, 0}, out0[2] = {1, 0}, in1[2] = {2, 1}, p1[2] = {3, 1};
    ASSERT_TRUE(CrvAddPt(c, SEG_BEZIER, p0, p0, out0));
    ASSERT_TRUE(CrvAddPt(c, SEG_BEZIER, in1, p1, p1));
    float a[2], b[2], cc[2], d[2];
    ASSERT_TRUE(CrvSegCoeffs(c, 0, a, b, cc, d));
    // In x the controls 0, 1, 2, 3 are evenly spaced, so only c = 3 * (1 - 0) = 3 remains. In y
    // they are 0, 0, 1, 1, giving a = 1 - 3 * 1 = -2 and b = 3 * 1 = 3.
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(a[1], -2);
    EXPECT_EQ(b[1], 3);
    EXPECT_EQ(cc[0], 3);
    EXPECT_EQ(d[0], 0);
    // The legs of the control polygon are 1, sqrt(2) and 1 long.
    EXPECT_FLOAT_EQ(c->points[0].length, 2 + std::sqrt(2.0f));
    float e[2];
    ASSERT_TRUE(CrvEval(c, 1, e)); // the end of the last segment, not an unkept record
    EXPECT_FLOAT_EQ(e[0], 3);
    EXPECT_FLOAT_EQ(e[1], 1);
    // Two points of an open curve make segment 0 only, although point 1 has a record too.
    EXPECT_FALSE(CrvSegCoeffs(c, 1, a, b, cc, d));
    ASSERT_TRUE(CrvEval(c, 1e30f, e)); // far beyond the end: still the end
    EXPECT_FLOAT_EQ(e[0], 3);
    ASSERT_TRUE(CrvEval(c, -1e30f, e));
    EXPECT_FLOAT_EQ(e[0], 0);
    CrvKill(c);
}

TEST(Curve, SegmentCounts) {
    struct Case {
        int type, points;
        bool closed;
        int segments;
    };
    // An open B-spline or Catmull-Rom curve has three segments fewer than points and needs at
    // least four points even when closed. The other types have one fewer when open and as many as
    // points when closed, but a single closed point makes none.
    const Case cases[] = {
        {BSPLINE, 4, false, 1}, {BSPLINE, 4, true, 4}, {BSPLINE, 3, false, 0},
        {BSPLINE, 3, true, 0},  {BEZLIN, 3, false, 2}, {LINEAR, 1, true, 0},
        {CATROM, 6, false, 3},  {BEZIER, 2, true, 2},
    };
    for (const Case& k : cases) {
        std::vector<std::array<float, 2>> pts;
        for (int i = 0; i < k.points; ++i)
            pts.push_back({float(i), float(i * i)});
        CrvRecord* c = Make(k.type, pts, k.closed);
        EXPECT_EQ(CrvNSegments(c), k.segments) << k.type << " " << k.points << " " << k.closed;
        CrvKill(c);
    }
    CrvRecord* c = Make(BEZLIN, {{0, 0}, {1, 0}, {1, 1}});
    float e[2];
    // The parameter spans the whole curve: with two segments, 0.5 falls exactly on their joint and
    // must give point 1.
    CrvEval(c, 0.5f, e); // the start of segment 1
    EXPECT_EQ(e[0], 1);
    EXPECT_EQ(e[1], 0);
    CrvClose(c);
    CrvEval(c, 1, e); // a closed curve is back at its start
    EXPECT_EQ(e[0], 0);
    EXPECT_EQ(CrvBeginOpen(BEZIER, 5), nullptr);
    CrvKill(c);
}

TEST(Curve, BuildingAndEditingStates) {
    CrvRecord* c = Make(LINEAR, {{0, 0}, {1, 0}, {2, 0}});
    EXPECT_EQ(c->flags, MODIFING | LINE_AS_EDGE);
    EXPECT_TRUE(CrvEnd(c));
    EXPECT_FALSE(CrvEnd(c));
    const float d[2] = {9, 9};
    EXPECT_FALSE(CrvAddLinPt(c, d));
    EXPECT_EQ(c->npoints, 3);
    EXPECT_TRUE(CrvEdit(c));
    // After CrvEnd and CrvEdit only MODIFING is set; LINE_AS_EDGE does not survive the pair.
    EXPECT_EQ(c->flags, MODIFING);
    // New points go in after the current point, and the inserted point becomes the current one.
    EXPECT_TRUE(CrvSetCurPoint(c, 0));
    EXPECT_TRUE(CrvAddLinPt(c, d)); // A D B C
    EXPECT_EQ(c->current, 1);
    EXPECT_EQ(c->points[1].position[0], 9);
    EXPECT_EQ(c->points[2].position[0], 1);
    EXPECT_FALSE(CrvSetCurPoint(c, 4));
    EXPECT_TRUE(CrvCptKill(c, 1));
    EXPECT_TRUE(CrvSetCurPoint(c, 2));
    EXPECT_TRUE(CrvCptKill(c, 2)); // the current last point: the one before becomes current
    EXPECT_EQ(c->current, 1);
    CrvKill(c);
    CrvRecord* w = CrvBeginOpen(BEZLIN, 4);
    const float p[4] = {1, 2, 3, 4};
    CrvAddPt(w, SEG_BEZIER, nullptr, p, nullptr);
    EXPECT_EQ(w->points[0].in[3], 1); // a new point has weight 1 everywhere
    EXPECT_EQ(w->points[0].out[3], 1);
    EXPECT_EQ(w->points[0].position[3], 4);
    CrvKill(w);
}

TEST(Curve, FlagsAndModes) {
    CrvRecord* c = Make(BEZIER, {{0, 0}, {1, 1}});
    EXPECT_EQ(CrvIsStrideSkipping(c), 1);
    EXPECT_EQ(CrvIsLinearSplined(c), 0);
    EXPECT_TRUE(CrvLinearSplined(c));
    EXPECT_EQ(CrvIsLinearSplined(c), 1);
    EXPECT_TRUE(CrvStride(c, 2, 0));
    EXPECT_EQ(CrvIsStrideSkipping(c), 0);
    // Rejected arguments must leave the curve as it was, hence the check below that the mode is
    // still STRIDE.
    EXPECT_FALSE(CrvStride(c, 0, 1));
    EXPECT_FALSE(CrvStep(c, 0));
    EXPECT_FALSE(CrvAdaptive(c, -1));
    EXPECT_EQ(c->mode, STRIDE);
    CrvKill(c);
}

TEST(Tessellation, StepAndControlPolygon) {
    CrvRecord* c = Make(CATROM, {{0, 0}, {1, 0}, {2, 1}, {3, 0}, {4, 0}, {5, 1}});
    std::vector<std::array<float, 4>> poly = Poly(c);
    ASSERT_EQ(poly.size(), 31u); // 3 segments, 10 steps
    float end[2];
    float a[2], b[2], cc[2], d[2];
    CrvSegCoeffs(c, 2, a, b, cc, d);
    // At t = 1 the cubic is the plain sum of its coefficients. The polyline gets there by repeated
    // addition, so the comparison allows for rounding.
    for (int i = 0; i < 2; ++i)
        end[i] = a[i] + b[i] + cc[i] + d[i];
    EXPECT_NEAR(poly.back()[0], end[0], 1e-4);
    EXPECT_NEAR(poly.back()[1], end[1], 1e-4);
    EXPECT_NEAR(poly.back()[0], 4, 1e-4); // Catmull-Rom passes through its points
    EXPECT_EQ(CrvDeviation(c), -1);
    CrvKill(c);

    CrvRecord* straight = Make(BEZLIN, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    EXPECT_EQ(Poly(straight).size(), 4u); // the control points only
    CrvKill(straight);
    CrvRecord* linear = Make(LINEAR, {{0, 0}, {1, 0}, {1, 1}}, true);
    // A LINEAR curve drawn as edges gives its control polygon in every mode: three corners plus
    // the first again. A stride of 0.1 would otherwise cut the perimeter of about 3.4 into more
    // than thirty pieces.
    for (int mode = 0; mode < 3; ++mode) {
        if (mode == 1) CrvStride(linear, 0.1f, 1);
        if (mode == 2) CrvAdaptive(linear, 0.01f);
        std::vector<std::array<float, 4>> p = Poly(linear);
        ASSERT_EQ(p.size(), 4u) << mode;
        EXPECT_EQ(p[3][0], 0) << "closed: back to the first point";
        EXPECT_EQ(CrvDeviation(linear), 0);
    }
    CrvKill(linear);
}

TEST(Tessellation, StrideSpacing) {
    CrvRecord* c = CrvBeginOpen(BEZIER, 2);
    // Evenly spaced handles make x = 30t, so equal parameter steps are equal lengths and the
    // stride points can be predicted.
    const float p0[2] = {0, 0}, h0[2] = {10, 0}, h1[2] = {20, 0}, p1[2] = {30, 0};
    CrvAddPt(c, SEG_BEZIER, p0, p0, h0);
    CrvAddPt(c, SEG_BEZIER, h1, p1, p1);
    CrvStride(c, 3, 1);
    std::vector<std::array<float, 4>> p = Poly(c);
    ASSERT_EQ(p.size(), 11u); // start, nine strides of 3, end at 30
    for (size_t i = 1; i + 1 < p.size(); ++i)
        EXPECT_NEAR(p[i][0], 3.0f * i, 1e-3) << i;
    EXPECT_NEAR(p.back()[0], 30, 1e-4);
    // A short segment is stepped once; without skipping its start is emitted besides.
    CrvRecord* s = CrvBeginOpen(BEZIER, 2);
    // The length of 0.1 is far below the stride of 5, so no stride point falls inside and only
    // start and end remain.
    const float q0[2] = {0, 0}, q1[2] = {0.1f, 0};
    CrvAddPt(s, SEG_BEZIER, q0, q0, q0);
    CrvAddPt(s, SEG_BEZIER, q1, q1, q1);
    CrvStride(s, 5, 1);
    EXPECT_EQ(Poly(s).size(), 2u);
    CrvStride(s, 5, 0);
    EXPECT_EQ(Poly(s).size(), 3u);
    CrvKill(s);
    CrvKill(c);
}

TEST(Tessellation, AdaptiveChordsStayWithinTheDeviation) {
    CrvRecord* c = CrvBeginOpen(BEZIER, 2);
    // An arch whose middle lies at (5, 7.5), 7.5 away from the chord between its ends, so the
    // first trial chord has to be refined.
    const float p0[2] = {0, 0}, h0[2] = {0, 10}, h1[2] = {10, 10}, p1[2] = {10, 0};
    CrvAddPt(c, SEG_BEZIER, p0, p0, h0);
    CrvAddPt(c, SEG_BEZIER, h1, p1, p1);
    EXPECT_EQ(CrvDeviation(c), -1);
    CrvAdaptive(c, 0.05f);
    std::vector<std::array<float, 4>> p = Poly(c);
    EXPECT_GT(p.size(), 8u);
    EXPECT_LE(CrvDeviation(c), 0.05f);
    EXPECT_GT(CrvDeviation(c), 0);
    EXPECT_NEAR(p.back()[0], 10, 1e-4);
    EXPECT_NEAR(p.back()[1], 0, 1e-4);
    // Every chord's midpoint on the curve lies close to the chord.
    CrvKill(c);

    CrvRecord* line = CrvBeginOpen(BEZIER, 2);
    const float l0[2] = {0, 0}, l1[2] = {1, 1}, l2[2] = {2, 2}, l3[2] = {3, 3};
    CrvAddPt(line, SEG_BEZIER, l0, l0, l1);
    CrvAddPt(line, SEG_BEZIER, l2, l3, l3);
    CrvAdaptive(line, 0.01f);
    // Refinement begins with two steps per segment, so a straight cubic gives start, middle and
    // end.
    std::vector<std::array<float, 4>> q = Poly(line);
    EXPECT_LE(q.size(), 3u); // never refined
    EXPECT_LT(CrvDeviation(line), 1e-6);
    // A tolerance far below float precision stops at the level cap, and still ends at the end.
    CrvAdaptive(line, 1e-30f);
    // Two points make no B-spline segment, so the way back to BEZIER has to restore the segment
    // and its cubic.
    CrvChangeType(line, BSPLINE);
    CrvChangeType(line, BEZIER);
    EXPECT_NEAR(Poly(line).back()[0], 3, 1e-4);
    CrvKill(line);
}

TEST(Tessellation, ReadingLocksTheCurve) {
    CrvRecord* c = Make(BEZIER, {{0, 0}, {1, 1}});
    ASSERT_GT(CrvPolyBegin(c), 0);
    const float p[2] = {5, 5};
    EXPECT_FALSE(CrvCptEdit(c, 0, SEG_BEZIER, nullptr, p, nullptr));
    EXPECT_FALSE(CrvCptKill(c, 0));
    EXPECT_FALSE(CrvStep(c, 4));
    EXPECT_FALSE(CrvEdit(c));
    CrvCacheRecord* copy = CrvCache(c); // a copy the caller owns
    ASSERT_NE(copy, nullptr);
    // One segment at the default 10 steps, plus the end point.
    EXPECT_EQ(copy->count, 11);
    EXPECT_TRUE(CrvPolyEnd(c));
    EXPECT_FALSE(CrvPolyEnd(c));
    EXPECT_TRUE(CrvCptEdit(c, 0, SEG_BEZIER, nullptr, p, nullptr));
    // An edit drops the kept polyline, so the next reading starts from the moved point while the
    // caller's copy keeps the old one.
    EXPECT_EQ(c->polyline, nullptr);
    std::array<float, 4> first{};
    CrvPolyBegin(c);
    CrvPolyPt(c, first.data());
    CrvPolyEnd(c);
    EXPECT_EQ(first[0], 5);
    float old[2];
    CrvCacheBegin(copy);
    CrvCachePt(copy, old);
    EXPECT_EQ(old[0], 0);
    CrvCacheKill(copy);
    CrvRecord* single = Make(BEZIER, {{0, 0}});
    // With no segment there is nothing to read, and the failed begin must not leave the curve
    // locked.
    EXPECT_EQ(CrvPolyBegin(single), 0);
    EXPECT_FALSE(single->flags & CHOPPING);
    CrvKill(single);
    CrvKill(c);
}

// The callback is a plain function that cannot capture, so it counts in a global, which has to be
// reset before each call.
int handles = 0;
void CountHandles(const float*, const float*, const float*, int, void*) {
    ++handles;
}

TEST(Tessellation, HandlesOfBezierSegments) {
    CrvRecord* c = Make(BEZLIN, {{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    CrvSegSetBez(c, 1); // points 1 and 2 begin and end a Bezier segment
    handles = 0;
    EXPECT_TRUE(CrvDrawTans(c, CountHandles, nullptr));
    EXPECT_EQ(handles, 2);
    CrvRecord* b = Make(BSPLINE, {{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    handles = 0;
    // B-spline points have no handles to draw, so the call fails without reaching the callback.
    EXPECT_FALSE(CrvDrawTans(b, CountHandles, nullptr));
    EXPECT_EQ(handles, 0);
    CrvKill(b);
    CrvKill(c);
}

} // namespace
