// Curve tessellation by forward differences (fixed steps, stride length along the curve, or
// adaptive within a chord deviation), the polyline kept in the curve, and its reading.
#include "channel/curve.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The cap also ends refinement when the squared tolerance underflows to 0, since a distance of 0
// then still counts as too large.
constexpr int CRV_MAX_LEVEL = 10; // adaptive refinement stops here (3^10 + 1 steps a segment)

using Pt = std::array<float, 4>;

// Collects points as tightly packed floats, dim per point, the layout of CrvCacheRecord, so that
// CrvCache can copy them in one block.
struct Builder {
    int dim;
    std::vector<float> pts;
    void emit(const float* p) { pts.insert(pts.end(), p, p + dim); }
    // Dimension 0 is allowed and counts as no points instead of dividing by zero.
    int count() const { return dim ? static_cast<int>(pts.size()) / dim : 0; }
};

// Tells whether a segment is drawn as a bare edge between its control points. This applies to
// BEZLIN curves only; LINEAR curves drawn as edges are handled as a whole in CrvCache.
bool straight(const CrvRecord* c, int s) {
    return (c->flags & LINE_AS_EDGE) && c->type == BEZLIN && c->points[s].kind != SEG_BEZIER;
}

// Forward differences for n steps of a segment.
struct Fwd {
    Pt p{}, d1{}, d2{}, d3{};
    int dim;
    Fwd(const CrvRecord* c, int s, int n) : dim(c->dimension) {
        CrvSegFwdDiffs(c, s, n, p.data(), d1.data(), d2.data(), d3.data());
    }
    // Moves one step along the cubic with additions only. The order matters: each value must take
    // the next difference before that one is itself advanced.
    void step() {
        for (int i = 0; i < dim; ++i) {
            p[i] += d1[i];
            d1[i] += d2[i];
            d2[i] += d3[i];
        }
    }
};

// A point as a 3D position: divided by its weight at dimension 4 (a weight of 0 is taken as 1).
std::array<float, 3> spatial(const float* p, int dim) {
    std::array<float, 3> r{0, 0, 0};
    if (dim == 4) {
        float w = p[3] != 0 ? p[3] : 1.0f;
        for (int i = 0; i < 3; ++i)
            r[i] = p[i] / w;
    } else {
        for (int i = 0; i < dim && i < 3; ++i)
            r[i] = p[i];
    }
    return r;
}

// Measures in space, after division by the weight, so that strides on weighted curves follow the
// visible length.
float distance(const float* a, const float* b, int dim) {
    auto x = spatial(a, dim), y = spatial(b, dim);
    float s = 0;
    for (int i = 0; i < 3; ++i)
        s += (x[i] - y[i]) * (x[i] - y[i]);
    return std::sqrt(s);
}

// Squared distance of q from the line through p and a (from p itself when p and a coincide).
float lineDistance2(const float* p, const float* q, const float* a, int dim) {
    // Points with one component all lie on one line.
    if (dim <= 1) return 0;
    auto P = spatial(p, dim), Q = spatial(q, dim), A = spatial(a, dim);
    float u[3], v[3];
    for (int i = 0; i < 3; ++i) {
        u[i] = A[i] - P[i];
        v[i] = Q[i] - P[i];
    }
    float uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
    float vv = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    if (uu == 0) return vv;
    float uv = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
    // Pythagoras: the squared length of q - p less its part along the line. For p = (0,0), a =
    // (4,0), q = (1,2) this is 5 - 4 * 4 / 16 = 4, a distance of 2. Rounding can push the
    // difference slightly below zero, hence the floor.
    return std::max(0.0f, vv - uv * uv / uu);
}

// The index wraps so that the segment after the last point of a closed curve ends at point 0.
// There must be at least one point.
const float* pointPos(const CrvRecord* c, int i) {
    return c->points[i % c->npoints].position;
}

