// Undo records of topology edits and their replay, and the backup and restore of a mesh's
// positions, flags, picks and keys; the routines that free a mesh's records for good.
#include "morph/meshundo.h"
#include "morph/meshring.h"
#include "morph/meshtopo.h"

#include <cstdlib>
#include <initializer_list>
#include <utility>

// Keeps two stacks of edit records per mesh, undo and redo, and uses them to switch a mesh between
// its backed-up and its edited state. MeshRecordUndo files an edit with the element left in
// MeshCurrentElement, and undoMode picks the stack. MeshReplayUndo pops a record and runs it with
// undoMode at 2, so records filed during the replay land on the redo stack. MeshBackupMesh copies
// the values and drops recorded edits and deleted elements; MeshRestoreMesh exchanges the values,
// replays the undo stack and swaps the two stacks.
MeshElement* MeshCurrentElement;

namespace {

// At 2 new records go to the redo list, at any other value to the undo list. One value serves all
// meshes.
int undoMode = 1;

// Records enter at the front, so the newest comes off first and last stays on the oldest.
void Push(MeshUndoRecord*& first, MeshUndoRecord*& last, int32_t& count, MeshUndoRecord* r) {
    r->next = first;
    first = r;
    if (!last) last = r;
    count++;
}

// The record is unlinked and passes to the caller, who must free it. Clearing last along with the
// final record lets the next Push set it again.
MeshUndoRecord* Pop(MeshUndoRecord*& first, MeshUndoRecord*& last, int32_t& count) {
    if (count <= 0 || !first) return nullptr;
    MeshUndoRecord* r = first;
    first = r->next;
    if (!first) last = nullptr;
    count--;
    r->next = nullptr;
    return r;
}

// The element of the record taken off the front of the undo list with the pair it belongs to.
MeshElement* Partner(MeshRecord* m) {
    MeshUndoRecord* r = MeshPopUndo(m);
    MeshElement* e = r ? r->element : nullptr;
    free(r);
    return MeshOwns(m, e) ? e : nullptr;
}

// The action alone decides the type the element is cast to, so it must match the element. A step
// that fails is reported and not retried.
void Run(MeshRecord* m, MeshUndoRecord* r) {
    MeshElement* e = r->element;
    if (!MeshOwns(m, e)) {
        MeshReport("Undo record names an element the mesh does not hold.");
        // The second record of a pair has to go with the first, or the next replay would run it as
        // an edit of its own.
        if (r->action == MeshRedoSplitSpline || r->action == MeshRedoSplitPatch) Partner(m);
        return;
    }
    int was = undoMode;
    undoMode = 2;
    switch (r->action) {
    case MeshUndoCreatePatch: {
        auto* p = static_cast<MeshPatchRecord*>(e);
        if (MeshDeletePatch(&p) < 0) MeshReport("Error: can not undo create patch");
        break;
    }
    case MeshUndoDeletePatch:
        if (MeshReattachPatch(static_cast<MeshPatchRecord*>(e)) < 0)
            MeshReport("Error: can not undo delete patch");
        break;
    case MeshUndoSplitSpline:
        if (MeshRejoinSpline(static_cast<MeshSplineRecord*>(e)) < 0)
            MeshReport("Can not uno split spline");
        break;
    case MeshRedoSplitSpline: {
        // The partner's element goes in as the first piece and this record's own as the second.
        // Without a usable partner nothing is split.
        auto* first = static_cast<MeshSplineRecord*>(Partner(m));
        if (!first || MeshResplitSpline(first, static_cast<MeshSplineRecord*>(e)) < 0)
            MeshReport("Can not re-split spline");
        break;
    }
    case MeshUndoSplitPatch:
        if (MeshRejoinPatch(static_cast<MeshPatchRecord*>(e)) < 0)
            MeshReport("Can not uno split patch");
        break;
    case MeshRedoSplitPatch: {
        auto* first = static_cast<MeshPatchRecord*>(Partner(m));
        if (!first || MeshResplitPatch(first, static_cast<MeshPatchRecord*>(e)) < 0)
            MeshReport("Can not re-split patch");
        break;
    }
    default:
        MeshReport("Undo record of an unknown kind.");
        break;
    }
    undoMode = was;
}

// Frees the records only; the elements they name are left alone.
void FreeRecords(MeshUndoRecord*& first, MeshUndoRecord*& last, int32_t& count) {
    while (MeshUndoRecord* r = Pop(first, last, count))
        free(r);
    first = last = nullptr;
    count = 0;
}

template <typename T>
void Swap(T& a, T& b) {
    std::swap(a, b);
}

// Exchanges one flag bit with its backup bit.
void SwapBits(uint8_t& flags, uint8_t bit, uint8_t& backupFlags, uint8_t backupBit) {
    // Both bits are read before either is written, because flags and backupFlags may be the same
    // byte. With bit 1, backupBit 2 and a byte of 1, the first write gives 0 and the second gives
    // 2.
    bool now = flags & bit, saved = backupFlags & backupBit;
    flags = static_cast<uint8_t>(saved ? flags | bit : flags & ~bit);
    backupFlags = static_cast<uint8_t>(now ? backupFlags | backupBit : backupFlags & ~backupBit);
}

void CopyBit(uint8_t from, uint8_t bit, uint8_t& to, uint8_t toBit) {
    to = static_cast<uint8_t>((from & bit) ? to | toBit : to & ~toBit);
}

void FreeElement(MeshElement* e) {
    switch (e->type) {
    case MeshTypeVertex: {
        auto* v = static_cast<MeshVertexRecord*>(e);
        MeshFreeVertex(&v);
        break;
    }
    case MeshTypeTangent: {
        auto* t = static_cast<MeshTangentRecord*>(e);
        MeshFreeTangent(&t);
        break;
    }
    case MeshTypeSpline: {
        auto* s = static_cast<MeshSplineRecord*>(e);
        MeshFreeSpline(&s);
        break;
    }
    case MeshTypeEdge: {
        auto* d = static_cast<MeshEdgeRecord*>(e);
        MeshFreeEdge(&d);
        break;
    }
    case MeshTypePatch: {
        auto* p = static_cast<MeshPatchRecord*>(e);
        MeshFreePatch(&p);
        break;
    }
    default:
        free(e);
    }
}

// Purging and freeing walk just these kinds, so a kind left out here would keep its records.
constexpr int freeOrder[5] = {MeshTypeVertex, MeshTypeTangent, MeshTypeSpline, MeshTypeEdge,
                              MeshTypePatch};

// A negative index marks a deleted record. The test reads the record, so it must run before that
// record is freed.
template <typename T>
void Forget(T*& pointer) {
    if (pointer && pointer->index < 0) pointer = nullptr;
}

} // namespace

