// Fuzz target for the polyhedron text form: any input must end in a polyhedron that passes
// through every operation that follows its indices (edges, normals, finishing, clean-up, copy,
// writing), or in a refusal; never in a read or write outside a list, nor in a loop.
#include "geometry/edges.h"
#include "geometry/phedronio.h"

#include "channel/token.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

void Exercise(PHedronRecord* p) {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    gePHedronWrite(out, p);
    fclose(out);
    free(buffer);
    PHedronRecord* copy = gePHedronCopy(p);
    if (p->npolygons > 0) {
        gePHedronGetNumEdges(p);
        gePHedronSetSmoothAngle(p, p->smoothAngle);
        gePHedronSetVertexNormals(p);
        gePHedronCompleteVertexNorms(p, 1);
    }
    if (copy) {
        gePHedronCleanUp(copy);
        gePHedronEndNew(copy); // a read polyhedron is still being built
        if (copy->npolygons > 0) gePHedronSetVertexNormals(copy);
        gePHedronDispose(copy);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    FILE* in = fmemopen(text.data(), text.size() ? text.size() : 1, "r");
    if (!in) return 0;
    ChTokenBegin(in);
    ChTokenClearError();
    if (PHedronRecord* p = gePHedronRead(in)) {
        Exercise(p);
        gePHedronDispose(p);
    }
    fclose(in);
    return 0;
}
