// The paint page's display and masking switches: show (a second picture at half strength over
// the canvas), both (picture and mask in one stroke), the mask mode (off, draw, use) and reverse
// mask (the current frame's mask negated once, or with the lock the whole clip seen negated).
// Each takes or gives back its on-demand buffers and reads the canvas back under the state that
// was in force. A switch that cannot have a buffer refuses with a message and changes nothing.
#pragma once

struct PaintBuffer;

#include "paint/paintdab.h" // PAINT_MSG_REFUSED
constexpr int PAINT_MSG_REVERSE_CLIP = 162;

extern int PaintShowBeforeMaskDraw; // show as it was when mask draw began

// Fills b with the picture of the show source (a no-op for a buffer not in memory).
void PaintShowLoad(PaintBuffer* b);
// After a frame change: the show picture again (show on, source not the save picture).
void PaintShowReload();
// The actions of the rows; the bound global holds its new value already. Each returns 0 when it
// refused (a global it was given back to its old value), else 1.
int PaintShowChange();
int PaintShowSourceChange();
int PaintShowTranspChange();
int PaintBothChange();
// picked: 1 "MaskDraw", 2 "MaskUse"; the mode in force picked again switches the mask off.
int PaintMaskModeChange(int picked);
void MaskColorBox();
int ReverseMask();
void PaintReverseMaskLockChange();
int ReverseMaskClip();
// Negates every frame of the mask clip once (modes with a matte only; the matte never changes).
// interrupt (may be null) is asked after each frame: nonzero stops. Returns the frames done.
int PaintReverseMaskClipFrames(int report, int (*interrupt)());
// Show, both and the mask modes off with their buffers given back (before play).
void PaintModesOff();
