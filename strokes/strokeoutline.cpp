// Outline sampling of primitives: segment evaluators, the line, rectangle, ellipse, polygon and
// text-contour samplers, and regular polygons for polygon creation.
#include "strokes/strokeoutline.h"

#include "paint/paintgl.h"
#include "paint/paintmem.h"

#include <cmath>
#include <cstdlib>

namespace {

// Turns control points into newly allocated arrays of sampled outline points. The samplers that
// take a stroke start with this check, which admits only type 0 point data with at least x and y
// per point. They hand the array back through out and return the number of points; the caller
// frees it. A rejected stroke gives 0 and leaves out untouched, while a failed allocation gives 0
// and a null out. Straight edges leave off their far end so that joined edges don't repeat a
// corner, and curves go through SamplePolygon and a segment evaluator.
bool HasPoints(const PaintStroke* s) {
    return s && s->dataPoints && s->dataPointsCount > 0 && s->dataPointsType == 0 &&
           s->dataPointsSize >= 2;
}

// The memory is zero-filled, so with a point size above 2 the components past x and y, which Put
// doesn't write, read as 0.
float* Alloc(int points, int size) {
    return static_cast<float*>(p_calloc(static_cast<size_t>(points) * size, sizeof(float)));
}

void Put(float* out, int size, int index, float x, float y) {
    out[index * size] = x;
    out[index * size + 1] = y;
}

// Writes an edge's start and n - 1 further points by repeated addition of one n-th of the edge.
int Edge(float* out, int size, int at, float x0, float y0, float x1, float y1, int n) {
    // n must be at least 1, which p_samplesPerEdge ensures. From (0, 0) to (8, 4) with n = 4 the
    // step is (2, 1) and the points are (0, 0), (2, 1), (4, 2) and (6, 3).
    const float dx = (x1 - x0) / static_cast<float>(n), dy = (y1 - y0) / static_cast<float>(n);
    float x = x0, y = y0;
    for (int k = 0; k < n; k++) {
        Put(out, size, at++, x, y);
        x += dx, y += dy;
    }
    return at;
}

} // namespace

// Reads only the middle two values, so it can share the segment layout of the Catmull-Rom and
// B-spline evaluators, where the outer two are the neighbouring points.
void p_evalLinearSegment(const StrokeSegment* g, float out[2], float t, int dims) {
    for (int d = 0; d < dims && d < 2; d++)
        out[d] = g->c[d][1] + (g->c[d][2] - g->c[d][1]) * t;
}

// Passes through c[d][1] at t = 0 and c[d][2] at t = 1; the outer values only shape the slope.
void p_evalCatmullRomSegment(const StrokeSegment* g, float out[2], float t, int dims) {
    const float t2 = t * t, t3 = t2 * t;
    for (int d = 0; d < dims && d < 2; d++)
        out[d] = g->c[d][0] * (-t3 / 2 + t2 - t / 2) + g->c[d][1] * (3 * t3 / 2 - 5 * t2 / 2 + 1) +
                 g->c[d][2] * (-3 * t3 / 2 + 2 * t2 + t / 2) + g->c[d][3] * (t3 / 2 - t2 / 2);
}

// At t = 0 the weights are 1, 4, 1 and 0 sixths, so the curve runs near its control points and in
// general not through them.
void p_evalBSplineSegment(const StrokeSegment* g, float out[2], float t, int dims) {
    const float t2 = t * t, t3 = t2 * t, u = 1 - t;
    for (int d = 0; d < dims && d < 2; d++)
        out[d] = (g->c[d][0] * u * u * u + g->c[d][1] * (3 * t3 - 6 * t2 + 4) +
                  g->c[d][2] * (-3 * t3 + 3 * t2 + 3 * t + 1) + g->c[d][3] * t3) /
                 6;
}

