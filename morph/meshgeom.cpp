// Spline and patch parameter geometry.
#include "morph/meshgeom.h"

#include <cmath>

void MeshEvalSpline(float tf, const MeshSplineRecord* s, float out[3]) {
    if (!s || !s->BgnVertex || !s->EndVertex || !s->BgnTangent || !s->EndTangent) return;
    double t = tf < 0 ? 0.0 : tf > 1 ? 1.0 : tf;
    if (std::isnan(tf)) t = 0;
    const float* p0 = s->BgnVertex->Point;
    const float* t0 = s->BgnTangent->Point;
    const float* t1 = s->EndTangent->Point;
    const float* p1 = s->EndVertex->Point;
    double u = 1 - t;
    double b0 = u * u * u, b1 = 3 * t * u * u, b2 = 3 * t * t * u, b3 = t * t * t;
    for (int i = 0; i < 2; i++)
        out[i] = static_cast<float>(b0 * p0[i] + b1 * t0[i] + b2 * t1[i] + b3 * p1[i]);
    out[2] = static_cast<float>(p0[2] + t * (static_cast<double>(p1[2]) - p0[2]));
}

float MeshNearestSplineParam(const MeshSplineRecord* s, const float point[2]) {
    if (!s || !s->BgnVertex || !s->EndVertex || !s->BgnTangent || !s->EndTangent) return 0;
    const float h = 0.001f, h2 = h * h, h3 = h2 * h;
    float p[2], d1[2], d2[2], d3[2];
    for (int i = 0; i < 2; i++) {
        float P0 = s->BgnVertex->Point[i], T0 = s->BgnTangent->Point[i];
        float T1 = s->EndTangent->Point[i], P1 = s->EndVertex->Point[i];
        float a = P1 - P0 + 3 * T0 - 3 * T1;
        float b = 3 * P0 - 6 * T0 + 3 * T1;
        float c = 3 * T0 - 3 * P0;
        p[i] = P0;
        d1[i] = a * h3 + b * h2 + c * h;
        d2[i] = 6 * a * h3 + 2 * b * h2;
        d3[i] = 6 * a * h3;
    }
    auto distance = [&] {
        float dx = p[0] - point[0], dy = p[1] - point[1];
        return dx * dx + dy * dy;
    };
    float before = distance();
    float result = 0;
    for (int k = 1; k <= 1000; k++) {
        for (int i = 0; i < 2; i++) {
            p[i] += d1[i];
            d1[i] += d2[i];
            d2[i] += d3[i];
        }
        float now = distance();
        if (!(now < before)) break;
        result = 0.001f * static_cast<float>(k);
        before = now;
    }
    return result;
}

void MeshEvalEdge(float u, const MeshEdgeRecord* edge, int tag, float out[3]) {
    if (!edge) return;
    u = u < 0 ? 0 : u > 1 ? 1 : u;
    for (const MeshEdgeSplineNode* n = edge->splines; n; n = n->next) {
        const MeshSplineSide& side = *MeshTagSide(const_cast<MeshSplineRecord*>(n->spline), tag);
        if (u - side.t0 >= -0.0001f && u - side.t1 <= 0.0001f) {
            float width = side.t1 - side.t0;
            MeshEvalSpline(width != 0 ? (u - side.t0) / width : 0, n->spline, out);
            return;
        }
    }
    MeshReport("Can not find spline");
}

void MeshEvalSideChain(float u, const MeshVertexRecord* first, const MeshVertexRecord* last,
                       int tag, float out[3]) {
    u = u < 0 ? 0 : u > 1 ? 1 : u;
    int direction = tag == 0 || tag == 1 ? MeshUp : MeshRight;
    const MeshVertexRecord* v = first;
    // A chain is never longer than the mesh has splines; a damaged one must not loop.
    long steps = first && first->mesh ? first->mesh->splines.count + 1 : 1;
    for (; steps > 0; steps--) {
        if (!v || v == last) break;
        const MeshSplineRecord* s = v->Spline[direction];
        if (!s) break;
        // The last spline of the chain also takes u at its end, so the side's far corner
        // (u = 1) is found.
        if (u < s->span[1] || s->EndVertex == last) {
            float width = s->span[1] - s->span[0];
            MeshEvalSpline(width != 0 ? (u - s->span[0]) / width : 0, s, out);
            return;
        }
        v = s->EndVertex;
    }
    MeshReport("Can not find spline");
}

void MeshSideSpan(const MeshPatchRecord* p, int tag, float* a, float* b) {
    static const int corners[4][2] = {{0, 3}, {1, 2}, {0, 1}, {3, 2}};
    if (tag < 0 || tag > 3) return;
    int axis = tag < 2 ? 1 : 0; // t along the vertical sides, s along the horizontal ones
    *a = p->CornerParam[corners[tag][0]][axis];
    *b = p->CornerParam[corners[tag][1]][axis];
}

