// The stroke painters: one per way of applying paint, each run by the stroke dispatch for one
// stroke (paintraster.h) until the pointer flow reports the pen up. Every dab first writes the
// brush into the alpha plane (DrawBrush) and then blends a source into the canvas through it:
// the prepared reveal in GL_BACK (reveal), the paint colour (solid), the canvas itself displaced
// (smear: by the pen's last move; recursive clone: by the clone offset, fresh paint included), a
// patch picked up at the stroke's start (drag), the colour under the pen (impression), the stamp
// (stamp) or a warp of the picture under the brush (morph). Each but the palette painter has a
// mask-draw twin that paints the mask (the red of GL_BACK) instead and shows it as the mask
// colour over the picture while it is drawn.
//
// All take the settings snapshot and the canvas rectangle (screen) the stroke may touch. A
// painter that cannot get its temporary buffers refuses the stroke with message 147: nothing is
// painted and the live pen is put back in place.
#pragma once

struct PaintContext;
struct Rect;

void PaintRevealStroke(const PaintContext* context, const Rect* canvas);
void PaintRevealMaskDrawStroke(const PaintContext* context, const Rect* canvas);
void PaintSolidOpaqueStroke(const PaintContext* context, const Rect* canvas);
void PaintSolidOpaqueMaskDrawStroke(const PaintContext* context, const Rect* canvas);
void PaintSmearStroke(const PaintContext* context, const Rect* canvas);
void PaintSmearMaskDrawStroke(const PaintContext* context, const Rect* canvas);
void PaintDragStroke(const PaintContext* context, const Rect* canvas);
void PaintDragMaskDrawStroke(const PaintContext* context, const Rect* canvas);
void PaintImpressionStroke(const PaintContext* context, const Rect* canvas);
void PaintImpressionMaskDrawStroke(const PaintContext* context, const Rect* canvas);
void PaintPaletteImpressionStroke(const PaintContext* context, const Rect* canvas);

// Stamp medium: the captured square picture and its one cached resized copy.
extern void* stampImagePtr;
extern int stampXSize, stampYSize;
extern void* stampResizeImagePtr;
extern int stampResizeXSize, stampResizeYSize;
// Captures the BrushSizeNumeric-sided square around (x, y) of the canvas (outside parts take
// colour); 0 without memory (no stamp then).
int PaintLoadStampImage(int x, int y, const unsigned short colour[4], unsigned read, unsigned work);
// The stamp at width x height into destination (capacity cw x ch pixels); 0 when there is no
// stamp, the destination is too small or the resized copy cannot be had.
int PaintGetStampImage(int width, int height, int cw, int ch, void* destination);
void p_resetStampBrush();
int PaintStampResizeCount(); // resizes made since start-up (for the tests)
void PaintStampStroke(const PaintContext* context, const Rect* canvas);
void PaintStampMaskDrawStroke(const PaintContext* context, const Rect* canvas);

// Morph medium: the picture under the brush on a triangle fan whose centre follows the pen.
extern float MorphBrushShape[33][2];
void PaintInitMorphShape();
unsigned PaintNextPowerOfTwo(unsigned n);
int PaintMorphTextureSize(int size, int* half);
int PaintMorphSetup(const Rect* canvas, Rect* square);
void PaintMorphStroke(const PaintContext* context, const Rect* canvas);
void PaintMorphMaskDrawStroke(const PaintContext* context, const Rect* canvas);
