// The polyhedron checks of the geometry readers' fuzz targets: every index of a polyhedron a
// reader made names an entry of its list (a fault ends the run), and the polyhedron writes,
// finds its edges and normals and copies inside them.
#pragma once

#include "geometry/edges.h"
#include "geometry/phedronio.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

inline void CheckReadPHedron(PHedronRecord* p) {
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

// One fuzz input read by a polyhedron reader from memory; every polyhedron it made is checked
// and freed.
inline int FuzzReadPHedra(const uint8_t* data, size_t size,
                          PHedronRecord** (*read)(FILE* in, int* count)) {
    std::string text(reinterpret_cast<const char*>(data), size);
    FILE* in = fmemopen(text.data(), text.size() ? text.size() : 1, "r");
    if (!in) return 0;
    int count = 0;
    PHedronRecord** list = read(in, &count);
    fclose(in);
    for (int i = 0; i < count; ++i) {
        CheckReadPHedron(list[i]);
        gePHedronDispose(list[i]);
    }
    free(list);
    return 0;
}
