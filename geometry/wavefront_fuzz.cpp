// Fuzz target for the OBJ reader: any input must end in polyhedra whose every index names an
// entry of its list (so edges, normals, writing and copies stay inside them), or in none; never
// in a read or write outside a list, nor in a loop.
#include "geometry/edges.h"
#include "geometry/phedronio.h"
#include "geometry/wavefront.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Check(PHedronRecord* p) {
    for (int j = 0; j < p->npolygons; ++j) {
        const PolygonRecord* pg = p->polygons[j];
        for (int k = 0; k < pg->nvert; ++k) {
            if (pg->vi[k] < 0 || pg->vi[k] >= p->nvertices) abort();
            if (pg->hasNormals && (pg->ni[k] < 0 || pg->ni[k] >= p->nvnormals)) abort();
            if (pg->uvi && (pg->uvi[k] < 0 || pg->uvi[k] >= p->nuvs)) abort();
        }
    }
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    gePHedronWrite(out, p);
    fclose(out);
    free(buffer);
    if (p->npolygons > 0) {
        gePHedronGetNumEdges(p);
        gePHedronSetVertexNormals(p);
    }
    gePHedronDispose(gePHedronCopy(p));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    FILE* in = fmemopen(text.data(), text.size() ? text.size() : 1, "r");
    if (!in) return 0;
    int count = 0;
    PHedronRecord** list = gePHedronReadWavefront(in, &count);
    fclose(in);
    for (int i = 0; i < count; ++i) {
        Check(list[i]);
        gePHedronDispose(list[i]);
    }
    free(list);
    return 0;
}
