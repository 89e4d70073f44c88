// The reallocation hook of the growable lists.
#include "coListAlloc.h"

#include <cstdlib>

namespace {
// Routes list reallocation through one process-wide function pointer, which CoListSetRealloc
// swaps, handing back the earlier one so that a caller can restore it.
void* PlainRealloc(void* old, size_t bytes) { return std::realloc(old, bytes); }
CoListReallocFunction reallocFunction = PlainRealloc;
} // namespace

CoListReallocFunction CoListSetRealloc(CoListReallocFunction function) {
    CoListReallocFunction old = reallocFunction;
    reallocFunction = function ? function : PlainRealloc;
    return old;
}

void* CoListRealloc(void* old, size_t bytes) { return reallocFunction(old, bytes); }