// The curve's last point: the next control point after a straight last segment, else the
// end of the last segment's cubic.
void emitLast(const CrvRecord* c, Builder& b, bool lastStraight, const Pt& end) {
    if (lastStraight)
        b.emit(pointPos(c, c->nsegments));
    else
        b.emit(end.data());
}

void controlPolygon(const CrvRecord* c, Builder& b) {
    for (int s = 0; s < c->nsegments; ++s)
        b.emit(c->points[s].position);
    b.emit(pointPos(c, c->nsegments));
}

// Each curved segment emits its start and inner points but not its end, which is the start of the
// next one. Joints thus appear once, and three segments of 10 steps give 30 points plus the one
// from emitLast.
void stepTessellation(const CrvRecord* c, Builder& b, bool edges) {
    int n = c->steps > 0 ? c->steps : 1;
    bool lastStraight = false;
    Pt end{};
    for (int s = 0; s < c->nsegments; ++s) {
        lastStraight = edges && straight(c, s);
        if (lastStraight) {
            b.emit(c->points[s].position);
            continue;
        }
        Fwd f(c, s, n);
        for (int k = 0; k < n; ++k) {
            b.emit(f.p.data());
            f.step();
        }
        // Kept in case this is the last segment, whose end no later segment emits.
        end = f.p;
    }
    emitLast(c, b, lastStraight, end);
}

// Walks the curve in short steps and emits a point each time the length since the last emitted one
// reaches the stride. prev is the last position walked to and W the length since the last stride
// point; both carry over from one curved segment to the next, so strides run across joints.
void strideTessellation(const CrvRecord* c, Builder& b) {
    int dim = c->dimension;
    // In this mode the tolerance field holds the stride length; in CHORD mode it holds the allowed
    // deviation.
    float S = c->tolerance;
    bool noSkip = (c->flags & NO_SKIP_STRIDE) != 0;
    Pt prev{};
    CrvEval(c, 0, prev.data());
    b.emit(prev.data());
    float W = 0;
    int count = c->nsegments;
    for (int s = 0; s < count; ++s) {
        if (straight(c, s)) {
            // The start of segment 0 has already been emitted above. Elsewhere the corner is
            // emitted and the walked length starts again from it.
            if (s > 0) {
                b.emit(c->points[s].position);
                W = 0;
            }
            const float* end = pointPos(c, s + 1);
            bool nextStraight = (s + 1 < count && straight(c, s + 1)) ||
                                (c->closed && s + 1 == count && straight(c, 0));
            // A straight segment that follows emits this corner as its own start, so without
            // NO_SKIP_STRIDE it is left to that segment.
            if (noSkip || !nextStraight) b.emit(end);
            std::copy(end, end + dim, prev.begin());
            continue;
        }
        // Capped: a huge segment (or a tiny stride) must not ask for billions of steps.
        double steps = static_cast<double>(c->points[s].length) * 10.0 / S;
        // About ten steps per stride, measured on the control polygon: a length of 30 and a stride
        // of 3 give 100 steps. Very short segments still get one step.
        int k = static_cast<int>(std::clamp(steps, 1.0, 1e6));
        Fwd f(c, s, k);
        // Without skipping, each curved segment contributes its start even if no stride ends
        // there. W is not reset, so the spacing carries on, and segment 0 has its start twice.
        if (noSkip) {
            b.emit(f.p.data());
            prev = f.p;
        }
        for (int i = 0; i < k; ++i) {
            f.step();
            // Every point where the walked length reaches the stride is emitted; what is left
            // of the step counts toward the next stride.
            float d = distance(prev.data(), f.p.data(), dim);
            float used = 0;
            // With S = 3, W = 2.9 and d = 0.3, a point is emitted 0.1 into the step and 0.2 is
            // carried on. W never exceeds S between steps, so a step of length 0 does not enter
            // the loop and d is not 0 in the division.
            while (W + (d - used) > S) {
                used += S - W;
                Pt e{};
                for (int j = 0; j < dim; ++j)
                    e[j] = prev[j] + (f.p[j] - prev[j]) * (used / d);
                b.emit(e.data());
                W = 0;
            }
            W += d - used;
            prev = f.p;
        }
    }
    // The end is emitted whatever length is left over. One step of full size gives a + b + c + d
    // directly, without the rounding gathered over many small steps.
    if (count > 0 && !straight(c, count - 1)) {
        Fwd f(c, count - 1, 1);
        f.step();
        b.emit(f.p.data());
    }
}

