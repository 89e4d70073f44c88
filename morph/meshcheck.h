// A checker of the mesh model's rules for the library's tests: links both ways, every record on
// exactly one list, dense live and deleted numbering, edge chains that run from their begin to
// their end vertex, sample grids of the mesh's size, and every member of a lock ring holding the
// same elements in the same order. Returns "" when the mesh keeps them, else the first faults.
#pragma once

#include "morph/mesh.h"

#include <malloc.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace meshcheck {

// Each pass walks one kind of record and collects faults as text, so one run can name several.
// live_ is filled by Lists and read by the other passes through Live, which is why Lists has to
// come first.
class Checker {
public:
    explicit Checker(MeshRecord* m) : m_(m) {}

    std::string Run() {
        Lists();
        // A fault in the lists ends the run here. The later passes follow next pointers without a
        // guard, downcast by list and look records up in live_, so they need lists already known
        // to be sound.
        if (faults_) return out_.str();
        Tangents();
        Vertices();
        Splines();
        Edges();
        Patches();
        return out_.str();
    }

private:
    // The cast is not checked at run time. It rests on Lists having found that each record's type
    // matches the list it stands on.
    template <typename T>
    static T* Of(MeshElement* e) {
        return static_cast<T*>(e);
    }

    void Fault(const std::string& what, const MeshElement* e) {
        // Counting goes on past eight while the text stops, so a badly broken mesh gives a short
        // report and faults_ still tells Run that something failed.
        if (++faults_ > 8) return;
        out_ << "mesh " << m_->index << ": " << what;
        if (e) out_ << " (type " << e->type << " index " << e->index << ")";
        out_ << "\n";
    }

    // Tests a link by address alone, without reading through it, so a pointer to a deleted or
    // freed record simply gives false, as null does. Callers put this test ahead of any access
    // through the link. It needs live_ sorted.
    bool Live(const MeshElement* e) const {
        return e && std::binary_search(live_.begin(), live_.end(), e);
    }

    void Lists() {
        // First every record once, so that one on two lists is named before what follows.
        for (int kind = MeshTypePatch; kind <= MeshTypeTangent; kind++) {
            MeshElementList* list = MeshListOf(m_, kind);
            // One guard covers the live and deleted walks of a kind. If a list loops back on
            // itself the walk still ends, and the repeated records then show up as duplicates
            // after sorting.
            int guard = 0;
            for (MeshElement* e = list->first; e && guard++ < 10000000; e = e->next) {
                all_.push_back(e);
                live_.push_back(e);
            }
            for (MeshElement* e = list->deletedFirst; e && guard++ < 10000000; e = e->next)
                all_.push_back(e);
        }
        std::sort(all_.begin(), all_.end());
        // Sorting by address puts equal pointers side by side, so a single pass over neighbours
        // finds a record met twice, whichever lists it came from.
        auto twice = std::adjacent_find(all_.begin(), all_.end());
        if (twice != all_.end()) {
            Fault("record on two lists or twice", *twice);
            return; // a list that runs into another is no list to number
        }
        std::sort(live_.begin(), live_.end());
        for (int kind = MeshTypePatch; kind <= MeshTypeTangent; kind++) {
            MeshElementList* list = MeshListOf(m_, kind);
            // Live records must count 1, 2, 3 in list order, with count equal to the final number
            // and last naming the final record. An empty list needs count 0 and a null last.
            int n = 0;
            MeshElement* last = nullptr;
            for (MeshElement* e = list->first; e; e = e->next) {
                if (e->index != ++n) Fault("live numbering not dense", e);
                if (e->type != kind || e->mesh != m_) Fault("record of another kind or mesh", e);
                last = e;
            }
            if (n != list->count || last != list->last) Fault("live count or last wrong", last);
            n = 0;
            for (MeshElement* e = list->deletedFirst; e; e = e->next) {
                if (e->index != --n) Fault("deleted numbering not -1..-n", e);
                if (e->type != kind || e->mesh != m_) Fault("record of another kind or mesh", e);
            }
            // n has run downwards, so deletedCount is held as a negative number: two deleted
            // records are numbered -1 and -2, and the count must be -2.
            if (n != list->deletedCount) Fault("deleted count wrong", nullptr);
        }
    }

