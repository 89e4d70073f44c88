// The one allocation hook of the growable lists, so tests can make a reallocation fail and
// check that the list is left as it was.
#pragma once

#include <cstddef>

using CoListReallocFunction = void* (*)(void* old, size_t bytes);

// Installs a replacement for realloc (null restores it); returns the previous one.
CoListReallocFunction CoListSetRealloc(CoListReallocFunction function);
void* CoListRealloc(void* old, size_t bytes);
