// Splitting one polygon of a polyhedron (an outline with optional holes in 3D) into convex
// pieces: the points are projected into the polygon's plane, each hole is joined to the outline
// by a doubled bridge, and the single outline is cut along split lines between its points until
// every piece turns one way. The decomposition's state is module-wide: one call at a time.
#pragma once

#include "geometry/polygon.h"

#include <cstdint>

// Receives each convex piece, which it then owns; the return value is not used.
using gePieceCallback = int (*)(void* data, PolygonRecord* piece);

// 1 when the polygon was replaced by pieces (handed to the callback in the order the cuts make
// them), 0 when no piece was made. The polygon's face normal must be computed beforehand.
// Pieces are handed over only when every branch of the decomposition succeeded: a polygon part
// of which could not be split keeps its whole outline instead of losing that part.
int gePolygonToConvex(PolygonRecord* polygon, const geVec3* vertices, gePieceCallback callback,
                      void* data);

// One point of a working outline: planar position, position in the source's vi, clockwise turn.
struct PolyPoint {
    float x;
    float y;
    int32_t i;
    int32_t turn;
};

// The outline operations, for the tests: P holds n points and a closing copy of the first.
void markTurns(PolyPoint* P, int n);
int countChanges(const PolyPoint* P, int n, int* first);
bool pointInPolygon(const PolyPoint* P, int n, const float m[2]);
bool crossesPolygon(const PolyPoint* P, int n, const float a[2], const float b[2], bool strict);
