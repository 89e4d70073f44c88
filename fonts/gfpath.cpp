// Glyph outline clean-up (segment tests, crossing resolution, joining and dropping of loops) and
// the triangulation of clean outlines into the scratch mesh, retried with a small jitter of the
// points handed to the triangulator while the mesh keeps the exact points.
#include "fonts/gfpath.h"

#include "channel/curve.h"
#include "fonts/glyph.h"
#include "geometry/triangulator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool same(const GfVertex* a, const GfVertex* b) {
    return a->x == b->x && a->y == b->y;
}

GfVertex* lastVertex(GfPath* p) {
    GfVertex* v = p->first;
    while (v && v->next)
        v = v->next;
    return v;
}

void freeVertices(GfVertex* v) {
    while (v) {
        GfVertex* n = v->next;
        std::free(v);
        v = n;
    }
}

// The segments of the contours as given, for the winding numbers of their fill.
struct Segment {
    float x0, y0, x1, y1;
};

std::vector<Segment> segmentsOf(const GfPath* paths) {
    std::vector<Segment> s;
    for (const GfPath* p = paths; p; p = p->next)
        for (const GfVertex* a = p->first; a && a->next; a = a->next)
            s.push_back({a->x, a->y, a->next->x, a->next->y});
    return s;
}

// The winding number of the contours around (x, y).
int winding(const std::vector<Segment>& segments, double x, double y) {
    int w = 0;
    for (const Segment& e : segments) {
        const double cross =
            (double(e.x1) - e.x0) * (y - e.y0) - (x - e.x0) * (double(e.y1) - e.y0);
        if (e.y0 <= y && e.y1 > y && cross > 0)
            ++w;
        else if (e.y0 > y && e.y1 <= y && cross < 0)
            --w;
    }
    return w;
}

// How the segment a -> b lies on the contours' fill under the nonzero rule (the rule font
// programs fill by): 1 covered on its left only, -1 on its right only, 0 on both sides or on
// neither (it bounds nothing), 2 too short to tell.
int boundSide(const GfVertex* a, const GfVertex* b, const std::vector<Segment>& contours) {
    const double dx = double(b->x) - a->x, dy = double(b->y) - a->y;
    const double len = std::sqrt(dx * dx + dy * dy);
    if (!(len > 1e-6)) return 2;
    const double eps = std::min(len * 1e-3, 1e-2);
    const double mx = (double(a->x) + b->x) / 2, my = (double(a->y) + b->y) / 2;
    const bool left = winding(contours, mx - dy / len * eps, my + dx / len * eps) != 0;
    const bool right = winding(contours, mx + dy / len * eps, my - dx / len * eps) != 0;
    return left == right ? 0 : left ? 1 : -1;
}

// Whether a path of one contour bounds the fill, told at its longest segment.
bool boundsFill(const GfPath* p, const std::vector<Segment>& contours) {
    const GfVertex* best = nullptr;
    double len2 = 0;
    for (const GfVertex* a = p->first; a && a->next; a = a->next) {
        const double dx = double(a->next->x) - a->x, dy = double(a->next->y) - a->y;
        if (dx * dx + dy * dy > len2) {
            len2 = dx * dx + dy * dy;
            best = a;
        }
    }
    return !best || boundSide(best, best->next, contours) != 0;
}

