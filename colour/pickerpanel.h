// The actions and drawers of the colour picker's panel widgets (the disc, the strip, the sample
// item and the brush preview), bound in the picker's menu rows.
#pragma once

void ColorPickerDiscAction();
void ColorPickerStripAction();
void ColorPickerSampleAction();
void ColorPickerDiscDraw();
void ColorPickerStripDraw();
void ColorPickerBrushDraw();
