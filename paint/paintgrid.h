// The paint page's grid and guides: the grid of vertical and horizontal lines over the frame that
// the pen can be locked to (nearest line, each axis within reach, or an intersection within
// reach), and the guides (the 10 % and 5 % safe frames and a short or long centre cross), drawn
// in the overlay planes. Main thread only; without a usable grid, snapping and drawing do nothing.
#pragma once

#include "frame/rect.h"

#include <cstdint>

enum PaintGridLock {
    PAINT_GRID_LOCK_NONE = 0,
    PAINT_GRID_LOCK_NEAREST = 1,      // both coordinates to the nearest line of each axis
    PAINT_GRID_LOCK_AXIS = 2,         // each axis to a line within reach
    PAINT_GRID_LOCK_INTERSECTION = 3, // both, only to an intersection within reach
};

struct PaintGridPoint {
    int16_t x, y;
};

struct PaintGrid {
    int on;
    PaintGridPoint* points; // entry k: the k-th vertical line's x and horizontal line's y
    int x_res, y_res;       // lines inside the frame
    int count;              // max(x_res, y_res) + 2
    int lock_type;
};

// Makes the grid for these resolutions (keeping on and lock type) with the lines of the current
// frame size; a resolution of 0 or less (or no memory) leaves no grid.
void PaintSetGridXYRes(int xRes, int yRes);
void PaintSetGridOn(int on);         // a 20 x 10 grid first when there is none
int PaintGetGridOn();                // 0 without a grid
void PaintSetGridLockType(int lock); // a 20 x 10 grid first when there is none
const PaintGrid* PaintGetGrid();     // null without a grid
void PaintFreeGrid();
// Snaps a point in units of 1 / scale screen pixel (4: the pen's quarter pixels) in place.
void PaintGetGridPoint(int16_t* x, int16_t* y, int scale);
// As above over a given display rectangle (the reach is 15 % of the spacing on it, at least 10
// screen pixels); PaintGetGridPoint passes the paint viewer's.
void PaintSnapToGrid(int16_t* x, int16_t* y, int scale, const Rect& display);

// Draws with the current GL colour: grid lines and guides over the paint viewer.
void PaintDisplayGrid();
void PaintDrawGrid();   // in the overlay, colour index 3
void PaintUndrawGrid(); // erased with index 0
void PaintSetGuideType(int type);
int PaintGetGuideType();
void PaintDisplayGuide();

// The segments the drawings consist of, in drawing order, as screen points (x1, y1, x2, y2),
// for the given display rectangle, canvas and viewer zoom; the number written (at most max).
struct PaintSegment {
    float x1, y1, x2, y2;
};
int PaintGuideSegments(int type, const Rect& display, float zoom, PaintSegment* out, int max);
int PaintGridSegments(const Rect& display, const Rect& canvas, PaintSegment* out, int max);
