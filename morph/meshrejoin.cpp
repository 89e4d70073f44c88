// Going back and forth between a split and a joined state: two spline halves back into the
// spline they replaced and out again, two child patches back into their parent and out again,
// a deleted patch or spline reattached, and the removal of a split vertex or of a division
// spline. The splits never destroy what they replace, so these find it in the deleted lists.
#include "morph/meshgeom.h"
#include "morph/meshring.h"
#include "morph/meshtopo.h"
#include "morph/meshundo.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace {

// Nesting counters, one per operation. The outermost call checks the ring, does its own element,
// records the undo and has the ring repeat the operation. The repeated calls enter the same
// function at a deeper level and stop after the change itself, so they neither record nor repeat
// again.
int rejoinSplineDepth, resplitSplineDepth, rejoinPatchDepth, resplitPatchDepth;

// Declared ahead because MeshMergeEdges, which stands outside this namespace, calls it before its
// definition.
MeshEdgeRecord* MergeEdges(MeshEdgeRecord* d, MeshEdgeRecord* f1, MeshEdgeRecord* f2, int tag,
                           bool join);
int reattachDepth, removeVertexDepth, removeDivisionDepth;

// 1 when the edge's first spline names it on both sides: a second patch still uses it.
bool UsedTwice(const MeshEdgeRecord* d) {
    // Only the first spline is looked at. A null edge or one without splines counts as not shared.
    const MeshSplineRecord* s = d && d->splines ? d->splines->spline : nullptr;
    return s && s->LeftSideSegment.edge == d && s->RightSideSegment.edge == d;
}

// The side facing away from the patch that has this spline on its side `tag`, which is where a
// neighbouring patch lies.
MeshSplineSide* OtherSide(MeshSplineRecord* s, int tag) {
    MeshSplineSide* side = MeshTagSide(s, tag);
    return side == &s->LeftSideSegment ? &s->RightSideSegment : &s->LeftSideSegment;
}

// Every spline of a live edge shared with a neighbour takes the neighbour's view of it.
void TakeNeighbourView(MeshEdgeRecord* d, int tag) {
    for (MeshEdgeSplineNode* n = d->splines; n; n = n->next) {
        const MeshSplineSide* other = OtherSide(n->spline, tag);
        MeshMoveSide(n->spline, MeshTagSide(n->spline, tag), other->edge, other->t0, other->t1);
    }
}

// Re-expresses the side parameters of the splines from..until as (c + t w - b0) / (b1 - b0).
void Rescale(MeshEdgeRecord* d, const MeshEdgeSplineNode* from, const MeshEdgeSplineNode* until,
             int tag, float c, float w, float b0, float b1) {
    // The parameters go from a stretch starting at c with width w to one from b0 to b1. With c =
    // 0.5, w = 0.5, b0 = 0 and b1 = 1, a t of 0.5 becomes 0.75. The node `until` is not touched,
    // and an empty target stretch gives 0 and 1 instead of a division by zero.
    float span = b1 - b0;
    for (const MeshEdgeSplineNode* n = from; n && n != until; n = n->next) {
        MeshSplineSide* side = MeshTagSide(n->spline, tag);
        MeshMoveSide(n->spline, side, d, span != 0 ? (c + side->t0 * w - b0) / span : 0,
                     span != 0 ? (c + side->t1 * w - b0) / span : 1);
    }
}

// A missing patch counts as covering the whole side, 0 to 1.
void SideSpanOf(const MeshPatchRecord* p, int tag, float* a, float* b) {
    *a = 0, *b = 1;
    if (p) MeshSideSpan(p, tag, a, b);
}

// Takes the node of `from` in the chains of the edges on the spline's sides.
void ReplaceInEdges(MeshSplineRecord* from, MeshSplineRecord* by, MeshSplineRecord* drop,
                    MeshSplineRecord* insert) {
    // The edges are taken from the sides of `from`, so these must still name them. A join passes
    // the first half as `from` and the second as `drop`; a split passes the whole spline as `from`
    // and the second half as `insert`.
    MeshEdgeRecord* left = from->LeftSideSegment.edge;
    MeshEdgeRecord* right = from->RightSideSegment.edge;
    // The same edge on both sides is walked once, and a side without an edge is skipped.
    for (MeshEdgeRecord* d : {left, right != left ? right : nullptr}) {
        if (!d) continue;
        for (MeshEdgeSplineNode** at = &d->splines; *at;) {
            MeshEdgeSplineNode* n = *at;
            if (n->spline == drop) {
                *at = n->next;
                // The link before the node has been moved past it already, and `at` stays where it
                // is to look at the node that follows.
                free(n);
                continue;
            }
            if (n->spline == from) {
                n->spline = by;
                if (insert) {
                    auto* after =
                        static_cast<MeshEdgeSplineNode*>(calloc(1, sizeof(MeshEdgeSplineNode)));
                    after->spline = insert;
                    after->next = n->next;
                    n->next = after;
                    // Steps over the node just added, so the walk goes on with the old successor.
                    at = &after->next;
                    continue;
                }
            }
            at = &n->next;
        }
    }
}

// Puts a tangent back into a vertex slot and pairs it with the one opposite. Slots are numbered in
// pairs, so slot ^ 1 is the partner: 0 with 1 and 2 with 3. A missing tangent or vertex is passed
// over.
void AttachTangent(MeshTangentRecord* t, MeshVertexRecord* v, int slot) {
    if (!t || !v) return;
    MeshBringBack(t);
    MeshTangentRecord* o = v->Tangent[slot ^ 1];
    t->Opposite = o;
    if (o) o->Opposite = t;
    v->Tangent[slot] = t;
    // An automatic handle is worked out again, as its neighbours may have changed while it was
    // away, unless MeshKeepHandles asks for handles to stay as they are.
    if ((t->flags & AutoTangentFlag) && !MeshKeepHandles) {
        MeshPlaceHandle(t);
        MeshMarkTangent(t);
    }
}

