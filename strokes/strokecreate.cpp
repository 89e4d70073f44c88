// Creating primitives with the pen in the add mode of the geometry worlds: each kind made with the
// page's settings, its defining points placed with the pointer (press, drag and release, or click,
// move and click) under the constraint the held key asks for (squares, equal axes, equilateral
// triangles, regular polygons), redrawn live over a copy of the canvas; then the common finishing
// step that joins it to the list, tacks by the tack type, keys its first shape and selects it.
#include "strokes/geomcreate.h"

#include "base/log.h"
#include "base/message.h"
#include "base/settings.h"
#include "display/pointer.h"
#include "display/xgraphics.h"
#include "menu/cursor.h"
#include "menu/menu.h"
#include "paint/paintbuf.h"
#include "paint/paintcanvas.h"
#include "paint/paintgrid.h"
#include "paint/painttransform.h"
#include "strokes/geominput.h"
#include "strokes/paste.h"
#include "strokes/strokedraw.h"
#include "strokes/strokeedit.h"
#include "strokes/strokeoutline.h"
#include "strokes/strokeshape.h"

#include <cmath>
#include <cstdio>

// Nonzero makes PaintGraphicsAddLine collect its points through p_addPointsByPointer instead of
// placing two ends.
int paintMultiLineGeometry = 0;

namespace {

constexpr int kCreationCursor = 25;
constexpr const char* kNoSize = "PAINT : A shape of no size: not kept";

// The kinds by stroke type, as the log names them.
const char* const KindNames[] = {"rectangle", "circle", "ellipse", "fill", "triangle",
                                 "polygon",   "paste",  "text",    "line"};

// The strokes a creation set aside, shown while the operator zooms or pans.
PaintStroke* SetAside = nullptr;
// Kept apart from SetAside because the page's list may be empty: a null SetAside with Aside true
// means an empty list was set aside, and the zoom must then show no strokes, not the one in
// progress.
bool Aside = false;

// The address of point k, counted in floats: with dataPointsSize 3, point 2 starts at float 6. x
// and y are the first two floats. k is not checked, so it must stay within the points the stroke
// was made with.
float* Pt(PaintStroke* s, int k) {
    return static_cast<float*>(s->dataPoints) + static_cast<size_t>(k) * s->dataPointsSize;
}

StrokeColour Levels(PaintColour c) {
    return StrokeColour{c.r, c.g, c.b, c.a};
}

// The pointer (grid-snapped) in image coordinates, then through the inverse of the stroke's
// matrix when one is given.
void PointerInStroke(const PaintMatrix* inverse, float* x, float* y) {
    // Copies, since the grid snap writes its result back through the pointers; PointerX and
    // PointerY keep the raw position.
    int16_t sx = PointerX, sy = PointerY;
    PaintGetGridPoint(&sx, &sy, 1);
    p_screenToWorld(TILE_DUMMY, sx, sy, x, y);
    if (inverse) p_transformPoint(inverse, x, y, 0);
}

} // namespace

// p0 is the fixed point, p the one being placed, and p1 a point that some constraints move as
// well. Two-point kinds pass point 0 as both p0 and p1, so a constraint that writes p1 moves their
// first point. dx and dy matter to POINT_OFFSET alone.
void p_applyConstraint(int constraint, const float* p0, float* p1, float* p, float ptrX, float ptrY,
                       float dx, float dy) {
    switch (constraint) {
    case POINT_FREE:
        p[0] = ptrX, p[1] = ptrY;
        break;
    // Follows the 45 degree line through p1 and ignores the pointer's y. With p1 at (10, 20) and
    // the pointer at x 25, p becomes (25, 35), which gives a rectangle equal sides.
    case POINT_DIAGONAL:
        p[0] = ptrX;
        p[1] = p[0] - p1[0] + p1[1];
        break;
    // The pointer's x sets both axes. With p0 at (100, 100) and the pointer at x 130, p1 becomes
    // (130, 100) and p (100, 130); at x 70 both axes turn negative together.
    case POINT_EQUAL_AXES:
        p1[0] = ptrX, p1[1] = p0[1];
        p[0] = p0[0], p[1] = p0[1] + (p1[0] - p0[0]);
        break;
    case POINT_OFFSET:
        p1[0] = ptrX, p1[1] = ptrY;
        p[0] = ptrX + dx, p[1] = ptrY + dy;
        break;
    // The base runs level from p0 to the pointer's x, and the apex stands over its middle at the
    // base times half the square root of 3. A base from (0, 0) to (100, 0) puts the apex at about
    // (50, 86.6).
    case POINT_EQUILATERAL:
        p1[0] = ptrX, p1[1] = p0[1];
        p[0] = (p0[0] + p1[0]) * 0.5f;
        p[1] = (p1[0] - p0[0]) * 0.866025f + p0[1];
        break;
    // POINT_REGULAR_POLYGON does not come here: p_getPoint hands it to p_makePolygon.
    default:
        break;
    }
}

