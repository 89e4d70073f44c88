// Dynamic arrays: the block layout (caller header, reserved word, granule mask, type word,
// count, elements), growth and shrinking by granules, arrays of pointers, and the byte movers.
#include "tdi/darr.h"

#include "tdi/tdialloc.h"
#include "tdi/tdimsg.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Counted in elements, not bytes, and shared by all arrays; it matters only when Make works out a
// new granule.
int g_pageSize = 20;

// These 16 bytes sit directly before the first element. HeadOf and every size sum use the literal
// 16, which the assertion below protects.
struct Head {
    uint32_t reserved;
    uint32_t granuleMask;
    uint32_t type;
    uint32_t count;
};
static_assert(sizeof(Head) == 16);

Head* HeadOf(const void* handle) {
    return reinterpret_cast<Head*>(const_cast<uint8_t*>(static_cast<const uint8_t*>(handle)) - 16);
}
// The low 20 bits of the type word, so an element is at most 1048575 bytes. For an array of
// pointers this is the size of each pointed-to block, not of the slot.
uint32_t ElemSize(const Head* h) {
    return h->type & 0xFFFFF;
}
bool Pointers(const Head* h) {
    return h->type & TDI_DARR_POINTERS;
}
// The stride between elements: one pointer for an array of pointers, which is 8 bytes on a 64-bit
// machine, else the element size.
uint32_t Width(const Head* h) {
    return Pointers(h) ? 4 * sizeof(void*) / 4 : ElemSize(h);
}
// Bits 20 to 30 hold the header length in 4-byte words, so the longest header is 2047 * 4 = 8188
// bytes.
uint32_t HeaderBytes(const Head* h) {
    return ((h->type >> 20) & 0x7FF) * 4;
}
uint8_t* BlockOf(const void* handle) {
    return reinterpret_cast<uint8_t*>(HeadOf(handle)) - HeaderBytes(HeadOf(handle));
}
// The mask stores the granule less one, so 0x7F means 128. Bit 31 is not part of it: it marks a
// block that TDIDarrTrunc cut to its exact size.
uint32_t Granule(const Head* h) {
    return (h->granuleMask & 0x7FFFFFFF) + 1;
}
size_t RoundUp(size_t n, size_t granule) {
    return (n + granule - 1) / granule * granule;
}
// Bytes needed for count elements with both headers: ten 4-byte elements and an 8-byte caller
// header take 40 + 8 + 16 = 64.
size_t Used(const Head* h, size_t count) {
    return count * Width(h) + HeaderBytes(h) + 16;
}
void** Slot(void* handle, int i) {
    return reinterpret_cast<void**>(static_cast<uint8_t*>(handle) + size_t(i) * sizeof(void*));
}
uint8_t* Elem(void* handle, int i) {
    return static_cast<uint8_t*>(handle) + size_t(i) * Width(HeadOf(handle));
}
// The contents of element i: the element itself, or the block its slot names.
uint8_t* Contents(void* handle, int i) {
    return Pointers(HeadOf(handle)) ? static_cast<uint8_t*>(*Slot(handle, i)) : Elem(handle, i);
}

void ArrayFail(int message, int line) {
    static const char* const texts[] = {"", "Dynamic array allocation error",
                                        "Dynamic array insertion error",
                                        "Dynamic array desallocation error!!!"};
    TDIErrSetAll(TDI_ERR_KIND_FATAL, "src/darr", line,
                 TDINlsTranslateChk(TDI_CAT_TDI, message, TDI_STAMP_TDI, texts[message]));
}

