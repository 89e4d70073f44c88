// The lasso's pen on a real display (a private Xvfb, XTest presses): a polygon traced point by
// point while the program is busy, each release and the next press both made before it reads
// the pen again.
#include "display/displaytest.h"

#include "display/pointer.h"
#include "display/xgraphics_events.h"
#include "keyer/lassointeract.h"

#include <vector>

namespace {

using namespace displaytest;

// The mouse reads rows as the screen height less the window row: two above the GL row.
constexpr int kMouseRow = 2;

// The operator's hand, moved by the program's own reads of the pen (every read calls the cursor
// function): each step is taken right after the first read that finds the pen as it waits for,
// so the next read finds it done, as a busy program finds what came since it last looked.
struct Step {
    bool whenDown; // taken after a read that finds the pen down (else up)
    bool lift;     // the button released first
    bool press;    // then pressed at (x, y), GL coordinates
    int x, y;
};
std::vector<Step> Steps;
size_t Next = 0;

void Hand() {
    if (Next >= Steps.size() || (PointerPressure > 0) != Steps[Next].whenDown) return;
    const Step s = Steps[Next++];
    if (s.lift) Button(1, false);
    if (s.press) {
        MoveToGL(s.x, s.y);
        Button(1, true);
    }
}

class LassoOnScreen : public testing::Test {
protected:
    void SetUp() override {
        StartGraphics();
        PointerDevice = 0; // the mouse
        XGraphicsForgetLatchedPresses();
        // The pointer itself; the viewer is the window's lower left 400 by 400, at zoom 1.
        LassoPointerDefaults();
        LassoPointer.inside = [](float x, float y) { return int(x < 400 && y < 400); };
        LassoPointer.toImage = [](float wx, float wy, float* ix, float* iy) { *ix = wx, *iy = wy; };
        LassoPointer.toWindow = [](float ix, float iy, float* wx, float* wy) {
            *wx = ix, *wy = iy;
        };
        LassoPointer.cursor = [](int) {};
        LassoPointer.mask = [] {};
        LassoSet(poly);
        LassoSetDrawCallBack([] {});
        Next = 0;
        displayHooks.cursorFunction = Hand;
    }
    void TearDown() override {
        displayHooks.cursorFunction = nullptr;
        Button(1, false);
        XGraphicsForgetLatchedPresses();
        while (PointerRead() > 0) {
        }
        LassoDeallocate(&poly);
        LassoPointerDefaults();
    }
    LassoRecord* poly = LassoAllocate(1);
};

// Points traced in quick succession: each press is one point where it was made, however late
// the program looks at the pen.
TEST_F(LassoOnScreen, EachPressOfAQuickTraceIsAPointWhereItWasMade) {
    Steps = {
        {false, false, true, 100, 100}, // the first point
        {true, true, true, 300, 100},   // lifted, and the second pressed, before the next read
        {true, true, true, 300, 300},   // the third
        {true, true, true, 700, 500},   // outside the viewer: the end
        {true, true, false, 0, 0},
        // Should the trace still wait for a press, one outside the viewer ends it (a trace that
        // has ended leaves this press to the tear-down).
        {false, false, true, 700, 500},
        {true, true, false, 0, 0},
    };
    EXPECT_EQ(LassoHandleNew(poly), 1);
    ASSERT_EQ(poly->Poly.Nbp, 3);
    const float want[3][2] = {{100, 100}, {300, 100}, {300, 300}};
    for (int i = 0; i < 3; i++) {
        EXPECT_FLOAT_EQ(poly->Poly.p[i].x, want[i][0]) << i;
        EXPECT_FLOAT_EQ(poly->Poly.p[i].y, want[i][1] + kMouseRow) << i;
    }
}

} // namespace