// Keeps the paths that bound the contours' fill. A path whose every segment bounds it stays as
// it is; one whose segments bound nothing goes. A path bounding the fill only in part (left
// where crossings joined pieces of different contours) gives its bounding segments, turned
// so the fill lies on their left, and these are linked end to start into new loops.
void keepBoundingPaths(GfPath* paths, const std::vector<Segment>& contours,
                       const std::vector<const GfPath*>& merged) {
    struct Piece {
        float x0, y0, x1, y1;
        bool used;
    };
    std::vector<Piece> pieces;
    GfPath* last = paths;
    for (GfPath* p = paths; p; p = p->next) {
        last = p;
        if (!p->keep) continue;
        // A path no crossing with another contour touched is one contour, or a part of one:
        // one side test tells for all of it.
        if (std::find(merged.begin(), merged.end(), p) == merged.end()) {
            p->keep = boundsFill(p, contours) ? 1 : 0;
            continue;
        }
        int bounding = 0, other = 0;
        for (const GfVertex* a = p->first; a && a->next; a = a->next) {
            const int side = boundSide(a, a->next, contours);
            bounding += side == 1 || side == -1;
            other += side == 0;
        }
        if (other == 0) continue;
        p->keep = 0;
        if (bounding == 0) continue;
        for (const GfVertex* a = p->first; a && a->next; a = a->next) {
            const GfVertex* b = a->next;
            const int side = boundSide(a, b, contours);
            if (side == 1) pieces.push_back({a->x, a->y, b->x, b->y, false});
            if (side == -1) pieces.push_back({b->x, b->y, a->x, a->y, false});
        }
    }
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].used) continue;
        pieces[i].used = true;
        GfVertex* first = AllocVertex(pieces[i].x0, pieces[i].y0);
        GfVertex* tail = first ? (first->next = AllocVertex(pieces[i].x1, pieces[i].y1)) : nullptr;
        if (!tail) {
            freeVertices(first);
            continue;
        }
        // Follow the pieces from end to start until the loop closes or no piece goes on.
        for (size_t guard = 0; guard < pieces.size() && !same(tail, first); ++guard) {
            size_t k = 0;
            while (k < pieces.size() &&
                   (pieces[k].used || pieces[k].x0 != tail->x || pieces[k].y0 != tail->y))
                ++k;
            if (k == pieces.size()) break;
            pieces[k].used = true;
            GfVertex* v = AllocVertex(pieces[k].x1, pieces[k].y1);
            if (!v) break;
            tail->next = v;
            tail = v;
        }
        if (!same(tail, first)) {
            freeVertices(first);
            continue;
        }
        GfPath* loop = AllocPath(last, first);
        if (!loop) {
            freeVertices(first);
            continue;
        }
        last = loop;
    }
}

// Segments whose boxes lie apart neither cross nor touch: the common case, told without the
// segment test.
bool boxesApart(const GfVertex* v, const GfVertex* a, const GfVertex* c, const GfVertex* b) {
    return std::max(v->x, a->x) < std::min(c->x, b->x) ||
           std::max(c->x, b->x) < std::min(v->x, a->x) ||
           std::max(v->y, a->y) < std::min(c->y, b->y) ||
           std::max(c->y, b->y) < std::min(v->y, a->y);
}

GfVertex* crossingVertex(float x, float y) {
    GfVertex* v = AllocVertex(x, y);
    if (v) v->crossing = 1;
    return v;
}

// --- The scratch mesh ---

struct Scratch {
    unsigned char* bytes = nullptr;
    int capacity = 0;
    int size = 0;
    int records = 0;
    int error = 0;
    Triangulator* triangulator = nullptr;
    GfOutlines outlines;
    unsigned seed = 1;
    int attempts = 0;
} scratch;

void meshClear() {
    scratch.size = 0;
    scratch.records = 0;
    scratch.error = 0;
}

void meshPut(const void* data, int n) {
    if (scratch.error) return;
    if (scratch.size + n > scratch.capacity) {
        int cap = scratch.capacity ? scratch.capacity * 2 : 256;
        while (cap < scratch.size + n)
            cap *= 2;
        unsigned char* grown =
            static_cast<unsigned char*>(std::realloc(scratch.bytes, static_cast<size_t>(cap)));
        if (!grown) {
            std::fputs("Cannot allocate memory for font triangulation\n", stdout);
            std::fflush(stdout);
            meshClear();
            scratch.error = 1;
            return;
        }
        scratch.bytes = grown;
        scratch.capacity = cap;
    }
    std::memcpy(scratch.bytes + scratch.size, data, static_cast<size_t>(n));
    scratch.size += n;
    ++scratch.records;
}

void meshOp(unsigned char op) {
    meshPut(&op, 1);
}
void cbPolyBegin() {
    meshOp(GF_MESH_POLY_BEGIN);
}
void cbPolyEnd() {
    meshOp(GF_MESH_POLY_END);
}
void cbStripBegin() {
    meshOp(GF_MESH_STRIP_BEGIN);
}
void cbSwap() {
    meshOp(GF_MESH_SWAP);
}
void cbStripEnd() {
    meshOp(GF_MESH_STRIP_END);
}
void cbVertex(void* data) {
    unsigned char record[9];
    record[0] = GF_MESH_VERTEX;
    std::memcpy(record + 1, data, 8);
    meshPut(record, 9);
}
void cbError(const char*) {
    meshClear();
    scratch.error = 1;
}