// The halves around a split vertex, first the one arriving: -1 unless they run on one line.
bool Halves(MeshSplineRecord* s, MeshSplineRecord** h1, MeshSplineRecord** h2) {
    // While s is deleted, the slots at its two ends hold the halves that replaced it.
    if (!s->BgnVertex || !s->EndVertex) return false;
    int o = MeshOrientation(s);
    *h1 = s->BgnVertex->Spline[MeshLeaving(o)];
    *h2 = s->EndVertex->Spline[MeshArriving(o)];
    // The halves must meet in one vertex. If one was split again, as in A-M, M-N, N-B, the slots
    // give A-M and N-B, which do not meet, and the answer is false. The last test turns down s
    // itself standing in the slot.
    return MeshLive(*h1) && MeshLive(*h2) && (*h1)->EndVertex == (*h2)->BgnVertex && *h1 != s;
}

// The children on the two sides of a division spline (first the left or lower one) and the
// four sub-edges of the sides it ends on.
bool DivisionParts(MeshSplineRecord* d, MeshPatchRecord** first, MeshPatchRecord** second,
                   MeshEdgeRecord* sub[4]) {
    // Only reads, so it serves both as the test and as the lookup that follows it.
    if (!MeshLive(d)) return false;
    MeshEdgeRecord* edge = d->LeftSideSegment.edge;
    // The division edge must lie on both sides of the spline and hold that one spline alone. A
    // division spline that has been split itself is not accepted.
    if (!edge || edge != d->RightSideSegment.edge || !edge->splines || edge->splines->next ||
        edge->splines->spline != d)
        return false;
    // A vertical spline runs upwards with the left child on its left side. A horizontal one runs
    // rightwards, which puts the lower child on its right side.
    bool vertical = MeshOrientation(d) == MeshVertical;
    *first = vertical ? d->LeftSideSegment.patch : d->RightSideSegment.patch;
    *second = vertical ? d->RightSideSegment.patch : d->LeftSideSegment.patch;
    for (MeshPatchRecord* c : {*first, *second})
        if (!c || !(c->flags & ChildPatchFlag)) return false;
    if ((*first)->ParentPatch != (*second)->ParentPatch) return false;
    return MeshDivisionSubEdges(d, sub) == 0;
}

// The division edge between two children and the two tags of the parent's sides it ends on.
MeshEdgeRecord* DivisionEdge(MeshPatchRecord* a, MeshPatchRecord* b, int tags[2]) {
    // Side 1 of a being side 0 of b puts the children next to each other, and the division ends on
    // the lower and upper sides, 2 and 3. Side 3 of a being side 2 of b stacks them, ending on
    // sides 0 and 1. With a and b swapped neither case holds and the result is null.
    if (a->Edge[1] && a->Edge[1] == b->Edge[0]) {
        tags[0] = 2, tags[1] = 3;
        return a->Edge[1];
    }
    if (a->Edge[3] && a->Edge[3] == b->Edge[2]) {
        tags[0] = 0, tags[1] = 1;
        return a->Edge[3];
    }
    return nullptr;
}

// Makes the tests MeshJoinPatchChildren relies on without changing anything, so a whole ring can
// be asked first.
bool CanJoinChildren(MeshPatchRecord* a, MeshPatchRecord* b) {
    int tags[2];
    MeshEdgeRecord* div = MeshLive(a) && MeshLive(b) ? DivisionEdge(a, b, tags) : nullptr;
    MeshEdgeRecord* sub[4];
    return div && div->splines && MeshDivisionSubEdges(div->splines->spline, sub) == 0;
}

// The children of a divided patch, through the splines at its corners V0 and V2.
bool ChildrenOf(MeshPatchRecord* p, MeshPatchRecord** a, MeshPatchRecord** b) {
    // The first child lies right of the spline going up from corner 0, the second left of the
    // spline coming down to corner 2. On an undivided patch both sides name the patch itself,
    // which the last line turns down.
    if (!p || !MeshOwns(p->mesh, p) || !p->Corner[0] || !p->Corner[2]) return false;
    MeshSplineRecord* up = p->Corner[0]->Spline[MeshUp];
    MeshSplineRecord* down = p->Corner[2]->Spline[MeshDown];
    if (!up || !down) return false;
    *a = up->RightSideSegment.patch;
    *b = down->LeftSideSegment.patch;
    return *a && *b && *a != p && *b != p;
}

// The reverse of ChildrenOf: with both children deleted, the same two splines name the patch that
// covers them now. It is the parent only if both name the same one.
MeshPatchRecord* ParentOf(MeshPatchRecord* a, MeshPatchRecord* b) {
    if (!MeshGone(a) || !MeshGone(b) || !a->Corner[0] || !b->Corner[2]) return nullptr;
    MeshSplineRecord* up = a->Corner[0]->Spline[MeshUp];
    MeshSplineRecord* down = b->Corner[2]->Spline[MeshDown];
    if (!up || !down || up->RightSideSegment.patch != down->LeftSideSegment.patch) return nullptr;
    return up->RightSideSegment.patch;
}