// Puts all count points on the same spot, so a new shape starts with no size and p_strokeHasNoSize
// still recognises it if the pointer never moves.
void p_getPointerPoints(float* points, int valuesPerPoint, int count, int readFirst) {
    if (readFirst) GeomPointer.read();
    float x = 0, y = 0;
    PointerInStroke(nullptr, &x, &y);
    for (int k = 0; k < count; k++)
        points[k * valuesPerPoint] = x, points[k * valuesPerPoint + 1] = y;
}

void p_drawCreation(PaintStroke* list, PaintBuffer* background) {
    PaintDrawStrokeList(list, TILE_DUMMY, paintGeometryDisplayType, background, 0,
                        paintGeometryPrefControlPoints, paintGeometryPrefTangentPoints);
    swapbuffers();
}

// Places one point, or a pair tied by the constraint, and returns when the button is released. If
// the button is already down on entry, the first loop ends at once and the drag places the point;
// otherwise the point follows the free pointer until a press. That is how one routine serves both
// ways of working.
void p_getPoint(float* p0, float* p1, float* p, float dx, float dy, PaintStroke* stroke,
                PaintStroke* drawn, int constraint, PaintBuffer* background) {
    PaintMatrix m, inverse;
    // The matrix is taken once, before the loops, so the stroke's centre and transform must be set
    // before the call; a later change would not reach the pointer conversion. A matrix with no
    // inverse leaves the pointer in plain image coordinates.
    p_genMatrix(stroke, &m);
    if (!p_inverseMatrix(&m, &inverse)) p_identityMatrix(&inverse);
    float cx = 0, cy = 0;
    if (constraint == POINT_REGULAR_POLYGON) {
        // The centre is copied because p0 may lie among the points p_makePolygon rewrites. The
        // polygon starts with radius 0, then takes the pointer's distance: centre (0, 0) and
        // pointer (3, 4) give radius 5.
        cx = p0[0], cy = p0[1];
        p_makePolygon(stroke, 0, cx, cy, stroke->dataPointsCount);
    }
    currentPaintStroke = stroke;
    currentShowPoint = GEOM_SHOW_CURRENT;
    p_drawCreation(drawn, background);
    auto update = [&](int held) {
        float x = 0, y = 0;
        PointerInStroke(&inverse, &x, &y);
        if (constraint == POINT_REGULAR_POLYGON)
            p_makePolygon(stroke, std::hypot(x - cx, y - cy), cx, cy, stroke->dataPointsCount);
        else
            p_applyConstraint(constraint, p0, p1, p, x, y, dx, dy);
        if (Debug)
            std::printf(held ? "getPoint pr(TRUE), p1,p2,p3 = %f, %f, %f\n"
                             : "getPoint pr(FALSE), p1,p2,p3 = %f, %f, %f\n",
                        double(p0[0]), double(p1[0]), double(p[0]));
        // The points have just moved, so the box is brought up to date before the redraw.
        p_findOneStrokeBBox(stroke);
        p_drawCreation(drawn, background);
    };
    // Button up: the moving point follows the pointer until the next press; the view may be
    // zoomed and panned meanwhile.
    while (!GeomPointer.read()) {
        // After a zoom or pan the same screen position falls on another image point, so the point
        // is placed again even if the pointer has not moved.
        if (p_zoomPanWhileCreating(background)) {
            update(0);
            continue;
        }
        if (PointerDeltaX || PointerDeltaY) update(0);
    }
    // Button held: it follows until the release.
    do {
        // The test comes before the next read, so motion reported along with the press itself is
        // not lost.
        if (PointerDeltaX || PointerDeltaY) update(1);
    } while (GeomPointer.read());
    // The read that reports the release may be the first to see the pointer where the pen was
    // lifted (the pen is polled): the point goes there.
    if (PointerDeltaX || PointerDeltaY) update(0);
    currentShowPoint = GEOM_SHOW_NONE;
}

