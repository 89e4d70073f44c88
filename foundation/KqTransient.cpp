// The class libraries' allocator: malloc underneath, with the library's own failure message.
#include "foundation/KqTransient.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
std::atomic<KqTransient::SystemAllocator> systemAllocator{&std::malloc};
}

KqTransient::SystemAllocator KqTransient::setSystemAllocator(SystemAllocator a) {
    return systemAllocator.exchange(a ? a : &std::malloc);
}

void* KqTransient::allocate(size_t n) {
    void* p = systemAllocator.load(std::memory_order_relaxed)(n);
    if (p) return p;
    if (n != 0) {
        std::printf("Malloc error: failed to allocate %zu byte(s)\n", n);
        return nullptr;
    }
    // The system gave no block for zero bytes: a distinct one-byte block stands in for it.
    p = systemAllocator.load(std::memory_order_relaxed)(1);
    if (!p) std::printf("Malloc error: failed to allocate 1 byte (for 0)\n");
    return p;
}

void KqTransient::deallocate(void* p) {
    std::free(p);
}

void* KqTransient::allocateAligned(size_t size, size_t alignment) {
    void* p = nullptr;
    if (alignment < sizeof(void*)) alignment = sizeof(void*);
    if (posix_memalign(&p, alignment, size ? size : 1) != 0) p = nullptr;
    if (!p) std::printf("Malloc error: failed to allocate %zu byte(s)\n", size);
    return p;
}

size_t KqTransient::multiple(size_t n, size_t unit) {
    size_t m = n / unit * unit;
    return m == n ? m : m + unit;
}

// The upper guard page keeps the block's base and total size in its first two words (of
// pointer width, so that 64-bit addresses fit), written before the page is protected.
void* KqTransient::allocateStack(size_t size) {
    const size_t page = size_t(getpagesize());
    const size_t usable = multiple(size ? size : 1, page);
    const size_t total = usable + 2 * page;
    auto* base = static_cast<uint8_t*>(allocateAligned(total, page));
    if (!base) return nullptr;
    uint8_t* top = base + total - page;
    uintptr_t words[2] = {reinterpret_cast<uintptr_t>(base), total};
    std::memcpy(top, words, sizeof words);
    mprotect(base, page, PROT_NONE);
    mprotect(top, page, PROT_NONE);
    return top - 1;
}

void KqTransient::deallocateStack(void* topByte) {
    if (!topByte) return;
    const size_t page = size_t(getpagesize());
    uint8_t* top = static_cast<uint8_t*>(topByte) + 1;
    mprotect(top, page, PROT_READ | PROT_WRITE);
    uintptr_t words[2];
    std::memcpy(words, top, sizeof words);
    auto* base = reinterpret_cast<uint8_t*>(words[0]);
    mprotect(base, page, PROT_READ | PROT_WRITE);
    std::free(base);
}
