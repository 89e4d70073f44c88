// The strokes module's hook table, empty until start-up fills it.
#include "paint/paintstrokehooks.h"

// Forwards stroke counts to the hook table and reports strokes as available only when the draw,
// transform and box entries are all filled.
PaintStrokeHooks PaintStrokeHook = {};
PaintStroke* paintStrokes = nullptr;
PaintStroke* paintAutoStrokes = nullptr;
int geometryUndoBufferValid = 0;

int PaintCountStrokes(PaintStroke* list, int all) {
    return PaintStrokeHook.countStrokes ? PaintStrokeHook.countStrokes(list, all) : 0;
}

int PaintStrokesAvailable() {
    return PaintStrokeHook.drawStroke && PaintStrokeHook.getTrans && PaintStrokeHook.strokeBox;
}

void PaintFillRanges(int range, int softness, int* hard, int* soft) {
    if (range < 0) range = 0;
    // Range 10 with softness 25 gives 7.5 and 2.5, truncated to 7 and 2, so the sum can fall below
    // the range.
    const double s = softness / 100.0;
    *hard = int(range * (1.0 - s));
    *soft = int(range * s);
}
