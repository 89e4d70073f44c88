// Paint buffer manager: type slots, carving from the pool's stretches and the heap, and the
// locked, swappable and swapped lists with their moves.
#include "paint/paintbuf.h"

#include "frames/memory.h"
#include "paint/paintmem.h"

#include <cstdio>
#include <initializer_list>

namespace {

// Hands out paint buffers by type and moves their memory between users when it runs short. A type
// has to be registered before it can have buffers; an alias slot points at the same PaintBufType
// and so shares its lists and counts. A request takes a free buffer, else carves one from the
// stretches, else evicts a swappable one. A record sits on the one list that matches its status,
// so a status change goes with an Unlink and a Push. The PaintBuffer a caller holds keeps its
// address through swapping, while the private record behind it may be replaced.
PaintBufType* slots[MEM_BUF_NUM_TYPES];
int aliasOf[MEM_BUF_NUM_TYPES]; // -1: a slot of its own (or empty)

// Memory given out from the front and never taken back singly: a carved buffer returns to its
// type's free list, not here. Only SetUpStretches makes the bytes available again.
struct Stretch {
    size_t left = 0;
    unsigned char* next = nullptr;
};
Stretch frameStretch, auxStretch;

// Counts the record allocations that may still succeed; negative means no limit, and once it
// reaches 0 they fail until it is set again. With 1, NewBuffer gets its PaintBuffer but not its
// private record and has to undo the first. Pixel memory from p_malloc is not counted.
int failRecordsAfter = -1;

void SetUpStretches() {
    frameStretch = {};
    auxStretch = {};
    // Without pages both stretches stay empty, and buffers can then come only from the heap.
    if (!FrameBuffers || FramePageSize == 0) return;
    // Only the address of the first page is taken, so the pages of a stretch must lie one after
    // another in memory.
    if (MemoryTotalBuffers >= PAINT_FRAME_STRETCH_PAGES && FrameBuffers[0]) {
        frameStretch.left = PAINT_FRAME_STRETCH_PAGES * FramePageSize;
        frameStretch.next = static_cast<unsigned char*>(FrameBuffers[0]);
    }
    // The auxiliary pages start right behind the frame stretch; the total must exceed that index
    // before the entry may be read.
    if (MemoryAuxBuffers > 0 && MemoryTotalBuffers > PAINT_FRAME_STRETCH_PAGES &&
        FrameBuffers[PAINT_FRAME_STRETCH_PAGES]) {
        auxStretch.left = size_t(MemoryAuxBuffers) * FramePageSize;
        auxStretch.next = static_cast<unsigned char*>(FrameBuffers[PAINT_FRAME_STRETCH_PAGES]);
    }
}

bool ValidType(int type) {
    return type >= 0 && type < MEM_BUF_NUM_TYPES;
}

PaintBufType* TypeOf(int type) {
    return ValidType(type) ? slots[type] : nullptr;
}

PaintBufList* ListOf(PaintBufType* t, int status) {
    switch (status) {
    case MEM_FREE: return &t->free;
    case MEM_LOCKED: return &t->locked;
    case MEM_SWAPPABLE: return &t->swappable;
    case MEM_SWAPPED: return &t->swapped;
    }
    return nullptr;
}

// New entries go to the head, so the free buffer reused next is the one freed last, and the
// swappable buffer evicted first is the one that became swappable last.
void Push(PaintBufList* list, PBufPrivate_t* p) {
    p->prev = nullptr;
    p->next = list->head;
    if (list->head) list->head->prev = p;
    list->head = p;
    list->count++;
}

// The record must be on the list passed in; with another one, that list's head and count would go
// wrong. The links are cleared so that the record can be pushed elsewhere.
void Unlink(PaintBufList* list, PBufPrivate_t* p) {
    if (p->prev) p->prev->next = p->next;
    else list->head = p->next;
    if (p->next) p->next->prev = p->prev;
    p->next = p->prev = nullptr;
    list->count--;
}

void* RecordMalloc(size_t size) {
    if (failRecordsAfter == 0) return nullptr;
    if (failRecordsAfter > 0) failRecordsAfter--;
    return p_malloc(size);
}

void InitHeader(PaintBuffer* b, const PaintBufType* t, void* memory) {
    FrameHeaderInit(&b->Fh, memory, t->fmt, t->depth, t->width, t->height);
}

// A free record over memory (not yet on a list); null when a record cannot be had.
PaintBuffer* NewBuffer(int type, void* memory, int owned) {
    PaintBufType* t = TypeOf(type);
    auto* b = static_cast<PaintBuffer*>(RecordMalloc(sizeof(PaintBuffer)));
    auto* p = static_cast<PBufPrivate_t*>(RecordMalloc(sizeof(PBufPrivate_t)));
    // On failure the memory passed in is left alone and still belongs to the caller:
    // PaintAllocateBuffers frees it, and SwapOut leaves it with the buffer that has it.
    if (!b || !p || !t) {
        p_free(&b);
        p_free(&p);
        return nullptr;
    }
    *p = PBufPrivate_t{memory, t->size, MEM_FREE, owned, nullptr, nullptr, b, nullptr, nullptr};
    InitHeader(b, t, memory);
    b->type = type;
    b->loaded = 0;
    b->tag = 0;
    b->admin = p;
    return b;
}

// Does not unlink, so the caller takes the record off its list first. Memory carved from a stretch
// is not owned and is left in place; a swapped record has no memory, so only the two records go.
void DisposeRecord(PBufPrivate_t* p) {
    PaintBuffer* b = p->owner;
    if (b) b->admin = nullptr;
    if (p->owned) p_free(&p->memory);
    p_free(&b);
    p_free(&p);
}

// The record behind a buffer handed out by this manager, or null.
PBufPrivate_t* Known(const PaintBuffer* b) {
    if (!b || !ValidType(b->type) || !slots[b->type]) return nullptr;
    PBufPrivate_t* p = b->admin;
    if (!p || p->owner != b) return nullptr;
    return p;
}

// Up to want buffers from a stretch; *failed when a record could not be had.
int Carve(int type, Stretch* s, int want, bool* failed) {
    PaintBufType* t = TypeOf(type);
    int made = 0;
    // Stops at the first shortfall: with room for two and a half buffers and four wanted, two are
    // made and the rest of the bytes stay for a smaller type.
    while (made < want && s->left >= size_t(t->size)) {
        PaintBuffer* b = NewBuffer(type, s->next, 0);
        if (!b) {
            *failed = true;
            break;
        }
        // Advanced only once the record exists, so a failed one costs no stretch memory.
        s->next += t->size;
        s->left -= t->size;
        Push(&t->free, b->admin);
        made++;
    }
    return made;
}

PaintBuffer* GetBuffer(int type, int locked, PaintSwapCallback in, PaintSwapCallback out) {
    if (!locked && !in) return nullptr; // a swappable buffer nobody could refill
    PaintBufType* t = TypeOf(type);
    if (!t) return nullptr;
    // Each pass either puts a buffer on the free list or gives up. The heap is not used here: heap
    // buffers join only through a direct call of PaintAllocateBuffers that asks for more than the
    // stretches hold.
    while (!t->free.head) {
        if (PaintGetNumBufsAllocable(type) > 0) {
            if (PaintAllocateBuffers(type, 1) != 1) return nullptr;
        } else if (t->swappable.head) {
            // The victim's swap-out callback is called, since its contents are about to lose their
            // memory. Locked buffers are not on this list and so cannot be chosen.
            if (!SwapOut(t->swappable.head->owner, 1)) return nullptr;
        } else {
            return nullptr;
        }
    }
    PBufPrivate_t* p = t->free.head;
    Unlink(&t->free, p);
    p->status = locked ? MEM_LOCKED : MEM_SWAPPABLE;
    p->swapInCallback = in;
    p->swapOutCallback = out;
    p->owner->loaded = 0;
    Push(locked ? &t->locked : &t->swappable, p);
    return p->owner;
}

} // namespace