    void Tangents() {
        for (MeshElement* e = m_->tangents.first; e; e = e->next) {
            auto* t = Of<MeshTangentRecord>(e);
            // The direction bits double as the index of the tangent's slot in its vertex. Opposing
            // directions differ only in the lowest bit, so d ^ 1 pairs 0 with 1 and 2 with 3.
            int d = t->flags & MeshTangentDirection;
            if (!Live(t->Vertex) || t->Vertex->Tangent[d] != t)
                Fault("tangent not in its vertex's slot", t);
            if (!Live(t->FarVertex)) Fault("tangent's far vertex not live", t);
            // The pair must agree from both ends: same vertex, opposing directions, each naming
            // the other. The branch below catches the half-linked case, where the vertex holds a
            // tangent across but this one does not name it.
            if (MeshTangentRecord* o = t->Opposite) {
                if (!Live(o) || o->Opposite != t || o->Vertex != t->Vertex ||
                    (o->flags & MeshTangentDirection) != (d ^ 1))
                    Fault("opposite tangents do not name each other", t);
            } else if (t->Vertex && t->Vertex->Tangent[d ^ 1]) {
                Fault("tangent without the opposite its vertex holds", t);
            }
        }
    }

    void Vertices() {
        for (MeshElement* e = m_->vertices.first; e; e = e->next) {
            auto* v = Of<MeshVertexRecord>(e);
            if (v->flags & MeshVertexUnplaced) Fault("live vertex unplaced", v);
            int splines = 0;
            for (int d = 0; d < 4; d++) {
                if (MeshTangentRecord* t = v->Tangent[d])
                    if (!Live(t) || t->Vertex != v || (t->flags & MeshTangentDirection) != d)
                        Fault("vertex tangent slot wrong", v);
                MeshSplineRecord* s = v->Spline[d];
                if (!s) continue;
                splines++;
                int o = s->flags & MeshSplineHorizontal;
                // A spline sits in the right or up slot of the vertex it begins at and in the left
                // or down slot of the one it ends at. A horizontal spline from A to B is thus in
                // A's right slot and B's left slot.
                bool leaving = d == MeshRight || d == MeshUp;
                bool horizontal = d == MeshLeft || d == MeshRight;
                if (!Live(s) || o != (horizontal ? MeshHorizontal : MeshVertical) ||
                    (leaving ? s->BgnVertex : s->EndVertex) != v)
                    Fault("vertex spline slot wrong", v);
            }
            if (!splines) Fault("live vertex without splines", v);
        }
    }

    void Splines() {
        for (MeshElement* e = m_->splines.first; e; e = e->next) {
            auto* s = Of<MeshSplineRecord>(e);
            // The masked flag is compared directly with the orientation constants, so
            // MeshHorizontal must have the value of the flag bit and MeshVertical must be 0.
            int o = s->flags & MeshSplineHorizontal;
            int leaving = o == MeshHorizontal ? MeshRight : MeshUp;
            int arriving = o == MeshHorizontal ? MeshLeft : MeshDown;
            if (s->flags & MeshSplineNew) Fault("live spline flagged new", s);
            if (!Live(s->BgnVertex) || !Live(s->EndVertex) || s->BgnVertex->Spline[leaving] != s ||
                s->EndVertex->Spline[arriving] != s) {
                Fault("spline not in its vertices' slots", s);
                // The tangent checks below read through both end vertices, so they are skipped
                // when either may not be live.
                continue;
            }
            if (!Live(s->BgnTangent) || s->BgnVertex->Tangent[leaving] != s->BgnTangent ||
                s->BgnTangent->FarVertex != s->EndVertex || !Live(s->EndTangent) ||
                s->EndVertex->Tangent[arriving] != s->EndTangent ||
                s->EndTangent->FarVertex != s->BgnVertex)
                Fault("spline tangents wrong", s);
            int patches = 0;
            // Both sides must name an edge that holds the spline, even on a border where one side
            // has no patch. Only the tag and patch checks are left out for a side without a patch.
            for (int k = 0; k < 2; k++) {
                const MeshSplineSide& side = k ? s->RightSideSegment : s->LeftSideSegment;
                if (!Live(side.edge) || !MeshEdgeHoldsSpline(side.edge, s)) {
                    Fault("spline side names an edge that does not hold it", s);
                    continue;
                }
                // The small tolerances allow for rounding, as spans are rescaled by float division
                // when an edge is replaced by a part of it.
                if (side.t0 > side.t1 + 1e-6f || side.t0 < -1e-4f || side.t1 > 1 + 1e-4f)
                    Fault("spline side span out of order", s);
                if (!side.patch) continue;
                patches++;
                // Tags 0 and 1 are a patch's vertical sides, 2 and 3 its horizontal ones. Splines
                // run up or to the right, so the patch lies to the right of its sides 0 and 3 and
                // to the left of sides 1 and 2.
                bool right = side.EdgeTag == 0 || side.EdgeTag == 3;
                // The range test on the tag comes first in this chain because the last branch uses
                // the tag as an index into Edge.
                if (side.EdgeTag > 3 || right != (k == 1) ||
                    (side.EdgeTag < 2 ? MeshVertical : MeshHorizontal) != o)
                    Fault("spline side tag wrong", s);
                else if (!Live(side.patch) || side.patch->Edge[side.EdgeTag] != side.edge)
                    Fault("spline side patch does not hold the side's edge", s);
            }
            if (!patches) Fault("spline on no patch", s);
        }
    }

