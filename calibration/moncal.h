// The display's gamma correction. A gamma, gain and offset per channel (or a lookup-table
// file, or a saved monitor calibration file) become the display's six gamma ramps; they are
// loaded into the display during start-up, and the map the display had before the program
// started is put back when it ends, also on the fatal-error path.
//
// Forward ramp of a channel with gamma g, gain k (percent) and offset o (8-bit code values),
// s = 100 / k:
//     forward[i] = 255 ((i / s - o) / (255 - o))^(1/g)        (0 when the base is negative)
//     inverse[i] = s ((i / 255)^g (255 - o) + o)
// both clamped to 0..255 and truncated; gamma 1, gain 100 and offset 0 give the identity.
//
// Configuration keywords: "Gamma <number | name.lut | name.monitor>", "MoncalDevice <device>
// <port>" (a port of the table, /dev/ttyS0 to /dev/ttyS3 by default, or the path of any
// character device) and "Moncal <directory> <extension>" for the calibration files.
#pragma once

#include "base/config.h"

#include <cstdint>

// A value the numeric editor works on (its first four words are the keypad's float record).
struct MoncalValue {
    float value;
    float minimum;
    float maximum;
    float increment;
    int32_t spare;
};
static_assert(sizeof(MoncalValue) == 20, "five words");

// Red, green and blue, and the group's proportional-scaling switch.
struct MoncalGroup {
    MoncalValue channel[3];
    int32_t propScaling;
};

enum { MONCAL_GAMMA = 0, MONCAL_GAIN = 1, MONCAL_OFFSET = 2 };
extern MoncalGroup MoncalGroups[3];         // live: gamma, gain (percent), offset
extern const MoncalGroup MoncalDefaults[3]; // what the resets copy back

constexpr int MONCAL_TEXT_SIZE = 1024;
extern char MoncalGammaText[MONCAL_TEXT_SIZE]; // "1.0" until the "Gamma" keyword
extern char MoncalDirectory[MONCAL_TEXT_SIZE]; // "~/monitor"
extern char MoncalExtension[MONCAL_TEXT_SIZE]; // "monitor"

enum { MONCAL_NONE = 0, MONCAL_DTP92 = 1, MONCAL_BARCO = 2, MONCAL_DEVICES = 3 };
extern const char* const MoncalDeviceNames[MONCAL_DEVICES]; // "None", "X-Rite DTP92", ...
constexpr int MONCAL_PORTS = 4;
extern char MoncalPortNames[MONCAL_PORTS][MONCAL_TEXT_SIZE]; // the port table
extern int32_t MoncalDevice;                                 // current device
extern int32_t MoncalAvailableDevice;                        // devices configured
extern int32_t MoncalMode; // 0 automatic (a device measures), 1 manual
// The serial device each configured device is on (a port of the table or a device path).
extern char MoncalDevicePort[MONCAL_DEVICES][MONCAL_TEXT_SIZE];
extern char MoncalDeviceText[80];

constexpr int MONCAL_CIE_POINTS = 471;
extern float MoncalCIEx[MONCAL_CIE_POINTS], MoncalCIEy[MONCAL_CIE_POINTS];
extern const char MoncalCIEFile[]; // "/bin/res/CIExy.res", under the installation

extern const FlexCommand MoncalConfigCommands[];
int MoncalConfig(const char* line);
void MoncalSetGamma();
void MoncalDefine();
void MoncalPath();

// The six ramps from nine values: the three gammas, gains and offsets. Nothing is loaded.
void MoncalBuildRamps(float gammaR, float gammaG, float gammaB, float gainR, float gainG,
                      float gainB, float offsetR, float offsetG, float offsetB);
void MoncalApplyValues();
// The forward ramps loaded into the display's gamma map, which applies them to everything on
// the screen; the program's own colours stay as they are. MoncalRampsText then says where they
// went: the server's ramps (RandR or XF86VidMode), or a copy in memory that nothing shows.
void MoncalLoadRamps();
extern char MoncalRampsText[32];
// Fills the ramps from a LUT file of one or three tables of 256 entries (errors 650 to 654).
void MoncalLoadLut(const char* name);

void MoncalPrePreInit(); // the ramps from the gamma text (error 808 for a bad one)
void MoncalPreInit();    // the display's own map kept, the ramps loaded
void MoncalInit();       // chromaticity table, the page's viewer, manual mode without a device
void MoncalUnInit();     // the display's own map put back
extern struct ViewingRecord* MoncalViewer;
// Makes the calibration directory when it is missing (a fresh installation has none).
void MoncalMakeDirectory(); // the calibration page's viewer
