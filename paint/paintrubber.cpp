// Rubber-band shapes drawn by inversion while the pen places them.
#include "paint/paintrubber.h"

#include "display/kqgl.h"
#include "display/pointer.h"
#include "paint/paintcanvas.h"
#include "paint/paintgl.h"
#include "paint/paintsurface.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>

namespace {

// Lets the pen place a line, rectangle, circle or triangle and returns its points through the
// callers' pointers. Shapes are drawn inverted, so drawing one a second time at the same
// coordinates removes it. The p_getScreen functions therefore draw once, then erase the old shape,
// update and redraw on each pen move, and erase once more at the end. That balance must hold on
// each path, or a ghost stays on the canvas. An InvertScope keeps the GL state for the whole
// gesture, and samples come through PaintReadPen, from the pointer or a substituted source.
int (*penSource)(PaintPenSample*) = nullptr;

int PointerSource(PaintPenSample* s) {
    s->down = PointerRead();
    s->x = PointerX;
    s->y = PointerY;
    s->dx = PointerDeltaX;
    s->dy = PointerDeltaY;
    return s->down;
}

void Segment(float ax, float ay, float bx, float by) {
    glVertex2f(ax, ay);
    glVertex2f(bx, by);
}

// Inverted outline drawing on the operator's canvas, for the whole life of a shape.
struct InvertScope {
    InvertScope() {
        // The two groups cover the draw buffer, colour mask, blending and logic op, and the
        // current colour, so the pop in the destructor gives the page its state back.
        glPushAttrib(GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
        PaintSetDrawBuffer(GL_FRONT);
        glColorMask(1, 1, 1, 1);
        glColor4f(0, 0, 1, 0);
        EnterRGBInvert();
    }
    ~InvertScope() {
        // Front buffer drawing has no swap to push it out, so the final erase is flushed here.
        glFlush();
        glPopAttrib();
    }
};

void Line(float ax, float ay, float bx, float by) {
    glBegin(GL_LINES);
    Segment(ax, ay, bx, by);
    glEnd();
}

void Triangle(float ax, float ay, float bx, float by, float cx, float cy) {
    glBegin(GL_LINE_LOOP);
    glVertex2f(ax, ay);
    glVertex2f(bx, by);
    glVertex2f(cx, cy);
    glEnd();
}

void Rectangle(int x1, int y1, int x2, int y2) {
    kqOutRecti(x1, y1, x2, y2);
}

// Equilateral base end and apex for the pen at (px, py) from A.
void EquilateralFrom(int ax, int ay, int px, int py, int* bx, int* by, float* cx, float* cy) {
    *bx = px;
    *by = ay;
    // The height is the base times half the root of three. From A (0, 0) with the pen at (100,
    // 40), the base ends at (100, 0) and the apex is (50, 86.6); the pen's y only picks the side.
    const float h = float(std::abs(px - ax)) * 0.866025f;
    *cx = float(px + ax) * 0.5f;
    *cy = ay < py ? float(ay) + h : float(ay) - h;
}

// Tells a click from a drag: up to 3 pixels on both axes counts as the same place, so (10, 10) and
// (13, 7) are near but (14, 10) is not.
bool Near(int ax, int ay, int bx, int by) {
    return std::abs(ax - bx) <= 3 && std::abs(ay - by) <= 3;
}

} // namespace

void PaintSetPenSource(int (*source)(PaintPenSample* sample)) {
    penSource = source;
}

int PaintReadPen(PaintPenSample* sample) {
    // A null source, the initial state, falls back to the pointer.
    return penSource ? penSource(sample) : PointerSource(sample);
}

void p_getScreenLineStep(const PaintPenSample* pen, float ax, float ay, float* bx, float* by,
                         int constraint, float angle) {
    // Without movement the segment on screen is still right, so nothing is drawn. The end passed
    // in must be the one drawn last, because the next segment erases it.
    if (pen->dx == 0 && pen->dy == 0) return;
    glPushAttrib(GL_COLOR_BUFFER_BIT);
    EnterRGBInvert();
    glBegin(GL_LINES);
    Segment(ax, ay, *bx, *by);
    // 0 follows the pen freely, 1 keeps y, 2 keeps x, and 3 keeps the angle.
    switch (constraint) {
    case 0: *bx = float(pen->x), *by = float(pen->y); break;
    case 1: *bx = float(pen->x); break;
    case 2: *by = float(pen->y); break;
    case 3: {
        const float d = std::hypot(float(pen->x) - ax, float(pen->y) - ay);
        const double t = double(angle) * 0.017453292519943295;
        *bx = ax + d * float(std::cos(t));
        *by = ay + d * float(std::sin(t));
        break;
    }
    }
    Segment(ax, ay, *bx, *by);
    glEnd();
    glPopAttrib();
}

void p_getScreenLine(int* x1, int* y1, int* x2, int* y2, int constraint, float angle, int mode) {
    InvertScope scope;
    PaintPenSample pen{};
    float ax = float(*x1), ay = float(*y1);
    if (mode == 0) {
        PaintReadPen(&pen);
        ax = float(pen.x), ay = float(pen.y);
    }
    float bx = ax, by = ay;
    // This zero-length line is the partner of the first erase in the step function.
    Line(ax, ay, bx, by);
    for (;;) {
        const int down = PaintReadPen(&pen);
        // Mode 1 follows the pen while it is up and ends on a press; the other modes end on
        // release.
        if (mode == 1 ? down : !down) break;
        p_getScreenLineStep(&pen, ax, ay, &bx, &by, constraint, angle);
    }
    Line(ax, ay, bx, by);
    *x1 = int(ax), *y1 = int(ay), *x2 = int(bx), *y2 = int(by);
    const Rect display = PaintGetDisplay();
    // With a valid display area, a pen below its lower edge reports its own y, even where a
    // constraint held the line's end elsewhere. This comes after the erase, which needs the drawn
    // coordinates.
    if (display.x2 >= display.x1 && pen.y < display.y1) *y2 = pen.y;
}

void p_getScreenRect(int* x1, int* y1, int* x2, int* y2, int square) {
    InvertScope scope;
    PaintPenSample pen{};
    PaintReadPen(&pen);
    const int sx = pen.x, sy = pen.y;
    int cx = sx, cy = sy;
    Rectangle(sx, sy, cx, cy);
    while (PaintReadPen(&pen)) {
        if (pen.dx == 0 && pen.dy == 0) continue;
        Rectangle(sx, sy, cx, cy);
        cx = pen.x;
        cy = pen.y;
        // The width sets the height and the pen's y only the direction: from (10, 10), a pen at
        // (40, 15) gives the corner (40, 40). A pen level with the start goes to the lower y.
        if (square) cy = sy < pen.y ? sy + std::abs(cx - sx) : sy - std::abs(cx - sx);
        Rectangle(sx, sy, cx, cy);
    }
    Rectangle(sx, sy, cx, cy);
    *x1 = sx, *y1 = sy, *x2 = cx, *y2 = cy;
}

void p_getScreenCircle(int* cx, int* cy, int* px, int* py, int* radius) {
    InvertScope scope;
    PaintPenSample pen{};
    PaintReadPen(&pen);
    const int x0 = pen.x, y0 = pen.y;
    int ex = x0, ey = y0;
    // Truncated to whole pixels, so an offset of (5, 5) gives 7. The same integer is drawn, erased
    // and returned.
    auto radiusTo = [&](int x, int y) { return int(std::hypot(float(x - x0), float(y - y0))); };
    int r = 0;
    PaintCirc(float(x0), float(y0), float(r));
    while (PaintReadPen(&pen)) {
        if (pen.dx == 0 && pen.dy == 0) continue;
        PaintCirc(float(x0), float(y0), float(r));
        ex = pen.x, ey = pen.y;
        r = radiusTo(ex, ey);
        PaintCirc(float(x0), float(y0), float(r));
    }
    PaintCirc(float(x0), float(y0), float(r));
    *cx = x0, *cy = y0, *px = ex, *py = ey, *radius = r;
}

void p_getScreenTri(int* x1, int* y1, int* x2, int* y2, int* x3, int* y3, int equilateral) {
    InvertScope scope;
    PaintPenSample pen{};
    PaintReadPen(&pen);
    const int ax = pen.x, ay = pen.y;
    if (!equilateral) {
        float bx = float(ax), by = float(ay);
        Line(float(ax), float(ay), bx, by);
        while (PaintReadPen(&pen))
            p_getScreenLineStep(&pen, float(ax), float(ay), &bx, &by, 0, 0);
        // Released next to A, the gesture was a click: the base then follows the raised pen until
        // a second press fixes B.
        if (Near(ax, ay, int(bx), int(by))) {
            while (!PaintReadPen(&pen))
                p_getScreenLineStep(&pen, float(ax), float(ay), &bx, &by, 0, 0);
            // That press must end first, or the apex loop below would see the pen down and stop at
            // once.
            while (PaintReadPen(&pen)) {
            }
        }
        float cx = float(pen.x), cy = float(pen.y);
        // The base line is removed before the triangle draws that side itself; otherwise the two
        // would cancel.
        Line(float(ax), float(ay), bx, by);
        Triangle(float(ax), float(ay), bx, by, cx, cy);
        while (!PaintReadPen(&pen)) {
            if (pen.dx == 0 && pen.dy == 0) continue;
            Triangle(float(ax), float(ay), bx, by, cx, cy);
            cx = float(pen.x), cy = float(pen.y);
            Triangle(float(ax), float(ay), bx, by, cx, cy);
        }
        // The press that fixed the apex is used up here, so a later reader does not take it for a
        // new one.
        while (PaintReadPen(&pen)) {
        }
        Triangle(float(ax), float(ay), bx, by, cx, cy);
        *x1 = ax, *y1 = ay, *x2 = int(bx), *y2 = int(by), *x3 = int(cx), *y3 = int(cy);
        return;
    }
    int bx = ax, by = ay;
    float cx = float(ax), cy = float(ay);
    Triangle(float(ax), float(ay), float(bx), float(by), cx, cy);
    auto follow = [&] {
        // The lambda reads the sample by reference, so the loops must refresh pen before calling
        // it.
        if (pen.dx == 0 && pen.dy == 0) return;
        Triangle(float(ax), float(ay), float(bx), float(by), cx, cy);
        EquilateralFrom(ax, ay, pen.x, pen.y, &bx, &by, &cx, &cy);
        Triangle(float(ax), float(ay), float(bx), float(by), cx, cy);
    };
    while (PaintReadPen(&pen))
        follow();
    // The pen is tested rather than the base end, whose y equals A's and would hide a vertical
    // drag.
    if (Near(ax, ay, pen.x, pen.y)) {
        while (!PaintReadPen(&pen))
            follow();
        while (PaintReadPen(&pen)) {
        }
    }
    Triangle(float(ax), float(ay), float(bx), float(by), cx, cy);
    *x1 = ax, *y1 = ay, *x2 = bx, *y2 = by, *x3 = int(cx), *y3 = int(cy);
}
