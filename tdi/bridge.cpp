// The old interface's bridge to tiled files of format 3: a table of 100 open tiled images,
// each read or written one scan line at a time, from the last image row to the first, with
// the old interface's planes mapped to the tiled files' components.
#include "tdi/oldapi.h"

#include "tdi/tiled.h"

#include <cstring>
#include <vector>

namespace {

// Slot numbers run from 0 to 99; opening one more image while all are taken returns -1.
constexpr int kSlots = 100;

// A slot is free exactly when ima is null. writer is set only for images being written, and
// linesLeft is the row the next call transfers, counting down to -1 once row 0 is done.
struct OpenSlot {
    ImaFile* ima = nullptr;
    ScanWriter* writer = nullptr;
    int linesLeft = -1;
    int width = 0, height = 0;
    int count = 0;
    uint32_t unionMask = 0;
    bool wantedSet = false;
};
OpenSlot g_slots[kSlots];

int UnusedSlot() {
    for (int i = 0; i < kSlots; ++i)
        if (!g_slots[i].ima) return i;
    return -1;
}

// Gate for slot numbers coming from callers: out of range or free gives null, so the calls below
// need only one test.
OpenSlot* Open(int slot) {
    return slot >= 0 && slot < kSlots && g_slots[slot].ima ? &g_slots[slot] : nullptr;
}

// The table entry is filled only after every check has passed, so a failed open leaves the slot
// free.
int OpenSlotRead(const char* path, int* w, int* h, int* count, bool withZ) {
    const int slot = UnusedSlot();
    if (slot < 0) return -1;
    int width = 0, height = 0, tiles = 0;
    ImaFile* f = TDIImaOpenRead(path, &width, &height, &tiles);
    // TDI_IMA_NOT_TILED is a marker, not a file, so it must be ruled out before f is used or
    // closed.
    if (!f || f == TDI_IMA_NOT_TILED) return -1;
    // The old interface keeps sizes in 16 bits.
    if (width > 32767 || height > 32767) {
        TDINoteFailure("tiled image too large for the old interface");
        TDIImaClose(f);
        return -1;
    }
    uint32_t mine = 0;
    int firstZ = -1;
    // Bit i of mine stands for entry i of the zero-terminated code list. Codes 4, 3, 2, 1, 6 give
    // mine = 31 and firstZ = 4.
    for (int i = 0; i < 32 && f->codes[i]; ++i) {
        const int c = f->codes[i];
        if (c == 1 || c == 2 || c == 3 || c == 4 || c == 6) mine |= 1u << i;
        if (c == 6 && firstZ < 0) firstZ = i;
    }
    OpenSlot& s = g_slots[slot];
    s = OpenSlot{};
    s.ima = f;
    s.unionMask = f->unionMask & mine;
    s.count = __builtin_popcount(s.unionMask);
    // Without depth at most four planes are reported, and the first code 6 leaves the mask: 31
    // becomes 15 and the count goes from 5 to 4.
    if (!withZ && s.count > 4) {
        s.count = 4;
        if (firstZ >= 0) s.unionMask &= ~(1u << firstZ);
    }
    s.width = width;
    s.height = height;
    s.linesLeft = height - 1;
    *w = width;
    *h = height;
    *count = s.count;
    return slot;
}

} // namespace

int NewZOpenImageRead(const char* path, int* w, int* h, int* count) {
    return OpenSlotRead(path, w, h, count, true);
}
int NewOpenImageRead(const char* path, int* w, int* h, int* count) {
    return OpenSlotRead(path, w, h, count, false);
}

// Also the path by which ChooseWanted sets the default; wantedSet then keeps later reads from
// choosing again.
int NewSetWantedComp(int slot, const int* codes, int count) {
    OpenSlot* s = Open(slot);
    if (!s) return -1;
    s->wantedSet = true;
    return TDIImaSetWantedComp(codes, count, s->ima);
}

namespace {
// Until the caller chooses, reads deliver the planes' components: 4 and 1 for two planes,
// else the first of 4, 3, 2, 1, 6.
bool ChooseWanted(int slot, OpenSlot* s) {
    if (s->wantedSet) return true;
    // Five is the length of kAll, so a larger count must not reach the call.
    const int count = s->count > 5 ? 5 : s->count;
    static const int kTwo[] = {4, 1};
    static const int kAll[] = {4, 3, 2, 1, 6};
    return NewSetWantedComp(slot, count == 2 ? kTwo : kAll, count) == 0;
}
} // namespace

