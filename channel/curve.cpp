// Parametric curves: records, bases, point editing, segment coefficients and evaluation.
#include "channel/curve.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// In all four tables the rows belong to the cubic, square, linear and constant terms and the
// columns to the control points g0 to g3. Here the linear term is g1 - g0 and the constant g0:
// from 2 to 6, halfway gives 4 * 0.5 + 2 = 4.
const float crvBasisLinear[4][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {-1, 1, 0, 0}, {1, 0, 0, 0}};
const float crvBasisBezier[4][4] = {{-1, 3, -3, 1}, {3, -6, 3, 0}, {-3, 3, 0, 0}, {1, 0, 0, 0}};
// The curve does not pass through its points: a segment starts at (g0 + 4 * g1 + g2) / 6.
const float crvBasisBspline[4][4] = {{-1.0f / 6, 0.5f, -0.5f, 1.0f / 6},
                                     {0.5f, -1, 0.5f, 0},
                                     {-0.5f, 0, 0.5f, 0},
                                     {1.0f / 6, 2.0f / 3, 1.0f / 6, 0}};
// A segment runs from g1 to g2; g0 and g3 just shape its ends.
const float crvBasisCatrom[4][4] = {
    {-0.5f, 1.5f, -1.5f, 0.5f}, {1, -2.5f, 2, -0.5f}, {-0.5f, 0, 0.5f, 0}, {0, 1, 0, 0}};

namespace {

// Zeroed memory means no points, no segments and no polyline, so a new curve can go straight to
// CrvKill. Four is the most components a point vector holds. MODIFING is set from the start, so
// points can be added without CrvEdit.
CrvRecord* begin(int type, int dimension, int closed) {
    if (dimension < 0 || dimension > 4) return nullptr;
    CrvRecord* c = static_cast<CrvRecord*>(calloc(1, sizeof(CrvRecord)));
    if (!c) return nullptr;
    c->type = type;
    c->dimension = dimension;
    c->closed = closed;
    c->mode = STEP;
    c->steps = 10;
    c->tolerance = 1.0f;
    c->flags = MODIFING | LINE_AS_EDGE;
    return c;
}

// The polyline is derived from the points and the subdivision settings, so whatever changes either
// must call this. Clearing the pointer keeps CrvKill from releasing it twice.
void dropPolyline(CrvRecord* c) {
    CrvCacheKill(c->polyline);
    c->polyline = nullptr;
}

bool chopping(const CrvRecord* c) {
    return (c->flags & CHOPPING) != 0;
}

// Also covers a null curve and a curve without points, so callers need no test of their own before
// it.
bool validPoint(const CrvRecord* c, int index) {
    return c && c->points && index >= 0 && index < c->npoints;
}

// Copies as many components as the curve has dimensions and leaves the rest of the target alone.
void copyVector(const CrvRecord* c, const float* from, float* to) {
    for (int i = 0; i < c->dimension; ++i)
        to[i] = from[i];
}

// Recounts, recomputes every segment and drops the polyline.
void rebuild(CrvRecord* c) {
    // The count comes first, since the recomputation loops over it.
    CrvNSegments(c);
    CrvSegUpdataAll(c);
    dropPolyline(c);
}

} // namespace

CrvRecord* CrvBeginOpen(int type, int dimension) {
    return begin(type, dimension, 0);
}
CrvRecord* CrvBeginClosed(int type, int dimension) {
    return begin(type, dimension, 1);
}

int CrvEnd(CrvRecord* curve) {
    if (!curve || !(curve->flags & MODIFING)) return 0;
    curve->flags &= ~MODIFING;
    return 1;
}

int CrvEdit(CrvRecord* curve) {
    if (!curve || chopping(curve)) return 0;
    curve->flags = MODIFING;
    return 1;
}

// The fourth components become 1 and stay so for curves of lower dimension, because later copies
// stop at the dimension. The kind matters to BEZLIN curves alone; CrvSegGeom ignores it for other
// types.
int CrvCptInit(CrvRecord* curve, CrvPointRecord* point) {
    if (!curve || !point) return 0;
    memset(point, 0, sizeof *point);
    point->kind = curve->type == BEZLIN ? SEG_LINEAR : SEG_BEZIER;
    point->position[3] = point->in[3] = point->out[3] = 1.0f;
    return 1;
}

