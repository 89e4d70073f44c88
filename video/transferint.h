// What the transfer modules' files share (not for other modules).
#pragma once

#include "video/transfer.h"

struct FrameWriteResult;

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

// A device that has taken or given no frame since `since` (seconds of the frame clock), for
// a few seconds now: the message line says so, once a second, with the frames it has moved,
// rather than keep the last progress (its "0 s left") while the device is waited for.
void SayWaiting(const TransferModule& m, TransferDevice& d, bool save, double since, int moved);

// Frees a device's slots and conversion buffer (no task of the device may be running).
void FreeBuffers(TransferDevice& d);

// The text for count frames: the message whose noun is singular when there is one.
inline int ForCount(int count, int many, int one) {
    return count == 1 ? one : many;
}

// Raises a transfer's result (below 0 a silent abort) with the device's name. A transfer that
// ended early because its driver failed also says why: the driver's own text follows the
// error's, so the operator sees the reason on the message line and not only in the log.
void RaiseResult(const TransferModule& m, const TransferDevice& d, int result);
// A driver's reason in at most `room` characters, as the error's message line shows it after
// the error: whole when it fits, else its most telling part whole (its end only when no part
// fits).
std::string ShownReason(std::string reason, size_t room);

// A frame a background task could not write into the framestore (a load) or read from it (a
// save): the framestore's own words, as a foreground run raises them, become the worker's
// reason, which the idle check's report of the early end then gives.
void FramestoreFailed(TransferDevice& d, const FrameWriteResult& failed);

} // namespace transfer
