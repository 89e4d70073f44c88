// Element constructors and finders shared by mesh creation, the file reader, subdivision and
// undo; the edge-tag rules; the point-in-quadrilateral test; the handle rules and the marking
// of what must be recomputed.
#include "morph/mesh.h"
#include "morph/meshgeom.h"
#include "morph/meshkey.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

// Creates mesh records linked into their mesh's lists, finds existing ones by scanning those
// lists, and keeps the rules for edge tags, handles and redraw marks. Records start zeroed, and
// constructors set only what differs; ends, corners and neighbours are left to the caller, even
// when a find-or-create call makes a new record. A grid vertex starts unplaced and gets its point
// and keys from MeshPlaceVertex. Marking only sets flags. This switch, while non-zero, keeps
// MeshMarkTangent from marking the tangent's own spline.
int MeshSuppressTangentMark;

namespace {

// T must be the record type belonging to kind, because code walking the list casts its elements by
// that kind.
template <typename T>
T* Allocate(MeshRecord* m, int kind) {
    auto* e = static_cast<T*>(calloc(1, sizeof(T)));
    e->type = kind;
    e->mesh = m;
    MeshListAppend(MeshListOf(m, kind), e);
    return e;
}

// Callers ignore the -1 and return a valid fallback of their own, so a bad tag is reported without
// stopping the work.
int BadTag() {
    MeshReport("Internal error: Invalid edge tag");
    return -1;
}

// Appends one key per global vertex key at the vertex's point.
void KeyAtPoint(MeshVertexRecord* v) {
    // Gives a new vertex as many keys as the mesh has global vertex keys. The point must be set
    // first, since the keys take its coordinates; passing the current count as index puts each key
    // at the end.
    for (int i = 0; i < v->mesh->NumGlobalVertexKeys; i++)
        MeshKeyInsertBefore(&v->KeyList, v->Point[0], v->Point[1], v->Point[2],
                            MeshKeyCount(v->KeyList));
}

// Null is accepted because a vertex need not have a spline in every direction.
void MarkSpline(MeshSplineRecord* s) {
    if (!s) return;
    s->flags |= MeshSplineRedraw;
    for (MeshSplineSide* side : {&s->LeftSideSegment, &s->RightSideSegment})
        if (MeshPatchRecord* p = side->patch) {
            // A patch's shape depends on its bounding splines, so the patches on both sides are
            // marked, and for a child patch its parent as well.
            p->flags |= MeshPatchDecimate;
            if ((p->flags & ChildPatchFlag) && p->ParentPatch)
                p->ParentPatch->flags |= MeshPatchDecimate;
        }
}

} // namespace

// A tag encodes side and orientation together: 0 is vertical right, 1 vertical left, 2 horizontal
// left and 3 horizontal right.
MeshSplineSide* MeshTagSide(MeshSplineRecord* s, int tag) {
    switch (tag) {
    case 0:
    case 3:
        return &s->RightSideSegment;
    case 1:
    case 2:
        return &s->LeftSideSegment;
    default:
        BadTag();
        return &s->LeftSideSegment;
    }
}

int MeshTagOrientation(int tag) {
    if (tag == 0 || tag == 1) return MeshVertical;
    if (tag != 2 && tag != 3) BadTag();
    return MeshHorizontal;
}

int MeshTagOpposite(int tag) {
    // The opposite keeps the orientation and changes the side, so 0 pairs with 1 and 2 with 3.
    static const int opposite[4] = {1, 0, 3, 2};
    if (tag < 0 || tag > 3) return BadTag(), 2;
    return opposite[tag];
}

// The result is within 0 to 3 whatever comes in, so it can serve as an index.
int MeshTagValidate(int tag) {
    if (tag < 0 || tag > 3) return BadTag(), 3;
    return tag;
}

MeshVertexRecord* MeshFindGridVertex(MeshRecord* m, int column, int row) {
    for (MeshElement* e = m->vertices.first; e; e = e->next) {
        auto* v = static_cast<MeshVertexRecord*>(e);
        // Parametric vertices never get a grid index here; theirs stays at the zeroed (0, 0) and
        // would otherwise match that grid position.
        if (!(v->flags & ParametricFlag) && v->GridIndex[0] == column && v->GridIndex[1] == row)
            return v;
    }
    return nullptr;
}

MeshVertexRecord* MeshFindOrCreateGridVertex(MeshRecord* m, int column, int row) {
    if (MeshVertexRecord* v = MeshFindGridVertex(m, column, row)) return v;
    return MeshNewGridVertex(m, column, row);
}

// Does not look for a vertex already at this index; MeshFindOrCreateGridVertex does that first.
MeshVertexRecord* MeshNewGridVertex(MeshRecord* m, int column, int row) {
    auto* v = Allocate<MeshVertexRecord>(m, MeshTypeVertex);
    v->GridIndex[0] = column;
    v->GridIndex[1] = row;
    v->flags = MeshVertexUnplaced;
    return v;
}

