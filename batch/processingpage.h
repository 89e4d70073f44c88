// The Processing page's menu-function table and its colour-frame values.
#pragma once

#include <cstdint>

#include "clip/timecode.h"

struct MenuFunctionRecord;

extern MenuFunctionRecord ProcessingMenuFunctions[];
extern int32_t ColorFrameMode; // 0 solid, 1 and 2 noise, 3 and 4 SMPTE bars, 5 and 6 PAL bars
extern int32_t ToneType;       // 0 none, 1 60 Hz, 2 400 Hz, 3 1 kHz, 4 10 kHz
extern NumericRecord ColorFrameCount;
