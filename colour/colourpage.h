// The colour page on the effect-module frame: a front clip corrected frame by frame into a new
// clip at the destination. The page edits one tonal group at a time (master, shadows, midtones,
// highlights): gain, offset, contrast and gamma of all channels and the saturation, keyed at
// the current frame when auto-key is on; every frame it shows and writes is what the indirect
// interface makes of the same record at that frame.
#pragma once

#include "colour/corr.h"
#include "edit/effect.h"
#include "reels/roles.h"

extern ModuleRecord ColourInfo;
extern CorrRecord* ColourRecord;
extern int32_t ColourGroup; // CORR_MASTER ... CORR_HIGHLIGHTS: the group the rows edit
// The rows of the current group (value records bound to the record's channels).
extern ModuleParamRecord ColourGain, ColourOffset, ColourContrast, ColourGamma, ColourSaturation;
extern char ColourSetupName[1024]; // the setup last loaded or saved ("None" at first)

void ColourInit();
void ColourUnInit();
// Binds the rows (and the channel editor) to the group's channels and shows their values at
// the current frame (re-evaluated there when update mode is on).
void ColourSetGroup(int group);
// The record's tonal and levels channels take their values at the frame where they are keyed
// (the curves, whose abscissa is a level, are left alone).
void ColourEvaluateAt(CorrRecord* record, float frame);
// Moves the page's values to the frame: the editor's frame, and with update mode on (or force)
// the record's values at the frame; then the rows show the record.
void ColourSetCurrentFrame(int frame, int force);
// The page with the front clip and the destination of the current selection; error 532 when
// the front clip has no frames.
void ColourSetup(ClipRecord* front);
// The same with a back (the correction over it) and a matte (the correction through it), either
// may be null.
void ColourSetupClips(ClipRecord* front, ClipRecord* back, ClipRecord* matte);
// What Select picks besides the front and the destination: 0 nothing, 1 a back, 2 a back and a
// matte, 3 a matte.
extern int32_t ColourSelectMode;
// The clips Select picked last, which Same picks again (error 331 before any selection, 332
// when one of them is gone).
extern ClipSetRecord ColourClipSet;
// Renders module frame f (from 1) into the result buffer.
void ColourRender(int f, int draw);
// The rows of the current group back to their defaults, their keys removed.
void ColourResetGroupValues();
// Set key: the current group's rows keyed at the current frame with the values they show;
// Remove key: their keys at the current frame removed (locked keys stay).
void ColourSetKey();
void ColourRemoveKey();
// The split view: with ColourSplit on, the viewer shows the result left of the wipe (ColourWipe,
// percent of the width from the left) and the front right of it, to compare the two.
extern int32_t ColourSplit;
// The context view: while another page's record is on the page, the viewer shows that page's
// own scene, drawn by its extra callback (frame, data, 0) each time the viewer is drawn.
extern int32_t ColourContext;
extern NumericFloatRecord ColourWipe;
// The split image: rows of result up to column wipeX (excluded), of front from it on, at the
// program's depth (three channels); dst may be neither input.
void ColourSplitImage(const void* result, const void* front, void* dst, int wipeX);
// Setups: 1 on success; 0 with the reason shown (errors 533, 534 through the menu actions).
int ColourLoadSetup(const char* path);
int ColourSaveSetup(const char* path);

extern MenuFunctionRecord ColourMenuFunctions[];

// ---- Indirect mode: another page's record and images on the colour page ----------------------

// reader(frame from 1, buffer) fills the buffer with RGB (its result never means failure);
// writer(buffer, begin, end, value): one begin call (null, 1, 0, 0), one call per processed frame
// (result, 0, 0, index from 0), one end call (null, 0, 1, count); the return callback gets the
// current frame and the full path of the setup loaded during the visit (or null); extra(frame,
// data, invalidate) hears of every frame change.
using ColourReader = int (*)(int frame, void* buffer);
using ColourWriter = void (*)(void* buffer, int begin, int end, int value);
using ColourReturn = void (*)(int frame, const char* setup);
using ColourExtra = void (*)(int frame, void* data, int invalidate);

extern int ColourIndirectMode; // 1 while another page's record is on the page

// Puts the caller's record and images on the page (pushing no page) and returns at once. The
// back is used only with its reader, the matte only with both image and reader. work1 takes the
// result; the other work buffers are the caller's loan. With backup, ending the page in state 1
// restores the record as it came in (keys included).
void ColourIndirectCall(CorrRecord* record, void* front, void* back, void* matte, void* work1,
                        void* work2, void* work3, void* work4, void* work5, void* work6,
                        void* work7, ColourReader frontReader, ColourReader backReader,
                        ColourReader matteReader, ColourWriter writer, ColourReturn done, int frame,
                        int count, int autoKey, int backup, ColourExtra extra, void* extraData);
// Process: into a new clip at the destination, or through the caller's writer in indirect mode;
// from the current frame to the last.
void ColourProcess();
// End of the page: in indirect mode state 1 restores the backup (after confirmation), then the
// caller gets its return callback and the page its own record back. 0 when the confirmation was
// refused (the page stays).
int ColourEndPage(int state);
