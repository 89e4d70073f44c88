// The keyer's two curve pages: the spill-curve canvas over its hue band and the matte-curve
// canvas, each drawing the record's own channel editor, and the markers sampled from the viewer.
#pragma once

#include <cstdint>

void KeyCurvesDraw();
void KeyMatteCurvesDraw();
void KeyCurvesPress();
void KeyMatteCurvesPress();
int KeyCurvesNotify(int reason);
int KeyMatteCurvesNotify(int reason);
// matte 0: the hue of the raw front under the pen; 1: the raw matte value.
void KeyCurvesPlot(int matte);
// The colour of the hue band at edge 0..6 of its six quads (edge 6 wraps to red), in 8 bits.
void KeyHueBandColour(int edge, uint8_t rgb[3]);
