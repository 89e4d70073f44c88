// VTRs: the configured decks (the Vtr keyword), each a record bound at start-up to a driver
// object of data words and operation slots; the current VTR; the wrappers every page and task
// calls to move the tape, ask its position and status, or wait for it.
//
// A driver is a copy of its protocol's template (the shared null template is used as it is).
// An empty slot is an absent operation: its wrapper does nothing and succeeds. Operations
// return 0 or an error number, which the wrapper raises.
#pragma once

#include "clip/timecode.h"
#include "video/vtrstatus.h"

#include <cstdint>

struct ClipRecord;
struct MpTaskHandle;
struct VtrLineLock; // the driver's in-process exchange lock

enum VtrProtocolCode {
    VTR_PROTOCOL_NULL = 0, // "": the null entry
    VTR_PROTOCOL_NONE = 1,
    VTR_PROTOCOL_VLAN = 2, // network VTR: no driver
    VTR_PROTOCOL_SERIAL = 3,
    VTR_PROTOCOL_RECORDER = 4, // a disk recorder driven as a VTR
    VTR_PROTOCOL_AMPEX = 5,
    VTR_PROTOCOL_BTS = 6, // the serial driver without ResetInOut
    VTR_PROTOCOL_COUNT = 7
};
extern const char* const VtrProtocolNames[VTR_PROTOCOL_COUNT]; // "", "NONE", "VLAN", "SONY", ...
enum VtrTimeCodeKind { VTR_TC_VITC = 0, VTR_TC_LTC = 1, VTR_TC_AUTO = 2 };
extern const char* const VtrTimeCodes[3]; // "VITC", "LTC", "AUTO"

constexpr int VTR_MAX = 9;         // configured VTRs
constexpr int VTR_TABLE = 10;      // and the null entry behind them
constexpr int VTR_NAME_SIZE = 255; // a name keeps at most 254 characters
extern const char VtrNullName[];   // "No VTR selected"

struct VtrDriver;

struct VtrRecord {
    int32_t inUse;
    int32_t protocol;
    char* name; // VTR_NAME_SIZE bytes, owned
    char* port; // owned copy
    int32_t recordDelay, playDelay;
    int32_t preroll, postroll;
    int32_t timeCodeType;
    int32_t inFormat, outFormat;
    int32_t inSync, outSync;
    int32_t vlanNode, videoInputPort; // -1 unless VLAN
    VtrDriver* driver;
};

// The driver object: ten data words, then the operation slots. Every operation takes the driver
// first.
struct VtrDriver {
    char* port;
    int fd;
    int standard; // 0 PAL, 1 NTSC
    int timeCodeType;
    int processor;
    MpTaskHandle* task;
    void* arena;       // unused: the lock is in the object itself
    VtrLineLock* lock; // serialises command exchanges with the device; none until first opened
    int vlanNode;
    int vlanState;

    int (*UnInit)(VtrDriver*);
    int (*Open)(VtrDriver*);
    int (*Close)(VtrDriver*);
    int (*Stop)(VtrDriver*);
    int (*Play)(VtrDriver*, float speed);
    int (*Pause)(VtrDriver*);
    int (*Shuttle)(VtrDriver*, float speed);
    int (*FastForward)(VtrDriver*);
    int (*Rewind)(VtrDriver*);
    int (*Jog)(VtrDriver*, int direction);
    int (*SetTimeCodeType)(VtrDriver*, int type);
    int (*TapeEE)(VtrDriver*, int on);
    int (*Standby)(VtrDriver*, int on);
    int (*CueTo)(VtrDriver*, int h, int m, int s, int f, int field);
    int (*ResetInOut)(VtrDriver*);
    int (*SetIn)(VtrDriver*, int h, int m, int s, int f, int field);
    int (*SetOut)(VtrDriver*, int h, int m, int s, int f, int field);
    int (*Auto)(VtrDriver*, int on);
    int (*AutoEdit)(VtrDriver*);
    int (*EditVideo)(VtrDriver*, int flags);
    int (*EditOn)(VtrDriver*);
    int (*EditOff)(VtrDriver*);
    int (*EditAbort)(VtrDriver*);
    int (*OutOnFly)(VtrDriver*);
    int (*LocationProcess)(VtrDriver*, int mode);
    int (*LocationRequest)(VtrDriver*, int* h, int* m, int* s, int* f, int* field, uint32_t* status,
                           int withStatus);
    int (*QuickLocationRequest)(VtrDriver*, int* s, int* f);
    int (*StatusRequest)(VtrDriver*, uint32_t* status);
    int (*Preroll)(VtrDriver*, int frames);
    int (*Preview)(VtrDriver*);
    int (*Roll)(VtrDriver*, float speed);
    int (*SrcNodeSelect)(VtrDriver*, int a, int b, int c);
};

