// Taking parts of a mesh away: deletion of split vertices, division splines, top-level patches
// and whole meshes; the removals that detach one element to its deleted list (where undo finds
// it again) and the disposals that free an element for good.
#include "morph/meshkey.h"
#include "morph/meshring.h"
#include "morph/meshtopo.h"
#include "morph/meshundo.h"

#include <cstdlib>
#include <vector>

namespace {

int deleteDepth; // nesting of MeshDeletePatch on a lock ring

// Why a patch cannot be deleted, or null when it can.
const char* PatchRefusal(const MeshPatchRecord* p) {
    // The null test comes first because the later ones read the patch. An index below 1 marks an
    // element that is not in the live list.
    if (!p) return "Trying to delete a null patch";
    if (p->flags & ParentPatchFlag) return "Can not delete subdivided patch before its children.";
    if (p->flags & ChildPatchFlag) return "Deleting subdivision patches is not supported directly.";
    if (p->index < 1 || !MeshOwns(p->mesh, p)) return "Patch is not in the mesh's list.";
    return nullptr;
}

} // namespace

// Removes the division that meets the line through this vertex, on both sides if it crosses, and
// then the rejoined line if that is a division too. The caller's pointer is cleared on success
// only.
int MeshDeleteVertex(MeshVertexRecord** vp) {
    MeshVertexRecord* v = vp ? *vp : nullptr;
    if (!v || !(v->flags & ParametricFlag) || v->index < 1 || !MeshOwns(v->mesh, v)) return -1;
    MeshRecord* m = v->mesh;
    // The directions are in order around the vertex, so from slot i, +1 and +3 are its neighbours
    // and +2 is the opposite one.
    static const int turning[4] = {MeshLeft, MeshDown, MeshRight, MeshUp};
    int at = -1;
    // Looks for a spline with neighbours on both sides, which is the stem of a T. With left, right
    // and up present, only up qualifies, at i = 3; with all four present, left is taken. If none
    // qualifies, MeshRemoveSplitVertex does the work.
    for (int i = 0; i < 4 && at < 0; i++)
        if (v->Spline[turning[i]] && v->Spline[turning[(i + 1) % 4]] &&
            v->Spline[turning[(i + 3) % 4]])
            at = i;
    if (at < 0) {
        int r = MeshRemoveSplitVertex(v);
        if (r == 0) *vp = nullptr;
        return r;
    }
    int dir = turning[at];
    MeshSplineRecord* s = v->Spline[dir];
    MeshSplineRecord* next = v->Spline[turning[(at + 1) % 4]];
    MeshSplineRecord* prev = v->Spline[turning[(at + 3) % 4]];
    MeshSplineRecord* opposite = v->Spline[turning[(at + 2) % 4]];
    bool leftOrUp = dir == MeshLeft || dir == MeshUp;
    // These are the far ends of the line that stays. Left and down splines end at the vertex while
    // right and up ones begin there, so which neighbour gives the begin depends on dir. They are
    // read before the removals because the joined spline is looked up by them.
    MeshVertexRecord* first = leftOrUp ? next->BgnVertex : prev->BgnVertex;
    MeshVertexRecord* second = leftOrUp ? prev->EndVertex : next->EndVertex;
    int undoBefore = m->undoCount;
    // The handles the removals re-place, so that a failure gives them back exactly.
    struct Handle {
        MeshTangentRecord* tangent;
        float x, y;
        uint8_t flags;
    };
    std::vector<Handle> handles;
    MeshRecord* r = m;
    // The handles of every mesh on the lock ring are saved, not just those of m; a mesh without a
    // ring ends the walk at once.
    do {
        for (MeshElement* e = r->tangents.first; e; e = e->next) {
            auto* t = static_cast<MeshTangentRecord*>(e);
            handles.push_back({t, t->Point[0], t->Point[1], t->flags});
        }
        r = MeshLockNext(r);
    } while (r && r != m);
    // No earlier removal needs undoing here, so the code is returned without going through fail.
    if (int r = MeshRemoveDivision(s)) return r;
    // A later removal that fails puts back the ones already made, so nothing half-done stays.
    auto fail = [&](int r) {
        // The undo goes first, so that the saved handle positions are written last and stand.
        MeshUndoBackTo(m, undoBefore);
        for (const Handle& h : handles) {
            h.tangent->Point[0] = h.x;
            h.tangent->Point[1] = h.y;
            h.tangent->flags = h.flags;
            MeshMarkTangent(h.tangent);
        }
        return r;
    };
    if (opposite)
        if (int r = MeshRemoveDivision(opposite)) return fail(r);
    // With the dividing splines gone, a single live spline should join the two far ends; if it is
    // not found, everything is rolled back.
    MeshSplineRecord* joined = MeshFindSpline(m, first, second);
    if (!joined || joined->index < 1) {
        MeshReport("Spline must exists in main list after above operations");
        return fail(-1);
    }
    if (joined->BgnVertex && joined->EndVertex && (joined->BgnVertex->flags & ParametricFlag) &&
        (joined->EndVertex->flags & ParametricFlag))
        if (int r = MeshRemoveDivision(joined)) return fail(r);
    *vp = nullptr;
    return 0;
}

