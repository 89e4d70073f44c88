// Pointer flows for painting. A stroke painter calls PointerFlowFunction again and again and
// draws one dab after each call that reports the pen down; a call that reports the pen up ends
// the stroke. The flow is the live pen (PointerFlowPaint: samples evenly spaced along the pen's
// path) or a synthetic flow along a line (integer lines in quarter pixels, float lines), or the
// replay of a circle; every synthetic flow puts the live pen back itself when it runs out, so a
// painter's loop always ends with the live pen in place. Every flow leaves its sample in the
// pointer globals (display/pointer.h).
//
// Also here: the raster shapes (line and polyline, rectangle, triangle, circle) painted one
// side a stroke, and PaintSaveBuffers, which ends a period of painting by taking the undo copies
// and reading the canvas back into the paint buffers.
#pragma once

#include <cstdint>

struct PaintContext;
struct Rect;

using PaintFlowFunction = int (*)();
extern PaintFlowFunction PointerFlowFunction; // PointerFlowPaint except while a synthetic flow runs

extern float CumulativeX, CumulativeY; // position along a line (quarter pixels or pixels)
extern float IncX, IncY;               // step per sample
extern int16_t Samples;                // samples still to deliver
extern int16_t SampleLines;            // columns still to deliver (auto flows)
extern float FloatLinePressure;        // pressure of every synthetic sample, 0..1
extern int SaveBuffersMaskMode;        // mask mode of the stroke on the screen

// The live pen: the display's evenly spaced flow, grid lock, and with exactly Alt and S held
// the brush pressure value instead of the pen's. Returns PointerPressureOn.
int PointerFlowPaint();
// The grid lock of the pen position (float in quarter pixels, integer in pixels), while a lock
// type is set.
void p_snapPointerToGrid();
int PointerFlowLine();
int PointerFlowLineFloat();
// A line of pressure 0..50 (pen units; clamped): nothing when it has no samples.
void PaintLineOnCanvas(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int pressure);
int PaintLineOnCanvasFloat(float x1, float y1, float x2, float y2, int pressure);

// Quarter pixels: trunc(v x 4 + 0.001); back: floor to the quarter pixel.
void p_floatToQuarter(float x, float y, int16_t* qx, int16_t* qy);
void p_quarterToFloat(int16_t qx, int16_t qy, float* x, float* y);

// The raster shapes, by PaintCanvasGeomMode 0 line, 1 rectangle, 2 circle, 3 triangle, 4 none.
void p_paintLineShape();
void p_paintRectShape();
void p_paintCircleShape();
void p_paintTriangleShape();
void p_paintNoShape();
// The sides without the rubber band (for the shapes above, replays and tests): each side is a
// stroke of its own; the circle one stroke through the replay of at most 128 stored samples at a
// time, a chord longer than the store split across strokes.
void p_paintRectSides(int x1, int y1, int x2, int y2, int square, int pressure);
void p_paintTriangleSides(int x1, int y1, int x2, int y2, int x3, int y3, int pressure);
void p_paintCircleStrokes(int cx, int cy, int radius, int pressure);
constexpr int PAINT_CIRCLE_STORE = 130;

// Where the shapes send each stroke (PaintCanvasStroke over the zoomed canvas unless replaced).
extern void (*PaintShapeStroke)(const PaintContext* context, const Rect* canvas);

// Takes the undo copies and reads the modified screen back into the destination and mask
// buffers; nothing when the screen is not modified, and once only: it clears ScreenModified.
void PaintSaveBuffers();