// Inserts after the current point and makes the new one current, so repeated calls append. With
// three points and current 0, the new point lands at index 1 and the next at 2. Null vectors keep
// the values from CrvCptInit.
int CrvAddPt(CrvRecord* curve, int kind, const float* in, const float* position, const float* out) {
    if (!curve || !(curve->flags & MODIFING) || chopping(curve)) return 0;
    // An empty curve also has current 0, so without this case the first point would be aimed at
    // index 1.
    int at = curve->npoints == 0 ? 0 : curve->current + 1;
    if (at < 0 || at > curve->npoints) at = curve->npoints;
    // The result is held apart so that a failed allocation leaves the old points and the curve
    // unchanged.
    CrvPointRecord* grown = static_cast<CrvPointRecord*>(
        realloc(curve->points, sizeof(CrvPointRecord) * static_cast<size_t>(curve->npoints + 1)));
    if (!grown) return 0;
    curve->points = grown;
    memmove(&grown[at + 1], &grown[at],
            sizeof(CrvPointRecord) * static_cast<size_t>(curve->npoints - at));
    ++curve->npoints;
    curve->current = at;
    CrvPointRecord* p = &grown[at];
    CrvCptInit(curve, p);
    // Must precede CrvPtUpdate, which skips segments beyond the count.
    CrvNSegments(curve);
    dropPolyline(curve);
    p->kind = kind;
    if (in) copyVector(curve, in, p->in);
    if (position) copyVector(curve, position, p->position);
    if (out) copyVector(curve, out, p->out);
    // Updating the segments around the new point is enough: coefficients are stored in the point
    // records, so those of later segments moved along with memmove.
    CrvPtUpdate(curve, at);
    dropPolyline(curve);
    return 1;
}

int CrvAddLinPt(CrvRecord* curve, const float* position) {
    return CrvAddPt(curve, SEG_LINEAR, position, position, position);
}

// Null vectors keep what the point had. The point becomes current, so a following CrvAddPt inserts
// right after it.
int CrvCptEdit(CrvRecord* curve, int index, int kind, const float* in, const float* position,
               const float* out) {
    if (!validPoint(curve, index) || chopping(curve)) return 0;
    CrvPointRecord* p = &curve->points[index];
    p->kind = kind;
    if (in) copyVector(curve, in, p->in);
    if (position) copyVector(curve, position, p->position);
    if (out) copyVector(curve, out, p->out);
    curve->current = index;
    CrvPtUpdate(curve, index);
    dropPolyline(curve);
    return 1;
}

int CrvCptKill(CrvRecord* curve, int index) {
    // Refused while the polyline is read: removing would free it under the reader.
    if (!validPoint(curve, index) || chopping(curve)) return 0;
    int n = curve->npoints;
    memmove(&curve->points[index], &curve->points[index + 1],
            sizeof(CrvPointRecord) * static_cast<size_t>(n - index - 1));
    // Keeps the same point current where possible: with 5 points and current 3, removing index 1
    // gives current 2. If the current point itself goes, its follower takes over, or the previous
    // one when it was the last.
    int cur = curve->current;
    if (n == 1)
        cur = 0;
    else if (cur > index || (cur == index && index == n - 1))
        --cur;
    --curve->npoints;
    if (cur > curve->npoints - 1) cur = curve->npoints - 1;
    curve->current = cur < 0 ? 0 : cur;
    // Frees explicitly, since realloc to size zero has no dependable result. The null pointer is
    // what validPoint and CrvEval test for.
    if (curve->npoints == 0) {
        free(curve->points);
        curve->points = nullptr;
    } else {
        CrvPointRecord* shrunk = static_cast<CrvPointRecord*>(
            realloc(curve->points, sizeof(CrvPointRecord) * static_cast<size_t>(curve->npoints)));
        // A failed shrink does no harm: the old, larger block is still valid and stays in use.
        if (shrunk) curve->points = shrunk;
    }
    rebuild(curve);
    return 1;
}

