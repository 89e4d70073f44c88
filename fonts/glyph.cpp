// Making and emptying glyph records.
#include "fonts/glyph.h"

#include "channel/curve.h"

#include <cstdlib>

// Creates glyph records and frees what they own, whole or in layers: emptying drops the mesh, and
// dropping the mesh drops the render triangles. The zeroed start lets each layer run on a record
// that was never filled.
GFontChar* GfCharMake() {
    return static_cast<GFontChar*>(std::calloc(1, sizeof(GFontChar)));
}

void GfCharDropMesh(GFontChar* g) {
    std::free(g->mesh);
    g->mesh = nullptr;
    g->meshRecords = g->meshBytes = 0;
    std::free(g->meshTriangles);
    g->meshTriangles = nullptr;
    g->meshTriangleCount = 0;
    GfCharDropRender(g);
}

void GfCharDropRender(GFontChar* g) {
    std::free(g->renderTriangles);
    g->renderTriangles = nullptr;
    g->renderTriangleCount = 0;
}

// Nulls each pointer and zeroes each count it frees by, so a second call frees nothing twice.
void GfCharEmpty(GFontChar* g) {
    if (!g) return;
    for (int i = 0; i < g->contourCount; ++i)
        if (g->contours) CrvKill(g->contours[i]);
    std::free(g->contours);
    g->contours = nullptr;
    g->contourCount = 0;
    std::free(g->name);
    g->name = nullptr;
    std::free(g->kernPairs);
    g->kernPairs = nullptr;
    g->kernCount = 0;
    GfCharDropMesh(g);
    if (g->outlinePoints)
        for (int i = 0; i < g->outlineCount; ++i)
            std::free(g->outlinePoints[i]);
    std::free(g->outlinePoints);
    g->outlinePoints = nullptr;
    std::free(g->outlineSizes);
    g->outlineSizes = nullptr;
    g->outlineCount = 0;
}