    void Edges() {
        for (MeshElement* e = m_->edges.first; e; e = e->next) {
            auto* d = Of<MeshEdgeRecord>(e);
            if (d->flags & MeshEdgeNotSetUp) Fault("live edge not set up", d);
            if (!d->splines) {
                Fault("live edge without splines", d);
                continue;
            }
            // Holds the vertex where the next spline must begin. For a chain A to M, M to B it
            // goes from A to M to B and must finish on EndVertex.
            const MeshVertexRecord* at = d->BgnVertex;
            bool named = false;
            for (MeshEdgeSplineNode* n = d->splines; n; n = n->next) {
                MeshSplineRecord* s = n->spline;
                if (!Live(s) || s->BgnVertex != at) {
                    Fault("edge chain not contiguous from its begin vertex", d);
                    break;
                }
                at = s->EndVertex;
                // One spline naming the edge is enough. Edges can share splines, and a side taken
                // over by a part of this edge names that part instead.
                named = named || s->LeftSideSegment.edge == d || s->RightSideSegment.edge == d;
            }
            if (at != d->EndVertex) Fault("edge chain does not reach its end vertex", d);
            if (!named) Fault("edge named by none of its splines", d);
        }
    }

    void Patches() {
        // Three floats per sample, so 11 by 11 steps need 363 floats. The cast comes first so that
        // the product is worked out in size_t. The allocator may round a block up, hence the test
        // below for too small rather than for unequal.
        size_t grid = static_cast<size_t>(m_->PatchStepS) * m_->PatchStepT * 3 * sizeof(float);
        // Begin and end corner of each side by tag. It must match the table in MeshConstructPatch,
        // which gives the edges their direction.
        static const int ends[4][2] = {{0, 3}, {1, 2}, {0, 1}, {3, 2}};
        for (MeshElement* e = m_->patches.first; e; e = e->next) {
            auto* p = Of<MeshPatchRecord>(e);
            if (!p->grid || malloc_usable_size(p->grid) < grid)
                Fault("patch grid not of the mesh's size", p);
            for (MeshVertexRecord* v : p->Corner)
                if (!Live(v)) Fault("patch corner not live", p);
            bool child = p->flags & ChildPatchFlag, parent = p->flags & ParentPatchFlag;
            if (child && parent) Fault("patch both parent and child", p);
            // Subdivision is one level deep: a parent may not itself be a child.
            if (child && (!Live(p->ParentPatch) || !(p->ParentPatch->flags & ParentPatchFlag) ||
                          (p->ParentPatch->flags & ChildPatchFlag)))
                Fault("child's parent is not a live top-level parent", p);
            if (parent) continue; // its sides belong to its children
            for (int tag = 0; tag < 4; tag++) {
                MeshEdgeRecord* d = p->Edge[tag];
                if (!Live(d) || d->BgnVertex != p->Corner[ends[tag][0]] ||
                    d->EndVertex != p->Corner[ends[tag][1]]) {
                    Fault("patch edge wrong", p);
                    continue;
                }
                // Each spline along a side must point back to this patch with this tag, which
                // together with the check in Splines ties the link from both ends.
                for (MeshEdgeSplineNode* n = d->splines; n; n = n->next)
                    if (MeshTagSide(n->spline, tag)->patch != p ||
                        MeshTagSide(n->spline, tag)->EdgeTag != tag)
                        Fault("spline of a patch edge does not name the patch", p);
            }
        }
    }

