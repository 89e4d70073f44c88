// The paint buffer manager: every image the paint page works on lives in a PaintBuffer of one
// of three type slots (0 "FRAME", 2 "WIDE", 1 unused). Buffers are carved first from the
// frame-buffer pool's 17 named work buffers (slot 0 only; idle while paint runs), then from its
// auxiliary pages, then from the heap, and handed out locked (resident until released) or
// swappable: when a request finds nothing free or carvable, the most recently swappable buffer
// of the type loses its memory after its owner's swap-out callback ran, and when its owner locks
// it again it gets memory back and its swap-in callback rebuilds the contents. The owner keeps
// the same PaintBuffer record throughout; only the memory behind it changes.
//
// Life: PaintInitBufMgt when the page is entered, register the types, allocate the pool, take
// and give back buffers, PaintUnInitBufMgt when it is left (every PaintBuffer pointer is invalid
// afterwards). Main thread only; getting and releasing are constant-time list moves.
#pragma once

#include "frame/framehead.h"

constexpr int MEM_BUF_NUM_TYPES = 3;
constexpr int PAINT_BUF_FRAME = 0; // "FRAME": frame size, four channels at the program depth
constexpr int PAINT_BUF_WIDE = 2;  // "WIDE": the larger of frame and canvas, or an alias of 0

// The named work buffers of the pool that the frame stretch reuses.
constexpr int PAINT_FRAME_STRETCH_PAGES = 17;

enum PaintBufStatus { MEM_FREE = 0, MEM_LOCKED = 1, MEM_SWAPPABLE = 2, MEM_SWAPPED = 3 };

struct PaintBuffer;
struct PBufPrivate_t;
using PaintSwapCallback = void (*)(PaintBuffer* buffer);

struct PaintBuffer {
    FrameHeader Fh;        // the memory; buffer null while swapped out
    int type;              // slot the record was made under (0 also when handed out by an alias)
    int loaded;            // 1 once the swap-in callback refilled it after a swap-in
    int tag;               // the owner's word (0 when handed out or released)
    PBufPrivate_t* admin;  // the manager's part
};

struct PBufPrivate_t {
    void* memory;                       // pixels; null while swapped out
    int size;                           // bytes: the type's size
    int status;                         // PaintBufStatus
    int owned;                          // 1: heap memory freed with the record
    PaintSwapCallback swapInCallback;   // null for a locked-only buffer
    PaintSwapCallback swapOutCallback;
    PaintBuffer* owner;
    PBufPrivate_t* next;
    PBufPrivate_t* prev;
};

struct PaintBufList {
    int count;
    PBufPrivate_t* head;
};

struct PaintBufType {
    int width, height, depth, fmt;
    int size; // FramePageSize for slot 0, else height x row bytes
    PaintBufList free, locked, swappable, swapped;
};

// Empties the type table and sets up the two stretches from the frame-buffer pool.
void PaintInitBufMgt();
// Frees every record, the heap memory of owned buffers and every type record (an aliased record
// once), then sets the stretches up again.
void PaintUnInitBufMgt();

// 1 on success; 0 when the slot is outside 0..2, occupied (registered or alias) or the record
// cannot be had.
int PaintRegisterBufType(int type, int width, int height, int depth, int fmt);
// Makes slot alias point at slot type's record; 0 when alias is occupied or type is empty.
int PaintEstablishBufferAlias(int alias, int type);
// Adds up to count free buffers; the number added (0 for an empty slot or count <= 0). Heap
// exhaustion prints "*** failed in mallocing %d buffers." and returns the short count.
int PaintAllocateBuffers(int type, int count);

// A locked buffer without callbacks; null when nothing is free, carvable or evictable.
PaintBuffer* PaintGetLockedBuffer(int type);
// A swappable buffer with the owner's callbacks (swapIn required). With resident 0 it comes back
// already swapped out (no swap-out call), to be built by swapIn on its first lock.
PaintBuffer* PaintGetSwapBuffer(int type, PaintSwapCallback swapIn, PaintSwapCallback swapOut,
                                int resident);
// Gives a buffer back: 0 for null or a record the manager does not know, else 1. The caller's
// pointer must not be used again.
int PaintReleaseBuffer(PaintBuffer* buffer);
// Makes a swappable or swapped buffer locked and resident: 1 when this call locked it; 0 for
// null, unknown, already locked, free, or a swapped buffer for which no memory can be had (it
// then stays swapped, untouched).
int PaintLockBuffer(PaintBuffer* buffer);
// Makes a locked buffer swappable again, only when it has both callbacks.
void PaintUnlockBuffer(PaintBuffer* buffer);
// A swapped buffer made resident (swappable) and refilled by its swap-in callback: 1 when it is
// resident afterwards (also when it was not swapped), 0 when no memory could be had.
int InMemory(PaintBuffer* buffer);
// Takes a swappable buffer's memory away (after its swap-out callback when notify is set):
// 1 when it is swapped out, 0 when it was not swappable or no record could be had for the
// memory (the buffer is then left as it was and the callback is not called).
int SwapOut(PaintBuffer* buffer, int notify);

int PaintIsBufferInMemory(const PaintBuffer* buffer);
int PaintGetNumBufsFree(int type);
int PaintGetNumBufsLocked(int type);
int PaintGetNumBufsSwappable(int type);
int PaintGetNumBufsSwapped(int type);
int PaintGetBufSize(int type);
// How many more buffers the stretches can give: (auxiliary bytes left, plus frame bytes left for
// slot 0) / size. An alias slot counts the auxiliary stretch only.
int PaintGetNumBufsAllocable(int type);

// For the tests: the next n record allocations succeed, the ones after fail (-1: none fail).
void PaintBufFailRecordsAfter(int n);
