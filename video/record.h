// The record page: frame-by-frame dumps between the front clip and the current disk recorder
// through the video board (dump out plays a clip onto the recorder one frame at a time, dump in
// steps the recorder and captures each frame into a new clip), and the timecode burn-in that
// copies a clip with each frame's source timecode drawn into the picture.
//
// A dump hands frames between a background task and the main loop through two slots: the task
// fills a slot and sets its ready flag, the main loop uses the slot and clears the flag. The dump
// buttons work only once board 1 or 2 has started (EnableVideoDumpMenu, called by the board's
// start); until then they say that they need one of those boards.
#pragma once

#include "clip/timecode.h"

#include <atomic>
#include <cstdint>

struct ClipRecord;
struct ClipFrameRecord;
struct MenuFunctionRecord;

// The page's values.
extern NumericRecord DumpClipInFrameNumeric;     // recorder frame a dump in starts at
extern NumericRecord DumpClipInFramesNumeric;    // frames a dump in takes
extern NumericRecord DdrRecordStartFrameNumeric; // recorder frame a dump out starts at
extern int DumpDisplayOption; // 0 shows the preview and its frame; else neither (a switch)
extern int D1Dither;
extern NumericRecord D1DitherValueNumeric;
extern NumericRecord BurnTCHeightNumeric, BurnTCLeftNumeric, BurnTCBottomNumeric;
extern MenuFunctionRecord RecordMenuFunctions[];

// Set while a dump runs: the DumpDisplay item then draws the frame around the video area.
extern std::atomic<int> DumpInProgress;

// What the page asks of the program above it; filled from app/. Empty slots: no pen press, the
// operator answers no.
struct RecordHookTable {
    int (*penDown)() = nullptr; // a pen press is waiting
    // Rings the bell and waits for the Y key (1, after its release) or the N key (0).
    int (*confirm)() = nullptr;
    void (*swap)() = nullptr; // shows the back buffer drawn
    // Told each moment of a dump in as it happens, from the thread it happens on (a timeline of
    // where a frame's time goes); empty in the program.
    void (*moment)(int what, int frame) = nullptr;
};
// The moments of a dump in told to RecordHooks.moment.
enum DumpMoment {
    DUMP_CAPTURE_BEGIN, // the task starts the board's capture of the frame
    DUMP_CAPTURE_END,   // the frame is in its slot
    DUMP_STEP_TOLD,     // the recorder told to step on past the frame
    DUMP_SLOT_READY,    // the slot handed to the main loop
    DUMP_SLOT_TAKEN,    // the main loop has seen it
    DUMP_CONVERTED,     // the frame in RGB
    DUMP_WRITTEN,       // the frame in the clip
};
extern RecordHookTable RecordHooks;

// Replaces the dump buttons' placeholders by working rows (the start of board 1 or 2).
void EnableVideoDumpMenu();
// The placeholders again (tests; the program starts with them).
void RecordResetPage();

// One dump's description, filled at its start.
struct DumpTransfer {
    const ClipFrameRecord* frames = nullptr;
    int count = 0;
    int frameWidth = 0, frameHeight = 0;
    int16_t videoWidth = 0, videoHeight = 0, videoX = 0, videoY = 0;
    int board = 0;
    int startFrame = 0; // the recorder's
    int message = 0;
    int dither = 0;
    int window = 0;
    float speed = 1.0f;
    void* buffer = nullptr;
    // Dump in: where the clip goes and the clip made.
    int reel = 0, position = -1;
    ClipRecord* clip = nullptr;
    int recorderResult = 0; // the failed recorder command's result
    int written = 0; // frames out on the recorder (dump out) or written into the clip (dump in)
};

// Plays count frames of the table onto the current recorder from startFrame: 0, or 4 when the
// pen stopped it. A frame the board could not take raises "failed to dump frame". A recorder
// that fails raises its own error: its line's (silent, dropped, cut short: the line named),
// 184 for a command it answered with its error line, or 182 with the recorder's name and the
// result its controller gave.
int RecordClipProcess(DumpTransfer* record, const ClipFrameRecord* frames, int count,
                      int frameWidth, int frameHeight, int videoWidth, int videoHeight, int videoX,
                      int videoY, int board, int startFrame, int window, int message, int dither,
                      float speed, void* buffer);
// Captures count frames from the recorder, from startFrame on, into a new clip at the reel
// position: 0, 4 (the pen: the clip keeps the frames written), 180 (not enough free frames) or
// 182 (a recorder command gave a result other than 0, the clip keeping the frames written).
// The recorder's own errors are raised as in a dump out, the clip keeping the frames written.
// *clip is the clip made.
int InputClipProcess(DumpTransfer* record, int count, int reel, int position, ClipRecord** clip,
                     int startFrame, int window, int board, int message, void* bufferA,
                     void* bufferB);
// The per-frame dither of dump out: it changes nothing.
void D1DitherFrame(void* frame);

// The dumps and the burn-in after the clip pick: what the page's buttons do once the operator
// has picked. Each raises its error (171-like refusals, 180, 800, 4, ...).
void DumpClipOutOf(ClipRecord* front);
ClipRecord* DumpClipInTo(int reel, int position);
ClipRecord* BurnTimecodeOf(ClipRecord* front, int reel, int position);