    MeshRecord* m_;
    // Pointers of all kinds mixed, sorted by address and not in list order. all_ includes the
    // deleted records, live_ does not.
    std::vector<const MeshElement*> all_, live_;
    std::ostringstream out_;
    int faults_ = 0;
};

// 0 stands for no link and cannot be mistaken for a record, since live numbers start at 1 and
// deleted ones at -1.
inline int IndexOf(const MeshElement* e) {
    return e ? e->index : 0;
}

// The mesh's topology as text: every record of every list with the numbers of what it links.
inline std::string Topology(MeshRecord* m) {
    std::ostringstream out;
    for (int kind = MeshTypePatch; kind <= MeshTypeTangent; kind++) {
        MeshElementList* list = MeshListOf(m, kind);
        // Live records come before deleted ones, each in list order, so two meshes with the same
        // records in another order give different text.
        for (MeshElement* chain : {list->first, list->deletedFirst}) {
            for (MeshElement* e = chain; e; e = e->next) {
                out << e->type << ":" << e->index;
                switch (kind) {
                case MeshTypePatch: {
                    auto* p = static_cast<MeshPatchRecord*>(e);
                    for (auto* v : p->Corner)
                        out << " " << IndexOf(v);
                    for (auto* d : p->Edge)
                        out << " " << IndexOf(d);
                    out << " " << int(p->flags & (ChildPatchFlag | ParentPatchFlag));
                    break;
                }
                case MeshTypeEdge: {
                    auto* d = static_cast<MeshEdgeRecord*>(e);
                    for (MeshEdgeSplineNode* n = d->splines; n; n = n->next)
                        out << " " << IndexOf(n->spline);
                    break;
                }
                case MeshTypeSpline: {
                    auto* s = static_cast<MeshSplineRecord*>(e);
                    out << " " << IndexOf(s->BgnVertex) << " " << IndexOf(s->EndVertex) << " "
                        << IndexOf(s->BgnTangent) << " " << IndexOf(s->EndTangent) << " "
                        << IndexOf(s->LeftSideSegment.patch) << " "
                        << IndexOf(s->RightSideSegment.patch);
                    break;
                }
                case MeshTypeVertex: {
                    auto* v = static_cast<MeshVertexRecord*>(e);
                    // Slots are written in order with 0 for an empty one, so direction shows by
                    // place: tangents 1 and 4 in slots 0 and 2 give 1 0 4 0.
                    for (auto* t : v->Tangent)
                        out << " " << IndexOf(t);
                    break;
                }
                case MeshTypeTangent: {
                    auto* t = static_cast<MeshTangentRecord*>(e);
                    out << " " << IndexOf(t->Opposite) << " " << IndexOf(t->Vertex);
                    break;
                }
                }
                out << "\n";
            }
        }
    }
    return out.str();
}

} // namespace meshcheck

// The checker on the mesh and every member of its lock ring, and the members compared.
inline std::string MeshCheck(MeshRecord* m) {
    std::string faults = meshcheck::Checker(m).Run();
    std::string topology = meshcheck::Topology(m);
    // Stops on null or on coming back to m, so a mesh without a ring is checked alone. Comparing
    // each member with m is enough, since members equal to m are equal to one another.
    for (MeshRecord* o = MeshLockNext(m); o && o != m; o = MeshLockNext(o)) {
        faults += meshcheck::Checker(o).Run();
        if (meshcheck::Topology(o) != topology)
            faults += "mesh " + std::to_string(o->index) + " differs in topology from mesh " +
                      std::to_string(m->index) + "\n";
    }
    return faults;
}
