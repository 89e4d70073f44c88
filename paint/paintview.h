// The paint canvas on the screen: its full redraw in a fixed order (the destination, then either
// the mask tinted in the mask colour or a second picture at half strength), the
// destination-with-mask picture that mask-draw painting starts from, the queue of reveal
// preparations, the canvas item's pick and hover handlers, and the paint cursor (brush circles
// or a cross-hair drawn by exclusive-or in the overlay planes, so that drawing it twice removes
// it and the picture beneath is never touched).
#pragma once

#include <GL/gl.h>

struct PaintBuffer;
struct PaintColour;
struct PaintContext;

// ---- Redraw and overlays (the paint window's GL context current) ----

extern struct PaintNumeric PaintCropLeftNumeric, PaintCropRightNumeric, PaintCropBottomNumeric,
    PaintCropTopNumeric;    // the crop box, image pixels
extern int gRedrawGraphics; // the geometry must be drawn again from the strokes

// One channel (1 red, 2 green, 4 blue) of buffer, times scale, into the alpha planes of draw
// over the zoomed canvas (tile -1) or a tile; the colour planes are left alone. Another channel
// is a contract violation.
void PaintWriteMaskInAlpha(PaintBuffer* buffer, int channel, float scale, GLenum draw, int tile,
                           int zoomed);
// Each canvas pixel becomes tint x mask x transparency + canvas x (1 - mask x transparency).
void PaintOverlayMask(PaintBuffer* mask, int channel, PaintColour tint, float transparency,
                      GLenum draw);
// base (when given) is drawn first; then show x strength + canvas x (1 - strength); the alpha
// planes are 1.0 again inside the canvas afterwards.
void PaintOverlayShow(PaintBuffer* base, GLenum draw, PaintBuffer* show, float strength, int tile);
// source with the mask tint over it into result, tile by tile through GL_BACK; GL_BACK is put
// back as it was (from a WIDE work buffer, or by setting the dab source up again without one).
void PaintMakeDestMaskBuffer(PaintBuffer* source, PaintBuffer* result, PaintBuffer* mask,
                             PaintColour tint);
void PaintDoRedrawCanvas();
// Draw function of the canvas item: the redraw, the crop box in the library menu, and the page's
// menu hooks.
void PaintRedrawCanvas();
// Post-display function outside the geometry menu: reads the canvas back and loads the dab
// source into GL_BACK.
void PaintSetupFrameBuffer();

// ---- Reveal preparation ----

// Prepares the reveal and mask buffers now from the context (tile -1: the whole canvas).
int PaintMakePrepare(int tile, const PaintContext* context);
// Marks a preparation as due (run by the next touch or hover of the canvas).
int PaintQueuePrepare();
// Runs a due preparation; 1 when one ran.
int PaintPrepareIfDirty(const PaintContext* context);
extern int PaintPrepareDirty;

// ---- Canvas pick ----

void PaintCanvas();
int PaintCanvasNotify(int reason); // hover (0) runs PaintCanvasGhost
void PaintCanvasGhost();
int p_menuGhostOffCanvas(int notify);
void p_paintRasterPick(const PaintContext* context);
void p_paintGeometryPick();
void p_dragCropBox();
// The tools of modules beside the page (null while absent: the touch says "not available").
extern void (*PaintFillAtPointerHook)();
extern void (*PaintAutoPaintHook)();
// Fills the two entries above with the page's own tools (the page's start-up calls it): the fill
// at the pointer into the destination (the mask in mask-draw mode) with its undo copy, the canvas
// shown again afterwards; and the auto paint with the current settings, the reveal prepared first
// when due.
void PaintInstallCanvasTools();
extern PaintColour PaintAutoMaskColour[2]; // the auto mask's two colours
extern int PaintAutoGainNumericValue;      // softness percent of the auto mask (100 at load)
// Builds the mask from the luma of the colour source between the two colours' lumas (the
// negative when the second is the darker); 0 when no work buffer could be had.
int PaintAutoMask();

// ---- Paint cursor ----

extern int PaintCursor; // 1 while a cursor is drawn in the overlay
void PaintCursorFunction();
void DrawPaintCursor();
void RemovePaintCursor();
void p_setCursorColour();
void p_drawCrossHair(int x, int y);
void p_drawBrushCircles(int x, int y, float radius);
// Where the cursor was last drawn (screen pixels).
void PaintCursorPosition(int* x, int* y);
// The circles p_drawBrushCircles draws at (x, y): count (1 or 2) and the second's centre.
int PaintCursorCircles(int x, int y, float* x2, float* y2);
