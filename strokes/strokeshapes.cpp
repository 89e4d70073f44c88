// The drawings of the geometric primitives: rectangles, circles, ellipses, lines, triangles and
// polygons as wire-frame previews, as jittered coverage passes (filled or as wide outlines), and
// painted along their outlines with the stroke's brush; and fill strokes flood-filled on a copy
// of the canvas.
#include "base/message.h"
#include "display/kqgl.h"
#include "frame/colordepth.h"
#include "ip/ipcolour.h"
#include "menu/viewing.h"
#include "paint/paintcanvas.h"
#include "paint/paintdab.h"
#include "paint/paintflow.h"
#include "paint/paintgl.h"
#include "paint/paintmem.h"
#include "paint/paintsurface.h"
#include "strokes/strokedraw.h"
#include "strokes/strokeoutline.h"

#include <GL/glu.h>

#include <cmath>
#include <cstdio>
#include <vector>

// The draw routines bring a stroke's points into window coordinates and then branch on two values.
// Display type 1 gives a plain one-colour GL line preview in the strategy's draw buffer and
// returns. Otherwise the draw type decides: 0 fills and 1 outlines through PassesAndComposite, 2
// runs the brush along the outline, and 3 fills first and brushes on top, with exceptions for
// lines and open polygons. Small data structs carry the window geometry to the pass callbacks.
// Fill strokes stand apart: they read the canvas into a buffer, run a routine from StrokeFillHook
// on it and display the result.
StrokeFillHooks StrokeFillHook{};