// A new array of the given type word; the granule covers a page of elements.
void* Make(uint32_t type, uint32_t granule) {
    // A head on the stack lets the size helpers work on the type word before any block exists.
    Head probe{0, 0, type, 0};
    const uint32_t headerBytes = HeaderBytes(&probe);
    if (granule == 0) {
        // The granule becomes the smallest power of two that holds a page: 20 elements of 4 bytes
        // need 80 + 16 = 96 bytes, so it is 128. A caller passing a granule, as TDIDarrClone does,
        // keeps that one.
        size_t need = size_t(Width(&probe)) * size_t(g_pageSize) + headerBytes + 16;
        granule = 1;
        while (granule < need)
            granule <<= 1;
    }
    uint8_t* block = static_cast<uint8_t*>(TDIMalloc(granule, TDI_MEM_ARRAY));
    if (!block) return nullptr;
    // Only this first granule starts as zeros; elements inserted later are not cleared and must be
    // filled by the caller.
    std::memset(block, 0, granule);
    Head* h = reinterpret_cast<Head*>(block + headerBytes);
    *h = Head{0, granule - 1, type, 0};
    return block + headerBytes + 16;
}

// Moves the block to a new size; updates the handle. False leaves it as it was.
bool Resize(void** handle, size_t bytes) {
    // Read before the reallocation, because the old head may no longer exist after it.
    const uint32_t hb = HeaderBytes(HeadOf(*handle));
    uint8_t* block = static_cast<uint8_t*>(TDIRealloc(BlockOf(*handle), bytes));
    if (!block) return false;
    *handle = block + hb + 16;
    return true;
}

// Limits a range to the array: with count 5, first 3 and n 10 give 2. A negative n means up to the
// end, and a first outside the array gives 0.
int Clamp(int first, int n, int count) {
    if (first < 0 || first >= count) return 0;
    if (n < 0 || first + n > count) n = count - first;
    return n;
}

// Arrays being edited: the reserved head word holds 1 + the index of the copy taken when the
// edit began, which a cancel puts back. Copies are made with the reserved word 0.
std::vector<void*> g_edits;

void DropEdit(void* handle) {
    Head* h = HeadOf(handle);
    if (h->reserved == 0 || h->reserved > g_edits.size()) return;
    // The table entry and the reserved word are cleared before the copy is freed. The copy's own
    // reserved word is 0, so the DropEdit inside TDIDarrFree stops at once.
    void* copy = g_edits[h->reserved - 1];
    g_edits[h->reserved - 1] = nullptr;
    h->reserved = 0;
    TDIDarrFree(copy);
}

void EditFail(int line, const char* text) {
    TDIErrSetAll(TDI_ERR_KIND_FATAL, "src/darr", line, text);
}

} // namespace

// The source comes first, unlike memcpy. Overlap is allowed, and insertion and deletion depend on
// that when they shift the tail.
void TDIMemCopy(const void* source, void* destination, long n) {
    if (n <= 0 || source == destination) return;
    std::memmove(destination, source, size_t(n));
}

void TDIMemSwap(void* a, void* b, long n) {
    auto* p = static_cast<uint8_t*>(a);
    auto* q = static_cast<uint8_t*>(b);
    for (long i = 0; i < n; ++i) {
        uint8_t t = p[i];
        p[i] = q[i];
        q[i] = t;
    }
}

void TDIDarrSetPageSize(int n) {
    g_pageSize = n <= 0 ? 20 : n;
}

void* TDIDarrCreate(uint32_t elementSize, int headerBytes) {
    // A header length that does not fit the 11-bit field is treated as no header. Others round up
    // to whole words: 5 bytes become 2 words, or 8 bytes.
    if (headerBytes < 0 || headerBytes > 8188) headerBytes = 0;
    const uint32_t words = uint32_t(headerBytes + 3) / 4;
    const uint32_t type =
        (elementSize & 0xFFFFF) | (words << 20) | (elementSize & TDI_DARR_POINTERS);
    void* a = Make(type, 0);
    if (!a) ArrayFail(1, 177);
    return a;
}

void* TDIDarrInit(uint32_t typeWord, int pageSize) {
    // The page size set through this call stays in force for arrays created later.
    TDIDarrSetPageSize(pageSize < 1 ? 20 : pageSize);
    void* a = Make(typeWord, 0);
    if (!a) ArrayFail(1, 208);
    return a;
}

int TDIDarrGetSize(const void* handle) {
    return handle ? int(HeadOf(handle)->count) : 0;
}