// Runs from c[d][0] to c[d][3]; the two values between are handles given as positions, not as
// offsets from the ends.
void p_evalBezierSegment(const StrokeSegment* g, float out[2], float t, int dims) {
    const float u = 1 - t;
    for (int d = 0; d < dims && d < 2; d++)
        out[d] = g->c[d][0] * u * u * u + g->c[d][1] * 3 * t * u * u + g->c[d][2] * 3 * t * t * u +
                 g->c[d][3] * t * t * t;
}

int p_samplesPerEdge(float s) {
    // Written as a negation so that NaN takes the default too.
    if (!(s > 0)) s = 0.01f;
    if (s > 1) s = 1;
    return static_cast<int>(1 / s);
}

int p_getLinePoints(const PaintStroke* st, float** out, float s) {
    if (!HasPoints(st) || st->dataPointsCount < 2 || !out) return 0;
    const int n = p_samplesPerEdge(s), size = st->dataPointsSize;
    float* o = Alloc(n + 1, size);
    *out = o;
    if (!o) return 0;
    // The result is n, so the line's own end point isn't among the counted samples.
    return Edge(o, size, 0, p_strokePoint(st, 0)[0], p_strokePoint(st, 0)[1],
                p_strokePoint(st, 1)[0], p_strokePoint(st, 1)[1], n);
}

int p_getRectPoints(const PaintStroke* st, float** out, float s) {
    if (!HasPoints(st) || st->dataPointsCount < 2 || !out) return 0;
    const int n = p_samplesPerEdge(s), size = st->dataPointsSize;
    float* o = Alloc(4 * n, size);
    *out = o;
    if (!o) return 0;
    const float* p0 = p_strokePoint(st, 0);
    const float* p1 = p_strokePoint(st, 1);
    float cx = p0[0], cy = p0[1];
    // The first point is then the centre, and the missing corner is the second point mirrored
    // through it: centre (10, 10) and corner (12, 13) give (8, 7).
    if (st->alternateDefine) cx = p0[0] - (p1[0] - p0[0]), cy = p0[1] - (p1[1] - p0[1]);
    int at = Edge(o, size, 0, cx, cy, p1[0], cy, n);
    at = Edge(o, size, at, p1[0], cy, p1[0], p1[1], n);
    at = Edge(o, size, at, p1[0], p1[1], cx, p1[1], n);
    return Edge(o, size, at, cx, p1[1], cx, cy, n);
}

int p_getEllipsePoints(const PaintStroke* st, float** out, float) {
    if (!HasPoints(st) || st->dataPointsCount < 2 || !out) return 0;
    if (st->type == STROKE_ELLIPSE && st->dataPointsCount < 3) return 0;
    const int size = st->dataPointsSize;
    float* o = Alloc(181, size);
    *out = o;
    if (!o) return 0;
    const float* p0 = p_strokePoint(st, 0);
    const float* p1 = p_strokePoint(st, 1);
    float cx = p0[0], cy = p0[1];
    // With alternateDefine the two points span the figure and the centre lies midway; otherwise
    // the first point is the centre.
    if (st->alternateDefine) cx = p0[0] + (p1[0] - p0[0]) / 2, cy = p0[1] + (p1[1] - p0[1]) / 2;
    float rx = std::fabs(p1[0] - cx), ry;
    // An ellipse takes its vertical radius from the third point's y alone; a circle uses the
    // distance from the centre to the second point for both radii.
    if (st->type == STROKE_ELLIPSE) {
        ry = std::fabs(p_strokePoint(st, 2)[1] - cy);
    } else {
        const float dy = p1[1] - cy;
        rx = ry = std::sqrt(rx * rx + dy * dy);
    }
    int rate = StrokeSettings.brushRate ? StrokeSettings.brushRate() : 90;
    if (rate < 1) rate = 1;
    if (rate > 100) rate = 100;
    // The clamp keeps this between 4 and 103, so the divisions below never meet zero. A table
    // point is kept once it lies a quarter of the divisor, rounded up, in whole pixels along x or
    // y from the last kept one: 1 pixel at rate 100, 4 at rate 90, 26 at rate 1.
    const int divisor = 104 - rate;
    if (!CircleLUTInited) PaintInitCircleLUT();
    float px = circleTable[0][0] * rx + cx, py = circleTable[0][1] * ry + cy;
    int written = 0;
    for (int k = 1; k < PAINT_CIRCLE_STEPS; k++) {
        const float qx = circleTable[k][0] * rx + cx, qy = circleTable[k][1] * ry + cy;
        const int dx = std::abs(static_cast<int>(px) - static_cast<int>(qx));
        const int dy = std::abs(static_cast<int>(py) - static_cast<int>(qy));
        if (4 * dx / divisor >= 1 || 4 * dy / divisor >= 1) {
            Put(o, size, written++, px, py);
            px = qx, py = qy;
        }
    }
    // The loop writes a kept point only when its successor is found, so the last one is still
    // pending here. Even a zero radius therefore yields one point.
    Put(o, size, written++, px, py);
    return written;
}

