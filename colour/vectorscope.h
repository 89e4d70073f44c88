// The vectorscope: where a buffer's colours fall in the colour-difference plane (U across, V up,
// from the same tables as the colour-space conversions), as a density map gathered on the pool,
// with the targets of 75% colour bars and rings at every 10% of full saturation.
#pragma once

#include <cstdint>

constexpr int VECTORSCOPE_SIZE = 256; // cells across and up; the centre is grey

// The cell of a colour (levels 0..LMT at the program's depth).
void VectorscopeCell(int r, int g, int b, int* column, int* row);
// The cells of the 75% bars' six colours: red, yellow, green, cyan, blue, magenta.
void VectorscopeTargets(int column[6], int row[6]);
// The density map of an RGB buffer of the program's frame size and depth: VECTORSCOPE_SIZE rows
// of VECTORSCOPE_SIZE counts. With a box (inclusive pixels), only the pixels inside it.
void VectorscopeCount(const void* buffer, uint32_t* density, const int* box = nullptr);
// Draws the map (brightness by log density, scaled by zoom) with graticule and targets into a
// square viewport (GL, current context).
void VectorscopeDraw(const uint32_t* density, float zoom, int left, int right, int bottom, int top);
