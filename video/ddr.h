// The outside disk recorders: the Ddr keyword and the table of recorders with its no-recorder
// entry, the current recorder and its selection, the transport every other part of the program
// drives it through, the disk-recorder page, and the record hook that puts the frames effect
// pages render onto the recorder. The controller record and the families' openers are in
// ddrcontrol.h.
#pragma once

#include "clip/timecode.h"
#include "edit/keypad.h"
#include "video/ddrcontrol.h"

#include <cstdint>

struct MenuFunctionRecord;

constexpr int DDR_MAX = 10;            // recorders the configuration may define
constexpr int DDR_TABLE = DDR_MAX + 1; // and the no-recorder entry after them
constexpr int DDR_LABEL_SIZE = 255;
constexpr int DDR_MIN_FRAMES = 30;

enum DdrProtocol {
    DDR_PROTOCOL_NONE = 0,
    DDR_PROTOCOL_A60 = 1,    // the packet recorder
    DDR_PROTOCOL_A65 = 2,    // text-line recorder, serial
    DDR_PROTOCOL_A66 = 3,    // text-line recorder, serial or network by its port
    DDR_PROTOCOL_ACCOM = 4,  // key-panel recorder, serial or network by its port
    DDR_PROTOCOL_WSD = 5,    // login-service recorder
    DDR_PROTOCOL_QF = 6,     // field recorder over SCSI
    DDR_PROTOCOL_VLAN = 7,   // network node: the empty controller
    DDR_PROTOCOL_PRONTO = 8, // motion-JPEG recorder
    DDR_PROTOCOL_COUNT = 9,
};
extern const char* const DdrProtocols[DDR_PROTOCOL_COUNT];

// How the record hook brings a processed frame to the recorder.
enum DdrConnection {
    DDR_CONNECT_601 = 0, // on the video output, then go to and record one frame
    DDR_CONNECT_DAC = 1, // the same
    DDR_CONNECT_AIO = 2, // the same
    DDR_CONNECT_SCSI = 3,
    DDR_CONNECT_ETHER = 4,
    DDR_CONNECT_GIO = 5,
    DDR_CONNECT_COUNT = 6,
};
extern const char* const DdrConnections[DDR_CONNECT_COUNT];

extern const char DdrNoneName[]; // "No DDR selected"

// One configured recorder.
struct DdrRecord {
    int valid;           // 1 for a defined recorder and the no-recorder entry
    int protocol;        // DdrProtocol
    char* port;          // serial device or host name; also the recorder's name everywhere
    char* label;         // DDR_LABEL_SIZE bytes: its entry in the name pop-up
    float version;       // software version of the recorder
    float delay;         // transport delay in frames
    float speed;         // recording speed factor; 0 when the line gave none
    int baud;            // serial speed of the text-line families; 0 when not given
    int frames;          // frames the recorder holds; -1 until the controller is asked
    int videoInputPort;  // the video board's input showing this recorder (2 unless given)
    int vlanNode;        // network node number; -1 for every protocol but VLAN
    int connection;      // DdrConnection
    int recordProcessed; // 1: frames rendered by effect pages are recorded here
    int windowStart;     // first recorder frame of the record window
    int windowEnd;       // window start + the frames the window holds (one past its last frame)
    int currentFrame;    // index within the window of the frame last handed to the hook
    int recordedLength;  // frames recorded in the window so far
    int inPoint;         // preview range, recorder frames
    int outPoint;
    int editStart;    // -1: not set
    int editDuration; // frames
    int editOption;
    DdrController* controller; // null until opened
};

extern DdrRecord Ddr[DDR_TABLE];
extern int DdrTotal, DdrCurrent, DdrNoneIndex, DdrLastSelected, DdrSavedCurrent;
extern int DdrMenu;   // 1 while the current recorder's port is open
extern int DdrDevice; // 1: the VTR page drives the current recorder
extern float DdrSpeed;
extern int DdrRecordPath; // the page's connection value

