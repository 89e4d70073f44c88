// The menu rows of the paint page's geometry worlds, rendering, creation and channel editor
// (registered at FLEX_PAINT_GEOMETRY).
#pragma once

#include "strokes/geomstate.h"

struct MenuFunctionRecord;
MenuFunctionRecord* GeomMenuFunctions();