MeshVertexRecord* MeshNewParametricVertex(MeshRecord* m, MeshSplineRecord* spline, float u) {
    auto* v = Allocate<MeshVertexRecord>(m, MeshTypeVertex);
    v->flags = ParametricFlag;
    // Without a spline there is no point to evaluate, so the vertex waits for MeshPlaceVertex and
    // has no keys yet.
    if (!spline) {
        v->flags |= MeshVertexUnplaced;
        return v;
    }
    MeshEvalSpline(u, spline, v->Point);
    v->KeyedZ = v->Point[2];
    KeyAtPoint(v);
    return v;
}

void MeshPlaceVertex(MeshVertexRecord* v, const float point[3]) {
    // Placing works once. A second call changes nothing, which keeps the first point and avoids a
    // second set of keys.
    if (!(v->flags & MeshVertexUnplaced)) return;
    for (int i = 0; i < 3; i++)
        v->Point[i] = point[i];
    v->KeyedZ = point[2];
    KeyAtPoint(v);
    v->flags &= ~MeshVertexUnplaced;
}

MeshTangentRecord* MeshNewTangent(MeshRecord* m) {
    return Allocate<MeshTangentRecord>(m, MeshTypeTangent);
}

MeshSplineRecord* MeshFindOrCreateSpline(MeshRecord* m, MeshVertexRecord* bgn,
                                         MeshVertexRecord* end) {
    // Live splines are searched before deleted ones, and a deleted match is returned as it is,
    // still in the deleted chain. The ends must match in order: a spline from B to A does not
    // answer a search for A to B.
    for (MeshElement* chain : {m->splines.first, m->splines.deletedFirst})
        for (MeshElement* e = chain; e; e = e->next) {
            auto* s = static_cast<MeshSplineRecord*>(e);
            if (s->BgnVertex == bgn && s->EndVertex == end) return s;
        }
    return MeshNewSpline(m);
}

MeshSplineRecord* MeshNewSpline(MeshRecord* m) {
    auto* s = Allocate<MeshSplineRecord>(m, MeshTypeSpline);
    // With the zeroed first entry this gives the span 0 to 1.
    s->span[1] = 1;
    s->flags = MeshSplineNew | MeshSplineRedraw;
    return s;
}

// Unlike the spline search, this looks at live edges only.
MeshEdgeRecord* MeshFindOrCreateEdge(MeshRecord* m, MeshVertexRecord* bgn, MeshVertexRecord* end) {
    for (MeshElement* e = m->edges.first; e; e = e->next) {
        auto* d = static_cast<MeshEdgeRecord*>(e);
        if (d->BgnVertex == bgn && d->EndVertex == end) return d;
    }
    return MeshNewEdge(m);
}

MeshEdgeRecord* MeshNewEdge(MeshRecord* m) {
    auto* d = Allocate<MeshEdgeRecord>(m, MeshTypeEdge);
    d->flags = MeshEdgeNotSetUp;
    return d;
}

MeshPatchRecord* MeshNewPatchRecord(MeshRecord* m) {
    auto* p = Allocate<MeshPatchRecord>(m, MeshTypePatch);
    // Three floats for each grid point: steps of 10 by 10 give 300. The size comes from the mesh's
    // steps at this moment, so they must be set before a patch is made.
    p->grid = static_cast<float*>(
        calloc(static_cast<size_t>(m->PatchStepS) * m->PatchStepT * 3, sizeof(float)));
    p->flags = MeshPatchDecimate;
    return p;
}

MeshPatchRecord* MeshFindPatchByCorners(MeshRecord* m, MeshVertexRecord* v0, MeshVertexRecord* v1,
                                        MeshVertexRecord* v2, MeshVertexRecord* v3) {
    MeshVertexRecord* want[4] = {v0, v1, v2, v3};
    // A missing or unplaced corner rules out a match before the list is scanned.
    for (MeshVertexRecord* v : want)
        if (!v || (v->flags & MeshVertexUnplaced)) return nullptr;
    for (MeshElement* e = m->patches.first; e; e = e->next) {
        auto* p = static_cast<MeshPatchRecord*>(e);
        // The order counts: the same four corners starting from another one do not match.
        if (p->Corner[0] == v0 && p->Corner[1] == v1 && p->Corner[2] == v2 && p->Corner[3] == v3)
            return p;
    }
    return nullptr;
}

