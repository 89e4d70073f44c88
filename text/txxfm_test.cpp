// Text transforms: the matrix of a fresh transform, shear, rotation and scale about the centre,
// the offset point with its flag, copies, and the channel tree.
#include "text/txxfm.h"

#include "channel/channel.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Sends points through the matrix of a transform and compares them with results worked out by
// hand, then looks at copies and the channel tree. Xfm gives each test a zeroed record, so no
// offset point is set, with a tree built on construction and disposed of at the end. Its Apply
// makes the matrix anew at each call, so channels may be changed between two calls.
struct Xfm {
    TxXfmRec x{};
    Xfm() { TxXfmInit(&x, "transformations"); }
    ~Xfm() { TxXfmEmpty(&x); }
    void Apply(float px, float py, float out[2]) {
        float m[16];
        TxXfmCalcMat(m, &x);
        TxMatApply(m, px, py, out);
    }
};

TEST(TxXfm, PointsThroughTheMatrix) {
    struct Case {
        const char* what;
        float rotation, sx, sy, hx, hy, tx, ty, cx, cy;
        // The point given and the point expected. In the last row (12, 14) is (2, 4) from the
        // centre, scales to (4, 2) and lands on (14, 12).
        float in[2], out[2];
    } cases[] = {
        {"fresh: identity", 0, 100, 100, 0, 0, 0, 0, 0, 0, {3, 4}, {3, 4}},
        {"shear x 45", 0, 100, 100, 45, 0, 0, 0, 0, 0, {0, 1}, {1, 1}},
        {"shear y 45", 0, 100, 100, 0, 45, 0, 0, 0, 0, {1, 0}, {1, 1}},
        {"translation", 0, 100, 100, 0, 0, 10, -5, 0, 0, {1, 1}, {11, -4}},
        {"rotation 90 about the centre", 90, 100, 100, 0, 0, 0, 0, 10, 0, {11, 0}, {10, 1}},
        {"scale about the centre", 0, 200, 50, 0, 0, 0, 0, 10, 10, {12, 14}, {14, 12}},
    };
    for (const Case& c : cases) {
        // A fresh transform for each row, so that no value carries over.
        Xfm t;
        ChSetValue(t.x.rotation, c.rotation);
        ChSetValue(t.x.scaleX, c.sx);
        ChSetValue(t.x.scaleY, c.sy);
        ChSetValue(t.x.shearX, c.hx);
        ChSetValue(t.x.shearY, c.hy);
        ChSetValue(t.x.transX, c.tx);
        ChSetValue(t.x.transY, c.ty);
        const float centre[2] = {c.cx, c.cy};
        TxXfmSetCentre(&t.x, centre);
        float out[2];
        t.Apply(c.in[0], c.in[1], out);
        // The tolerance is needed for shear, whose rounded degree factor makes 45 degrees slightly
        // more than 1.
        EXPECT_NEAR(out[0], c.out[0], 1e-3) << c.what;
        EXPECT_NEAR(out[1], c.out[1], 1e-3) << c.what;
    }
}

TEST(TxXfm, OffsetPointAndItsFlag) {
    const float offset[2] = {100, 50};
    Xfm t;
    float out[2];
    // No offset point: neither translate applies.
    t.Apply(1, 2, out);
    EXPECT_FLOAT_EQ(out[0], 1);
    // Flag off: only the final translate by minus the point.
    TxXfmSetOffset(&t.x, offset, 0);
    t.Apply(1, 2, out);
    EXPECT_FLOAT_EQ(out[0], 1 - 100);
    EXPECT_FLOAT_EQ(out[1], 2 - 50);
    // Flag on: rotation about the point, the point staying in place.
    TxXfmSetOffset(&t.x, offset, 1);
    ChSetValue(t.x.rotation, 90);
    t.Apply(100, 50, out);
    EXPECT_NEAR(out[0], 100, 1e-3);
    EXPECT_NEAR(out[1], 50, 1e-3);
    // One unit to the right of the point turns to one unit above it.
    t.Apply(101, 50, out);
    EXPECT_NEAR(out[0], 100, 1e-3);
    EXPECT_NEAR(out[1], 51, 1e-3);
}

// Source and copy get different offset points, so an offset taken over by mistake would show.
TEST(TxXfm, CopyKeepsTheDestinationsOffsetAndRebindsIt) {
    const float a[2] = {1, 2}, b[2] = {7, 8};
    Xfm source, copy;
    TxXfmSetOffset(&source.x, a, 1);
    TxXfmSetOffset(&copy.x, b, 0);
    ChSetValue(source.x.transX, 42);
    ChKey(source.x.transX, 3, 1);
    const float centre[2] = {5, 6};
    TxXfmSetCentre(&source.x, centre);
    TxXfmCopy(&copy.x, &source.x);
    EXPECT_EQ(copy.x.offset, b);
    EXPECT_EQ(copy.x.offsetOn, 0);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(copy.x.transX), 42);
    EXPECT_EQ(copy.x.transX->keys.size(), 1u);
    EXPECT_FLOAT_EQ(copy.x.centre[0], 5);
    // The callbacks of the copy must carry its own record and not the source's.
    EXPECT_EQ(ChGetClientData(copy.x.transX), &copy.x);
}

TEST(TxXfm, ChannelTreeAndShearLimits) {
    Xfm t;
    std::string names;
    // Walks the direct children only, so the x, y and speed leaves do not appear in the names.
    for (Channel* c = ChGetChild(t.x.group); c; c = ChGetBrother(c))
        names += ChGetName(c) + std::string(" ");
    EXPECT_EQ(names, "rotation translation scale shear ");
    EXPECT_TRUE(ChGetHidden(t.x.speed));
    EXPECT_FLOAT_EQ(ChGetDefaultValue(t.x.scaleX), 100);
    // 80 lies beyond the limit and is held at 60.
    ChSetValue(t.x.shearX, 80);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(t.x.shearX), 60);
    // Scaling the translation scales its keys, and a still value with it.
    ChSetValue(t.x.transY, 10);
    const float f[2] = {2, 3};
    TxXfmScaleTranslation(&t.x, f);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(t.x.transY), 30);
}

} // namespace
