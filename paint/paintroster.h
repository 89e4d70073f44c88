// The paint page's roster of buffers: which buffer plays which role, of which type, taken when
// the page starts and given back when it ends. The canvas viewport decides whether WIDE buffers
// (the larger of frame and viewport) are needed: 17 FRAME and 4 WIDE buffers then, else 19 FRAME
// buffers and WIDE served by FRAME. The save picture and saved mask are swap buffers kept in the
// reserved framestore frames 0 and 1; the show and recent buffers reload from the frame in their
// tag.
#pragma once

constexpr int PAINT_SAVE_FRAME = 0;      // reserved frame of the save picture
constexpr int PAINT_MASK_SAVE_FRAME = 1; // reserved frame of the saved mask

// Registers the types, allocates the buffers and takes the roster for the clip mode. Fatal
// error 407 when a type cannot be registered, 408 when the FRAME buffers cannot all be had;
// message 148 when no WIDE buffer can be had (four more FRAME buffers instead).
void PaintAllocateStartBuffers(int mode, int viewportWidth, int viewportHeight);
// Takes front and back for the clip mode: one shared buffer in modes 0 and 2, two in 1 and 3, the
// destination in mode 4.
void PaintTakeFrontBack(int mode);
// A locked WIDE buffer, or a FRAME one when the WIDE ones could not be had.
struct PaintBuffer;
PaintBuffer* PaintGetWideBuffer();
// Forgets every buffer of the roster and shuts the manager down.
void PaintReleaseStartBuffers();
