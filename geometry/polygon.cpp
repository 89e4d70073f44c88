// The polygon record and its operations, the planar predicates and the leveled diagnostics.
#include "geometry/polygon.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Builds, copies, cleans and measures the index-list record of one face, and adds two planar line
// predicates and a diagnostic printer gated by this level. A record starts in gePolygonCreate with
// its lists zeroed; once vi is filled, gePolygonSetOutNvert has to run, because the normal and the
// concavity test use the first outNvert entries as vertex indices. The clean-up shortens the lists
// in place, sets the outline again and shares one scratch buffer among all its calls.
int debug_print_level = -1;

int geDebugPrint(int level, const char* format, ...) {
    if (level >= 0 && level > debug_print_level) return 0;
    va_list args;
    va_start(args, format);
    int n = vfprintf(stderr, format, args);
    va_end(args);
    return n < 0 ? 0 : n;
}

PolygonRecord* gePolygonCreate(int n) {
    if (n <= 2) {
        fprintf(stderr, "gePolygonCreate: nvert %d < 3\n", n);
        return nullptr;
    }
    if (n > GE_MAX_LIST) return nullptr;
    // The record and its three fixed lists in one block: a finished polyhedron makes a polygon
    // per convex piece, and four allocations each cost more than the cutting.
    size_t lists = sizeof(int32_t) * static_cast<size_t>(n);
    // calloc leaves uvi null and the remaining flags 0, which gePolygonCreateUvlist and
    // gePolygonDispose rely on. For n = 5 each list takes 20 bytes, with ei starting 5 entries and
    // ni 10 entries after vi.
    auto* p = static_cast<PolygonRecord*>(calloc(1, sizeof(PolygonRecord) + 3 * lists));
    if (!p) return nullptr;
    auto* first = reinterpret_cast<int32_t*>(p + 1);
    p->vi = first;
    p->ei = first + n;
    p->ni = first + 2 * n;
    p->nvert = p->outNvert = n;
    p->material = -1;
    p->concave = 1;
    return p;
}

int gePolygonCreateUvlist(PolygonRecord* polygon) {
    if (polygon->uvi) return 1;
    polygon->uvi =
        static_cast<int32_t*>(calloc(static_cast<size_t>(polygon->nvert), sizeof(int32_t)));
    return polygon->uvi ? 1 : 0;
}

void gePolygonDispose(PolygonRecord* polygon) {
    if (!polygon) return;
    free(polygon->uvi); // vi, ei and ni live in the record's block
    free(polygon);
}

void gePolygonSetOutNvert(PolygonRecord* polygon) {
    if (!polygon) return;
    // Stands when there is no negative entry; {0, 1, 2, 3, -1, 4, 5, 6} gives 4, and a leading
    // separator gives 0.
    polygon->outNvert = polygon->nvert;
    for (int k = 0; k < polygon->nvert; ++k)
        if (polygon->vi[k] < 0) {
            polygon->outNvert = k;
            break;
        }
}

PolygonRecord* gePolygonCopy(const PolygonRecord* polygon) {
    if (!polygon) return nullptr;
    // gePolygonCreate also refuses a source that the clean-up cut below three entries, so such a
    // record cannot be copied.
    PolygonRecord* c = gePolygonCreate(polygon->nvert);
    if (!c) return nullptr;
    size_t bytes = sizeof(int32_t) * static_cast<size_t>(polygon->nvert);
    memcpy(c->vi, polygon->vi, bytes);
    memcpy(c->ni, polygon->ni, bytes);
    memcpy(c->ei, polygon->ei, bytes);
    if (polygon->uvi) {
        if (!gePolygonCreateUvlist(c)) {
            gePolygonDispose(c);
            return nullptr;
        }
        memcpy(c->uvi, polygon->uvi, bytes);
    }
    c->outNvert = polygon->outNvert;
    memcpy(c->normal, polygon->normal, sizeof c->normal);
    c->material = polygon->material;
    c->concave = polygon->concave;
    c->hasNormals = polygon->hasNormals;
    c->normalValid = polygon->normalValid;
    return c;
}

