// The class libraries' allocator: every allocation of the class-based code passes through these
// static routines (the global operator new of KqNew.cpp calls allocate), which add no header or
// pool of their own. Also page-aligned blocks and stacks fenced by inaccessible guard pages.
#pragma once

#include <cstddef>

class KqTransient {
public:
    // One request to the system allocator. A refused request prints the "Malloc error" line on
    // standard output and yields null; a request for 0 bytes yields a distinct 1-byte block.
    static void* allocate(size_t n);
    static void deallocate(void* p);
    // A block of size bytes aligned to alignment (a power of two), or null after the message.
    static void* allocateAligned(size_t size, size_t alignment);
    static void deallocateAligned(void* p) { deallocate(p); }
    // The smallest multiple of unit (not 0) that is not below n.
    static size_t multiple(size_t n, size_t unit);
    // A stack of at least size usable bytes between two guard pages; returns the highest
    // usable byte (a downward-growing stack starts there) or null.
    static void* allocateStack(size_t size);
    static void deallocateStack(void* top);

    // The system allocator behind allocate, replaceable so that tests can make it refuse.
    using SystemAllocator = void* (*)(size_t);
    static SystemAllocator setSystemAllocator(SystemAllocator a);
};
