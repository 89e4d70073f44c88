// Fuzz target for the OBJ reader: any input must end in polyhedra whose every index names an
// entry of its list (so edges, normals, writing and copies stay inside them), or in none; never
// in a read or write outside a list, nor in a loop.
#include "geometry/fuzzcheck.h"
#include "geometry/wavefront.h"

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzReadPHedra(data, size, gePHedronReadWavefront);
}