int MeshFindSplinesAtVertex(MeshRecord* m, MeshVertexRecord* v, int orientation,
                            MeshSplineRecord** ending, MeshSplineRecord** beginning) {
    *ending = *beginning = nullptr;
    // Gives 0 or the horizontal bit itself, so orientation must be one of these two values.
    auto orient = [](const MeshSplineRecord* s) { return s->flags & MeshSplineHorizontal; };
    for (MeshElement* e = m->splines.first; e; e = e->next) {
        auto* s = static_cast<MeshSplineRecord*>(e);
        if (orient(s) != orientation) continue;
        if (!*ending && s->EndVertex == v) *ending = s;
        if (!*beginning && s->BgnVertex == v) *beginning = s;
    }
    // Deleted splines are consulted only while one of the two is still missing.
    for (MeshElement* e = m->splines.deletedFirst; e && !(*ending && *beginning); e = e->next) {
        auto* s = static_cast<MeshSplineRecord*>(e);
        if (orient(s) != orientation) continue;
        if (s->EndVertex == v) *ending = s;
        if (s->BgnVertex == v) *beginning = s;
    }
    // 1 means that neither was found; with 0, one of the two may still be null.
    return !*ending && !*beginning ? 1 : 0;
}

int MeshEdgeHoldsSpline(const MeshEdgeRecord* d, const MeshSplineRecord* s) {
    // A null edge counts as holding nothing.
    for (const MeshEdgeSplineNode* n = d ? d->splines : nullptr; n; n = n->next)
        if (n->spline == s) return 1;
    return 0;
}

void MeshEdgeAppendSpline(MeshEdgeRecord* d, MeshSplineRecord* s) {
    auto* node = static_cast<MeshEdgeSplineNode*>(calloc(1, sizeof(MeshEdgeSplineNode)));
    node->spline = s;
    // Walking the links rather than the nodes lets an empty list and a filled one be handled
    // alike. Duplicates are not checked for; MeshEdgeHoldsSpline can tell beforehand.
    MeshEdgeSplineNode** at = &d->splines;
    while (*at)
        at = &(*at)->next;
    *at = node;
}

// The corners must run counter-clockwise around a convex shape, so that an inside point lies to
// the left of each side.
int MeshPointInQuad(const float p[2], const float a[2], const float b[2], const float c[2],
                    const float d[2]) {
    const float* corner[5] = {a, b, c, d, a};
    for (int i = 0; i < 4; i++) {
        const float* P = corner[i];
        const float* Q = corner[i + 1];
        float cross = (Q[0] - P[0]) * (p[1] - P[1]) - (Q[1] - P[1]) * (p[0] - P[0]);
        // The tolerance lets points on a side, or a hair outside, count as inside. It applies to
        // the cross product, not to a distance: below a side from (0, 0) to (1, 0), the point
        // (0.5, -0.00005) passes and (0.5, -1) fails.
        if (cross < -0.0001f) return 0;
    }
    return 1;
}

void MeshPlaceHandle(MeshTangentRecord* t) {
    MeshVertexRecord* v = t->Vertex;
    MeshVertexRecord* f = t->FarVertex;
    if (!v || !f) return;
    MeshTangentRecord* o = t->Opposite;
    // Smoothing needs a neighbour on both sides. Without one, or for a manual or broken handle,
    // the handle goes 0.3 of the way to the far vertex: from (0, 0) towards (10, 0) that is (3,
    // 0).
    bool automatic = (t->flags & AutoTangentFlag) && !(t->flags & BrokenTangentFlag) && o;
    MeshVertexRecord* g = automatic ? o->FarVertex : nullptr;
    if (!g) {
        t->Point[0] = v->Point[0] + 0.3f * (f->Point[0] - v->Point[0]);
        t->Point[1] = v->Point[1] + 0.3f * (f->Point[1] - v->Point[1]);
        return;
    }
    // Places both handles of the pair, so callers need not place the opposite as well.
    MeshSmoothHandles(v->Point, g->Point, f->Point, o->Point, t->Point);
}

void MeshMarkVertex(MeshVertexRecord* v) {
    for (MeshSplineRecord* s : v->Spline)
        MarkSpline(s);
}

void MeshMarkTangent(MeshTangentRecord* t) {
    MeshVertexRecord* v = t->Vertex;
    if (!v) return;
    int direction = t->flags & MeshTangentDirection;
    if (!MeshSuppressTangentMark) MarkSpline(v->Spline[direction]);
    // An unbroken handle moves together with its opposite, so the spline on the other side changes
    // too. The suppress switch does not affect this one.
    if (!(t->flags & BrokenTangentFlag)) MarkSpline(v->Spline[direction ^ 1]);
}

// Parent patches need no special step here, as each patch in the live list is marked directly.
void MeshMarkAll(MeshRecord* m) {
    for (MeshElement* e = m->splines.first; e; e = e->next)
        static_cast<MeshSplineRecord*>(e)->flags |= MeshSplineRedraw;
    for (MeshElement* e = m->patches.first; e; e = e->next)
        static_cast<MeshPatchRecord*>(e)->flags |= MeshPatchDecimate;
}
