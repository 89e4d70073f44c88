// Fuzz target for the mesh file reader: any input must end in a mesh that saves, reads back
// and frees, or in a refusal that leaves the program-wide mesh list as it was; never in an
// overrun, a leak or a loop.
#include "morph/mesh.h"
#include "morph/meshfile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* in = fmemopen(const_cast<uint8_t*>(data), size ? size : 1, "r");
    if (!in) return 0;
    if (size == 0) fgetc(in);
    int before = MeshList()->count;
    MeshRecord* m = MeshRetrieveMesh(in);
    fclose(in);
    if (!m) {
        if (MeshList()->count != before) abort();
        return 0;
    }
    char* text = nullptr;
    size_t length = 0;
    FILE* out = open_memstream(&text, &length);
    MeshSaveMesh(m, out);
    fclose(out);
    FILE* again = fmemopen(text, length ? length : 1, "r");
    MeshRecord* back = MeshRetrieveMesh(again);
    fclose(again);
    free(text);
    // What was written must read back.
    if (!back) abort();
    MeshFreeMesh(&back);
    MeshFreeMesh(&m);
    return 0;
}
