// The Processing page's menu-function table and its colour-frame values.
#pragma once

#include <cstdint>

#include "clip/timecode.h"

struct MenuFunctionRecord;

extern MenuFunctionRecord ProcessingMenuFunctions[];
extern int32_t ColorFrameMode; // 0 solid, 1 and 2 noise, 3 and 4 SMPTE bars, 5 and 6 PAL bars
extern int32_t ToneType;       // 0 none, 1 60 Hz, 2 400 Hz, 3 1 kHz, 4 10 kHz
extern NumericRecord ColorFrameCount;
// A colour box pressed (box 0 to 7): held, the solid colour (the picker's colour when a colour is
// being picked) is stored into the box; tapped, the box becomes the solid colour and the
// picker's colour. Other boxes change nothing.
void ProcessColorFrameBox(int box, bool held);
// How long a press on a box must last to be a hold, in milliseconds.
extern int ProcessColorBoxHoldMs;