Triangulator* triangulator() {
    if (!scratch.triangulator)
        scratch.triangulator = newTriangulator(cbPolyBegin, cbPolyEnd, cbStripBegin, cbSwap,
                                               cbVertex, cbStripEnd, cbError);
    return scratch.triangulator;
}

// The module's own generator: seeded afresh for each triangulation, so results repeat.
int jitterRandom() {
    scratch.seed = scratch.seed * 1103515245u + 12345u;
    return static_cast<int>((scratch.seed >> 16) & 0x7fff);
}

// Triangulates outlines (consecutive points, sizes per outline) with up to `attempts` tries.
int triangulateOutlines(const GfOutlines& o, int attempts) {
    Triangulator* t = triangulator();
    if (!t) return 0;
    scratch.seed = 1;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        meshClear();
        in_bgnpoly(t, 0);
        size_t at = 0;
        for (int i = 0; i < o.count; ++i) {
            int n = o.sizes[static_cast<size_t>(i)];
            if (n > 2) {
                in_bgnloop(t, IN_LOOP_BY_NESTING);
                for (int k = 0; k < n; ++k) {
                    const float* p = &o.points[at + 2 * static_cast<size_t>(k)];
                    float x = p[0], y = p[1];
                    if (attempt > 0) {
                        x += (static_cast<float>(jitterRandom()) / 32767.f - 0.5f) * 0.05f;
                        y += (static_cast<float>(jitterRandom()) / 32767.f - 0.5f) * 0.05f;
                    }
                    in_vertex(t, x, y, const_cast<float*>(p));
                }
                in_endloop(t);
            }
            at += 2 * static_cast<size_t>(n);
        }
        in_endpoly(t);
        scratch.attempts = attempt + 1;
        if (!scratch.error) return 1;
    }
    return 0;
}

// Outlines from a path list: each path's vertices after the first; false past the limit.
bool collect(const GfPath* paths, GfOutlines* o) {
    o->points.clear();
    o->sizes.clear();
    o->count = 0;
    long total = 0;
    for (const GfPath* p = paths; p; p = p->next) {
        int n = 0;
        for (const GfVertex* v = p->first ? p->first->next : nullptr; v; v = v->next) {
            if (++total > GF_MAX_POINTS) return false;
            o->points.push_back(v->x);
            o->points.push_back(v->y);
            ++n;
        }
        o->sizes.push_back(n);
        ++o->count;
    }
    return true;
}

// A path per contour, its vertices the contour's polyline; none past the point limit.
GfPath* contourPaths(CrvRecord** contours, int count) {
    GfPath* head = nullptr;
    GfPath* tail = nullptr;
    long total = 0;
    for (int i = 0; i < count; ++i) {
        CrvRecord* c = contours[i];
        int n = CrvPolyBegin(c);
        GfVertex* first = nullptr;
        GfVertex* last = nullptr;
        float pt[4];
        for (int k = 0; k < n && CrvPolyPt(c, pt); ++k) {
            GfVertex* v = AllocVertex(pt[0], pt[1]);
            if (!v) break;
            if (last)
                last->next = v;
            else
                first = v;
            last = v;
        }
        CrvPolyEnd(c);
        total += n;
        GfPath* p = first ? AllocPath(tail, first) : nullptr;
        if (!p) {
            freeVertices(first);
        } else {
            if (!head) head = p;
            tail = p;
        }
        if (total > GF_MAX_POINTS) {
            freePath(head);
            return nullptr;
        }
    }
    return head;
}

} // namespace

GfVertex* AllocVertex(float x, float y, int, int) {
    GfVertex* v = static_cast<GfVertex*>(std::malloc(sizeof(GfVertex)));
    if (!v) return nullptr;
    *v = GfVertex{nullptr, x, y, 0};
    return v;
}

GfPath* AllocPath(GfPath* after, GfVertex* first) {
    GfPath* p = static_cast<GfPath*>(std::malloc(sizeof(GfPath)));
    if (!p) return nullptr;
    *p = GfPath{nullptr, first, 1};
    if (after) {
        p->next = after->next;
        after->next = p;
    }
    return p;
}

