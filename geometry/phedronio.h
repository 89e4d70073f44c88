// The polyhedron and polygon blocks of scene and geometry files, in the token text of setup
// files. The caller writes and consumes the opening keyword ("Polyhedron"); these write and read
// the block after it, through "PolyhedronEnd" (a polygon block through "End"). Numbers are
// written and read with a point for decimals whatever the locale, so files stay interchangeable.
#pragma once

#include "geometry/phedron.h"

#include <cstdio>

void gePHedronWrite(FILE* file, PHedronRecord* polyhedron);
void gePolygonWrite(FILE* file, const PolygonRecord* polygon, int normals, int edges);

// None when the block is refused: a count keyword after the lists were made, a count below 0
// or above 2^24, an index outside the list it names, a number that is not finite, or the end of
// the file before the end keyword. What was read is freed.
PHedronRecord* gePHedronRead(FILE* file);
PolygonRecord* gePolygonRead(FILE* file);
