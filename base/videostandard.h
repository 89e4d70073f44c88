// The configured video standard and field dominance. The video module sets them from its
// configuration keywords and menu; the pixel-format helpers read them for field parity. They
// live here, below the video module, so that the display layer links without it.
#pragma once

enum {
    VIDEO_STANDARD_PAL = 0,  // 720 x 576, 25 frames a second
    VIDEO_STANDARD_NTSC = 1, // 720 x 486, 30 frames a second
};

extern int VideoStandard;       // VIDEO_STANDARD_NTSC at program start
extern int VideoFieldDominance; // 0: field 1 dominant (start value), 1: field 2 dominant