// Shifts the points sideways so that the centre reported by p_getTransCXY meets the mean x of the
// transformed points. If that mean is 120 and the centre comes out at 112, the points move by 8; y
// is left alone.
void p_correctAnamorphicStroke(PaintStroke* stroke) {
    // Also keeps the division by the point count below from meeting zero.
    if (!stroke || stroke->dataPointsCount <= 0) return;
    PaintMatrix m;
    p_genMatrix(stroke, &m);
    double sum = 0;
    for (int k = 0; k < stroke->dataPointsCount; k++) {
        float x = Pt(stroke, k)[0], y = Pt(stroke, k)[1];
        p_transformPoint(&m, &x, &y, 1);
        sum += x;
    }
    const float mean = float(sum / stroke->dataPointsCount);
    p_findOneStrokeCenter(stroke);
    float tcx = 0, tcy = 0;
    p_getTransCXY(stroke, &tcx, &tcy);
    p_moveStrokePoints(stroke, mean - tcx, 0);
}

// Returns 1 when the view changed, which tells p_getPoint to place the point again. The set-aside
// list stands in for the new one during the call, and both globals are put back before the result
// is tested, so either way out leaves them as they were.
int p_zoomPanWhileCreating(PaintBuffer* background) {
    if (!GeomPointer.zoomPan) return 0;
    PaintStroke* const list = paintStrokes;
    PaintStroke* const current = currentPaintStroke;
    if (Aside) paintStrokes = SetAside;
    currentPaintStroke = nullptr;
    const int changed = GeomPointer.zoomPan();
    paintStrokes = list;
    currentPaintStroke = current;
    if (!changed) return 0;
    // The saved canvas shows the old view, so it is read again; otherwise the next live redraw
    // would bring that view back.
    if (background) PaintReadCanvas(GL_FRONT, background, TILE_DUMMY, 1);
    CursorChange(kCreationCursor);
    return 1;
}

// With setAside, the page's strokes move to c.earlier and the new stroke gets a list of its own
// over a copy of the canvas. Such a creation must end in p_finishNewStroke or p_abandonCreation,
// or the earlier strokes stay off the page. Without setAside, earlier and background stay null.
GeomCreation p_beginCreation(bool setAside) {
    GeomCreation c;
    // Counted while the page's list is still in place, before it may be emptied below.
    p_setUniqueStrokeNameCount(paintStrokes);
    SetAside = nullptr;
    Aside = setAside;
    if (!setAside) return c;
    SetAside = paintStrokes;
    c.earlier = paintStrokes;
    paintStrokes = nullptr;
    c.background = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    if (c.background) PaintReadCanvas(GL_FRONT, c.background, TILE_DUMMY, 1);
    return c;
}

void p_releaseBackground(GeomCreation* c) {
    if (c->background) PaintReleaseBuffer(c->background);
    // Cleared so that a second release, as when p_abandonCreation follows, does nothing.
    c->background = nullptr;
}

void p_abandonCreation(GeomCreation* c) {
    SetAside = nullptr, Aside = false;
    p_releaseBackground(c);
    // With no earlier list, paintStrokes is left as it is, since it may be the page's own list. A
    // stroke already made must therefore be deleted first, as p_giveUpNewStroke does.
    if (c->earlier) {
        // The new list is empty or holds only what was given up.
        p_disposeAllStrokes(&paintStrokes, 0);
        paintStrokes = c->earlier;
        c->earlier = nullptr;
    }
}

