// Rubber bands: a straight line, rectangle (square on request), circle or triangle that follows
// the pen as an outline on the canvas the operator sees until the pen settles it. Each call owns
// the pen until the shape is settled; outlines are drawn by inverting the screen's colours and
// erased by drawing them again, so the canvas is left exactly as it was. Results are screen
// pixels. Callers load a screen projection first (PaintScreen).
#pragma once

// One pen sample: pressed, position and movement since the previous sample.
struct PaintPenSample {
    int down;
    int x, y;
    int dx, dy;
};
// Where the shapes read the pen: the pointer by default (PointerRead); tests and replays put a
// source of their own here (null restores the pointer).
void PaintSetPenSource(int (*source)(PaintPenSample* sample));
int PaintReadPen(PaintPenSample* sample);

// constraint 0 free, 1 horizontal, 2 vertical, 3 along angle (degrees). mode 0: starts at the
// pen and follows while it is pressed; 1: starts at (x1, y1) and follows until it is pressed;
// other modes start at (x1, y1) and follow while it is pressed. When the pen ends below the
// display's bottom edge, y2 is the pen's y (the line was dropped below the canvas).
void p_getScreenLine(int* x1, int* y1, int* x2, int* y2, int constraint, float angle, int mode);
// From the pen at the call to the pen at release; square: height = width, towards the pen.
void p_getScreenRect(int* x1, int* y1, int* x2, int* y2, int square);
// Centre at the pen at the call, radius to the pen at release.
void p_getScreenCircle(int* cx, int* cy, int* px, int* py, int* radius);
// Free: a base that follows the pen, then the third corner; equilateral: a horizontal base and
// its apex at equilateral height. A click instead of a drag keeps following until a press.
void p_getScreenTri(int* x1, int* y1, int* x2, int* y2, int* x3, int* y3, int equilateral);
// One step of line following from the sample just read: erases A-B, moves B, draws A-B.
void p_getScreenLineStep(const PaintPenSample* pen, float ax, float ay, float* bx, float* by,
                         int constraint, float angle);
