// The grain-synthesis page's value editing without a display: the nine grain sliders (gain,
// radius x and radius y per channel) and the f-stop in the keypad's phases, with proportional
// editing of the other two channels from their values at the start of a drag; the preview
// swatches behind the sliders, rebuilt plane by plane only where a parameter they show changed;
// and the stock choice, which rebuilds the swatches only between colour and monochrome.
#pragma once

#include <cstdint>

#include "edit/keypad.h"

struct ReGrainNode;

// The slider records: red, green, blue gain; red, green, blue radius x; the same for y; f-stop.
extern NumericFloatRecord regrainValues[10];
// Proportional gain, radius x and radius y: a dragged channel scales the other two.
extern int32_t regrainProp[3];

// The swatch images: 35 x 160 pixels of three 8-bit planes (one per channel), rows 108 bytes
// apart: the noise, the gain, radius-x and radius-y strips, and the grain display.
constexpr int GRAIN_SWATCH_WIDTH = 35, GRAIN_SWATCH_HEIGHT = 160, GRAIN_SWATCH_STRIDE = 108;
enum ReGrainSwatchImage {
    SWATCH_NOISE = 0,
    SWATCH_GAIN = 1,
    SWATCH_RADIUS_X = 2,
    SWATCH_RADIUS_Y = 3,
    SWATCH_DISPLAY = 4,
};
extern unsigned char regrainSwatch[5][GRAIN_SWATCH_HEIGHT * GRAIN_SWATCH_STRIDE];
// Planes built since start-up (the noise planes not counted): what the tests watch.
extern long regrainSwatchPlanesBuilt;

// Every swatch plane from the node's parameters and seeds; with colour 0 the three noise planes
// are one (the red seed), so monochrome strips differ only by the channels' own parameters.
void ReGrainBuildSwatches(ReGrainNode* node, int colour);
// One strip plane (SWATCH_GAIN ... SWATCH_DISPLAY) of channel c from the node's parameters.
void ReGrainBuildSwatchPlane(ReGrainNode* node, int image, int c);

// The records take the node's values (min, max, increment and the value, rounded to the
// increment); 1 when the record of slider i changed (redrawn unless mode < 0).
void ReGrainBindSliders(ReGrainNode* node);
int ReGrainSyncSlider(ReGrainNode* node, int i, int mode);
void ReGrainSyncSliders(ReGrainNode* node, int mode);

// Slider i (0-8, or 9 the f-stop) in a keypad phase. A drag moves only values; its end (or a
// value typed or stepped on the keypad) rebuilds the swatch planes that show the changed
// parameter and returns 1: the caller renders. Returns 0 otherwise.
int ReGrainSliderAction(ReGrainNode* node, int i, int phase);

// A stock chosen (0-6, or the custom curves 7 and 8): the swatches rebuilt only when the grain
// turns monochrome or colour. Returns 1 when they were.
int ReGrainSetStock(ReGrainNode* node, int stock);