namespace {

GLUquadric* silhouette = nullptr;
GLUquadric* solid = nullptr;

float ShapesZoom() {
    return ViewingGetCurrentViewer() ? ViewingGetAppliedZoom() : 1.0f;
}

void ToWindow(int tile, float x, float y, float* wx, float* wy) {
    p_worldToScreen(tile, x, y, wx, wy);
}

// The stride dataPointsSize counts floats, not bytes: with a size of 3, point 2 starts at float 6.
// Nothing checks k, so a caller must know that the stroke has that many points.
const float* Point(const PaintStroke* s, int k) {
    return static_cast<const float*>(s->dataPoints) + size_t(k) * s->dataPointsSize;
}

// An outline (stride values per point) in window coordinates as x, y pairs.
std::vector<float> WindowPoints(const float* pts, int count, int stride, int tile) {
    std::vector<float> w(size_t(count) * 2);
    for (int i = 0; i < count; i++)
        ToWindow(tile, pts[size_t(i) * stride], pts[size_t(i) * stride + 1], &w[2 * i],
                 &w[2 * i + 1]);
    return w;
}

// Starts a preview and leaves one attribute push outstanding, so the caller must end with
// glPopAttrib. The push comes before the draw buffer is chosen, which is what lets the pop put the
// former buffer back.
void BeginPlain(const PaintStrokeStrategy* st, const float colour[4]) {
    glPushAttrib(GL_COLOR_BUFFER_BIT);
    PaintSetDrawBuffer(st->drawBuffer);
    glColor4fv(colour);
}

// Passes then the composite, as every filled or wire-frame shape draws through the reveal.
void PassesAndComposite(const PaintStroke* s, int tile, const PaintStrokeStrategy* st,
                        const float colour[4], const Rect* window, void (*draw)(void*),
                        void* data) {
    // The mask keeps the index within 0 to 3, and a sample count of 0 or less still gives one
    // pass. The same number goes to both calls below.
    const int passes = st->samples[s->drawType & 3] > 0 ? st->samples[s->drawType & 3] : 1;
    p_drawPasses(s, tile, passes, st, colour, window, draw, data);
    p_compositeCoverage(tile, passes, st, window);
}

// The step is the reciprocal of the brush rate: a rate of 4 gives 0.25. A rate of 0 or below falls
// back to 1, which avoids dividing by zero.
float BrushStep(const PaintStroke* s) {
    const float rate = p_getBrushRate(s);
    return rate > 0 ? 1.0f / rate : 1.0f;
}

struct Polyline {
    const float* points;
    int count;
    int closed;
    float width;
    const float* colour;
};
void DrawPolyline(void* d) {
    auto* p = static_cast<Polyline*>(d);
    p_drawWideLine(p->points, p->colour, p->count, p->closed, p->width);
}

// Runs the brush from table point to table point around the ellipse and closes back to point 0.
// The closing segment is drawn without a sample test, so even an ellipse too small for any sample
// still gets one call to the brush.
void PaintEllipseOutline(const PaintStroke* s, int tile, float cx, float cy, float rx, float ry,
                         const PaintMatrix* wm, const PaintStrokeStrategy* st,
                         const float colour[4]) {
    float px = cx + rx * circleTable[0][0], py = cy + ry * circleTable[0][1];
    for (int k = 1; k < PAINT_CIRCLE_STEPS; k++) {
        const float ex = cx + rx * circleTable[k][0], ey = cy + ry * circleTable[k][1];
        // When the brush would place no sample on this chord, the start point stays where it is
        // and the next chord is measured from there. Moving on regardless would drop short chords
        // one after another and leave small ellipses with gaps.
        if (PaintBrushSamplesOnLine(int(px), int(py), int(ex), int(ey)) > 0) {
            p_drawBrushSegment(s, tile, px, py, ex, ey, 50, 0, wm, st, colour);
            px = ex, py = ey;
        }
    }
    p_drawBrushSegment(s, tile, px, py, cx + rx * circleTable[0][0], cy + ry * circleTable[0][1],
                       50, 0, wm, st, colour);
}

void PaintPolygonOutline(const PaintStroke* s, int tile, const PaintMatrix* wm,
                         const PaintStrokeStrategy* st, const float colour[4]) {
    float* out = nullptr;
    const int count = p_getPolygonPoints(s, &out, BrushStep(s), 0);
    if (count <= 0 || !out) {
        p_free(&out);
        return;
    }
    const int stride = s->dataPointsSize;
    std::vector<float> w = WindowPoints(out, count, stride, tile);
    float px = w[0], py = w[1];
    // Display type 0 thins a long outline. With 25 points the step is 10, i takes 0, 10 and 20,
    // and the tested segments end at points 1, 11 and 21; with 10 points or fewer the step is 1.
    const int step = (st->displayType == 0 && count >= 11) ? 10 : 1;
    for (int i = 0; i < count - 1; i += step) {
        const float qx = w[2 * (i + 1)], qy = w[2 * (i + 1) + 1];
        if (PaintBrushSamplesOnLine(int(px), int(py), int(qx), int(qy)) > 0) {
            p_drawBrushSegment(s, tile, px, py, qx, qy, 50, 1, wm, st, colour);
            Samples = 0;
            px = qx, py = qy;
        }
    }
    // Aux draw type 2 marks an open outline, which gets no edge back to its first point.
    if (s->auxDrawType != 2) p_drawBrushSegment(s, tile, px, py, w[0], w[1], 50, 1, wm, st, colour);
    p_free(&out);
}

} // namespace

// ---- Rectangles ----

void p_rectangleCorners(const PaintStroke* s, int tile, float* x0, float* y0, float* x1,
                        float* y1) {
    const float* p0 = Point(s, 0);
    const float* p1 = Point(s, 1);
    float ax = p0[0], ay = p0[1];
    // In the alternate definition the first point is the centre and the second a corner, so the
    // opposite corner is the second mirrored through the first: centre (10, 10) and corner (14,
    // 12) give (6, 8). The corners are not sorted, so x0 may be greater than x1.
    if (s->alternateDefine == 1) ax = 2 * p0[0] - p1[0], ay = 2 * p0[1] - p1[1];
    ToWindow(tile, ax, ay, x0, y0);
    ToWindow(tile, p1[0], p1[1], x1, y1);
}

