// The patch render mode: each cell of a patch's grid tessellated recursively into fans of
// about a pixel and a half on screen, every vertex coloured from an image in memory at the
// point of the source mesh it corresponds to; with wrap and field modes, a limiting
// quadrilateral, and the switch of z interpolation.
#pragma once

#include "morph/mesh.h"

// Stores the image (RGB, 3 channels a pixel, bytes at 8 bits or 16-bit words holding the value
// x 16 at 12 bits), the optional matte of the same layout, the size and the source and
// destination matrices (column-major); builds the colour and alpha tables.
void MeshSetPatchRenderMode(float alphaScale, float colourScale, const void* image,
                            const void* matte, int width, int height, const float source[16],
                            const float destination[16]);
// wrap 1 repeats the image outside its frame; when interlaced only the rows of the parity
// (0 even, 1 odd) are sampled.
void MeshSetPatchRenderOperation(int wrap, int interlaced, int parity);
// A negative precision is taken as 0 (one fan a cell).
void MeshSetPatchRenderPrecision(float precision);
void MeshSetPatchRenderLimit(int on, const float corners[4][2]);
void MeshSetZInterpolation(MeshRecord* mesh, int on);
// Whether posed vertices take their keyed z (on, the default) or their fixed z.
extern int MeshZInterpolation;

// Whether MeshSetPatchRenderMode has been given an image.
bool MeshRenderModeIsSet();
// One grid cell: four destination points (x, y, z) and the four source points, counter-
// clockwise in (s, t).
void MeshRenderCell(const float* const destination[4], const float* const source[4]);
// The colour of the image at a source point in pixels, as the cells are coloured.
void MeshRenderSample(float x, float y, float rgba[4]);
// Whether the limit culls a cell of those destination corners.
bool MeshRenderCulled(const float* const destination[4]);
// Forgets every render setting (for tests).
void MeshResetRenderSettings();
