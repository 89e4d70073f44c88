// The crop box over the current viewer: its record and four menu values, its overlay drawing,
// the pen handler with its ten-pixel pick, and the fit and reset buttons.
#include "edit/cropbox.h"

#include "display/graphics.h"
#include "display/kqgl.h"
#include "display/pointer.h"
#include "display/xgraphics.h"
#include "edit/keypad.h"
#include "frames/framesinit.h"
#include "menu/keyboard.h"
#include "menu/menu.h"
#include "menu/viewing.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>

// Width and height start with a maximum of 0; CropBoxSet and CropBoxSetMaxima put in the limits of
// the box.
NumericRecord CropBoxWidthNumeric = {0, 0, 0, 1.0f};
NumericRecord CropBoxHeightNumeric = {0, 0, 0, 1.0f};
NumericRecord CropBoxXNumeric = {0, -10000, 10000, 1.0f};
NumericRecord CropBoxYNumeric = {0, -10000, 10000, 1.0f};

namespace {

// The box that the functions below work on, null until CropBoxCreate or CropBoxSet. It is only
// pointed to: replacing it deletes nothing, and a box about to be deleted must first be taken out
// with CropBoxSet.
CropBox* CropCurrent = nullptr;
// Measured in the image, so the reach on the screen grows and shrinks with the zoom, while the
// handles keep their size in the window.
constexpr float CropPickReach = 10; // image pixels
constexpr int CropHandleHalf = 3;   // window pixels each side of a handle's point

int CropDefaultRead(int* x, int* y) {
    const int pressed = PointerRead();
    *x = PointerX, *y = PointerY;
    return pressed;
}

int CropDefaultHeld(int* x, int* y) {
    const int pressed = PointerReadHeld();
    *x = PointerX, *y = PointerY;
    return pressed;
}

void CropDefaultToImage(int wx, int wy, float* ix, float* iy) {
    ViewingWindowToImage(wx, wy, ix, iy);
}

void CropDefaultDelta(float* dx, float* dy) {
    *dx = ViewingPointerDeltaX();
    *dy = ViewingPointerDeltaY();
}

void CropDefaultFrameSize(int* w, int* h) {
    *w = FrameWidth, *h = FrameHeight;
}

void CropNotify(int reason) {
    if (CropCurrent && CropCurrent->valueChanged) CropCurrent->valueChanged(reason);
}

// The box as it stands; every call works on the current record, and without one on a blank one.
CropBox& TheBox() {
    // The blank is a single static record: what is set while no box is current stays in it, and
    // later calls read it back.
    static CropBox none{};
    return CropCurrent ? *CropCurrent : none;
}

void CropStore(NumericRecord& n, int value) {
    // A drag often changes only some of the four values; the unchanged ones cause no menu update.
    if (n.value == value) return;
    n.value = value;
    MenuUpdate(&n, 1);
}

} // namespace

// The pen handler, the drawing and the fit buttons reach the pointer, the keyboard and the view
// through this table, so replacing its entries runs them on other input; CropBoxPointerDefaults
// puts the usual ones back.
CropBoxPointerHooks CropBoxPointer = {
    CropDefaultRead,      CropDefaultHeld,  KeyboardCheckStatus, CropDefaultToImage,
    ViewingImageToWindow, CropDefaultDelta, CropDefaultFrameSize};

void CropBoxPointerDefaults() {
    CropBoxPointer = {CropDefaultRead,     CropDefaultHeld,      KeyboardCheckStatus,
                      CropDefaultToImage,  ViewingImageToWindow, CropDefaultDelta,
                      CropDefaultFrameSize};
}

CropBox* CropBoxCreate() {
    auto* box = new CropBox{};
    box->visible = 1;
    // The new box becomes current without touching the menu's maxima; CropBoxSetMaxima or
    // CropBoxSet has to follow to bring them in line.
    CropCurrent = box;
    return box;
}

void CropBoxSet(CropBox* box) {
    CropCurrent = box;
    // With null the menu keeps the previous maxima. For a box, too, only the maxima follow here:
    // the four values and the drawing wait for CropBoxUpdateValues and CropBoxDraw.
    if (!box) return;
    CropBoxWidthNumeric.maximum = box->maxWidth;
    CropBoxHeightNumeric.maximum = box->maxHeight;
}

CropBox* CropBoxCurrent() {
    return CropCurrent;
}

void CropBoxSetVisibility(int visible) {
    TheBox().visible = visible;
    // Hiding wipes the overlay at once, but showing draws nothing until the next CropBoxDraw.
    if (!visible) CropBoxClear();
}

void CropBoxSetValueChangedCallback(int (*function)(int reason)) {
    TheBox().valueChanged = function;
}

