// Refining a mesh: splitting a spline at a parameter into two halves joined by a new vertex,
// with every key split alike, and dividing a patch along a new interior spline between two of
// its opposite sides into two child patches; the pick rules the page applies first.
#include "morph/meshdecimate.h"
#include "morph/meshedit.h"
#include "morph/meshgeom.h"
#include "morph/meshkey.h"
#include "morph/meshring.h"
#include "morph/meshtopo.h"
#include "morph/meshundo.h"

#include <cstdlib>
#include <initializer_list>
#include <tuple>
#include <utility>

namespace {

// Cuts splines and patches in two. A spline cut splits the four-point control polygon at t, makes
// a vertex there and puts two halves in the old spline's place in the edge chains, keys included.
// A patch division checks first, then cuts both opposite splines and the patch's side edges, and
// builds two children from the corners and the cut vertices. The outermost call, told by the
// nesting counters, records the undo step and repeats the edit on the rest of the lock ring. The
// picking functions only turn elements and points into ordered splines and parameters for it.
int divideDepth; // nesting of MeshDividePatch on a lock ring
int splitDepth;  // nesting of MeshSplitSplineUndoable

// The spline a pick stands for: a spline itself, or the spline a split vertex lies on.
MeshSplineRecord* PickedSpline(MeshElement* e) {
    if (!MeshLive(e)) return nullptr;
    if (e->type == MeshTypeSpline) return static_cast<MeshSplineRecord*>(e);
    if (e->type != MeshTypeVertex) return nullptr;
    auto* v = static_cast<MeshVertexRecord*>(e);
    if (!(v->flags & ParametricFlag)) return nullptr;
    MeshSplineRecord** s = v->Spline;
    // A vertex crossed in both directions names no single spline. With one straight pair through
    // it, the lower or left spline is taken; that one arrives at the vertex, so the vertex is its
    // end.
    if (s[MeshLeft] && s[MeshRight] && s[MeshDown] && s[MeshUp]) return nullptr;
    if (s[MeshDown] && s[MeshUp]) return s[MeshDown];
    if (s[MeshLeft] && s[MeshRight]) return s[MeshLeft];
    return nullptr;
}

// The patch between two splines of one orientation on opposite sides, the splines put in the
// order left before right (vertical) or bottom before top (horizontal); null when none.
MeshPatchRecord* PatchBetween(MeshSplineRecord* s[2], bool* swapped) {
    *swapped = false;
    if (!s[0] || !s[1] || s[0]->mesh != s[1]->mesh) return nullptr;
    int o = MeshOrientation(s[0]);
    if (o != MeshOrientation(s[1])) return nullptr;
    MeshPatchRecord* p = nullptr;
    // Left and right are seen along the spline. A vertical spline with the patch on its left is
    // the patch's right side, so the pair must be exchanged; a horizontal one runs to the right
    // and has the patch above it, so it is the bottom side already. The second branch is the
    // mirror image.
    if (s[0]->LeftSideSegment.patch &&
        s[0]->LeftSideSegment.patch == s[1]->RightSideSegment.patch) {
        p = s[0]->LeftSideSegment.patch;
        *swapped = o == MeshVertical;
    } else if (s[0]->RightSideSegment.patch &&
               s[0]->RightSideSegment.patch == s[1]->LeftSideSegment.patch) {
        p = s[0]->RightSideSegment.patch;
        *swapped = o == MeshHorizontal;
    }
    if (p && *swapped) std::swap(s[0], s[1]);
    return p;
}

// What ChoosePair found, with index 0 for the left or bottom side. The contents count only when
// ChoosePair returned true.
struct Pick {
    MeshPatchRecord* patch;
    MeshSplineRecord* spline[2];
    MeshVertexRecord* vertex[2]; // the picked vertex, or null for a picked spline
    bool swapped;
};

bool ChoosePair(MeshElement* e1, MeshElement* e2, Pick* pick) {
    MeshElement* e[2] = {e1, e2};
    for (int i = 0; i < 2; i++) {
        pick->spline[i] = PickedSpline(e[i]);
        if (!pick->spline[i]) return false;
        pick->vertex[i] =
            e[i]->type == MeshTypeVertex ? static_cast<MeshVertexRecord*>(e[i]) : nullptr;
    }
    // PatchBetween may exchange the two splines in place, so the vertices have to follow. The
    // swapped flag stays in the pick because the caller must exchange its points in the same way.
    pick->patch = PatchBetween(pick->spline, &pick->swapped);
    if (!pick->patch) return false;
    if (pick->swapped) std::swap(pick->vertex[0], pick->vertex[1]);
    // A vertex that already carries a spline across the patch cannot end another division.
    bool vertical = MeshOrientation(pick->spline[0]) == MeshVertical;
    // The division leaves the first spline to the right or upwards and reaches the second from the
    // left or from below, so these are the slots its end vertices need free.
    int across[2] = {vertical ? MeshRight : MeshUp, vertical ? MeshLeft : MeshDown};
    for (int i = 0; i < 2; i++)
        if (pick->vertex[i] && pick->vertex[i]->Spline[across[i]]) return false;
    return true;
}

// What a division would refuse, checked before anything changes: the picks, the ends (never a
// corner or grid vertex) and the tangent slots of the two end vertices.
bool CanDivide(MeshPatchRecord* p, MeshSplineRecord* s1, float t1, MeshSplineRecord* s2, float t2) {
    if (!MeshLive(p) || !MeshLive(s1) || !MeshLive(s2) || p->mesh != s1->mesh ||
        p->mesh != s2->mesh)
        return false;
    // Dividing a top-level patch sets this flag and leaves the patch live, so the flag is what
    // stops it from being divided twice.
    if (p->flags & ParentPatchFlag) return false;
    int o = MeshOrientation(s1);
    if (o != MeshOrientation(s2)) return false;
    MeshSplineRecord* s[2] = {s1, s2};
    float t[2] = {t1, t2};
    int across[2] = {o == MeshVertical ? MeshRight : MeshUp,
                     o == MeshVertical ? MeshLeft : MeshDown};
    for (int i = 0; i < 2; i++) {
        // A parameter at an end reuses that vertex, which must then carry ParametricFlag and have
        // no tangent in the slot the division needs. For a parameter in between, end stays null,
        // since the cut will make a new vertex.
        MeshVertexRecord* end = nullptr;
        if (MeshNearZero(t[i])) end = s[i]->BgnVertex;
        if (MeshNearOne(t[i])) end = s[i]->EndVertex;
        if (end && !(end->flags & ParametricFlag)) return false;
        if (end && end->Tangent[across[i]]) return false;
        // Edge 0 is the left side, 1 the right, 2 the bottom and 3 the top. So s1 must lie on the
        // left or bottom edge and s2 on the opposite one; the same pair in reverse order is
        // refused here.
        int tag = o == MeshVertical ? i : 2 + i;
        if (!MeshEdgeHoldsSpline(p->Edge[tag], s[i])) return false;
    }
    return true;
}

bool CanSplit(MeshSplineRecord* s) {
    if (!MeshLive(s) || !s->BgnVertex || !s->EndVertex || !s->BgnTangent || !s->EndTangent)
        return false;
    // A side without an edge passes. Where a side names one, the edge's chain must hold the
    // spline, because the halves are inserted at that node.
    for (MeshSplineSide* side : {&s->LeftSideSegment, &s->RightSideSegment})
        if (side->edge && !MeshEdgeHoldsSpline(side->edge, s)) return false;
    return true;
}

void Lerp(const float* a, const float* b, float u, float* out) {
    out[0] = a[0] + u * (b[0] - a[0]);
    out[1] = a[1] + u * (b[1] - a[1]);
}

// A null key is skipped, so SplitKeys can go on writing after one of its lists has ended.
void SetKey(MeshKey* k, const float* p, bool withZ) {
    if (!k) return;
    k->Point[0] = p[0];
    k->Point[1] = p[1];
    k->Point[2] = withZ ? p[2] : 0;
}

MeshKey* Next(MeshKey* k) {
    return k ? k->next : nullptr;
}

// Splits every key of the spline's four lists with it: the k-th keys of the begin vertex, the
// two tangents and the end vertex make the k-th control polygon.
void SplitKeys(MeshSplineRecord* s, float t, MeshVertexRecord* w, MeshSplineRecord* h1,
               MeshSplineRecord* h2) {
    // Keys are only overwritten here, none are added, so the new vertex and the tangents of both
    // halves must have their key lists by now.
    MeshKey *kb = s->BgnVertex->KeyList, *tb = s->BgnTangent->KeyList;
    MeshKey *te = s->EndTangent->KeyList, *ke = s->EndVertex->KeyList;
    MeshKey *kw = w->KeyList, *a1 = h1->BgnTangent->KeyList, *a2 = h1->EndTangent->KeyList;
    MeshKey *b1 = h2->BgnTangent->KeyList, *b2 = h2->EndTangent->KeyList;
    // The begin vertex and the begin tangent decide the number of rounds. A list that ends sooner
    // is replaced by its record's current Point: with three vertex keys and two tangent keys, the
    // third round uses the tangent's Point.
    while (kb || tb) {
        float q[4][3], l[4][3], r[4][3];
        const float* from[4] = {
            kb ? kb->Point : s->BgnVertex->Point, tb ? tb->Point : s->BgnTangent->Point,
            te ? te->Point : s->EndTangent->Point, ke ? ke->Point : s->EndVertex->Point};
        for (int i = 0; i < 4; i++)
            for (int c = 0; c < 3; c++)
                q[i][c] = c < 2 || i == 0 || i == 3 ? from[i][c] : 0;
        MeshSplitSegment(q, t, l, r);
        // The halves meet at l[3], which goes to the new vertex, so r[0] is not written. The keys
        // of the old spline's own tangents are read but left as they were.
        SetKey(kb, l[0], true);
        SetKey(a1, l[1], false);
        SetKey(a2, l[2], false);
        SetKey(kw, l[3], true);
        SetKey(b1, r[1], false);
        SetKey(b2, r[2], false);
        SetKey(ke, r[3], true);
        kb = Next(kb), tb = Next(tb), te = Next(te), ke = Next(ke), kw = Next(kw);
        a1 = Next(a1), a2 = Next(a2), b1 = Next(b1), b2 = Next(b2);
    }
    // A second pass, so that handles are updated only when every list has its final points.
    for (MeshKey* list :
         {s->BgnVertex->KeyList, h1->BgnTangent->KeyList, h1->EndTangent->KeyList, w->KeyList,
          h2->BgnTangent->KeyList, h2->EndTangent->KeyList, s->EndVertex->KeyList})
        for (MeshKey* k = list; k; k = k->next)
            MeshKeyUpdateHandles(k);
}

} // namespace

