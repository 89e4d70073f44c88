// The paint page's rows of the cut-out, geometry and auto-paint library, the colour correction
// of the buffers and pastes and the keyer hook.
#pragma once

struct MenuFunctionRecord;

MenuFunctionRecord* GeomFileMenuFunctions();
