// The frames of the paint page: the clip modes the page is entered in, the destination and mask
// clips it paints into, the save of a painted frame by copy on write (a frame shared with another
// clip gets a framestore frame of its own, a frame only this clip holds is written in place),
// the loaders of the current frame, stepping with clip growth, the page end's clip variants, the
// time-line marker, and the one level of raster undo (exchanges with the undo copies).
//
// Paint buffers hold four channels, framestore frames three; a mask is stored as a grey frame.
// Every refusal (no free frame, no temporary buffer) leaves the frame tables, the modified flags
// and the painted buffers as they were.
#pragma once

#include <cstdint>

struct ClipRecord;
struct ClipFrameRecord;
struct ClipSetRecord;
struct PaintBuffer;

// ---- Clip modes ----

enum PaintClipMode {
    PAINT_FRONT_CLIP = 0,
    PAINT_FRONT_BACK_CLIP = 1,
    PAINT_FRONT_MATTE_CLIP = 2,
    PAINT_FRONT_BACK_MATTE_CLIP = 3,
    PAINT_NO_CLIP = 4,
};
constexpr int PAINT_CLIP_MODES = 5;
constexpr int PAINT_ERR_NO_FREE_FRAME = 109;
constexpr int PAINT_MSG_PAINTED = 790, PAINT_MSG_PAINTED_ONE = 791; // frames, clip, reel

// The roles a mode selects (front 1, back 2, matte 4, destination 32); -1 outside 0..4.
int PaintClipSelectMaskOf(int mode);
// "PAINT_FRONT_CLIP" ...; null outside 0..4.
const char* PaintClipModeName(int mode);

extern int PaintClipSelect;     // the clip mode chosen on the page
extern int16_t PaintSelectMask; // mask of the last selection, -1 after "same"
extern ClipSetRecord PaintClipSets[PAINT_CLIP_MODES];
extern int PaintActive;
extern int paintNoClipRefFrame, paintNoClipRefFrameAllocated;
extern int DestinationClipAllocated, MaskClipAllocated;
extern int PaintDestinationFramesAllocated, PaintMaskFramesAllocated;
extern ClipRecord* MaskClipPtr; // the mask clip (modes 2 and 3), once MaskClipAllocated

// Disk-recorder hand-over of every saved frame (three-channel picture, frame index); null: no
// recorder configured, nothing handed over.
extern void (*PaintRecordFrameHook)(const void* picture, int index);

// ---- Page entry and end (the clip side) ----

// Sets the frame numerics and counts for the mode from the selected roles; in mode 4 takes a
// free frame filled with the wipe colour and makes a one-frame destination clip of it. Also puts
// the undo copies behind the engine's hooks. 0 (error raised) when mode 4 finds no free frame.
int PaintStartClips(int mode);
// The end variants: 0 end (save), 1 discard, 2 keep one frame, 3 leave as painted. confirm is
// asked where the variant needs it; a refusal answers 0 ("CONFIRM : ABORTED", flags kept).
// On 1 the no-clip frame's reference is released.
int PaintEndClips(int variant, int (*confirm)());

// ---- Clips ----

void PaintAllocateDestinationClip();
void PaintAllocateMaskClip();
void PaintGrowDestinationClip();
void PaintStepDestinationClip();
void PaintGrowMaskClip();
void PaintStepMaskClip();
int PaintClipHasFrame(int frame, const ClipRecord* clip);
// The clip the page's picture is saved into: the destination clip once the page made one (and
// in mode 4), else the front clip.
const ClipRecord* PaintPictureClip();
// A process over the frames (auto paint, the strokes' render) has painted `frames` frames: told
// as every process tells its result, naming the clip they went into (the mask clip while the
// mask is drawn).
void PaintTellPainted(int frames);
// Gives every mask frame still shared with the matte clip its own frame; 0 when refused.
int PaintUnshareMaskClip();

// ---- Save and load ----

// Writes what CanvasModified and MaskModified flag into the clips: 1 when done, 0 when refused
// (no temporary buffer: message; no free frame: error 109 raised after restoring everything).
int PaintSaveCurrentFrame();
void PaintLoadFrames();
int PaintLoadFrontFrame(int frame, PaintBuffer* buffer);
int PaintLoadBackFrame(int frame, PaintBuffer* buffer);
int PaintLoadMaskFrame(int frame, PaintBuffer* buffer);
int PaintLoadDestFrame(int frame, PaintBuffer* buffer, int fmt);

// A stored three-channel frame into pixels of format fmt; a buffer's picture written as one.
void PaintReadStoredFrame(int frame, void* pixels, int fmt);
void PaintWriteStoredFrame(int frame, PaintBuffer* buffer);

// ---- Stepping ----

// Save, change frame, load, take the undo copies. The step ones act once per call.
void PaintFirst();
void PaintLast();
void PaintStepBackward();
void PaintStepForward();
void PaintGotoFrame(int frame);

// The time-line strip: the marker's offset from the strip's left edge (0 for a one-frame clip),
// and the frame (1-based) under a pen at x on a strip from left over width.
int PaintTimeLineMarkerX(int frame, int frames, int left, int right);
int PaintTimeLineFrameAt(int x, int left, int width, int frames);

// ---- Undo ----

void PaintUpdateUndo(PaintBuffer* buffer);
void PaintRetrieveUndo(PaintBuffer* buffer);
void PaintUpdateMaskUndo(PaintBuffer* buffer);
void PaintRetrieveMaskUndo(PaintBuffer* buffer);
// 1 when exchanged; 0 (message, both unchanged) when no temporary buffer can be had.
int PaintSwapBufferContents(PaintBuffer* a, PaintBuffer* b);
int PaintUndoSwap();
void PaintUndo();
