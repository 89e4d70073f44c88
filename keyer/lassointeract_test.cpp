// The pen on lasso shapes, with a scripted pointer over a viewer that maps window pixels to image
// pixels at zoom 2 (image y = window y / 2): a Control-drag traces a box whose corners come out
// ordered, handles are hit within 11 window pixels, the outline moves the shape, and a polygon
// takes one point per press until a press outside the viewer.
#include "keyer/lassointeract.h"

#include "keyer/keytest.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Step {
    int pressed, x, y;
};
std::vector<Step> Script;
size_t At = 0;
int PenStatus = 0;

int Read(int* x, int* y) {
    const Step& s = At < Script.size() ? Script[At] : Script.back();
    if (At < Script.size()) ++At;
    *x = s.x, *y = s.y;
    return s.pressed;
}

int Inside(float x, float y) {
    return x >= 0 && y >= 0 && x < 400 && y < 300;
}

struct Pen : testing::Test {
    KeyEnv env{8, 200, 150, 1};
    LassoRecord* box = LassoAllocate(0);
    LassoRecord* poly = LassoAllocate(1);
    void SetUp() override {
        Script.clear(), At = 0, PenStatus = 0;
        LassoPointer = {
            Read,
            [] { return PenStatus; },
            Inside,
            [](float wx, float wy, float* ix, float* iy) { *ix = wx / 2, *iy = wy / 2; },
            [](float ix, float iy, float* wx, float* wy) { *wx = ix * 2, *wy = iy * 2; },
            [](int) {},
            nullptr,
            Read}; // the script answers the reads that follow a press too
    }
    void TearDown() override {
        LassoDeallocate(&box);
        LassoDeallocate(&poly);
        LassoPointerDefaults();
    }
};

TEST_F(Pen, AControlDragUpAndLeftGivesOrderedCorners) {
    LassoSet(box);
    LassoSetHandles(1);
    PenStatus = 1;
    Script = {{1, 200, 160}, {1, 200, 160}, {1, 150, 120}, {1, 81, 41}, {0, 81, 41}};
    EXPECT_EQ(LassoHandle(box), 1);
    EXPECT_EQ(box->Active, 1);
    EXPECT_EQ(box->Visible, 1);
    EXPECT_EQ(box->HandleOn, 1);      // hidden during the trace only
    EXPECT_FLOAT_EQ(box->Box.x1, 41); // 81 / 2 = 40.5, rounded
    EXPECT_FLOAT_EQ(box->Box.y1, 21);
    EXPECT_FLOAT_EQ(box->Box.x2, 100);
    EXPECT_FLOAT_EQ(box->Box.y2, 80);
}

TEST_F(Pen, HandlesAreHitWithinElevenPixels) {
    LassoSet(box);
    RectF b{50, 40, 120, 100}; // corner (50, 40) at window (100, 80)
    for (auto [d, hit] : {std::pair{11, 1}, std::pair{-11, 1}, std::pair{12, 0}}) {
        SCOPED_TRACE(d);
        LassoSetBox(&b);
        Script = {{1, 100 + d, 80 + d}, {0, 100 + d, 80 + d}};
        // Without handles shown a plain press is not the lasso's.
        LassoSetHandles(0);
        At = 0;
        EXPECT_EQ(LassoHandle(box), 0);
        LassoSetHandles(1);
        At = 0;
        EXPECT_EQ(LassoHandle(box), hit); // 12 away is neither a handle nor the outline
    }
    // Dragging a hit corner moves it by the pointer's image motion.
    Script = {{1, 102, 82}, {1, 102, 82}, {1, 122, 62}, {0, 122, 62}};
    At = 0;
    EXPECT_EQ(LassoHandle(box), 1);
    EXPECT_FLOAT_EQ(box->Box.x1, 60);
    EXPECT_FLOAT_EQ(box->Box.y1, 30);
}

TEST_F(Pen, TheOutlineMovesTheWholeBox) {
    LassoSet(box);
    LassoSetHandles(1);
    RectF b{50, 40, 120, 100};
    LassoSetBox(&b);
    // On the top side, away from the corners: window (170, 200).
    Script = {{1, 170, 201}, {1, 170, 201}, {1, 180, 211}, {0, 180, 211}};
    EXPECT_EQ(LassoHandle(box), 1);
    EXPECT_FLOAT_EQ(box->Box.x1, 55);
    EXPECT_FLOAT_EQ(box->Box.y2, 105);
    // Inside the box, away from the outline: not the lasso's press.
    Script = {{1, 170, 150}, {0, 170, 150}};
    At = 0;
    EXPECT_EQ(LassoHandle(box), 0);
}

TEST_F(Pen, EachPressAddsAPointUntilOneOutside) {
    LassoSet(poly);
    PenStatus = 1;
    Script = {{1, 20, 20},   {1, 20, 20},   {1, 24, 24}, {0, 24, 24}, // first point, dragged
              {1, 200, 20},  {0, 200, 20},                            // second
              {1, 200, 200}, {0, 200, 200},                           // third
              {1, 500, 500}, {0, 500, 500}};                          // outside: the end
    EXPECT_EQ(LassoHandle(poly), 1);
    ASSERT_EQ(poly->Poly.Nbp, 3);
    EXPECT_FLOAT_EQ(poly->Poly.p[0].x, 12);
    EXPECT_FLOAT_EQ(poly->Poly.p[1].x, 100);
    EXPECT_FLOAT_EQ(poly->Poly.p[2].y, 100);
    // A polygon of one point has no outline; near the point with handles shown drags it.
    poly->Poly.Nbp = 1;
    LassoSetHandles(1);
    PenStatus = 0;
    Script = {{1, 30, 30}, {1, 30, 30}, {1, 40, 30}, {0, 40, 30}};
    At = 0;
    EXPECT_EQ(LassoOutlinePick(), 0);
    At = 0;
    EXPECT_EQ(LassoHandle(poly), 1);
    EXPECT_FLOAT_EQ(poly->Poly.p[0].x, 17);
}

} // namespace