namespace {
int setKind(CrvRecord* curve, int index, int kind) {
    if (!validPoint(curve, index) || chopping(curve)) return 0;
    // Nothing changes, so the cached polyline survives.
    if (curve->points[index].kind == kind) return 1;
    curve->points[index].kind = kind;
    CrvPtUpdate(curve, index);
    dropPolyline(curve);
    return 1;
}
} // namespace

int CrvSegSetLin(CrvRecord* curve, int index) {
    return setKind(curve, index, SEG_LINEAR);
}
int CrvSegSetBez(CrvRecord* curve, int index) {
    return setKind(curve, index, SEG_BEZIER);
}

// Moves the insertion place alone. No geometry depends on it, so it is allowed while the polyline
// is read.
int CrvSetCurPoint(CrvRecord* curve, int index) {
    if (!validPoint(curve, index)) return 0;
    curve->current = index;
    return 1;
}

int CrvGetPoint(const CrvRecord* curve, int index, int* kind, float* in, float* position,
                float* out) {
    if (!validPoint(curve, index)) return 0;
    const CrvPointRecord* p = &curve->points[index];
    if (kind) *kind = p->kind;
    if (in) copyVector(curve, p->in, in);
    if (position) copyVector(curve, p->position, position);
    if (out) copyVector(curve, p->out, out);
    return 1;
}

// The type decides both the segment count and the basis, so everything is recomputed: five open
// points make 4 Bezier segments but 2 spline segments.
int CrvChangeType(CrvRecord* curve, int type) {
    if (!curve || chopping(curve)) return 0;
    if (curve->type != type) {
        curve->type = type;
        rebuild(curve);
    }
    return 1;
}

int CrvOpen(CrvRecord* curve) {
    if (!curve || chopping(curve)) return 0;
    curve->closed = 0;
    rebuild(curve);
    return 1;
}

int CrvClose(CrvRecord* curve) {
    if (!curve || chopping(curve)) return 0;
    curve->closed = 1;
    rebuild(curve);
    return 1;
}

int CrvStep(CrvRecord* curve, int steps) {
    if (!curve || chopping(curve) || steps <= 0) return 0;
    curve->mode = STEP;
    curve->steps = steps;
    dropPolyline(curve);
    return 1;
}

int CrvAdaptive(CrvRecord* curve, float deviation) {
    // Written as a negated comparison so that NaN is refused along with zero and negative numbers.
    if (!curve || chopping(curve) || !(deviation > 0)) return 0;
    curve->mode = CHORD;
    curve->tolerance = deviation;
    dropPolyline(curve);
    return 1;
}

int CrvStride(CrvRecord* curve, float length, int skipping) {
    if (!curve || chopping(curve) || !(length > 0)) return 0;
    curve->mode = STRIDE;
    // Shares its field with the deviation of CrvAdaptive, so the mode tells which meaning the
    // number has.
    curve->tolerance = length;
    if (skipping == 0) curve->flags |= NO_SKIP_STRIDE;
    dropPolyline(curve);
    return 1;
}

// The flag concerns the polyline and not the coefficients, so the segments are not recomputed.
int CrvLinearSplined(CrvRecord* curve) {
    if (!curve || chopping(curve)) return 0;
    curve->flags &= ~LINE_AS_EDGE;
    dropPolyline(curve);
    return 1;
}

int CrvLinearStraight(CrvRecord* curve) {
    if (!curve || chopping(curve)) return 0;
    curve->flags |= LINE_AS_EDGE;
    dropPolyline(curve);
    return 1;
}

int CrvIsLinearSplined(const CrvRecord* curve) {
    return curve && !(curve->flags & LINE_AS_EDGE);
}

int CrvIsStrideSkipping(const CrvRecord* curve) {
    return curve && !(curve->flags & NO_SKIP_STRIDE);
}

