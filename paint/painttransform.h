// Stroke transforms and the image/screen mappings of the paint page: 3 x 3 matrices
// (PaintMatrix, row vectors, translation in the third row) built from a stroke's translation,
// scale and rotation about its centre, their inversions, points, boxes and rectangles through
// them, image ("world") to window ("screen") for the whole viewer or one screen tile, the
// anamorphic pixel ratio every stroke matrix applies, and brush sizes between image and screen.
#pragma once

#include "frame/rect.h"

struct PaintStroke;

constexpr int TILE_DUMMY = -1; // the whole current viewer instead of one screen tile

// m0 m1 m2 / m3 m4 m5 / m6 m7 m8. Row form: x' = x m0 + y m3 + m6, y' = x m1 + y m4 + m7.
// Column form (only with p_inverseMatrix's output): x' = x m0 + y m1 + m2, y' = x m3 + y m4 + m5.
struct PaintMatrix {
    float m[9];
};

void p_identityMatrix(PaintMatrix* m);
// Pivot (cx, cy), scale (sx, sy), then a counter-clockwise turn by angle degrees (y up).
void p_genPivotMatrix(PaintMatrix* m, float cx, float cy, float sx, float sy, float angle);
// b := a x b.
void p_multMatrix(const PaintMatrix* a, PaintMatrix* b);
// The stroke's image-space matrix; identity for a null stroke or while strokes are absent.
void p_genMatrix(const PaintStroke* stroke, PaintMatrix* m);
void p_genTranslateScaleMatrix(const PaintStroke* stroke, PaintMatrix* m); // without rotation
// The stroke's matrix over screen coordinates of the tile (TILE_DUMMY: the viewer).
void PaintGetScreenTRSMatrix(const PaintStroke* stroke, int tile, PaintMatrix* m);
// Multiplies the current GL matrix by the stroke's transform (vertices in screen coordinates).
// Callers push and pop the matrix. A null stroke does nothing.
void PaintLoadModelingMatrix(const PaintStroke* stroke, int tile, int zoomed);
void PaintSetModelViewMatrix(const PaintStroke* stroke, int tile);
// Inverses: 1, or 0 when |det| < 1e-4. Column form: out holds the cofactors (undivided when
// singular). Row form: out untouched when singular.
int p_inverseMatrix(const PaintMatrix* m, PaintMatrix* out);
int p_inverseMatrix_working(const PaintMatrix* m, PaintMatrix* out);
// In place; form 1 row form, any other value column form.
void p_transformPoint(const PaintMatrix* m, float* x, float* y, int form);
// The bounds of the transformed corners (row form).
void p_transformBBox(float box[4], const PaintMatrix* m);
void PaintTransformRect(Rect* rect, const PaintMatrix* m);
// The stroke's box through m (its image matrix) on the tile's canvas, grown by 2 and clamped to
// the canvas. 0 (out untouched) for a tile outside the tiling.
int PaintStrokeScreenBBox(const PaintStroke* stroke, int tile, const PaintMatrix* m, Rect* out);
// The stroke's box in the frame grown by 4; 1 when it had to be clamped to the frame.
int PaintStrokeWorldBBox(const PaintStroke* stroke, int* x1, int* y1, int* x2, int* y2);
int p_isTRSActive(const PaintStroke* stroke);
void p_getMinMax(float* x1, float* y1, float* x2, float* y2);

// Image to screen and back: 1, or 0 (outputs = inputs) for a tile outside the tiling or
// TILE_DUMMY without a current viewer. A tile mapping never zooms.
int p_worldToScreen(int tile, float x, float y, float* sx, float* sy);
int p_screenToWorld(int tile, float sx, float sy, float* x, float* y);
// As above; for TILE_DUMMY with zoomed 0 at a viewer zoom of 1 or more, the unzoomed mapping of
// the image centred in the viewer.
int PaintWorldToScreen_Special(int tile, int zoomed, float x, float y, float* sx, float* sy);
int PaintScreenToWorld_Special(int tile, int zoomed, float sx, float sy, float* x, float* y);
float p_worldToScreenBrushSize(float zoom, float size);
float p_screenToWorldBrushSize(float zoom, float size);

// Pixel ratio: mode 0 square, 1 the frame format's pixel aspect; others change nothing.
void p_changePixelRatio(int mode);
void p_getPixelRatio(float* rx, float* ry);
int p_nonSquarePixelRatio();
float p_calXRatioMove(const PaintMatrix* a, const PaintMatrix* b, float x, float y);
void p_printMatrix(const PaintMatrix* m);