void freePath(GfPath* paths) {
    while (paths) {
        GfPath* n = paths->next;
        freeVertices(paths->first);
        std::free(paths);
        paths = n;
    }
}

int LineIntersect(const GfVertex* p1, const GfVertex* p2, const GfVertex* p3, const GfVertex* p4,
                  float* x, float* y) {
    auto at = [&](const GfVertex* p, int code) {
        *x = p->x;
        *y = p->y;
        return code;
    };
    if (same(p3, p1)) return at(p1, GF_P3_AT_P1);
    if (same(p4, p1)) return at(p1, GF_P4_AT_P1);
    if (same(p3, p2)) return at(p2, GF_P3_AT_P2);
    if (same(p4, p2)) return at(p2, GF_P4_AT_P2);
    float A1 = p2->y - p1->y, B1 = p1->x - p2->x, C1 = p2->x * p1->y - p1->x * p2->y;
    float A2 = p4->y - p3->y, B2 = p3->x - p4->x, C2 = p4->x * p3->y - p3->x * p4->y;
    double r3 = double(A1) * p3->x + double(B1) * p3->y + C1;
    double r4 = double(A1) * p4->x + double(B1) * p4->y + C1;
    if (r3 * r4 > 0) return GF_APART;
    double r1 = double(A2) * p1->x + double(B2) * p1->y + C2;
    double r2 = double(A2) * p2->x + double(B2) * p2->y + C2;
    if (r1 * r2 > 0) return GF_APART;
    if (A2 * B1 == A1 * B2) return GF_PARALLEL;
    double t = double(A1) * B2 - double(A2) * B1;
    *x = static_cast<float>((double(B1) * C2 - double(B2) * C1) / t);
    *y = static_cast<float>((double(A2) * C1 - double(A1) * C2) / t);
    return GF_CROSS;
}

