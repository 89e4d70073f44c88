// The Type 1 interpreter's memory pool: every object, text and element array the interpreter
// makes comes from here, nothing is given back one by one, and everything goes at once when the
// pool is destroyed. Allocations are carved from large blocks; a cap bounds the whole pool so
// that a hostile font program runs out of pool, not out of machine.
#pragma once

#include <cstddef>

// One allocation of the pool: memory from the C heap (ownership 0, freed with the block) or
// handed in by the caller (ownership 2, never freed by the block).
class MemBlock {
public:
    MemBlock(unsigned int size, char* memory = nullptr);
    ~MemBlock();
    MemBlock* SetNext(MemBlock* next);
    MemBlock* SetPrev(MemBlock* prev);
    MemBlock* GetNext() const { return next; }
    MemBlock* GetPrev() const { return prev; }
    char* GetTheBlock() const { return memory; }
    unsigned int GetSize() const { return size; }
    int GetOwnership() const { return ownership; }

private:
    char* memory;
    unsigned int size;
    int ownership;
    MemBlock* next = nullptr;
    MemBlock* prev = nullptr;
};

class AllocPool {
public:
    // The default cap: sixteen times the largest pool that a font of the reference set needs for
    // its program and 223 glyphs (Z003-MediumItalic, 1,083,152 bytes; bench/fonts_bench.cpp
    // reports them all), about 16 MB.
    static constexpr size_t DefaultCap = 16 * size_t(1083152);

    explicit AllocPool(size_t cap = DefaultCap);
    ~AllocPool();
    AllocPool(const AllocPool&) = delete;
    AllocPool& operator=(const AllocPool&) = delete;

    // size bytes of new memory (aligned for any object), never handed out before; none, with
    // "Font interpreter: Memory allocation error" on the standard output, when the C heap or the
    // cap refuses it.
    void* Alloc(unsigned int size);
    void DeAlloc(char*) {}

    // Bytes handed out so far (what the interpreter asked for).
    size_t Used() const { return used; }
    size_t Cap() const { return cap; }
    MemBlock* First() const { return first; }
    MemBlock* Last() const { return last; }

    // Links a block made elsewhere (with memory handed in or not) at the end of the chain; the
    // pool then owns the block record and releases it with the others.
    void Adopt(MemBlock* block);

private:
    MemBlock* first = nullptr;
    MemBlock* last = nullptr;
    char* carve = nullptr; // free part of the current large block
    size_t carveLeft = 0;
    size_t used = 0;
    size_t cap;
};

// The pool in use; one at a time per process.
extern AllocPool* allocPool;
