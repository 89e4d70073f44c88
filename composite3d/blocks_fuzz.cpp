// Fuzz target for the block loop of face and polyhedron files: the same input read as a face
// file and as a polyhedron file, block after block until the loop stops; every block read is
// a whole face or polyhedron (freed again), never an overrun or a hang.
#include "composite3d/actionimport.h"

#include "geometry/face.h"
#include "geometry/phedron.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (!f) std::abort();
    while (FaceRecord* face = ActionGeomReadFace(f)) {
        if (face->noutlines < 0 || face->nholes < 0 || face->material != 1) std::abort();
        geFaceDispose(face);
    }
    std::fclose(f);
    f = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (!f) std::abort();
    while (PHedronRecord* p = ActionGeomReadPoly(f)) {
        if (p->npolygons < 0 || p->nvertices < 0) std::abort();
        gePHedronDispose(p);
    }
    std::fclose(f);
    return 0;
}
