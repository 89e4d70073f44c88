// Automatic painting: the current brush and medium paint without the operator drawing. The auto
// pointer flow generates the samples itself: a raster scan of the canvas (columns left to right,
// each from the foot up, four dabs per brush size), a random scatter, or the operator's strokes
// recorded once (up to 1,000,000 points) and played back, whole or written on to a fraction of
// their length. PaintAutoPaint paints once on the current frame (or records); PaintAutoProcess
// paints every frame from the current one to the last, saving each, with a write-on over the
// frames; a pen press stops either (a process run after the frame in progress).
#pragma once

#include "paint/paintstate.h"

struct PaintContext;
struct Rect;

enum PaintAutoTypeCode {
    PAINT_AUTO_RASTER = 0,
    PAINT_AUTO_RANDOM = 1,
    PAINT_AUTO_USER = 2, // paintAutoUser 0 record, 1 play
    PAINT_AUTO_IMAGE = 3,
};
constexpr int PAINT_AUTO_MAX_POINTS = 1000000;

// Messages of the auto paint.
constexpr int PAINT_MSG_AUTO_RECORDED = 141; // strokes, points
constexpr int PAINT_MSG_AUTO_STROKE = 142;   // points so far, limit
constexpr int PAINT_MSG_AUTO_PROGRESS = 149; // frames, frames done, elapsed, remaining
constexpr int PAINT_MSG_AUTO_RECORDING = 150;
constexpr int PAINT_MSG_AUTO_NOTHING = 151;
constexpr int PAINT_MSG_AUTO_OFFSET = 155;

extern PaintNumeric paintAutoRandomNumeric;  // {2000, 1, 1000000, 10}
extern PaintNumeric paintAutoWriteOnNumeric; // {1, 1, 90000, 1}
extern int paintAutoRunning;                 // 1 while the auto flow produces samples
extern int paintAutoPoll;                    // 1: the flow reads the pen every 64 samples

// What the auto paint asks of the pen, the page and the clock; an empty entry is the live one
// (the pointer, the page's frames), tests and replays put their own.
struct PaintAutoHooks {
    int (*penRead)();        // the pen once: > 0 touching (PointerRead)
    int (*penFlow)();        // the live pen's next sample while recording (PointerFlowPaint)
    void (*waitPenUp)();     // PointerWaitOff
    void (*waitPenDown)();   // PointerWaitOn
    void (*pause)();         // the one-second pause after a message
    void (*loadFrame)();     // load, key and correct the current frame and show it
    int (*saveFrame)();      // PaintSaveCurrentFrame
    const Rect* (*canvas)(); // the canvas the flows cover (PaintGetZPCanvas)
};
// The canvas the auto flows cover, through the hook.
const Rect* p_autoCanvas();
extern PaintAutoHooks PaintAutoHook;

// ---- The flow ----

// Sets the flow up for paintAutoType: wait 1 waits for the pen to lift first (and, recording,
// for the next press); playFactor is the write-on fraction; noOffset 1 plays at the recorded
// place even with paintAutoPlayOffset.
void p_autoFlowBegin(int wait, float playFactor, int noOffset);
int PointerAutoFlow();
int p_autoFlowUser();
int p_autoFlowEnd();
int p_autoRecording();  // type 2 recording
void p_autoWaitPenUp(); // through the hook

// ---- Auto paint ----

void PaintAutoPaint(const PaintContext* context); // null: the current settings
void PaintAutoProcess();
// The write-on fraction of frame k (0-based) over a write-on length of frames, clamped to 0..1.
float PaintAutoWriteOnFraction(int k, int writeOn, int backward);