void CropBoxSetMaxima(int maxWidth, int maxHeight) {
    TheBox().maxWidth = maxWidth;
    TheBox().maxHeight = maxHeight;
    CropBoxWidthNumeric.maximum = maxWidth;
    CropBoxHeightNumeric.maximum = maxHeight;
}

void CropBoxSetPosition(int x1, int y1, int x2, int y2, int flags) {
    CropBox& b = TheBox();
    // The corners are stored as given, with no ordering and no check against the maxima. The menu
    // values are brought up to date before the drawing and the callbacks, so a callback finds the
    // record and the menu in agreement.
    b.x1 = x1, b.y1 = y1, b.x2 = x2, b.y2 = y2;
    CropBoxUpdateValues();
    if (flags & CROP_BOX_DRAW) CropBoxDraw();
    if (flags & CROP_BOX_NOTIFY_DONE) CropNotify(CROP_BOX_DONE);
    if (flags & CROP_BOX_NOTIFY_MOVING) CropNotify(CROP_BOX_MOVING);
    if (flags & CROP_BOX_NOTIFY_SIZING) CropNotify(CROP_BOX_SIZING);
}

void CropBoxGetPosition(int* x1, int* y1, int* x2, int* y2) {
    const CropBox& b = TheBox();
    *x1 = b.x1, *y1 = b.y1, *x2 = b.x2, *y2 = b.y2;
}

void CropBoxSetDefaultPosition(int x1, int y1, int x2, int y2) {
    CropBox& b = TheBox();
    b.defX1 = x1, b.defY1 = y1, b.defX2 = x2, b.defY2 = y2;
}

void CropBoxReset(int flags) {
    const CropBox& b = TheBox();
    // The defaults are passed by value, so it does no harm that the call writes to the record b
    // refers to.
    CropBoxSetPosition(b.defX1, b.defY1, b.defX2, b.defY2, flags);
}

void CropBoxUpdateValues() {
    const CropBox& b = TheBox();
    CropStore(CropBoxXNumeric, b.x1);
    CropStore(CropBoxYNumeric, b.y1);
    // Both corners belong to the box, hence the 1: from 10 to 109 is a width of 100.
    CropStore(CropBoxWidthNumeric, b.x2 - b.x1 + 1);
    CropStore(CropBoxHeightNumeric, b.y2 - b.y1 + 1);
}

void CropBoxClear() {
    if (!GraphicsInitFlag) return;
    drawmode(OVERDRAW);
    GraphicsScreen();
    ViewingGraphicsFrameMask();
    XG_OverlayClearIndex(0);
    glClear(GL_COLOR_BUFFER_BIT);
    // Back to normal drawing, or whatever is drawn next would land in the overlay.
    drawmode(NORMALDRAW);
}

void CropBoxDraw() {
    const CropBox& b = TheBox();
    if (!b.visible || !GraphicsInitFlag) return;
    drawmode(OVERDRAW);
    XG_OverlayClearIndex(0);
    GraphicsScreen();
    ViewingGraphicsFrameMask();
    glClear(GL_COLOR_BUFFER_BIT);
    short a, bb, c, d;
    CropBoxPointer.toWindow(float(b.x1), float(b.y1), &a, &bb);
    // The last column and row are part of the box, so its far edge lies one pixel further: a box
    // from 5 to 5 is drawn from 5 to 6 and not as a point.
    CropBoxPointer.toWindow(float(b.x2 + 1), float(b.y2 + 1), &c, &d);
    glLineWidth(1);
    XG_OverlayIndex(1);
    kqOutRecti(a, bb, c, d);
    const int mx = (a + c) / 2, my = (bb + d) / 2;
    // The four corners, then the middles of the four sides.
    const int points[8][2] = {{a, bb}, {a, d},  {c, bb},  {c, d},
                              {a, my}, {c, my}, {mx, bb}, {mx, d}};
    for (const auto& p : points) {
        const Rect r{short(p[0] - CropHandleHalf), short(p[1] - CropHandleHalf),
                     short(p[0] + CropHandleHalf), short(p[1] + CropHandleHalf)};
        kqFillRectr(&r);
    }
    drawmode(NORMALDRAW);
}

