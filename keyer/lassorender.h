// Rendering the current lasso's shape into an image buffer of the frame size, on the CPU, by the
// rules GL rasterises the same drawing with: the image projection puts integer coordinates on
// pixel centres; a plain polygon is filled by odd winding (as the tessellator gives); a feathered
// polygon is a smooth-shaded quad strip from each point (edge colour) to its feather point (fill
// colour), then the polygon of the feather points filled like a plain one; a box is its outline.
// Samples on an edge follow GL's tie rule, so every pixel of a shared edge is drawn once.
#pragma once

#include "keyer/lasso.h"

// Pixels inside the shape get fill, outside background, the feather band a blend (alpha is not
// written). Formats of frame/colordepth.h at the program's depth; a one-channel format takes
// the red component.
void LassoRender(void* buffer, int format, const float fill[4], const float background[4]);

// The feather point of point i of a polygon of n points: the point moved by width along the
// tangent turned a quarter turn counter-clockwise (inside a counter-clockwise outline).
LassoPoint LassoFeatherPoint(const LassoPolygon* poly, int i, float width);

// The coverage behind LassoRender: for each pixel of a width x height grid, -1 where the shape
// leaves the background, else the weight (0 edge colour .. 1 fill colour) of what covers it.
void LassoRasterise(float* weights, int width, int height);
