// The reveal palette: painting one stroke straight on a screen area that has no paint buffer
// behind it (the colour palette strip, the brush editor's image), the area itself being the
// picture. The reveal is made from the area (what the medium would leave there at full
// strength, mixed by the colour amount) and the normal stroke dispatch runs over it. Without
// the M key every area stroke paints solid colour.
#pragma once

#include "frame/rect.h"

#include <GL/gl.h>

#include <cstdint>

struct PaintContext;

constexpr int PAINT_KEY_M = 0x400; // keyboard status bit of the M key

// One pen stroke on the area (screen, inclusive; note the order of the arguments).
void PaintAreaNow(int16_t left, int16_t right, int16_t bottom, int16_t top);
// The settings an area stroke paints with: the medium only while M is held, mask off, no
// filter, both or show; the colour amount, paint colour and wash type of the page.
void PaintAreaContext(PaintContext* context);
// Writes into draw over the area what the medium would leave there, taken from read; 0 (nothing
// drawn) for a medium without an area reveal.
int PaintCreateRevealPalette(const Rect* area, const PaintContext* context, GLenum read,
                             GLenum draw);