void CropBoxPC() {
    if (!CropCurrent) return;
    CropBox& b = *CropCurrent;
    // The key is read once, at the press; pressing or releasing it during the drag changes
    // nothing. The ratio is also taken from the starting box, so rounding does not build up from
    // step to step.
    const bool keepAspect = CropBoxPointer.keyStatus() == 1;
    const float ratio = float(b.x2 - b.x1 + 1) / float(b.y2 - b.y1 + 1);
    int wx = 0, wy = 0;
    if (CropBoxPointer.read(&wx, &wy) <= 0) return;
    float px, py;
    CropBoxPointer.toImage(wx, wy, &px, &py);

    int32_t* horizontal = nullptr;
    int32_t* vertical = nullptr;
    const bool rows = py >= float(b.y1) - CropPickReach && py <= float(b.y2) + CropPickReach;
    const bool columns = px >= float(b.x1) - CropPickReach && px <= float(b.x2) + CropPickReach;
    if (rows && std::fabs(px - float(b.x1)) <= CropPickReach) horizontal = &b.x1;
    // The later test wins when both edges are in reach: with edges at 100 and 110, a press at 105
    // takes the right one. Rows and columns are tested separately, so a press near a corner takes
    // one edge of each.
    if (rows && std::fabs(px - float(b.x2)) <= CropPickReach) horizontal = &b.x2;
    if (columns && std::fabs(py - float(b.y1)) <= CropPickReach) vertical = &b.y1;
    if (columns && std::fabs(py - float(b.y2)) <= CropPickReach) vertical = &b.y2;
    // Moving needs a press more than ten pixels from every edge, so a box whose edges are 20 or
    // less apart in either direction can only be resized.
    const bool move = !horizontal && !vertical && px >= float(b.x1) && px <= float(b.x2) &&
                      py >= float(b.y1) && py <= float(b.y2);
    if (!horizontal && !vertical && !move) return;

    int lastX = wx, lastY = wy;
    while (CropBoxPointer.held(&wx, &wy) > 0) {
        if (wx == lastX && wy == lastY) continue;
        lastX = wx, lastY = wy;
        CropBoxPointer.toImage(wx, wy, &px, &py);
        if (horizontal) {
            const int32_t was = *horizontal;
            *horizontal = int32_t(px);
            // A step that would turn the box over or make it too wide is undone, and the edge
            // waits at its last good place. With x1 = 0 and a maximum of 100, x2 = 99 is taken and
            // 100 refused.
            if (!(b.x1 < b.x2 && b.x2 - b.x1 < b.maxWidth))
                *horizontal = was;
            else if (keepAspect)
                b.y2 = b.y1 + int32_t(float(b.x2 - b.x1 + 1) / ratio);
        }
        // On a corner this runs after the horizontal part, so with the aspect kept an accepted
        // height has the last word and x2 is worked out from it again.
        if (vertical) {
            const int32_t was = *vertical;
            *vertical = int32_t(py);
            if (!(b.y1 < b.y2 && b.y2 - b.y1 < b.maxHeight))
                *vertical = was;
            else if (keepAspect)
                b.x2 = b.x1 + int32_t(float(b.y2 - b.y1 + 1) * ratio);
        }
        if (move) {
            float dx, dy;
            // A move takes its distance from the delta hook, not from px and py, and has no size
            // limit to check.
            CropBoxPointer.delta(&dx, &dy);
            b.x1 = int32_t(float(b.x1) + dx), b.x2 = int32_t(float(b.x2) + dx);
            b.y1 = int32_t(float(b.y1) + dy), b.y2 = int32_t(float(b.y2) + dy);
        }
        CropBoxUpdateValues();
        // The callback runs before the drawing, so a box it adjusts is drawn as adjusted.
        CropNotify(move ? CROP_BOX_MOVING : CROP_BOX_SIZING);
        CropBoxDraw();
    }
    // Sent once when the pen lifts, even if it never moved.
    CropNotify(CROP_BOX_DONE);
}

namespace {

// Makes one side of the box span the frame (from 0 to size - 1) and scales the other side by
// the same factor about its centre: a, b the fitted side's edges, c, d the other side's.
// Nothing happens for a side shorter than a hundredth of a pixel.
bool CropFit(int a, int b, int c, int d, int size, int* from, int* to) {
    const float span = float(b - a);
    // Edges that coincide or are reversed stop here, before the division by span.
    if (span < 0.01f) return false;
    // With the fitted edges at 100 and 300 and a size of 1000 the factor is 5; other edges at 100
    // and 200 have their centre at 150 and go to -100 and 400, so the result may reach beyond the
    // frame.
    const float s = float(size) / span, centre = float(c + d) / 2;
    *from = int((float(c) - centre) * s + centre);
    *to = int((float(d) - centre) * s + centre);
    return true;
}

} // namespace

void CropBoxFitWidth() {
    const CropBox& b = TheBox();
    int w, h, y1, y2;
    CropBoxPointer.frameSize(&w, &h);
    if (CropFit(b.x1, b.x2, b.y1, b.y2, w, &y1, &y2))
        CropBoxSetPosition(0, y1, w - 1, y2, CROP_BOX_DRAW | CROP_BOX_NOTIFY_DONE);
}