int MeshDeleteSpline(MeshSplineRecord** sp) {
    MeshSplineRecord* s = sp ? *sp : nullptr;
    if (!s) return -1;
    int r = MeshRemoveDivision(s);
    if (r == 0) *sp = nullptr;
    return r;
}

int MeshDeletePatch(MeshPatchRecord** pp) {
    // The repeats on locked meshes call this method again. Those inner calls skip the ring check,
    // the undo record and any further repeating.
    MeshDepth depth(deleteDepth);
    MeshPatchRecord* p = pp ? *pp : nullptr;
    if (const char* why = PatchRefusal(p)) {
        MeshReport(why);
        return -1;
    }
    MeshRecord* m = p->mesh;
    std::array<MeshRef, 1> refs{MeshRefOf(p)};
    // The whole ring is checked before anything changes, so a refusal in one locked mesh leaves
    // them all as they were.
    if (depth.Outer() && !MeshRingAgrees(m, refs, [](auto& e) {
            return e[0]->index > 0 && !PatchRefusal(static_cast<MeshPatchRecord*>(e[0]));
        })) {
        MeshReport("Error in deleting locked patch");
        return -1;
    }
    for (MeshEdgeRecord* d : p->Edge) {
        if (!d) continue;
        // An edge counts as shared when either side of one of its splines names another patch.
        // Between two neighbours, deleting the left one clears its side only, and the edge stays
        // for the right one.
        bool shared = false;
        for (MeshEdgeSplineNode* n = d->splines; n; n = n->next)
            for (MeshSplineSide* side : {&n->spline->LeftSideSegment, &n->spline->RightSideSegment})
                if (side->patch == p)
                    side->patch = nullptr;
                else if (side->patch)
                    shared = true;
        // An edge of this patch alone goes with its splines, tangents and lone vertices.
        if (!shared) MeshUnlinkEdge(d);
    }
    // If the patch comes back, its grid is computed afresh when next needed.
    p->flags |= MeshPatchDecimate;
    MeshSendAway(p);
    if (depth.Outer()) {
        // MeshRecordUndo is given no element, so the current one is set before the call.
        MeshCurrentElement = p;
        MeshRecordUndo(m, MeshTypePatch, MeshUndoDeletePatch);
        if (MeshRingRepeat(m, refs, "Error in deleting locked patch", [](auto& e) {
                auto* c = static_cast<MeshPatchRecord*>(e[0]);
                return MeshDeletePatch(&c);
            }) < 0)
            return -1;
    }
    *pp = nullptr;
    return 0;
}

void MeshDeleteMesh(MeshRecord** mp) {
    MeshRecord* m = mp ? *mp : nullptr;
    if (!m) return;
    // The pointer is only compared with the list entries, and is not read before it has been found
    // there.
    MeshElement* e = MeshList()->first;
    while (e && e != m)
        e = e->next;
    if (!e) {
        MeshReport("Not a valid mesh pointer. Mesh is not in list");
        return;
    }
    MeshFreeMesh(mp);
}