// Halves or doubles the step as the curvature demands. P is the last emitted point, N the one a
// step ahead and A the one two steps ahead; N's distance from the line P-A stands for the chord
// error. m counts the steps left in the segment at the current size. Returns the largest accepted
// distance.
float adaptiveTessellation(const CrvRecord* c, Builder& b) {
    int dim = c->dimension;
    // Distances are compared squared, so only the final result needs a root.
    float T2 = c->tolerance * c->tolerance;
    float worst = 0;
    // Carried from segment to segment, so that the next one starts near the fineness the last one
    // needed.
    int level = 0;
    bool lastStraight = false;
    Pt end{};
    auto add = [dim](const Pt& x, const Pt& y, float s) {
        Pt r{};
        for (int i = 0; i < dim; ++i)
            r[i] = x[i] + s * y[i];
        return r;
    };
    for (int s = 0; s < c->nsegments; ++s) {
        lastStraight = straight(c, s);
        if (lastStraight) {
            b.emit(c->points[s].position);
            continue;
        }
        // The small addend keeps a pow result just under a whole number from being cut down by
        // one. Level 0 gives 2 steps, the fewest for which A still lies within the segment.
        int m = static_cast<int>(std::pow(3.0, level) + 1 + 0.001);
        Fwd f(c, s, m);
        Pt P = f.p, N = add(f.p, f.d1, 1), A = add(add(f.p, f.d1, 2), f.d2, 1);
        b.emit(P.data());
        while (m > 1) {
            float delta = lineDistance2(P.data(), N.data(), A.data(), dim);
            if (delta >= T2 && level < CRV_MAX_LEVEL) {
                // Differences for half the step size, computed from the present ones without going
                // back to the coefficients. The position does not change, so the old N is now two
                // steps ahead and becomes A, and the steps left double.
                for (int i = 0; i < dim; ++i) {
                    f.d1[i] = f.d1[i] / 2 - f.d2[i] / 8 + f.d3[i] / 16;
                    f.d2[i] = f.d2[i] / 4 - f.d3[i] / 8;
                    f.d3[i] = f.d3[i] / 8;
                }
                A = N;
                N = add(f.p, f.d1, 1);
                ++level;
                m *= 2;
                continue;
            }
            // Only accepted distances count. At the level cap this can be more than the tolerance,
            // and the returned deviation then shows it.
            worst = std::max(worst, delta);
            // Tries a step twice as long. The steps left must be even, or doubled steps would
            // overshoot the segment's end.
            if (level > 0 && m % 2 == 0) {
                Pt d1c{}, d2c{}, d3c{};
                for (int i = 0; i < dim; ++i) {
                    d1c[i] = 2 * f.d1[i] + f.d2[i];
                    d2c[i] = 4 * f.d2[i] + 4 * f.d3[i];
                    d3c[i] = 8 * f.d3[i];
                }
                Pt Ac = add(add(f.p, d1c, 2), d2c, 1);
                // The doubled step is taken only if the test above will accept it on the next
                // pass, where these same three points are compared. Strict here and not strict
                // there, the two tests cannot undo each other endlessly.
                if (lineDistance2(P.data(), A.data(), Ac.data(), dim) < T2) {
                    f.d1 = d1c;
                    f.d2 = d2c;
                    f.d3 = d3c;
                    N = A;
                    A = Ac;
                    --level;
                    m /= 2;
                    continue;
                }
            }
            b.emit(N.data());
            f.step();
            --m;
            P = N;
            N = A;
            A = add(add(f.p, f.d1, 2), f.d2, 1);
        }
        // One step is left, with no second point ahead to test against. It leads to the segment's
        // end, which the next segment or emitLast emits.
        f.step();
        end = f.p;
    }
    emitLast(c, b, lastStraight, end);
    return std::sqrt(worst);
}

} // namespace

