// The canvas's arithmetic: conversions, window moves, snapping and the adaptive grid steps, on
// a record of its own (no GL).
#include "chanedit/canvas.h"

#include <gtest/gtest.h>

namespace {

ChCanvasRecord Canvas(int x1, int x2, int y1, int y2, float l, float r, float b, float t) {
    ChCanvasRecord c{};
    c.xStep = c.yStep = 1;
    const int32_t pref[7] = {1, 0, 1, 1, 1, 1, 1};
    std::copy(pref, pref + 7, c.pref);
    CcSetViewport(&c, x1, x2, y1, y2);
    CcSetOrtho(&c, l, r, b, t);
    return c;
}

TEST(Canvas, ConversionsBothWays) {
    ChCanvasRecord c = Canvas(10, 110, 20, 70, 0, 200, -50, 50);
    float x, y;
    CcScreenToWorld(&c, 110, 70, &x, &y); // the last pixel is exactly the window's edge
    EXPECT_FLOAT_EQ(x, 200);
    EXPECT_FLOAT_EQ(y, 50);
    CcScreenToWorld(&c, 35, 20, &x, &y);
    EXPECT_FLOAT_EQ(x, 50);
    EXPECT_FLOAT_EQ(y, -50);
    int px, py;
    CcWorldToScreen(&c, 51.9f, 0.9f, &px, &py); // truncated toward zero
    EXPECT_EQ(px, 35);
    EXPECT_EQ(py, 45);
    CcScreenToWorldDistance(&c, -5, 10, &x, &y);
    EXPECT_FLOAT_EQ(x, -10);
    EXPECT_FLOAT_EQ(y, 20);
    CcWorldToScreenDistance(&c, -11.9f, 3.9f, &px, &py);
    EXPECT_EQ(px, -5);
    EXPECT_EQ(py, 1);
    // An empty viewport or window converts to its lower edge, never through a division by 0.
    ChCanvasRecord e = Canvas(10, 10, 20, 20, 5, 5, 7, 7);
    CcScreenToWorld(&e, 99, 99, &x, &y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 7);
    CcWorldToScreen(&e, 99, 99, &px, &py);
    EXPECT_EQ(px, 10);
    EXPECT_EQ(py, 20);
    CcScreenToWorldDistance(&e, 3, 3, &x, &y);
    EXPECT_EQ(x, 0);
    CcWorldToScreenDistance(&e, 3, 3, &px, &py);
    EXPECT_EQ(py, 0);
    // Null canvas: outputs untouched.
    x = 42;
    CcScreenToWorld(nullptr, 1, 1, &x, &y);
    EXPECT_EQ(x, 42);
}

TEST(Canvas, WindowMovesAndFlags) {
    ChCanvasRecord c = Canvas(0, 99, 0, 99, 10, 20, -1, 1);
    c.redraw = 0;
    CcScaleOrtho(&c, 2, 3); // about world zero
    float l, r, b, t;
    CcGetOrtho(&c, &l, &r, &b, &t);
    EXPECT_EQ(l, 20);
    EXPECT_EQ(r, 40);
    EXPECT_EQ(t, 3);
    EXPECT_EQ(c.redraw, 1);
    CcOffsetOrtho(&c, -5, 1);
    EXPECT_EQ(c.left, 15);
    EXPECT_EQ(c.bottom, -2);
    c.redraw = 0;
    CcTogglePrefFlag(&c, CC_SNAP_Y);
    EXPECT_EQ(CcGetPrefFlag(&c, CC_SNAP_Y), 1);
    EXPECT_EQ(c.redraw, 1);
    CcSetPrefFlag(&c, 7, 1);
    CcTogglePrefFlag(&c, -1);
    EXPECT_EQ(CcGetPrefFlag(&c, 7), 0);
    EXPECT_EQ(CcGetPrefFlag(nullptr, 0), 0);
}

TEST(Canvas, Snapping) {
    ChCanvasRecord c = Canvas(0, 99, 0, 99, 0, 10, 0, 10);
    CcSetXGridStep(&c, 0.25f);
    struct Case {
        int snapX, alt, ctrl;
        float x, expected;
    } cases[] = {
        {1, 0, 0, 1.1f, 1.0f},   {1, 0, 0, 1.125f, 1.25f}, // halfway goes up
        {1, 1, 1, 1.1f, 1.0f},                             // the flag wins over the keys
        {0, 0, 0, 14.6f, 14.6f}, {0, 1, 0, 14.6f, 15},
        {0, 1, 1, 14.6f, 10},    {1, 0, 0, -0.125f, 0},
    };
    for (const auto& k : cases) {
        CcSetPrefFlag(&c, CC_SNAP_X, k.snapX);
        float x = k.x, y = 3.3f;
        CcSnapPointWith(&c, k.alt, k.ctrl, &x, &y);
        EXPECT_FLOAT_EQ(x, k.expected) << k.snapX << k.alt << k.ctrl << " " << k.x;
        EXPECT_FLOAT_EQ(y, k.alt ? (k.ctrl ? 0 : 3) : 3.3f); // y snap flag off: keys only
    }
    // A step of 0 with snapping on leaves the value alone.
    CcSetXGridStep(&c, 0);
    CcSetPrefFlag(&c, CC_SNAP_X, 1);
    float x = 1.7f, y = 0;
    CcSnapPointWith(&c, 1, 0, &x, &y);
    EXPECT_FLOAT_EQ(x, 1.7f);
}

TEST(Canvas, AdaptiveSteps) {
    struct Case {
        float width, step, label;
    } cases[] = {
        {8, 1, 1}, {50, 1, 10}, {150, 10, 100}, {1000, 10, 100}, {1500, 100, 1000},
    };
    for (const auto& k : cases) {
        ChCanvasRecord c = Canvas(0, 99, 0, 99, 0, k.width, 0, 8);
        float sx, sy, lx, ly;
        CcAdaptiveSteps(&c, &sx, &sy, &lx, &ly);
        EXPECT_EQ(sx, k.step) << k.width;
        EXPECT_EQ(lx, k.label) << k.width;
        EXPECT_EQ(sy, 1);
        EXPECT_EQ(ly, 1);
    }
}

} // namespace