// The two halves of the orientation around a detached split vertex whose whole spline is on
// the edge. Earlier splits may have left other deleted splines at the vertex, so each pair is
// tried: the vertex's halves are the pair whose joined spline the edge holds.
bool SideHalves(MeshRecord* m, MeshVertexRecord* v, int orientation, MeshEdgeRecord* edge,
                MeshSplineRecord** joined, MeshSplineRecord** ending,
                MeshSplineRecord** beginning) {
    // Live and deleted splines are both gathered, by whether they end or begin at the vertex.
    // Without an edge there is no joined spline to match and the answer is false.
    std::vector<MeshSplineRecord*> in, out;
    for (MeshElement* chain : {m->splines.first, m->splines.deletedFirst})
        for (MeshElement* e = chain; e; e = e->next) {
            auto* s = static_cast<MeshSplineRecord*>(e);
            if (MeshOrientation(s) != orientation) continue;
            if (s->EndVertex == v) in.push_back(s);
            if (s->BgnVertex == v) out.push_back(s);
        }
    for (MeshSplineRecord* a : in)
        for (MeshSplineRecord* b : out)
            for (MeshEdgeSplineNode* n = edge ? edge->splines : nullptr; n; n = n->next)
                if (n->spline->BgnVertex == a->BgnVertex && n->spline->EndVertex == b->EndVertex) {
                    *joined = n->spline, *ending = a, *beginning = b;
                    return true;
                }
    return false;
}

// MeshRecordUndo is not given the element, so MeshCurrentElement has to be set before each call.
void Record(MeshRecord* m, MeshElement* e, int kind, int action) {
    MeshCurrentElement = e;
    MeshRecordUndo(m, kind, action);
}

// An unchecked cast: each caller must use the type of the elements it put into its refs.
template <typename T>
T* As(MeshElement* e) {
    return static_cast<T*>(e);
}

} // namespace

void MeshReattachSpline(MeshSplineRecord* s) {
    // A positive index marks a spline in the live list. Such a spline is left alone, so callers
    // may pass whole chains without testing each spline first.
    if (!s || s->index > 0) return;
    MeshBringBack(s);
    s->flags &= ~MeshSplineNew;
    s->flags |= MeshSplineRedraw;
    // An end vertex that was deleted comes back with the spline, as a spline needs both ends.
    for (MeshVertexRecord* v : {s->BgnVertex, s->EndVertex})
        if (v && MeshDetached(v)) {
            MeshBringBack(v);
            v->flags &= ~MeshVertexUnplaced;
        }
    int o = MeshOrientation(s);
    int leaving = MeshLeaving(o), arriving = MeshArriving(o);
    MeshVertexRecord* bgn = s->BgnVertex;
    MeshVertexRecord* end = s->EndVertex;
    // The spline takes over the slot at each end, whatever stood there, such as the half that had
    // replaced it.
    if (bgn) bgn->Spline[leaving] = s;
    if (end) end->Spline[arriving] = s;
    // Only a report: the tangents below take the slots in any case.
    if ((bgn && bgn->Tangent[leaving] && bgn->Tangent[leaving] != s->BgnTangent) ||
        (end && end->Tangent[arriving] && end->Tangent[arriving] != s->EndTangent))
        MeshReport("Vertex tangent already used. It should not be.");
    AttachTangent(s->BgnTangent, bgn, leaving);
    AttachTangent(s->EndTangent, end, arriving);
}

// Replaces two halves by one spline and returns it. s is the spline to bring back; null means it
// is looked up by its ends or made new. h1 must end where h2 begins.
MeshSplineRecord* MeshJoinSplineHalves(MeshSplineRecord* s, MeshSplineRecord* h1,
                                       MeshSplineRecord* h2) {
    MeshRecord* m = h1->mesh;
    // The halves go first, as the joined spline then fills the slots h1 held at its begin and h2
    // at its end.
    MeshUnlinkSpline(h1);
    MeshUnlinkSpline(h2);
    MeshSplineRecord* joined = s;
    if (s) {
        MeshReattachSpline(s);
    } else {
        joined = MeshFindSpline(m, h1->BgnVertex, h2->EndVertex);
        if (joined && joined->index > 0) {
            fprintf(stderr, "Spline must be in deleted list if any thing\n");
        } else if (joined) {
            // The spline the halves were split from comes back with its own tangents and keys:
            // new ones would leave its handles behind, and an undo that brings it back later
            // would give it handles it never had.
            MeshReattachSpline(joined);
        } else {
            joined = MeshNewSpline(m);
            MeshSetupSpline(joined, h1->BgnVertex, h2->EndVertex, MeshOrientation(h1), m);
        }
        // The halves decide whether the spline is an interior one, and h1 speaks for both.
        joined->flags = (joined->flags & ~InteriorFlag) | (h1->flags & InteriorFlag);
    }
    // Each side starts where h1 started and ends where h2 ended: halves from 0 to 0.4 and 0.4 to 1
    // give 0 to 1. Patch, edge and tag come from h1.
    for (int k = 0; k < 2; k++) {
        const MeshSplineSide& a = k ? h1->RightSideSegment : h1->LeftSideSegment;
        const MeshSplineSide& b = k ? h2->RightSideSegment : h2->LeftSideSegment;
        (k ? joined->RightSideSegment : joined->LeftSideSegment) = {a.patch, a.edge, a.t0, b.t1,
                                                                    a.EdgeTag};
        MeshMarkPatch(a.patch);
    }
    joined->span[0] = h1->span[0];
    joined->span[1] = h2->span[1];
    // Comes after the sides are filled and works from those of h1: its node now holds the joined
    // spline, and the node of h2 is freed.
    ReplaceInEdges(h1, joined, h2, nullptr);
    return joined;
}

// Undoes MeshJoinSplineHalves. The halves come back with the sides and spans they had when
// deleted; only the edge chains are changed to hold them in place of s.
void MeshRestoreSplineHalves(MeshSplineRecord* s, MeshSplineRecord* h1, MeshSplineRecord* h2) {
    if (!s || !h1 || !h2) return;
    MeshUnlinkSpline(s);
    MeshReattachSpline(h1);
    MeshReattachSpline(h2);
    ReplaceInEdges(s, h1, nullptr, h2);
    for (const MeshSplineSide* side : {&h1->LeftSideSegment, &h1->RightSideSegment})
        MeshMarkPatch(side->patch);
}