// Returns the vertex at t. Within 0.0001 of an end that is the existing end vertex and nothing
// changes; otherwise it is a new one, or null when the spline is refused. No undo is recorded and
// the lock ring is not followed here; that is left to the callers.
MeshVertexRecord* MeshSplitSpline(MeshSplineRecord* s, float t) {
    if (!s) return nullptr;
    if (MeshNearZero(t)) return s->BgnVertex;
    if (MeshNearOne(t)) return s->EndVertex;
    if (!CanSplit(s)) {
        MeshReport("Spline can not be found in edge?!");
        return nullptr;
    }
    MeshRecord* m = s->mesh;
    int o = MeshOrientation(s);
    MeshVertexRecord* bgn = s->BgnVertex;
    MeshVertexRecord* end = s->EndVertex;
    // The control polygon is copied and cut before any relinking, and the handles of the halves
    // are set from these copies further down.
    float q[4][3] = {{bgn->Point[0], bgn->Point[1], bgn->Point[2]},
                     {s->BgnTangent->Point[0], s->BgnTangent->Point[1], 0},
                     {s->EndTangent->Point[0], s->EndTangent->Point[1], 0},
                     {end->Point[0], end->Point[1], end->Point[2]}};
    float l[4][3], r[4][3];
    MeshSplitSegment(q, t, l, r);
    MeshVertexRecord* w = MeshNewParametricVertex(m, s, t);
    MeshUnlinkSpline(s);
    MeshSplineRecord* half[2];
    MeshVertexRecord* ends[2][2] = {{bgn, w}, {w, end}};
    for (int i = 0; i < 2; i++) {
        half[i] = MeshFindOrCreateSpline(m, ends[i][0], ends[i][1]);
        // Acts only on a deleted record, so a half that comes from the deleted list is made live
        // and a live one passes unchanged.
        MeshBringBack(half[i]);
        MeshSetupSpline(half[i], ends[i][0], ends[i][1], o, m);
        // The old bit is cleared before the spline's own is copied, because a reused record may
        // still carry one from earlier.
        half[i]->flags = (half[i]->flags & ~InteriorFlag) | (s->flags & InteriorFlag);
    }
    // Only the inner points become handles; the outer ones are the vertices bgn, w and end.
    const float* handles[4] = {l[1], l[2], r[1], r[2]};
    MeshTangentRecord* tangents[4] = {half[0]->BgnTangent, half[0]->EndTangent, half[1]->BgnTangent,
                                      half[1]->EndTangent};
    for (int i = 0; i < 4; i++) {
        MeshSetTangent(tangents[i], handles[i]);
        MeshSetBreakTangent(tangents[i], 0);
    }
    // Has to follow the setup of the halves, whose tangents it fills. Although s is unlinked by
    // now, it still names its own vertices and tangents, and they are read here.
    SplitKeys(s, t, w, half[0], half[1]);
    // The halves take the spline's place in the chains of the edges on its sides.
    MeshEdgeRecord* left = s->LeftSideSegment.edge;
    MeshEdgeRecord* right = s->RightSideSegment.edge;
    // When both sides lie on the same edge, that edge is handled once.
    for (MeshEdgeRecord* d : {left, right != left ? right : nullptr}) {
        if (!d) continue;
        for (MeshEdgeSplineNode* n = d->splines; n; n = n->next)
            if (n->spline == s) {
                // The spline's node is reused for the first half and a new node behind it takes
                // the second, so the chain keeps its direction: A, s, B becomes A, half[0],
                // half[1], B.
                n->spline = half[0];
                auto* after =
                    static_cast<MeshEdgeSplineNode*>(calloc(1, sizeof(MeshEdgeSplineNode)));
                after->spline = half[1];
                after->next = n->next;
                n->next = after;
                break;
            }
    }
    for (int k = 0; k < 2; k++) {
        const MeshSplineSide& side = k ? s->RightSideSegment : s->LeftSideSegment;
        // The range the side covers on its edge is cut in proportion. A side from 0.2 to 0.6 cut
        // at t = 0.25 gives 0.2 to 0.3 and 0.3 to 0.6; both halves take the same mid, so no gap
        // opens between them.
        float mid = side.t0 + t * (side.t1 - side.t0);
        MeshSplineSide* a = k ? &half[0]->RightSideSegment : &half[0]->LeftSideSegment;
        MeshSplineSide* b = k ? &half[1]->RightSideSegment : &half[1]->LeftSideSegment;
        *a = {side.patch, side.edge, side.t0, mid, side.EdgeTag};
        *b = {side.patch, side.edge, mid, side.t1, side.EdgeTag};
        MeshMarkPatch(side.patch);
    }
    float mid = s->span[0] + t * (s->span[1] - s->span[0]);
    half[0]->span[0] = s->span[0];
    half[0]->span[1] = mid;
    half[1]->span[0] = mid;
    half[1]->span[1] = s->span[1];
    return w;
}

