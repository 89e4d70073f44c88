// The plug-in host: outside image-processing plug-ins loaded into one of 20 slots, their
// controls, the processing of clips through them into a new clip, their setup files and the
// animation of their controls. The plug-in's code runs in a runner process of its own
// (plugin/runner/), so whatever it does, the program, its clips and the frames already written
// stay.
#pragma once

#include "clip/timecode.h"
#include "plugin/plugin_api.h"
#include "plugin/sprelwire.h"

#include <cstdint>
#include <sys/types.h>

struct Channel;
struct ClipRecord;
struct ChannelEditorRecord;

constexpr int SPREL_SLOTS = 20;
constexpr int SPREL_LABEL_SIZE = 15; // 14 characters
constexpr int SPREL_NO_CONTROL = 64;

// Numbered errors and messages of the module.
constexpr int ERR_SPREL_PEN = 5;        // processing interrupted by the pen
constexpr int ERR_SPREL_NO_CLIPS = 331; // no clips saved yet
constexpr int ERR_SPREL_LOAD = 660;     // a plug-in file that cannot be loaded
constexpr int ERR_SPREL_EMPTY_SLOT = 661;
constexpr int ERR_SPREL = 662;           // the plug-in's error: label, text
constexpr int ERR_SPREL_SETUP = 663;     // a setup file of another plug-in
constexpr int ERR_SPREL_CLIP_LIST = 664; // the same-clips file names a missing clip
constexpr int ERR_SPREL_STOPPED = 665;   // the runner ended: label, how
constexpr int ERR_SPREL_FULL = 666;      // label, written, count
constexpr int ERR_SPREL_NO_INPUTS = 667; // label: an input the plug-in takes is not there
constexpr int MSG_SPREL_PROCESS = 640;   // label, count, done, minutes, seconds
constexpr int MSG_SPREL = 641;           // label, text
constexpr int MSG_SPREL_WRITTEN = 642;   // label, written, count
constexpr int MSG_SPREL_PROCESSED = 643; // label, frames, clip, reel
// The same for a clip of one frame.
constexpr int MSG_SPREL_PROCESSED_ONE = 644;

// Configuration ("Sprel" directory, second directory, extension).
extern char SprelDirectory[1024];
extern char SprelDirectory2[1024];
extern char SprelListDirectory[1024]; // the configured directory: where the slot list is kept
extern char SprelExtension[20];
int SprelConfig(const char* line);

// Slots.
extern char SprelPaths[SPREL_SLOTS][1024];
extern char SprelLabels[SPREL_SLOTS][SPREL_LABEL_SIZE];
extern int SprelSlot; // the current slot
// The label of a plug-in file: its name without directory and extension, first letter upper
// case, at most 14 characters.
void SprelMakeLabel(const char* path, char* label);
// The list file's path (".sprels" in the plug-in directory).
void SprelListPath(char* path);
void SprelReadList();
void SprelWriteList();
// Puts a file into a slot (the page's load row): its full path and label.
void SprelSetSlot(int slot, const char* name);

// Input clips.
extern int SprelMaxClips;
extern ClipRecord** SprelClipPtrs;
extern int32_t* SprelCurrentFrame;

// The host's record of a control: the values live in the mapping shared with the runner.
struct SprelControlEntry {
    int kind;
    SprelControlState* record; // null when off
    int flags;
};
extern SprelControlEntry SprelControlTable[SPREL_MAX_CONTROLS];
extern int SprelHighest;      // highest control index, -1 none
extern int SprelChannelCount; // channels made for the controls
extern int SprelLongest;      // longest input clip
extern int SprelAnimatable[SPREL_MAX_CONTROLS];
extern Channel* SprelChannels[SPREL_MAX_CONTROLS];
// The tree the channels hang in (null until they are built): the host's own, freed with them by
// SprelDisposeChannels; the page's channel editor shows it and never frees it.
extern Channel* SprelChannelTree;

extern SprelInfo SprelMaster, SprelCall;
extern int SprelMode;      // SprelInitialise's answer
extern int SprelClipCount; // SprelClips's clamped answer