// An index below 1 makes a repeated call do nothing. MeshUnlinkSpline relies on this, since it may
// reach the same tangent again through a vertex left alone.
void MeshUnlinkTangent(MeshTangentRecord* t) {
    if (!t || t->index < 1) return;
    if (MeshTangentRecord* o = t->Opposite; o && o->Opposite == t) {
        o->Opposite = nullptr;
        // Left alone at the vertex, an automatic handle falls back to its default place.
        if ((o->flags & AutoTangentFlag) && !MeshKeepHandles) {
            MeshPlaceHandle(o);
            MeshMarkTangent(o);
        }
    }
    // The direction bits of the flags pick the vertex's slot, which is emptied only if it still
    // holds this tangent.
    int direction = t->flags & MeshTangentDirection;
    if (t->Vertex && t->Vertex->Tangent[direction] == t) t->Vertex->Tangent[direction] = nullptr;
    MeshSendAway(t);
}

void MeshUnlinkVertex(MeshVertexRecord* v) {
    if (!v || v->index < 1) return;
    for (int d : {MeshLeft, MeshRight, MeshDown, MeshUp})
        MeshUnlinkTangent(v->Tangent[d]);
    // Splines run left to right and upwards, so the down and left ones end at this vertex and the
    // up and right ones begin at it.
    if (MeshSplineRecord* s = v->Spline[MeshDown]) s->EndVertex = nullptr;
    if (MeshSplineRecord* s = v->Spline[MeshLeft]) s->EndVertex = nullptr;
    if (MeshSplineRecord* s = v->Spline[MeshUp]) s->BgnVertex = nullptr;
    if (MeshSplineRecord* s = v->Spline[MeshRight]) s->BgnVertex = nullptr;
    v->flags |= MeshVertexUnplaced;
    MeshSendAway(v);
}

void MeshUnlinkSpline(MeshSplineRecord* s) {
    if (!s || s->index < 1) return;
    MeshUnlinkTangent(s->BgnTangent);
    MeshUnlinkTangent(s->EndTangent);
    for (MeshVertexRecord* v : {s->BgnVertex, s->EndVertex}) {
        if (!v) continue;
        bool alone = true;
        for (MeshSplineRecord*& slot : v->Spline) {
            if (slot == s) slot = nullptr;
            // Tested after the slot may have been emptied, so s itself does not count. A corner
            // vertex with right and up splines survives losing the first and goes with the second.
            alone = alone && !slot;
        }
        if (alone) MeshUnlinkVertex(v);
    }
    s->flags |= MeshSplineRedraw | MeshSplineNew;
    MeshSendAway(s);
}

void MeshUnlinkEdge(MeshEdgeRecord* d) {
    if (!d || d->index < 1) return;
    // The nodes stay chained to the edge; the walk needs them intact while the splines are
    // unlinked.
    for (MeshEdgeSplineNode* n = d->splines; n; n = n->next)
        MeshUnlinkSpline(n->spline);
    d->flags |= MeshEdgeNotSetUp;
    MeshSendAway(d);
}

void MeshUnlinkEdgeOnly(MeshEdgeRecord* d) {
    if (!d || d->index < 1) return;
    // The chain is dropped first so that MeshUnlinkEdge finds no splines to take away with the
    // edge.
    MeshFreeChain(d);
    MeshUnlinkEdge(d);
}

// Frees the record and both key lists, but leaves list links and other elements' pointers alone,
// so it has to be unlinked beforehand.
void MeshFreeTangent(MeshTangentRecord** tp) {
    if (!tp || !*tp) return;
    MeshKeyFreeList(&(*tp)->KeyList);
    MeshKeyFreeList(&(*tp)->BackupKeyList);
    free(*tp);
    *tp = nullptr;
}

void MeshFreeVertex(MeshVertexRecord** vp) {
    if (!vp || !*vp) return;
    MeshKeyFreeList(&(*vp)->KeyList);
    MeshKeyFreeList(&(*vp)->BackupKeyList);
    free(*vp);
    *vp = nullptr;
}

void MeshFreeSpline(MeshSplineRecord** sp) {
    if (!sp || !*sp) return;
    free(*sp);
    *sp = nullptr;
}

void MeshFreeEdge(MeshEdgeRecord** dp) {
    if (!dp || !*dp) return;
    MeshFreeChain(*dp);
    free(*dp);
    *dp = nullptr;
}

void MeshFreePatch(MeshPatchRecord** pp) {
    if (!pp || !*pp) return;
    // The grid is a separate allocation reached through the patch, so it goes first; a patch
    // without one is fine, as free accepts null.
    free((*pp)->grid);
    free(*pp);
    *pp = nullptr;
}