namespace {

void Divide(MeshPatchMapQuadratic& q) {
    if (std::fabs(q.A) > 0.0001f) {
        float a2 = 2 * q.A;
        q.B2A0 = q.B0 / a2;
        q.B2Ax = q.Bx / a2;
        q.B2Ay = q.By / a2;
        q.CA0 = q.C0 / q.A;
        q.CAx = q.Cx / q.A;
        q.CAy = q.Cy / q.A;
    }
}

// Both roots of one quadratic at the point; the first is the usual choice (the smaller root
// unless it is negative).
int Roots(const MeshPatchMapQuadratic& q, float x, float y, float root[2]) {
    if (std::fabs(q.A) <= 0.0001f) {
        float B = q.B0 + q.Bx * x + q.By * y;
        float C = q.C0 + q.Cx * x + q.Cy * y;
        root[0] = -C / B;
        return 1;
    }
    float g = -(q.B2A0 + q.B2Ax * x + q.B2Ay * y);
    float ca = q.CA0 + q.CAx * x + q.CAy * y;
    // Well outside the patch the discriminant turns negative: take it as 0 rather than give
    // a NaN, so the point found is defined (outside the unit square).
    float discriminant = g * g - ca;
    float r = std::sqrt(discriminant > 0 ? discriminant : 0.f);
    root[0] = g - r < 0 ? g + r : g - r;
    root[1] = g - r < 0 ? g - r : g + r;
    return 2;
}

// How far the bilinear map of (s, t) lands from the point (squared).
double Miss(const MeshPatchMap& m, double s, double t, const float p[2]) {
    double d = 0;
    for (int i = 0; i < 2; i++) {
        double v = (1 - s) * (1 - t) * m.corner[0][i] + s * (1 - t) * m.corner[1][i] +
                   s * t * m.corner[2][i] + (1 - s) * t * m.corner[3][i] - p[i];
        d += v * v;
    }
    return d;
}

} // namespace

void MeshPatchMapSetup(const float c[4][2], MeshPatchMap* map) {
    float x0 = c[0][0], y0 = c[0][1], x1 = c[1][0], y1 = c[1][1];
    float x2 = c[2][0], y2 = c[2][1], x3 = c[3][0], y3 = c[3][1];
    float ex = x0 - x1 + x2 - x3, ey = y0 - y1 + y2 - y3;
    *map = {};
    MeshPatchMapQuadratic& s = map->q[0];
    s.A = -ex * (y1 - y0) + ey * (x1 - x0);
    s.B0 = (y1 - y0) * (x0 - x3) + (y3 - y0) * (x1 - x0) + ey * x0 - ex * y0;
    s.Bx = -ey;
    s.By = ex;
    s.C0 = y3 * x0 - y0 * x3;
    s.Cx = -(y3 - y0);
    s.Cy = -(x0 - x3);
    MeshPatchMapQuadratic& t = map->q[1];
    t.A = -ex * (y3 - y0) + ey * (x3 - x0);
    t.B0 = (y3 - y0) * (x0 - x1) + (y1 - y0) * (x3 - x0) + ey * x0 - ex * y0;
    t.Bx = -ey;
    t.By = ex;
    t.C0 = y1 * x0 - y0 * x1;
    t.Cx = -(y1 - y0);
    t.Cy = -(x0 - x1);
    Divide(s);
    Divide(t);
    for (int i = 0; i < 4; i++)
        map->corner[i][0] = c[i][0], map->corner[i][1] = c[i][1];
}

void MeshPatchMapInvert(const float p[2], const MeshPatchMap* map, float st[2]) {
    float s[2], t[2];
    int ns = Roots(map->q[0], p[0], p[1], s);
    int nt = Roots(map->q[1], p[0], p[1], t);
    // A bilinear map takes two points of the (s, t) plane to each point, and the usual roots
    // of the two quadratics need not belong to the same one: of the pairs that map back to
    // the point, the one in (or nearest) the patch is taken, the usual pair on a tie.
    double extent = 0;
    for (int i = 1; i < 4; i++)
        for (int k = 0; k < 2; k++)
            extent = std::fmax(extent, std::fabs(map->corner[i][k] - map->corner[0][k]));
    double miss[2][2], least = HUGE_VAL;
    for (int i = 0; i < ns; i++)
        for (int j = 0; j < nt; j++)
            least = std::fmin(least, miss[i][j] = Miss(*map, s[i], t[j], p));
    auto outside = [](double v) { return v < 0 ? -v : v > 1 ? v - 1 : 0; };
    double nearest = HUGE_VAL;
    for (int i = 0; i < ns; i++)
        for (int j = 0; j < nt; j++) {
            if (miss[i][j] > least + 1e-6 * extent * extent) continue;
            double away = outside(s[i]) + outside(t[j]);
            if (away < nearest - 1e-6) {
                nearest = away;
                st[0] = s[i];
                st[1] = t[j];
            }
        }
}