// Turns the cubic into a start value and three differences for n equal steps. For t^3 and n = 2
// they are 0, 0.125, 0.75 and 0.75; stepping gives 0.125 and then 1, the exact values at 0.5 and
// 1. Fails without touching the outputs if the segment does not exist or n is not positive.
int CrvSegFwdDiffs(const CrvRecord* curve, int segment, int n, float* p, float* d1, float* d2,
                   float* d3) {
    if (!curve || segment < 0 || segment >= curve->nsegments || n <= 0) return 0;
    const CrvPointRecord& pt = curve->points[segment];
    float h = 1.0f / static_cast<float>(n);
    float h2 = h * h, h3 = h2 * h;
    for (int i = 0; i < curve->dimension; ++i) {
        float a = pt.coeff[0][i], b = pt.coeff[1][i], c = pt.coeff[2][i], d = pt.coeff[3][i];
        p[i] = d;
        d1[i] = a * h3 + b * h2 + c * h;
        d2[i] = 6 * a * h3 + 2 * b * h2;
        d3[i] = 6 * a * h3;
    }
    return 1;
}

// Returns a zeroed record that the caller frees with CrvCacheKill, or null on a negative size or
// failed allocation. A size of zero is valid and leaves points null.
CrvCacheRecord* CrvCacheMake(int dimension, int count) {
    if (dimension < 0 || count < 0) return nullptr;
    CrvCacheRecord* r = static_cast<CrvCacheRecord*>(calloc(1, sizeof(CrvCacheRecord)));
    if (!r) return nullptr;
    r->dimension = dimension;
    r->count = count;
    r->deviation = -1;
    size_t floats = static_cast<size_t>(dimension) * static_cast<size_t>(count);
    if (floats) {
        r->points = static_cast<float*>(calloc(floats, sizeof(float)));
        if (!r->points) {
            free(r);
            return nullptr;
        }
    }
    r->cursor = r->points;
    return r;
}

void CrvCacheKill(CrvCacheRecord* polyline) {
    if (!polyline) return;
    free(polyline->points);
    free(polyline);
}

CrvCacheRecord* CrvCacheCopy(const CrvCacheRecord* polyline) {
    if (!polyline) return nullptr;
    CrvCacheRecord* r = CrvCacheMake(polyline->dimension, polyline->count);
    if (!r) return nullptr;
    if (r->points)
        memcpy(r->points, polyline->points,
               sizeof(float) * static_cast<size_t>(polyline->dimension * polyline->count));
    r->readIndex = polyline->readIndex;
    // The cursor is moved to the same offset in the new array, so the copy resumes reading where
    // the source stood and does not point into the source's memory.
    r->cursor = r->points ? r->points + (polyline->cursor - polyline->points) : nullptr;
    r->deviation = polyline->deviation;
    return r;
}

int CrvCacheBegin(CrvCacheRecord* polyline) {
    if (!polyline) return 0;
    polyline->readIndex = 0;
    polyline->cursor = polyline->points;
    return polyline->count;
}

// Delivers the next point and returns 0 once all are read. The read index decides the position;
// the cursor is only kept in line with it.
int CrvCachePt(CrvCacheRecord* polyline, float* out) {
    if (!polyline || polyline->readIndex >= polyline->count) return 0;
    // At most four components are copied, so a buffer of four floats is enough, while the advance
    // still uses the full dimension.
    int n = std::min(polyline->dimension, 4);
    const float* p = polyline->points + static_cast<size_t>(polyline->readIndex) *
                                            static_cast<size_t>(polyline->dimension);
    for (int i = 0; i < n; ++i)
        out[i] = p[i];
    ++polyline->readIndex;
    polyline->cursor = polyline->points + static_cast<size_t>(polyline->readIndex) *
                                              static_cast<size_t>(polyline->dimension);
    return 1;
}

