// The display gamma ramps: the forward ramps, which are loaded into the display's gamma map, and
// their inverses, which map a wanted displayed value back to the code value that shows it. The
// map applies the forward ramps to the whole picture; the program draws its menus, cursors and
// icons in their own colours, so that one gamma shows everywhere. 256 entries of 0-255 each; they
// hold the identity until monitor calibration or the display's own map fills them.
#pragma once

#include <cstdint>

constexpr int GRAPHICS_GAMMA_ENTRIES = 256;

extern uint16_t GraphicsGammaRampR[GRAPHICS_GAMMA_ENTRIES];
extern uint16_t GraphicsGammaRampG[GRAPHICS_GAMMA_ENTRIES];
extern uint16_t GraphicsGammaRampB[GRAPHICS_GAMMA_ENTRIES];
extern uint16_t GraphicsGammaRampInverseR[GRAPHICS_GAMMA_ENTRIES];
extern uint16_t GraphicsGammaRampInverseG[GRAPHICS_GAMMA_ENTRIES];
extern uint16_t GraphicsGammaRampInverseB[GRAPHICS_GAMMA_ENTRIES];

// Set by whoever fills the six ramps from a calibration before the display opens (monitor
// calibration); GraphicsGammaInit then keeps them instead of reading the display's map.
extern int GraphicsGammaRampsCalibrated;

// The inverse of one forward ramp: entry v is the input whose forward value comes closest to v,
// the lowest such input on a tie.
void GraphicsGammaRampInvert(const uint16_t forward[GRAPHICS_GAMMA_ENTRIES],
                             uint16_t inverse[GRAPHICS_GAMMA_ENTRIES]);
// Recomputes the three inverse ramps from the forward ones.
void GraphicsGammaRampsInvert();

// Takes the forward ramps from the gamma map the display has loaded now, as 8-bit values at the
// 256 inputs, and recomputes the inverses. Returns 0, leaving the ramps as they were, when the
// display is not open or has no map to read back (a channel that shows every input alike, as
// the all-zero map of a server without gamma hardware, counts as none).
int GraphicsGammaRampsFromDisplay();

// Start-up, once the X display is open and before the menu files are read: unless calibration
// has filled the ramps, takes them from the display's map.
void GraphicsGammaInit();
