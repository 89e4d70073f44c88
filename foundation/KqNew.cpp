// The program's global allocation operators. Every plain new goes through KqTransient::allocate
// so that a refused request prints the library's "Malloc error" line; the throwing forms then
// throw std::bad_alloc (a null result from them would be undefined), and the nothrow forms
// return null as their callers expect. Every form is replaced, so that no pairing of new and
// delete mixes this allocator with another (sanitizer runtimes check those pairings).
#include <cstdlib>
#include <new>

#include "foundation/KqTransient.h"

namespace {
void* allocateOrThrow(std::size_t n) {
    void* p = KqTransient::allocate(n);
    if (!p) throw std::bad_alloc();
    return p;
}

void* allocateAlignedOrNull(std::size_t n, std::align_val_t a) {
    return KqTransient::allocateAligned(n, static_cast<std::size_t>(a));
}
} // namespace

void* operator new(std::size_t n) {
    return allocateOrThrow(n);
}
void* operator new[](std::size_t n) {
    return allocateOrThrow(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return KqTransient::allocate(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return KqTransient::allocate(n);
}

void operator delete(void* p) noexcept {
    KqTransient::deallocate(p);
}
void operator delete[](void* p) noexcept {
    KqTransient::deallocate(p);
}
void operator delete(void* p, std::size_t) noexcept {
    KqTransient::deallocate(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    KqTransient::deallocate(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    KqTransient::deallocate(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    KqTransient::deallocate(p);
}

void* operator new(std::size_t n, std::align_val_t a) {
    void* p = allocateAlignedOrNull(n, a);
    if (!p) throw std::bad_alloc();
    return p;
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return operator new(n, a);
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocateAlignedOrNull(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocateAlignedOrNull(n, a);
}
void operator delete(void* p, std::align_val_t) noexcept {
    KqTransient::deallocate(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    KqTransient::deallocate(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    KqTransient::deallocate(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    KqTransient::deallocate(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    KqTransient::deallocate(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    KqTransient::deallocate(p);
}

// Referenced by the link options of the foundation library, so that every program linking it
// takes these operators even where a sanitizer runtime offers its own first.
extern "C" const int kqGlobalAllocator = 1;
