// The mesh model: element lists with their dense numbering, the program-wide mesh list, mesh
// creation and disposal, the mesh-wide settings, lock rings, generic lookup and the library's
// report.
#include "morph/mesh.h"
#include "morph/meshkey.h"

#include "base/settings.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace {

MeshElementList meshes; // the program-wide mesh list
// Serials are handed out from 1, so a record holding 0 has not been given one yet.
uint64_t serials;       // the creation order of every record
int decimationDepth;    // nesting of MeshSetPatchDecimation on a lock ring

const float MeshGreen[4] = {0.2f, 0.73f, 0.f, 1.f};
const float MeshRed[4] = {1.f, 0.f, 0.f, 1.f};
const float MeshGrey[4] = {0.33f, 0.33f, 0.33f, 1.f};
const float MeshUglyPink[4] = {1.f, 0.47f, 0.47f, 1.f};
const float MeshBlue[4] = {0.f, 0.25f, 1.f, 1.f};
const float MeshTan[4] = {0.73f, 0.73f, 0.27f, 1.f};

void SetRGBA(float* c, float r, float g, float b, float a) {
    c[0] = r;
    c[1] = g;
    c[2] = b;
    c[3] = a;
}

// The normal, picked and special colour of a kind, or null for a kind without colours.
float* ColourOf(MeshRecord* m, int kind, int which) {
    switch (kind) {
    case MeshTypePatch:
        return which == 0 ? m->PatchColor : which == 1 ? m->PatchPickColor : m->PatchSpecialColor;
    case MeshTypeSpline:
        return which == 0   ? m->SplineColor
               : which == 1 ? m->SplinePickColor
                            : m->SplineSpecialColor;
    case MeshTypeVertex:
        return which == 0   ? m->VertexColor
               : which == 1 ? m->VertexPickColor
                            : m->VertexSpecialColor;
    case MeshTypeTangent:
        return which == 0   ? m->TangentColor
               : which == 1 ? m->TangentPickColor
                            : m->TangentSpecialColor;
    default:
        return nullptr;
    }
}

// Takes a record out of a live list, closing the gap in the numbering; -1 when it is not there.
int Unlink(MeshElementList* list, MeshElement* e) {
    MeshElement* before = nullptr;
    MeshElement* r = list->first;
    while (r && r != e) {
        before = r;
        r = r->next;
    }
    if (!r) return -1;
    (before ? before->next : list->first) = e->next;
    if (list->last == e) list->last = before;
    // Live indices run from 1 without gaps. Removing 2 from 1, 2, 3, 4 turns 3 and 4 into 2 and 3.
    // The removed record keeps its old index until a caller assigns another.
    for (MeshElement* a = e->next; a; a = a->next)
        a->index--;
    list->count--;
    e->next = nullptr;
    return 0;
}

// Frees each record together with what it owns, chosen by its type: key lists, spline nodes or the
// grid.
void FreeChain(MeshElement* e) {
    while (e) {
        MeshElement* next = e->next;
        switch (e->type) {
        case MeshTypeVertex: {
            auto* v = static_cast<MeshVertexRecord*>(e);
            MeshKeyFreeList(&v->KeyList);
            MeshKeyFreeList(&v->BackupKeyList);
            break;
        }
        case MeshTypeTangent: {
            auto* t = static_cast<MeshTangentRecord*>(e);
            MeshKeyFreeList(&t->KeyList);
            MeshKeyFreeList(&t->BackupKeyList);
            break;
        }
        case MeshTypeEdge: {
            auto* d = static_cast<MeshEdgeRecord*>(e);
            // Only the nodes belong to the edge. The splines are freed through the mesh's own
            // spline list.
            for (MeshEdgeSplineNode* n = d->splines; n;) {
                MeshEdgeSplineNode* after = n->next;
                free(n);
                n = after;
            }
            break;
        }
        case MeshTypePatch:
            free(static_cast<MeshPatchRecord*>(e)->grid);
            break;
        default:
            break;
        }
        free(e);
        e = next;
    }
}

