// Open Inventor import: every polygonal shape of a scene file (face sets, indexed face sets,
// both kinds of triangle strip sets and quad meshes, inside node kits too) read through Coin
// into one polyhedron each, in world coordinates, with the coordinates and normals in effect
// on its path. One read at a time.
#pragma once

#include "geometry/phedron.h"

#include <cstdio>

// Reads the open file. The array (malloc'd) and its polyhedra are the caller's; none (and a
// count of 0) when the file cannot be read or holds no convertible shape. A face whose indices
// fall outside the coordinate or normal list, and a strip or quad mesh that runs past the end
// of the coordinates, is skipped.
PHedronRecord** gePHedronReadInventor(FILE* file, int* count);
// The same with the model's folder: File nodes read files of that folder only (none without
// one). A scene that nests too deep, holds itself or names a file outside the folder is
// refused; geImportError() says why a read gave nothing.
PHedronRecord** gePHedronReadInventorIn(FILE* file, int* count, const char* folder);