namespace {

// The polygon sampler over x, y pairs at a stride, shared by polygons and text contours.
int SamplePolygon(const float* pts, int size, int g, int type, int drawType, int auxDrawType,
                  int interp, const float* left, const float* right, float** out, float s,
                  int sampleLines) {
    int n = p_samplesPerEdge(s);
    // Wraps an index round the outline: with g = 5, -1 gives 4 and 5 gives 0. g must be positive,
    // which both callers check.
    auto P = [&](int k) { return pts + static_cast<size_t>(((k % g) + g) % g) * size; };
    if (type == STROKE_TRIANGLE) {
        if (g < 3 && sampleLines == 1) return 0;
        const int total = sampleLines == 1 ? 3 * n : g;
        float* o = Alloc(total, size);
        *out = o;
        if (!o) return 0;
        if (sampleLines != 1) {
            for (int k = 0; k < g; k++)
                Put(o, size, k, P(k)[0], P(k)[1]);
            return g;
        }
        int at = 0;
        for (int e = 0; e < 3; e++)
            at = Edge(o, size, at, P(e)[0], P(e)[1], P(e + 1)[0], P(e + 1)[1], n);
        return at;
    }
    // A straight polygon that needn't be sampled is just its corners. Curved ones ignore
    // sampleLines and are sampled either way.
    if (interp == 0 && sampleLines != 1) {
        float* o = Alloc(g, size);
        *out = o;
        if (!o) return 0;
        for (int k = 0; k < g; k++)
            Put(o, size, k, P(k)[0], P(k)[1]);
        return g;
    }
    if (interp > 3) return 0;
    if ((interp == 1 || interp == 2) && g < 4) return 0;
    // Bezier segments take their inner controls from the handles, so two points are enough, but
    // both handle arrays must exist.
    if (interp == 3 && (g < 2 || !left || !right)) return 0;
    if (interp == 0 && g < 2) return 0;
    const int open = auxDrawType == 2 ? 1 : 0;
    const int S = g - open;
    if (S <= 0) return 0;
    // A closed outline has one segment per point; an open one has a segment fewer and one final
    // point. Five points with n = 10 give 50 closed and 41 open.
    int T = S * n + open;
    // t advances by the clamped step itself.
    float step = !(s > 0) ? 0.01f : (s > 1 ? 1.f : s);
    // 100 closed points with n = 10 would give 1000 samples, so n drops to 256 / 100 = 2 and T to
    // 200. The step has to follow n, or the samples would cover only the start of each segment.
    // Above 256 segments n stays at 1 and T exceeds 256.
    if (type == STROKE_POLYGON && (drawType == 0 || drawType == 3) && T > 256) {
        n = (256 - open) / S;
        if (n < 1) n = 1;
        T = S * n + open;
        step = 1 / static_cast<float>(n);
    }
    float* o = Alloc(T, size);
    *out = o;
    if (!o) return 0;
    auto H = [&](const float* arr, int k) {
        return arr + static_cast<size_t>(((k % g) + g) % g) * size;
    };
    using Eval = void (*)(const StrokeSegment*, float*, float, int);
    const Eval eval = interp == 0   ? p_evalLinearSegment
                      : interp == 1 ? p_evalCatmullRomSegment
                      : interp == 2 ? p_evalBSplineSegment
                                    : p_evalBezierSegment;
    int at = 0;
    StrokeSegment seg{};
    float t = 0;
    for (int i = 0; i < S; i++) {
        if (interp == 3) {
            // A closed Bezier outline begins with the segment from the last point back to the
            // first, an open one at the first point.
            const int e = open ? i : i - 1;
            const float* q[4] = {P(e), H(right, e), H(left, e + 1), P(e + 1)};
            for (int d = 0; d < 2; d++)
                for (int j = 0; j < 4; j++)
                    seg.c[d][j] = q[j][d];
        } else {
            const int e = i;
            // An open curve has no neighbour beyond its ends, so the end point is repeated there;
            // a closed one wraps round.
            const float* before = open && e == 0 ? P(0) : P(e - 1);
            const float* after = open && e == S - 1 ? P(e + 1) : P(e + 2);
            const float* q[4] = {before, P(e), P(e + 1), after};
            for (int d = 0; d < 2; d++)
                for (int j = 0; j < 4; j++)
                    seg.c[d][j] = q[j][d];
        }
        t = 0;
        for (int k = 0; k < n; k++) {
            float xy[2];
            eval(&seg, xy, t, 2);
            Put(o, size, at++, xy[0], xy[1]);
            t += step;
        }
    }
    // seg and t still hold the state of the last segment, so this has to come straight after the
    // loop. Summed steps can round to slightly more than 1, hence the limit on t.
    if (open) {
        float xy[2];
        eval(&seg, xy, t > 1 ? 1 : t, 2);
        Put(o, size, at++, xy[0], xy[1]);
    }
    return at;
}

} // namespace

