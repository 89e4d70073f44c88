// The buffers the paint page keeps in reserved framestore frames between visits (the save
// picture in frame 0, the saved mask in 1, the mask in 2), with the swap-out and reload callbacks
// the buffer manager calls; the recent buffers' reload from their tagged frame; the crop reset;
// the palette's size; the check of a paint geometry file's first line; and the live-video grabs
// through the video board's hook.
#pragma once

#include <cstdio>

struct PaintBuffer;

constexpr int PAINT_MASK_FRAME = 2; // reserved frame of the mask buffer
constexpr int PAINT_GEOM_MAGIC = 64255;
constexpr float PAINT_GEOM_VERSION = 4.0f;
constexpr int PAINT_ERR_PALETTE_MEMORY = 384, PAINT_ERR_GEOM_MAGIC = 400,
              PAINT_ERR_GEOM_VERSION = 401;

// A buffer (four channels) to and from a framestore frame (three channels). The buffer keeps its
// contents: the narrowing goes through the image-processing buffer, never in place.
void PaintWriteBufferFrame(int frame, PaintBuffer* buffer);
void PaintReadBufferFrame(int frame, PaintBuffer* buffer);

void PaintSaveSwapOut(PaintBuffer* buffer);
void PaintSaveSwapIn(PaintBuffer* buffer);
void PaintMaskSaveSwapOut(PaintBuffer* buffer);
void PaintMaskSaveSwapIn(PaintBuffer* buffer);
void PaintWriteMaskToFrameStore(PaintBuffer* buffer);
void PaintReadMaskFromFrameStore(PaintBuffer* buffer);
void PaintRecentSwapIn(PaintBuffer* buffer);
void PaintNoSwapOut(PaintBuffer* buffer);
// The save and saved-mask buffers written to their frames when in memory (page end, play).
void PaintSwapOutSaveBuffers();

// The crop rectangle over the whole frame, its limits the frame's.
void PaintCropReset();
// Bytes of the palette memory at bits per channel (-1: the program's): 345600 at 8 bits, 688640
// at 12 and 16; 0 for any other depth.
int PaintGetPaletteSize(int bits);

// Reads the first line of a paint geometry file: 1 when it may be read. A wrong or unreadable
// magic raises error 400, a version above 4 error 401, both naming the file (closed first when
// closeOnFailure is set).
int PaintCheckGeomMagic(FILE* file, const char* name, int closeOnFailure, int* magic,
                        float* version);

// The video board's grab of a live frame into the window (1: into the back buffer); null until
// the video board is in the program: the grab rows say "not available".
extern void (*PaintVideoGrabFrameHook)(int back);
void PaintFrameGrabPicture();
void PaintFrameGrabMask();
void PaintFrameGrabCutout();
