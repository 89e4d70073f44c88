// Canvases and canvas transfers: the screen rectangles the paint engine calls canvases (the
// zoomed-and-panned area of the image, the image centred at zoom 1, a screen tile), the
// transfers between paint buffers and the canvas's GL colour buffers (whole canvases, verbatim
// rectangles at zoom 1, pixel copies, single pixels, reads into a caller's memory), the
// brush-area operations the stroke painters run on every dab, and the flip book's frame range.
//
// GL buffers are named GL_FRONT (what the operator sees) and GL_BACK (dab sources, buffers being
// prepared); paintsurface.h maps them onto the canvas in use. A tile is a screen tile number or
// TILE_DUMMY (-1) for the whole current viewer; zoomed chooses the zoomed-and-panned canvas
// (non-zero) or the centred one (0). Buffers are CLR_FMT_RGBA at the program depth unless said.
// Refusals (a tile outside the tiling, no viewer, unequal zooms, a rectangle that does not fit
// the buffer) return 0 or null and move no pixel.
#pragma once

#include "frame/framehead.h"
#include "paint/paintstate.h"

#include <GL/gl.h>

struct PaintBuffer;
struct PaintContext;

// ---- Canvases (module rectangles, valid until the next call of the same operation) ----

// The tile's viewport for a tile; else the ZP canvas when zoomed, the centred canvas otherwise.
// Null for a tile outside the tiling.
const Rect* PaintGetCanvas(int tile, int zoomed);
const Rect* PaintGetZPCanvas(); // empty (0, 0, -1, -1) without a viewer
int PaintGetZPCanvasWidth();
int PaintGetZPCanvasHeight();
const Rect* PaintGetCenteredCanvas();
void p_getImageCenter(float* x, float* y);
const Rect* PaintGetTileCanvas(int tile);
// A tile's rectangle in image coordinates; for TILE_DUMMY the visible part of the image.
const Rect* PaintGetWindow(int tile);
Rect PaintGetDisplay();
void PaintSetDisplay(const Rect* display);
int PaintInZPCanvas(int x, int y);
void PaintSetCursorEnable(int flag);
int PaintGetCursorEnable();

// ---- Whole-canvas transfers ----

int PaintDisplayCanvasAt(PaintBuffer* buffer, GLenum draw, int tile, int zoomed, int dx, int dy);
int PaintDisplayCanvas(PaintBuffer* buffer, GLenum draw, int tile, int zoomed);
// Shows the buffer's memory as an image of format fmt (no more bytes a pixel than its own);
// the buffer's active rectangle covers the whole image afterwards.
int PaintDisplayCanvasFmt(PaintBuffer* buffer, GLenum draw, int tile, int zoomed, int fmt);
// Reads what the GL buffer shows back into the paint buffer: a tile, the centred canvas, or the
// zoomed canvas; at an applied zoom other than 1 the screen pixels are resized back to image
// pixels (zoom x zoom blocks averaged in the raster menu at zoom >= 1, else the nearest pixel)
// through a WIDE scratch buffer. Only the part of the buffer under the visible image is written.
int PaintReadCanvas(GLenum read, PaintBuffer* buffer, int tile, int zoomed);
int PaintCopyCanvas(GLenum read, GLenum draw, int tile, int zoomed);
int PaintDisplayZPCanvas(PaintBuffer* buffer, GLenum draw);
int PaintDisplayTileAt(PaintBuffer* buffer, GLenum draw, int tile, int dx, int dy);
int PaintDisplayTile(PaintBuffer* buffer, GLenum draw, int tile);
int PaintReadTile(GLenum read, PaintBuffer* buffer, int tile);
int PaintCopyTile(GLenum read, GLenum draw, int tile);

// ---- Rectangle transfers (screen rectangles; image rectangles of the buffer) ----

int PaintDrawPixels(PaintBuffer* buffer, GLenum draw, const Rect* source, const Rect* screen);
int PaintReadPixels(GLenum read, PaintBuffer* buffer, const Rect* destination, const Rect* screen);
// The buffer's rectangle from (0, 0) of the screen rectangle's size, drawn at it / read from it.
int PaintDisplayVerbatim(PaintBuffer* buffer, GLenum draw, const Rect* screen);
int PaintReadVerbatim(GLenum read, PaintBuffer* buffer, const Rect* screen);
// Moves the rectangle (same size) onto the screen before reading it verbatim: 1 when it fitted,
// 0 when it is larger than the screen (read all the same, as far as it goes).
int PaintReadVerbatimShift(GLenum read, PaintBuffer* buffer, const Rect* rect);
// The rectangle the shifted read takes (for callers that need to know where it read).
Rect PaintVerbatimShiftRect(const Rect* rect, int* fitted);
void PaintCopyPixels(GLenum read, GLenum draw, const Rect* rect);
// One pixel as RGBA of the program depth's GL type (bytes at 8 bits, words at 12).
void PaintReadPixel(GLenum read, void* out, int x, int y);
// A screen rectangle into / from memory laid out as an RGBA image of its size.
void p_lrectread(int x1, int y1, int x2, int y2, void* memory);
void p_lrectwrite(const Rect* rect, const void* memory);
// Mode 0: p_lrectread, result 1. Mode 1: the rectangle is first moved onto the screen (1 when
// it fitted). Other modes read nothing and return -1.
int PaintlrectreadFH_Safe(int x1, int y1, int x2, int y2, int mode, void* memory);
// The rectangle mode 1 reads.
Rect PaintSafeReadRect(int x1, int y1, int x2, int y2, int* fitted);

// ---- Brush-area operations ----

// Fills the whole RGBA image with the colour (channel values of the program depth; at 12 bits
// stored times 16). 0 for another format or depth.
int PaintClearBuffer(const FrameHeader* fh, PaintColour colour);
// memory (an RGBA image of rect's size) takes what the read buffer shows at rect; the part of
// rect outside the canvas takes the colour.
void PaintReadBrushImage(const Rect* canvas, const Rect* rect, void* memory, PaintColour colour,
                         GLenum read, PaintBuffer* work, int mode);
// The draw buffer's alpha over rect loses the buffer's alpha (floored at 0).
void PaintRemoveMaskFromAlpha(PaintBuffer* buffer, const Rect* canvas, const Rect* rect,
                              GLenum draw);
// In the GL buffer, red takes green's value over rect.
void PaintDrawBoth(const Rect* rect, GLenum buffer);
// The show picture, or the mask tint, laid over rect.
void PaintOverlayShowBrush(const PaintContext* context, PaintBuffer* show, const Rect* canvas,
                           const Rect* rect, GLenum draw);
// rect of the destination with the mask tint over it (the mask is the red of work) into target;
// work is left as it was, alpha included.
void PaintOverlayMaskBrush(const Rect* canvas, const Rect* rect, GLenum work, GLenum target,
                           PaintBuffer* destination, PaintBuffer* scratch, float opacity,
                           PaintColour maskColour);

// ---- Flip book ----

// The frames the flip book plays around current frame c (1-based), n frames each way (at most
// 4), by flip type (0 around, 1 after, 2 before), within 1..frames. 0 when there is nothing to
// play (n > 4, n < 0, an unknown type, no frames).
int PaintFlipBookRange(int c, int n, int flipType, int frames, int* first, int* last);
