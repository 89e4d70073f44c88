// Raster preparation and stroke dispatch. Before a stroke the engine prepares, tile by tile in
// the GL pipeline, what a dab will need: the reveal buffer (what the medium would leave on the
// picture at full strength: the paint colour, the clone source, the restore source, the washed
// or shaded picture, the filtered picture; mixed with the destination by the colour amount and
// kept off where the mask is set in mask-use mode; in mask-draw mode the live mask in red and
// the value it takes under a full dab in green), the screen-resolution copies the painters
// blend, and GL_BACK loaded with the dab source. During the stroke each dab is one alpha write
// and one blended copy between GL_BACK and GL_FRONT (the canvas the operator sees).
//
// Refusals: a medium, mask mode or colour source code outside its range, or no temporary buffer
// for the work, are refused with message 147 (PAINT_MSG_REFUSED): the preparation returns 0 and
// the stroke paints nothing; canvas and buffers stay as they were. With the filter on and no
// filter library, each preparation says "filter not available" once (message 146) and reveals the
// unfiltered picture.
#pragma once

#include "frame/rect.h"

#include <GL/gl.h>

#include <cstdint>

struct PaintBuffer;
struct PaintContext;

// What the engine calls of modules built above or beside it; start-up fills the entries of the
// modules that exist. An empty entry is a module that is not there: its step is skipped (no undo
// copies, no paint cursor to hide, no grid lock, no prepare queue, no filter).
struct PaintEngineHooks {
    void (*updateUndo)();                         // the destination into its undo copy
    void (*updateMaskUndo)();                     // the mask into its undo copy
    int (*queuePrepare)();                        // queue (or run) a reveal preparation
    void (*removeCursor)();                       // the paint cursor off the overlay before drawing
    void (*gridPoint)(int* x, int* y, int scale); // snap to the grid (scale 4: quarter pixels)
    // Runs the named convolution filter setup over the rectangle of source into result (three
    // work images beside); 1 when it ran.
    int (*filterRegion)(const void* source, void* result, void* work1, void* work2, void* work3,
                        const Rect* rect, int fmt, const char* name);
};
extern PaintEngineHooks PaintEngineHook;

extern int16_t CloneX, CloneY;              // clone offset, image pixels
extern char PaintFilterGroup[1024];         // the filter setup the paint filter runs
extern uint32_t PaintContAirbrushDeltaTime; // microseconds between airbrush dabs

// ---- Preparation (GL context of the paint window current) ----

// The whole preparation for a tile (-1 the whole view); 0 when refused.
int PrepareBuffers(int tile, const PaintContext* context);
int PaintDoPrepareRect(const Rect* rect, const PaintContext* context, GLenum buffer);
int PaintDoPrepareRectBufs(const Rect* rect, const PaintContext* context, GLenum buffer,
                           PaintBuffer* destination, PaintBuffer* mask);
// The source of the reveal for a colour source and mask mode; null when refused.
PaintBuffer* PaintGetRevealSource(const PaintContext* context, PaintBuffer* destination,
                                  PaintBuffer* mask);
int MakePrepareRevealTile(int tile, const PaintContext* context, PaintBuffer* source,
                          PaintBuffer* destination, PaintBuffer* reveal, PaintBuffer* mask,
                          PaintBuffer* destMask, GLenum buffer);
int PaintCreateRevealTile(int tile, const PaintContext* context, PaintBuffer* source,
                          PaintBuffer* destination, PaintBuffer* reveal, GLenum buffer);
int PaintCreateMaskUseRevealTile(int tile, const PaintContext* context, PaintBuffer* source,
                                 PaintBuffer* destination, PaintBuffer* mask, PaintBuffer* reveal,
                                 GLenum buffer);
int PaintCreateMaskReplacementTile(int tile, const PaintContext* context, PaintBuffer* source,
                                   PaintBuffer* mask, PaintBuffer* work, GLenum buffer);
int PaintCreateMaskDrawRevealTile(int tile, const PaintContext* context, PaintBuffer* source,
                                  PaintBuffer* mask, PaintBuffer* reveal, GLenum buffer);
void PaintCreateMaskDestTile(int tile, float opacity, PaintBuffer* destination, PaintBuffer* reveal,
                             PaintBuffer* destMask, int channel, const uint16_t colour[4],
                             GLenum buffer);
int PaintCreateBothRevealTile(int tile, const PaintContext* context, PaintBuffer* mask,
                              PaintBuffer* bothReveal, GLenum buffer);
void PaintBlendTile_Hard(PaintBuffer* buffer, GLenum glBuffer, int tile, float fraction);
// channel 1 red, 2 green, 4 blue of the buffer, times scale, into the tile's alpha plane.
void PaintWriteMaskInAlphaTile(int tile, PaintBuffer* mask, int channel, float scale,
                               GLenum buffer);
// 0 (and the unfiltered picture) without the filter library or a work buffer.
int PaintFilterTile(int tile, PaintBuffer* source, PaintBuffer* result, const char* name);
void PaintZoomBuffer(PaintBuffer* draw, PaintBuffer* fill, GLenum buffer);
void PaintPrepareZoomedBuffers(int tile, const PaintContext* context, GLenum buffer);
void PaintSetupBuffers(int tile, const PaintContext* context, PaintBuffer* reveal,
                       PaintBuffer* destination, PaintBuffer* mask, PaintBuffer* bothReveal);

// ---- Dispatch and the brush loop ----

// Paints one stroke: checks the codes, chooses and runs the painter.
void PaintCanvasStroke(const PaintContext* context, const Rect* canvas);
void PaintProcStroke(const PaintContext* context, const Rect* canvas);
void PaintProcMaskOffStroke(const PaintContext* context, const Rect* canvas);
void PaintProcMaskUseStroke(const PaintContext* context, const Rect* canvas);
void PaintProcMaskDrawStroke(const PaintContext* context, const Rect* canvas);
int PaintIsSolidOpaque(const PaintContext* context);
void PaintBeginBrushLoop();
void PaintEndBrushLoop();
// 1 when a dab is due: the pen moved, or with the continuous airbrush the interval passed.
int PaintCheckApplyBrush(int contAirbrush, uint32_t intervalUsec, int x, int y, int px, int py);