// Forgets the slots without freeing anything; types still registered have to go through
// PaintUnInitBufMgt first.
void PaintInitBufMgt() {
    for (int i = 0; i < MEM_BUF_NUM_TYPES; i++) {
        slots[i] = nullptr;
        aliasOf[i] = -1;
    }
    SetUpStretches();
}

void PaintUnInitBufMgt() {
    for (int i = 0; i < MEM_BUF_NUM_TYPES; i++) {
        PaintBufType* t = slots[i];
        if (!t) continue;
        // Locked and swapped buffers go too, so a pointer a caller still holds is dead afterwards.
        for (PaintBufList* list : {&t->free, &t->locked, &t->swappable, &t->swapped}) {
            while (PBufPrivate_t* p = list->head) {
                list->head = p->next;
                DisposeRecord(p);
            }
            list->count = 0;
        }
        // Aliases share the type record, so the other slots that point at it are cleared before it
        // is freed; otherwise the outer loop would reach it again.
        for (int j = i + 1; j < MEM_BUF_NUM_TYPES; j++)
            if (slots[j] == t) slots[j] = nullptr;
        p_free(&t);
        slots[i] = nullptr;
    }
    for (int i = 0; i < MEM_BUF_NUM_TYPES; i++)
        aliasOf[i] = -1;
    SetUpStretches();
}

