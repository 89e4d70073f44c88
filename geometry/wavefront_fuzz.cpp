// Fuzz target for the OBJ reader: any input must end in polyhedra whose every index names an
// entry of its list (so edges, normals, writing and copies stay inside them), or in none; never
// in a read or write outside a list, nor in a loop.
#include "geometry/fuzzcheck.h"
#include "geometry/wavefront.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    FILE* in = fmemopen(text.data(), text.size() ? text.size() : 1, "r");
    if (!in) return 0;
    int count = 0;
    PHedronRecord** list = gePHedronReadWavefront(in, &count);
    fclose(in);
    for (int i = 0; i < count; ++i) {
        CheckReadPHedron(list[i]);
        gePHedronDispose(list[i]);
    }
    free(list);
    return 0;
}
