// The video configuration keywords the program knows without a video board: "Standard PAL" or
// "Standard NTSC" (the standard the play rate, timecodes and field order follow) and
// "FieldDominance 1" or "2", and "HiRes" with the graphics monitor's mode (a rate word such as
// 50HZ, or a custom format's name and its refresh rate). The video module takes them over when it
// is built.
#pragma once

// The configuration handler: non-zero when it claimed the line. Any other standard or dominance
// is a fatal configuration error.
int VideoStandardConfig(const char* line);