// The shared template with every slot empty (protocols NONE and AMPEX, the null entry).
extern VtrDriver VtrNullFunctions;

extern VtrRecord Vtr[VTR_TABLE];
extern int VtrTotal, VtrNullIndex, VtrCurrent, VtrSelection;
extern int VtrProtocol, VtrTimeCodeType;
extern NumericRecord VtrRecordDelayNumeric, VtrPlayDelayNumeric, VtrPreRollNumeric,
    VtrPostRollNumeric, VtrOutputRetryNumeric, VtrAutoTestNumeric;
extern uint32_t VtrStatus;
extern int VtrDevice, VtrStopOnExit;
extern int32_t VtrFCM;
extern int VtrSavedFlushInterval;
extern float ClockTicksPerFrame; // microseconds per video frame
// The position registers, filled by location requests.
extern int VtrHours, VtrMinutes, VtrSeconds, VtrFrames, VtrField;

// ---- Definitions (configuration, start-up, selection) ----

int VtrConfig(const char* line);
void VtrInit();
void VtrUnInit();
void VtrDriverInit(int index);
void VtrDriverUnInit(int index);
void VtrOpenCurrent();
void VtrCloseCurrent();
void VtrSelect();
void VtrCheckSelection();
const char* VtrGetName(); // null for none or the null entry
int VtrGetVideoInputPort();
int VtrVlanNode();
// Back to the start: every record freed, no VTR defined (tests, and a configuration read again).
void VtrResetDefinitions();

// ---- Transport and status ----

// 0 when the deck is ready; 217 (message 473) when local, 218 (message 474) without a cassette.
int VtrStatusError();
void VtrPlay();
void VtrRoll();
void VtrReverse();
void VtrStop();
void VtrPause();
void VtrFastForward();
void VtrRewind();
void VtrJogForwardCmd();
void VtrJogReverseCmd();
void VtrJogForward(); // the page's buttons: jog while the pen stays down, then pause
void VtrJogReverse();
void VtrAutoEdit();
void VtrAuto(int on);
void VtrEditVideo(int flags);
void VtrEditOn();
void VtrEditOff();
void VtrSetTimeCodeType();
void VtrTapeEE();
void VtrStandby();
void VtrStandbySet(int on);
void VtrPreroll();
void VtrResetInOut();
void VtrSetIn(int h, int m, int s, int f, int field);
void VtrSetOut(int h, int m, int s, int f, int field);
void VtrSrcNodeSelect(int a, int b, int c);
void VtrStatusRequest();
void VtrQuickLocationRequest();
void VtrLocationRequest(int withStatus);
// Set when the recovery from a capture or print could not take the deck out of edit and pause it
// (the deck silent, refusing or gone): the next status or location read that finds the deck
// answering, not local, does it then, so that a deck that comes back is never left recording.
extern int VtrStandDownOwed;
void VtrLocationProcess(int mode);                   // 0 start or resume, 1 pause, 2 stop
int VtrCueTo(int h, int m, int s, int f, int field); // 1 when a pen press ended it
void VtrNextFrame(int n);
void VtrPreviousFrame(int n);
void VtrShuttle(float speed);
int VtrAwaitStatus(uint32_t bits, int wanted, int live); // 0 when a pen press ended it
void VtrUpdateTimeCode(int redraw);
// Draws the timecode registers whose shown text changed since they were last drawn here, at most
// once a monitor refresh; with all, every register at once.
void VtrDrawTimeCode(bool all);