PaintStroke* p_newCreationStroke(int type, int drawType, int count, const char* pasteName,
                                 const char* correctName) {
    const PaintColour c1 = PaintColor;
    // The range test guards the index into KindNames, whose order must follow the stroke type
    // values.
    if (type >= 0 && type <= STROKE_LINE) Log("PAINT      : placing a %s\n", KindNames[type]);
    // Colours 2 and 3 come from the palette's first two cells; the page keeps none yet, so they
    // take the paint colour as the settings record does.
    return p_addStroke(&paintStrokes, type, drawType, count, Levels(c1), Levels(c1), Levels(c1),
                       pasteName, correctName);
}

// Two- and three-point kinds share this: the stroke made, its points at the pointer, the centre
// at point 0.
static PaintStroke* StartShape(GeomCreation* c, int type, int drawType, int count) {
    // On failure the creation is already abandoned here, so callers simply return on null.
    PaintStroke* s = p_newCreationStroke(type, drawType, count, nullptr, nullptr);
    if (!s) {
        p_abandonCreation(c);
        return nullptr;
    }
    p_getPointerPoints(Pt(s, 0), s->dataPointsSize, count, 1);
    // Must come before p_getPoint, which builds the stroke's matrix once on entry.
    p_setOneStrokeCenter(s, Pt(s, 0)[0], Pt(s, 0)[1]);
    return s;
}

static void Finish(GeomCreation* c, PaintStroke* s) {
    p_releaseBackground(c);
    p_finishNewStroke(s, c->earlier, 0);
    // The earlier list now belongs to paintStrokes again; clearing the pointer keeps a later
    // p_abandonCreation from disposing of the live list.
    c->earlier = nullptr;
}

// Returns 1 when all points equal the first exactly, and also for a null or empty stroke. A single
// point always counts as no size, which is why text and fill do not go through Sized.
int p_strokeHasNoSize(const PaintStroke* s) {
    if (!s || s->dataPointsCount <= 0) return 1;
    const float* p = static_cast<const float*>(s->dataPoints);
    for (int k = 1; k < s->dataPointsCount; k++) {
        const float* q = p + static_cast<size_t>(k) * s->dataPointsSize;
        if (q[0] != p[0] || q[1] != p[1]) return 0;
    }
    return 1;
}

void p_giveUpNewStroke(GeomCreation* c, PaintStroke* s, const char* why) {
    // Deleted before the list is restored, because a line added straight to the page's list has no
    // separate list to be disposed of with.
    if (s) p_deleteStroke(&paintStrokes, s);
    p_abandonCreation(c);
    currentPaintStroke = nullptr;
    currentPaintPoint = -1;
    currentShowPoint = GEOM_SHOW_NONE;
    p_checkCurrentStroke();
    p_standardRedraw();
    MenuDisplay();
    // Last: the redraw does not cover it.
    if (why && *why) {
        MessageDisplay(0, why);
        Log("%s\n", why);
    }
}

// A shape placed without any motion (all its points on one spot) would draw nothing and could
// not be picked again: it is given up with a message.
static bool Sized(GeomCreation* c, PaintStroke* s) {
    if (!p_strokeHasNoSize(s)) return true;
    p_giveUpNewStroke(c, s, kNoSize);
    return false;
}

