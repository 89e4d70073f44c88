// The paint page module: its start-up and exit initialisers, the operations bound to the buttons
// that enter and leave the page (select, same, the clip-mode chooser, end in four variants), the
// frame numerics, stepping, play and scrub along the time-line strip, the page's keys, and the
// brush preview the colour picker draws under its swatches.
#pragma once

struct MenuFunctionRecord;
struct ViewingRecord;

extern ViewingRecord* PaintViewer; // the paint canvas's viewer, opened at frame size
extern int PaintFirstStart;        // 1 until the first page start
extern int PaintSavedPressureCorrection;

// Start-up and exit (the page-module steps).
void PaintInit();
void PaintUnInit();

// Enters the page on the clips already in their roles (after a selection): the buffer roster,
// the clip mode's frames, the first load and the canvas.
void PaintStart();
// Leaves the page by end variant (0 end, 1 discard, 2 keep one frame, 3 leave); 0 when a
// confirmation was refused (the page stays up).
int PaintEndVariant(int variant);
// After the clip-mode item changed: the next selection starts afresh when the roles differ.
void PaintClipSelectChange();
// The frames numeric was edited (phase as the numeric editor gives it).
void PaintFramesChanged(int phase);
// Play to frame 1 (direction -1) or to the last frame (+1), stopped by a pen press; the frame
// shown during play is the destination only, the full load runs once at the end.
void PaintPlay(int direction);
// Scrub: the frame follows the pen along a strip from left over width.
void PaintScrub(int left, int width);
// The page's keys: characters ("z" undo, "h" cursor on/off, "t" transparency) and key codes
// (arrows step, Home and End go to the ends).
int p_paintKeyInput(int c, int a, int b, int d);
void p_paintKeyEvent(int key);
// What an error's recovery does to a page it interrupted: the brush loop's settings are put back.
void PaintErrorReset();

// The canvas back at frame size (no WIDE buffers).
void PaintClearWideScreen();

// The colour picker's brush preview.
void PaintColorPickerInitBrush(float size, float rate, float pressure);
void PaintColorPickerUninitBrush();
void PaintColorPickerSetPressure(float pressure);
void PaintColorPickerDrawBrush(void* target, int x, int y);

MenuFunctionRecord* PaintMenuFunctions();
