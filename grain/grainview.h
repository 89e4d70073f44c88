// What the two grain pages share on their viewers: the crop box made from a dragged rectangle,
// the channel display switches, drawing a buffer under those switches, and the rubber band of a
// drag in the viewer.
#pragma once

// A box from a drag's image corners (the corner with the smaller coordinates first): rounded
// inwards to whole pixels and clamped into the frame, grown about its centre to at least
// `least` x `least` (an odd difference puts the extra pixel on the far side), then moved back
// inside the frame. 0 and the box untouched when the drag lies wholly outside the frame.
int GrainCropFromDrag(float fx1, float fy1, float fx2, float fy2, int width, int height, int least,
                      int box[4]);

// The inclusive pixel area of a measurement drag: rounded inwards and clamped into the frame.
// 0 when the drag lies outside the frame or the area is under 2 pixels wide or high.
int GrainAreaFromDrag(float fx1, float fy1, float fx2, float fy2, int width, int height,
                      int area[4]);

// The channel display after the operator pressed one of its switches: `was` and `wasShow` the
// values before, `exclusive` and `show` the values the press left (changed in place). With
// exclusive on one channel only is shown (a pressed channel replaces the shown one; turning
// exclusive on keeps the first shown, or red when none); turning it off shows `defaults` again.
// Returns the channel that became current (0 red, 1 green, 2 blue) or -1 when none did.
int GrainChannelsPressed(int was, const int wasShow[3], int* exclusive, int show[3],
                         const int defaults[3]);

// A frame-sized buffer of the program depth drawn into the current viewer under the channel
// switches (one channel as grey when exclusive; else the hidden channels black), or a packed
// area of it (rows of the area's own width, padded to 4 bytes) at x1..x2 by y1..y2.
void GrainDrawBuffer(void* buffer, int width, int height, int exclusive, const int show[3]);
void GrainDrawArea(void* buffer, int x1, int y1, int x2, int y2, int exclusive,
                   const int show[3]);
// The black outline of an image box in the current viewer.
void GrainOutlineBox(int x1, int y1, int x2, int y2);

// The rubber band of a drag in the current viewer from the pen's press to its release (overlay
// colour `colour`, cursor 25 meanwhile): 1 with the image corners, the smaller first, when the
// box has a width and a height on the screen.
int GrainDragBox(int colour, float* fx1, float* fy1, float* fx2, float* fy2);