void PathFind(GfPath* paths) {
    // 1. Repeats.
    for (GfPath* p = paths; p; p = p->next) {
        GfVertex* prev = p->first;
        GfVertex* cur = prev ? prev->next : nullptr;
        while (cur) {
            if (same(prev, cur)) {
                prev->next = cur->next;
                GfVertex* after = cur->next;
                std::free(cur);
                if (!after) break;
                prev = after;
                cur = after->next;
            } else {
                prev = cur;
                cur = cur->next;
            }
        }
    }

    // The contours as they stand now, before crossings change them.
    const std::vector<Segment> contours = segmentsOf(paths);
    // Loops a single contour cut off itself go, as the figure eight's second loop does; a loop
    // cut from a path that already took another contour's tail is judged by the fill.
    std::vector<const GfPath*> cutLoops, merged;
    auto isIn = [](const std::vector<const GfPath*>& list, const GfPath* p) {
        return std::find(list.begin(), list.end(), p) != list.end();
    };

    // 2. Crossings. Every change adds a vertex or shortens a loop; the budget keeps rounding
    // from cutting the same corner forever.
    long budget = 64;
    for (GfPath* p = paths; p; p = p->next)
        for (GfVertex* v = p->first; v; v = v->next)
            budget += 4;
    float X, Y;
    for (GfPath* P = paths; P; P = P->next) {
        for (GfVertex* v = P->first; v && v->next; v = v->next) {
            GfVertex* a = v->next;
            // a. Later segments of the same path.
            for (GfVertex* c = a->next; c && c->next && budget > 0;) {
                GfVertex* b = c->next;
                bool closing = v == P->first && !b->next && same(b, v);
                if (c == a || closing) {
                    c = b;
                    continue;
                }
                int code = boxesApart(v, a, c, b) ? GF_APART : LineIntersect(v, a, c, b, &X, &Y);
                if (code == GF_CROSS) {
                    GfVertex* x1 = crossingVertex(X, Y);
                    GfVertex* x2 = crossingVertex(X, Y);
                    GfVertex* x3 = crossingVertex(X, Y);
                    if (!x1 || !x2 || !x3) {
                        std::free(x1);
                        std::free(x2);
                        std::free(x3);
                        budget = 0;
                        break;
                    }
                    GfPath* loop = AllocPath(P, x2);
                    if (!loop) {
                        std::free(x1);
                        std::free(x2);
                        std::free(x3);
                        budget = 0;
                        break;
                    }
                    loop->keep = 0;
                    (isIn(merged, P) ? merged : cutLoops).push_back(loop);
                    x2->next = a;
                    c->next = x3;
                    v->next = x1;
                    x1->next = b;
                    a = x1;
                    c = b;
                    --budget;
                } else if (code == GF_P4_AT_P2 && !a->crossing && !b->crossing) {
                    GfVertex* y = crossingVertex(X, Y);
                    GfPath* loop = y ? AllocPath(P, a) : nullptr;
                    if (!loop) {
                        std::free(y);
                        budget = 0;
                        break;
                    }
                    loop->keep = 0;
                    (isIn(merged, P) ? merged : cutLoops).push_back(loop);
                    c->next = y;
                    v->next = b;
                    a = b;
                    c = b;
                    --budget;
                } else {
                    c = b;
                }
            }
            // b. Every segment of every later path.
            for (GfPath* Q = P->next; Q && budget > 0; Q = Q->next) {
                for (GfVertex* c = Q->first; c && c->next && budget > 0;) {
                    GfVertex* b = c->next;
                    int code =
                        boxesApart(v, a, c, b) ? GF_APART : LineIntersect(v, a, c, b, &X, &Y);
                    if (code == GF_CROSS) {
                        GfVertex* x1 = crossingVertex(X, Y);
                        GfVertex* x2 = crossingVertex(X, Y);
                        if (!x1 || !x2) {
                            std::free(x1);
                            std::free(x2);
                            budget = 0;
                            break;
                        }
                        v->next = x1;
                        x1->next = b;
                        c->next = x2;
                        x2->next = a;
                        Q->keep = 0;
                        merged.push_back(P);
                        merged.push_back(Q);
                        a = x1;
                        c = x2;
                        --budget;
                    } else if (code == GF_P4_AT_P2 && !a->crossing && !b->crossing) {
                        v->next = b;
                        c->next = a;
                        Q->keep = 0;
                        merged.push_back(P);
                        merged.push_back(Q);
                        GfVertex* oldA = a;
                        a = b;
                        c = oldA;
                        --budget;
                    } else {
                        c = b;
                    }
                }
            }
        }
    }

    // 3. Joining open halves.
    for (GfPath* P = paths; P; P = P->next) {
        GfVertex* last = lastVertex(P);
        if (!P->first || !last || same(P->first, last)) continue;
        for (GfPath* prevQ = P; prevQ && prevQ->next;) {
            GfPath* Q = prevQ->next;
            GfVertex* qLast = lastVertex(Q);
            if (Q->first && qLast && same(qLast, P->first) && same(Q->first, last)) {
                GfVertex* tail = lastVertex(P);
                tail->next = Q->first->next;
                std::free(Q->first);
                prevQ->next = Q->next;
                std::free(Q);
            } else {
                prevQ = Q;
            }
        }
    }

    // Halves that close only as a chain of three or more (contours meeting at shared points
    // around a loop): each open path takes the later one that starts where it ends, until it
    // closes.
    for (GfPath* P = paths; P; P = P->next) {
        for (bool grew = true; grew;) {
            grew = false;
            GfVertex* tail = lastVertex(P);
            if (!P->first || !tail || same(P->first, tail)) break;
            for (GfPath* prevQ = P; prevQ->next; prevQ = prevQ->next) {
                GfPath* Q = prevQ->next;
                if (!Q->first || !Q->first->next || !same(Q->first, tail)) continue;
                tail->next = Q->first->next;
                std::free(Q->first);
                prevQ->next = Q->next;
                std::free(Q);
                grew = true;
                break;
            }
        }
    }

    // 4. Dropping. A loop a contour cut off itself goes. Of the paths two contours' crossings
    // and touches made, those that bound the contours' fill stay: around the union where the
    // contours turn the same way, and around the hole where they turn opposite ways (which
    // merging into the union alone would fill). A contour lying inside another turning the
    // same way bounds nothing and goes too: filled even-odd it would cut a hole. The flags are
    // all set first, so every test sees the same paths.
    if (!paths) return;
    for (GfPath* p = paths; p; p = p->next)
        p->keep = p == paths || !isIn(cutLoops, p);
    keepBoundingPaths(paths, contours, merged);
    for (GfPath* prev = paths; prev && prev->next;) {
        GfPath* Q = prev->next;
        if (!Q->keep) {
            prev->next = Q->next;
            freeVertices(Q->first);
            std::free(Q);
        } else {
            prev = Q;
        }
    }
    // The list's first path stays where the caller holds it: a later one takes its place.
    if (!paths->keep && paths->next) {
        GfPath* n = paths->next;
        freeVertices(paths->first);
        *paths = *n;
        std::free(n);
    }
    paths->keep = 1;
}

