// Primitives turned into auto-paint recordings: each selected rectangle, circle, ellipse,
// triangle, polygon, line or text is sampled along its outline at the brush spacing, placed on
// the screen through its transform, and stored as freehand points (quarter pixels, pressure,
// direction of travel) in new strokes that replace the auto-paint list.
#include "fonts/textindirect.h"
#include "paint/paintmem.h"
#include "paint/painttransform.h"
#include "strokes/geomedit.h"
#include "strokes/strokeoutline.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// The last stored sample, carried from one stroke, character and path to the next.
struct Walk {
    int x = 0, y = 0;
};

int Direction(int x, int y, const Walk& w) {
    if (x == w.x && y == w.y) return 0;
    const auto dx = static_cast<int16_t>(x - w.x), dy = static_cast<int16_t>(y - w.y);
    // Negated as integers: a level move gives +180, never the -180 of a negative zero.
    return static_cast<int>(std::atan2(double(-dy), double(-dx)) / 0.017453292519943295);
}

// Samples (stride values each, x and y first) through the matrix onto the screen, appended.
void Store(PaintStroke* out, const float* samples, int count, int stride, float ox, float oy,
           const PaintMatrix& m, int pressure, Walk* w) {
    for (int i = 0; i < count; i++) {
        float x = samples[size_t(i) * stride] + ox, y = samples[size_t(i) * stride + 1] + oy;
        p_transformPoint(&m, &x, &y, 1);
        float sx = x, sy = y;
        p_worldToScreen(TILE_DUMMY, x, y, &sx, &sy);
        const int X = static_cast<int>(sx * 4), Y = static_cast<int>(sy * 4);
        const int direction = Direction(X, Y, *w);
        p_addStrokeShortPoint(out, X, Y, pressure, direction);
        w->x = X, w->y = Y;
    }
}

int16_t* ShortPoint(PaintStroke* s, int n) {
    return static_cast<int16_t*>(s->dataPoints) + size_t(n) * 4;
}

// The first point's direction from the following ones; closed outlines average in the last.
void FirstDirection(PaintStroke* s, bool closed) {
    if (s->dataPointsCount < 2 || !s->dataPoints) return;
    int16_t* first = ShortPoint(s, 0);
    const int second = ShortPoint(s, 1)[3];
    first[3] = static_cast<int16_t>(closed ? (second + ShortPoint(s, s->dataPointsCount - 1)[3]) / 2
                                           : second);
}

bool Qualifies(const PaintStroke* s) {
    if (s->selected != 1 && !paintGeometryAll) return false;
    switch (s->type) {
    case STROKE_RECTANGLE:
    case STROKE_CIRCLE:
    case STROKE_ELLIPSE:
    case STROKE_TRIANGLE:
    case STROKE_POLYGON:
    case STROKE_TEXT:
    case STROKE_LINE:
        return true;
    default:
        return false;
    }
}

PaintStroke* NewAutoStroke(PaintStroke** head) {
    PaintStroke* s = p_allocateStroke(4, 1);
    if (s) p_appendStroke(head, s);
    return s;
}

} // namespace

void p_doConvertPrimitiveToAutoPaint(PaintStroke* list, PaintStroke** autoHead) {
    if (!list || !autoHead) return;
    p_disposeAllStrokes(autoHead, 0);
    Walk walk;
    for (PaintStroke* s = list; s; s = s->next) {
        if (!Qualifies(s)) continue;
        const int pressure = static_cast<int>(p_getBrushPressure(s) * 50 / 100);
        const float rate = p_getBrushRate(s);
        const float step = rate != 0 ? 1 / rate : 0;
        PaintMatrix m;
        p_genMatrix(s, &m);
        if (s->type == STROKE_TEXT) {
            const auto* t = static_cast<const TextIndirect*>(s->textLayout);
            if (!t || !t->segments || !s->dataPoints) continue;
            const float* p0 = p_strokePoint(s, 0);
            const float ox = p0[0] - (t->xmin + t->xmax) / 2, oy = p0[1] - (t->ymin + t->ymax) / 2;
            for (int g = 0; g < t->count && g < TEXT_INDIRECT_MAX_SEGMENTS; g++) {
                PaintStroke* out = NewAutoStroke(autoHead);
                if (!out) return;
                const TextSegment* seg = t->segments[g];
                for (const GfPath* path = seg ? seg->paths : nullptr; path; path = path->next) {
                    std::vector<float> contour;
                    for (GfVertex* v = path->first ? path->first->next : nullptr; v; v = v->next)
                        contour.push_back(v->x), contour.push_back(v->y);
                    float* samples = nullptr;
                    const int n =
                        p_getTextPoints(contour.data(), int(contour.size() / 2), &samples, step);
                    if (samples) Store(out, samples, n, 2, ox, oy, m, pressure, &walk);
                    p_free(&samples);
                    FirstDirection(out, false);
                }
            }
            continue;
        }
        PaintStroke* out = NewAutoStroke(autoHead);
        if (!out) return;
        float* samples = nullptr;
        int n = 0;
        switch (s->type) {
        case STROKE_RECTANGLE:
            n = p_getRectPoints(s, &samples, step);
            break;
        case STROKE_CIRCLE:
        case STROKE_ELLIPSE:
            n = p_getEllipsePoints(s, &samples, step);
            break;
        case STROKE_LINE:
            if (s->dataPointsCount >= 3) {
                s->auxDrawType = 2; // sampled as an open polygon from now on
                n = p_getPolygonPoints(s, &samples, step, 1);
            } else {
                n = p_getLinePoints(s, &samples, step);
            }
            break;
        default:
            n = p_getPolygonPoints(s, &samples, step, 1);
            break;
        }
        if (samples) Store(out, samples, n, s->dataPointsSize, 0, 0, m, pressure, &walk);
        p_free(&samples);
        const bool closed =
            (s->type == STROKE_TRIANGLE || s->type == STROKE_POLYGON) && s->auxDrawType != 2;
        FirstDirection(out, closed);
    }
}

void p_convertPrimitiveToAutoPaint() {
    p_doConvertPrimitiveToAutoPaint(paintStrokes, &paintAutoStrokes);
}