// MeshCurrentElement must be set before each call, since it is used up here. The list keeps
// ownership of the returned record.
MeshUndoRecord* MeshRecordUndo(MeshRecord* m, int kind, int action) {
    auto* r = static_cast<MeshUndoRecord*>(calloc(1, sizeof(MeshUndoRecord)));
    r->kind = kind;
    r->mesh = m;
    r->action = action;
    r->element = MeshCurrentElement;
    MeshCurrentElement = nullptr;
    if (undoMode == 2)
        Push(m->redoFirst, m->redoLast, m->redoCount, r);
    else
        Push(m->undoFirst, m->undoLast, m->undoCount, r);
    return r;
}

MeshUndoRecord* MeshPopUndo(MeshRecord* m) {
    return Pop(m->undoFirst, m->undoLast, m->undoCount);
}

// Returns 1 when a record was taken, even if its step failed, and 0 on an empty list, so loops
// over it end.
int MeshReplayUndo(MeshRecord* m) {
    MeshUndoRecord* r = MeshPopUndo(m);
    if (!r) return 0;
    Run(m, r);
    free(r);
    return 1;
}

void MeshSetUndoMode(int mode) {
    undoMode = mode;
}

int MeshGetUndoMode() {
    return undoMode;
}

// Undoes edits until at most count records remain, then frees the redo records this produced, so
// the redo list is as long as before.
void MeshUndoBackTo(MeshRecord* m, int count) {
    int32_t redo = m->redoCount;
    while (m->undoCount > count && MeshReplayUndo(m))
        ;
    while (m->redoCount > redo)
        free(Pop(m->redoFirst, m->redoLast, m->redoCount));
}

