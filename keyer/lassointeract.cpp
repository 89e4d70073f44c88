// Lasso drawing in the overlay and the pen interaction that traces and edits shapes. The outline
// pick is done on the shape itself (the pointer within three pixels of a side, as the 6 x 6 pick
// region of a GL selection gives), so it needs no selection buffer.
#include "keyer/lassointeract.h"

#include "display/graphics.h"
#include "display/kqgl.h"
#include "display/pointer.h"
#include "display/xgraphics.h"
#include "menu/cursor.h"
#include "menu/keyboard.h"
#include "menu/viewing.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>

namespace {

// The read comes first because PointerX and PointerY are taken as that read leaves them; copying
// them earlier would pair this press with the previous position.
int DefaultRead(int* x, int* y) {
    const int pressed = PointerRead();
    *x = PointerX;
    *y = PointerY;
    return pressed;
}

int DefaultHeld(int* x, int* y) {
    const int pressed = PointerReadHeld();
    *x = PointerX;
    *y = PointerY;
    return pressed;
}

int DefaultInside(float x, float y) {
    return ViewingInside(x, y);
}

void DefaultToImage(float wx, float wy, float* ix, float* iy) {
    ViewingWindowToImageFloat(wx, wy, ix, iy);
}

void DefaultToWindow(float ix, float iy, float* wx, float* wy) {
    ViewingImageToWindowFloat(ix, iy, wx, wy);
}

// Without graphics there is no cursor to change, so the call does nothing.
void DefaultCursor(int glyph) {
    if (GraphicsInitFlag) CursorChange(glyph);
}

// A null mask hook falls back to the viewer's own frame mask, so scripted hooks may leave it out.
void DrawMask() {
    (LassoPointer.mask ? LassoPointer.mask : ViewingGraphicsFrameMask)();
}

// Tracing rounds each image coordinate to the nearest pixel (in double precision).
float Rounded(float v) {
    // Adding a half and cutting the fraction takes halves up: 40.5 becomes 41, while 40.4 becomes
    // 40.9 and then 40.
    return truncf(float(double(v) + 0.5));
}

void RoundedImage(int wx, int wy, float* ix, float* iy) {
    LassoPointer.toImage(float(wx), float(wy), ix, iy);
    *ix = Rounded(*ix);
    *iy = Rounded(*iy);
}

void Draw() {
    LassoCallDrawCallBack();
}

// Distance in window pixels from (px, py) to the segment a-b.
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay;
    // The squared length. When a and b coincide it is 0 and t stays 0, which avoids the division
    // and measures the distance to that one point.
    const float len = dx * dx + dy * dy;
    float t = len > 0 ? ((px - ax) * dx + (py - ay) * dy) / len : 0;
    // Clamping keeps the nearest point on the segment rather than on the endless line. For a = (0,
    // 0), b = (10, 0) and the pointer at (13, 4), t is 1.3, becomes 1, and the distance is 5.
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    const float x = ax + t * dx - px, y = ay + t * dy - py;
    return std::sqrt(x * x + y * y);
}

// ReadPen and HeldPen write these, and the picks, traces and drags take the pointer from them, so
// a read must come before any of those calls.
int LastX = 0, LastY = 0; // the pointer's window position of the last read

int ReadPen() {
    return LassoPointer.read(&LastX, &LastY) > 0;
}

// The press being followed, until it lifts: a release and the next press made between two reads
// (points traced in quick succession, a busy program) end it, and the next press is the next
// point rather than this one moved there.
int HeldPen() {
    return (LassoPointer.held ? LassoPointer.held : LassoPointer.read)(&LastX, &LastY) > 0;
}

} // namespace

LassoPointerHooks LassoPointer = {
    DefaultRead,   KeyboardCheckStatus,      DefaultInside, DefaultToImage, DefaultToWindow,
    DefaultCursor, ViewingGraphicsFrameMask, DefaultHeld};

// Puts back the same set that LassoPointer starts with. The two lists are separate, so a change to
// a default belongs in both.
void LassoPointerDefaults() {
    LassoPointer = {
        DefaultRead,   KeyboardCheckStatus,      DefaultInside, DefaultToImage, DefaultToWindow,
        DefaultCursor, ViewingGraphicsFrameMask, DefaultHeld};
}

