// The configured video standard and field dominance, kept in the base so that everything above
// it (the clock, the pixel formats, the display layer) links without the video module.
#include "base/videostandard.h"

int VideoStandard = VIDEO_STANDARD_NTSC;
int VideoFieldDominance = 0;
