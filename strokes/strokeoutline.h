// Outlines of primitives from their control points: sampled lines, rectangles and polygons
// (linear, Catmull-Rom, cubic B-spline or Bezier segments, capped at 256 points for filled
// polygons), thinned circles and ellipses, closed text contours, and regular polygons.
#pragma once

#include "strokes/stroke.h"

// One segment: four control values per coordinate.
struct StrokeSegment {
    float c[2][4];
};
void p_evalLinearSegment(const StrokeSegment* seg, float out[2], float t, int dims);
void p_evalCatmullRomSegment(const StrokeSegment* seg, float out[2], float t, int dims);
void p_evalBSplineSegment(const StrokeSegment* seg, float out[2], float t, int dims);
void p_evalBezierSegment(const StrokeSegment* seg, float out[2], float t, int dims);

// Samples per edge for a step s: s <= 0 counts as 0.01, s > 1 as 1; the integer part of 1/s.
int p_samplesPerEdge(float s);
int p_getLinePoints(const PaintStroke* stroke, float** out, float s);
int p_getRectPoints(const PaintStroke* stroke, float** out, float s);
int p_getEllipsePoints(const PaintStroke* stroke, float** out, float ignored);
int p_getPolygonPoints(const PaintStroke* stroke, float** out, float s, int sampleLines);
// A contour as x, y pairs (count points), sampled as a closed linear polygon.
int p_getTextPoints(const float* contour, int count, float** out, float s);
void p_makePolygon(PaintStroke* stroke, float radius, float cx, float cy, int corners);
int PaintPolygonPointsAllEquals(const float* points, int count);
