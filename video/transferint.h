// What the transfer modules' files share (not for other modules).
#pragma once

#include "video/transfer.h"

namespace transfer {

extern const char kNoDevice[];

// A device whose protocol has a driver here (the no-device entry and driverless protocols
// have none: their loads and saves are refused).
bool HasDriver(const TransferModule& m, const TransferDevice& d);
// Says once on the console that a device's protocol has no driver.
void NoteNoDriver(TransferModule& m, TransferDevice& d);
void Redraw(const void* value);

// Seconds of the program's frame clock (the time-outs count them, so a stepped test moves them).
double ClockSeconds();
// Sleeps seconds of the frame clock (a stepped clock is moved on at once).
void ClockSleep(double seconds);

} // namespace transfer
