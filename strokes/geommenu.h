// The menu rows of the paint page's geometry worlds, rendering, creation and channel editor
// (registered at FLEX_PAINT_GEOMETRY).
#pragma once

#include "strokes/geomstate.h"

struct MenuFunctionRecord;
MenuFunctionRecord* GeomMenuFunctions();
// The primitive of a geometry icon (0 line, 1 rectangle, 2 circle, 3 ellipse, 4 triangle,
// 5 polygon, 6 fill, 7 text) made the one the pen creates; anything else means the line.
void p_chooseGeometryIcon(int icon);