// Brings a deleted spline back in place of its two live halves. Returns 0 when done and -1 when
// refused.
int MeshRejoinSpline(MeshSplineRecord* s) {
    if (!s) return -1;
    MeshDepth depth(rejoinSplineDepth);
    auto can = [](MeshSplineRecord* x) {
        MeshSplineRecord *a, *b;
        return MeshGone(x) && Halves(x, &a, &b);
    };
    if (!can(s)) {
        MeshReport("Spline must not be in list before reinstating it.");
        return -1;
    }
    MeshRecord* m = s->mesh;
    std::array<MeshRef, 1> refs{MeshRefOf(s)};
    const char* failure = "Error in Rejoining spline on locked mesh";
    // All members of the ring are tested before the first change, so a refusal leaves the mesh as
    // it was.
    if (depth.Outer() &&
        !MeshRingAgrees(m, refs, [&](auto& e) { return can(As<MeshSplineRecord>(e[0])); })) {
        MeshReport(failure);
        return -1;
    }
    MeshSplineRecord *h1, *h2;
    Halves(s, &h1, &h2);
    MeshJoinSplineHalves(s, h1, h2);
    if (!depth.Outer()) return 0;
    // Both halves are recorded, since splitting again needs the two of them.
    Record(m, h1, MeshTypeSpline, MeshRedoSplitSpline);
    Record(m, h2, MeshTypeSpline, MeshRedoSplitSpline);
    // Runs the same operation on the other members of the ring. Those calls are nested, so they
    // return right after the join.
    return MeshRingRepeat(m, refs, failure,
                          [](auto& e) { return MeshRejoinSpline(As<MeshSplineRecord>(e[0])); });
}

// The reverse of MeshRejoinSpline: two deleted halves replace the live spline that joined them.
int MeshResplitSpline(MeshSplineRecord* h1, MeshSplineRecord* h2) {
    if (!h1 || !h2) return -1;
    MeshDepth depth(resplitSplineDepth);
    auto joinedOf = [](MeshSplineRecord* a, MeshSplineRecord* b) -> MeshSplineRecord* {
        if (!MeshGone(a) || !MeshGone(b) || a->mesh != b->mesh || !a->BgnVertex ||
            a->EndVertex != b->BgnVertex)
            return nullptr;
        // The joined spline stands in the slot h1 had at its begin vertex. It must be live and end
        // where h2 ends, or the halves do not belong to it.
        MeshSplineRecord* s = a->BgnVertex->Spline[MeshLeaving(MeshOrientation(a))];
        return MeshLive(s) && s->EndVertex == b->EndVertex ? s : nullptr;
    };
    MeshSplineRecord* s = joinedOf(h1, h2);
    if (!s) {
        MeshReport("Spline must not be in list before reinstating it.");
        return -1;
    }
    MeshRecord* m = h1->mesh;
    std::array<MeshRef, 2> refs{MeshRefOf(h1), MeshRefOf(h2)};
    const char* failure = "Error in subdividing spline on locked mesh";
    if (depth.Outer() && !MeshRingAgrees(m, refs, [&](auto& e) {
            return joinedOf(As<MeshSplineRecord>(e[0]), As<MeshSplineRecord>(e[1])) != nullptr;
        })) {
        MeshReport(failure);
        return -1;
    }
    MeshRestoreSplineHalves(s, h1, h2);
    if (!depth.Outer()) return 0;
    // One record is enough here, as undoing the split needs only the joined spline.
    Record(m, s, MeshTypeSpline, MeshUndoSplitSpline);
    return MeshRingRepeat(m, refs, failure, [](auto& e) {
        return MeshResplitSpline(As<MeshSplineRecord>(e[0]), As<MeshSplineRecord>(e[1]));
    });
}

// Finds the two splines that run straight through a vertex, the arriving one first. Returns -1
// when others meet there: down and up together with a left one is a crossing, not a plain split.
int MeshCollinearPair(MeshVertexRecord* v, MeshSplineRecord** first, MeshSplineRecord** second) {
    MeshSplineRecord** s = v->Spline;
    if (s[MeshDown] && s[MeshUp]) {
        if (s[MeshLeft] || s[MeshRight]) return -1;
        *first = s[MeshDown], *second = s[MeshUp];
    } else if (s[MeshLeft] && s[MeshRight]) {
        *first = s[MeshLeft], *second = s[MeshRight];
    } else {
        return -1;
    }
    // Both splines must lie on the same edge on each side. Where the edge changes, the vertex is a
    // corner or the end of a division for a patch on that side and has to stay.
    if ((*first)->LeftSideSegment.edge != (*second)->LeftSideSegment.edge ||
        (*first)->RightSideSegment.edge != (*second)->RightSideSegment.edge)
        return -1;
    return 0;
}

