// The monitor calibration page ("MoncalMenu", Main -> System -> Monitor): automatic
// calibration with a probe on a serial port (the DTP92 colorimeter or the Barco monitor's
// sensor) or manual gamma, gain and offset per channel; test patterns, a reference frame, the
// gamma curves and the chromaticity diagram of the measured primaries; measurement of the white
// point and its temperature; the Barco monitor's colour temperature; calibration files. Every
// change of gamma, gain or offset rebuilds the display's ramps and loads them at once.
#pragma once

#include "calibration/moncal.h"
#include "menu/menu.h"

class DTP92;
class Monitor;
class BarcoMonitor;

enum { MONCAL_R = 0, MONCAL_G = 1, MONCAL_B = 2, MONCAL_W = 3 };
extern float MoncalMeasured[4][3]; // x, y, Y of red, green, blue and white
extern float MoncalMeasuredX, MoncalMeasuredY, MoncalMeasuredZ, MoncalMeasuredx, MoncalMeasuredy;
extern float MoncalCCT;
extern char MoncalTempString[12];
extern MoncalValue MoncalTemperature, MoncalPreviousTemperature; // kelvin, 4000..10000
extern int MoncalCalibrated;        // the Barco monitor's calibration matches its temperature
extern float MoncalFileTemperature; // 0 until a temperature was obtained
extern char MoncalFileName[1024];
extern int32_t MoncalViewingMode, MoncalSubMenuMode, MoncalGraphics;
extern uint32_t MoncalColor[2]; // flat field: red << 16 | green, blue << 16 | alpha

extern MenuFunctionRecord MoncalMenuFunctions[];

// Rebuilds the ramps from the live values and loads them into the display's gamma map.
void MoncalApply();
// The temperature sent to the Barco monitor (rounded to 100 K), as a typed value does.
void MoncalSendTemperature();
// At start-up: the Barco monitor set to the temperature for the file; 0 when it cannot be.
int MoncalStartupWhitePoint();
// The device objects for the current device, and their end.
bool MoncalCreateDevices();
void MoncalDestroyDevices();
DTP92* MoncalColorimeter();
BarcoMonitor* MoncalBarco();

void MoncalPageDisplay(); // the viewer item's drawing, by viewing mode
void MoncalViewerFrame(); // the viewer's display function: the reference frame
void MoncalCurvesDraw();
void MoncalCIExyDraw();