// Overwrites the nodes already in the target and allocates only what is lacking. With two source
// keys and three in the target, two are overwritten and the third is freed; an empty source frees
// them all.
void MeshCopyKeyList(const MeshKey* from, MeshKey** to) {
    MeshKey** at = to;
    MeshKey* prev = nullptr;
    for (; from; from = from->next) {
        if (!*at) {
            *at = static_cast<MeshKey*>(calloc(1, sizeof(MeshKey)));
            (*at)->prev = prev;
        }
        MeshKey* k = *at;
        for (int i = 0; i < 3; i++)
            k->Point[i] = from->Point[i];
        for (int i = 0; i < 2; i++)
            k->Left[i] = from->Left[i], k->Right[i] = from->Right[i];
        prev = k;
        at = &k->next;
    }
    MeshKeyFreeList(at);
}

void MeshBackupMesh(MeshRecord* m) {
    if (!m) return;
    m->BackupNumGlobalTangentKeys = m->NumGlobalTangentKeys;
    m->BackupNumGlobalVertexKeys = m->NumGlobalVertexKeys;
    for (MeshElement* e = m->vertices.first; e; e = e->next) {
        auto* v = static_cast<MeshVertexRecord*>(e);
        for (int i = 0; i < 3; i++)
            v->BackupPoint[i] = v->Point[i];
        CopyBit(v->flags, MeshVertexPicked, v->flags, MeshVertexBackupPicked);
        MeshCopyKeyList(v->KeyList, &v->BackupKeyList);
        v->flags |= MeshVertexBackedUp;
    }
    for (MeshElement* e = m->tangents.first; e; e = e->next) {
        auto* t = static_cast<MeshTangentRecord*>(e);
        t->BackupPoint[0] = t->Point[0];
        t->BackupPoint[1] = t->Point[1];
        CopyBit(t->flags, BrokenTangentFlag, t->flags, MeshTangentBackupBroken);
        CopyBit(t->flags, AutoTangentFlag, t->flags, MeshTangentBackupAuto);
        // The picked bit is kept in bit 1 of the separate backupFlags byte; MeshRestoreMesh must
        // use the same place.
        CopyBit(t->flags, MeshTangentPicked, t->backupFlags, 1);
        MeshCopyKeyList(t->KeyList, &t->BackupKeyList);
        t->flags |= MeshTangentBackedUp;
    }
    for (MeshElement* e = m->splines.first; e; e = e->next) {
        auto* s = static_cast<MeshSplineRecord*>(e);
        CopyBit(s->flags, MeshSplinePicked, s->flags, MeshSplineBackupPicked);
        s->flags |= MeshSplineBackedUp;
    }
    MeshRecord* r = m;
    do {
        // Undo records name deleted elements, so the lists go before the purge frees those
        // elements. This covers every mesh of the ring, while the values above are backed up for m
        // alone.
        MeshFreeUndoLists(r);
        MeshPurgeDeleted(r);
        r = MeshLockNext(r);
    } while (r && r != m);
}