// Removes a vertex that only splits a spline and makes one spline of the two around it. The vertex
// must be live and pass MeshCollinearPair.
int MeshRemoveSplitVertex(MeshVertexRecord* v) {
    if (!v) return -1;
    MeshDepth depth(removeVertexDepth);
    auto can = [](MeshVertexRecord* x) {
        MeshSplineRecord *a, *b;
        return MeshLive(x) && MeshCollinearPair(x, &a, &b) == 0;
    };
    if (!can(v)) return -1;
    MeshRecord* m = v->mesh;
    std::array<MeshRef, 1> refs{MeshRefOf(v)};
    const char* failure = "Error in deleting spline split on locked spline";
    if (depth.Outer() &&
        !MeshRingAgrees(m, refs, [&](auto& e) { return can(As<MeshVertexRecord>(e[0])); })) {
        MeshReport(failure);
        return -1;
    }
    MeshSplineRecord *a, *b;
    MeshCollinearPair(v, &a, &b);
    // No spline is given, so the join looks for the deleted original between the outer ends and
    // makes a new one if there is none.
    MeshJoinSplineHalves(nullptr, a, b);
    if (!depth.Outer()) return 0;
    Record(m, a, MeshTypeSpline, MeshRedoSplitSpline);
    Record(m, b, MeshTypeSpline, MeshRedoSplitSpline);
    return MeshRingRepeat(m, refs, failure, [](auto& e) {
        return MeshRemoveSplitVertex(As<MeshVertexRecord>(e[0]));
    });
}

// Callers outside always get the spline split at the middle vertex joined too, where nothing else
// needs that vertex.
MeshEdgeRecord* MeshMergeEdges(MeshEdgeRecord* d, MeshEdgeRecord* f1, MeshEdgeRecord* f2, int tag) {
    return MergeEdges(d, f1, f2, tag, true);
}

namespace {

// MeshMergeEdges, joining the spline split at the middle vertex only when asked: undoing a
// division joins only what the division split, not a split the operator made before.
MeshEdgeRecord* MergeEdges(MeshEdgeRecord* d, MeshEdgeRecord* f1, MeshEdgeRecord* f2, int tag,
                           bool join) {
    // f1 must lead into f2. The order decides which part of the merged side each of them covers.
    if (!f1 || !f2 || f1->EndVertex != f2->BgnVertex) {
        MeshReport("Edges are not ordered correctly or they don't have common vertex");
        return nullptr;
    }
    MeshRecord* m = f1->mesh;
    bool given = d != nullptr;
    if (!d) d = MeshFindOrCreateEdge(m, f1->BgnVertex, f2->EndVertex);
    // Asked before any side is moved to d: afterwards f1 and f2 would no longer be named on both
    // sides of their splines, and an edge a neighbour still uses would be unlinked.
    bool keep1 = UsedTwice(f1), keep2 = UsedTwice(f2);
    // A deleted or fresh edge gets its chain built from f1 and f2. A live one is in use by the
    // neighbour, and this side just takes over its edge and parameters.
    if (MeshDetached(d) || (d->flags & MeshEdgeNotSetUp)) {
        MeshBringBack(d);
        d->flags &= ~MeshEdgeNotSetUp;
        d->BgnVertex = f1->BgnVertex;
        d->EndVertex = f2->EndVertex;
        // The stretches the two children cover on this side; together they run from a0 to b1.
        float a0, a1, b0, b1;
        SideSpanOf(f1->splines ? MeshTagSide(f1->splines->spline, tag)->patch : nullptr, tag, &a0,
                   &a1);
        SideSpanOf(f2->splines ? MeshTagSide(f2->splines->spline, tag)->patch : nullptr, tag, &b0,
                   &b1);
        MeshCopyChain(d, f1->splines, nullptr);
        MeshEdgeSplineNode* tail = d->splines;
        while (tail && tail->next)
            tail = tail->next;
        // The copy of the second chain is made in a temporary edge and then hung behind the first.
        // Its nodes belong to d from there on.
        MeshEdgeRecord scratch{};
        MeshCopyChain(&scratch, f2->splines, nullptr);
        (tail ? tail->next : d->splines) = scratch.splines;
        // The first node that came from f2, where the scaling changes. With children covering 0.5
        // to 0.75 and 0.75 to 1, a t of 0.5 on f2 lies at 0.875 and becomes (0.875 - 0.5) / 0.5 =
        // 0.75.
        MeshEdgeSplineNode* split = tail ? tail->next : d->splines;
        Rescale(d, d->splines, split, tag, a0, a1 - a0, a0, b1);
        Rescale(d, split, nullptr, tag, b0, b1 - b0, a0, b1);
    } else {
        TakeNeighbourView(d, tag);
    }
    // An edge with a patch on the other side stays live for that patch.
    if (!keep1) MeshUnlinkEdgeOnly(f1);
    if (!keep2) MeshUnlinkEdgeOnly(f2);
    // A split point that is a corner on neither side any more goes too.
    MeshSplineRecord *a, *b;
    if (join && MeshCollinearPair(f1->EndVertex, &a, &b) == 0)
        MeshJoinSplineHalves(given ? MeshFindSpline(m, a->BgnVertex, b->EndVertex) : nullptr, a, b);
    return d;
}

} // namespace

// The reverse of the merge: the side `tag` of p, held by d, goes back to f1 for child a and f2 for
// child b.
void MeshRestoreSubEdges(MeshEdgeRecord* d, MeshEdgeRecord* f1, MeshEdgeRecord* f2, int tag,
                         MeshPatchRecord* p, MeshPatchRecord* a, MeshPatchRecord* b) {
    if (!d || !f1 || !f2 || f1->EndVertex != f2->BgnVertex) {
        MeshReport("Edges are not ordered correctly or they don't have common vertex");
        return;
    }
    // Asked first, because the work below moves sides away from d.
    bool keep = UsedTwice(d);
    float a0, a1;
    SideSpanOf(p, tag, &a0, &a1);
    // The chain is cut at the first spline that begins at the middle vertex: those before it go to
    // f1 and the rest to f2. The spline at the cut must have been split already.
    MeshEdgeSplineNode* split = d->splines;
    while (split && split->spline->BgnVertex != f1->EndVertex)
        split = split->next;
    struct Part {
        MeshEdgeRecord* edge;
        MeshPatchRecord* child;
        const MeshEdgeSplineNode *from, *until;
    } parts[2] = {{f1, a, d->splines, split}, {f2, b, split, nullptr}};
    for (const Part& part : parts) {
        MeshEdgeRecord* f = part.edge;
        // A deleted sub-edge is filled from its part of the chain of d and scaled from the
        // parent's stretch to the child's. For a parent from 0 to 1 and a child from 0.5 to 1, a t
        // of 0.75 becomes (0.75 - 0.5) / 0.5 = 0.5. A live sub-edge belongs to a neighbour and its
        // view is taken.
        if (MeshDetached(f) || (f->flags & MeshEdgeNotSetUp)) {
            MeshBringBack(f);
            f->flags &= ~MeshEdgeNotSetUp;
            MeshCopyChain(f, part.from, part.until);
            float b0, b1;
            SideSpanOf(part.child, tag, &b0, &b1);
            Rescale(f, f->splines, nullptr, tag, a0, a1 - a0, b0, b1);
        } else {
            TakeNeighbourView(f, tag);
        }
    }
    // Done last, as both parts copy from the chain of d.
    if (!keep) MeshUnlinkEdgeOnly(d);
}