void PaintGraphicsAddLine() {
    if (paintMultiLineGeometry) {
        GeomCreation c = p_beginCreation(true);
        PaintStroke* s = p_addPointsByPointer(STROKE_LINE, paintLineGeometryDrawType + 1, c.earlier,
                                              c.background, paintGeometryPrefPointInk);
        p_releaseBackground(&c);
        if (!s) {
            p_abandonCreation(&c);
            p_standardRedraw();
            return;
        }
        if (Sized(&c, s)) Finish(&c, s);
        GeomPointer.waitOff();
        return;
    }
    // In this case the line joins the page's list at once and is drawn live with that whole list,
    // with no canvas copy behind it.
    const bool keepList = PaintShow && MaskMode != PAINT_MASK_DRAW;
    GeomCreation c = p_beginCreation(!keepList);
    PaintStroke* s = StartShape(&c, STROKE_LINE, paintLineGeometryDrawType + 1, 2);
    if (!s) return;
    p_getPoint(Pt(s, 0), Pt(s, 0), Pt(s, 1), 0, 0, s, paintStrokes, POINT_FREE, c.background);
    if (p_nonSquarePixelRatio()) p_correctAnamorphicStroke(s);
    if (!Sized(&c, s)) return;
    if (keepList) {
        // Added to the page's list directly (its last stroke): nothing was set aside.
        p_finishNewStroke(s, nullptr, 0);
        return;
    }
    Finish(&c, s);
}

void PaintGraphicsAddCircle() {
    // Read before placement starts, so the keys held at that moment decide the shape; pressing or
    // letting go of one during the drag changes nothing.
    const int keys = GeomPointer.keys();
    GeomCreation c = p_beginCreation(true);
    PaintStroke* s = StartShape(&c, STROKE_CIRCLE, paintGeometryDrawType, 2);
    if (!s) return;
    // Set before p_getPoint so that the live drawing already uses it.
    if (keys == GEOM_KEY_ALT) s->alternateDefine = 1;
    p_getPoint(Pt(s, 0), Pt(s, 0), Pt(s, 1), 0, 0, s, paintStrokes, POINT_FREE, c.background);
    if (keys == GEOM_KEY_ALT && p_nonSquarePixelRatio()) p_correctAnamorphicStroke(s);
    if (Sized(&c, s)) Finish(&c, s);
}

void PaintGraphicsAddRectangle() {
    const int keys = GeomPointer.keys();
    GeomCreation c = p_beginCreation(true);
    PaintStroke* s = StartShape(&c, STROKE_RECTANGLE, paintGeometryDrawType, 2);
    if (!s) return;
    if (keys == GEOM_KEY_ALT) s->alternateDefine = 1;
    const int constraint = keys == GEOM_KEY_P ? POINT_DIAGONAL : POINT_FREE;
    p_getPoint(Pt(s, 0), Pt(s, 0), Pt(s, 1), 0, 0, s, paintStrokes, constraint, c.background);
    if (keys != GEOM_KEY_ALT && p_nonSquarePixelRatio()) p_correctAnamorphicStroke(s);
    if (Sized(&c, s)) Finish(&c, s);
}

// Ellipse and triangle: one constrained placement with P alone, else two free ones in turn.
static void ThreePointKind(int type, int constraintWithP, bool recentre) {
    const int keys = GeomPointer.keys();
    GeomCreation c = p_beginCreation(true);
    PaintStroke* s = StartShape(&c, type, paintGeometryDrawType, 3);
    if (!s) return;
    if (keys == GEOM_KEY_P) {
        p_getPoint(Pt(s, 0), Pt(s, 1), Pt(s, 2), 0, 0, s, paintStrokes, constraintWithP,
                   c.background);
    } else {
        // Hides the third point while the second is placed, so the live drawing and the bounding
        // box use two points. Its storage stays, and the count goes back to 3 before the second
        // placement.
        s->dataPointsCount = 2;
        p_getPoint(Pt(s, 0), Pt(s, 0), Pt(s, 1), 0, 0, s, paintStrokes, POINT_FREE, c.background);
        s->dataPointsCount = 3;
        p_getPoint(Pt(s, 0), Pt(s, 1), Pt(s, 2), 0, 0, s, paintStrokes, POINT_FREE, c.background);
    }
    if (recentre && p_nonSquarePixelRatio()) p_correctAnamorphicStroke(s);
    if (Sized(&c, s)) Finish(&c, s);
}

void PaintGraphicsAddEllipse() {
    ThreePointKind(STROKE_ELLIPSE, POINT_EQUAL_AXES, false);
}

void PaintGraphicsAddTriangle() {
    ThreePointKind(STROKE_TRIANGLE, POINT_EQUILATERAL, true);
}

