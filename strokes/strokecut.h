// Cuts into pastes: the whole frame, the even-sized box of a geometry cut, and the paste stroke
// a cut leaves on the page.
#pragma once

struct PaintStroke;
struct PasteRecord;

// Makes max - min + 1 even: max grows by one, unless it is the frame's last pixel; then min
// moves out by one when it lies beyond the origin, in by one when it is at the origin.
void p_evenCutBox(int* min, int* max, int origin, int last);
// The destination frame into a new paste (alpha: the inverted mask with mask mode 2, else
// opaque) with a paste stroke on it; null when there is no destination or no memory.
PasteRecord* PaintCutFrame();
// A paste stroke on the current paste (on a sequence's first frame), selected alone.
PaintStroke* PasteAddCutStroke(PaintStroke** list);