// Gives the edges on the two parent sides that a division spline ends on: first the two at its
// begin vertex, then the two at its end, each time the left or lower one first. On -1 the array
// may be partly filled.
int MeshDivisionSubEdges(MeshSplineRecord* d, MeshEdgeRecord* edges[4]) {
    if (!d) return -1;
    MeshVertexRecord* bgn = d->BgnVertex;
    MeshVertexRecord* end = d->EndVertex;
    // A division runs between vertices that lie on the sides of a patch, not on grid vertices, so
    // both ends must be parametric.
    if (!bgn || !end || !(bgn->flags & ParametricFlag) || !(end->flags & ParametricFlag)) return -1;
    if (d->LeftSideSegment.edge != d->RightSideSegment.edge) return -1;
    for (MeshPatchRecord* p : {d->LeftSideSegment.patch, d->RightSideSegment.patch})
        if (!p || !(p->flags & ChildPatchFlag)) return -1;
    bool horizontal = MeshOrientation(d) == MeshHorizontal;
    MeshSplineRecord* s[4] = {bgn->Spline[horizontal ? MeshDown : MeshLeft],
                              bgn->Spline[horizontal ? MeshUp : MeshRight],
                              end->Spline[horizontal ? MeshDown : MeshLeft],
                              end->Spline[horizontal ? MeshUp : MeshRight]};
    for (int i = 0; i < 4; i++) {
        if (!s[i]) return -1;
        // A horizontal division begins on the left side of the parent, with the children right of
        // the splines there, and ends on the right side, with the children on their left. A
        // vertical one begins on the lower side, where the children lie left, and ends on the
        // upper one, where they lie right.
        bool atBgn = i < 2;
        // Seen from the children: right of the begin's splines when the division runs across.
        MeshSplineSide& side =
            (horizontal == atBgn) ? s[i]->RightSideSegment : s[i]->LeftSideSegment;
        edges[i] = side.edge;
        if (!edges[i]) return -1;
    }
    return 0;
}

// Puts p back in place of its children a and b and returns it, or null, with nothing changed, when
// the two do not share a division that can be taken out.
MeshPatchRecord* MeshJoinPatchChildren(MeshPatchRecord* p, MeshPatchRecord* a, MeshPatchRecord* b) {
    int tags[2];
    MeshEdgeRecord* div = DivisionEdge(a, b, tags);
    MeshEdgeRecord* sub[4];
    if (!div || !div->splines || MeshDivisionSubEdges(div->splines->spline, sub) < 0)
        return nullptr;
    // The sub-edges are already collected here, since finding them needs the division spline still
    // in place between its vertices.
    MeshUnlinkEdge(div);
    // One flag for each end of the division. A side is made one spline again only where its flag
    // is set; elsewhere the split vertex stays.
    const uint8_t split[2] = {MeshPatchSplitFirst, MeshPatchSplitSecond};
    for (int i = 0; i < 2; i++)
        if (MeshEdgeRecord* merged = MergeEdges(p->Edge[tags[i]], sub[2 * i], sub[2 * i + 1],
                                                tags[i], p->flags & split[i]))
            p->Edge[tags[i]] = merged;
    // A patch that is itself a child was sent away when it was divided and has to come back. A
    // top-level patch stayed in the list and only loses its parent mark.
    if (p->flags & ChildPatchFlag)
        MeshBringBack(p);
    else
        p->flags &= ~ParentPatchFlag;
    // The splines on the sides still name the children; claiming the edges hands them to p before
    // the children go.
    for (int tag = 0; tag < 4; tag++)
        MeshClaimEdge(p->Edge[tag], p, tag);
    MeshSendAway(a);
    MeshSendAway(b);
    MeshMarkPatch(p);
    return p;
}