void gePolygonCompNormal(PolygonRecord* polygon, const geVec3* vertices) {
    // Newell's sums over the outline; half the Newell normal, unit when not tiny.
    int m = polygon->outNvert;
    float sx = 0, sy = 0, sz = 0;
    // The modulus closes the outline from its last vertex to the first. A counter-clockwise square
    // of side 2 in the xy plane, starting at the origin, sums sx to -8, giving z = 4, its area,
    // which the division turns into 1.
    for (int k = 0; k < m; ++k) {
        const float* a = vertices[polygon->vi[k]];
        const float* b = vertices[polygon->vi[(k + 1) % m]];
        sx += (a[1] + b[1]) * (b[0] - a[0]);
        sy += (a[2] + b[2]) * (b[0] - a[0]);
        sz += (a[2] + b[2]) * (b[1] - a[1]);
    }
    float n[3] = {-0.5f * sz, 0.5f * sy, -0.5f * sx};
    float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (len > 0.0001f)
        for (float& c : n)
            c /= len;
    memcpy(polygon->normal, n, sizeof n);
    polygon->normalValid = 1;
}

int gePolygonChkConcave(const PolygonRecord* polygon, const geVec3* vertices) {
    if (polygon->nvert != polygon->outNvert) {
        geDebugPrint(2, "gePolygonChkConcave: nvert != outNvert\n");
        return 1;
    }
    int n = polygon->outNvert;
    float previous[3] = {0, 0, 0};
    // The last turn is not compared with the first. In a flat outline without straight points that
    // loses nothing: the turn direction changes an even number of times around the loop, so at
    // least one change lies between compared neighbours.
    for (int k = 0; k < n; ++k) {
        const float* pm = vertices[polygon->vi[(k + n - 1) % n]];
        const float* p = vertices[polygon->vi[k]];
        const float* pp = vertices[polygon->vi[(k + 1) % n]];
        float din[3] = {p[0] - pm[0], p[1] - pm[1], p[2] - pm[2]};
        float dout[3] = {pp[0] - p[0], pp[1] - p[1], pp[2] - p[2]};
        float c[3] = {din[1] * dout[2] - din[2] * dout[1], din[2] * dout[0] - din[0] * dout[2],
                      din[0] * dout[1] - din[1] * dout[0]};
        // Only consecutive turns are compared: a straight point between opposite turns hides
        // the change.
        if (k >= 1 && c[0] * previous[0] + c[1] * previous[1] + c[2] * previous[2] < 0) return 1;
        memcpy(previous, c, sizeof c);
    }
    return 0;
}

namespace {
char* keepMarks = nullptr; // scratch of the clean-up, grown as needed
int keepRoom = 0;

bool inList(int32_t index, int nvertices) {
    return index >= 0 && index < nvertices;
}
} // namespace

int gePolygonCleanDegenerate(PolygonRecord* polygon, int nvertices, const geVec3* vertices) {
    polygon->clean = vertices ? 1 : 0;
    int n = polygon->nvert;
    if (n < 3) return 0;
    if (n > keepRoom) {
        auto* grown = static_cast<char*>(realloc(keepMarks, static_cast<size_t>(n)));
        if (!grown) {
            fprintf(stderr, "gePolygonCleanDegenerate: Cannot allocate memory\n");
            return 0;
        }
        keepMarks = grown;
        keepRoom = n;
    }
    // Starting from the last entry makes the first one meet its neighbour across the wrap: {4, 5,
    // 6, 4} loses the leading 4 and keeps the closing one.
    int32_t reference = polygon->vi[n - 1];
    int kept = 0;
    for (int k = 0; k < n; ++k) {
        int32_t e = polygon->vi[k];
        bool keep = true;
        if (e == reference) {
            keep = false;
        } else if (vertices && inList(e, nvertices) && inList(reference, nvertices) &&
                   vertices[e][0] == vertices[reference][0] &&
                   vertices[e][1] == vertices[reference][1] &&
                   vertices[e][2] == vertices[reference][2]) {
            geDebugPrint(2, "gePolygonCleanDegenerate: %s\n", "Identical vertices --> removed");
            keep = false;
        }
        keepMarks[k] = keep;
        if (keep) {
            reference = e;
            ++kept;
        }
    }
    if (kept == n) return 1;
    int j = 0;
    for (int k = 0; k < n; ++k) {
        if (!keepMarks[k]) continue;
        polygon->vi[j] = polygon->vi[k];
        polygon->ni[j] = polygon->ni[k];
        if (polygon->uvi) polygon->uvi[j] = polygon->uvi[k];
        ++j;
    }
    polygon->nvert = kept;
    gePolygonSetOutNvert(polygon);
    // With fewer than three left the result is 0, but the record is already shortened.
    return kept >= 3 ? 1 : 0;
}

