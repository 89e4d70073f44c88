// Text as laid-out, cleaned glyph outlines in output units, each glyph optionally with its
// triangle-strip mesh, plus the box of the whole text: the one text outline format that 3D text
// and paint text draw from.
#pragma once

#include "fonts/gfpath.h"

struct TextSegment {
    GfPath* paths;       // the cleaned outlines; each path's first vertex is not part of it
    unsigned char* mesh; // GfMesh bytes in output units, or none
    int meshRecords;
};

struct TextIndirect {
    TextSegment** segments;
    int count;
    int triangulated;
    float xmin, ymin, xmax, ymax; // always holds the origin
};

constexpr int TEXT_INDIRECT_MAX_SEGMENTS = 100;

void TextIndirectInit();
void TextIndirectEnd();
float TextIndirectSetScreenSize(float size);
// The text in the current font; none without one. size and tracking in output units, slant in
// degrees.
TextIndirect* TextIndirectGetSegments(const char* text, int size, int tracking, int slant,
                                      int triangulate);
void TextIndirectFreeSegments(TextIndirect* result);
