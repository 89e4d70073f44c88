// What the numeric editor's files share inside the module: the phase call, the bell, refusals
// with a message, redraws, and the timecode calculator's part of opening, stepping, clearing
// and storing.
#pragma once

#include "edit/keypad.h"

namespace numeric_detail {
void Phase(int phase);
void Bell();
void Refuse(const char* why);
void RedrawValue();
void RedrawPage();
bool PenDown();
} // namespace numeric_detail

// Opening a timecode field: fields, mode, the digits and display, accumulator and value on entry.
void NumericTcOpen(const NumericTcStruct* limits);
// One plus (sign 1) or minus (sign -1) step of the whole timecode by the calculator's value.
void NumericTcStep(int sign);
void NumericTcClear();
// Stores what was typed into the fields (Enter).
void NumericTcStore();