// Gives one side of the edge, the one the tag selects, two edges in place of d: begin to v and v
// to end. The splines must have been cut first, so that v is already a vertex along the chain.
void MeshSplitSideEdge(MeshEdgeRecord* d, int tag, MeshVertexRecord* v) {
    if (!d || !v) return;
    MeshRecord* m = d->mesh;
    MeshVertexRecord* bgn = d->BgnVertex;
    MeshVertexRecord* end = d->EndVertex;
    MeshSubstituteEdge(MeshFindOrCreateEdge(m, bgn, v), d, tag, bgn, v);
    MeshSubstituteEdge(MeshFindOrCreateEdge(m, v, end), d, tag, v, end);
    // An edge no other patch shares is not needed any more.
    MeshSplineRecord* first = d->splines ? d->splines->spline : nullptr;
    // The first spline answers for the whole chain: if neither of its sides names d any more, the
    // edge is dropped. An edge with an empty chain is dropped too.
    if (!first || (first->LeftSideSegment.edge != d && first->RightSideSegment.edge != d))
        MeshUnlinkEdgeOnly(d);
}

int MeshDividePatch(MeshPatchRecord* p, MeshSplineRecord* s1, float t1, MeshSplineRecord* s2,
                    float t2) {
    if (!p || !s1 || !s2) return -1;
    // The outermost call sees depth 1. The calls made through MeshRingRepeat see 2 and so skip the
    // ring check, the undo record and any further repeat.
    MeshDepth depth(divideDepth);
    if (MeshOrientation(s1) != MeshOrientation(s2)) {
        MeshReport("Division must be across opposite splines.");
        return -1;
    }
    if (!CanDivide(p, s1, t1, s2, t2)) return -1;
    MeshRecord* m = p->mesh;
    // Taken before the edit, which moves records to the deleted lists and so changes indices,
    // while the other members still have the old numbering.
    std::array<MeshRef, 3> refs{MeshRefOf(p), MeshRefOf(s1), MeshRefOf(s2)};
    auto cast = [](auto& e) {
        return std::tuple{static_cast<MeshPatchRecord*>(e[0]), static_cast<MeshSplineRecord*>(e[1]),
                          static_cast<MeshSplineRecord*>(e[2])};
    };
    if (depth.Outer() && !MeshRingAgrees(m, refs, [&](auto& e) {
            auto [cp, c1, c2] = cast(e);
            return CanDivide(cp, c1, t1, c2, t2);
        })) {
        MeshReport("Error in subdividing locked patch");
        return -1;
    }
    bool vertical = MeshOrientation(s1) == MeshVertical;
    const MeshSplineSide& side1 = vertical ? s1->RightSideSegment : s1->LeftSideSegment;
    const MeshSplineSide& side2 = vertical ? s2->LeftSideSegment : s2->RightSideSegment;
    // Positions along the patch's whole side, not along one spline, are needed for the corner
    // parameters. If s1 covers 0.5 to 1 of the left edge, t1 = 0.5 gives u1 = 0.75. They are
    // worked out before the splines are cut and unlinked.
    float u1 = side1.t0 + t1 * (side1.t1 - side1.t0);
    float u2 = side2.t0 + t2 * (side2.t1 - side2.t0);
    MeshVertexRecord* n1 = MeshSplitSpline(s1, t1);
    MeshVertexRecord* n2 = n1 ? MeshSplitSpline(s2, t2) : nullptr;
    if (!n1 || !n2) return -1;
    // Corners run bottom left, bottom right, top right, top left. Both children are listed in that
    // order too, and the parameters go with them index for index.
    MeshVertexRecord** V = p->Corner;
    float Q[4][2], qa[4][2], qb[4][2], e1[2], e2[2];
    for (int i = 0; i < 4; i++)
        Q[i][0] = p->CornerParam[i][0], Q[i][1] = p->CornerParam[i][1];
    MeshVertexRecord *a[4], *b[4];
    if (vertical) {
        // The division runs across, from the left side to the right one.
        Lerp(Q[0], Q[3], u1, e1);
        // A becomes the lower part and B the upper. On a unit square with u1 = 0.75 and u2 = 0.5,
        // e1 is (0, 0.75) and e2 is (1, 0.5), so the division may slant.
        Lerp(Q[1], Q[2], u2, e2);
        MeshVertexRecord* av[4] = {V[0], V[1], n2, n1};
        MeshVertexRecord* bv[4] = {n1, n2, V[2], V[3]};
        const float* aq[4] = {Q[0], Q[1], e2, e1};
        const float* bq[4] = {e1, e2, Q[2], Q[3]};
        for (int i = 0; i < 4; i++) {
            a[i] = av[i], b[i] = bv[i];
            qa[i][0] = aq[i][0], qa[i][1] = aq[i][1], qb[i][0] = bq[i][0], qb[i][1] = bq[i][1];
        }
        MeshSplitSideEdge(p->Edge[0], 0, n1);
        MeshSplitSideEdge(p->Edge[1], 1, n2);
    } else {
        // The division runs up, from the bottom side to the top one.
        Lerp(Q[0], Q[1], u1, e1);
        // A becomes the left part and B the right. The parameters are cut from the patch's own, so
        // a child spanning 0 to 0.5 across, divided at u1 = u2 = 0.5, gets its division at 0.25;
        // nested children stay in the coordinates of the top-level patch.
        Lerp(Q[3], Q[2], u2, e2);
        MeshVertexRecord* av[4] = {V[0], n1, n2, V[3]};
        MeshVertexRecord* bv[4] = {n1, V[1], V[2], n2};
        const float* aq[4] = {Q[0], e1, e2, Q[3]};
        const float* bq[4] = {e1, Q[1], Q[2], e2};
        for (int i = 0; i < 4; i++) {
            a[i] = av[i], b[i] = bv[i];
            qa[i][0] = aq[i][0], qa[i][1] = aq[i][1], qb[i][0] = bq[i][0], qb[i][1] = bq[i][1];
        }
        MeshSplitSideEdge(p->Edge[2], 2, n1);
        MeshSplitSideEdge(p->Edge[3], 3, n2);
    }
    bool child = p->flags & ChildPatchFlag;
    p->flags &= ~(MeshPatchSplitFirst | MeshPatchSplitSecond);
    // The flags tell which ends got a new vertex. A cut that reused an end of the spline leaves
    // its flag clear.
    if (n1 != s1->BgnVertex && n1 != s1->EndVertex) p->flags |= MeshPatchSplitFirst;
    if (n2 != s2->BgnVertex && n2 != s2->EndVertex) p->flags |= MeshPatchSplitSecond;
    // A top-level patch stays live as the parent of the two new ones. A divided child is replaced
    // by them instead: they get its parent, and it goes to the deleted list below, so the nesting
    // stays one level deep.
    if (child)
        p->flags &= ~ParentPatchFlag;
    else
        p->flags |= ParentPatchFlag;
    MeshPatchRecord* A = MeshConstructPatch(m, a[0], a[1], a[2], a[3]);
    MeshPatchRecord* B = MeshConstructPatch(m, b[0], b[1], b[2], b[3]);
    // The side A shares with B: its top edge when the division runs across, its right edge when it
    // runs up.
    MeshEdgeRecord* division = vertical ? A->Edge[3] : A->Edge[1];
    if (division && division->splines) division->splines->spline->flags |= InteriorFlag;
    MeshPatchRecord* top = child ? p->ParentPatch : p;
    for (auto [c, q] : {std::pair{A, qa}, std::pair{B, qb}}) {
        c->flags |= ChildPatchFlag;
        MeshSetCornerParams(c, q);
        c->ParentPatch = top;
        // Comes after the child flag and the parent are set, because through them the top-level
        // patch is marked as well.
        MeshMarkPatch(c);
    }
    if (child) MeshSendAway(p);
    if (depth.Outer()) {
        // MeshRecordUndo is handed no element, so the divided patch is named here before the call.
        MeshCurrentElement = p;
        MeshRecordUndo(m, MeshTypePatch, MeshUndoSplitPatch);
        return MeshRingRepeat(m, refs, "Error in subdividing locked patch", [&](auto& e) {
            auto [cp, c1, c2] = cast(e);
            return MeshDividePatch(cp, c1, t1, c2, t2);
        });
    }
    return 0;
}

