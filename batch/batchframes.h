// The batch page's play of its inputs' pictures (the frame stepping on until the end or a pen
// press, the schematic's clip pictures following) and its timeline (a marker at the page's
// frame, dragged with the pen).
#pragma once

// The pen's x on the screen while the timeline is dragged (the pointer's by default).
extern int (*BatchPenX)();

// Steps the page's frame one at a time towards 1 (direction -1) or the last frame (1), the clip
// inputs' frames fetched and the viewer drawn at each, until the end or a pen press; the states
// are propagated afterwards. The press that started it is waited off first.
void BatchPlayFrames(int direction);

// The frame of a pen position over a timeline of the given left and width: 1 left of it, the
// last right of it, in proportion (truncated) inside.
int BatchTimeLineFrame(int x, int left, int width, int frames);
// The marker's left edge at the frame over a canvas of the given left and width.
int BatchTimeLineMarkerX(int left, int width, int frame, int frames);
// The timeline row's draw and action functions.
void BatchDrawTimeLine();
void BatchDragTimeLine();
