// The stabilizer page on the effect-module frame: the page's own engine of four trackers (or an
// engine another page hands over), the clips chosen by role per mode, the page's frame readers
// and writer, the runs that track, analyse and write a new clip inside the disk-recorder bracket,
// the current tracker's values on the keypad, the boxes drawn over the picture, the setup, track
// and shift files, and the "Stabilizer" configuration keyword.
#pragma once

#include <cstdint>

#include "edit/effect.h"
#include "edit/keypad.h"
#include "tracker/stabengine.h"

struct ClipRecord;
struct MenuFunctionRecord;

constexpr int STAB_ERR_FIXED_BOTH = 620; // the current tracker ignores both axes
constexpr int STAB_ERR_NO_ENGINE = 621;  // no engine, or buffers too small for its boxes
constexpr int STAB_ERR_SETUP = 622;      // a setup file refused
constexpr int STAB_ERR_WRITE = 623;      // the writer kept no frame (no output clip)
constexpr int STAB_MSG_RUN = 540, STAB_MSG_ANALYSIS = 541, STAB_MSG_SNAP = 542, STAB_MSG_LOAD = 543,
              STAB_MSG_SAVE = 544, STAB_MSG_RESET = 545, STAB_MSG_REMOVED = 546,
              STAB_MSG_IMPORT = 547, STAB_MSG_EXPORT = 548;

extern StabRecord* StabilizerEngine;  // the page's own, opened at start-up
extern StabRecord* StabilizerCurrent; // the engine the page works on
extern ModuleRecord StabilizerInfo;
extern int32_t StabilizerMode; // 0 stabilise, 1 composite
extern char StabilizerSetupDirectory[1024], StabilizerSetupExtension[20];
extern MenuFunctionRecord StabilizerMenuFunctions[];

int StabilizerConfig(const char* line);
void StabilizerInit();
void StabilizerUnInit();

// Entry with the page's own engine on the chosen clips (0 stabilise, 1 composite).
void StabilizerBegin(int mode);
void StabilizerSelect();
void StabilizerSame();
void StabilizerGotoFrame(StabRecord* engine, int frame);

// The page's readers (client: the clip) and writer (a new clip at the destination).
int StabilizerReadFront(StabRecord* engine, int frame, void* buffer);
int StabilizerReadTracked(StabRecord* engine, int frame, void* buffer);
int StabilizerReadMatte(StabRecord* engine, int frame, void* buffer);
int StabilizerWriteResult(StabRecord* engine, int frame, void* buffer);
// The clip the writer fills; null until a run's first frame is written.
extern ClipRecord* StabilizerOutputClip;

void StabilizerAuto();
void StabilizerApply();
void StabilizerAnalyze();
void StabilizerStep();
void StabilizerSnap();

// The pen as the runs read it (tests replace it): nonzero while pressed.
extern int (*StabilizerPenPressed)();

// Box handles in window coordinates: 0 miss, 3 move, 4 to 11 the corners and side middles from
// (x1, y1) round the box (4 corner x1 y1, 5 side x1, 6 corner x1 y2, 7 side y2, 8 corner x2 y2,
// 9 side x2, 10 corner x2 y1, 11 side y1), within 3 pixels; a box under 10 pixels only moves.
int vuPickBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t px, int16_t py);
// One pen movement (dx, dy in image units) applied to a box (centre x, y, half sizes w, h) by
// the handle held; proportional keeps the side ratio on the side middles.
void StabilizerDragStep(int code, float dx, float dy, bool proportional, float* x, float* y,
                        float* w, float* h);
// The overlay: every tracker's boxes (and path), one box, the tracker's colour index (1 red,
// 2 green, 3 blue), clearing, and suspending it during runs.
void StabilizerDrawOverlay(StabRecord* engine, int atTracked);
void StabilizerDrawBox(float x, float y, float halfWidth, float halfHeight, int colour,
                       int pattern);
int StabilizerTrackerColour(const StabRecord* engine, int tracker);
void StabilizerClearOverlay();
void StabilizerSuspendOverlay(bool suspended);

// What the viewer shows: 0 front, 1 back (the tracked clip), 2 matte, 3 result.
extern int32_t StabilizerDisplay;
// The increment of the box rows: one screen pixel in image units at the viewer's zoom.
void StabilizerSetZoomStep(float zoom);
// The viewer's keyboard: characters (1 to 4 trackers, editor modes, N snap, \\ path, ` active)
// and key codes (arrows, function keys, Insert, Home, End, Page Up and Down, Delete, BackSpace).
int StabilizerKeyInput(int c, int a, int b, int d);
void StabilizerKeyEvent(int key);

// Frame moves: first, last, one back or forward, the previous or next key of the editor's
// current channel (the current tracker's shift x without one), playing back or forward.
void StabilizerFirst();
void StabilizerLast();
void StabilizerStepBackward();
void StabilizerStepForward();
void StabilizerPreviousKey();
void StabilizerNextKey();
void StabilizerBackward();
void StabilizerForward();
// Plays the destination clip; back from the player the page reads and shows its frame anew.
void StabilizerPlay();

// Value edits: key removal at the current frame, resets after the confirming press, the motion
// to the channel clipboard, the match statistics of the current tracker.
extern int32_t StabilizerResetWhat; // 0 trackers, 1 offsets, 2 shifts, 3 search boxes, 4 refs
void StabilizerRemKey();
void StabilizerRemoveKeys(ChannelEditorRecord* editor, int frame);
void StabilizerResetConfirmed();
void StabilizerResetAllConfirmed();
void StabilizerCopy();
// The clipboard editor StabilizerCopy fills (tests read it).
ChannelEditorRecord* StabilizerCopyEditor();
extern int32_t StabilizerResultModeValue; // 0 raw, 1 ratio, 2 relative difference
extern NumericFloatRecord StabilizerCrossValues[6];
void StabilizerResultMode();

// The viewer's pen callback: drags a box of the trackers, or with Alt in the result the offset.
void StabilizerPointerPress();
// The box of the active trackers under a window position, as the overlay draws them at the
// viewer's zoom and pan: its hit code (0 for none), the tracker and whether it is the reference
// box. Search boxes are looked at first, from the current tracker round, unless only reference
// boxes are wanted.
int StabilizerPickBox(const StabRecord* e, int wx, int wy, int referencesOnly, int* tracker,
                      int* reference);
