// The crop box's pen handler, fits and value rows on a scripted pen (window positions taken as
// image positions), and the values kept equal to the rectangle.
#include "edit/cropbox.h"
#include "edit/keypad.h"
#include "menu/menu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Runs the crop box against a scripted pen and compares the resulting rectangle, the reported
// reasons and the menu values with expected ones. The fixture points the pointer hooks at
// functions that read one shared script; Press loads the script and calls CropBoxPC, which pulls
// the samples through those hooks. RunRow instead calls a menu row's action directly. The script
// and the list of reasons are globals, because the hooks and the callback are plain function
// pointers, so they are emptied before each test and again between table cases.
struct CropPenScript {
    std::vector<std::pair<int, int>> path; // the press, then the samples while held
    // Index of the next sample to hand out; path[at - 1] is the one the box saw last.
    size_t at = 0;
    int control = 0;
    // Where the delta hook last measured from, so that successive movements add up to the whole
    // drag.
    float lastX = 0, lastY = 0;
};
CropPenScript CropPen;

// Index 0 is spent on the press, so CropHeld continues at 1. The press point also becomes the
// origin of the first movement.
int CropRead(int* x, int* y) {
    if (CropPen.path.empty()) return 0;
    CropPen.at = 1;
    *x = CropPen.path[0].first, *y = CropPen.path[0].second;
    CropPen.lastX = float(*x), CropPen.lastY = float(*y);
    return 1;
}

// Running out of samples stands for the pen lifting: a path of one point is a press released at
// once.
int CropHeld(int* x, int* y) {
    if (CropPen.at >= CropPen.path.size()) return 0;
    *x = CropPen.path[CropPen.at].first, *y = CropPen.path[CropPen.at].second;
    ++CropPen.at;
    return 1;
}

// Reasons in the order they were reported, so a test can check their sequence as well as their
// number.
std::vector<int> CropReasons;
int RecordReason(int reason) {
    CropReasons.push_back(reason);
    return 0;
}

class CropBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        CropBoxPointer.read = CropRead;
        CropBoxPointer.held = CropHeld;
        CropBoxPointer.keyStatus = [] { return CropPen.control; };
        CropBoxPointer.toImage = [](int wx, int wy, float* ix, float* iy) {
            *ix = float(wx), *iy = float(wy);
        };
        // Measures from the previous sample, then moves the origin. It reads path[at - 1], so it
        // may run only after CropRead. For (200,150), (210,145), (210,145), (230,160) it yields
        // (10,-5), (0,0), (20,15), together (30,10).
        CropBoxPointer.delta = [](float* dx, float* dy) {
            const auto& p = CropPen.path[CropPen.at - 1];
            *dx = float(p.first) - CropPen.lastX, *dy = float(p.second) - CropPen.lastY;
            CropPen.lastX = float(p.first), CropPen.lastY = float(p.second);
        };
        CropBoxPointer.frameSize = [](int* w, int* h) { *w = 720, *h = 486; };
        // SetUp makes no CropBoxSet call, so the calls below rely on CropBoxCreate leaving the new
        // record current.
        box = CropBoxCreate();
        CropBoxSetMaxima(2048, 2048);
        CropBoxSetValueChangedCallback(RecordReason);
        // Emptied after the setup calls, so that nothing they may report counts towards the test.
        CropReasons.clear();
        CropPen = CropPenScript{};
    }
    // The hooks and the current box outlive the fixture: the defaults go back, and the current
    // pointer is cleared so that it does not keep pointing at the deleted record.
    void TearDown() override {
        CropBoxPointerDefaults();
        delete box;
        CropBoxSet(nullptr);
    }
    // The checks that follow a Press expect the whole drag, up to the lift, to have run inside
    // this one CropBoxPC call.
    void Press(std::vector<std::pair<int, int>> path, int control = 0) {
        CropPen = CropPenScript{};
        CropPen.path = std::move(path);
        CropPen.control = control;
        CropBoxPC();
    }
    // Order is x1, y1, x2, y2, unlike the CropBox fields, which keep both x values first.
    std::vector<int> Rect() {
        int a, b, c, d;
        CropBoxGetPosition(&a, &b, &c, &d);
        return {a, b, c, d};
    }
    CropBox* box = nullptr;
};

