// Fuzz target for the Open Inventor import: any scene file must end in polyhedra whose every
// index names an entry of its lists, or in none; never in a read or write outside a list, nor
// in a loop. Coin's own messages go to the standard error, which the fuzz runs silence.
#include "geometry/fuzzcheck.h"
#include "geometry/inventor.h"

#include <cstdint>
#include <cstdio>

// Coin is built without frame pointers: the leak checker's stacks reach the Coin function
// that a suppression in scripts/lsan.supp names only when unwound in full.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

// Coin's start-up (its type system and global fields, kept until the process ends) happens once,
// before the first input, so that a run's leak check sees only what reading a file leaves.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    int count = 0;
    gePHedronReadInventor(nullptr, &count);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzReadPHedra(data, size, gePHedronReadInventor);
}