GfPath* NewResolvePathIntersection(CrvRecord** contours, int count) {
    if (!contours || count <= 0) return nullptr;
    GfPath* paths = contourPaths(contours, count);
    if (paths) PathFind(paths);
    return paths;
}

void ResolvePathIntersection(CrvRecord** contours, int count, GfOutlines* outlines, int debug) {
    outlines->points.clear();
    outlines->sizes.clear();
    outlines->count = 0;
    if (!contours || count <= 0) return;
    GfPath* paths = contourPaths(contours, count);
    if (!paths) return;
    if (debug) PrintPath(paths);
    PathFind(paths);
    if (debug) PrintPath(paths);
    collect(paths, outlines);
    freePath(paths);
}

int GfTriPath(GfPath* paths) {
    if (!paths) return 0;
    if (!collect(paths, &scratch.outlines)) return 0;
    return triangulateOutlines(scratch.outlines, 1000);
}

int GfTriangulateChar(GFontChar* glyph, int attempts) {
    if (!glyph || glyph->contourCount == 0) {
        meshClear();
        return 1;
    }
    ResolvePathIntersection(glyph->contours, glyph->contourCount, &scratch.outlines, 0);
    if (scratch.outlines.count == 0) {
        meshClear();
        scratch.error = 1;
        return 0;
    }
    return triangulateOutlines(scratch.outlines, glyph->mesh ? 1000 : attempts);
}

void PrintPath(const GfPath* paths) {
    int i = 0;
    for (const GfPath* p = paths; p; p = p->next, ++i) {
        const GfVertex* v = p->first;
        if (v)
            std::printf("Path[%d] = {\n\tMove[0] to (%f, %f);\n", i, v->x, v->y);
        else
            std::printf("Path[%d] = {\n", i);
        int k = 1;
        for (v = v ? v->next : nullptr; v; v = v->next, ++k)
            std::printf("\tLine[%d] to (%f, %f);\n", k, v->x, v->y);
        std::printf("} (%s)\n", p->keep ? "PROCESS" : "DONTPROCESSED");
    }
}

void PrintVertex(const char* label, const GfVertex* v) {
    if (!v) return;
    float nx = v->next ? v->next->x : 0, ny = v->next ? v->next->y : 0;
    std::printf("%s(%f, %f) -> (%f, %f)\n", label ? label : "", v->x, v->y, nx, ny);
}

const unsigned char* GfMeshBytes() {
    return scratch.size ? scratch.bytes : nullptr;
}
int GfMeshRecords() {
    return scratch.records;
}
int GfMeshSize() {
    return scratch.size;
}
int GfMeshAttempts() {
    return scratch.attempts;
}

void GfMeshTriangles(const unsigned char* mesh, int records,
                     void (*triangle)(const float*, const float*, const float*, void*),
                     void* data) {
    if (!mesh) return;
    // The strip rule of the triangulator: a swap exchanges the two vertices kept.
    float slot[2][2];
    int kept = 0;
    bool swap = false;
    const unsigned char* p = mesh;
    for (int r = 0; r < records; ++r) {
        unsigned char op = *p++;
        if (op == GF_MESH_STRIP_BEGIN) {
            kept = 0;
            swap = false;
        } else if (op == GF_MESH_SWAP) {
            swap = !swap;
        } else if (op == GF_MESH_VERTEX) {
            float w[2];
            std::memcpy(w, p, 8);
            p += 8;
            if (kept < 2) {
                std::memcpy(slot[kept++], w, 8);
                continue;
            }
            if (swap) {
                float t[2];
                std::memcpy(t, slot[0], 8);
                std::memcpy(slot[0], slot[1], 8);
                std::memcpy(slot[1], t, 8);
                swap = false;
            }
            triangle(slot[0], slot[1], w, data);
            std::memcpy(slot[0], slot[1], 8);
            std::memcpy(slot[1], w, 8);
        }
    }
}
