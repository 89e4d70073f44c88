// The paint cursor: brush circles at the pen (and at the clone source with the clone media), or
// a dotted cross-hair in the geometry menu, drawn by exclusive-or in the overlay planes. Drawing
// the same shape again at the same place erases it, so the picture is never touched and every
// draw pairs with one remove.
#include "paint/paintview.h"

#include "display/graphics.h"
#include "display/pointer.h"
#include "display/xgraphics.h"
#include "menu/cursor.h"
#include "menu/viewing.h"
#include "paint/paintcanvas.h"
#include "paint/paintgl.h"
#include "paint/paintraster.h"
#include "paint/paintstate.h"

// Tracks one exclusive-or shape by a drawn flag and the place it was drawn at. DrawPaintCursor
// puts the shape up, RemovePaintCursor takes it down and PaintCursorFunction moves it, all through
// DrawAt. Erasing needs a second drawing identical to the first, so brush size, clone offset,
// medium, menu and view must not change while PaintCursor is 1.
int PaintCursor = 0;

namespace {

// The place of the last draw or, after a move outside the view, merely the last pointer position.
// PaintCursor alone tells whether a shape is there.
int LastX = -10000, LastY = -10000;

bool InView(int x, int y) {
    const Rect d = PaintGetDisplay();
    return x >= d.x1 && x <= d.x2 && y >= d.y1 && y <= d.y2;
}

bool CursorInGeometry() {
    return PaintMenu == PAINT_MENU_GEOMETRY;
}

float Radius() {
    return float(BrushSizeNumeric.value) * 0.5f;
}

// Runs draw in the overlay planes with exclusive-or, scissored to the view (geometry menu) or
// the canvas.
template <typename F>
void Xor(F draw) {
    EnterOverlay();
    glPushAttrib(GL_SCISSOR_BIT | GL_LINE_BIT | GL_ENABLE_BIT);
    if (CursorInGeometry()) {
        const Rect d = PaintGetDisplay();
        PaintScissor(&d);
    } else {
        PaintScissorCanvas(-1, 1);
    }
    glDisable(GL_BLEND);
    // With both logic operations enabled, the exclusive-or holds for colour-index and RGBA
    // overlays alike.
    glEnable(GL_INDEX_LOGIC_OP);
    glEnable(GL_COLOR_LOGIC_OP);
    glLogicOp(GL_XOR);
    draw();
    glPopAttrib();
    ExitOverlay();
}

bool BrushGlyph(int glyph) {
    return glyph == 11 || glyph == 28 || glyph == 29;
}

void DrawAt(int x, int y) {
    if (CursorInGeometry())
        Xor([&] { p_drawCrossHair(x, y); });
    else
        Xor([&] { p_drawBrushCircles(x, y, Radius()); });
}

} // namespace

// Returns the number of circles; x2, y2 is the clone source, or the pen itself when there is one
// circle. The plain clone offset scales with the zoom: CloneX 10 at zoom 2 lies 20 pixels away,
// but 10 with the recursive clone.
int PaintCursorCircles(int x, int y, float* x2, float* y2) {
    if (PaintMedium == PAINT_MEDIUM_CLONE) {
        const float z = ViewingGetCurrentViewer() ? ViewingGetAppliedZoom() : 1.0f;
        *x2 = float(x) + z * float(CloneX);
        *y2 = float(y) + z * float(CloneY);
        return 2;
    }
    if (PaintMedium == PAINT_MEDIUM_RECURSIVE_CLONE) {
        *x2 = float(x + CloneX);
        *y2 = float(y + CloneY);
        return 2;
    }
    *x2 = float(x), *y2 = float(y);
    return 1;
}

void p_setCursorColour() {
    const bool white = ViewingGetCurrentViewer() && ViewingGetZoom() < 1.0f && !CursorInGeometry();
    const int a = white ? 255 : 0;
    drawmode(PUPDRAW);
    // Entry 2 becomes white (255, 255, 255) or green (0, 255, 0).
    mapcolor(2, a, 255, a);
    drawmode(NORMALDRAW);
}

void p_drawCrossHair(int x, int y) {
    const Rect d = PaintGetDisplay();
    if (x < d.x1 || x > d.x2 || y < d.y1 || y > d.y2) return;
    glPushAttrib(GL_CURRENT_BIT | GL_LINE_BIT);
    XG_OverlayIndex(2);
    glEdgeFlag(GL_TRUE);
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(1, 0x3333);
    glBegin(GL_LINES);
    // The half puts the line on pixel centres, and the added 1 takes in the inclusive last row: 0
    // to 99 is drawn from 0 to 100.
    glVertex2f(float(x) + 0.5f, float(d.y1));
    glVertex2f(float(x) + 0.5f, float(d.y2) + 1.0f);
    glVertex2f(float(d.x1), float(y) + 0.5f);
    glVertex2f(float(d.x2) + 1.0f, float(y) + 0.5f);
    glEnd();
    glPopAttrib();
}

void p_drawBrushCircles(int x, int y, float radius) {
    XG_OverlayIndex(2);
    PaintCirc(float(x), float(y), radius);
    float x2, y2;
    if (PaintCursorCircles(x, y, &x2, &y2) == 2) {
        XG_OverlayIndex(1);
        PaintCirc(x2, y2, radius);
    }
}

void DrawPaintCursor() {
    // Drawing over a shape already up would erase it.
    if (!PaintGetCursorEnable() || PaintCursor) return;
    if (!CursorInGeometry() && !BrushGlyph(CursorCurrent)) return;
    if (!InView(PointerX, PointerY)) return;
    DrawAt(PointerX, PointerY);
    LastX = PointerX, LastY = PointerY;
    PaintCursor = 1;
}

void RemovePaintCursor() {
    if (!PaintGetCursorEnable() || PaintCursor != 1) return;
    DrawAt(LastX, LastY);
    PaintCursor = 0;
}

void PaintCursorFunction() {
    if (!PaintGetCursorEnable()) return;
    if (CursorInGeometry()) {
        if (!PointerSample || CursorCurrent != 25) return;
    } else if (!BrushGlyph(CursorCurrent) && CursorCurrent != 31) {
        return;
    }
    // A shape already in place is left alone, but one taken down is drawn again even if the
    // pointer has not moved.
    if (PointerX == LastX && PointerY == LastY && PaintCursor) return;
    if (PaintCursor == 1) DrawAt(LastX, LastY);
    PaintCursor = 0;
    if (InView(PointerX, PointerY)) {
        DrawAt(PointerX, PointerY);
        PaintCursor = 1;
    }
    LastX = PointerX, LastY = PointerY;
}

// Gives -10000, -10000 until a draw or move has recorded a place.
void PaintCursorPosition(int* x, int* y) {
    *x = LastX, *y = LastY;
}
