// The keyer's two curve pages: the spill-curve canvas over its hue band and the matte-curve
// canvas, each drawing the record's own channel editor, and the markers sampled from the viewer.
#pragma once

void KeyCurvesDraw();
void KeyMatteCurvesDraw();
void KeyCurvesPress();
void KeyMatteCurvesPress();
int KeyCurvesNotify(int reason);
int KeyMatteCurvesNotify(int reason);
// matte 0: the hue of the raw front under the pen; 1: the raw matte value.
void KeyCurvesPlot(int matte);
