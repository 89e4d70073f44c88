// Polygons and multi-segment lines entered vertex by vertex: each click fixes a vertex, a
// rubber-band vertex follows the pointer between clicks, a drag with the button held lays down
// vertices freehand every 4 screen pixels; a click outside the display ends the entry, and so
// does the 256th vertex. Also the polygon creation itself, which makes regular polygons in one
// placement with P held, and gives up polygons too short for their interpolation.
#include "strokes/geomcreate.h"

#include "base/log.h"
#include "base/message.h"
#include "display/pointer.h"
#include "frame/rect.h"
#include "menu/cursor.h"
#include "menu/menu.h"
#include "paint/paintcanvas.h"
#include "paint/paintgrid.h"
#include "paint/painttransform.h"
#include "strokes/geominput.h"
#include "strokes/strokedraw.h"
#include "strokes/strokeedit.h"

#include <cmath>

namespace {

constexpr int ROOM_STEP = 64;
constexpr float FREEHAND_SPACING = 4;

float* PolygonPt(PaintStroke* s, int k) {
    return static_cast<float*>(s->dataPoints) + static_cast<size_t>(k) * s->dataPointsSize;
}

bool InsideDisplay() {
    const Rect d = PaintGetDisplay();
    return isPointInRect(&d, PointerX, PointerY) != 0;
}

void PointerAt(const PaintMatrix* inverse, float* x, float* y) {
    int16_t sx = PointerX, sy = PointerY;
    PaintGetGridPoint(&sx, &sy, 1);
    p_screenToWorld(TILE_DUMMY, sx, sy, x, y);
    p_transformPoint(inverse, x, y, 0);
}

struct Entry {
    PaintStroke* s;
    PaintBuffer* background;
    int room;
    int count = 0;
    bool ended = false;

    void ShowCount() {
        paintGeometryPolyPointsNumeric.value = count;
        MenuUpdate(&paintGeometryPolyPointsNumeric, 1);
    }
    void Redraw(bool hideLast = false) {
        s->dataPointsCount = hideLast && count > 0 ? count - 1 : count;
        p_findOneStrokeTangent(s);
        p_findOneStrokeBBox(s);
        p_drawCreation(paintStrokes, background);
        s->dataPointsCount = count;
    }
    // Room for vertex index i; a failed growth empties the stroke and ends the entry.
    bool Room(int i) {
        if (i < room) return true;
        if (!p_reallocStrokeData(s, room + ROOM_STEP)) {
            count = 0;
            s->dataPointsCount = 0;
            ended = true;
            return false;
        }
        room += ROOM_STEP;
        p_initStrokeAutoContinuity(s, room);
        return true;
    }
};

// Zoom or pan while the rubber band is up: vertex i follows the pointer into the new view.
bool ZoomOrPan(Entry& e, const PaintMatrix* inverse, int i) {
    if (!p_zoomPanWhileCreating(e.background)) return false;
    PointerAt(inverse, &PolygonPt(e.s, i)[0], &PolygonPt(e.s, i)[1]);
    e.ShowCount();
    e.Redraw(!InsideDisplay());
    return true;
}

} // namespace

int p_polygonDiscarded(int n, int k, int drawType, int regular) {
    if (n < 4 && (k == 1 || k == 2)) return 1;
    if (n < 2 && (k == 0 || k == 3)) return 1;
    if (regular && n < 3 && k == 0 && drawType == 0) return 1;
    return 0;
}

