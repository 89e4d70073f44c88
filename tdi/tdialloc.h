// Memory of the TDI library's arrays and tile caches: blocks counted by kind, so that tests
// and benchmarks see what the caches hold, and a failure switch that makes a chosen
// allocation fail, so that every caller's out-of-memory path can be walked.
#pragma once

#include <cstddef>
#include <new>

enum TDIAllocKind { TDI_MEM_ARRAY = 0, TDI_MEM_TILE = 1, TDI_MEM_KINDS = 2 };

// Null when the memory is refused. Blocks carry their size, so counts stay right across
// reallocation; TDIFree takes null.
void* TDIMalloc(size_t bytes, int kind);
void* TDIRealloc(void* p, size_t bytes);
void TDIFree(void* p);

long TDIAllocLiveBytes(int kind);
long TDIAllocLiveBlocks(int kind);
long TDIAllocPeakBytes(int kind);
void TDIAllocResetPeak(int kind);
// The allocation after the next n ones fails (0: the next one); negative switches it off.
void TDIAllocFailAfter(long n);

// The size of the last allocation refused (for message 19).
long TDIAllocLastRefused();

// Counted buffers as standard containers: refused memory throws std::bad_alloc, which every
// public call of the tile layer turns into -1 with message 19.
template <class T, int Kind>
struct TDICountedAllocator {
    using value_type = T;
    template <class U>
    struct rebind {
        using other = TDICountedAllocator<U, Kind>;
    };
    TDICountedAllocator() = default;
    template <class U>
    TDICountedAllocator(const TDICountedAllocator<U, Kind>&) {}
    T* allocate(size_t n) {
        void* p = TDIMalloc(n * sizeof(T), Kind);
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { TDIFree(p); }
    template <class U>
    bool operator==(const TDICountedAllocator<U, Kind>&) const {
        return true;
    }
};