int NewZReadScanLine(int slot, void* p1, void* p2, void* p3, void* p4, void* z) {
    OpenSlot* s = Open(slot);
    if (!s || s->writer || s->linesLeft < 0) return -1;
    if (!ChooseWanted(slot, s)) return -1;
    std::vector<std::vector<uint8_t>> buffers;
    // The zone is one row high and the full width, both corners inclusive. Buffer 0 goes to p1,
    // buffer 1 to p2 and so on; a null plane is skipped, and each other plane must have room for
    // its whole buffer.
    const int r = TDIImaReadZoneComp(s->ima, 0, s->linesLeft, s->width - 1, s->linesLeft, &buffers);
    if (r == 0) {
        void* planes[5] = {p1, p2, p3, p4, z};
        for (size_t i = 0; i < buffers.size() && i < 5; ++i)
            if (planes[i]) std::memcpy(planes[i], buffers[i].data(), buffers[i].size());
    }
    // The row counts as used even when the read failed, so the next call moves on to the row
    // before it.
    --s->linesLeft;
    return r;
}

int NewReadScanLine(int slot, void* p1, void* p2, void* p3, void* p4, void* z) {
    return NewZReadScanLine(slot, p1, p2, p3, p4, z);
}

int NewZOpenImageWrite(const char* path, int width, int height, int count) {
    const int slot = UnusedSlot();
    if (slot < 0) return -1;
    int32_t codes[32], formats[32];
    TDIImaRazComp(codes, formats);
    if (count == 2) {
        TDIImaAddInitComp(codes, formats, 4, 1);
        TDIImaAddInitComp(codes, formats, 1, 1);
    } else {
        // The count is held to 1..5: 0 writes one plane, 7 writes five. The fifth, code 6, is the
        // one given format 3 instead of 1.
        const int n = count > 5 ? 5 : count < 1 ? 1 : count;
        static const int kCodes[] = {4, 3, 2, 1, 6};
        for (int i = 0; i < n; ++i)
            TDIImaAddInitComp(codes, formats, kCodes[i], i == 4 ? 3 : 1);
    }
    ScanWriter* w = TDIScanImageOpenWrite(width, height, codes, formats, -1, nullptr, path);
    if (!w) return -1;
    OpenSlot& s = g_slots[slot];
    s = OpenSlot{};
    // The slot needs the writer's ima as well, since a null ima would mark it as free.
    s.ima = TDIImaGetImaFromScan(w);
    s.writer = w;
    s.width = width;
    s.height = height;
    s.count = count == 2 ? 2 : count > 5 ? 5 : count < 1 ? 1 : count;
    s.linesLeft = height - 1;
    return slot;
}
int NewOpenImageWrite(const char* path, int width, int height, int count) {
    return NewZOpenImageWrite(path, width, height, count);
}

int NewZWriteScanLine(int slot, const void* p1, const void* p2, const void* p3, const void* p4,
                      const void* z) {
    OpenSlot* s = Open(slot);
    if (!s || !s->writer || s->linesLeft < 0) return -1;
    const void* buffers[5] = {p1, p2, p3, p4, z};
    // The mask has one low bit per plane: a count of 3 gives 7, a count of 5 gives 31.
    TDIScanImageWriteComp(s->writer, (1u << s->count) - 1, buffers);
    --s->linesLeft;
    return 0;
}
int NewWriteScanLine(int slot, const void* p1, const void* p2, const void* p3, const void* p4,
                     const void* z) {
    return NewZWriteScanLine(slot, p1, p2, p3, p4, z);
}

int NewZCloseImage(int slot) {
    OpenSlot* s = Open(slot);
    if (!s) return -1;
    // A written image is closed through its writer alone, a read one through its ima. The slot is
    // freed whatever the result, so the number may be handed out again at once.
    const int r = s->writer ? TDIScanImageClose(s->writer) : TDIImaClose(s->ima);
    *s = OpenSlot{};
    return r;
}
int NewCloseImage(int slot) {
    return NewZCloseImage(slot);
}

int NewIsFinished(int slot) {
    OpenSlot* s = Open(slot);
    return s ? TDIImaIsFinished(s->ima) : 0;
}

// The slot still owns the returned file, which must not be used after the slot is closed.
ImaFile* TDIImaGetImaFromNewIma(int slot) {
    OpenSlot* s = Open(slot);
    return s ? s->ima : nullptr;
}

// Same row order and default choice as NewZReadScanLine, but the caller receives the component
// buffers themselves; both calls advance the same row counter.
int NewReadScanLineComp(int slot, std::vector<std::vector<uint8_t>>* buffers) {
    OpenSlot* s = Open(slot);
    if (!s || s->writer || s->linesLeft < 0) return -1;
    if (!ChooseWanted(slot, s)) return -1;
    const int r = TDIImaReadZoneComp(s->ima, 0, s->linesLeft, s->width - 1, s->linesLeft, buffers);
    --s->linesLeft;
    return r;
}

int NewFreeBuff(int slot, std::vector<std::vector<uint8_t>>* buffers) {
    if (!Open(slot)) return -1;
    buffers->clear();
    // clear alone would keep the outer vector's capacity, so shrink_to_fit asks for that to be
    // released too.
    buffers->shrink_to_fit();
    return 0;
}