// Bezier and linear segments join two neighbouring points, spline segments need four in a row.
// Closing wraps around, so each point starts a segment: 5 points give 5 closed, 4 open Bezier or 2
// open spline segments. An unknown type keeps the former count.
int CrvNSegments(CrvRecord* curve) {
    if (!curve) return 0;
    int n = curve->npoints;
    switch (curve->type) {
    case BEZLIN:
    case LINEAR:
    case BEZIER:
        curve->nsegments = n > 1 ? (curve->closed ? n : n - 1) : 0;
        break;
    case BSPLINE:
    case CATROM:
        curve->nsegments = n > 3 ? (curve->closed ? n : n - 3) : 0;
        break;
    default:
        break;
    }
    return curve->nsegments;
}

// Returns the number of the basis, 1 to 4, that goes with the points it hands out. For a segment
// out of range it returns the curve type and leaves the outputs untouched, so the return value
// alone does not prove success.
int CrvSegGeom(const CrvRecord* curve, int segment, float* g0, float* g1, float* g2, float* g3) {
    if (!curve) return 0;
    if (segment < 0 || segment >= curve->nsegments || curve->type > CATROM || curve->type < 0 ||
        !curve->points)
        return curve->type;
    int n = curve->npoints;
    const CrvPointRecord* p = curve->points;
    // The remainder takes the last segments of a closed curve back to the first points: with 4
    // points, segment 3 runs from point 3 to point 0.
    auto at = [&](int k) -> const CrvPointRecord& { return p[(segment + k) % n]; };
    const float* g[4] = {nullptr, nullptr, nullptr, nullptr};
    int basis;
    switch (curve->type) {
    case BEZLIN:
        // The kind of a segment's first point decides whether the segment is straight or curved.
        if (at(0).kind == SEG_BEZIER) {
            g[0] = at(0).position, g[1] = at(0).out, g[2] = at(1).in, g[3] = at(1).position;
            basis = 2;
        } else {
            g[0] = at(0).position, g[1] = at(1).position;
            basis = 1;
        }
        break;
    case LINEAR:
        g[0] = at(0).position, g[1] = at(1).position;
        basis = 1;
        break;
    case BEZIER:
        g[0] = at(0).position, g[1] = at(0).out, g[2] = at(1).in, g[3] = at(1).position;
        basis = 2;
        break;
    default:
        for (int k = 0; k < 4; ++k)
            g[k] = at(k).position;
        basis = curve->type;
        break;
    }
    float* outs[4] = {g0, g1, g2, g3};
    for (int k = 0; k < 4; ++k) {
        // Outputs may be null. Linear segments have no g2 and g3 and give zeros for them.
        if (!outs[k]) continue;
        for (int i = 0; i < curve->dimension; ++i)
            outs[k][i] = g[k] ? g[k][i] : 0.0f;
    }
    return basis;
}

// Stores the result in the record of the point that starts the segment. There are never more
// segments than points, so there is room for each.
int CrvSegUpdate(CrvRecord* curve, int segment) {
    if (!curve || segment < 0 || segment >= curve->nsegments) return 0;
    float g[4][4] = {};
    int basis = CrvSegGeom(curve, segment, g[0], g[1], g[2], g[3]);
    const float(*m)[4];
    switch (basis) {
    case 1:
        m = crvBasisLinear;
        break;
    case 2:
        m = crvBasisBezier;
        break;
    case 3:
        m = crvBasisBspline;
        break;
    case 4:
        m = crvBasisCatrom;
        break;
    default:
        return 1;
    }
    CrvPointRecord& p = curve->points[segment];
    // Multiplies basis by points once, so that CrvEval just evaluates a cubic. Bezier points 0, 1,
    // 2, 3 give the coefficients 0, 0, 3, 0, a steady run from 0 to 3.
    for (int i = 0; i < curve->dimension; ++i)
        for (int row = 0; row < 4; ++row)
            p.coeff[row][i] = m[row][0] * g[0][i] + m[row][1] * g[1][i] + m[row][2] * g[2][i] +
                              m[row][3] * g[3][i];
    auto dist = [&](const float* a, const float* b) {
        float s = 0;
        for (int i = 0; i < curve->dimension; ++i)
            s += (a[i] - b[i]) * (a[i] - b[i]);
        return std::sqrt(s);
    };
    // For curved segments this is the length of the control polygon, not of the curve: (0,0),
    // (0,10), (10,10), (10,0) gives 30.
    p.length =
        basis == 1 ? dist(g[0], g[1]) : dist(g[0], g[1]) + dist(g[1], g[2]) + dist(g[2], g[3]);
    return 1;
}