void FreeList(MeshElementList* list) {
    FreeChain(list->first);
    // Deleted records are still owned by the list until they are freed here.
    FreeChain(list->deletedFirst);
    *list = {};
}

void FreeUndo(MeshUndoRecord* u) {
    while (u) {
        MeshUndoRecord* next = u->next;
        free(u);
        u = next;
    }
}

} // namespace

void MeshReport(const char* message) {
    if (Debug) fprintf(stderr, "%s\n", message);
}

void MeshReportNotInList(const MeshElement* e) {
    MeshReport("Not in linked list");
    fprintf(stderr, "Type : %1d Index : %1d\n", e ? e->type : -1, e ? e->index : 0);
}

MeshElementList* MeshList() {
    return &meshes;
}

MeshElementList* MeshListOf(MeshRecord* m, int kind) {
    switch (kind) {
    case MeshTypePatch:
        return &m->patches;
    case MeshTypeEdge:
        return &m->edges;
    case MeshTypeSpline:
        return &m->splines;
    case MeshTypeVertex:
        return &m->vertices;
    case MeshTypeTangent:
        return &m->tangents;
    default:
        return nullptr;
    }
}

void MeshListAppend(MeshElementList* list, MeshElement* e) {
    // A record gets its serial on its first append and keeps it through deletion and return.
    // MeshListPutBack relies on this to find its old place.
    if (!e->serial) e->serial = ++serials;
    e->next = nullptr;
    // The count is raised before it is used, so the first record has index 1 and the last one's
    // index equals the count.
    e->index = ++list->count;
    (list->last ? list->last->next : list->first) = e;
    list->last = e;
}

int MeshListMoveToDeleted(MeshElementList* list, MeshElement* e) {
    // Unlink also clears the record's next pointer, which lets it become the end of the deleted
    // chain below.
    if (Unlink(list, e) < 0) {
        MeshReportNotInList(e);
        return -1;
    }
    // The deleted list runs from -1 downwards, so the newest goes at its end.
    MeshElement** at = &list->deletedFirst;
    while (*at)
        at = &(*at)->next;
    *at = e;
    // deletedCount is zero or negative. With two deleted records it is -2, and the next one gets
    // index -3.
    e->index = --list->deletedCount;
    return 0;
}

namespace {

// Takes a record out of the deleted list, closing the gap in its numbering; -1 when it is not
// there.
int TakeFromDeleted(MeshElementList* list, MeshElement* e) {
    // This points at the link that leads to the record, so the first record needs no separate
    // case.
    MeshElement** at = &list->deletedFirst;
    while (*at && *at != e)
        at = &(*at)->next;
    if (!*at) {
        MeshReportNotInList(e);
        return -1;
    }
    *at = e->next;
    // Records behind the gap move up towards -1: taking -1 out of -1, -2, -3 leaves -1, -2. The
    // count rises towards 0 in step.
    for (MeshElement* a = e->next; a; a = a->next)
        a->index++;
    list->deletedCount++;
    return 0;
}

} // namespace

// Brings the record back at the end of the live list with a new index, whereas MeshListPutBack
// chooses the place by serial.
int MeshListRestore(MeshElementList* list, MeshElement* e) {
    if (TakeFromDeleted(list, e) < 0) return -1;
    MeshListAppend(list, e);
    return 0;
}

int MeshListPutBack(MeshElementList* list, MeshElement* e) {
    if (TakeFromDeleted(list, e) < 0) return -1;
    // A record made later than every live one is appended without a walk.
    if (!list->last || list->last->serial < e->serial) {
        MeshListAppend(list, e);
        return 0;
    }
    MeshElement* before = nullptr;
    MeshElement* r = list->first;
    // Stops at the first live record whose serial is not lower. With live serials 3, 5, 9 and a
    // record of serial 7, the record goes in at index 3 and the one with serial 9 moves to index
    // 4.
    while (r && r->serial < e->serial) {
        before = r;
        r = r->next;
    }
    e->next = r;
    (before ? before->next : list->first) = e;
    e->index = before ? before->index + 1 : 1;
    for (; r; r = r->next)
        r->index++;
    list->count++;
    return 0;
}

