// Colour correction of the paint page's buffers and pastes through the colour page's indirect
// interface. Seven targets (destination, front, back, mask, save, mask save and the pastes) each
// have a correction setup and a setup name; "Linear" means no correction. The colour page works
// on RGB, the paint buffers are RGBA: every application packs the colour channels, processes,
// and writes the colour channels back, leaving alpha as it was.
//
// A target whose work buffers cannot be had, whose setup file cannot be read, or whose
// processing fails keeps its name and its pixels, and the operator is told.
#pragma once

#include "colour/corr.h"

struct PasteRecord;
struct LibraryFileRecord;

enum {
    PAINT_CORRECT_DEST = 0,
    PAINT_CORRECT_FRONT = 1,
    PAINT_CORRECT_BACK = 2,
    PAINT_CORRECT_MASK = 3,
    PAINT_CORRECT_SAVE = 4,
    PAINT_CORRECT_MASK_SAVE = 5,
    PAINT_CORRECT_TARGETS = 6,
};

extern CorrRecord *paintCorrectDest, *paintCorrectFront, *paintCorrectBack, *paintCorrectMask,
    *paintCorrectSave, *paintCorrectMaskSave, *paintCorrectPaste;
extern int paintCorrectTarget;
extern PasteRecord* paintCorrectedPaste;

// The setup record and name buffer of a buffer target; null outside 0 to 5.
CorrRecord** PaintCorrectSetup(int code);
char* PaintCorrectName(int code);

// Applies the buffer corrections for the current frame: front, back and mask as the clip mode
// has them (single 0), or the one target code (single 1). 1 when it ran, 0 when it could not
// borrow its work buffers (nothing changed, the operator told).
int PaintCorrectBuffers(int reload, int single, int code);
// One buffer target at frame; work and scratch hold a frame. 1 when the buffer was corrected.
int PaintCorrectOneBuffer(int frame, int reload, int code, void* work, void* scratch);
// 1 when the paste's corrected copy holds the named setup's result, 0 to draw it uncorrected.
int PaintCorrectPasteBuffer(const char* name, PasteRecord* paste);

// Editing a target in the colour page, and the return handlers the page calls when left.
void PaintCorrectDest();
void PaintCorrectFront();
void PaintCorrectBack();
void PaintCorrectMask();
void PaintCorrectSave();
void PaintCorrectMaskSave();
void PaintCorrectEnter(int code);
void PaintCorrectReturn(int frame, const char* setup);
void PaintCorrectPaste();
void PaintCorrectPasteReturn(int frame, const char* setup);

// Library load handlers (the file name chosen) and resets.
void PaintCorrectLoadDest(const char* name);
void PaintCorrectLoadFront(const char* name);
void PaintCorrectLoadBack(const char* name);
void PaintCorrectLoadMask(const char* name);
void PaintCorrectLoadSave(const char* name);
void PaintCorrectLoadMaskSave(const char* name);
void PaintCorrectLoadPaste(const char* name);
// Loads a named setup into a buffer target and applies it; the name changes only when the file
// was read and the buffers could be had. 1 on success.
int PaintCorrectLoadTarget(int code, const char* name);
void PaintCorrectResetDest();
void PaintCorrectResetFront();
void PaintCorrectResetBack();
void PaintCorrectResetMask();
void PaintCorrectResetSave();
void PaintCorrectResetMaskSave();
void PaintCorrectResetPaste();
// Every target back to "Linear" without a question (the paste setup itself is kept).
void PaintCorrectResetAll();
// Resets one buffer target (after the question, when one is asked).
void PaintCorrectResetTarget(int code);

// The library rows of the seven targets: {name buffer, handler, ColourDirectory, "correct"}.
LibraryFileRecord* PaintCorrectLibrary(int code); // 0 to 5, 6 the pastes