void GetWindowCoord(float x, float y, short* wx, short* wy) {
    float fx = 0, fy = 0;
    LassoPointer.toWindow(x, y, &fx, &fy);
    *wx = short(std::lround(fx));
    *wy = short(std::lround(fy));
}

// The overlay is selected and masked before the clear, so the picture's own planes are not
// touched, and normal drawing is selected again for whatever is drawn next.
void LassoClear() {
    if (!GraphicsInitFlag) return;
    drawmode(OVERDRAW);
    DrawMask();
    XG_OverlayClearIndex(0);
    glClear(GL_COLOR_BUFFER_BIT);
    drawmode(NORMALDRAW);
}

namespace {

// The size is applied in window pixels after the point has been mapped, so a handle looks the same
// at any zoom: size 4 at x = 100 spans 96 to 104.
void Handle(short x, short y) {
    const float h = CL->HandleSize;
    kqOutRectf(x - h, y - h, x + h, y + h);
}

void BoxDraw() {
    XG_OverlayIndex(CL->ColorIndex);
    short x1, y1, x2, y2;
    GetWindowCoord(CL->Box.x1, CL->Box.y1, &x1, &y1);
    GetWindowCoord(CL->Box.x2, CL->Box.y2, &x2, &y2);
    kqOutRecti(x1, y1, x2, y2);
    if (!CL->HandleOn) return;
    Handle(x1, y1), Handle(x2, y1), Handle(x2, y2), Handle(x1, y2);
}

void PolyDraw() {
    const LassoPolygon& p = CL->Poly;
    if (p.Nbp <= 0) return;
    XG_OverlayIndex(CL->ColorIndex);
    glBegin(GL_LINE_LOOP);
    for (int i = 0; i < p.Nbp; i++) {
        short x, y;
        GetWindowCoord(p.p[i].x, p.p[i].y, &x, &y);
        glVertex2f(x, y);
    }
    glEnd();
    if (!CL->HandleOn) return;
    // The handles need their own loop after glEnd, because GL does not allow other drawing to
    // start between glBegin and glEnd.
    for (int i = 0; i < p.Nbp; i++) {
        short x, y;
        GetWindowCoord(p.p[i].x, p.p[i].y, &x, &y);
        Handle(x, y);
    }
}

} // namespace

void LassoDrawShape() {
    if (!CL || !GraphicsInitFlag || !CL->Active || !CL->Visible) return;
    if (CL->Mode == 0)
        BoxDraw();
    else if (CL->Mode == 1)
        PolyDraw();
}

