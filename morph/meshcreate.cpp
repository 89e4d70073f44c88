// Creating patches: the first patch of a mesh, tiling beside a patch and dragging a patch out of
// a border spline, with the construction that division and rejoin share (the patch constructor,
// edge attachment, spline and tangent set-up, edge substitution).
#include "morph/meshgeom.h"
#include "morph/meshkey.h"
#include "morph/meshring.h"
#include "morph/meshtopo.h"
#include "morph/meshundo.h"

namespace {

int newDepth;  // nesting of MeshNewPatch on a lock ring
int tileDepth; // nesting of MeshTilePatch

// Parameters of corners 0 to 3, going round the patch in the corner order that all the tables here
// use.
const float unitSquare[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
// The first patch takes indices 10000 and 10001 both ways. Tiling to the left or downwards lowers
// them by one a step, which leaves 10000 steps before an index reaches 0.
constexpr int firstGridIndex = 10000;

MeshPatchRecord* RefuseNewPatch() {
    MeshReport("Sorry, for now you can not create a new patch in the same mesh");
    return nullptr;
}

// A patch that can be tiled from: one of the mesh's live top-level patches.
bool Tileable(MeshRecord* m, MeshPatchRecord* q) {
    return q && q->index > 0 && !(q->flags & ChildPatchFlag) && MeshOwns(m, q);
}

} // namespace

MeshPatchRecord* MeshNewPatch(MeshRecord* m, const float p0[3], const float p1[3],
                              const float p2[3], const float p3[3]) {
    if (!m) return nullptr;
    MeshDepth depth(newDepth);
    if (m->patches.count > 0) return RefuseNewPatch();
    // Every member is tested before anything is changed, so a refusal leaves the whole ring as it
    // was. Nested calls come from the outer one and skip this.
    if (depth.Outer())
        for (MeshRecord* o = MeshLockNext(m); o && o != m; o = MeshLockNext(o))
            if (o->patches.count > 0) return RefuseNewPatch();
    m->topology = 1;
    const float* point[4] = {p0, p1, p2, p3};
    static const int grid[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    MeshVertexRecord* v[4];
    for (int i = 0; i < 4; i++) {
        v[i] =
            MeshFindOrCreateGridVertex(m, firstGridIndex + grid[i][0], firstGridIndex + grid[i][1]);
        MeshPlaceVertex(v[i], point[i]);
    }
    // The corners are placed first, because the splines set up in here read their end vertices.
    MeshPatchRecord* p = MeshConstructPatch(m, v[0], v[1], v[2], v[3]);
    MeshSetCornerParams(p, unitSquare);
    if (depth.Outer()) {
        // Nested calls skip this block, so the current element stays the patch of the mesh the
        // caller named, and the undo step is recorded once.
        MeshCurrentElement = p;
        MeshRecordUndo(m, MeshTypePatch, MeshUndoCreatePatch);
        for (MeshRecord* o = MeshLockNext(m); o && o != m; o = MeshLockNext(o))
            MeshNewPatch(o, p0, p1, p2, p3);
    }
    return p;
}

// Adds the patch across side tag of q, sharing the two corners on that side, then repeats the step
// on the ring with each member's counterpart of q. Returns null on refusal. The unnamed last
// argument is ignored.
MeshPatchRecord* MeshTilePatch(MeshRecord* m, MeshPatchRecord* q, int tag, int) {
    if (!m) return nullptr;
    MeshDepth depth(tileDepth);
    if (!Tileable(m, q)) {
        // A child's corners have no grid indices to tile from.
        MeshReport(q && (q->flags & ChildPatchFlag) ? "Can not tile from a subdivision patch."
                                                    : "No patch of this mesh to tile from.");
        return nullptr;
    }
    // From here on tag is a row index into four-row tables, so it must lie in 0 to 3.
    tag = MeshTagValidate(tag);
    std::array<MeshRef, 1> refs{MeshRefOf(q)};
    // All members must have a tileable counterpart before the first is touched; otherwise the ring
    // could end up with the patch in some meshes only.
    if (depth.Outer() && !MeshRingAgrees(m, refs, [&](auto& e) {
            return Tileable(e[0]->mesh, static_cast<MeshPatchRecord*>(e[0]));
        })) {
        MeshReport("Can not tile from a subdivision patch.");
        return nullptr;
    }
    MeshVertexRecord** V = q->Corner;
    // Grid indices of the new corners: the shared ones are Q's own, the others one step across.
    static const int step[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    // Row by tag, column by new corner: from names the corner of q it starts at, moved tells
    // whether it goes one step further. For tag 1 and q at (10000, 10000), new corners 0 and 3 are
    // q's 1 and 2, while corners 1 and 2 become (10002, 10000) and (10002, 10001).
    static const int from[4][4] = {{0, 0, 3, 3}, {1, 1, 2, 2}, {0, 1, 1, 0}, {3, 2, 2, 3}};
    static const bool moved[4][4] = {{1, 0, 0, 1}, {0, 1, 1, 0}, {1, 1, 0, 0}, {0, 0, 1, 1}};
    MeshVertexRecord* n[4];
    for (int k = 0; k < 4; k++) {
        const MeshVertexRecord* base = V[from[tag][k]];
        if (!moved[tag][k]) {
            n[k] = V[from[tag][k]];
            continue;
        }
        n[k] = MeshFindOrCreateGridVertex(m, base->GridIndex[0] + step[tag][0],
                                          base->GridIndex[1] + step[tag][1]);
    }
    // Where a patch stands already, the given one is the answer and nothing changes.
    MeshPatchRecord* result = MeshFindPatchByCorners(m, n[0], n[1], n[2], n[3]) ? q : nullptr;
    if (!result) {
        float point[4][3];
        int unplaced = 0, lone = 0;
        for (int k = 0; k < 4; k++) {
            for (int i = 0; i < 3; i++)
                point[k][i] = n[k]->Point[i];
            // At most two corners can be unplaced, as the other two are q's own. A corner already
            // placed by a neighbouring patch keeps its position; lone matters only when the count
            // is one.
            if (n[k]->flags & MeshVertexUnplaced) unplaced++, lone = k;
        }
        if (unplaced == 1) {
            // The lone new corner completes the parallelogram of the other three.
            for (int i = 0; i < 3; i++)
                point[lone][i] =
                    point[(lone + 1) % 4][i] + point[(lone + 3) % 4][i] - point[(lone + 2) % 4][i];
        } else if (unplaced == 2) {
            // Across the side by the mean of Q's two sides that run in the tiling direction.
            static const int side[4][4] = {{3, 2, 0, 1}, {2, 3, 1, 0}, {1, 2, 0, 3}, {2, 1, 3, 0}};
            // Each row lists two differences that point away from q. For tag 1 they are V2 - V3
            // and V1 - V0, so sides 2 and 4 long move the new corners by 3.
            const int* s = side[tag];
            float d[3];
            for (int i = 0; i < 3; i++)
                d[i] = ((V[s[0]]->Point[i] - V[s[1]]->Point[i]) +
                        (V[s[2]]->Point[i] - V[s[3]]->Point[i])) /
                       2;
            for (int k = 0; k < 4; k++)
                if (moved[tag][k])
                    for (int i = 0; i < 3; i++)
                        point[k][i] = V[from[tag][k]]->Point[i] + d[i];
        }
        for (int k = 0; k < 4; k++)
            MeshPlaceVertex(n[k], point[k]);
        result = MeshConstructPatch(m, n[0], n[1], n[2], n[3]);
        MeshSetCornerParams(result, unitSquare);
        if (depth.Outer()) {
            MeshCurrentElement = result;
            MeshRecordUndo(m, MeshTypePatch, MeshUndoCreatePatch);
        }
    }
    // Stands outside the block above, so the ring is also repeated when this mesh already had a
    // patch there.
    if (depth.Outer())
        MeshRingRepeat(m, refs, "Error in tiling locked patch", [&](auto& e) {
            return MeshTilePatch(e[0]->mesh, static_cast<MeshPatchRecord*>(e[0]), tag) ? 0 : -1;
        });
    return result;
}

MeshPatchRecord* MeshDragPatch(MeshRecord* m, MeshSplineRecord* s) {
    if (!m || !s || !MeshOwns(m, s) || s->index < 1) return nullptr;
    MeshPatchRecord* q;
    int tag;
    if (s->LeftSideSegment.patch) {
        // With a patch on both sides there is no free side to tile into.
        if (s->RightSideSegment.patch) return nullptr; // an inner spline
        q = s->LeftSideSegment.patch;
        tag = MeshTagValidate(s->LeftSideSegment.EdgeTag);
    } else {
        q = s->RightSideSegment.patch;
        if (!q) return nullptr;
        tag = MeshTagValidate(s->RightSideSegment.EdgeTag);
    }
    // MeshTilePatch refuses children, so dragging a border spline of a subdivided patch tiles from
    // its parent, keeping the tag.
    if ((q->flags & ChildPatchFlag) && q->ParentPatch) q = q->ParentPatch;
    return MeshTilePatch(m, q, tag);
}

MeshPatchRecord* MeshConstructPatch(MeshRecord* m, MeshVertexRecord* v0, MeshVertexRecord* v1,
                                    MeshVertexRecord* v2, MeshVertexRecord* v3) {
    MeshPatchRecord* p = MeshNewPatchRecord(m);
    // All four edges run up or to the right, whichever patch makes them. Neighbours therefore ask
    // for the same edge: side 1 of a patch, v1 to v2, is side 0, v0 to v3, of the patch to its
    // right.
    MeshVertexRecord* ends[4][2] = {{v0, v3}, {v1, v2}, {v0, v1}, {v3, v2}};
    for (int tag = 0; tag < 4; tag++) {
        MeshEdgeRecord* d = MeshFindOrCreateEdge(m, ends[tag][0], ends[tag][1]);
        MeshAttachEdge(d, p, tag, ends[tag][0], ends[tag][1]);
        p->Edge[tag] = d;
    }
    p->Corner[0] = v0;
    p->Corner[1] = v1;
    p->Corner[2] = v2;
    p->Corner[3] = v3;
    return p;
}

// The first patch to reach an edge sets it up with one spline. A later one finds it set up, keeps
// its chain and only claims its side.
void MeshAttachEdge(MeshEdgeRecord* d, MeshPatchRecord* p, int tag, MeshVertexRecord* a,
                    MeshVertexRecord* b) {
    if (d->flags & MeshEdgeNotSetUp) {
        MeshRecord* m = d->mesh;
        d->BgnVertex = a;
        d->EndVertex = b;
        MeshSplineRecord* s = MeshFindOrCreateSpline(m, a, b);
        // A spline left behind by a deletion comes back and is set up afresh.
        MeshBringBack(s);
        MeshSetupSpline(s, a, b, MeshTagOrientation(tag), m);
        // Any old chain goes first, so that the edge ends up holding exactly this one spline.
        MeshFreeChain(d);
        MeshEdgeAppendSpline(d, s);
        s->span[0] = 0;
        s->span[1] = 1;
        MeshSplineSide* own = MeshTagSide(s, tag);
        // The side without a patch gets the edge, span and opposite tag as well, so it is already
        // filled in when a neighbour arrives.
        MeshSplineSide* other =
            own == &s->LeftSideSegment ? &s->RightSideSegment : &s->LeftSideSegment;
        *own = {nullptr, d, 0, 1, static_cast<uint8_t>(tag)};
        *other = {nullptr, d, 0, 1, static_cast<uint8_t>(MeshTagOpposite(tag))};
        d->flags &= ~MeshEdgeNotSetUp;
    }
    MeshClaimEdge(d, p, tag);
}

void MeshSetupSpline(MeshSplineRecord* s, MeshVertexRecord* a, MeshVertexRecord* b, int orientation,
                     MeshRecord* m) {
    // A spline that is already set up keeps its tangents and keys.
    if (!(s->flags & MeshSplineNew)) return;
    s->BgnVertex = a;
    s->EndVertex = b;
    s->flags = (s->flags & ~MeshSplineHorizontal) | (orientation ? MeshSplineHorizontal : 0);
    int forward = MeshLeaving(orientation), backward = MeshArriving(orientation);
    a->Spline[forward] = s;
    b->Spline[backward] = s;
    MeshTangentRecord* t1 = MeshNewTangent(m);
    // The tangent across the vertex becomes the opposite: at a it is the one in the backward slot,
    // at b the one in the forward slot, or null when that slot is empty.
    MeshSetupTangent(t1, a, b, 0, forward, a->Tangent[backward]);
    a->Tangent[forward] = t1;
    s->BgnTangent = t1;
    MeshTangentRecord* t2 = MeshNewTangent(m);
    MeshSetupTangent(t2, a, b, 1, backward, b->Tangent[forward]);
    b->Tangent[backward] = t2;
    s->EndTangent = t2;
    // Each key of a new tangent lies 0.3 along the chord of its vertices' keys.
    MeshKey *ka = a->KeyList, *k1 = t1->KeyList, *k2 = t2->KeyList, *kb = b->KeyList;
    // The lists are walked in step and stop at the shortest. With vertex keys at 0 and 10, the
    // tangent keys land on 3 and 7.
    for (; ka && k1 && k2 && kb; ka = ka->next, k1 = k1->next, k2 = k2->next, kb = kb->next)
        for (int i = 0; i < 2; i++) {
            k1->Point[i] = ka->Point[i] + 0.3f * (kb->Point[i] - ka->Point[i]);
            k2->Point[i] = kb->Point[i] + 0.3f * (ka->Point[i] - kb->Point[i]);
        }
    // A separate pass, so that handles are updated only once all the new tangent keys have their
    // points.
    for (MeshKey* list : {a->KeyList, t1->KeyList, t2->KeyList, b->KeyList})
        for (MeshKey* k = list; k; k = k->next)
            MeshKeyUpdateHandles(k);
    s->flags &= ~MeshSplineNew;
}

void MeshSetupTangent(MeshTangentRecord* t, MeshVertexRecord* a, MeshVertexRecord* b, int which,
                      int direction, MeshTangentRecord* o) {
    t->Vertex = which == 0 ? a : b;
    t->FarVertex = which == 0 ? b : a;
    t->flags = static_cast<uint8_t>((direction & MeshTangentDirection) | AutoTangentFlag);
    t->Opposite = o;
    if (o) {
        const uint8_t kept = BrokenTangentFlag | AutoTangentFlag;
        // The new tangent takes over the automatic and broken state of the one across the vertex,
        // so the pair starts out alike.
        t->flags = (t->flags & ~kept) | (o->flags & kept);
        // A manual handle across the vertex stays where the operator put it.
        if (!(o->flags & AutoTangentFlag)) {
            t->flags |= BrokenTangentFlag;
            o->flags |= BrokenTangentFlag;
        }
        o->Opposite = t;
    }
    MeshPlaceHandle(t);
    t->Point[2] = 0;
    MeshMarkTangent(t);
    // Gives the tangent as many keys as the mesh's global count, all at the handle's point.
    // MeshSetupSpline then moves those that have matching vertex keys.
    for (int i = 0; i < t->mesh->NumGlobalTangentKeys; i++)
        MeshKeyInsertBefore(&t->KeyList, t->Point[0], t->Point[1], 0, MeshKeyCount(t->KeyList));
}

// Hands the stretch of parent between a and b over to part, on the side given by tag. The parent's
// chain must have a spline beginning at a and, from there on, one ending at b; otherwise nothing
// is changed.
void MeshSubstituteEdge(MeshEdgeRecord* part, MeshEdgeRecord* parent, int tag, MeshVertexRecord* a,
                        MeshVertexRecord* b) {
    MeshEdgeSplineNode* first = parent->splines;
    while (first && first->spline->BgnVertex != a)
        first = first->next;
    MeshEdgeSplineNode* last = first;
    while (last && last->spline->EndVertex != b)
        last = last->next;
    if (!first || !last) {
        MeshReport("Edge to be substituted does not match parent edge.");
        return;
    }
    // Start and width of the stretch are read before the loop, which rewrites the spans they come
    // from.
    float c = MeshTagSide(first->spline, tag)->t0;
    float w = MeshTagSide(last->spline, tag)->t1 - c;
    // A part that is already set up keeps its chain, and only the sides on this tag are moved to
    // it.
    if (part->flags & MeshEdgeNotSetUp) {
        part->BgnVertex = a;
        part->EndVertex = b;
        MeshCopyChain(part, first, last->next);
        part->flags &= ~MeshEdgeNotSetUp;
    }
    for (MeshEdgeSplineNode* n = part->splines; n; n = n->next) {
        MeshSplineSide* side = MeshTagSide(n->spline, tag);
        if (side->edge != parent) MeshReport("Edge to be substituted does not match parent edge.");
        // Rescales the span so that the part runs from 0 to 1: splines at 0.5 to 0.75 and 0.75 to
        // 1 have c and w of 0.5 and become 0 to 0.5 and 0.5 to 1. A stretch of zero width gets the
        // full span instead of a division by zero.
        MeshMoveSide(n->spline, side, part, w != 0 ? (side->t0 - c) / w : 0,
                     w != 0 ? (side->t1 - c) / w : 1);
    }
}