int PaintRegisterBufType(int type, int width, int height, int depth, int fmt) {
    if (!ValidType(type) || slots[type]) return 0;
    if (width <= 0 || height <= 0) return 0;
    auto* t = static_cast<PaintBufType*>(RecordMalloc(sizeof(PaintBufType)));
    if (!t) return 0;
    *t = PaintBufType{};
    t->width = width;
    t->height = height;
    t->depth = depth;
    t->fmt = fmt;
    if (type == PAINT_BUF_FRAME) {
        // A frame buffer takes a whole page whatever its width and height, which keeps the frame
        // stretch divided into pages.
        t->size = int(FramePageSize);
    } else {
        FrameHeader fh;
        // A header over no memory, made only to learn how many bytes this format, depth and size
        // need.
        FrameHeaderInit(&fh, nullptr, fmt, depth, width, height);
        t->size = fh.size;
    }
    // A size of 0 would let Carve loop without using up its stretch and would divide by zero in
    // PaintGetNumBufsAllocable.
    if (t->size <= 0) {
        p_free(&t);
        return 0;
    }
    slots[type] = t;
    aliasOf[type] = -1;
    return 1;
}

int PaintEstablishBufferAlias(int alias, int type) {
    if (!ValidType(alias) || !ValidType(type) || slots[alias] || !slots[type]) return 0;
    slots[alias] = slots[type];
    aliasOf[alias] = type;
    return 1;
}

int PaintAllocateBuffers(int type, int count) {
    PaintBufType* t = TypeOf(type);
    if (!t || count <= 0) return 0;
    // An alias hands out the records of the slot it points at, under that slot's number.
    int owner = aliasOf[type] >= 0 ? aliasOf[type] : type;
    int made = 0;
    bool failed = false;
    // Tests the number asked for, not the owner: an alias of the frame type draws on the auxiliary
    // stretch only, as PaintGetNumBufsAllocable also counts it.
    if (type == PAINT_BUF_FRAME) made += Carve(owner, &frameStretch, count, &failed);
    if (!failed && made < count) made += Carve(owner, &auxStretch, count - made, &failed);
    // When no record can be had, the heap is not tried, as it would need records too. The result
    // can be lower than count, so callers compare the two.
    if (failed) return made;
    int phase = count - made;
    for (int i = 0; i < phase; i++) {
        void* memory = p_malloc(t->size);
        if (!memory) {
            fprintf(stderr, "*** failed in mallocing %d buffers.\n", phase);
            break;
        }
        PaintBuffer* b = NewBuffer(owner, memory, 1);
        if (!b) {
            p_free(&memory);
            break;
        }
        Push(&t->free, b->admin);
        made++;
    }
    return made;
}

PaintBuffer* PaintGetLockedBuffer(int type) {
    return GetBuffer(type, 1, nullptr, nullptr);
}

PaintBuffer* PaintGetSwapBuffer(int type, PaintSwapCallback swapIn, PaintSwapCallback swapOut,
                                int resident) {
    PaintBuffer* b = GetBuffer(type, 0, swapIn, swapOut);
    // A buffer that is not to be resident starts out swapped: its memory goes straight to the free
    // list, without the callback because there is nothing in it to save. The first InMemory or
    // PaintLockBuffer fills it.
    if (b && !resident && !SwapOut(b, 0)) {
        // No record for the memory: give the buffer back rather than hand out a resident one.
        PaintReleaseBuffer(b);
        return nullptr;
    }
    return b;
}

int PaintReleaseBuffer(PaintBuffer* buffer) {
    PBufPrivate_t* p = Known(buffer);
    if (!p) return 0;
    PaintBufType* t = slots[buffer->type];
    switch (p->status) {
    case MEM_FREE: return 1;
    case MEM_SWAPPED:
        Unlink(&t->swapped, p);
        // The PaintBuffer itself is freed here, so the caller's pointer ends with this call. In
        // the cases below the record lives on in the free list.
        DisposeRecord(p);
        return 1;
    case MEM_LOCKED:
    case MEM_SWAPPABLE:
        Unlink(ListOf(t, p->status), p);
        p->status = MEM_FREE;
        p->swapInCallback = p->swapOutCallback = nullptr;
        buffer->loaded = 0;
        buffer->tag = 0;
        // The header is built anew, so the next user does not inherit changes made to it.
        InitHeader(buffer, t, p->memory);
        Push(&t->free, p);
        return 1;
    }
    return 0;
}