namespace {
struct RectData {
    float x0, y0, x1, y1;
    int wire;
    float width;
    const float* colour;
};
void DrawRect(void* d) {
    auto* r = static_cast<RectData*>(d);
    if (r->wire) {
        const float pts[8] = {r->x0, r->y0, r->x0, r->y1, r->x1, r->y1, r->x1, r->y0};
        p_drawWideLine(pts, r->colour, 4, 1, r->width);
        return;
    }
    glBegin(GL_QUADS);
    glVertex2f(r->x0, r->y0);
    glVertex2f(r->x1, r->y0);
    glVertex2f(r->x1, r->y1);
    glVertex2f(r->x0, r->y1);
    glEnd();
}
} // namespace

void p_drawRectangleStroke(PaintStroke* s, int tile, const PaintStrokeStrategy* st,
                           const float colour[4], const Rect* window, const PaintMatrix* wm) {
    float x0, y0, x1, y1;
    p_rectangleCorners(s, tile, &x0, &y0, &x1, &y1);
    if (st->displayType == 1) {
        BeginPlain(st, colour);
        glBegin(GL_LINE_LOOP);
        glVertex2f(x0, y0);
        glVertex2f(x1, y0);
        glVertex2f(x1, y1);
        glVertex2f(x0, y1);
        glEnd();
        glPopAttrib();
        return;
    }
    if (s->drawType <= 1 || s->drawType == 3) {
        RectData d{x0,    y0, x1, y1, s->drawType == 1, 1.414f * p_getWireWidth(s) * ShapesZoom(),
                   colour};
        PassesAndComposite(s, tile, st, colour, window, DrawRect, &d);
    }
    if (s->drawType == 2 || s->drawType == 3) {
        const float c[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
        for (int i = 0; i < 4; i++)
            p_drawBrushSegment(s, tile, c[i][0], c[i][1], c[i + 1][0], c[i + 1][1], 50, 1, wm, st,
                               colour);
    }
}

// ---- Circles and ellipses ----

void p_circleGeometry(const PaintStroke* s, int tile, float* cx, float* cy, float* r) {
    const float* p0 = Point(s, 0);
    const float* p1 = Point(s, 1);
    float x = p0[0], y = p0[1];
    // In the alternate definition the two points are the ends of a diameter and the centre lies
    // halfway: (0, 0) and (6, 8) give centre (3, 4) and, at a one-to-one view, radius 5. The
    // radius is measured after both points are in window coordinates, so it already contains the
    // zoom.
    if (s->alternateDefine == 1) x = (p0[0] + p1[0]) / 2, y = (p0[1] + p1[1]) / 2;
    ToWindow(tile, x, y, cx, cy);
    float rx, ry;
    ToWindow(tile, p1[0], p1[1], &rx, &ry);
    *r = std::hypot(rx - *cx, ry - *cy);
}

namespace {
// Shared by circles and ellipses. The disc flag is for circles, as gluDisk takes a single outer
// radius and is given rx alone; wire wins when both are set.
struct EllipseData {
    float cx, cy, rx, ry;
    int wire, disc;
    float width;
    const float* colour;
};
void DrawEllipse(void* d) {
    auto* e = static_cast<EllipseData*>(d);
    if (e->wire) {
        float pts[PAINT_CIRCLE_STEPS * 2];
        for (int k = 0; k < PAINT_CIRCLE_STEPS; k++) {
            pts[2 * k] = e->cx + e->rx * circleTable[k][0];
            pts[2 * k + 1] = e->cy + e->ry * circleTable[k][1];
        }
        p_drawWideLine(pts, e->colour, PAINT_CIRCLE_STEPS, 1, e->width);
        return;
    }
    if (e->disc) {
        if (!solid && (solid = gluNewQuadric())) gluQuadricDrawStyle(solid, GLU_FILL);
        if (!solid) return;
        glTranslatef(e->cx, e->cy, 0);
        gluDisk(solid, 0, e->rx, 180, 1);
        return;
    }
    auto E = [&](int k, float* x, float* y) {
        *x = e->cx + e->rx * circleTable[k][0];
        *y = e->cy + e->ry * circleTable[k][1];
    };
    glBegin(GL_TRIANGLES);
    // A fan written as separate triangles about the centre. The modulo sends the last index back
    // to point 0, which closes the ellipse without a table entry beyond the end.
    for (int k = 1; k <= PAINT_CIRCLE_STEPS; k++) {
        float ax, ay, bx, by;
        E(k - 1, &ax, &ay);
        E(k % PAINT_CIRCLE_STEPS, &bx, &by);
        glVertex2f(ax, ay);
        glVertex2f(bx, by);
        glVertex2f(e->cx, e->cy);
    }
    glEnd();
}
} // namespace

void p_drawCircleStroke(PaintStroke* s, int tile, const PaintStrokeStrategy* st,
                        const float colour[4], const Rect* window, const PaintMatrix* wm) {
    float cx, cy, r;
    p_circleGeometry(s, tile, &cx, &cy, &r);
    // Written as a negated comparison, so a NaN radius is turned away along with 0.
    if (!(r > 0)) return;
    if (st->displayType == 1) {
        if (!silhouette && (silhouette = gluNewQuadric()))
            gluQuadricDrawStyle(silhouette, GLU_SILHOUETTE);
        if (!silhouette) return;
        // The transform bit saves the matrix mode, which is changed below; the matrix itself is
        // saved separately. It has to be popped before the attributes, while the modelview matrix
        // is still the selected one.
        glPushAttrib(GL_COLOR_BUFFER_BIT | GL_TRANSFORM_BIT);
        PaintSetDrawBuffer(st->drawBuffer);
        glColor4fv(colour);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glTranslatef(cx, cy, 0);
        gluDisk(silhouette, 0, r, 90, 1);
        glPopMatrix();
        glPopAttrib();
        return;
    }
    if (s->drawType <= 1 || s->drawType == 3) {
        EllipseData d{cx, cy, r, r, s->drawType == 1, 1, p_getWireWidth(s) * ShapesZoom(), colour};
        PassesAndComposite(s, tile, st, colour, window, DrawEllipse, &d);
    }
    if (s->drawType == 2 || s->drawType == 3)
        PaintEllipseOutline(s, tile, cx, cy, r, r, wm, st, colour);
}

void p_drawEllipseStroke(PaintStroke* s, int tile, const PaintStrokeStrategy* st,
                         const float colour[4], const Rect* window, const PaintMatrix* wm) {
    float cx, cy, wx, wy;
    ToWindow(tile, Point(s, 0)[0], Point(s, 0)[1], &cx, &cy);
    // Point 1 supplies the horizontal extent and point 2 the vertical one, so the stroke needs
    // three points. At a one-to-one view, centre (50, 50) with x 80 in point 1 and y 30 in point 2
    // gives radii 30 and 20.
    ToWindow(tile, Point(s, 1)[0], Point(s, 2)[1], &wx, &wy);
    const float rx = std::fabs(wx - cx), ry = std::fabs(wy - cy);
    if (st->displayType == 1) {
        BeginPlain(st, colour);
        glBegin(GL_LINE_STRIP);
        for (int k = 0; k <= PAINT_CIRCLE_STEPS; k++) {
            const int j = k % PAINT_CIRCLE_STEPS;
            glVertex2f(cx + rx * circleTable[j][0], cy + ry * circleTable[j][1]);
        }
        glEnd();
        glPopAttrib();
        return;
    }
    if (s->drawType <= 1 || s->drawType == 3) {
        EllipseData d{cx,    cy, rx, ry, s->drawType == 1, 0, p_getWireWidth(s) * ShapesZoom(),
                      colour};
        PassesAndComposite(s, tile, st, colour, window, DrawEllipse, &d);
    }
    if (s->drawType == 2 || s->drawType == 3)
        PaintEllipseOutline(s, tile, cx, cy, rx, ry, wm, st, colour);
}

// ---- Lines ----

namespace {
void LinePasses(PaintStroke* s, int tile, const PaintStrokeStrategy* st, const float colour[4],
                const Rect* window) {
    if (s->drawType != GRAPHICS_WIREFRAME) {
        std::fprintf(stderr, "paintdgeom.c: stroke->drawType == GRAPHICS_WIREFRAME failed\n");
        return;
    }
    std::vector<float> w;
    // Below three points the line is one straight segment; two points are read, so the stroke must
    // have that many. From three points on, the outline comes from p_getPolygonPoints.
    if (s->dataPointsCount < 3) {
        w = WindowPoints(static_cast<const float*>(s->dataPoints), 2, s->dataPointsSize, tile);
    } else {
        // This changes the stroke itself and stays in force after drawing: 2 is the value the
        // polygon code reads as open.
        s->auxDrawType = 2;
        float* out = nullptr;
        const int count = p_getPolygonPoints(s, &out, BrushStep(s), 1);
        if (count > 0 && out) w = WindowPoints(out, count, s->dataPointsSize, tile);
        p_free(&out);
        if (w.empty()) return;
    }
    // The width loses its fraction before the zoom is applied: 2.7 at zoom 2 gives 4, not 5.4.
    Polyline d{w.data(), int(w.size() / 2), 0, std::trunc(p_getWireWidth(s)) * ShapesZoom(),
               colour};
    PassesAndComposite(s, tile, st, colour, window, DrawPolyline, &d);
}
} // namespace

void p_drawLineStroke(PaintStroke* s, int tile, const PaintStrokeStrategy* st,
                      const float colour[4], const Rect* window, const PaintMatrix* wm) {
    const int n = s->dataPointsCount;
    std::vector<float> w =
        WindowPoints(static_cast<const float*>(s->dataPoints), n, s->dataPointsSize, tile);
    if (st->displayType == 1) {
        BeginPlain(st, colour);
        glBegin(GL_LINE_STRIP);
        for (int i = 0; i < n; i++)
            glVertex2f(w[2 * i], w[2 * i + 1]);
        glEnd();
        glPopAttrib();
        return;
    }
    // Lines know the wide outline and the brush; draw types 0 and 3 draw nothing here, as a line
    // has no area to fill.
    if (s->drawType == 1) {
        LinePasses(s, tile, st, colour, window);
    } else if (s->drawType == 2) {
        for (int i = 0; i + 1 < n; i++)
            p_drawBrushSegment(s, tile, w[2 * i], w[2 * i + 1], w[2 * i + 2], w[2 * i + 3], 50, 1,
                               wm, st, colour);
    }
}

// ---- Triangles and polygons ----

namespace {
struct PolygonData {
    std::vector<float> w;
    std::vector<GLdouble> v; // tessellator vertex records, valid until gluEndPolygon
    GLUtesselator* tess;
    int wire, closed;
    float width;
    const float* colour;
};
void DrawPolygon(void* d) {
    auto* p = static_cast<PolygonData*>(d);
    const int n = int(p->w.size() / 2);
    if (p->wire) {
        p_drawWideLine(p->w.data(), p->colour, n, p->closed, p->width);
    } else if (p->tess) {
        gluBeginPolygon(p->tess);
        // The record is passed both as the coordinates and as the vertex's user data. GLU keeps
        // the pointers, so v must not be resized while a polygon is open.
        for (int i = 0; i < n; i++)
            gluTessVertex(p->tess, &p->v[3 * size_t(i)], &p->v[3 * size_t(i)]);
        gluEndPolygon(p->tess);
    } else {
        // GL_POLYGON is defined for convex outlines; concave ones need the tessellator.
        glBegin(GL_POLYGON);
        for (int i = 0; i < n; i++)
            glVertex2f(p->w[2 * i], p->w[2 * i + 1]);
        glEnd();
    }
}

void PolygonPasses(PaintStroke* s, int tile, const PaintStrokeStrategy* st, const float colour[4],
                   const Rect* window, int tessellate) {
    const int wire = s->drawType == GRAPHICS_WIREFRAME;
    float* out = nullptr;
    const int count = p_getPolygonPoints(s, &out, BrushStep(s), wire ? 1 : 0);
    const int stride = s->dataPointsSize;
    bool equal = true;
    if (count > 0 && out) {
        std::vector<float> pairs(size_t(count) * 2);
        for (int i = 0; i < count; i++)
            pairs[2 * i] = out[size_t(i) * stride], pairs[2 * i + 1] = out[size_t(i) * stride + 1];
        equal = PaintPolygonPointsAllEquals(pairs.data(), count);
    }
    if (count <= 0 || !out || equal) {
        p_free(&out);
        return;
    }
    PolygonData d;
    d.w = WindowPoints(out, count, stride, tile);
    p_free(&out);
    d.tess = nullptr;
    d.wire = wire;
    d.closed = s->auxDrawType != 2;
    d.width = std::trunc(p_getWireWidth(s)) * ShapesZoom();
    d.colour = colour;
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_TRANSFORM_BIT | GL_POLYGON_BIT);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    if (tessellate && !wire) {
        d.tess = kqGetTesselator();
        if (!d.tess) {
            glPopAttrib();
            return;
        }
        d.v.resize(size_t(count) * 3);
        for (int i = 0; i < count; i++)
            d.v[3 * i] = d.w[2 * i], d.v[3 * i + 1] = d.w[2 * i + 1], d.v[3 * i + 2] = 0;
    }
    PassesAndComposite(s, tile, st, colour, window, DrawPolygon, &d);
    if (d.tess) gluDeleteTess(d.tess);
    glPopAttrib();
}
} // namespace

