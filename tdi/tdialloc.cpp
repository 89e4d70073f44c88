// The counted allocator: a 16-byte prefix before each block keeps its size and kind.
#include "tdi/tdialloc.h"

#include <cstdlib>

namespace {

struct Prefix {
    size_t bytes;
    size_t kind;
};
// Callers get the address just past the prefix, so 16 bytes keep the alignment malloc gives.
static_assert(sizeof(Prefix) == 16);

long g_live[TDI_MEM_KINDS], g_blocks[TDI_MEM_KINDS], g_peak[TDI_MEM_KINDS];
long g_failAfter = -1;
long g_lastRefused = 0;

// Counts the failure switch down once per request: with 2 set, two requests pass, the third is
// refused and the switch goes back to -1.
bool Refused() {
    if (g_failAfter < 0) return false;
    if (g_failAfter == 0) {
        g_failAfter = -1;
        return true;
    }
    --g_failAfter;
    return false;
}

void Count(size_t kind, long bytes, long blocks) {
    g_live[kind] += bytes;
    g_blocks[kind] += blocks;
    if (g_live[kind] > g_peak[kind]) g_peak[kind] = g_live[kind];
}

} // namespace

void* TDIMalloc(size_t bytes, int kind) {
    // Noted before the checks, so after a null return this is the size just refused.
    g_lastRefused = long(bytes);
    if (kind < 0 || kind >= TDI_MEM_KINDS || Refused()) return nullptr;
    // The cap also keeps the sum with the prefix from wrapping round.
    if (bytes > (size_t(1) << 40)) return nullptr;
    // A request for zero bytes still gets a block of its own.
    Prefix* p = static_cast<Prefix*>(std::malloc(sizeof(Prefix) + (bytes ? bytes : 1)));
    if (!p) return nullptr;
    *p = Prefix{bytes, size_t(kind)};
    Count(size_t(kind), long(bytes), 1);
    return p + 1;
}

void* TDIRealloc(void* block, size_t bytes) {
    if (!block) return TDIMalloc(bytes, TDI_MEM_ARRAY);
    g_lastRefused = long(bytes);
    if (Refused() || bytes > (size_t(1) << 40)) return nullptr;
    Prefix* old = static_cast<Prefix*>(block) - 1;
    // Copied first, because realloc may move the block and free the old prefix. When realloc
    // fails, the old block stays valid and counted.
    const Prefix was = *old;
    Prefix* p = static_cast<Prefix*>(std::realloc(old, sizeof(Prefix) + (bytes ? bytes : 1)));
    if (!p) return nullptr;
    p->bytes = bytes;
    // Same block, new size: going from 100 to 40 bytes lowers the live count by 60 and leaves the
    // block count alone.
    Count(was.kind, long(bytes) - long(was.bytes), 0);
    return p + 1;
}

void TDIFree(void* block) {
    if (!block) return;
    Prefix* p = static_cast<Prefix*>(block) - 1;
    Count(p->kind, -long(p->bytes), -1);
    std::free(p);
}

long TDIAllocLiveBytes(int kind) {
    return kind >= 0 && kind < TDI_MEM_KINDS ? g_live[kind] : 0;
}
long TDIAllocLiveBlocks(int kind) {
    return kind >= 0 && kind < TDI_MEM_KINDS ? g_blocks[kind] : 0;
}
long TDIAllocPeakBytes(int kind) {
    return kind >= 0 && kind < TDI_MEM_KINDS ? g_peak[kind] : 0;
}
void TDIAllocResetPeak(int kind) {
    if (kind >= 0 && kind < TDI_MEM_KINDS) g_peak[kind] = g_live[kind];
}
void TDIAllocFailAfter(long n) {
    g_failAfter = n < 0 ? -1 : n;
}
long TDIAllocLastRefused() {
    return g_lastRefused;
}
