// The colour page's rows of the record's plain settings: negative, monochrome, the colour
// suppression sectors, the crop box, the matte inversion and the channel rewiring. They are not
// animated: a change applies to every frame, and undo takes it back.
#pragma once

#include "edit/keypad.h"

#include <cstdint>

extern int32_t ColourNegative, ColourMonochrome, ColourInvertMatte, ColourCropOn;
extern int32_t ColourSuppress; // CORR_SUPPRESS_* mask
extern NumericFloatRecord ColourCropX1, ColourCropY1, ColourCropX2, ColourCropY2;
// The source channel (0 red, 1 green, 2 blue) of each output channel.
extern NumericFloatRecord ColourRewire[3];

// The rows from the page's record (the crop rows limited to the frame).
void ColourPlainLoad();
// A switch pressed (negative, monochrome, suppression, crop, matte inversion): into the record.
void ColourPlainToggled();
// A crop or rewiring row edited on the keypad or by a drag: into the record.
void ColourPlainChanged(int phase);
// Reset group: the current group's values back to their defaults, their keys removed.
void ColourResetGroup();
