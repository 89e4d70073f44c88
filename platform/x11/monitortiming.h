// The monitor's timing through the window system: the mode of the screen's first lit output set
// to a size and refresh rate (RandR 1.2), the mode made when the server has none of that timing.
#pragma once

#include <X11/Xlib.h>

namespace x11shim {

enum MonitorTimingResult {
    MONITOR_TIMING_SET = 0,
    MONITOR_TIMING_UNCHANGEABLE = 1, // no RandR 1.2, no lit output, or a size the screen lacks
    MONITOR_TIMING_REFUSED = -1,     // the server refused the mode it offers
};

// width and height 0 keep the output's size. hz: refreshes a second.
MonitorTimingResult MonitorSetTiming(Display* display, int width, int height, double hz);

// The refresh rate of the output's mode now, 0 when the server says none.
double MonitorTimingRate(Display* display, int* width = nullptr, int* height = nullptr);

} // namespace x11shim