bool gePolygonColinear(const float a[2], const float b[2], const float c[2], float tol) {
    // The value is twice the triangle's area, so tol is an area and not a distance, and long
    // segments need points closer to the line.
    return std::fabs((a[1] - b[1]) * (c[0] - a[0]) - (a[0] - b[0]) * (c[1] - a[1])) < tol;
}

namespace {
constexpr float kSideTol = 0.000001f;

// The side of r with respect to the line through a and b (unnormalised).
float side(const float a[2], const float b[2], const float r[2]) {
    return (a[1] - b[1]) * (r[0] - a[0]) - (a[0] - b[0]) * (r[1] - a[1]);
}
} // namespace

bool intersectLine(const float p1[2], const float p2[2], const float q1[2], const float q2[2],
                   int32_t* touch) {
    *touch = 0;
    float s1 = side(p1, p2, q1), s2 = side(p1, p2, q2);
    bool off1 = std::fabs(s1) >= kSideTol, off2 = std::fabs(s2) >= kSideTol;
    if (off1 && off2) {
        if ((s1 < 0) == (s2 < 0)) return false;
        float t1 = side(q1, q2, p1), t2 = side(q1, q2, p2);
        // q straddles p's line here, so the segments cross just when p's ends also lie on opposite
        // sides of q's. For (0,0)-(2,2) and (0,2)-(2,0), s is 4 and -4 and t is -4 and 4.
        if (std::fabs(t1) >= kSideTol && std::fabs(t2) >= kSideTol) return (t1 < 0) != (t2 < 0);
        *touch = 1;
        return false;
    }
    if (off1 != off2) { // one end of q on p's line
        float t1 = side(q1, q2, p1), t2 = side(q1, q2, p2);
        // The touching end of q lies within p when p's ends fall on both sides of q's line or one
        // is exactly on it. The latter sets touch but returns false: p (0,0)-(2,0) with q
        // (2,0)-(2,1) gives t 2 and 0.
        if (t1 == 0 || t2 == 0 || (t1 < 0) != (t2 < 0)) *touch = 1;
        return *touch && t1 != 0 && t2 != 0;
    }
    // Collinear: compare the extents along p.
    float d[2] = {p2[0] - p1[0], p2[1] - p1[1]};
    // Dot products with d place p1 at 0 and p2 at the squared length, so no division is needed; q
    // (1,0)-(3,0) on p (0,0)-(2,0) spans 2 to 6 against 0 to 4.
    auto along = [&](const float r[2]) { return (r[0] - p1[0]) * d[0] + (r[1] - p1[1]) * d[1]; };
    float mp = along(p2), mq1 = along(q1), mq2 = along(q2);
    float plo = std::fmin(0.f, mp), phi = std::fmax(0.f, mp);
    float qlo = std::fmin(mq1, mq2), qhi = std::fmax(mq1, mq2);
    if (qlo < phi && !(qhi < plo)) *touch = 1;
    return qlo < phi && plo < qhi;
}