void CropBoxFitHeight() {
    const CropBox& b = TheBox();
    int w, h, x1, x2;
    CropBoxPointer.frameSize(&w, &h);
    // The same fit with the sides exchanged: the vertical edges set the factor and the horizontal
    // ones are scaled.
    if (CropFit(b.y1, b.y2, b.x1, b.x2, h, &x1, &x2))
        CropBoxSetPosition(x1, 0, x2, h - 1, CROP_BOX_DRAW | CROP_BOX_NOTIFY_DONE);
}

namespace {

void CropFitFrame() {
    int w, h;
    CropBoxPointer.frameSize(&w, &h);
    CropBoxSetPosition(0, 0, w - 1, h - 1, CROP_BOX_DRAW | CROP_BOX_NOTIFY_DONE);
}

// A menu button calls its function without arguments, so this wrapper supplies the flags.
void CropResetDrawn() {
    CropBoxReset(CROP_BOX_DRAW | CROP_BOX_NOTIFY_DONE);
}

constexpr int CropDrawn = CROP_BOX_DRAW;

void CropWidthSet(int phase) {
    if (phase == NUMERIC_OPENED) return;
    const CropBox& b = TheBox();
    // The inverse of the width in CropBoxUpdateValues: x1 = 10 and a typed 100 give x2 = 109. The
    // value worked out again from the box equals the typed one, so it causes no second menu
    // update.
    CropBoxSetPosition(b.x1, b.y1, b.x1 + CropBoxWidthNumeric.value - 1, b.y2,
                       CropDrawn | CROP_BOX_NOTIFY_SIZING);
}

void CropHeightSet(int phase) {
    if (phase == NUMERIC_OPENED) return;
    const CropBox& b = TheBox();
    CropBoxSetPosition(b.x1, b.y1, b.x2, b.y1 + CropBoxHeightNumeric.value - 1,
                       CropDrawn | CROP_BOX_NOTIFY_SIZING);
}

// The moves add in single precision, as the other values of the box are kept.
void CropXSet(int phase) {
    if (phase == NUMERIC_OPENED) return;
    const CropBox& b = TheBox();
    const int x = CropBoxXNumeric.value;
    // The right edge shifts by as much as the left, which keeps the width: a box from 10 to 109
    // set to 50 ends at 149. The shift is computed before the call overwrites x1 in the same
    // record.
    CropBoxSetPosition(x, b.y1, int(float(b.x2) + float(x - b.x1)), b.y2,
                       CropDrawn | CROP_BOX_NOTIFY_MOVING);
}

void CropYSet(int phase) {
    if (phase == NUMERIC_OPENED) return;
    const CropBox& b = TheBox();
    const int y = CropBoxYNumeric.value;
    CropBoxSetPosition(b.x1, y, b.x2, int(float(b.y2) + float(y - b.y1)),
                       CropDrawn | CROP_BOX_NOTIFY_MOVING);
}

constexpr uint32_t CropButton = 0x21a;
// The table holds functions without arguments. The static_cast lets the compiler check that f
// takes an int before the reinterpret_cast hides it; such a function must be called through its
// real type again.
#define PHASED(f) reinterpret_cast<void (*)()>(static_cast<void (*)(int)>(f))
constexpr uint32_t CropNumber = 0x226;

} // namespace

// Each number row pairs a record with the setter that reads it, so the two must be changed
// together. New rows go before the MENU_TYPE_END row, which closes the table.
MenuFunctionRecord CropBoxMenuFunctions[] = {
    {"CropBoxClear", MENU_TYPE_BUTTON, CropButton, nullptr, CropBoxClear, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"CropBoxFitWidth", MENU_TYPE_BUTTON, CropButton, nullptr, CropBoxFitWidth, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"CropBoxFitHeight", MENU_TYPE_BUTTON, CropButton, nullptr, CropBoxFitHeight, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"CropBoxFitFrame", MENU_TYPE_BUTTON, CropButton, nullptr, CropFitFrame, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"CropBoxReset", MENU_TYPE_BUTTON, CropButton, nullptr, CropResetDrawn, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"CropBoxWidth", MENU_TYPE_INT, CropNumber, &CropBoxWidthNumeric, PHASED(CropWidthSet), nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"CropBoxHeight", MENU_TYPE_INT, CropNumber, &CropBoxHeightNumeric, PHASED(CropHeightSet),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"CropBoxX", MENU_TYPE_INT, CropNumber, &CropBoxXNumeric, PHASED(CropXSet), nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"CropBoxY", MENU_TYPE_INT, CropNumber, &CropBoxYNumeric, PHASED(CropYSet), nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};

#undef PHASED