void p_drawPolygonStroke(PaintStroke* s, int tile, const PaintStrokeStrategy* st,
                         const float colour[4], const Rect* window, const PaintMatrix* wm,
                         int tessellate) {
    if (st->displayType == 1) {
        float* out = nullptr;
        const int count = p_getPolygonPoints(s, &out, BrushStep(s), 0);
        if (count > 0 && out) {
            std::vector<float> w = WindowPoints(out, count, s->dataPointsSize, tile);
            BeginPlain(st, colour);
            glBegin(GL_LINE_STRIP);
            for (int i = 0; i < count; i++)
                glVertex2f(w[2 * i], w[2 * i + 1]);
            if (s->auxDrawType != 2) glVertex2f(w[0], w[1]);
            glEnd();
            glPopAttrib();
        }
        p_free(&out);
        return;
    }
    if (s->drawType <= 1) {
        // An open outline encloses nothing, so type 0 is painted with the brush here, and type 3
        // below skips its fill and keeps the brush.
        if (s->auxDrawType == 2 && s->drawType == 0)
            PaintPolygonOutline(s, tile, wm, st, colour);
        else
            PolygonPasses(s, tile, st, colour, window, tessellate);
    } else if (s->drawType == 2 || s->drawType == 3) {
        if (s->drawType == 3 && s->auxDrawType != 2)
            PolygonPasses(s, tile, st, colour, window, tessellate);
        PaintPolygonOutline(s, tile, wm, st, colour);
    }
}

