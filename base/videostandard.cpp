// The configured video standard, field dominance and monitor rate, kept in the base so that
// everything above it (the clock, the pixel formats, the display layer) links without the video
// module.
#include "base/videostandard.h"

int VideoStandard = VIDEO_STANDARD_NTSC;
int VideoFieldDominance = 0;
int VideoHiresRate = -1;
int VideoHiresRateCustomHz = 60;

int VideoMonitorMode() {
    if (VideoHiresRate >= 0 && VideoHiresRate <= 9) return VideoHiresRate;
    return VideoStandard == VIDEO_STANDARD_PAL ? 3 : 1;
}

double VideoMonitorModeRate(int mode, int customHz) {
    // By mode: the monitor's refreshes, the "F" modes locked to the video frame rate.
    static const double rates[9] = {60.0, 60.0 / 1.001, 30.0 / 1.001, 50.0, 50.0,
                                    25.0, 72.0,         76.0,         100.0};
    if (mode >= 0 && mode < 9) return rates[mode];
    return customHz > 0 ? double(customHz) : 60.0;
}

double VideoMonitorRate() {
    return VideoMonitorModeRate(VideoMonitorMode(), VideoHiresRateCustomHz);
}
