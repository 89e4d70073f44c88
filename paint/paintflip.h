// The flip book: a few painted frames around the current one played on the canvas while a key
// is held, ending on the current frame.
#pragma once

struct PaintBuffer;
struct PaintColour;
struct SwapIntervalRow;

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
// The swap interval of the next picture: entry *index of the display's cadence for rate in
// table (the play tables of the display's refresh), *index stepping on and back to the start at
// the pattern's end; 2 without a table.
int PaintFlipSwapInterval(const SwapIntervalRow* table, int rate, int* index);
// What the flip book sets the swap interval with (swapinterval; a test may watch it).
extern void (*PaintFlipSetSwapInterval)(int refreshes);