// Undoes MeshJoinPatchChildren. The children still hold their edges while deleted, and that is how
// the division edge is found.
void MeshRestorePatchChildren(MeshPatchRecord* p, MeshPatchRecord* a, MeshPatchRecord* b) {
    int tags[2];
    MeshEdgeRecord* div = DivisionEdge(a, b, tags);
    if (!div) return;
    MeshRecord* m = p->mesh;
    MeshVertexRecord* ends[2] = {div->BgnVertex, div->EndVertex};
    for (int i = 0; i < 2; i++) {
        int tag = tags[i];
        if (MeshDetached(ends[i])) {
            // The side spline was rejoined with the patch: it is split again first, from the
            // halves around the vertex that make up a spline of the parent's side.
            MeshSplineRecord *joined, *ending, *beginning;
            if (SideHalves(m, ends[i], MeshTagOrientation(tag), p->Edge[tag], &joined, &ending,
                           &beginning))
                MeshRestoreSplineHalves(joined, ending, beginning);
        }
        // Needs the side spline split by now, as it cuts the chain at the spline that begins at
        // the division's end vertex.
        MeshRestoreSubEdges(p->Edge[tag], a->Edge[tag], b->Edge[tag], tag, p, a, b);
    }
    if (div->splines) MeshReattachSpline(div->splines->spline);
    MeshBringBack(div);
    div->flags &= ~MeshEdgeNotSetUp;
    // The counterpart of the join: a child patch leaves the list, a top-level one stays and is
    // marked as divided.
    if (p->flags & ChildPatchFlag)
        MeshSendAway(p);
    else
        p->flags |= ParentPatchFlag;
    // Both children take their sides back from p, so that ChildrenOf can find them through the
    // splines again.
    for (MeshPatchRecord* c : {a, b}) {
        for (int tag = 0; tag < 4; tag++)
            MeshClaimEdge(c->Edge[tag], c, tag);
        MeshBringBack(c);
        MeshMarkPatch(c);
    }
}

// Takes out the division of p and makes it whole. Returns -1 when p has no two live children that
// share a division, for instance because one of them is divided further.
int MeshRejoinPatch(MeshPatchRecord* p) {
    if (!p) return -1;
    MeshDepth depth(rejoinPatchDepth);
    auto can = [](MeshPatchRecord* x) {
        MeshPatchRecord *a, *b;
        return ChildrenOf(x, &a, &b) && CanJoinChildren(a, b);
    };
    if (!can(p)) return -1;
    MeshRecord* m = p->mesh;
    std::array<MeshRef, 1> refs{MeshRefOf(p)};
    const char* failure = "Error in Rejoining patch on locked mesh";
    if (depth.Outer() &&
        !MeshRingAgrees(m, refs, [&](auto& e) { return can(As<MeshPatchRecord>(e[0])); })) {
        MeshReport(failure);
        return -1;
    }
    MeshPatchRecord *a, *b;
    ChildrenOf(p, &a, &b);
    // Nothing has been recorded by this point, so a failed join leaves no undo entry.
    if (!MeshJoinPatchChildren(p, a, b)) return -1;
    if (!depth.Outer()) return 0;
    Record(m, a, MeshTypePatch, MeshRedoSplitPatch);
    Record(m, b, MeshTypePatch, MeshRedoSplitPatch);
    return MeshRingRepeat(m, refs, failure,
                          [](auto& e) { return MeshRejoinPatch(As<MeshPatchRecord>(e[0])); });
}

// The reverse of MeshRejoinPatch: the deleted children a and b replace the patch that covers them.
// a must be the left or lower one, as DivisionEdge does not take them the other way round.
int MeshResplitPatch(MeshPatchRecord* a, MeshPatchRecord* b) {
    if (!a || !b) return -1;
    MeshDepth depth(resplitPatchDepth);
    auto can = [](MeshPatchRecord* x, MeshPatchRecord* y) {
        int tags[2];
        return ParentOf(x, y) && DivisionEdge(x, y, tags);
    };
    if (!can(a, b)) {
        MeshReport("The patch pair given do not makeup a parent patch");
        return -1;
    }
    MeshRecord* m = a->mesh;
    std::array<MeshRef, 2> refs{MeshRefOf(a), MeshRefOf(b)};
    const char* failure = "Error in subdividing patch on locked mesh";
    if (depth.Outer() && !MeshRingAgrees(m, refs, [&](auto& e) {
            return can(As<MeshPatchRecord>(e[0]), As<MeshPatchRecord>(e[1]));
        })) {
        MeshReport(failure);
        return -1;
    }
    // Found before anything is restored, while the splines at the corners still name the parent
    // and not the children.
    MeshPatchRecord* p = ParentOf(a, b);
    MeshRestorePatchChildren(p, a, b);
    if (!depth.Outer()) return 0;
    Record(m, p, MeshTypePatch, MeshUndoSplitPatch);
    return MeshRingRepeat(m, refs, failure, [](auto& e) {
        return MeshResplitPatch(As<MeshPatchRecord>(e[0]), As<MeshPatchRecord>(e[1]));
    });
}

