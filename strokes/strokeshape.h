// Shape keys of a stroke: copies of its outline keyed at frames, chosen or blended (linear or
// Catmull-Rom, padding keys of fewer points) by the stroke's shape-index channel, and the
// mirroring of point edits into every key.
#pragma once

#include "strokes/stroke.h"

ShapeRecord* p_allocateShape(int count, int valuesPerPoint, int valueType, float frame,
                             const char* name);
void p_disposeShape(ShapeRecord** shape);
void p_disposeAllShapes(ShapeRecord** head);
int p_countShapes(const ShapeRecord* head);
int p_checkShapeNum(const PaintStroke* stroke);
ShapeRecord* p_copyAllShapes(const ShapeRecord* head);
void p_moveAllShapes(ShapeRecord* head, float dx, float dy);
float p_nextShape(PaintStroke* stroke, float frame);
float p_previousShape(PaintStroke* stroke, float frame);
void p_addShape(PaintStroke* stroke, float frame);
void p_deleteShape(PaintStroke* stroke, float frame);
void PaintEvalShape(PaintStroke* list, float frame);
void p_addShapePointToAllShapes(PaintStroke* stroke, int index, int after);
void p_deleteShapePointFromAllShapes(PaintStroke* stroke, int index);
void p_initShapeAutoContinuity(PaintStroke* stroke);
// Tangents of every key (computed for Bezier polygons, cleared otherwise), all or one point.
void p_findShapeTangent(PaintStroke* stroke);
void p_findShapeOnePointTangent(PaintStroke* stroke, int index);
ShapeRecord* p_findShapeAtFrame(ShapeRecord* head, float frame);
ShapeRecord* p_nthShape(ShapeRecord* head, int n);
void p_shiftShapeIndexKeys(Channel* channel, float from, float delta);
// Spreads a key's points over want slots (2 floats each) by repetition; null when want <= the
// key's count.
float* p_getPaddedPoints(const ShapeRecord* key, const float* values, int want);
// Blends keys P, K, N, A at t by kind (0 linear, 1 and 2 Catmull-Rom) into four new arrays;
// returns the point count, 0 with nothing allocated.
int p_interpShapeKeys(int kind, const ShapeRecord* p, const ShapeRecord* k, const ShapeRecord* n,
                      const ShapeRecord* a, float t, float** points, float** left, float** right,
                      float** continuity);
