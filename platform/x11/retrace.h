// Swap control, the retrace counter and the monitor's refresh counter.
//
// The retrace counter counts video frames: it is the program's frame clock (platform/frameclock.h),
// ticking at the rate the monitor mode sets for video (25, 30 or 30000/1001 a second), so that one
// retrace is one video frame, as capture and print count them, and a stepped clock steps it too.
//
// The monitor counter counts the monitor's refreshes, for the pages that pace what they draw on
// the screen (pop-up and drag waits, frame play at a clip's cadence): the GLX video-sync extension
// when the context offers it, otherwise a simulated clock at the configured monitor's refresh rate
// (50 a second for PAL, 59.94 for NTSC, 60 until the display sets it). It never follows a stepped
// frame clock, so a page's pace is not a test's stepping and the stepping is not the page's.
#pragma once

typedef struct _XDisplay Display;

namespace x11shim {

// The simulated monitor clock's rate (refreshes per second): 60 until the display sets the
// monitor's. A rate of 0 or below is refused (the old rate stays). Returns the rate in force.
double MonitorSetRate(double perSecond);
double MonitorRate();

// Probes the current GLX context once (call with a context current); later calls are cheap.
void RetraceProbe(Display* dpy);

// True when the real GLX video-sync extension answered the probe (the monitor counter is then
// the hardware's).
bool RetraceIsHardware();

// Sets the swap interval through GLX when the extension exists; otherwise it is only remembered.
// Returns the interval in force.
int RetraceSwapInterval(int frames);
// True when the context took the GLX swap interval: its swaps then wait for the refreshes
// themselves.
bool RetraceSwapsPaced();

// The monitor counter: GLX video sync, or the simulated monitor clock's tick count.
unsigned MonitorCount();
// Waits until the monitor counter modulo divisor equals remainder (a divisor of 1: the next
// refresh). Returns the counter after the wait.
unsigned MonitorWait(int divisor, int remainder);

// The retrace counter (video frames) and its rate, the frame clock's.
unsigned RetraceCount();
double RetraceRate();
// Waits until the retrace counter modulo divisor equals remainder (a divisor of 1: the next
// frame; on a stepped clock each frame waited for moves it one). Returns the counter after it.
unsigned RetraceWait(int divisor, int remainder);

} // namespace x11shim