MeshRecord* MeshCreateMesh() {
    // Zeroed memory is relied on here: the lists are empty, the mesh is in no lock ring and its
    // serial is still to be given.
    auto* m = static_cast<MeshRecord*>(calloc(1, sizeof(MeshRecord)));
    m->type = MeshTypeMesh;
    MeshListAppend(&meshes, m);
    MeshSetPointDimension(m, 0.5f, 0.5f);
    const float* r = MeshRed;
    auto set = [&](int kind, const float* c) {
        MeshSetColor(m, kind, c[0], c[1], c[2], c[3], r[0], r[1], r[2], r[3]);
    };
    set(MeshTypePatch, MeshGreen);
    set(MeshTypeSpline, MeshGrey);
    set(MeshTypeVertex, MeshUglyPink);
    set(MeshTypeTangent, MeshBlue);
    MeshSetSpecialColor(m, MeshTypeSpline, MeshTan[0], MeshTan[1], MeshTan[2], MeshTan[3]);
    MeshSetSplineDrawing(m, 10);
    // The steps are still 0 from calloc, so this call is not taken for a repeat. With no patches
    // yet, it only stores the sizes.
    MeshSetPatchDecimation(m, 11, 11);
    return m;
}

void MeshFreeMesh(MeshRecord** mp) {
    MeshRecord* m = mp ? *mp : nullptr;
    if (!m) return;
    // A mesh missing from the program-wide list is reported but freed all the same.
    if (Unlink(&meshes, m) < 0) MeshReportNotInList(m);
    if (MeshRecord* after = MeshLockNext(m)) {
        MeshRecord* before = after;
        // The ring is linked one way only, so the predecessor is found by going all the way round.
        // In A, B, C, freeing A finds C and links it to B. In a ring of two, the predecessor and
        // the successor are the same mesh.
        while (MeshLockNext(before) != m)
            before = MeshLockNext(before);
        // What is left of a ring of two is a mesh in no ring.
        MeshLockNext(before) = before == after ? nullptr : after;
    }
    FreeList(&m->vertices);
    FreeList(&m->tangents);
    FreeList(&m->splines);
    FreeList(&m->edges);
    FreeList(&m->patches);
    FreeUndo(m->undoFirst);
    FreeUndo(m->redoFirst);
    free(m);
    *mp = nullptr;
}

void MeshSetColor(MeshRecord* m, int kind, float r, float g, float b, float a, float pr, float pg,
                  float pb, float pa) {
    // ColourOf returns null by kind alone, so this one check also covers the picked colour below.
    float* normal = ColourOf(m, kind, 0);
    if (!normal) return;
    SetRGBA(normal, r, g, b, a);
    SetRGBA(ColourOf(m, kind, 1), pr, pg, pb, pa);
}

void MeshSetSpecialColor(MeshRecord* m, int kind, float r, float g, float b, float a) {
    if (float* c = ColourOf(m, kind, 2)) SetRGBA(c, r, g, b, a);
}

void MeshSetPointDimension(MeshRecord* m, float width, float height) {
    m->DrawPointWidth = width;
    m->DrawPointHeight = height;
}

void MeshSetSplineDrawing(MeshRecord* m, int steps) {
    // Keeps the division below away from zero. Ten steps give h = 0.1 and the powers 0.1, 0.01 and
    // 0.001.
    if (steps < 1) steps = 1;
    m->SplineStep = steps;
    float h = 1.f / static_cast<float>(steps);
    m->SplineStepPower[0] = h;
    m->SplineStepPower[1] = h * h;
    m->SplineStepPower[2] = h * h * h;
    for (MeshElement* e = m->splines.first; e; e = e->next)
        static_cast<MeshSplineRecord*>(e)->flags |= MeshSplineRedraw;
}