// Takes out a division given by its spline. Unlike MeshRejoinPatch it does not start from the
// parent, so the joined area may be only a part of a patch with more divisions, and then it
// becomes a new child.
int MeshRemoveDivision(MeshSplineRecord* d) {
    if (!d) return -1;
    MeshDepth depth(removeDivisionDepth);
    auto can = [](MeshSplineRecord* x) {
        MeshPatchRecord *a, *b;
        MeshEdgeRecord* sub[4];
        return DivisionParts(x, &a, &b, sub);
    };
    if (!can(d)) return -1;
    MeshRecord* m = d->mesh;
    std::array<MeshRef, 1> refs{MeshRefOf(d)};
    const char* failure = "Error in deleting patch split on locked patch";
    if (depth.Outer() &&
        !MeshRingAgrees(m, refs, [&](auto& e) { return can(As<MeshSplineRecord>(e[0])); })) {
        MeshReport(failure);
        return -1;
    }
    MeshPatchRecord *first, *second;
    MeshEdgeRecord* sub[4];
    DivisionParts(d, &first, &second, sub);
    bool vertical = MeshOrientation(d) == MeshVertical;
    // The division goes first. As long as its spline meets the side vertices, MeshCollinearPair
    // sees a third spline there and the side splines could not be joined.
    MeshUnlinkEdge(d->LeftSideSegment.edge);
    // A vertical division ends on the lower and upper sides, a horizontal one on the left and
    // right.
    int tags[2] = {vertical ? 2 : 0, vertical ? 3 : 1};
    MeshEdgeRecord* e1 = MeshMergeEdges(nullptr, sub[0], sub[1], tags[0]);
    MeshEdgeRecord* e2 = MeshMergeEdges(nullptr, sub[2], sub[3], tags[1]);
    if (!e1 || !e2) return -1;
    MeshVertexRecord* v[4];
    float q[4][2];
    const float(*f)[3] = first->CornerParam;
    const float(*s)[3] = second->CornerParam;
    // The corners go round from lower left. With a vertical division e1 is the lower side and e2
    // the upper one, so corners 0 and 3 take their parameters from the left child and 1 and 2 from
    // the right: children from 0 to 0.3 and 0.3 to 1 join to 0 to 1.
    if (vertical) {
        MeshVertexRecord* c[4] = {e1->BgnVertex, e1->EndVertex, e2->EndVertex, e2->BgnVertex};
        const float* cq[4] = {f[0], s[1], s[2], f[3]};
        for (int i = 0; i < 4; i++)
            v[i] = c[i], q[i][0] = cq[i][0], q[i][1] = cq[i][1];
    } else {
        // Here e1 is the left side and e2 the right one; the lower child gives corners 0 and 1 and
        // the upper child 2 and 3.
        MeshVertexRecord* c[4] = {e1->BgnVertex, e2->BgnVertex, e2->EndVertex, e1->EndVertex};
        const float* cq[4] = {f[0], f[1], s[2], s[3]};
        for (int i = 0; i < 4; i++)
            v[i] = c[i], q[i][0] = cq[i][0], q[i][1] = cq[i][1];
    }
    MeshPatchRecord* joined = MeshFindPatchByCorners(m, v[0], v[1], v[2], v[3]);
    if (joined) {
        // The only division of a top-level patch: the patch is whole again.
        MeshVertexRecord* ends[4][2] = {{v[0], v[3]}, {v[1], v[2]}, {v[0], v[1]}, {v[3], v[2]}};
        // The edges are looked up again from the corners, by tag, as the merges may have made new
        // ones.
        for (int tag = 0; tag < 4; tag++)
            joined->Edge[tag] = MeshFindEdge(m, ends[tag][0], ends[tag][1]);
        joined->flags &= ~ParentPatchFlag;
    } else {
        // The area is one part of a patch that stays divided elsewhere, so it becomes a child of
        // the same parent as the two it replaces.
        joined = MeshConstructPatch(m, v[0], v[1], v[2], v[3]);
        joined->flags |= ChildPatchFlag;
        joined->ParentPatch = first->ParentPatch;
        MeshSetCornerParams(joined, q);
    }
    // A redo divides again; undoing that must join again what this removal joined.
    joined->flags &= ~(MeshPatchSplitFirst | MeshPatchSplitSecond);
    // A middle vertex that is gone shows that the merge joined the splines there. One that is
    // still live is needed by a neighbour or another spline, and its flag stays clear.
    if (MeshDetached(sub[0]->EndVertex)) joined->flags |= MeshPatchSplitFirst;
    if (MeshDetached(sub[2]->EndVertex)) joined->flags |= MeshPatchSplitSecond;
    // The joined patch takes over the sides before the two children are sent away.
    for (int tag = 0; tag < 4; tag++)
        MeshClaimEdge(joined->Edge[tag], joined, tag);
    MeshSendAway(first);
    MeshSendAway(second);
    MeshMarkPatch(joined);
    if (!depth.Outer()) return 0;
    Record(m, first, MeshTypePatch, MeshRedoSplitPatch);
    Record(m, second, MeshTypePatch, MeshRedoSplitPatch);
    return MeshRingRepeat(m, refs, failure,
                          [](auto& e) { return MeshRemoveDivision(As<MeshSplineRecord>(e[0])); });
}

// Undoes the deletion of a patch: it returns with its edges, their splines and, through these, the
// vertices and tangents. Returns -1 for null or for a patch that is not deleted.
int MeshReattachPatch(MeshPatchRecord* p) {
    if (!p) {
        MeshReport("Trying to reattach (undo delete) a null patch");
        return -1;
    }
    MeshDepth depth(reattachDepth);
    if (!MeshGone(p)) {
        MeshReport("Patch is not in the deleted list.");
        return -1;
    }
    MeshRecord* m = p->mesh;
    std::array<MeshRef, 1> refs{MeshRefOf(p)};
    const char* failure = "Error in reattaching (undo delete) locked patch";
    if (depth.Outer() && !MeshRingAgrees(m, refs, [](auto& e) { return MeshGone(e[0]); })) {
        MeshReport(failure);
        return -1;
    }
    if (MeshFindPatchByCorners(m, p->Corner[0], p->Corner[1], p->Corner[2], p->Corner[3]))
        MeshReport("Reattch patch already exists. This should never happen");
    MeshBringBack(p);
    for (int tag = 0; tag < 4; tag++) {
        MeshEdgeRecord* d = p->Edge[tag];
        if (!d) continue;
        // An edge that a neighbour kept is live already and needs only the patch pointers set
        // below.
        if (MeshDetached(d)) {
            MeshBringBack(d);
            d->flags &= ~MeshEdgeNotSetUp;
        }
        for (MeshEdgeSplineNode* n = d->splines; n; n = n->next) {
            // Does nothing for a spline that is still live. The side facing the patch is set in
            // either case, since it is this patch that comes back to it.
            MeshReattachSpline(n->spline);
            MeshTagSide(n->spline, tag)->patch = p;
        }
    }
    MeshMarkPatch(p);
    if (!depth.Outer()) return 0;
    Record(m, p, MeshTypePatch, MeshUndoCreatePatch);
    return MeshRingRepeat(m, refs, failure,
                          [](auto& e) { return MeshReattachPatch(As<MeshPatchRecord>(e[0])); });
}