void PaintGraphicsAddText() {
    GeomCreation c = p_beginCreation(true);
    PaintStroke* s = StartShape(&c, STROKE_TEXT, paintGeometryDrawType, 1);
    if (!s) return;
    // The one point serves as p0, p1 and p; that works because POINT_FREE writes p alone.
    p_getPoint(Pt(s, 0), Pt(s, 0), Pt(s, 0), 0, 0, s, paintStrokes, POINT_FREE, c.background);
    if (p_nonSquarePixelRatio()) p_correctAnamorphicStroke(s);
    Finish(&c, s);
}

void PaintGraphicsAddFill(int, int) {
    GeomCreation c = p_beginCreation(false);
    // The list is set aside by hand, without a canvas copy, because a fill takes its point from a
    // single pointer read and has no live redraw.
    c.earlier = paintStrokes;
    paintStrokes = nullptr;
    PaintStroke* s = p_newCreationStroke(STROKE_FILL, paintGeometryDrawType, 1, nullptr, nullptr);
    if (!s) {
        p_abandonCreation(&c);
        return;
    }
    p_getPointerPoints(Pt(s, 0), s->dataPointsSize, 1, 1);
    if (PaintGeometryRefreshPBuf)
        PaintReadCanvas(GL_FRONT, PaintGeometryRefreshPBuf, TILE_DUMMY, 1);
    Finish(&c, s);
    GeomPointer.waitOff();
}

void PaintGraphicsAddPaste() {
    const char* name = p_getCurrentPasteName();
    // Tested before p_beginCreation, so there is nothing to put back on this return.
    if (!name || !*name) {
        MessageDisplay(0, "PAINT : No current paste: cut one first");
        return;
    }
    GeomCreation c = p_beginCreation(true);
    PaintStroke* s = p_newCreationStroke(STROKE_PASTE, paintGeometryDrawType, 2, name, "Paste");
    if (!s) {
        p_abandonCreation(&c);
        return;
    }
    p_getPointerPoints(Pt(s, 0), s->dataPointsSize, 2, 1);
    Pt(s, 1)[0] = Pt(s, 0)[0] + 10, Pt(s, 1)[1] = Pt(s, 0)[1] - 10;
    // POINT_OFFSET moves both points and keeps them 10 apart on each axis: a pointer at (200, 150)
    // gives (200, 150) and (210, 140). The two never coincide, so no size test is needed.
    p_getPoint(Pt(s, 0), Pt(s, 0), Pt(s, 1), 10, -10, s, paintStrokes, POINT_OFFSET, c.background);
    Log("PAINT      : paste %s placed at %.0f, %.0f\n", name, double(Pt(s, 0)[0]),
        double(Pt(s, 0)[1]));
    Finish(&c, s);
}

