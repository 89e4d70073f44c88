// The solid reveal mixed with the destination, made in memory on the processors instead of by a
// blended frame-sized draw and a read back on the canvas: the GL's own blend of every byte value
// is measured on a few pixels of the tile first, so the reveal holds exactly what the GL would
// have given, and the tile then receives the reveal in one draw.
#pragma once

#include "paint/paintbuf.h"
#include "paint/paintstate.h"

#include <GL/gl.h>

// The GL state of the reveal's mix, for the draw that follows into the current draw buffer: the
// fraction into alpha (where the scissor lets it), then a blend of the draw over what is there
// by that alpha, the colour channels only.
void PaintBlendUnderFraction(float fraction);

// Makes tile's reveal for the solid medium at c's brush colour (below 100) from destination d
// into r and onto the tile of buffer, as the clear, the blended draw of d and the read back
// give; 0 (nothing changed) where that cannot be matched: other than 8-bit four-channel
// buffers, a colour buffer deeper than 8 bits, a tile whose draw is not exactly its canvas, or
// a GL whose blend is not per channel.
int PaintSolidRevealInMemory(int tile, const PaintContext* c, PaintBuffer* d, PaintBuffer* r,
                             GLenum buffer);

// One preparation's tiles: the GL's blend is measured once for all of them (the colour, the
// fraction and the buffer stay the same between Begin and End). With drawLater, the tiles are
// not drawn: the caller draws the whole reveal over every tile's canvas afterwards.
void PaintRevealMemoryBegin(bool drawLater);
void PaintRevealMemoryEnd();

// Whether the preparation may make reveals in memory (on unless switched off; for tests and the
// benchmark that compare both ways). Gives what it was.
int PaintRevealInMemory(int on);
// Tiles made in memory since the program started.
long PaintRevealMemoryTiles();
