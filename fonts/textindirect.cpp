// Text outline segments for 3D text and paint: every glyph cleaned at the outline screen size,
// transformed by size, slant and font matrix, and placed along x.
#include "fonts/textindirect.h"

#include "fonts/gfcache.h"
#include "fonts/gfont.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Turns a byte string into positioned glyph segments, walking it left to right with a pen that
// moves along x. The current font and outline screen size are shared state read during the call,
// so both must be set before TextIndirectGetSegments. The caller owns the result and hands it back
// to TextIndirectFreeSegments.
void TextIndirectInit() {}
void TextIndirectEnd() {}

float TextIndirectSetScreenSize(float size) {
    float previous = GFontGetOutlineScreenSize();
    GFontSetOutlineScreenSize(size);
    return previous;
}

TextIndirect* TextIndirectGetSegments(const char* text, int size, int tracking, int slant,
                                      int triangulate) {
    GFont* cur = GFontGetCur();
    if (!cur || !cur->font) return nullptr;
    GfFont* f = cur->font;
    TextIndirect* r = static_cast<TextIndirect*>(std::calloc(1, sizeof(TextIndirect)));
    if (!r) return nullptr;
    r->segments =
        static_cast<TextSegment**>(std::calloc(TEXT_INDIRECT_MAX_SEGMENTS, sizeof(TextSegment*)));
    if (!r->segments) {
        std::free(r);
        return nullptr;
    }
    r->triangulated = triangulate;
    const float a = f->matrix[0], b = f->matrix[1], c = f->matrix[4], d = f->matrix[5];
    const float s = static_cast<float>(size);
    // 1 / tan(90 - slant) equals tan(slant): at 15 degrees sh is about 0.268, so a point 700 units
    // up moves about 188 right.
    const float sh = slant ? static_cast<float>(1.0 / std::tan((90 - slant) * 0.017453)) : 0.0f;
    float pen = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : "");
    for (; *p && r->count < TEXT_INDIRECT_MAX_SEGMENTS; ++p) {
        GFontChar* g = GfCharFindByID(f, *p);
        if (!g) g = GfCharFindByID(f, 32);
        // With no space glyph to stand in, the byte adds no segment and no advance, so segment i
        // need not belong to byte i.
        if (!g) continue;
        GfCharSetSize(f, g, GFontGetOutlineScreenSize());
        GfPath* paths =
            g->contourCount ? NewResolvePathIntersection(g->contours, g->contourCount) : nullptr;
        for (GfPath* path = paths; path; path = path->next)
            for (GfVertex* v = path->first ? path->first->next : nullptr; v; v = v->next) {
                float x = s * v->x, y = s * v->y;
                x += sh * y;
                v->x = a * x + c * y + pen;
                v->y = b * x + d * y;
                // calloc left the box at zero, so it only grows from the origin: a glyph from 100
                // to 300 keeps xmin at 0.
                r->xmin = std::min(r->xmin, v->x);
                r->xmax = std::max(r->xmax, v->x);
                r->ymin = std::min(r->ymin, v->y);
                r->ymax = std::max(r->ymax, v->y);
            }
        TextSegment* seg = static_cast<TextSegment*>(std::calloc(1, sizeof(TextSegment)));
        if (!seg) {
            // Segments already stored are kept: the caller gets shortened text, not null.
            freePath(paths);
            break;
        }
        seg->paths = paths;
        // Runs after the transform, so the mesh is in output units. If no mesh results, the
        // segment keeps its paths and meshRecords stays 0.
        if (triangulate && paths && GfTriPath(paths) && GfMeshSize() > 0) {
            seg->mesh = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(GfMeshSize())));
            if (seg->mesh) {
                std::memcpy(seg->mesh, GfMeshBytes(), static_cast<size_t>(GfMeshSize()));
                seg->meshRecords = GfMeshRecords();
            }
        }
        r->segments[r->count++] = seg;
        float advance = g->width;
        for (int k = 0; k < g->kernCount; ++k)
            if (g->kernPairs[k].second == p[1]) {
                // The pair's advance replaces the width, it is not added to it. At the last byte,
                // p[1] is the terminating zero.
                advance = g->kernPairs[k].advance;
                break;
            }
        pen += a * advance * s + static_cast<float>(tracking);
    }
    return r;
}

void TextIndirectFreeSegments(TextIndirect* r) {
    if (!r) return;
    for (int i = 0; i < r->count; ++i) {
        if (!r->segments[i]) continue;
        freePath(r->segments[i]->paths);
        std::free(r->segments[i]->mesh);
        std::free(r->segments[i]);
    }
    std::free(r->segments);
    std::free(r);
}
