// Accurate rendering: triangles and quadrilaterals split in screen space until their sides are
// shorter than an accuracy in pixels, normals and texture coordinates interpolated at the split
// points, so lighting is evaluated densely where a surface is large on screen. Drawing is
// bracketed by geRenderInit (which takes the current matrices and viewport) and geRenderExit.
// The module's matrix and thresholds serve one drawing at a time, in the caller's GL context.
#pragma once

// Pieces are split until their sides are at most `accuracy` pixels; an accuracy that is not a
// positive finite number is taken as 0.1 pixel.
void geRenderSetAccuracy(float accuracy);
void geRenderInit();
void geRenderExit();

// Normals may be none (then none are sent); texture coordinates may be none. Each is given for
// every vertex or for none.
void geRenderTriangle(const float* const vertices[3], const float* const normals[3],
                      const float* const uvs[3]);
// Vertices in order around the quadrilateral; normals required.
void geRenderQuadriliteral(const float* const vertices[4], const float* const normals[4],
                           const float* const uvs[4]);

constexpr int GE_RENDER_MAX_LEVEL = 40;
