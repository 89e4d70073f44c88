// The paint code's heap and large copies: allocation wrappers that a debug run traces (every
// live pointer in a table of 4096, so leaks and double frees show), a free that clears the
// caller's pointer, and a block copy spread over the processor pool for frame-sized copies.
#pragma once

#include <cstddef>

struct PaintBuffer;

// Entries of the debug pointer table; the one past it is refused with a message.
constexpr int PAINT_MEM_TRACE_SLOTS = 4096;

// The C allocation functions; while Debug is set each result (null included) is recorded.
void* p_malloc(size_t size);
void* p_calloc(size_t count, size_t size);
void* p_realloc(void* pointer, size_t size);
char* p_strdup(const char* text);
// Frees *address and clears it; a null address or a null pointer does nothing.
void p_freeAddress(void** address);
template <class T>
inline void p_free(T** address) {
    p_freeAddress(reinterpret_cast<void**>(address));
}

// Copies length bytes: one contiguous span per processor of the pool (a plain memcpy with one).
void p_memcpy(void* destination, const void* source, size_t length);
// Copies FrameBufferSize bytes (one frame at the program depth) from source's memory to
// destination's, whatever their types; nothing when either is null or swapped out.
void p_bufcpy(PaintBuffer* destination, const PaintBuffer* source);
void* p_memset(void* destination, int value, size_t length);

// Debug table, for the tests: live traced pointers, and forgets every entry.
int PaintMemTracedCount();
void PaintMemTraceReset();
