// The glyph record of the outline font engine: code, name, advance, box and the closed contour
// curves of one glyph, plus what the glyph cache adds later (kern pairs, the triangle-strip
// mesh, the cleaned outlines). Everything it points to is malloc'ed and owned by the record.
#pragma once

struct CrvRecord;

struct GfKernPair {
    int first;
    int second;
    float advance; // the first glyph's width plus the pair's kerning, in glyph units
};

struct GFontChar {
    int code;
    char* name;
    float width;    // x advance in glyph units
    float yAdvance; // y advance in glyph units
    float box[4];   // llx, lly, urx, ury
    float aspect;
    CrvRecord** contours;
    int contourCount;
    int outlineCount;
    GfKernPair* kernPairs;
    int kernCount;
    float accurateSize;
    unsigned char* mesh;
    int meshRecords;
    int meshBytes;
    int cached;
    int* outlineSizes;
    float** outlinePoints;
    // The mesh as separate triangles (x, y at each corner, in the order GL draws the strips),
    // made on the first filled draw and dropped with the mesh.
    float* meshTriangles;
    int meshTriangleCount;
    // The rendered styles' fresh triangulation of the contours as they are subdivided now, as
    // separate triangles: the same contours always triangulate alike, so a redraw at the same
    // size replays these. Dropped when the contours are subdivided again or the mesh goes.
    float* renderTriangles;
    int renderTriangleCount;
};

// A zeroed glyph (calloc), none when memory is short.
GFontChar* GfCharMake();
// Frees the mesh and the triangles made from it, and the rendered styles' triangles.
void GfCharDropMesh(GFontChar* glyph);
// Frees the rendered styles' triangles (the contours' subdivision changed).
void GfCharDropRender(GFontChar* glyph);
// Frees everything the glyph owns (contours, name, kern pairs, mesh, cached outlines) and
// zeroes those fields; the record itself stays with the caller.
void GfCharEmpty(GFontChar* glyph);