int MeshSplitSplineUndoable(MeshSplineRecord* s, float t) {
    if (!s) return -1;
    // A cut at an end would add nothing, so it counts as success and leaves no undo record.
    if (MeshNearZero(t) || MeshNearOne(t)) return 0;
    MeshDepth depth(splitDepth);
    if (!CanSplit(s)) return -1;
    MeshRecord* m = s->mesh;
    std::array<MeshRef, 1> refs{MeshRefOf(s)};
    if (depth.Outer() && !MeshRingAgrees(m, refs, [](auto& e) {
            return CanSplit(static_cast<MeshSplineRecord*>(e[0]));
        })) {
        MeshReport("Error in subdividing spline on locked patch");
        return -1;
    }
    if (!MeshSplitSpline(s, t)) return -1;
    if (!depth.Outer()) return 0;
    MeshCurrentElement = s;
    MeshRecordUndo(m, MeshTypeSpline, MeshUndoSplitSpline);
    // The other members are cut at the same parameter, not at the same point, so their splines may
    // have other shapes.
    return MeshRingRepeat(m, refs, "Error in subdividing spline on locked patch", [&](auto& e) {
        return MeshSplitSplineUndoable(static_cast<MeshSplineRecord*>(e[0]), t);
    });
}

// The nearest parameter is found on this spline alone. A point that falls at an end returns 0 and
// changes nothing.
int MeshSubdivideSpline(MeshSplineRecord* s, const float point[2]) {
    if (!s || !point) return -1;
    return MeshSplitSplineUndoable(s, MeshNearestSplineParam(s, point));
}

