// The helpers the topology edits share: moving records between their live and deleted lists,
// edge chains, lookups of splines and edges, corner parameters and marking.
#include "morph/meshring.h"
#include "morph/meshgeom.h"

#include <cstdlib>

// Does the list and chain bookkeeping under the topology edits. A record's index tells its list,
// positive for live and negative for deleted, and the moves between the two test it first, so
// repeating one does no harm. An edge owns a chain of heap nodes that name the splines along it,
// and claiming an edge walks that chain to set the patch on one side of each. A spline side also
// remembers four earlier edges, so that moving it back restores its old parameters.
int MeshKeepHandles;

void MeshBringBack(MeshElement* e) {
    if (!MeshDetached(e)) return;
    MeshListPutBack(MeshListOf(e->mesh, e->type), e);
}

void MeshSendAway(MeshElement* e) {
    if (!e || e->index <= 0) return;
    MeshListMoveToDeleted(MeshListOf(e->mesh, e->type), e);
}

void MeshClaimEdge(MeshEdgeRecord* d, MeshPatchRecord* p, int tag) {
    if (!d) return;
    for (MeshEdgeSplineNode* n = d->splines; n; n = n->next)
        MeshTagSide(n->spline, tag)->patch = p;
}

void MeshFreeChain(MeshEdgeRecord* d) {
    for (MeshEdgeSplineNode* n = d->splines; n;) {
        MeshEdgeSplineNode* next = n->next;
        free(n);
        n = next;
    }
    d->splines = nullptr;
}

void MeshCopyChain(MeshEdgeRecord* d, const MeshEdgeSplineNode* from,
                   const MeshEdgeSplineNode* until) {
    // Copied first: the source may be the edge's own chain.
    MeshEdgeSplineNode* head = nullptr;
    // The address of the link to fill next, so nodes are appended in order and the first needs no
    // special case. An empty range leaves head null, and the edge ends up without splines.
    MeshEdgeSplineNode** at = &head;
    for (const MeshEdgeSplineNode* n = from; n && n != until; n = n->next) {
        *at = static_cast<MeshEdgeSplineNode*>(calloc(1, sizeof(MeshEdgeSplineNode)));
        (*at)->spline = n->spline;
        at = &(*at)->next;
    }
    MeshFreeChain(d);
    d->splines = head;
}

MeshSplineRecord* MeshFindSpline(MeshRecord* m, MeshVertexRecord* bgn, MeshVertexRecord* end) {
    for (MeshElement* chain : {m->splines.first, m->splines.deletedFirst})
        for (MeshElement* e = chain; e; e = e->next) {
            auto* s = static_cast<MeshSplineRecord*>(e);
            if (s->BgnVertex == bgn && s->EndVertex == end) return s;
        }
    return nullptr;
}

MeshEdgeRecord* MeshFindEdge(MeshRecord* m, MeshVertexRecord* bgn, MeshVertexRecord* end) {
    for (MeshElement* e = m->edges.first; e; e = e->next) {
        auto* d = static_cast<MeshEdgeRecord*>(e);
        if (d->BgnVertex == bgn && d->EndVertex == end) return d;
    }
    return nullptr;
}

void MeshSetCornerParams(MeshPatchRecord* p, const float q[4][2]) {
    for (int i = 0; i < 4; i++) {
        p->CornerParam[i][0] = q[i][0];
        p->CornerParam[i][1] = q[i][1];
        p->CornerParam[i][2] = 0;
    }
    MeshPatchMapSetup(q, &p->map);
}

void MeshMarkPatch(MeshPatchRecord* p) {
    if (!p) return;
    p->flags |= MeshPatchDecimate;
    if ((p->flags & ChildPatchFlag) && p->ParentPatch) p->ParentPatch->flags |= MeshPatchDecimate;
}

void MeshMoveSide(MeshSplineRecord* s, MeshSplineSide* side, MeshEdgeRecord* to, float t0,
                  float t1) {
    // Slot 1 belongs to the right side and slot 0 to the left, told apart by address, so side must
    // point into s itself and not at a copy.
    MeshSideMemory* memory = s->sideMemory[side == &s->RightSideSegment ? 1 : 0];
    constexpr int n = 4;
    if (side->edge == to) {
        side->t0 = t0;
        side->t1 = t1;
        return;
    }
    // A remembered edge overrides the t0 and t1 passed in, and its entry is taken out because the
    // edge becomes the current one again.
    for (int i = 0; i < n; i++)
        if (memory[i].edge == to) {
            t0 = memory[i].t0;
            t1 = memory[i].t1;
            for (int j = i; j + 1 < n; j++)
                memory[j] = memory[j + 1];
            memory[n - 1] = {};
            break;
        }
    // The newest entry goes first and the oldest of four drops out. Moving a side from A to B
    // stores A, and moving it back to A takes A's exact parameters and stores B.
    for (int j = n - 1; j > 0; j--)
        memory[j] = memory[j - 1];
    memory[0] = {side->edge, side->t0, side->t1};
    side->edge = to;
    side->t0 = t0;
    side->t1 = t1;
}

void MeshForgetSides(MeshSplineRecord* s) {
    for (auto& memory : s->sideMemory)
        for (MeshSideMemory& m : memory)
            m = {};
}
