// Shared between the pointer's sampling, flow and device files; not for other modules.
#pragma once

#include "platform/x11/tablet.h"

#include <X11/Xlib.h>

namespace pointer_internal {

// The open tablet, or null (mouse, or no tablet open).
x11shim::TabletDevice* Tablet();
// The regular GL window the tablet is grabbed to.
Window TabletWindow();
// The raw sample buffer (rtrnData): x, y in quarter pixels, pressure above the threshold.
short* SampleBuffer();
// Corrected raw pressure of a sample (the correction table when it applies).
int CorrectPressure(int raw);
// Re-grabs the tablet to the regular window after an exposure on its connection.
void Regrab();
// Calls the cursor function when there is one.
void CallCursorFunction();
// The module's direction lock.
int& Lock();
// Moves the pointer sample towards (x, y) through the direction lock; true when it moved.
bool MoveTo(short x, short y);
// Reads the mouse, moves the pointer sample and returns the buttons.
void MouseMove(short* left, short* middle, short* right);

} // namespace pointer_internal
