// The grid, guide and fill settings of the paint page and the fill tool: the grid and guide
// actions with the overlay redraw, the fill kind with its default range and softness, the
// boundary colour between RGB and YUV and picked from the picture, the fill at a point in RGB,
// in YUV or on the mask with its undo copy and modified flag, and the two copies between a
// WIDE and a FRAME buffer.
#pragma once

#include "paint/paintstate.h"

#include <cstdint>

struct PaintBuffer;

extern int PaintBoundaryFill; // 0 seed fill, 1 boundary fill
extern int FillPickBoundary;  // 1: the next canvas press ends boundary-colour picking
extern PaintNumeric paintGridXResNumeric, paintGridYResNumeric;

// Clears the overlay over the view and draws the guides (index 1) and the grid (index 3);
// nothing in the library menu.
void p_redrawGridAndGuides();
// The grid and guides drawn again over what the overlay holds (nothing cleared, the cursor left
// alone), so that the overlay's shape stays as it was: the page's display calls it once.
void p_drawGridAndGuides();
void PaintGuideTypeChanged(); // the "PaintGuideType" post action
void PaintGridLockType();     // the "PaintGridLockType" post action: the grid on unless lock 0
// Applies the typed grid resolutions; the grid stays shown while typing (phases other than 2
// and 3) and is shown afterwards only with a lock type.
void PaintGridRes(int16_t phase);

// The boundary colour from the picture at image pixel (x, y) (the mask in mask-draw mode, else
// the destination): R, G, B, or Y, U, V in the "yuv" fill colour space. Nothing outside.
void PaintPickBoundaryAt(int x, int y);
void p_pickBoundaryColour(); // at the pen
// Fill kind defaults: boundary range 2 (32 at 12 bits), softness 0, minimum 0; seed range 50
// (800), softness 100, minimum 1.
void PaintSetBoundaryFill();
// With boundary fill, converts the boundary colour into the new colour space (clamped to the
// numerics); always hands the space to the selected strokes.
void PaintUpdateFillColourSpace();

// Frame-sized part of a WIDE buffer into a FRAME buffer, and back; nothing for other types.
void p_bufcpyWideToFrame(PaintBuffer* frame, PaintBuffer* wide);
void p_bufcpyFrameToWide(PaintBuffer* wide, PaintBuffer* frame);

// The fill at image pixel (x, y) with the current settings, into destination (or the mask in
// mask-draw mode), with its undo copy and modified flag: a PaintFillResult (paintfill.h).
int PaintFillAt(PaintBuffer* source, PaintBuffer* destination, int x, int y);
// The fill tool on a canvas press (canvas mode 4): boundary picking, grid snap, reveal of the
// whole frame, the fill, the reveal again with the restored settings.
void p_fillAtPointer(PaintBuffer* source, PaintBuffer* destination);