int p_getPolygonPoints(const PaintStroke* st, float** out, float s, int sampleLines) {
    if (!HasPoints(st) || !out) return 0;
    return SamplePolygon(static_cast<const float*>(st->dataPoints), st->dataPointsSize,
                         st->dataPointsCount, st->type, st->drawType, st->auxDrawType,
                         st->pointInterp, st->leftTangentDataPoints, st->rightTangentDataPoints,
                         out, s, sampleLines);
}

int p_getTextPoints(const float* contour, int count, float** out, float s) {
    if (!contour || count <= 0 || !out) return 0;
    // Draw type 2 keeps contours out of the 256-point cap, and an auxiliary type of 0 closes them.
    return SamplePolygon(contour, 2, count, STROKE_POLYGON, 2, 0, 0, nullptr, nullptr, out, s, 1);
}

void p_makePolygon(PaintStroke* st, float radius, float cx, float cy, int k) {
    if (!st || !st->dataPoints || st->dataPointsType != 0 || st->dataPointsCount < k || k < 2 ||
        k > 256)
        return;
    // Starting at -30, -45 or -54 degrees gives three, four and five corners a horizontal edge on
    // the low-y side. Other counts start with a corner on the +x side of the centre.
    float a = k == 3 ? -0.5235988f : k == 4 ? -0.7853982f : k == 5 ? -0.9424778f : 0.f;
    const float step = static_cast<float>(2 * M_PI / k);
    float* p = static_cast<float*>(st->dataPoints);
    for (int i = 0; i < k; i++) {
        p[i * 2] = std::cos(a) * radius + cx;
        p[i * 2 + 1] = std::sin(a) * radius + cy;
        a += step;
    }
}

int PaintPolygonPointsAllEquals(const float* p, int count) {
    // Points are compared with the first one only, so an empty list or a single point counts as
    // equal.
    if (count <= 0) return 1;
    for (int i = 1; i < count; i++)
        if (std::fabs(p[i * 2] - p[0]) >= 0.0001f || std::fabs(p[i * 2 + 1] - p[1]) >= 0.0001f)
            return 0;
    return 1;
}
