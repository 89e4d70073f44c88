// Roll and wipe: the destination and mask of the current frame shifted with wrap-around (so a
// seam can be painted over and the frame rolled back before it is left), dragged with the pen
// while R is held; and the whole destination (or mask) filled with what the current medium would
// lay down with the wipe colour, tile by tile at zoom 1.
#pragma once

struct PaintBuffer;

extern int paintSaveRollX, paintSaveRollY; // the roll already in the destination and mask

// Rolls width x height pixels of bpp bytes so that output pixel (x, y) is input pixel
// ((x - dx) mod width, (y - dy) mod height). Offsets of any size are reduced modulo the size.
// With both offsets non-zero the rows pass through scratch (rows of scratchRow bytes). Returns 1
// when it rolled, 0 when it only copied (both offsets a whole number of frames), -1 when a
// scratch buffer was needed and not given (nothing written). Whole-row block copies only.
int PaintRollPixels(const void* source, long sourceRow, void* destination, long destinationRow,
                    void* scratch, long scratchRow, int width, int height, int bpp, int dx, int dy);
// The same on whole frame buffers of the page (frame size, four channels).
int PaintDoRollFrame(PaintBuffer* source, PaintBuffer* destination, PaintBuffer* scratch, int dx,
                     int dy);
// Rolls the mask and the destination by the roll numerics minus the saved roll (1 when done; 0
// when the work buffers could not be had, nothing changed). Undo copies taken, flags set.
int PaintApplyRoll();
// The pen drags the roll (canvas mode 5, or R held on the canvas).
void p_rollDrag();
// The end of a drag that moved: the mask and the destination rolled by the numerics minus the
// saved roll (through the scratch buffers a and b), undo copies and flags, the dab source
// prepared again, and the rolled canvas drawn into the front buffer, where the operator sees it,
// whichever buffer the page drew into last.
void p_rollDragEnd(PaintBuffer* a, PaintBuffer* b);
// Takes the saved roll back out of the destination and mask (nothing when it is 0, 0).
void PaintResetRollFrame();

// The wipe button and its two halves.
void PaintWipeCanvas();
void p_wipeBuffer(PaintBuffer* buffer);
void p_wipeMaskBuffer(PaintBuffer* buffer);
