// The warp and morph page's view transforms: each mesh placed over the image by its group's
// channels (rotation, translation and scale about an axis point, in square pixels about the
// frame centre), the inverse of that placement, conversions between mesh, image and window
// points, the handle size that stays 2.5 screen pixels, and the jittered projection of one
// output tile. Matrices are 4 x 4, column-major, as GL takes them.
#pragma once

#include "morph/morfrecord.h"

// A group's placement: rotation in degrees, translation in pixels, scale in percent, axis in
// pixels from the frame centre.
struct MorfPlacement {
    float rotation;
    float translate[2];
    float scale[2];
    float axis[2];
};

// M = T(c) S(1/a, 1) T(-c) T(axis + c) T(translate) Rz(rotation) S(scale / 100) T(-c - axis)
//     T(c) S(a, 1) T(-c), with c the frame centre and a the pixel aspect ratio.
void MorfPlacementMatrix(const MorfPlacement& p, float cx, float cy, float aspect, float m[16]);
// The placement of group i of the current record at its channels' current values.
MorfPlacement MorfGroupPlacement(const MorfRecord* r, int group);
void MorfGroupMatrix(int group, float m[16]);
// 1 with the inverse; 0 (and the identity) for a singular placement, which is never inverted.
int MorfGroupInverse(int group, float m[16]);
int MorfInvertMatrix(const float m[16], float inverse[16]);
void MorfMultiplyMatrix(const float a[16], const float b[16], float out[16]);
void MorfTransformPoint(const float m[16], float x, float y, float* ox, float* oy);

// Mesh points of group i to image points and back; 0 when the placement is singular (the
// output is then the input).
int MorfMeshToImage(int group, float x, float y, float* ix, float* iy);
int MorfImageToMesh(int group, float x, float y, float* mx, float* my);

// Half sizes of a handle square in mesh units: 2.5 screen pixels at the viewer's zoom and the
// group's scale. A scale of 0 is taken as the smallest step, so the size stays finite.
void MorfHandleSizeFor(float zoom, const MorfPlacement& p, float* hx, float* hy);

// The image rectangle of a tile (x1, y1)-(x2, y2) pixels, jittered by sample k of the table for
// n samples times the kernel width (no jitter for n 0): left, right, bottom, top.
void MorfTileOrtho(float x1, float y1, float x2, float y2, int n, int k, float kernelWidth,
                   float out[4]);

// Five markers in mesh coordinates, shown on the current mesh.
struct MorfMarker {
    int on;
    uint8_t colour[4];
    float x, y;
};
constexpr int MorfMarkerCount = 5;
extern MorfMarker MorfMarkers[MorfMarkerCount];
void MorfSetMarker(int n, const uint8_t colour[4], const float point[2]);
void MorfClearMarkers();