// What a driver saw when its last exchange on this thread failed ("61 0C 03 answered 74 04 ...:
// checksum 3A, not 38"), in words the numbered error of its code ends with; the driver sets it
// (printf form), the raise takes it (empty when none was set since the last take).
// The codes of a reply that is none (a driver's own error numbers): a status or location
// request asks again for them, up to the retry count.
constexpr int VTR_ERR_REPLY = 203, VTR_ERR_TIME_REPLY = 204;
void VtrSetDriverFault(const char* format, ...) __attribute__((format(printf, 1, 2)));
const char* VtrTakeDriverFault();

// The pen as an edit reads it: the press that started the edit (its button's, held on) does not
// count until it is let go or a new press is made, so a press held a little longer than a click
// never stops the edit it started. VtrPenIgnoreHeld is called as the edit starts, VtrPenPlain
// once it is over; between them VtrPenPressed is the edit's reading of the pen.
void VtrPenIgnoreHeld();
void VtrPenPlain();
bool VtrPenPressed();

// What the VTR module asks of the modules above and beside it; filled by start-up, empty slots
// do nothing (or answer "no").
struct VtrHookTable {
    int (*penDown)();                  // the pen is pressed now
    int (*penX)();                     // the pen's x at the last sample
    int (*screenCentre)();             // half the screen's width
    void (*waitPenUp)();               // PointerWaitOff
    void (*pointerStream)();           // the tablet to streaming, then switch-stream reading
    void (*pointerSuppressed)();       // the tablet to suppressed reading for an edit
    void (*idle)();                    // the page's idle routine; null when none is installed
    void (*liveVideoBoth)();           // one frame of live video into both buffers
    int (*eventsPending)();            // window-system events waiting
    void (*update)(const void* value); // redraw the items bound to a value
    void (*editError)(int code);       // ends capture, output or an edit before the raise
    void (*audioMonitor)(int on);      // audio input monitoring
    void (*swapInterval)(int frames);
    // The disk recorder's part while it stands in for the deck.
    int (*ddrDevice)();
    int (*ddrMenu)();
    void (*ddrLocation)(int* h, int* m, int* s, int* f);
    void (*ddrCue)(int frame);
    void (*ddrShuttle)(float speed);
    int (*ddrCheckSelection)();
    int (*editActive)(); // a capture, output or edit records now
    void (*stopTasks)(); // the input task's and output feed's stop requests
    // The sound's part of picking a capture's destination and a print's clip.
    void (*audioInputSelect)();
    void (*audioOutputSelect)(ClipRecord* clip);
    // The sound recorded beside a capture (with VtrAudioCapture on): started held before the
    // deck rolls, released at the first picture grabbed, held again after the last, and made
    // the clip's track once the capture is over (a null clip: a capture that made none); hold 2
    // at a late picture pauses it until the next attempt's first picture releases it.
    void (*audioCaptureStart)();
    void (*audioCaptureCued)(); // the deck cued for the first attempt, about to roll
    void (*audioCaptureHold)(int hold);
    void (*audioCaptureEnd)(ClipRecord* clip);
    // A print that laid the clip's sound has put out its last picture: raises when the sound
    // could not go out with it (the audio server gone during the print).
    void (*audioPrintEnd)();
};
extern VtrHookTable VtrHooks;
extern int VtrAudioCapture, VtrAudioDump;
// The audio tracks a print records beside the picture when VtrAudioDump is on.
extern int VtrAudioA1, VtrAudioA2;
// The page's dump processing choices; kept with the page's settings, read by nothing yet.
extern int VtrDumpInProcess, VtrDumpOutProcess;