void LassoDraw(int clear) {
    if (!CL || !GraphicsInitFlag) return;
    // A clearing call goes on even for a hidden, inactive lasso: the overlay is wiped,
    // LassoDrawShape then draws nothing, and the old outline is gone.
    if (!clear && !CL->Active && !CL->Visible) return;
    drawmode(OVERDRAW);
    GraphicsScreen();
    DrawMask();
    if (clear) {
        XG_OverlayClearIndex(0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    LassoDrawShape();
    drawmode(NORMALDRAW);
}

// Compares in window pixels, so the reach does not grow with zoom. With the point at window x =
// 100, a pointer at 111 is within reach and one at 112 is not; both axes must pass.
int LassoHandlePick(int x, int y) {
    short wx, wy;
    GetWindowCoord(float(x), float(y), &wx, &wy);
    return std::abs(wx - LastX) < LASSO_HANDLE_REACH && std::abs(wy - LastY) < LASSO_HANDLE_REACH;
}

int LassoOutlinePick() {
    if (!CL) return 0;
    constexpr float reach = 3; // half the 6 x 6 pick region
    const float px = float(LastX), py = float(LastY);
    auto near = [&](float ax, float ay, float bx, float by) {
        float wax, way, wbx, wby;
        LassoPointer.toWindow(ax, ay, &wax, &way);
        LassoPointer.toWindow(bx, by, &wbx, &wby);
        // The ends are rounded to whole pixels as GetWindowCoord rounds them, so the test runs
        // against the line as it is drawn. A distance of exactly 3 still hits.
        return SegmentDistance(px, py, std::round(wax), std::round(way), std::round(wbx),
                               std::round(wby)) <= reach;
    };
    int hits = 0;
    if (CL->Mode == 0) {
        const RectF& b = CL->Box;
        hits = near(b.x1, b.y1, b.x2, b.y1) || near(b.x2, b.y1, b.x2, b.y2) ||
               near(b.x2, b.y2, b.x1, b.y2) || near(b.x1, b.y2, b.x1, b.y1);
    } else if (CL->Mode == 1) {
        const LassoPolygon& p = CL->Poly;
        if (p.Nbp < 2) return 0;
        for (int i = 0; i < p.Nbp && !hits; i++) {
            const LassoPoint& a = p.p[i];
            // The modulo closes the shape: with four points, the side starting at point 3 ends at
            // point 0.
            const LassoPoint& b = p.p[(i + 1) % p.Nbp];
            hits = near(a.x, a.y, b.x, b.y);
        }
    }
    return hits;
}

// Returns 1 when the lasso has used the press and 0 when it has not, as for a pen that is up or
// outside the viewer. The shape worked on is CL, not the argument.
int LassoHandle(LassoRecord*) {
    if (!CL || !ReadPen()) return 0;
    if (!LassoPointer.inside(float(LastX), float(LastY))) return 0;
    // Tested before HandleOn, so a new shape can be traced while the handles are hidden.
    if (LassoPointer.keyStatus() == 1) return LassoHandleNew(CL);
    if (!CL->HandleOn) return 0;
    if (CL->Mode == 0) {
        CL->Modified = 0;
        return LassoHandleBox();
    }
    if (CL->Mode == 1) {
        CL->Modified = 0;
        return LassoHandlePoly();
    }
    return 0;
}

int LassoHandleNew(LassoRecord*) {
    if (!CL) return 0;
    // Coming from LassoHandle with the pen still down, this passes at once; a caller whose pen is
    // up waits here for the next press. The position read becomes the shape's first point.
    while (!ReadPen()) {
    }
    if (!LassoPointer.inside(float(LastX), float(LastY))) return 0;
    LassoPointer.cursor(25);
    // LassoDrawShape skips an inactive lasso, so this must be set before the trace for its redraws
    // to show anything.
    CL->Active = 1;
    if (CL->Mode == 0)
        LassoBoxTrace();
    else if (CL->Mode == 1)
        LassoPolyTrace();
    LassoCallVariablesCallBack();
    CL->Modified = 0;
    LassoPointer.cursor(1);
    return 1;
}

int LassoBoxTrace() {
    const int sx = LastX, sy = LastY;
    const int handles = CL->HandleOn;
    CL->HandleOn = 0;
    CL->Visible = 1;
    float ix, iy;
    RoundedImage(sx, sy, &ix, &iy);
    CL->Box = {ix, iy, ix, iy};
    Draw();
    int ex = sx, ey = sy;
    while (HeldPen()) {
        // The loop polls without pause, so a pen at rest is skipped instead of redrawing the same
        // box again and again.
        if (LastX == ex && LastY == ey) continue;
        ex = LastX, ey = LastY;
        float jx, jy;
        RoundedImage(ex, ey, &jx, &jy);
        CL->Box = {ix, iy, jx, jy};
        Draw();
    }
    // The corners in order of window position, whatever way the pen went.
    float ax, ay, bx, by;
    // ex and ey hold the last position read with the pen down; where it was at the release does
    // not count. A drag from (200, 160) to (81, 41) at zoom 2 gives (41, 21) and (100, 80).
    RoundedImage(std::min(sx, ex), std::min(sy, ey), &ax, &ay);
    RoundedImage(std::max(sx, ex), std::max(sy, ey), &bx, &by);
    // Window order need not be image order if the mapping flips an axis, so the corners are sorted
    // once more in image coordinates.
    CL->Box = {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
    LassoBoxValidate();
    CL->HandleOn = handles;
    Draw();
    return 0;
}

int LassoPolyAddPoint() {
    LassoPolygon& p = CL->Poly;
    // A full polygon takes no more points: the last one follows the pen instead.
    if (p.Nbp < LASSO_MAX_POINTS) p.Nbp += 1;
    // A reference into the current polygon, so each redraw below shows the point where the pen has
    // taken it.
    LassoPoint& q = p.p[p.Nbp - 1];
    RoundedImage(LastX, LastY, &q.x, &q.y);
    Draw();
    int x = LastX, y = LastY;
    while (HeldPen()) {
        if (LastX == x && LastY == y) continue;
        x = LastX, y = LastY;
        RoundedImage(x, y, &q.x, &q.y);
        Draw();
    }
    return 0;
}

int LassoPolyTrace() {
    const int handles = CL->HandleOn;
    CL->Visible = 1;
    // The old points are dropped here, and the press that started the trace becomes the first new
    // one. A finished trace therefore has at least one point.
    CL->Poly.Nbp = 0;
    Draw();
    for (;;) {
        LassoPolyAddPoint();
        Draw();
        // The next press: inside the viewer adds a point, outside ends the polygon.
        while (!ReadPen()) {
        }
        if (!LassoPointer.inside(float(LastX), float(LastY))) break;
    }
    // The ending press belongs to the trace: wait for its release.
    while (HeldPen()) {
    }
    CL->HandleOn = handles;
    Draw();
    return 0;
}

void LassoMoveHandle(float* x, float* y) {
    LassoPointer.cursor(25);
    float sx, sy;
    LassoPointer.toImage(float(LastX), float(LastY), &sx, &sy);
    // The drag is measured from where the pen took hold, so the point does not jump to the pen. A
    // corner at 50 grabbed at image x 51 and dragged to 61 ends at 60.
    const float x0 = *x, y0 = *y;
    int px = LastX, py = LastY;
    while (HeldPen()) {
        if (LastX == px && LastY == py) continue;
        px = LastX, py = LastY;
        float ix, iy;
        LassoPointer.toImage(float(px), float(py), &ix, &iy);
        *x = x0 + (ix - sx);
        *y = y0 + (iy - sy);
        Draw();
    }
    LassoPointer.cursor(1);
}

void LassoOutlineTranslate() {
    LassoPointer.cursor(25);
    float lx, ly;
    LassoPointer.toImage(float(LastX), float(LastY), &lx, &ly);
    int px = LastX, py = LastY;
    while (HeldPen()) {
        if (LastX == px && LastY == py) continue;
        px = LastX, py = LastY;
        float ix, iy;
        LassoPointer.toImage(float(px), float(py), &ix, &iy);
        // Each step moves the shape by the motion since the last position handled, so lx and ly
        // must advance with every step; otherwise earlier motion would be added again.
        const float dx = ix - lx, dy = iy - ly;
        if (CL->Mode == 0) {
            CL->Box.x1 += dx, CL->Box.x2 += dx;
            CL->Box.y1 += dy, CL->Box.y2 += dy;
        } else {
            for (int i = 0; i < CL->Poly.Nbp; i++)
                CL->Poly.p[i].x += dx, CL->Poly.p[i].y += dy;
        }
        lx = ix, ly = iy;
        Draw();
    }
    if (CL->Mode == 0) LassoBoxValidate();
    LassoCallVariablesCallBack();
    Draw();
    LassoPointer.cursor(1);
}

int LassoHandleBox() {
    RectF& b = CL->Box;
    // Each corner shares its x with one neighbour and its y with the other, so dragging one
    // through these pointers keeps the shape a rectangle.
    float* corner[4][2] = {{&b.x1, &b.y1}, {&b.x2, &b.y1}, {&b.x2, &b.y2}, {&b.x1, &b.y2}};
    for (auto& c : corner)
        if (LassoHandlePick(int(*c[0]), int(*c[1]))) {
            LassoMoveHandle(c[0], c[1]);
            LassoBoxValidate();
            LassoCallVariablesCallBack();
            Draw();
            return 1;
        }
    // Handles are tried first because the corners lie on the outline too; in the other order, a
    // press on a corner would move the whole box.
    if (LassoOutlinePick()) {
        LassoOutlineTranslate();
        return 1;
    }
    return 0;
}

int LassoHandlePoly() {
    LassoPolygon& p = CL->Poly;
    // Where handles overlap, the point with the lowest index is taken.
    for (int i = 0; i < p.Nbp; i++)
        if (LassoHandlePick(int(p.p[i].x), int(p.p[i].y))) {
            LassoMoveHandle(&p.p[i].x, &p.p[i].y);
            LassoCallVariablesCallBack();
            Draw();
            return 1;
        }
    if (LassoOutlinePick()) {
        LassoOutlineTranslate();
        return 1;
    }
    return 0;
}
