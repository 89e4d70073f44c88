// The flip book: a few painted frames around the current one played on the canvas while a key
// is held, ending on the current frame.
#pragma once

struct PaintBuffer;
struct PaintColour;

constexpr int PAINT_FLIP_MAX = 4;

// Plays frames around current (1-based; range by flip type 0 around, 1 after, 2 before, n frames
// each way, clipped to the clip) from pictures[0..] (the buffer after the last picture is the
// mask scratch in mask draw). keyHeld is asked once a pass: playback ends when it answers 0 on
// the current frame. n above 4 does nothing. Returns the number of frames played.
int PaintFlipBook(int current, int n, int (*keyHeld)(), PaintColour maskColour, int maskFromClip,
                  int flipType, PaintBuffer** pictures);
// The "f" (n 2) and "F" (n 4) key: the temporary buffers taken and given back around it; 0 when
// too few could be had (nothing done).
int PaintFlipBookKey(int n, int (*keyHeld)());