// The page's state that the engine reads and moves.
using SprelFrameRecord = NumericRecord;
extern SprelFrameRecord SprelFrame;    // current frame (from 1), start, end
extern SprelFrameRecord SprelEndFrame; // end frame
extern int SprelPageMode;              // 0 set-up, 1 controls, 2 animation, 3 second controls
extern int SprelView;                  // 0 front, 1 back, 2 matte, 3 auxiliary, 4 result
extern int SprelAuxNumber;
extern void* SprelResultBuffer;
extern int SprelModified, SprelPending, SprelInputsChanged, SprelUpdating, SprelBusy;
extern int SprelInteractive; // interactive flag of the processing
extern int SprelFramesUsed;  // SprelProcessStart calls of the last preview
extern int SprelChoiceState;
extern int SprelCurrentControl;
extern int SprelCurrentChannel; // the control whose channel the editor works on; 64 none
extern int SprelViewerCursor;
extern int SprelAutoKey;

// What the host needs of the page while the plug-in runs (null without a page).
struct SprelPageHooks {
    void (*viewerDraw)();         // redraw the viewer (and the channel editor in mode 2)
    void (*controlRedraw)(int i); // redraw the rows of control i
    void (*menusRedraw)();
    void (*frameDisplay)(); // the current-frame display
};
extern SprelPageHooks SprelPage;

// Start-up and shutdown.
void SprelInit();
void SprelUnInit();

// Loading: makes the plug-in at path the loaded one; nothing when it already is.
void SprelLoad(const char* path);
void SprelUnload();
bool SprelLoaded();
const char* SprelLoadedPath();
pid_t SprelRunnerPid(); // the runner's process, 0 when none (tests)
// The program's error for the plug-in (error 662 with the current slot's label); null aborts
// silently. Never returns.
[[noreturn]] void SprelRaise(const char* text);

// Calls into the plug-in. The record-passing calls refresh the call copy from the master first.
int SprelAskClips();
int SprelCallProcessStart();
void* SprelCallProcess();
// The process call in two halves, so that the program writes the previous result while the
// plug-in works: the send, then the wait for its result (as SprelCallProcess answers).
void SprelCallProcessSend();
void* SprelCallProcessWait();
// Which shared frame buffer p is (-1 none), and the one the program is still writing out, which
// the plug-in is not offered until it is told otherwise (-1 none).
// True while the call sent last runs in the runner with nothing yet to say (no answer, no
// request waiting): time the program may spend on other work.
bool SprelRunnerWorking();
int SprelBufferIndex(const void* p);
void SprelSetWriting(int index);
// While held, the frame buffers stay mapped after the runner ends (a crash during a call), so a
// result that came back whole before it can still be written; released, they go with it.
void SprelHoldBuffers(bool hold);
// A control's callback (only while the page is open): 1 when it gave a new result buffer.
int SprelCallControl(int index, int final);
void* SprelCallInteract(int x, int y, float pressure, float imageX, float imageY, float zoom);
void SprelCallOverlay(float zoom);
void SprelMakeCallRecord();

// The frame buffers the plug-in sees: inputs 0 .. SprelMaxClips-1, the result, the scratch.
void* SprelBuffer(int i);
// The runner's path: ZINTH_PLUGIN_RUNNER, else beside the program, else the build's.
const char* SprelRunnerPath();
// How long the pen must find a call unanswered before it ends the runner (ms; tests shorten).
extern int SprelHangMs;

// Processing.
void SprelReadInputs(int index);
// Processes the chosen inputs into a new clip at the destination role.
void SprelProcessClips();
void SprelPreview();
// Choosing a slot: loads, asks for clips and selects them with the operator, then enters the
// page or processes.
void SprelChooseSlot(int slot);
// The page: entered after an interactive selection (sprelpage.cpp; without the page, nothing).
void SprelEnterPage();
// The same-clips file: written after a selection, read by the Same row.
void SprelWriteClipList();
void SprelReadClipList();
void SprelClipListPath(char* path);
// Sets the inputs directly (tests, the Same row): clip i of n.
void SprelSetInputs(ClipRecord* const* clips, int n);

// Setup files.
void SprelSetupWrite(const char* path);
// strict: error 663 on a mismatch; otherwise a message.
void SprelSetupRead(const char* path, int strict);
void SprelSetupsDirectory(char* directory);

// Animation.
void SprelBuildChannels();
// Frees the channels, after the page's editor that shows them.
void SprelDisposeChannels();
void SprelResetChannels();
void SprelEvaluate(float frame);
void SprelCopyValues();
void SprelAutoKeyControl(int index);
void SprelSetKey();
int SprelChannelUpdate(Channel* channel, float frame);
