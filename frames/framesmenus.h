// The menu functions of the frame module: the disk test and proxy items (FramesMenuFunctions)
// the volume and partition set-up page (ConfigMenuFunctions) and the memory statistics
// (MemoryMenuFunctions).
#pragma once

struct MenuFunctionRecord;
extern MenuFunctionRecord FramesMenuFunctions[];
extern MenuFunctionRecord ConfigMenuFunctions[];
// The memory statistics of the diagnostics page.
extern MenuFunctionRecord MemoryMenuFunctions[];
