// The pieces the creation of primitives and the point-by-point entry share: the constraints of a
// moving point, the placement of one point with the pointer, the setting aside of the earlier
// strokes with a copy of the canvas to draw over, and the discard rules of polygons.
#pragma once

#include "strokes/geomstate.h"

// How a moving point p follows the pointer (p0 the first point, p1 a second point).
enum PointConstraint {
    POINT_FREE = 0,
    POINT_DIAGONAL = 1,    // squares: 45 degrees from p1
    POINT_EQUAL_AXES = 2,  // ellipse with equal axes
    POINT_OFFSET = 3,      // both points of a paste moved together
    POINT_EQUILATERAL = 4, // equilateral triangle on a horizontal base
    POINT_REGULAR_POLYGON = 5,
};

// 1: lines are entered point by point.
extern int paintMultiLineGeometry;

// One constraint update for the pointer at (ptrX, ptrY) in stroke coordinates (not the regular
// polygon, which rebuilds every point).
void p_applyConstraint(int constraint, const float* p0, float* p1, float* p, float ptrX, float ptrY,
                       float dx, float dy);
// The grid-snapped pointer in image coordinates into the first count points.
void p_getPointerPoints(float* points, int valuesPerPoint, int count, int readFirst);
// One interactive placement: button up the point follows until a press, then until the release.
void p_getPoint(float* p0, float* p1, float* p, float dx, float dy, PaintStroke* stroke,
                PaintStroke* drawn, int constraint, PaintBuffer* background);
void p_correctAnamorphicStroke(PaintStroke* stroke);
// Zoom and pan served between placements: the strokes set aside by the creation are the page's
// list meanwhile; after a change of view the background is read again. 1 when the view changed
// (the caller then moves its point to the pointer and redraws).
int p_zoomPanWhileCreating(PaintBuffer* background);
// The list drawn over the background with the overlay preferences, then swapped.
void p_drawCreation(PaintStroke* list, PaintBuffer* background);

// The earlier strokes set aside (paintStrokes emptied) with the front canvas copied to draw over.
struct GeomCreation {
    PaintStroke* earlier = nullptr;
    PaintBuffer* background = nullptr;
};
GeomCreation p_beginCreation(bool setAside);
void p_releaseBackground(GeomCreation* c);
// Gives up: what was made is freed, the earlier strokes are the page's list again.
void p_abandonCreation(GeomCreation* c);
// 1 when every point of the stroke is on one spot (or it has none).
int p_strokeHasNoSize(const PaintStroke* stroke);
// A stroke being created given up with a message: deleted, the earlier strokes the page's list
// again, the page redrawn.
void p_giveUpNewStroke(GeomCreation* c, PaintStroke* stroke, const char* why);
// A stroke added to paintStrokes with the paint colours.
PaintStroke* p_newCreationStroke(int type, int drawType, int count, const char* pasteName,
                                 const char* correctName);

// Polygons and multi-segment lines entered vertex by vertex; null when no stroke could be made.
PaintStroke* p_addPointsByPointer(int type, int drawType, PaintStroke* earlier,
                                  PaintBuffer* background, int pointInk);
// 1 when a polygon of n points with interpolation k (and draw type, for a regular polygon) is
// given up.
int p_polygonDiscarded(int n, int interp, int drawType, int regular);