// Writes the point of the spline nearest to the given one; out must have room for three floats.
int MeshSplineVector(MeshSplineRecord* s, const float point[2], float out[3]) {
    if (!s || !point) return -1;
    MeshEvalSpline(MeshNearestSplineParam(s, point), s, out);
    return 0;
}

// Answers by the pick rules alone. CanDivide is not asked, so the division itself may still refuse
// a pair accepted here.
int MeshSubdividePatchOk(MeshElement* e1, MeshElement* e2) {
    Pick pick;
    return ChoosePair(e1, e2, &pick) ? 1 : 0;
}

int MeshSubdividePatch(MeshElement* e1, const float p1[2], MeshElement* e2, const float p2[2]) {
    Pick pick;
    if (!ChoosePair(e1, e2, &pick)) return -1;
    const float* point[2] = {p1, p2};
    if (pick.swapped) std::swap(point[0], point[1]);
    float t[2];
    for (int i = 0; i < 2; i++) {
        MeshSplineRecord* s = pick.spline[i];
        MeshVertexRecord* v = pick.vertex[i];
        // A picked vertex gives exactly 0 or 1, and its point is not looked at and may be null.
        if (v == s->BgnVertex && v) {
            t[i] = 0;
        } else if (v == s->EndVertex && v) {
            t[i] = 1;
        } else {
            if (!point[i]) return -1;
            t[i] = MeshNearestSplineParam(s, point[i]);
            // A point on a picked spline that falls at an end is refused, so an end vertex is
            // reused only when the vertex itself was picked.
            if (MeshNearZero(t[i]) || MeshNearOne(t[i])) return -1;
        }
    }
    return MeshDividePatch(pick.patch, pick.spline[0], t[0], pick.spline[1], t[1]);
}