uint32_t TDIDarrGetType(const void* handle, int* headerBytes) {
    const Head* h = HeadOf(handle);
    if (headerBytes) *headerBytes = int(HeaderBytes(h));
    // The header length is left out, so the result has the form TDIDarrCreate takes as its element
    // size.
    return ElemSize(h) | (h->type & TDI_DARR_POINTERS);
}

void* TDIDarrGetHeader(void* handle) {
    return HeaderBytes(HeadOf(handle)) ? BlockOf(handle) : nullptr;
}

long TDIDarrBlockBytes(const void* handle) {
    const Head* h = HeadOf(handle);
    if (h->granuleMask & 0x80000000u) return long(Used(h, h->count));
    return long(RoundUp(Used(h, h->count), Granule(h)));
}

// Opens a gap of n elements and returns its address. The block may move, so the caller must use
// the updated handle and drop older element pointers. An index outside 0..count appends.
void* TDIDarrInsElem(void** handle, int index, int n) {
    Head* h = HeadOf(*handle);
    const int count = int(h->count);
    if (n <= 0) return Elem(*handle, count);
    if (index < 0 || index > count) index = count;
    const size_t needed = Used(h, size_t(count) + size_t(n));
    const size_t granule = Granule(h);
    // A truncated block has no spare room, so any insertion resizes it, brings it back to whole
    // granules and clears the mark.
    if (h->granuleMask & 0x80000000u) {
        if (!Resize(handle, RoundUp(needed, granule))) return ArrayFail(2, 366), nullptr;
        HeadOf(*handle)->granuleMask &= 0x7FFFFFFF;
    } else if (RoundUp(Used(h, size_t(count)), granule) < needed) {
        if (!Resize(handle, RoundUp(needed, granule))) return ArrayFail(2, 366), nullptr;
    }
    // The old head pointer may dangle after a resize, so it is fetched again.
    h = HeadOf(*handle);
    const uint32_t w = Width(h);
    uint8_t* gap = Elem(*handle, index);
    TDIMemCopy(gap, gap + size_t(n) * w, long(count - index) * w);
    if (Pointers(h)) {
        for (int i = 0; i < n; ++i) {
            // Element blocks come from std::malloc and are released with std::free, unlike the
            // array's own block. A size of 0 still asks for one byte, since malloc(0) may return
            // null.
            void* block = std::malloc(ElemSize(h) ? ElemSize(h) : 1);
            if (!block) {
                // Undoes the insertion: blocks already obtained are freed and the tail moves back
                // over the gap. The count has not been raised yet, so the array reads as before.
                for (int k = 0; k < i; ++k)
                    std::free(*Slot(*handle, index + k));
                TDIMemCopy(gap + size_t(n) * w, gap, long(count - index) * w);
                return nullptr;
            }
            *Slot(*handle, index + i) = block;
        }
    }
    h->count = uint32_t(count + n);
    return gap;
}

int TDIDarrDelElem(void** handle, int index, int n) {
    Head* h = HeadOf(*handle);
    const int count = int(h->count);
    // A negative n takes everything from index on, and a negative index counts n elements from the
    // end: with 10 elements, index -1 and n 3 remove elements 7 to 9.
    if (n < 0) n = count;
    if (index < 0) {
        index = count - n;
        if (index < 0) index = 0;
    }
    n = Clamp(index, n, count);
    if (n == 0) return 0;
    const uint32_t w = Width(h);
    if (Pointers(h))
        for (int i = 0; i < n; ++i)
            std::free(*Slot(*handle, index + i));
    uint8_t* at = Elem(*handle, index);
    TDIMemCopy(at + size_t(n) * w, at, long(count - index - n) * w);
    const size_t oldUsed = Used(h, size_t(count));
    const size_t shrunk = RoundUp(Used(h, size_t(count - n)), Granule(h));
    h->count = uint32_t(count - n);
    // The block shrinks only when whole granules fall free: with granule 128, going from 200 used
    // bytes to 120 resizes to 128, while going from 120 to 100 does nothing.
    if (shrunk < oldUsed && !(h->granuleMask & 0x80000000u)) {
        // The elements are already gone and the count lowered when this fails; -1 then reports
        // only that the block kept its size.
        if (!Resize(handle, shrunk)) return ArrayFail(3, 446), -1;
    }
    return 0;
}

