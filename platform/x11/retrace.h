// Swap control and the vertical-retrace counter. The GLX swap-control and video-sync extensions
// are used when the context offers them; otherwise a simulated retrace clock ticks at the rate of
// the monitor mode the video settings chose, so that waits for the next retrace pace the caller
// as that monitor would.
#pragma once

typedef struct _XDisplay Display;

namespace x11shim {

// The simulated clock's rate (retraces per second): 60 until the display sets the monitor's.
// A rate of 0 or below is refused (the old rate stays). Returns the rate in force.
double RetraceSetRate(double perSecond);
double RetraceRate();

// Probes the current GLX context once (call with a context current); later calls are cheap.
void RetraceProbe(Display* dpy);

// True when the real GLX video-sync extension answered the probe.
bool RetraceIsHardware();

// Sets the swap interval through GLX when the extension exists; otherwise it is only remembered.
// Returns the interval in force.
int RetraceSwapInterval(int frames);

// The retrace counter: GLX video sync, or the simulated clock's tick count.
unsigned RetraceCount();

// Waits until the counter modulo divisor equals remainder (a divisor of 1: the next retrace).
// Returns the counter after the wait.
unsigned RetraceWait(int divisor, int remainder);

} // namespace x11shim
