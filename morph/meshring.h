// What the topology edits share inside the mesh library: references that find an element's
// counterpart in another member of a lock ring, the walk over the ring that checks an edit on
// every member before any is changed and then repeats it, the nesting counters, and small
// helpers on spline directions and list membership.
#pragma once

#include "morph/mesh.h"

#include <array>
#include <cstddef>

// An element named by kind and index, taken before an edit renumbers anything: the same name
// finds the same element in every member of a ring.
struct MeshRef {
    int32_t type;
    int32_t index;
};

inline MeshRef MeshRefOf(const MeshElement* e) {
    return {e->type, e->index};
}

// The element of that kind and index in the mesh, live (index >= 1) or deleted; null if none.
inline MeshElement* MeshResolve(MeshRecord* m, MeshRef r) {
    MeshElementList* list = MeshListOf(m, r.type);
    if (!list || r.index == 0) return nullptr;
    for (MeshElement* e = r.index > 0 ? list->first : list->deletedFirst; e; e = e->next)
        if (e->index == r.index) return e;
    return nullptr;
}

// 1 when the element is one of the mesh's own records, live or deleted.
inline bool MeshOwns(MeshRecord* m, const MeshElement* e) {
    if (!m || !e || e->mesh != m) return false;
    MeshElementList* list = MeshListOf(m, e->type);
    if (!list) return false;
    for (MeshElement* x = e->index > 0 ? list->first : list->deletedFirst; x; x = x->next)
        if (x == e) return true;
    return false;
}

inline bool MeshLive(const MeshElement* e) {
    return e && e->index > 0 && MeshOwns(e->mesh, e);
}
inline bool MeshGone(const MeshElement* e) {
    return e && e->index < 0 && MeshOwns(e->mesh, e);
}

// Raises a nesting counter for the life of the object.
struct MeshDepth {
    int& depth;
    explicit MeshDepth(int& d) : depth(d) { ++depth; }
    ~MeshDepth() { --depth; }
    MeshDepth(const MeshDepth&) = delete;
    MeshDepth& operator=(const MeshDepth&) = delete;
    bool Outer() const { return depth == 1; }
};

// Every other member of the mesh's ring, in ring order, as the elements the references name
// there: false as soon as one lacks an element or the check refuses them, so that an edit
// refused anywhere is refused everywhere before any member changes.
template <size_t N, typename Check>
bool MeshRingAgrees(MeshRecord* m, const std::array<MeshRef, N>& refs, Check check) {
    for (MeshRecord* o = MeshLockNext(m); o && o != m; o = MeshLockNext(o)) {
        std::array<MeshElement*, N> e{};
        for (size_t i = 0; i < N; i++)
            if (!(e[i] = MeshResolve(o, refs[i]))) return false;
        if (!check(e)) return false;
    }
    return true;
}

// Repeats an edit on every other member; the failure is reported and stops the walk.
template <size_t N, typename Call>
int MeshRingRepeat(MeshRecord* m, const std::array<MeshRef, N>& refs, const char* failure,
                   Call call) {
    for (MeshRecord* o = MeshLockNext(m); o && o != m; o = MeshLockNext(o)) {
        std::array<MeshElement*, N> e{};
        for (size_t i = 0; i < N; i++)
            e[i] = MeshResolve(o, refs[i]);
        bool found = true;
        for (MeshElement* x : e)
            found = found && x;
        if (!found || call(e) < 0) {
            MeshReport(failure);
            return -1;
        }
    }
    return 0;
}

// Spline directions: a horizontal spline leaves its begin vertex to the right and reaches its
// end vertex from the left; a vertical one leaves upwards and arrives from below.
inline int MeshOrientation(const MeshSplineRecord* s) {
    return s->flags & MeshSplineHorizontal;
}
inline int MeshLeaving(int orientation) {
    return orientation == MeshHorizontal ? MeshRight : MeshUp;
}
inline int MeshArriving(int orientation) {
    return orientation == MeshHorizontal ? MeshLeft : MeshDown;
}

inline bool MeshDetached(const MeshElement* e) {
    return e && e->index < 0;
}

// Parameters within this of an end count as the end.
inline bool MeshNearZero(double t) {
    return t <= 0.0001 && t >= -0.0001;
}
inline bool MeshNearOne(double t) {
    return t >= 1 - 0.0001 && t <= 1 + 0.0001;
}

// While set (during a restore's replay), relinking leaves handles where they are: the restore
// has exchanged every position with its backup already, and a handle re-placed from positions
// another ring member has not exchanged yet would be wrong.
extern int MeshKeepHandles;

// Puts a deleted record back into its live list at its place; nothing for a live one.
void MeshBringBack(MeshElement* e);
// Moves a live record to its deleted list; nothing for a deleted one.
void MeshSendAway(MeshElement* e);
// Every spline of the edge names the patch on the side the tag selects.
void MeshClaimEdge(MeshEdgeRecord* edge, MeshPatchRecord* patch, int tag);
// Replaces the edge's chain by a copy of the nodes from..until (until excluded).
void MeshCopyChain(MeshEdgeRecord* edge, const MeshEdgeSplineNode* from,
                   const MeshEdgeSplineNode* until);
void MeshFreeChain(MeshEdgeRecord* edge);
// The spline from bgn to end, live first, then deleted; null if none.
MeshSplineRecord* MeshFindSpline(MeshRecord* m, MeshVertexRecord* bgn, MeshVertexRecord* end);
// The live edge from bgn to end; null if none.
MeshEdgeRecord* MeshFindEdge(MeshRecord* m, MeshVertexRecord* bgn, MeshVertexRecord* end);
// Puts the spline's side on another edge with the parameters t0..t1, or with the exact ones it
// had there before when it lay on that edge already.
void MeshMoveSide(MeshSplineRecord* s, MeshSplineSide* side, MeshEdgeRecord* to, float t0,
                  float t1);
// Forgets every edge the spline's sides lay on before (their records may be freed).
void MeshForgetSides(MeshSplineRecord* s);
// Sets a new patch's corner parameters and its inverse map from them.
void MeshSetCornerParams(MeshPatchRecord* p, const float q[4][2]);
// Marks the patch (and the top-level patch of a child) for decimation.
void MeshMarkPatch(MeshPatchRecord* p);
// Replays the newest undo records until the undo list is back at that length, dropping the
// reversals they record: puts back the steps of an edit that failed half way.
void MeshUndoBackTo(MeshRecord* m, int undoCount);