void TDIDarrReverseElem(void* handle, int first, int n) {
    const Head* h = HeadOf(handle);
    n = Clamp(first, n, int(h->count));
    // Swapping contents means that in an array of pointers each slot keeps its block and only the
    // bytes inside change places.
    for (int i = first, j = first + n - 1; i < j; ++i, --j)
        TDIMemSwap(Contents(handle, i), Contents(handle, j), ElemSize(h));
}

void TDIDarrCopyElem(const void* source, int first, int n, void* destination, int at) {
    const Head* hs = HeadOf(source);
    const Head* hd = HeadOf(destination);
    n = Clamp(first, n, int(hs->count));
    if (at < 0 || at >= int(hd->count)) return;
    // The destination never grows; whatever would run past its count is dropped.
    if (at + n > int(hd->count)) n = int(hd->count) - at;
    if (n <= 0) return;
    void* src = const_cast<void*>(source);
    if (Pointers(hs) || Pointers(hd)) {
        // With pointers on either side, each element is copied by content, so the two arrays never
        // share a block. The source's element size is used for both.
        for (int i = 0; i < n; ++i)
            std::memcpy(Contents(destination, at + i), Contents(src, first + i), ElemSize(hs));
    } else {
        TDIMemCopy(Elem(src, first), Elem(destination, at), long(n) * Width(hs));
    }
}

void* TDIDarrClone(const void* handle, int first, int n) {
    const Head* h = HeadOf(handle);
    n = Clamp(first, n, int(h->count));
    // Starts with the same type word and granule but reserved 0, so a clone is never itself under
    // edit. The insertion below gives it element blocks of its own.
    void* c = Make(h->type, Granule(h));
    if (!c) return ArrayFail(1, 544), nullptr;
    const uint32_t hb = HeaderBytes(h);
    if (hb) std::memcpy(BlockOf(c), BlockOf(handle), hb);
    if (n > 0 && !TDIDarrInsElem(&c, 0, n)) {
        TDIDarrFree(c);
        return ArrayFail(1, 544), nullptr;
    }
    TDIDarrCopyElem(handle, first, n, c, 0);
    return c;
}

int TDIDarrTrunc(void** handle) {
    Head* h = HeadOf(*handle);
    if (!Resize(handle, Used(h, h->count))) return ArrayFail(3, 576), -1;
    // Tells TDIDarrInsElem and TDIDarrBlockBytes that the size is exact and no longer a multiple
    // of the granule.
    HeadOf(*handle)->granuleMask |= 0x80000000u;
    return 0;
}

// Leaves the caller a plain block to release with std::free; the caller header and the head are
// lost. In an array of pointers the element blocks stay allocated and pass to the caller with the
// slots.
int TDIDarrToMalloc(void** handle) {
    Head* h = HeadOf(*handle);
    const size_t bytes = size_t(h->count) * Width(h);
    void* plain = std::malloc(bytes ? bytes : 1);
    if (!plain) return ArrayFail(1, 599), -1;
    std::memcpy(plain, *handle, bytes);
    // Must come before the block is freed, since it reads the edit number from the head.
    DropEdit(*handle);
    TDIFree(BlockOf(*handle));
    *handle = plain;
    return 0;
}

void TDIDarrFree(void* handle) {
    if (!handle) return;
    Head* h = HeadOf(handle);
    if (Pointers(h))
        for (uint32_t i = 0; i < h->count; ++i)
            std::free(*Slot(handle, int(i)));
    DropEdit(handle);
    TDIFree(BlockOf(handle));
}

