// The interpreter pool: a chain of blocks released together. Small requests are carved from
// 64 KB blocks so that a font's tens of thousands of numbers cost no heap call each.
#include "fonts/t1pool.h"

#include <cstdio>
#include <cstdlib>
#include <new>

AllocPool* allocPool = nullptr;

namespace {
constexpr size_t Chunk = 64 * 1024;
constexpr size_t Align = alignof(std::max_align_t);

void MemoryError() { std::fputs("Font interpreter: Memory allocation error\n", stdout); }
} // namespace

MemBlock::MemBlock(unsigned int size_, char* memory_) : size(size_) {
    if (memory_) {
        memory = memory_;
        ownership = 2;
    } else {
        memory = static_cast<char*>(std::malloc(size ? size : 1));
        ownership = 0;
    }
}

MemBlock::~MemBlock() {
    if (ownership == 0 && memory) std::free(memory);
    memory = nullptr;
}

MemBlock* MemBlock::SetNext(MemBlock* n) {
    MemBlock* old = next;
    next = n;
    return old;
}

MemBlock* MemBlock::SetPrev(MemBlock* p) {
    MemBlock* old = prev;
    prev = p;
    return old;
}

AllocPool::AllocPool(size_t cap_) : cap(cap_) {}

AllocPool::~AllocPool() {
    // From the last block to the first.
    MemBlock* b = last;
    while (b) {
        MemBlock* prev = b->GetPrev();
        delete b;
        b = prev;
    }
    first = last = nullptr;
}

void AllocPool::Adopt(MemBlock* block) {
    if (last) {
        last->SetNext(block);
        block->SetPrev(last);
    } else {
        first = block;
    }
    last = block;
}

void* AllocPool::Alloc(unsigned int size) {
    const size_t want = (size_t(size ? size : 1) + Align - 1) & ~(Align - 1);
    if (used + want > cap) {
        MemoryError();
        return nullptr;
    }
    if (want > carveLeft) {
        // A request larger than a quarter block gets a block of its own; the current block
        // keeps its free part for the small ones that follow.
        const bool own = want > Chunk / 4;
        MemBlock* b = new (std::nothrow) MemBlock(unsigned(own ? want : Chunk));
        if (!b || !b->GetTheBlock()) {
            delete b;
            MemoryError();
            return nullptr;
        }
        Adopt(b);
        if (own) {
            used += want;
            return b->GetTheBlock();
        }
        carve = b->GetTheBlock();
        carveLeft = Chunk;
    }
    void* p = carve;
    carve += want;
    carveLeft -= want;
    used += want;
    return p;
}