PaintStroke* p_addPointsByPointer(int type, int drawType, PaintStroke*, PaintBuffer* background,
                                  int pointInk) {
    PaintStroke* s = p_newCreationStroke(type, drawType, ROOM_STEP, nullptr, nullptr);
    if (!s) return nullptr;
    currentPaintStroke = s;
    currentShowPoint = GEOM_SHOW_CURRENT;
    Entry e{s, background, ROOM_STEP};
    s->dataPointsCount = 0;
    PaintMatrix m, inverse;
    int i = 0;
    while (!e.ended) {
        if (!e.Room(i)) break;
        if (i == 0) {
            p_getPointerPoints(PolygonPt(s, 0), s->dataPointsSize, 1, 0);
            p_setOneStrokeCenter(s, PolygonPt(s, 0)[0], PolygonPt(s, 0)[1]);
            p_genMatrix(s, &m);
            if (!p_inverseMatrix(&m, &inverse)) p_identityMatrix(&inverse);
            if (!GeomPointer.read()) {
                // Begun with a click: the rubber band starts at once.
                PolygonPt(s, 1)[0] = PolygonPt(s, 0)[0], PolygonPt(s, 1)[1] = PolygonPt(s, 0)[1];
                i = 1;
            }
        } else {
            PointerAt(&inverse, &PolygonPt(s, i)[0], &PolygonPt(s, i)[1]);
        }
        e.count = i + 1;
        s->dataPointsCount = e.count;
        // Rubber band while the button is up.
        int held = GeomPointer.read();
        while (!held) {
            if (!ZoomOrPan(e, &inverse, i) && (PointerDeltaX || PointerDeltaY)) {
                PointerAt(&inverse, &PolygonPt(s, i)[0], &PolygonPt(s, i)[1]);
                e.ShowCount();
                e.Redraw(!InsideDisplay());
            }
            held = GeomPointer.read();
        }
        // The read that reports a press puts the pointer where the press was made: a click whose
        // motion no earlier read saw (the pen is polled) fixes its vertex there, not where the
        // rubber band was last drawn. (Vertex 0 stays where the entry began.)
        if (i > 0 && (PointerDeltaX || PointerDeltaY))
            PointerAt(&inverse, &PolygonPt(s, i)[0], &PolygonPt(s, i)[1]);
        // The press that ends the rubber band.
        if (!InsideDisplay()) {
            e.ended = true;
            e.count--;
            s->dataPointsCount = e.count;
            e.ShowCount();
            e.Redraw();
            break;
        }
        Log("PAINT      : vertex %d\n", i + 1);
        if (e.count >= GEOM_POLYGON_MAX_POINTS) break;
        int lastPlaced = i;
        if (pointInk) {
            GeomPointer.waitOff();
        } else {
            while (!e.ended && GeomPointer.read()) {
                float lx = 0, ly = 0, wx = PolygonPt(s, lastPlaced)[0],
                      wy = PolygonPt(s, lastPlaced)[1];
                p_transformPoint(&m, &wx, &wy, 1);
                p_worldToScreen(TILE_DUMMY, wx, wy, &lx, &ly);
                int16_t px = PointerX, py = PointerY;
                PaintGetGridPoint(&px, &py, 1);
                if (std::fabs(px - lx) <= FREEHAND_SPACING &&
                    std::fabs(py - ly) <= FREEHAND_SPACING)
                    continue;
                if (!e.Room(lastPlaced + 1)) break;
                lastPlaced++;
                PointerAt(&inverse, &PolygonPt(s, lastPlaced)[0], &PolygonPt(s, lastPlaced)[1]);
                e.count = lastPlaced + 1;
                s->dataPointsCount = e.count;
                e.ShowCount();
                e.Redraw();
                if (e.count >= GEOM_POLYGON_MAX_POINTS) e.ended = true;
            }
            if (e.ended) {
                // The rest of the drag is ignored.
                GeomPointer.waitOff();
                break;
            }
        }
        i = lastPlaced + 1;
    }
    s->dataPointsCount = e.count;
    currentShowPoint = GEOM_SHOW_NONE;
    if (p_nonSquarePixelRatio()) p_correctAnamorphicStroke(s);
    return s;
}

void PaintGraphicsAddPolygon(int, int) {
    const int keys = GeomPointer.keys();
    GeomCreation c = p_beginCreation(true);
    PaintStroke* s = nullptr;
    bool discard = false;
    if (keys == GEOM_KEY_P) {
        const int n = paintGeometryPolyPointsNumeric.value;
        s = p_newCreationStroke(STROKE_POLYGON, paintGeometryDrawType, n > 0 ? n : 0, nullptr,
                                nullptr);
        if (s) {
            p_getPointerPoints(PolygonPt(s, 0), s->dataPointsSize, s->dataPointsCount, 1);
            p_findOneStrokeCenter(s);
            p_getPoint(PolygonPt(s, 0), PolygonPt(s, 0), PolygonPt(s, 0), 0, 0, s, paintStrokes,
                       POINT_REGULAR_POLYGON, c.background);
            p_releaseBackground(&c);
            if (p_nonSquarePixelRatio()) p_correctAnamorphicStroke(s);
            discard = p_polygonDiscarded(s->dataPointsCount, s->pointInterp, s->drawType, 1) ||
                      p_strokeHasNoSize(s);
        }
    } else {
        s = p_addPointsByPointer(STROKE_POLYGON, paintGeometryDrawType, c.earlier, c.background,
                                 paintGeometryPrefPointInk);
        p_releaseBackground(&c);
        if (s) discard = p_polygonDiscarded(s->dataPointsCount, s->pointInterp, s->drawType, 0);
    }
    if (!s || discard) {
        p_giveUpNewStroke(&c, s,
                          !discard ? nullptr
                          : p_strokeHasNoSize(s)
                              ? "PAINT : A shape of no size: not kept"
                              : "PAINT : Too few points for this polygon: not kept");
    } else {
        p_finishNewStroke(s, c.earlier, 0);
    }
    if (keys != GEOM_KEY_P) GeomPointer.waitOff();
}