void* TDIDarrMerge(const void* source, int first, int n, void** destination, int at) {
    n = Clamp(first, n, TDIDarrGetSize(source));
    const int count = TDIDarrGetSize(*destination);
    if (at < 0 || at > count) at = count;
    if (!TDIDarrInsElem(destination, at, n)) return ArrayFail(2, 655), nullptr;
    TDIDarrCopyElem(source, first, n, *destination, at);
    return Elem(*destination, at);
}

void* TDIDarrCut(void** handle, int index) {
    if (index < 0) index = 0;
    // The tail is copied before it is deleted, so a failed clone leaves the array whole.
    void* c = TDIDarrClone(*handle, index, -1);
    if (!c) return ArrayFail(1, 682), nullptr;
    if (TDIDarrDelElem(handle, index < 0 ? 0 : index, -1) != 0) {
        ArrayFail(3, 685);
        TDIDarrFree(c);
        return nullptr;
    }
    return c;
}

// Exchanges the neighbouring runs first..middle-1 and middle..last: a b c d e with first 0, middle
// 2, last 4 becomes c d e a b. Slots move as they are, so pointed-to blocks travel with them.
void* TDIDarrSwap(void* handle, int first, int last, int middle) {
    const Head* h = HeadOf(handle);
    const int count = int(h->count);
    if (last < 0 || last >= count) last = count - 1;
    if (first < 0 || first > last || middle <= first || middle > last) return Elem(handle, first);
    const uint32_t w = Width(h);
    const size_t total = size_t(last - first + 1) * w;
    uint8_t* scratch = static_cast<uint8_t*>(std::malloc(total));
    if (!scratch) return ArrayFail(1, 717), nullptr;
    const size_t upper = size_t(last - middle + 1) * w;
    std::memcpy(scratch, Elem(handle, middle), upper);
    std::memcpy(scratch + upper, Elem(handle, first), size_t(middle - first) * w);
    std::memcpy(Elem(handle, first), scratch, total);
    std::free(scratch);
    return Elem(handle, first);
}

int TDIDarrBeginEdit(void* handle) {
    if (!handle) return -1;
    Head* h = HeadOf(handle);
    if (h->reserved != 0) {
        EditFail(273, "darr: edit already begun\n");
        return -1;
    }
    void* copy = TDIDarrClone(handle, 0, -1);
    if (!copy) return -1; // the clone left its entry
    size_t at = 0;
    // Entries emptied by an ended or cancelled edit are reused before the table grows. The head
    // stores index + 1 because 0 means no edit.
    while (at < g_edits.size() && g_edits[at])
        ++at;
    try {
        if (at == g_edits.size()) g_edits.push_back(nullptr);
    } catch (const std::bad_alloc&) {
        TDIDarrFree(copy);
        ArrayFail(1, 273);
        return -1;
    }
    g_edits[at] = copy;
    HeadOf(handle)->reserved = uint32_t(at + 1);
    return 0;
}

void* TDIDarrGetElem(void* handle, int index) {
    if (!handle || index < 0 || index >= TDIDarrGetSize(handle)) {
        EditFail(291, "darr: no such element\n");
        return nullptr;
    }
    return Contents(handle, index);
}

int TDIDarrCancelEdit(void** handle) {
    if (!handle || !*handle || HeadOf(*handle)->reserved == 0) {
        EditFail(305, "darr: no edit to cancel\n");
        return -1;
    }
    Head* h = HeadOf(*handle);
    void* copy = g_edits[h->reserved - 1];
    g_edits[h->reserved - 1] = nullptr;
    // Without this reset, TDIDarrFree would also free the copy through DropEdit, and that copy is
    // about to become the array.
    h->reserved = 0;
    TDIDarrFree(*handle);
    *handle = copy;
    return 0;
}

int TDIDarrEndEdit(void** handle) {
    if (!handle || !*handle || HeadOf(*handle)->reserved == 0) {
        EditFail(320, "darr: no edit to end\n");
        return -1;
    }
    // The array keeps its address and its changes; only the saved copy goes.
    DropEdit(*handle);
    return 0;
}