int CrvSegUpdataAll(CrvRecord* curve) {
    if (!curve) return 0;
    for (int s = 0; s < curve->nsegments; ++s)
        CrvSegUpdate(curve, s);
    return 1;
}

int CrvPtUpdate(CrvRecord* curve, int index) {
    if (!curve) return 0;
    if (curve->type < 0 || curve->type > CATROM) return 1;
    bool spline = curve->type == BSPLINE || curve->type == CATROM;
    // A spline segment s reads points s to s + 3, so a point affects segments index - 3 to index;
    // other types read two points. The extra spline segments come out with the same numbers.
    int from = spline ? index - 3 : index - 1;
    int to = spline ? index + 2 : index;
    int count = curve->nsegments;
    for (int s = from; s <= to; ++s) {
        int seg = s;
        if (curve->closed) {
            if (count == 0) break;
            // The remainder of a negative number is negative in C++, so the count is added once:
            // -1 with 5 segments gives 4.
            seg = ((s % count) + count) % count;
        } else if (s < 0 || s >= count) {
            continue;
        }
        CrvSegUpdate(curve, seg);
    }
    return 1;
}

// Copies stored coefficients, highest power first, and computes nothing. Null outputs are skipped.
int CrvSegCoeffs(const CrvRecord* curve, int segment, float* a, float* b, float* c, float* d) {
    if (!curve || segment < 0 || segment >= curve->nsegments) return 0;
    const CrvPointRecord& p = curve->points[segment];
    float* outs[4] = {a, b, c, d};
    for (int row = 0; row < 4; ++row)
        if (outs[row])
            for (int i = 0; i < curve->dimension; ++i)
                outs[row][i] = p.coeff[row][i];
    return 1;
}

int CrvEval(const CrvRecord* curve, float t, float* out) {
    if (!curve || !curve->points) return 0;
    int count = curve->nsegments;
    if (count <= 0) { // no segment: the only meaningful place is the first point
        copyVector(curve, curve->points[0].position, out);
        return 1;
    }
    // Each segment gets an equal share of t whatever its length: with 3 segments, t = 0.5 gives
    // 1.5, halfway through segment 1.
    float u = t * static_cast<float>(count);
    // Converting NaN or a huge float to int is undefined, so such input is replaced first. On an
    // open curve, NaN then evaluates to the end and a huge negative t to the start.
    if (!(std::fabs(u) < 1e9f)) u = u < 0 ? -1.0f : static_cast<float>(count); // NaN and beyond
    // floor, unlike truncation, keeps the fraction from going negative, so a closed curve also
    // wraps correctly for t below 0: with 4 segments, t = -0.25 is the start of segment 3.
    float whole = std::floor(u);
    float f = u - whole;
    int s = static_cast<int>(whole);
    if (curve->closed) {
        s = ((s % curve->npoints) + curve->npoints) % curve->npoints;
        if (s >= count) s = 0;
    } else if (s >= count) { // t = 1 (or beyond): the end of the last segment
        s = count - 1;
        f = 1;
    } else if (s < 0) {
        s = 0;
        f = 0;
    }
    const CrvPointRecord& p = curve->points[s];
    // Nested multiplication evaluates the cubic without computing powers of f.
    for (int i = 0; i < curve->dimension; ++i)
        out[i] = ((p.coeff[0][i] * f + p.coeff[1][i]) * f + p.coeff[2][i]) * f + p.coeff[3][i];
    return 1;
}

// Releases what the curve owns before the record itself, since both pointers are read from it.
void CrvKill(CrvRecord* curve) {
    if (!curve) return;
    CrvCacheKill(curve->polyline);
    free(curve->points);
    free(curve);
}