// ---- Fills over the whole display ----

void p_drawFillStrokeCanvas(PaintStroke* s, int tile, const PaintStrokeStrategy* st,
                            const float colour[4], int* x1, int* y1, int* x2, int* y2) {
    const float softness = p_getFillSoftness(s) / 100.0f;
    int range = int(p_getFillRange(s));
    if (range < 0) range = 0;
    // The range is split by softness: 40 at 25 per cent gives low 30 and high 10, each cut to a
    // whole number.
    const int low = int(range * (1 - softness)), high = int(range * softness);
    PaintMatrix m;
    p_genMatrix(s, &m);
    float sx = Point(s, 0)[0], sy = Point(s, 0)[1];
    p_transformPoint(&m, &sx, &sy, 1);
    const int seedX = int(sx), seedY = int(sy);
    const StrokeColourFill fill =
        s->fillColourSpace == 0 ? StrokeFillHook.seedFillRGB : StrokeFillHook.seedFillYUV;
    // Colour space 0 is RGB and 1 is YUV. This return and the ones below leave x1 to y2 unwritten,
    // so the caller must set them beforehand.
    if (s->fillColourSpace > 1) return;
    if (!fill) {
        static bool said = false;
        if (!said) MessageDisplay(0, "PAINT : fills not available");
        said = true;
        return;
    }
    PaintBuffer* b = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    if (!b) {
        MessageDisplay(0, "PAINT : no free frame buffer: the fill is not drawn");
        return;
    }
    const float lmt = float(ClrGetLmt());
    // Rounds a 0 to 1 channel to a code value: with a limit of 255, 0.5 becomes 128.
    auto code = [&](float v) { return int(v * lmt + 0.5f); };
    glPushAttrib(GL_COLOR_BUFFER_BIT);
    glDisable(GL_BLEND);
    const int sel = s->fillChannelSelect;
    if (s->fillColourSpace == 0) {
        PaintReadCanvas(st->drawBuffer, b, tile, 1);
        PaintBuffer* reveal = st->usesReveal ? PaintRevealPBuf : nullptr;
        // The buffer is source and target at once. Bits 1, 2 and 4 of the channel selection apply
        // in this colour space, bits 8, 16 and 32 in YUV. The reveal buffer takes part when the
        // strategy uses it.
        fill(b, b, reveal, seedX, seedY, low, high, code(colour[0]), code(colour[1]),
             code(colour[2]), x1, y1, x2, y2, 1.0f, sel & 1 ? 1 : 0, sel & 2 ? 1 : 0,
             sel & 4 ? 1 : 0);
        PaintDisplayCanvas(b, st->drawBuffer, tile, 1);
    } else {
        // The canvas and the stroke's colour 1 as Y, U, V; the fill runs there and the result
        // goes back to RGB. Without a second buffer the fill is skipped with a message.
        PaintBuffer* yuv = PaintGetLockedBuffer(PAINT_BUF_FRAME);
        if (!yuv) {
            MessageDisplay(0, "PAINT : no free frame buffer: the fill is not drawn");
        } else {
            float c1[4];
            p_getColour1(s, c1);
            int y = 0, u = 0, v = 0;
            IP_RGB_to_YUV_Pixel(code(c1[0]), code(c1[1]), code(c1[2]), &y, &u, &v);
            PaintReadCanvas(st->drawBuffer, b, tile, 1);
            IP_RGB_to_YUV_Buffer(b->Fh.buffer, CLR_FMT_RGBA, yuv->Fh.buffer, CLR_FMT_YUVA);
            fill(yuv, yuv, nullptr, seedX, seedY, low, high, u, y, v, x1, y1, x2, y2, 1.0f,
                 sel & 8 ? 1 : 0, sel & 16 ? 1 : 0, sel & 32 ? 1 : 0);
            IP_YUV_to_RGB_Buffer(yuv->Fh.buffer, CLR_FMT_YUVA, b->Fh.buffer, CLR_FMT_RGBA);
            PaintDisplayCanvas(b, st->drawBuffer, tile, 1);
            PaintReleaseBuffer(yuv);
        }
    }
    glPopAttrib();
    // Reached with or without the second buffer, so the first is returned in both cases.
    PaintReleaseBuffer(b);
}