// Shared by the creation tools. earlier is the list that was set aside, or null when the stroke is
// already in the list it belongs to. fromCut affects only the move to edit mode near the end.
void p_finishNewStroke(PaintStroke* stroke, PaintStroke* earlier, int fromCut) {
    SetAside = nullptr, Aside = false;
    if (!stroke) return;
    if (earlier) {
        // The stroke leaves its temporary list and goes to the end of the earlier one, which
        // becomes the page's list again.
        p_unlinkStroke(&paintStrokes, stroke);
        p_appendStroke(&earlier, stroke);
        paintStrokes = earlier;
    }
    if (paintGeometryTackType == 1) {
        // Tack type 1 tacks the older strokes and spares the new one, which is out of the list
        // meanwhile. If the new stroke heads the list there is nothing older to tack; otherwise
        // the list is not empty after the unlink, so its head can be marked selected.
        if (paintStrokes != stroke) {
            p_unlinkStroke(&paintStrokes, stroke);
            paintStrokes->selected = 1;
            p_tackGeometry(nullptr);
            // What the tack left stays; the new stroke joins it as the latest.
            p_appendStroke(&paintStrokes, stroke);
        }
    } else if (paintGeometryTackType == 2) {
        // Tack type 2 tacks the new stroke itself at once, so the keying, gradient and selection
        // steps further down are skipped.
        p_selectCurrentStroke(paintStrokes, stroke);
        p_findOneStrokeCenter(stroke);
        p_findOneStrokeBBox(stroke);
        p_tackGeometry(nullptr);
        p_updateGeometryAnimation();
        if (paintGeometryMenu == GEOM_WORLD_CUTPASTE) p_cleanPasteList(paintStrokes);
        p_clearUndoBuffer();
        if (MaskMode == PAINT_MASK_DRAW) {
            PaintDrawStrokeList(paintStrokes, TILE_DUMMY, 2, nullptr, 0, 1, 1);
            swapbuffers();
        }
        return;
    }
    p_findOneStrokeCenter(stroke);
    p_findOneStrokeTangent(stroke);
    // The centre and tangent are worked out first; the shape is then keyed at the frame the page
    // shows.
    p_addShape(stroke, float(PaintFrameNumeric.value));
    float cx = 0, cy = 0;
    p_getTransCXY(stroke, &cx, &cy);
    p_setOneStrokeTransformPosition(stroke, cx, cy);
    p_setCurrentColourCenterToStrokeChannelDefault(stroke);
    p_findOneStrokeBBox(stroke);
    if (stroke->type != STROKE_PASTE) {
        StrokeArgsRecord a{};
        a.setting = 70;
        a.gradientType = paintGeometryGradient;
        p_setStrokeArgs(stroke, &a);
        // The box was refreshed just above and supplies the default gradient ends. For a box from
        // (0, 0) to (100, 60), types 0 and 1 run from (50, 0) to (50, 60), and type 2 from the
        // middle (50, 30) to (50, 60). Other types get no points.
        const float* b = stroke->boundingBox;
        const float midX = b[0] + (b[2] - b[0]) * 0.5f;
        const float midY = b[1] + (b[3] - b[1]) * 0.5f;
        bool points = true;
        if (stroke->gradientType == 0 || stroke->gradientType == 1)
            a.gradientStartX = midX, a.gradientStartY = b[1];
        else if (stroke->gradientType == 2)
            a.gradientStartX = midX, a.gradientStartY = midY;
        else
            points = false;
        if (points) {
            a.gradientEndX = midX, a.gradientEndY = b[3];
            a.setting = 71;
            p_setStrokeArgs(stroke, &a);
            a.setting = 72;
            p_setStrokeArgs(stroke, &a);
        }
    }
    p_setCurrentGradientToStrokeChannelDefault(stroke);
    p_paintUpdateMenu(stroke);
    p_updateGeometryAnimation();
    p_setStrokeCount();
    p_selectCurrentStroke(paintStrokes, stroke);
    paintGeometrySelectionNumeric.value = p_getStrokeNumber(paintStrokes, stroke, 1);
    p_setCurrentTransform(stroke);
    currentPaintPoint = -1;
    p_updateGeometryAnimation();
    if (StrokeUpdateControlsHook) StrokeUpdateControlsHook(stroke, GEOM_TILE_ALL, 1, 1);
    // A stroke that comes from a cut goes to edit mode only when paintKeepCutSelected is off.
    if (paintAutoGotoEdit == 1 && (!fromCut || !paintKeepCutSelected)) {
        paintGeometryEditType = GEOM_EDIT_EDIT;
        currentShowPoint = GEOM_SHOW_EDIT;
        if (paintGeometryEditSubType == 1) {
            paintSubMenu = 1;
            MenuDisplay();
        }
    }
    p_standardRedraw();
    p_clearUndoBuffer();
    if (paintGeometryMenu == GEOM_WORLD_CUTPASTE) p_cleanPasteList(paintStrokes);
    geometryUndoBufferValid = 0;
    // Recorded after the transform has been set, so origCxy holds the centre the finished stroke
    // starts from.
    p_getTransCXY(stroke, &stroke->origCxy[0], &stroke->origCxy[1]);
    Log("PAINT      : stroke %d made, %d points\n", p_getStrokeNumber(paintStrokes, stroke, 1),
        stroke->dataPointsCount);
}