int MeshSetPatchDecimation(MeshRecord* m, int s, int t) {
    if (s < 2) s = 2;
    if (t < 2) t = 2;
    // Equal sizes leave the grids and the lock ring untouched. Returning before the depth is
    // raised keeps the counter balanced.
    if (s == m->PatchStepS && t == m->PatchStepT) return 0;
    decimationDepth++;
    m->PatchStepS = s;
    m->PatchStepT = t;
    // Deleted patches are re-sized too, so a patch brought back by undo fits the mesh.
    for (MeshElement* chain : {m->patches.first, m->patches.deletedFirst})
        for (MeshElement* e = chain; e; e = e->next) {
            auto* p = static_cast<MeshPatchRecord*>(e);
            free(p->grid);
            // The grid holds three floats for each of s * t points, 363 for 11 by 11. It starts
            // out zeroed, so the old contents are lost and the patch is flagged for decimation.
            p->grid = static_cast<float*>(calloc(static_cast<size_t>(s) * t * 3, sizeof(float)));
            p->flags |= MeshPatchDecimate;
        }
    // Only the outermost call goes round the ring. The calls it makes for the other meshes run at
    // depth 2 and resize just their own patches.
    if (decimationDepth == 1)
        for (MeshRecord* o = MeshLockNext(m); o && o != m; o = MeshLockNext(o))
            MeshSetPatchDecimation(o, s, t);
    decimationDepth--;
    return 0;
}

int MeshLockMesh(MeshRecord* a, MeshRecord* b) {
    if (!a || !b || a == b || a->topology || b->topology) return -1;
    // b goes in directly after a, so a ring a, c becomes a, b, c. a's old link must be read before
    // the next line overwrites it; an unlocked a forms a ring of two.
    MeshLockNext(b) = MeshLockNext(a) ? MeshLockNext(a) : a;
    MeshLockNext(a) = b;
    return 0;
}

MeshElement* MeshGetLockedGeneric(MeshRecord*, MeshRecord* other, MeshElement* element) {
    if (!other || !element) return nullptr;
    MeshElementList* list = MeshListOf(other, element->type);
    if (!list) return nullptr;
    // The counterpart is matched by kind and index alone, so it is the right one only while both
    // meshes number their elements alike. Indices from 1 up are sought among live records, the
    // others among deleted ones.
    for (MeshElement* e = element->index >= 1 ? list->first : list->deletedFirst; e; e = e->next)
        if (e->index == element->index) return e;
    return nullptr;
}

void MeshLoop(MeshRecord* m, int kind, void (*function)(MeshElement*)) {
    MeshElementList* list = MeshListOf(m, kind);
    if (!list) return;
    for (MeshElement* e = list->first; e;) {
        // Read before the call, so the function may free the element or move it to the deleted
        // list, which would change its next pointer.
        MeshElement* next = e->next;
        function(e);
        e = next;
    }
}

int MeshNumberOfEntries(MeshRecord* m, int kind) {
    // Edges have a list but are refused here, just like unknown kinds.
    if (kind == MeshTypeEdge || !MeshListOf(m, kind)) {
        MeshReport("Internal Error : Invalid Mesh Element type");
        return 0;
    }
    return MeshListOf(m, kind)->count;
}

MeshElement* MeshFindElement(MeshRecord* m, int kind, int index) {
    MeshElementList* list = MeshListOf(m, kind);
    // Only live elements can be found; the negative index of a deleted one gives null.
    if (!list || index < 1 || index > list->count) return nullptr;
    MeshElement* e = list->first;
    while (e && e->index != index)
        e = e->next;
    return e;
}