int CrvCacheEnd(const CrvCacheRecord* polyline) {
    return polyline != nullptr;
}

// Returns a polyline the caller owns and leaves the curve unchanged; keeping the result in the
// curve is up to CrvPolyBegin.
CrvCacheRecord* CrvCache(const CrvRecord* curve) {
    if (!curve || curve->nsegments <= 0 || !curve->points) return nullptr;
    // A kept polyline is trusted to match the curve, so whatever changes points, type or mode has
    // to drop it. The copy is rewound because the original may be in the middle of a reading.
    if (curve->polyline) {
        CrvCacheRecord* copy = CrvCacheCopy(curve->polyline);
        CrvCacheBegin(copy);
        return copy;
    }
    Builder b{curve->dimension, {}};
    float deviation = -1;
    // Checked before the mode, because straight edges need no subdivision whatever mode is set.
    if ((curve->flags & LINE_AS_EDGE) && curve->type == LINEAR) {
        controlPolygon(curve, b);
        deviation = 0;
    } else if (curve->mode == STRIDE) {
        strideTessellation(curve, b);
    } else if (curve->mode == CHORD) {
        deviation = adaptiveTessellation(curve, b);
    } else {
        stepTessellation(curve, b,
                         curve->mode == STEP && (curve->flags & LINE_AS_EDGE) &&
                             curve->type == BEZLIN);
    }
    CrvCacheRecord* r = CrvCacheMake(curve->dimension, b.count());
    if (!r) return nullptr;
    if (!b.pts.empty()) memcpy(r->points, b.pts.data(), sizeof(float) * b.pts.size());
    r->deviation = deviation;
    return r;
}

// Tessellates only if no polyline is kept, then locks the curve and rewinds. The lock is set last,
// so a failed begin needs no CrvPolyEnd.
int CrvPolyBegin(CrvRecord* curve) {
    if (!curve || curve->nsegments <= 0) return 0;
    if (!curve->polyline) {
        curve->polyline = CrvCache(curve);
        if (!curve->polyline) return 0;
    }
    curve->flags |= CHOPPING;
    return CrvCacheBegin(curve->polyline);
}

int CrvPolyPt(CrvRecord* curve, float* out) {
    return curve ? CrvCachePt(curve->polyline, out) : 0;
}

// Only lifts the lock. The polyline stays for the next reading and for CrvDeviation.
int CrvPolyEnd(CrvRecord* curve) {
    if (!curve || !(curve->flags & CHOPPING)) return 0;
    curve->flags &= ~CHOPPING;
    return 1;
}

// Does not tessellate: the result is -1 until a reading has made the polyline.
float CrvDeviation(const CrvRecord* curve) {
    return curve && curve->polyline ? curve->polyline->deviation : -1.0f;
}

int CrvDrawPts(const CrvRecord* curve, void (*function)(const float*, int, void*), void* data) {
    if (!curve || !function) return 0;
    for (int i = 0; i < curve->npoints; ++i)
        function(curve->points[i].position, i, data);
    return 1;
}

int CrvDrawTans(const CrvRecord* curve,
                void (*function)(const float*, const float*, const float*, int, void*),
                void* data) {
    if (!curve || !function || (curve->type != BEZIER && curve->type != BEZLIN)) return 0;
    int n = curve->npoints;
    for (int i = 0; i < n; ++i) {
        const CrvPointRecord& p = curve->points[i];
        // On a BEZLIN curve a point has handles to show if the segment starting at it or the one
        // ending at it is a Bezier. With only segment 1 a Bezier these are points 1 and 2. The
        // segment ending at point 0 is the last one, and exists only on a closed curve.
        bool handles = curve->type == BEZIER || p.kind == SEG_BEZIER ||
                       (i == 0 ? curve->closed && curve->points[n - 1].kind == SEG_BEZIER
                               : curve->points[i - 1].kind == SEG_BEZIER);
        if (handles) function(p.in, p.position, p.out, i, data);
    }
    return 1;
}
