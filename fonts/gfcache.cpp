// Caching glyph outlines and meshes.
#include "fonts/gfcache.h"

#include "channel/curve.h"
#include "fonts/gfont.h"
#include "fonts/gfpath.h"
#include "fonts/glyph.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Turns the pixel accuracy into glyph units at the given size: an accuracy of 0.5 with a matrix
// scale of 0.001 and size 100 gives 5. Without a usable scale or a positive size (NaN included) it
// falls back to 1.
float tolerance(const GfFont* font, float size) {
    float d = font ? font->matrix[5] : 0.0f;
    if (d == 0 || !(size > 0)) return 1.0f;
    return GFontGetPixelAccuracy() / (d * size);
}

// Also unwinds a half-filled set: entries not yet allocated are null, which free accepts.
void dropOutlines(GFontChar* g) {
    if (g->outlinePoints)
        for (int i = 0; i < g->outlineCount; ++i)
            std::free(g->outlinePoints[i]);
    std::free(g->outlinePoints);
    std::free(g->outlineSizes);
    g->outlinePoints = nullptr;
    g->outlineSizes = nullptr;
    g->outlineCount = 0;
}

} // namespace

// Rebuilds the outlines from the contours and drops the mesh, which GfTrigCacheChar makes again on
// demand.
void GfCacheChar(GfFont* font, GFontChar* g, float size) {
    if (!g) return;
    GfCharDropMesh(g);
    dropOutlines(g);
    float t = tolerance(font, size);
    for (int i = 0; i < g->contourCount; ++i) {
        CrvLinearStraight(g->contours[i]);
        CrvAdaptive(g->contours[i], t);
    }
    GfOutlines o;
    ResolvePathIntersection(g->contours, g->contourCount, &o, 0);
    // The polylines exist now: the largest deviation they reached.
    float deviation = 0;
    for (int i = 0; i < g->contourCount; ++i) {
        float d = CrvDeviation(g->contours[i]);
        if (d > deviation) deviation = d;
    }
    if (o.count > 0) {
        g->outlineSizes = static_cast<int*>(std::calloc(static_cast<size_t>(o.count), sizeof(int)));
        g->outlinePoints =
            static_cast<float**>(std::calloc(static_cast<size_t>(o.count), sizeof(float*)));
        if (!g->outlineSizes || !g->outlinePoints) {
            std::fputs("Cannot allocate memory for font outlines!\n", stdout);
            std::fflush(stdout);
            dropOutlines(g);
        } else {
            // Set before the loop so that dropOutlines reaches the entries already allocated if a
            // later one fails.
            g->outlineCount = o.count;
            // Counts floats, not points: outlines of 4 and 3 points start at 0 and 8.
            size_t at = 0;
            for (int i = 0; i < o.count; ++i) {
                int n = o.sizes[static_cast<size_t>(i)];
                size_t bytes = sizeof(float) * 2 * static_cast<size_t>(n);
                // An empty outline still gets one byte, so a null result means only failure.
                g->outlinePoints[i] = static_cast<float*>(std::malloc(bytes ? bytes : 1));
                if (!g->outlinePoints[i]) {
                    std::fputs("Cannot allocate memory for font outlines.\n", stdout);
                    std::fflush(stdout);
                    dropOutlines(g);
                    break;
                }
                if (bytes) std::memcpy(g->outlinePoints[i], &o.points[at], bytes);
                g->outlineSizes[i] = n;
                at += 2 * static_cast<size_t>(n);
            }
        }
    }
    float d = font ? font->matrix[5] : 0.0f;
    // The tolerance formula solved for size: accuracy 0.5, scale 0.001 and deviation 2 give 250.
    // Contours that deviate nowhere are accurate at every size, hence FLT_MAX.
    g->accurateSize = deviation > 0 && d != 0 ? GFontGetPixelAccuracy() / (d * deviation) : FLT_MAX;
}

// Returns the number of contours, whether or not any was subdivided again.
int GfCharSetSize(GfFont* font, GFontChar* g, float size) {
    if (!g) return 0;
    float t = tolerance(font, size);
    for (int i = 0; i < g->contourCount; ++i) {
        CrvRecord* c = g->contours[i];
        float now = c->mode == CHORD ? c->tolerance : 0.0f;
        // Changes within half a percent keep the present points: from 2, a tolerance of 2.009 is
        // kept and 2.02 is not. A contour not in CHORD mode counts as 0 and is always subdivided.
        if (!(now > 0) || std::fabs(now - t) > 0.005f * now) {
            CrvAdaptive(c, t);
            // The kept render triangles were made from the old points, and renderedTriangles would
            // go on returning them.
            GfCharDropRender(g);
        }
    }
    return g->contourCount;
}

void GfTrigCacheChar(GFontChar* g) {
    if (!g || !g->cached || g->contourCount == 0) return;
    if (GfTriangulateChar(g, 50) && GfMeshSize() > 0) {
        unsigned char* copy =
            static_cast<unsigned char*>(std::malloc(static_cast<size_t>(GfMeshSize())));
        if (!copy) {
            std::fputs("Cannot allocate memory for triangulation!\n", stdout);
            std::fflush(stdout);
        } else {
            std::memcpy(copy, GfMeshBytes(), static_cast<size_t>(GfMeshSize()));
            // The old mesh is dropped only once the copy exists, and before its pointer is
            // overwritten.
            GfCharDropMesh(g);
            g->mesh = copy;
            g->meshRecords = GfMeshRecords();
            g->meshBytes = GfMeshSize();
            return;
        }
    }
    GfCharDropMesh(g);
    // Reached when triangulation fails, yields nothing or cannot be stored. Clearing the flag
    // makes later calls return at once, so draws that find no mesh do not triangulate again.
    g->cached = 0;
}
