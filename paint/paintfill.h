// Seed and boundary fills of paint buffers, for the fill tool and the fill strokes.
//
// A seed fill paints the region 4-connected to the seed pixel whose three colour channels lie
// within the fill range of the seed's own colour, with a soft edge: the coverage is 1 while a
// pixel's luma (Y in a YUV buffer) lies within the hard range around the seed's and falls
// linearly to 0 across the soft range beyond it. A boundary fill paints the region 4-connected
// to the seed up to, not including, the pixels within the range of the boundary colour
// (BFillPick*Numeric), hard, without coverage. The fill colour is the reveal buffer's pixel at
// the same place, or the constant colour when there is no reveal.
//
// Buffers: four channels (R, G, B, A; or V, Y, U, A in a YUV buffer), 8 bits a byte or 12 bits in
// a 16-bit word holding the value x 16; source and destination may be one buffer. The source
// bounds the fill; destination and reveal must be at least as large and of the same depth.
// Ranges are channel levels (PaintFillRanges makes them from a range and a softness). The
// enables choose the channels written; alpha keeps the destination's.
//
// Results: PAINT_FILL_DONE; PAINT_FILL_NOTHING when the call is refused and nothing is touched
// (a missing buffer, a seed outside the source, no channel enabled, a depth other than 8 or 12,
// a buffer smaller than the source, negative ranges, a boundary fill seeded on the boundary);
// PAINT_FILL_NO_MEMORY when the visited map cannot be had (nothing touched) or the store of
// pending spans cannot grow (the fill ends part way), both said with message 147.
#pragma once

#include "paint/paintstate.h"

struct PaintBuffer;

enum PaintFillResult { PAINT_FILL_NOTHING = 0, PAINT_FILL_DONE = 1, PAINT_FILL_NO_MEMORY = -1 };

// The boundary colour: R, G, B in the "rgb" fill colour space, Y, U, V in "yuv".
extern PaintNumeric BFillPickRNumeric, BFillPickGNumeric, BFillPickBNumeric;

// Bounding box outputs receive the smallest rectangle holding every painted pixel (untouched
// when nothing is done). Opacity multiplies the coverage.
int PaintSeedFillRGB(PaintBuffer* source, PaintBuffer* destination, PaintBuffer* reveal, int x,
                     int y, int hard, int soft, int red, int green, int blue, int* xMin, int* yMin,
                     int* xMax, int* yMax, float opacity, int redOn, int greenOn, int blueOn);
// The constant colour and the enables as U, Y, V.
int PaintSeedFillYUV(PaintBuffer* source, PaintBuffer* destination, PaintBuffer* reveal, int x,
                     int y, int hard, int soft, int u, int yy, int v, int* xMin, int* yMin,
                     int* xMax, int* yMax, float opacity, int uOn, int yOn, int vOn);
// One channel: the red of the mask source is tested and mixed with the green of the reveal
// (required) into the red of the mask destination. colour is not used.
int PaintSeedFillMaskDrawRGB(PaintBuffer* maskSource, PaintBuffer* maskDestination,
                             PaintBuffer* reveal, int x, int y, int hard, int soft, int colour,
                             float opacity);

// The same arguments as the seed fills; opacity is not used.
int PaintBoundaryFillRGB(PaintBuffer* source, PaintBuffer* destination, PaintBuffer* reveal, int x,
                         int y, int hard, int soft, int red, int green, int blue, int* xMin,
                         int* yMin, int* xMax, int* yMax, float opacity, int redOn, int greenOn,
                         int blueOn);
int PaintBoundaryFillYUV(PaintBuffer* source, PaintBuffer* destination, PaintBuffer* reveal, int x,
                         int y, int hard, int soft, int u, int yy, int v, int* xMin, int* yMin,
                         int* xMax, int* yMax, float opacity, int uOn, int yOn, int vOn);
// The boundary value is BFillPickRNumeric.
int PaintBoundaryFillMaskDrawRGB(PaintBuffer* maskSource, PaintBuffer* maskDestination,
                                 PaintBuffer* reveal, int x, int y, int hard, int soft);

// The coverage table of a seed fill (levels 0 .. 2^depth - 1) for key colour key (channels 0..2
// at the depth's scale), for the tests and the fill strokes' previews. 0 for a bad depth.
int PaintFillCoverageTable(int depth, int yuv, const int key[3], int hard, int soft, float opacity,
                           float* table);

// For the tests: the next n work allocations of the fills succeed and the ones after fail (-1:
// none fail). The visited map is the first, then the pending spans' row index, then their
// store and each of its growths.
void PaintFillFailAllocationsAfter(int n);