TEST_F(CropBoxTest, APressPicksAnEdgeACornerOrTheBodyWithinTenPixels) {
    struct Case {
        const char* what;
        std::vector<int> start;
        // The limit applies to x2 - x1, not to the inclusive width: with 1000, dragging x2 from
        // 999 to 1000 is refused, while 998 is taken.
        int maxWidth;
        // A dragged edge lands on the pen position itself: pressing at (104,96) and moving to
        // (90,80) puts the corner at (90,80), not at (86,84) as adding the movement would. The
        // body does follow the movement.
        std::vector<std::pair<int, int>> path;
        // With 1 the 200x100 box widened to 301 gets y2 = 250, a height of 151 (half of 301 is
        // 150.5). With 3 only x2 changes.
        int control;
        std::vector<int> end;
        // A refused edge drag still reports 2 and 0. A press that hits nothing reports nothing,
        // and a repeated sample of a body drag adds no 1.
        std::vector<int> reasons;
    };
    const std::vector<Case> cases = {
        {"outside, more than 10 from every edge",
         {100, 100, 299, 199},
         2048,
         {{50, 50}, {60, 60}},
         0,
         {100, 100, 299, 199},
         {}},
        {"11 pixels left of x1",
         {100, 100, 299, 199},
         2048,
         {{89, 150}, {80, 150}},
         0,
         {100, 100, 299, 199},
         {}},
        {"10 pixels left of x1 takes x1",
         {100, 100, 299, 199},
         2048,
         {{90, 150}, {80, 150}},
         0,
         {80, 100, 299, 199},
         {2, 0}},
        {"near the top-left corner moves x1 and y1",
         {100, 100, 299, 199},
         2048,
         {{104, 96}, {90, 80}},
         0,
         {90, 80, 299, 199},
         {2, 0}},
        {"x1 dragged onto x2 stays",
         {100, 100, 299, 199},
         2048,
         {{100, 150}, {299, 150}},
         0,
         {100, 100, 299, 199},
         {2, 0}},
        {"x1 dragged past x2 stays",
         {100, 100, 299, 199},
         2048,
         {{100, 150}, {400, 150}},
         0,
         {100, 100, 299, 199},
         {2, 0}},
        {"x2 to a width of the maximum stays",
         {0, 0, 999, 99},
         1000,
         {{999, 50}, {1000, 50}},
         0,
         {0, 0, 999, 99},
         {2, 0}},
        {"x2 just under the maximum moves",
         {0, 0, 999, 99},
         1000,
         {{999, 50}, {998, 50}},
         0,
         {0, 0, 998, 99},
         {2, 0}},
        {"Control keeps the aspect: 200x100 to 301 wide",
         {100, 100, 299, 199},
         2048,
         {{299, 150}, {400, 150}},
         1,
         {100, 100, 400, 250},
         {2, 0}},
        {"Control with Shift does not keep it",
         {100, 100, 299, 199},
         2048,
         {{299, 150}, {400, 150}},
         3,
         {100, 100, 400, 199},
         {2, 0}},
        {"the body moves by the pen's movement",
         {100, 100, 299, 199},
         2048,
         {{200, 150}, {210, 145}, {210, 145}, {230, 160}},
         0,
         {130, 110, 329, 209},
         {1, 1, 0}},
        {"a press without movement only ends",
         {100, 100, 299, 199},
         2048,
         {{200, 150}},
         0,
         {100, 100, 299, 199},
         {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CropBoxSetMaxima(c.maxWidth, 2048);
        // Flags 0 place the box without asking for drawing or notification.
        CropBoxSetPosition(c.start[0], c.start[1], c.start[2], c.start[3], 0);
        CropReasons.clear();
        Press(c.path, c.control);
        EXPECT_EQ(Rect(), c.end);
        EXPECT_EQ(CropReasons, c.reasons);
        EXPECT_EQ(CropBoxXNumeric.value, c.end[0]);
        EXPECT_EQ(CropBoxYNumeric.value, c.end[1]);
        // Corners are inclusive, hence the + 1: 100 to 299 is 200 pixels.
        EXPECT_EQ(CropBoxWidthNumeric.value, c.end[2] - c.end[0] + 1);
        EXPECT_EQ(CropBoxHeightNumeric.value, c.end[3] - c.end[1] + 1);
    }
}

MenuFunctionRecord* CropRow(const char* name) {
    for (MenuFunctionRecord* r = CropBoxMenuFunctions; r->type != MENU_TYPE_END; ++r)
        if (std::strcmp(r->name, name) == 0) return r;
    return nullptr;
}

// A value row's handler takes an event, so it is cast and told that a new number was stored. A
// failed ASSERT here leaves RunRow only; the calling test goes on.
void RunRow(const char* name) {
    MenuFunctionRecord* r = CropRow(name);
    ASSERT_NE(r, nullptr) << name;
    if (r->type == MENU_TYPE_BUTTON)
        r->action();
    else
        reinterpret_cast<void (*)(int)>(r->action)(NUMERIC_STORED);
}

TEST_F(CropBoxTest, TheRowsFitResetAndSetTheRectangle) {
    struct Case {
        const char* row;
        std::vector<int> start;
        int value; // for the value rows
        std::vector<int> end;
        std::vector<int> reasons;
    };
    // FitWidth scales y about its centre by 720/359: (100 - 219.5) * 2.0056 + 219.5 = -20.2, cut
    // to -20. Size rows keep x1 and y1, so height 50 from 100 ends at 149; position rows keep the
    // size, so x 150 moves x2 from 459 to 509. The zeros in the FitHeight case are replaced in the
    // loop.
    const std::vector<Case> cases = {
        {"CropBoxFitWidth", {100, 100, 459, 339}, 0, {0, -20, 719, 459}, {0}},
        {"CropBoxFitHeight", {100, 100, 339, 459}, 0, {0, 0, 0, 485}, {0}},
        {"CropBoxFitFrame", {5, 5, 10, 10}, 0, {0, 0, 719, 485}, {0}},
        {"CropBoxReset", {5, 5, 10, 10}, 0, {40, 3, 679, 482}, {0}},
        {"CropBoxWidth", {100, 100, 459, 339}, 0, {100, 100, 99, 339}, {2}},
        {"CropBoxHeight", {100, 100, 459, 339}, 50, {100, 100, 459, 149}, {2}},
        {"CropBoxX", {100, 100, 459, 339}, 150, {150, 100, 509, 339}, {1}},
        {"CropBoxY", {100, 100, 459, 339}, -10, {100, -10, 459, 229}, {1}},
    };
    CropBoxSetDefaultPosition(40, 3, 679, 482);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        CropBoxSetPosition(c.start[0], c.start[1], c.start[2], c.start[3], 0);
        CropReasons.clear();
        NumericRecord* n = static_cast<NumericRecord*>(CropRow(c.row)->value);
        // Stored after CropBoxSetPosition, which rewrites the menu values from the rectangle and
        // would overwrite it.
        if (n) n->value = c.value;
        RunRow(c.row);
        std::vector<int> end = c.end;
        if (std::strcmp(c.row, "CropBoxFitHeight") == 0) {
            // d = 359, s = 486/359, c = 219.5: x from trunc(-119.5 s + 219.5) to trunc(...).
            const float s = 486.0f / 359.0f, m = 219.5f;
            // Comes to {57, 0, 381, 485}; int() cuts towards zero, as the expected numbers
            // require.
            end = {int((100 - m) * s + m), 0, int((339 - m) * s + m), 485};
        }
        EXPECT_EQ(Rect(), end);
        EXPECT_EQ(CropReasons, c.reasons);
        EXPECT_EQ(CropBoxWidthNumeric.value, end[2] - end[0] + 1);
    }
    // An empty box (width 0) does not fit.
    CropBoxSetPosition(100, 100, 99, 339, 0);
    CropReasons.clear();
    RunRow("CropBoxFitWidth");
    EXPECT_EQ(Rect(), (std::vector<int>{100, 100, 99, 339}));
    // Not even a done reason is reported, unlike a refused drag.
    EXPECT_TRUE(CropReasons.empty());
}

TEST_F(CropBoxTest, WithoutACallbackEveryOperationStillUpdatesTheValues) {
    CropBoxSetValueChangedCallback(nullptr);
    // 15 sets all four flags, so drawing and each kind of notification are requested while the
    // callback is null.
    CropBoxSetPosition(100, 100, 299, 199, 15);
    Press({{299, 150}, {350, 150}});
    EXPECT_EQ(CropBoxWidthNumeric.value, 251);
    RunRow("CropBoxFitFrame");
    EXPECT_EQ(CropBoxHeightNumeric.value, 486);
    CropBoxXNumeric.value = 7;
    RunRow("CropBoxX");
    // The box keeps its 720 pixels and may run past the 720-wide frame: 7 + 719 = 726.
    EXPECT_EQ(Rect(), (std::vector<int>{7, 0, 726, 485}));
    EXPECT_TRUE(CropReasons.empty());
    // Maxima reach the width and height values; a new current record brings its own.
    EXPECT_EQ(CropBoxWidthNumeric.maximum, 2048);
    CropBox other{};
    other.maxWidth = 640, other.maxHeight = 480;
    CropBoxSet(&other);
    EXPECT_EQ(CropBoxWidthNumeric.maximum, 640);
    EXPECT_EQ(CropBoxHeightNumeric.maximum, 480);
    // The fixture's record is made current again before the local one goes out of scope.
    CropBoxSet(box);
}

} // namespace
