// Capture from tape: a timecode range of the current VTR recorded frame-accurately into a clip
// through board 0 (the live-video area read into a ring of frame buffers that the "Input Clip"
// task writes to the framestore), the VTR edit state every capture and print keeps, and the
// recovery hook VtrError that every numbered error runs through while an edit is in progress.
// EDL capture and the tape archives call VtrCapture and read VtrCaptureStatus.
#pragma once

#include <atomic>
#include <cstdint>

struct ClipRecord;
struct MpTaskHandle;

// What VtrEditInProgress holds: the operation whose partial result VtrError cleans up.
enum VtrEditKind {
    VTR_EDIT_NONE = 0,
    VTR_EDIT_CAPTURE = 1,    // started at the record-in timecode
    VTR_EDIT_PEN_TO_PEN = 3, // started and stopped by the pen
    VTR_EDIT_PEN_TO_OUT = 4, // started by the pen, stopped at the record-out timecode
    VTR_EDIT_PEN_COUNT = 5,  // started by the pen, stopped after a frame count
    VTR_EDIT_RECORDER = 7,   // through a disk recorder
    VTR_EDIT_BOARD2_CAPTURE = 10,
    VTR_EDIT_PRINT = 11, // print to tape
    VTR_EDIT_BOARD2_PRINT = 20,
};

// VtrCaptureStatus after a programmatic capture.
enum VtrCaptureResult {
    VTR_CAPTURE_DONE = 0,
    VTR_CAPTURE_ABORTED = 1,    // pen, deck status, timecode wait
    VTR_CAPTURE_CUE_FAILED = 2, // the deck could not be cued, or never synced to the in point
    VTR_CAPTURE_DROPPED = 3,    // too many late frames, or a frame that is not the tape's due
};

extern int VtrEditInProgress;
extern int VtrEditActive, VtrEditActivePrevious;
extern int VtrCaptureStatus;
extern int InputDuration;     // frames the destination clip receives
extern int VtrCaptureCount;   // frames grabbed so far: the index of the next one
extern unsigned VtrSyncStamp; // the frame clock when the deck reached the awaited timecode
extern std::atomic<int> InputClipSprocExit; // asks the input task to stop
extern std::atomic<int> VtrInputTaskIdle;   // 1 while no input task runs
extern std::atomic<int> VtrInputWritten;    // frames the input task has written
extern MpTaskHandle* VtrInputTask;

// Board 0's frame path: the display layer reads and draws the live-video area of the screen.
// Filled by start-up; without it nothing can be captured or printed.
struct VtrFrameHookTable {
    // Reads the rectangle (inclusive corners) of the front buffer as RGB at the program's depth
    // into buffer, width x height pixels.
    void (*readArea)(int x, int y, int xx, int yy, void* buffer);
    // Draws a width x height RGB image of depth at (x, y) into the back buffer.
    void (*drawArea)(int x, int y, int width, int height, int depth, const void* buffer);
    void (*swap)(); // the drawn frame out through the video module
    // As swap, for a frame equal to the one swapped last with nothing drawn since: the screen
    // already shows it, and it goes out again as it went then. Swap with the frame drawn again
    // where this is empty.
    void (*swapUnchanged)();
    void (*clearArea)();          // black over the live-video area, both buffers
    void (*scissorVideo)(int on); // drawing kept to the live-video area, or free again
    // The tape's timecode the live-video area's picture came with (a deck sends each frame's
    // timecode with its picture, as VITC or ancillary timecode), as VtrTimeCodeLabel packs it:
    // what a capture checks each frame's place against. -1 when the picture came with none;
    // empty: never known.
    int (*areaCode)();
};

// A timecode's four fields in one word, hours in the top byte and frames in the lowest: the
// label a picture carries, the same whatever the frame-code mode it is counted in.
constexpr int VtrTimeCodeLabel(int h, int m, int s, int f) {
    return h << 24 | m << 16 | s << 8 | f;
}
extern VtrFrameHookTable VtrFrameHooks;

// The programmatic capture: duration frames from the timecode into the destination position
// (allocate 1 a new clip, 0 the destination clip of exactly duration frames overwritten). Aborts
// raise nothing: VtrCaptureStatus says what happened. Returns the clip or null.
ClipRecord* VtrCapture(int h, int m, int s, int f, int duration, int allocate);
// The VTR page's capture button: record-in to record-out by the start and stop modes.
void VtrInputEdit();
void VtrRecordByMode();
// The captures the pen starts while the deck plays, on board 0: stopped at the record-out
// timecode (the page's record-in becomes the deck's position at the press plus 2 frames), after
// the page's frame count, or at a second press (the clip's timecode then 00:00:00:00).
void VtrCaptureFromPenToOut();
void VtrCaptureFromPenForFrames();
void VtrCaptureFromPenToPen();
// Waits, refreshing the live video and the deck's timecode, until the deck's position reaches
// the timecode: 0 there, 1 the pen was pressed first.
int VtrWaitForTC(int h, int m, int s, int f);
// Step-and-grab through the packet recorder: the deck between the page's record-in and
// record-out recorded onto the recorder a range at a time, then each frame stepped out of the
// recorder and grabbed from the live-video area.
void VtrInputEditA60();
// The microsecond-clock ticks from now until the deck reaches the timecode, read after four
// frames of live video; a deck not between 1 and the preroll's frames before it is error 207.
int VtrGetStartClockCount(int h, int m, int s, int f);
// The board 0 capture; quiet 1 is the programmatic mode.
ClipRecord* InputCLip(int h, int m, int s, int f, int duration, int allocate, int quiet);

// The recovery hook: ends the edit in progress, trimming or deleting the partial clip and
// taking the deck out of edit. Safe to run with nothing in progress.
void VtrError();
// VtrError, then error 205 (the operation was aborted).
[[noreturn]] void VtrEditAbort();
// Stops the input task through the task layer if it still runs, and frees its handle once gone.
void VtrWaitInputTask();
// The deck check before every edit: 217 local, 218 no cassette, 219 (recording kinds 11 to 20)
// record inhibited.
void VtrEditCheckStatus(int kind);
// True while the frame clock is below VtrSyncStamp + n.
bool VtrNotInSync(int n);
// Waits until the deck reaches the timecode: 0 there (VtrSyncStamp set), 1 the deck was past it
// already, 2 the pen ended the wait.
int VtrSyncToTimeCode(int h, int m, int s, int f);
// The deck's displayed timecode one frame on, redrawing what changed.
void VtrDisplayNextTimeCode();

// Print to tape: 0 done, 1 pen, 2 the deck failed, 3 too many late frames.
int VtrOutputClip(int ih, int im, int is, int ifr, int oh, int om, int os, int ofr, int duration,
                  int quiet);
void VtrOutputAbandon();
void VtrOutputEdit();
void VtrPlayByMode();
// Prints the destination clip for duration frames from the page's play-in. 0 done; on a board
// that cannot print, nothing is output and 1 is returned.
int VtrDump(int duration);
void VtrAutoTest();