// Values of the page.
extern NumericRecord DdrFrameNumeric;
extern NumericFloatRecord DdrPlayDelayNumeric;
extern NumericRecord DdrRecordMax, DdrRecordMin;
extern NumericRecord DdrStartFrameNumeric, DdrFrameDurationNumeric;
extern NumericRecord DdrInPointNumeric, DdrOutPointNumeric;
extern NumericRecord DdrEditStartNumeric, DdrEditDurationNumeric;
extern int DdrAutoRecord;    // 1: auto-record on, the record hook is silent
extern int DdrRepeat;        // 1: previews play as segment 1; 0: as a loop
extern int DdrPreviewWindow; // 1: the preview range is the recorded part of the window
extern int DdrAllFrames;
extern int DdrEditFlag;
extern int DdrFromDeskTop; // 1: in and out entries are recorder frames; 0: from the window start
extern int DdrFirstFramePending;
extern float DdrFirstFrame;
// The recorder whose whole disk the page shows while it is up, in place of its record window
// (-1: none). Its record window, kept aside, comes back when the page is left, unless the
// operator chose another on the page; selection leaves the whole-disk window alone.
extern int DdrWholeRecorder;

// Configuration and the table.
int DdrConfig(const char* line); // non-zero when the line was a Ddr line
void DdrInit();
int DdrUnInit();
void DdrOpenPort(DdrRecord& r);
void DdrSelect();
void DdrCheckSelection();
int DdrValid();
int DdrExist(const char* port, int protocol);
const char* DdrGetName();
// Says on the message line that the current recorder is ready, with its frames (message 51),
// when one is selected and its port is open: a page that drives it says so as it opens, rather
// than leaving the line at what start-up last said.
void DdrSayReady();
int* DdrGetEditInfo(const char* port); // the edit block: start, duration, option
int DdrGetVideoInputPort();
int DdrVlanNode();
void DdrSetCurrent();
void EnableDdrMenus();
void DdrClosePort(); // the current recorder's port, as leaving the page closes it
// Forgets every recorder and puts every value back as at program start (tests, shutdown).
void DdrResetDefinitions();
void DdrResetPage();           // the page's values as at program start
DdrRecord* DdrCurrentRecord(); // null when no recorder is defined
extern MenuFunctionRecord DdrMenuFunctions[];

// Transport of the current recorder; 0 when it is not valid or the slot is empty.
int DdrStop();
int DdrPlay();
int DdrReverse();
int DdrVariablePlay(float speed);
int DdrPrePlay();
int DdrPostPlay();
int DdrLoop(int first, int last, float speed);
int DdrLoopOn();
int DdrLoopOff();
int DdrRecordFrame();
int DdrRecordFrames(int count);
int DdrPreRecordFrames(int count);
int DdrPostRecordFrames();
int DdrSetRecordLength(int count);
int DdrSetTcTrigger(int hours, int minutes, int seconds, int frames);
int DdrStepBack();
int DdrStepForward();
int DdrGoTo(int frame);
int DdrVideoInput(int input);
int DdrVideoReference(int reference);
int DdrDefineSegment(int first, int last, float speed);
int DdrClearSegment(int segment);
int DdrGoSegment(int segment);
int DdrResetInOut();
int DdrSetIn(int frame);
int DdrSetOut(int frame);
int DdrLocationRequest(int* where);
void DdrUpdateFrameNumber();

// The page.
void DdrStart();
void DdrEnd();
void DdrStartPreview();
int DdrFirst();
int DdrLast();
void DdrSetAutoRecordWindow();
void DdrSetAutoRecordLoop();
void DdrSetAutoRecord();
void DdrAutoRecordToggle();
int DdrKeyEvent(int key);

// The record hook around every effect page's output loop.
int DdrProcessBegin();
int DdrProcessRecordFrame(void* buffer, int index);
void DdrProcessEnd(int first, int count);

// What the record hook asks of the display: the rendered frame finished drawing and on the
// board's video output (board 0's stand-in sends the video area to its output cable). Filled
// by start-up; empty, the hook goes straight to the go-to and record commands.
struct DdrRecordHookTable {
    void (*frameOnOutput)();
    // Preferred when filled: the frame (RGB at the program's depth) put on the board's video
    // output itself, for pages that show a frame only after they have handed it over.
    void (*showOnOutput)(const void* buffer);
    // A board that records each single frame it puts out (board 2): the recorder sent to
    // target, then the frame (as for showOnOutput) put out and recorded by the board. 1 when
    // done, -1 when the board could not put it out, 0 when the current board does not.
    int (*recordThroughBoard)(const void* buffer, int target);
};
extern DdrRecordHookTable DdrRecordHooks;
