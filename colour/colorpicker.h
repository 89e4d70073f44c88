// The colour picker every colour item opens: one colour is picked at a time; the item's action
// hears of the pick through its phase callback, the picked colour reaches the item's variable on
// an end, an update or a change made inside the picker, and an abort leaves the variable as it was.
#pragma once

#include <cstdint>

struct MenuFunctionRecord;

// A colour item's variable: four channels at the program's depth, in memory order. The older
// two-word form (red << 16 | green, blue << 16 | alpha) exists only at ColorPickerGetColor and
// ColorPickerSetColor, built by shifts so it does not depend on byte order.
struct ColorPickerColour {
    uint16_t r, g, b, a;
};
static_assert(sizeof(ColorPickerColour) == 8, "two words, as every colour item reads them");

// Phases with which the picker calls the colour's callback.
enum ColorPickerPhase {
    COLOR_PICKER_OPENED = 0,  // picking starts
    COLOR_PICKER_ENDED = 1,   // picking ends; the colour is stored
    COLOR_PICKER_UPDATED = 2, // stored; picking continues (a button pressed in option mode)
    COLOR_PICKER_CHANGED = 3, // changed inside the picker; stored; picking continues
};

// The callback gets (phase, kind); kind is what ColorPickerEnd was given (0 otherwise).
using ColorPickerCallback = void (*)(int phase, int kind);

// Starts picking the colour at `colour`: sets *active, calls the callback with phase 0 (which may
// abort the pick at once). Any pick already open is ended first.
void ColorPickerInit(void* colour, int32_t* active, ColorPickerCallback callback);
// When a pick is open: stores the colour, clears the flag, calls the callback with (1, kind),
// forgets the pick and asks for a page redraw. Otherwise nothing.
void ColorPickerEnd(int ignored = 0, int kind = 0);
// When a pick is open: stores the colour, calls the callback with 2, redraws the bound items.
void ColorPickerUpdate();
// When a pick is open: clears the flag and forgets the pick without storing.
void ColorPickerAbort();
int ColorPickerGetActive();
void* ColorPickerGetAddress(); // null when idle
// The picker's colour as two words, and setting it from two words.
void ColorPickerGetColor(uint32_t out[2]);
void ColorPickerSetColor(uint32_t word1, uint32_t word2);
// Sets the picker's colour from inside the picker: stored at once, callback phase 3.
void ColorPickerChange(ColorPickerColour colour);
// The colour shown as "old" (the variable when the pick opened) and "new".
ColorPickerColour ColorPickerGetOld();
ColorPickerColour ColorPickerGetNew();
void ColorPickerUnInit();

// Hue (0-360), lightness and saturation (0-1) of a colour, and back (alpha kept).
void ColorPickerToHls(ColorPickerColour c, float* h, float* l, float* s);
ColorPickerColour ColorPickerFromHls(float h, float l, float s, uint16_t alpha);

// ---- The panel's widgets ------------------------------------------------------------------------

// The hue/saturation disc (hue the angle from the right, counter-clockwise; saturation the
// distance from the centre over the radius) and the lightness strip (bottom 0, top 1) of a
// viewport. A point outside the disc takes the rim. 1 when the point is inside the disc.
int ColorPickerDiscAt(int x, int y, int left, int right, int bottom, int top, float* hue,
                      float* saturation);
float ColorPickerStripAt(int y, int bottom, int top);
// Follow the pen (through the correction widgets' pointer reader) over the disc or the strip of
// the viewport; every change is a change made inside the picker (phase 3).
void ColorPickerDiscDrag(int left, int right, int bottom, int top);
void ColorPickerStripDrag(int bottom, int top);

// Where the sample item reads: the picture shown (its RGB buffer at the program's depth, its
// size) and the mapping of a window point to its pixel; by default the current viewer's.
struct ColorPickerSampleHooks {
    const void* (*buffer)(int* width, int* height);
    int (*toImage)(int x, int y, float* imageX, float* imageY); // 1 inside the picture
};
extern ColorPickerSampleHooks ColorPickerSample;
// The average colour of the pixels of the box (inclusive corners in any order, clamped to the
// picture; rows from the buffer's first); alpha the limit.
ColorPickerColour ColorPickerSampleArea(const void* buffer, int width, int height, int x0, int y0,
                                        int x1, int y1);
// The sample item's loop: waits for a press on the picture; a tap takes the pixel under it, a
// drag the average of the box it spans. The colour becomes the picker's (phase 3). 1 when a
// colour was taken; 0 when the press fell outside the picture.
int ColorPickerSampleLoop();

// The brush preview drawn under the swatches; paint fills these when it is there.
struct ColorPickerBrushHooks {
    void (*initBrush)(float size, float rate, float pressure);
    void (*uninitBrush)();
    void (*setPressure)(float pressure);
    void (*drawBrush)(void* target, int x, int y);
};
extern ColorPickerBrushHooks ColorPickerBrush;

// The picker's panel rows: R, G, B, A at the program's depth; H, L, S; old and new swatches;
// the disc and the strip, the sample item, the brush preview, OK, Cancel and the RGB/HLS switch.
extern MenuFunctionRecord ColorPickerMenuFunctions[];
