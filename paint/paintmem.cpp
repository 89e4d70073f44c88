// Paint memory wrappers: the traced allocation family and the pool-wide block copy.
#include "paint/paintmem.h"

#include "base/settings.h"
#include "frames/memory.h"
#include "ip/ipsplit.h"
#include "paint/paintbuf.h"
#include "tasks/mp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void* traced[PAINT_MEM_TRACE_SLOTS];
int tracedUsed[PAINT_MEM_TRACE_SLOTS];
int tracedInit = 0;

void TraceInit() {
    if (tracedInit) return;
    for (int i = 0; i < PAINT_MEM_TRACE_SLOTS; i++) {
        traced[i] = nullptr;
        tracedUsed[i] = 0;
    }
    tracedInit = 1;
}

void TraceAdd(void* pointer) {
    TraceInit();
    for (int i = 0; i < PAINT_MEM_TRACE_SLOTS; i++) {
        if (!tracedUsed[i]) {
            tracedUsed[i] = 1;
            traced[i] = pointer;
            return;
        }
    }
    printf("ERROR: table overflow %d\n", PAINT_MEM_TRACE_SLOTS);
}

void TraceRemove(void* pointer) {
    TraceInit();
    for (int i = 0; i < PAINT_MEM_TRACE_SLOTS; i++) {
        if (tracedUsed[i] && traced[i] == pointer) {
            tracedUsed[i] = 0;
            traced[i] = nullptr;
            return;
        }
    }
    // A pointer, printed as one: its decimal value would be cut to an int on 64-bit machines.
    printf("ERROR: Can't find pointer %p\n", pointer);
}

void* Traced(void* pointer) {
    if (Debug) TraceAdd(pointer);
    return pointer;
}

} // namespace

void* p_malloc(size_t size) {
    return Traced(malloc(size));
}

void* p_calloc(size_t count, size_t size) {
    return Traced(calloc(count, size));
}

void* p_realloc(void* pointer, size_t size) {
    // The old pointer leaves the table before the call (it is not to be looked at after it);
    // a failed realloc leaves the old block alive, so it goes back in.
    if (Debug && pointer) TraceRemove(pointer);
    void* result = realloc(pointer, size);
    if (Debug) {
        if (!result && pointer && size != 0) TraceAdd(pointer);
        TraceAdd(result);
    }
    return result;
}

char* p_strdup(const char* text) {
    return static_cast<char*>(Traced(strdup(text)));
}

void p_freeAddress(void** address) {
    if (!address || !*address) return;
    if (Debug) TraceRemove(*address);
    free(*address);
    *address = nullptr;
}

void p_memcpy(void* destination, const void* source, size_t length) {
    if (MpProcessors() < 2 || length == 0) {
        if (length) memcpy(destination, source, length);
        return;
    }
    // Contiguous spans of bytes: the pool gives each processor its blocks of the one range.
    auto* d = static_cast<unsigned char*>(destination);
    auto* s = static_cast<const unsigned char*>(source);
    IpSplit(
        long(length), true, [d, s](long first, long count) { memcpy(d + first, s + first, count); },
        1, false, 1);
}

void p_bufcpy(PaintBuffer* destination, const PaintBuffer* source) {
    if (!destination || !source || !destination->Fh.buffer || !source->Fh.buffer) return;
    p_memcpy(destination->Fh.buffer, source->Fh.buffer, FrameBufferSize);
}

void* p_memset(void* destination, int value, size_t length) {
    return memset(destination, value, length);
}

int PaintMemTracedCount() {
    int n = 0;
    for (int i = 0; i < PAINT_MEM_TRACE_SLOTS; i++)
        n += tracedUsed[i];
    return n;
}

void PaintMemTraceReset() {
    tracedInit = 0;
    TraceInit();
}
