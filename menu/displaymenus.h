// The menu functions the graphics and pointer modules offer the menu files. They live with the
// menu engine, whose tables they fill; start-up registers them before the menu files are read.
#pragma once

#include "menu/menu.h"

// The "BackgroundIntensity" menu action: recomputes the grey, then has the reels redrawn.
void GraphicsBackgroundIntensityUpdate();
extern MenuFunctionRecord GraphicsMenuFunctions[];
void GraphicsRegisterMenuFunctions();
// "PointerThreshold" and "PointerRate".
extern MenuFunctionRecord PointerMenuFunctions[];
void PointerRegisterMenuFunctions();