int SwapOut(PaintBuffer* buffer, int notify) {
    PBufPrivate_t* p = Known(buffer);
    if (!p || p->status != MEM_SWAPPABLE) return 0;
    PaintBufType* t = slots[buffer->type];
    // The record that takes the memory over is made first: without it nothing moves.
    PaintBuffer* heir = NewBuffer(buffer->type, p->memory, p->owned);
    if (!heir) return 0;
    // Called while the buffer still has its memory and its place on the swappable list, so the
    // callback can read the pixels it has to save.
    if (notify && p->swapOutCallback) p->swapOutCallback(buffer);
    Unlink(&t->swappable, p);
    Push(&t->swapped, p);
    // The memory is now free under a new record, while the old one keeps the caller's buffer. One
    // swappable buffer and none free become one swapped and one free.
    Push(&t->free, heir->admin);
    p->status = MEM_SWAPPED;
    p->memory = nullptr;
    // The heir has taken over the ownership; keeping it here as well would free the memory twice.
    p->owned = 0;
    buffer->loaded = 0;
    buffer->Fh.buffer = nullptr;
    return 1;
}

int InMemory(PaintBuffer* buffer) {
    PBufPrivate_t* p = Known(buffer);
    if (!p) return 0;
    if (p->status != MEM_SWAPPED) return 1;
    PaintBufType* t = slots[buffer->type];
    // The resident buffer is had first; this record stays on the swapped list (where no
    // eviction looks) until it has.
    PaintBuffer* temp = PaintGetSwapBuffer(buffer->type, p->swapInCallback, p->swapOutCallback, 1);
    if (!temp) return 0;
    Unlink(&t->swapped, p);
    PBufPrivate_t* q = temp->admin;
    // The caller's buffer takes over the private record of temp, and with it the memory and the
    // place on the swappable list. The emptied temp and the old private record are then freed, so
    // pointers to the buffer stay good but a saved admin pointer does not.
    buffer->admin = q;
    q->owner = buffer;
    temp->admin = nullptr;
    buffer->Fh.buffer = q->memory;
    p_free(&temp);
    p->owner = nullptr;
    p_free(&p);
    // Called last, when the buffer has its memory, so the callback can write straight into it. A
    // buffer that was already resident returned earlier without this call.
    if (q->swapInCallback) q->swapInCallback(buffer);
    buffer->loaded = 1;
    return 1;
}

int PaintLockBuffer(PaintBuffer* buffer) {
    PBufPrivate_t* p = Known(buffer);
    if (!p) return 0;
    if (p->status == MEM_SWAPPED) {
        if (!InMemory(buffer)) return 0;
        // InMemory has freed the old private record and put another in its place, so it must be
        // read again.
        p = buffer->admin;
    }
    // A buffer that is already locked gives 0 as well: locks do not nest, and one unlock ends the
    // lock.
    if (p->status != MEM_SWAPPABLE) return 0;
    PaintBufType* t = slots[buffer->type];
    Unlink(&t->swappable, p);
    p->status = MEM_LOCKED;
    Push(&t->locked, p);
    return 1;
}

void PaintUnlockBuffer(PaintBuffer* buffer) {
    PBufPrivate_t* p = Known(buffer);
    // Without both callbacks the buffer stays locked, since it could not be saved and refilled.
    // Buffers from PaintGetLockedBuffer have neither, so they stay locked until they are released.
    if (!p || p->status != MEM_LOCKED || !p->swapInCallback || !p->swapOutCallback) return;
    PaintBufType* t = slots[buffer->type];
    Unlink(&t->locked, p);
    p->status = MEM_SWAPPABLE;
    Push(&t->swappable, p);
}

int PaintIsBufferInMemory(const PaintBuffer* buffer) {
    PBufPrivate_t* p = Known(buffer);
    return p && (p->status == MEM_LOCKED || p->status == MEM_SWAPPABLE);
}

int PaintGetNumBufsFree(int type) {
    PaintBufType* t = TypeOf(type);
    return t ? t->free.count : 0;
}

int PaintGetNumBufsLocked(int type) {
    PaintBufType* t = TypeOf(type);
    return t ? t->locked.count : 0;
}

int PaintGetNumBufsSwappable(int type) {
    PaintBufType* t = TypeOf(type);
    return t ? t->swappable.count : 0;
}

int PaintGetNumBufsSwapped(int type) {
    PaintBufType* t = TypeOf(type);
    return t ? t->swapped.count : 0;
}

int PaintGetBufSize(int type) {
    PaintBufType* t = TypeOf(type);
    return t ? t->size : 0;
}

int PaintGetNumBufsAllocable(int type) {
    PaintBufType* t = TypeOf(type);
    if (!t || t->size <= 0) return 0;
    // Counts stretch memory only, neither the free list nor the heap. Adding the two remainders is
    // exact, because the frame stretch is used up in whole pages: 3 pages there and 2.5 auxiliary
    // ones give 5 frame buffers.
    size_t bytes = auxStretch.left;
    if (type == PAINT_BUF_FRAME) bytes += frameStretch.left;
    return int(bytes / size_t(t->size));
}

void PaintBufFailRecordsAfter(int n) {
    failRecordsAfter = n;
}
