// The configured video standard, field dominance and graphics-monitor rate. The video module sets
// them from its configuration keywords and menu; the pixel-format helpers read them for field
// parity, and the display's retrace clock and the player count at the monitor rate. They live
// here, below the video module, so that the display layer links without it.
#pragma once

enum {
    VIDEO_STANDARD_PAL = 0,  // 720 x 576, 25 frames a second
    VIDEO_STANDARD_NTSC = 1, // 720 x 486, 30 frames a second
};

extern int VideoStandard;       // VIDEO_STANDARD_NTSC at program start
extern int VideoFieldDominance; // 0: field 1 dominant (start value), 1: field 2 dominant

// The graphics monitor's mode: 0 "60HZ", 1 "60HZF", 2 "30HZF", 3 "50HZ", 4 "50HZF", 5 "25HZF",
// 6 "72HZ", 7 "76HZ", 8 "100HZF", 9 a custom format refreshing VideoHiresRateCustomHz times a
// second; -1 (the start value) when no HiRes line chose one: the standard's own then.
extern int VideoHiresRate;
extern int VideoHiresRateCustomHz; // 60 at program start

// The mode in force: VideoHiresRate, or for -1 the standard's: 50HZ for PAL, 60HZF (59.94 Hz,
// locked to the NTSC frame rate of 29.97) for NTSC.
int VideoMonitorMode();
// Refreshes a second of the monitor in a mode (the custom mode's at customHz, 60 without one),
// and in the mode in force.
double VideoMonitorModeRate(int mode, int customHz);
double VideoMonitorRate();
