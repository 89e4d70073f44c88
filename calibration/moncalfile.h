// Monitor calibration files: the device that made the calibration, gamma, gain and offset per
// channel, the measured chromaticities of white and the three primaries, and the colour
// temperature, as token text in the calibration directory (the "Moncal" keyword: "~/monitor"
// and "monitor" by default). Saved, loaded and removed from the calibration page; a "Gamma"
// keyword naming a ".monitor" file loads one at start-up.
#pragma once

#include <cstdio>
#include <string>

// The file's text for the values now held.
std::string MoncalFileText();
// Reads a file's words into the live values, the measured values and the temperature for
// the file, and the first word after "Device" into device (80 bytes): 1, or 0 at the first
// entry that is not what it should be (what was read before stays).
int MoncalReadWords(FILE* f, char* device);

void MoncalSaveFile(const char* name);   // the save record's handler
void MoncalLoadFile(const char* name);   // the load record's handler
void MoncalRemoveFile(const char* name); // the remove record's handler
// From start-up, with the gamma text: error 805 for a bad file or one made by another device.
void MoncalLoadStartupFile(const char* name);
