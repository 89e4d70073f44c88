// Test helper: memory statistics of a machine with plenty to spare (8 GB, 6 GB available), so
// that the frame-buffer pool is cut the same way on every machine.
#pragma once

#include "frames/memory.h"

inline bool PlentyOfMemory(MemoryStats* s) {
    s->physical = 8192;
    s->availReal = 6000;
    s->free = 5000;
    s->procSize = 200;
    s->resident = 100;
    return true;
}