// Values are exchanged, not copied, so a second call brings the edited state back.
void MeshRestoreMesh(MeshRecord* m) {
    if (!m) return;
    Swap(m->NumGlobalTangentKeys, m->BackupNumGlobalTangentKeys);
    Swap(m->NumGlobalVertexKeys, m->BackupNumGlobalVertexKeys);
    // Deleted records are exchanged too: one moved after the backup and then deleted comes
    // back by the replay where the backup had it.
    for (MeshElement* chain : {m->vertices.first, m->vertices.deletedFirst})
        for (MeshElement* e = chain; e; e = e->next) {
            auto* v = static_cast<MeshVertexRecord*>(e);
            // A record made after the backup has no saved values, so it is left as it is.
            if (!(v->flags & MeshVertexBackedUp)) continue;
            for (int i = 0; i < 3; i++)
                Swap(v->Point[i], v->BackupPoint[i]);
            SwapBits(v->flags, MeshVertexPicked, v->flags, MeshVertexBackupPicked);
            Swap(v->KeyList, v->BackupKeyList);
        }
    for (MeshElement* chain : {m->tangents.first, m->tangents.deletedFirst})
        for (MeshElement* e = chain; e; e = e->next) {
            auto* t = static_cast<MeshTangentRecord*>(e);
            if (!(t->flags & MeshTangentBackedUp)) continue;
            Swap(t->Point[0], t->BackupPoint[0]);
            Swap(t->Point[1], t->BackupPoint[1]);
            SwapBits(t->flags, BrokenTangentFlag, t->flags, MeshTangentBackupBroken);
            SwapBits(t->flags, AutoTangentFlag, t->flags, MeshTangentBackupAuto);
            SwapBits(t->flags, MeshTangentPicked, t->backupFlags, 1);
            Swap(t->KeyList, t->BackupKeyList);
        }
    for (MeshElement* chain : {m->splines.first, m->splines.deletedFirst})
        for (MeshElement* e = chain; e; e = e->next) {
            auto* s = static_cast<MeshSplineRecord*>(e);
            if (s->flags & MeshSplineBackedUp)
                SwapBits(s->flags, MeshSplinePicked, s->flags, MeshSplineBackupPicked);
        }
    MeshMarkAll(m);
    int keep = MeshKeepHandles;
    MeshKeepHandles = 1;
    // The exchanges above are finished by now, as the replay can move records between the live and
    // deleted chains, and a record exchanged twice would be back where it began.
    while (MeshReplayUndo(m))
        ;
    MeshKeepHandles = keep;
    // After edits A and B, B is undone first, so the redo list ends with the record for A in
    // front. As the new undo list it redoes A, then B, on the next restore.
    Swap(m->undoFirst, m->redoFirst);
    Swap(m->undoLast, m->redoLast);
    Swap(m->undoCount, m->redoCount);
}

void MeshFreeUndoLists(MeshRecord* m) {
    FreeRecords(m->undoFirst, m->undoLast, m->undoCount);
    FreeRecords(m->redoFirst, m->redoLast, m->redoCount);
}

// Undo records that name deleted elements must be gone before this call, since their pointers are
// not cleared here.
void MeshPurgeDeleted(MeshRecord* m) {
    bool any = false;
    for (int kind : freeOrder)
        any = any || MeshListOf(m, kind)->deletedFirst;
    if (!any) return; // the usual backup of an unedited ring walks nothing
    // Live records let go of deleted ones first, so nothing points at freed memory.
    for (MeshElement* e = m->patches.first; e; e = e->next)
        for (MeshEdgeRecord*& d : static_cast<MeshPatchRecord*>(e)->Edge)
            Forget(d);
    for (MeshElement* e = m->splines.first; e; e = e->next) {
        auto* s = static_cast<MeshSplineRecord*>(e);
        MeshForgetSides(s);
        for (MeshSplineSide* side : {&s->LeftSideSegment, &s->RightSideSegment}) {
            Forget(side->patch);
            Forget(side->edge);
        }
    }
    for (MeshElement* e = m->tangents.first; e; e = e->next)
        Forget(static_cast<MeshTangentRecord*>(e)->Opposite);
    for (int kind : freeOrder) {
        MeshElementList* list = MeshListOf(m, kind);
        for (MeshElement* e = list->deletedFirst; e;) {
            // The link is read first because FreeElement releases the record that holds it.
            MeshElement* next = e->next;
            FreeElement(e);
            e = next;
        }
        list->deletedFirst = nullptr;
        list->deletedCount = 0;
    }
}

// Empties the live lists only; the deleted chains and the undo lists are not walked. Pointers
// between records are not cleared, so none may be followed afterwards.
void MeshFreeLiveElements(MeshRecord* m) {
    for (int kind : freeOrder) {
        MeshElementList* list = MeshListOf(m, kind);
        for (MeshElement* e = list->first; e;) {
            MeshElement* next = e->next;
            FreeElement(e);
            e = next;
        }
        list->first = list->last = nullptr;
        list->count = 0;
    }
}