int MeshSubdividePatch2(MeshSplineRecord* s1, const float p1[2], MeshSplineRecord* s2,
                        const float p2[2]) {
    MeshSplineRecord* s[2] = {s1, s2};
    bool swapped;
    if (!p1 || !p2 || !MeshLive(s1) || !MeshLive(s2)) return -1;
    // Puts s in left-right or bottom-top order, and the points must follow. Unlike in
    // MeshSubdividePatch, a point near an end is passed on, and CanDivide accepts it only for a
    // free vertex with ParametricFlag.
    MeshPatchRecord* p = PatchBetween(s, &swapped);
    if (!p) return -1;
    const float* point[2] = {swapped ? p2 : p1, swapped ? p1 : p2};
    return MeshDividePatch(p, s[0], MeshNearestSplineParam(s[0], point[0]), s[1],
                           MeshNearestSplineParam(s[1], point[1]));
}

int MeshSubdividePatch3(MeshPatchRecord* p, MeshSplineRecord* s1, const float p1[2],
                        MeshSplineRecord* s2, const float p2[2]) {
    if (!MeshLive(p) || !s1 || !s2 || !p1 || !p2) return -1;
    auto on = [&](int tag, MeshSplineRecord* s) { return MeshEdgeHoldsSpline(p->Edge[tag], s); };
    // Edge 0 faces 1 and edge 2 faces 3. The caller names the patch, so its edges decide the order
    // of the splines; a mirrored pair is exchanged together with its points, and splines not on
    // opposite edges are refused.
    bool straight = (on(0, s1) && on(1, s2)) || (on(2, s1) && on(3, s2));
    bool mirrored = (on(1, s1) && on(0, s2)) || (on(3, s1) && on(2, s2));
    if (!straight && !mirrored) return -1;
    if (!straight) {
        std::swap(s1, s2);
        std::swap(p1, p2);
    }
    return MeshDividePatch(p, s1, MeshNearestSplineParam(s1, p1), s2,
                           MeshNearestSplineParam(s2, p2));
}
