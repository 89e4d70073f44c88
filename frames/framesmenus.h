// The menu functions of the frame module: the disk test and proxy items (FramesMenuFunctions)
// and the volume and partition set-up page (ConfigMenuFunctions).
#pragma once

struct MenuFunctionRecord;
extern MenuFunctionRecord FramesMenuFunctions[];
extern MenuFunctionRecord ConfigMenuFunctions[];
