// Drawing the current lasso over the current viewer (in the overlay, redrawn after the image) and
// the pen interaction that traces and edits shapes: a Control-press traces a new box or polygon,
// a press on a handle drags that point, a press on the outline moves the whole shape. Every call
// works on the current lasso CL; the interaction loops poll the pen until it is lifted.
#pragma once

#include "keyer/lasso.h"

// How the interaction reads the pen and maps positions: the pointer and the current viewer by
// default; tests script them.
struct LassoPointerHooks {
    int (*read)(int* wx, int* wy);     // pressed (> 0) and the window position
    int (*keyStatus)();                // keyboard modifiers (1: Control alone)
    int (*inside)(float wx, float wy); // within the viewer's viewport
    void (*toImage)(float wx, float wy, float* ix, float* iy);
    void (*toWindow)(float ix, float iy, float* wx, float* wy);
    void (*cursor)(int glyph);
    void (*mask)(); // limits drawing and clearing to the picture's region (the viewer's frame)
    // The pen while a press lasts, for the loops that follow it until it lifts: 0 from the lift
    // on, even when the pen is down again by then (that press is the next read's). Null: read.
    int (*held)(int* wx, int* wy);
};
extern LassoPointerHooks LassoPointer;
void LassoPointerDefaults();

// A handle is hit when the pointer is less than this many window pixels away in x and in y.
constexpr int LASSO_HANDLE_REACH = 12;

void LassoClear();
void LassoDraw(int clear);
// The current lasso's outline and handles into the overlay already selected (several lassos are
// drawn in one overlay pass, so its shape changes once).
void LassoDrawShape();
void GetWindowCoord(float x, float y, short* wx, short* wy);

int LassoHandle(LassoRecord* lasso);
int LassoHandleNew(LassoRecord* lasso);
int LassoHandleBox();
int LassoHandlePoly();
int LassoHandlePick(int x, int y);
int LassoOutlinePick();
void LassoMoveHandle(float* x, float* y);
void LassoOutlineTranslate();
int LassoBoxTrace();
int LassoPolyTrace();
int LassoPolyAddPoint();
