// The lasso's pen on a real display (a private Xvfb, XTest presses) while the program is busy:
// a polygon traced point by point, each release and the next press both made before the program
// reads the pen again; and the keyer page's Draw mask and Draw crop, whose shape starts with the
// press after the button's, read only once it is over or has moved on.
#include "display/displaytest.h"

#include "display/pointer.h"
#include "display/xgraphics_events.h"
#include "keyer/keypage.h"
#include "keyer/keytest.h"
#include "keyer/lassointeract.h"
#include "menu/menu.h"

#include <cstring>
#include <vector>

namespace {

using namespace displaytest;

// The mouse reads rows as the screen height less the window row: two above the GL row.
constexpr int kMouseRow = 2;

// The operator's hand, moved by the program's own reads of the pen (every read calls the cursor
// function): each step is taken right after the first read that finds the pen as the step waits
// for, so the next read finds it done, as a busy program finds what came since it last looked.
struct Act {
    enum Kind { Lift, Press, Move } kind;
    int x, y; // GL coordinates (Press moves there first)
};
struct Step {
    bool whenDown; // after a read that finds the pen down (else up)
    std::vector<Act> acts;
};
std::vector<Step> Steps;
size_t Next = 0;

void Hand() {
    if (Next >= Steps.size() || (PointerPressure > 0) != Steps[Next].whenDown) return;
    for (const Act& a : Steps[Next++].acts) {
        if (a.kind != Act::Lift) MoveToGL(a.x, a.y);
        if (a.kind != Act::Move) Button(1, a.kind == Act::Press);
    }
}

const Act Lift{Act::Lift, 0, 0};
Act PressAt(int x, int y) {
    return {Act::Press, x, y};
}
Act DragTo(int x, int y) {
    return {Act::Move, x, y};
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
        for (LassoRecord* l : {poly, key->maskLasso, key->cropLasso}) {
            LassoSet(l);
            LassoSetDrawCallBack([] {});
        }
        key->autoKey = 0;
        KeyCurrent = key;
        Next = 0;
        displayHooks.cursorFunction = Hand;
    }
    void TearDown() override {
        displayHooks.cursorFunction = nullptr;
        KeyCurrent = nullptr;
        Button(1, false);
        XGraphicsForgetLatchedPresses();
        while (PointerRead() > 0) {
        }
        LassoDeallocate(&poly);
        LassoPointerDefaults();
    }
    // A keyer page button's action, as its press runs it: the press read and still held.
    static void PressButton(const char* name) {
        MoveToGL(600, 600);
        Button(1, true);
        ASSERT_GT(PointerRead(), 0);
        for (const MenuFunctionRecord* f = KeyMenuFunctions; f->type != MENU_TYPE_END; ++f)
            if (!std::strcmp(f->name, name)) return f->action();
        FAIL() << "no " << name;
    }
    KeyEnv env{8, 400, 400};
    KeyRec key;
    LassoRecord* poly = LassoAllocate(1);
};

// Points traced in quick succession: each press is one point where it was made, however late
// the program looks at the pen.
TEST_F(LassoOnScreen, EachPressOfAQuickTraceIsAPointWhereItWasMade) {
    Steps = {
        {false, {PressAt(100, 100)}},      // the first point
        {true, {Lift, PressAt(300, 100)}}, // lifted, and the second pressed, before the next read
        {true, {Lift, PressAt(300, 300)}}, // the third
        {true, {Lift, PressAt(700, 500)}}, // outside the viewer: the end
        {true, {Lift}},
        // Should the trace still wait for a press, one outside the viewer ends it (a trace that
        // has ended leaves this press to the tear-down).
        {false, {PressAt(700, 500)}},
        {true, {Lift}},
    };
    LassoSet(poly);
    EXPECT_EQ(LassoHandleNew(poly), 1);
    ASSERT_EQ(poly->Poly.Nbp, 3);
    const float want[3][2] = {{100, 100}, {300, 100}, {300, 300}};
    for (int i = 0; i < 3; i++) {
        EXPECT_FLOAT_EQ(poly->Poly.p[i].x, want[i][0]) << i;
        EXPECT_FLOAT_EQ(poly->Poly.p[i].y, want[i][1] + kMouseRow) << i;
    }
}

// Draw mask: the first press on the picture after the button's is the mask's first point, also
// when it is a click already over by the time the program reads it.
TEST_F(LassoOnScreen, DrawMaskStartsWithTheNextPressEvenOneAlreadyOver) {
    Steps = {
        {true, {Lift, PressAt(100, 100), Lift}}, // the button lifted, the first point clicked
        {true, {}},                              // (a read that finds the click)
        {false, {PressAt(300, 100)}},            // the second point
        {true, {Lift, PressAt(300, 300)}},       // the third
        {true, {Lift, PressAt(700, 500)}},       // outside the picture: the end
        {true, {Lift}},
    };
    PressButton("KeyMaskDraw");
    const LassoPolygon& p = key->maskLasso->Poly;
    ASSERT_EQ(p.Nbp, 3);
    EXPECT_FLOAT_EQ(p.p[0].x, 100);
    EXPECT_FLOAT_EQ(p.p[0].y, 100 + kMouseRow);
    EXPECT_FLOAT_EQ(p.p[1].x, 300);
}

// Draw crop: the box starts where the next press went down, also when the pen has moved on by
// the time the program reads it.
TEST_F(LassoOnScreen, DrawCropStartsWhereTheNextPressWentDown) {
    Steps = {
        {true, {Lift, PressAt(100, 100), DragTo(250, 200)}}, // pressed, and dragged on
        {true, {}},                                          // (a read that finds it)
        {true, {Lift}},
    };
    PressButton("KeyCropDraw");
    EXPECT_EQ(key->cropX1, 100);
    EXPECT_EQ(key->cropY1, 100 + kMouseRow);
    EXPECT_EQ(key->cropX2, 250);
    EXPECT_EQ(key->cropY2, 200 + kMouseRow);
}

} // namespace
