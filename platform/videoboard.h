// The software video board: what boards 1 and 2 did in hardware, reached through the video
// library's calls (server connection, device list, nodes, paths, controls, ring buffers of
// frames in memory, events, transfers). Its two video inputs and two video outputs are video
// cables (platform/videocable.h) in the private run directory; every transfer moves one frame a
// tick of the program's frame clock (platform/frameclock.h) on a thread of its own, so a
// memory input takes one frame a tick into its ring buffer (one transfer-complete event each),
// an output sends one queued frame a tick, a screen drain draws each frame into an X window and
// a screen source reads the program's window. X stays out of this library: the screen side is
// a table of calls that the window layer fills (platform/x11/videoscreen.h).
//
// Frames in memory are 8-bit UYVY, top line first, width x height x 2 bytes padded with zeros
// up to the memory node's alignment control (the transfer size). The frame a memory input
// completes at tick k is the one its cable carried at tick k - 1: the input stage holds a frame
// for one tick, so the frame is surely whole when it is taken, however late its sender woke.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Node types, kinds and the "any node" number.
enum { VL_SRC = 1, VL_DRN = 2, VL_DEVICE = 3 };
enum { VL_VIDEO = 1, VL_MEM = 3, VL_SCREEN = 4 };
constexpr int VL_ANY = 0x10000000;

// Controls (number; the board's own set in hexadecimal).
enum {
    VL_TIMING = 1,
    VL_ORIGIN = 2, // screen: the picture's top-left corner, X coordinates of the program's window
    VL_OFFSET = 3, // screen: lines and pixels skipped at the top-left of the frame
    VL_SIZE = 4,
    VL_PACKING = 6,
    VL_CAP_TYPE = 7,
    VL_WINDOW = 8,
    VL_FORMAT = 21,
    VL_SYNC = 22,
    VL_SYNC_SOURCE = 58,
};
constexpr int VL_MGV_MEM_ALIGNMENT = 0x4D47004D;   // memory: frame size rounded up to this
constexpr int VL_MGV_DOMINANCE_FIELD = 0x4D470024; // memory: field dominance
constexpr int VL_MGV_FLICKER_FILTER = 0x4D47003C;  // screen source: flicker filter on (1) or off

enum { VL_TIMING_525_CCIR601 = 2, VL_TIMING_625_CCIR601 = 3 };
enum { VL_SYNC_INTERNAL = 0, VL_SYNC_GENLOCK = 2 };
enum { KQ_SYNC_SOURCE_GEN_PORT = 1, KQ_SYNC_SOURCE_GEN_DIN2 = 2, KQ_SYNC_SOURCE_GEN_DIN1 = 3 };
enum { VL_MGV_DOMINANCE_F1 = 0, VL_MGV_DOMINANCE_F2 = 1 };
constexpr int VL_FORMAT_DIGITAL_COMPONENT_SERIAL = 8;
enum { VL_MGV_NODE_NUMBER_VIDEO_1 = 0, VL_MGV_NODE_NUMBER_VIDEO_2 = 1 };

// Usage of a path's controls and stream in vlSetupPaths. A stream set up with VL_LOCK holds the
// video connectors of its path for its server connection alone: while it does, a path of another
// connection that would use one of them is refused (VLErrInUse), whatever its usage. A lock asked
// for connectors that other connections only share takes them: those paths get a
// VLStreamPreempted event, their transfers stop, and they must be set up again (after the lock is
// gone) before their next transfer. Paths of one connection share their connectors; a path
// destroyed, or set up again with VL_SHARE, lets go.
enum { VL_SHARE = 1, VL_LOCK = 2 };

// Event types. An event's bit in a selection mask is 1 << (type - 1). A failed transfer and a
// pre-empted stream are always delivered, whatever the mask: neither can be deselected.
enum {
    VLSyncLost = 10,         // an input tick brought no frame: nothing came on the cable, or
                             // its frame left the cable before the board took it
    VLTransferComplete = 11, // one frame moved
    VLTransferFailed = 12,   // the transfer stopped: its cable cannot be used
    VLFrameDropped = 13,     // an input frame found the ring buffer full and was dropped
    VLFrameRepeated = 14,    // an output tick found nothing queued and sent the last frame again
    VLStreamPreempted = 15,  // another connection locked the stream's connectors: it stopped
};

// Error numbers of vlErrno.
enum {
    VLErrNone = 0,
    VLErrBadServer = 1,
    VLErrBadNode = 2,
    VLErrBadPath = 3,
    VLErrBadControl = 4,
    VLErrBadValue = 5,
    VLErrBadBuffer = 6,
    VLErrNoEntry = 7,
    VLErrNotSetUp = 8,
    VLErrBusy = 9,
    VLErrNoTransfer = 10,
    VLErrNoServer = 11,
    VLErrInUse = 12,
};

struct VLServerRec;
using VLServer = VLServerRec*;
struct VLBufferRec;
using VLBuffer = VLBufferRec*;
using VLNode = int;
using VLPath = int;
using VLDev = int;

struct VLInfoRec;
using VLInfoPtr = VLInfoRec*; // one frame entry of a ring buffer

struct VLXY {
    int x, y;
};
struct VLControlValue {
    int intVal;
    VLXY xyVal;
    unsigned long window; // VL_WINDOW: an X window id
};

struct VLControlItem {
    char name[32];
    int value;
};
struct VLControlInfo {
    int control;
    int numItems;
    VLControlItem* itemsList;
};

struct VLDevice {
    char name[32];
    VLDev dev;
};
struct VLDevList {
    int numDevices;
    VLDevice* devices;
};

struct VLEvent {
    int reason;     // the event type
    VLPath path;    // the path it belongs to
    uint64_t count; // the frame clock's count of the tick that brought it
};

// The server connection: an empty or null name is the local board. Null, vlErrno set, when the
// board cannot be reached (see VideoBoardSetReachable).
VLServer vlOpenVideo(const char* name);
int vlCloseVideo(VLServer server);

int vlGetDeviceList(VLServer server, VLDevList* list);
VLNode vlGetNode(VLServer server, int type, int kind, int number);

VLPath vlCreatePath(VLServer server, VLDev device, VLNode source, VLNode drain);
int vlAddNode(VLServer server, VLPath path, VLNode node);
int vlSetupPaths(VLServer server, VLPath* paths, int count, int controlUsage, int streamUsage);
int vlDestroyPath(VLServer server, VLPath path);

int vlSetControl(VLServer server, VLPath path, VLNode node, int control, VLControlValue* value);
int vlGetControl(VLServer server, VLPath path, VLNode node, int control, VLControlValue* value);
// The description of a control, with its named values (the sync source's "GEN_PORT",
// "GEN_DIN1", "GEN_DIN2"); null when the node has no such control.
VLControlInfo* vlGetControlInfo(VLServer server, VLPath path, VLNode node, int control);
int vlFreeControlInfo(VLServer server, VLControlInfo* info);

// Bytes of one frame on the path's memory node; -1 when the path has none.
int vlGetTransferSize(VLServer server, VLPath path);

VLBuffer vlCreateBuffer(VLServer server, VLPath path, VLNode node, int frames);
int vlBufferAdvise(VLBuffer buffer, int advice);
int vlRegisterBuffer(VLServer server, VLPath path, VLNode node, VLBuffer buffer);
int vlDeregisterBuffer(VLServer server, VLPath path, VLNode node, VLBuffer buffer);
int vlDestroyBuffer(VLServer server, VLBuffer buffer);
// Input: the oldest completed entry (null when none); vlPutFree gives back the oldest taken
// (on an output: the oldest still queued, unsent; its sent entries come back by themselves).
VLInfoPtr vlGetNextValid(VLServer server, VLBuffer buffer);
int vlPutFree(VLServer server, VLBuffer buffer);
// Output: a free entry of size bytes to fill (null when none); vlPutValid queues it.
VLInfoPtr vlGetNextFree(VLServer server, VLBuffer buffer, size_t size);
int vlPutValid(VLServer server, VLBuffer buffer);
void* vlGetActiveRegion(VLServer server, VLBuffer buffer, VLInfoPtr info);
// The timecode a memory input's entry came with on its video cable, as the board decodes the
// vertical-interval timecode of the frame it takes (the cable's word: a deck packs the tape's
// timecode into it): -1 when the frame came with none, or for an entry that is not the
// buffer's (vlErrno set). Read it before the entry is given back with vlPutFree.
int vlGetTimeCode(VLServer server, VLBuffer buffer, VLInfoPtr info);
// 1 when a memory output's buffer holds nothing queued (its frames have all left the board).
int vlBufferDone(VLBuffer buffer);

int vlSelectEvents(VLServer server, VLPath path, unsigned mask);
// Waits for the next event of the server's paths: on a stepped frame clock this is the
// program's wait for the next frame. -1 (VLErrNoTransfer) when no transfer runs to bring one.
int vlNextEvent(VLServer server, VLEvent* event);
// The next event in mask, at once: 0, or -1 when none is waiting.
int vlCheckEvent(VLServer server, unsigned mask, VLEvent* event);
int vlPending(VLServer server);
const char* vlEventToName(int type);
// A descriptor that is readable while events are pending.
int vlGetFD(VLServer server);

int vlBeginTransfer(VLServer server, VLPath path, int count, void* descriptions);
int vlEndTransfer(VLServer server, VLPath path);

// The last failure of this thread's calls, its text, and the text written on standard error
// after prefix.
int vlErrno();
const char* vlStrError(int error);
void vlPerror(const char* prefix);

// The board's own set-up, for the module that plays it and for tests.
struct VideoBoardSetup {
    std::string deviceName = "impact";  // what the device list names
    int firstVideoNumber = 0;           // the node number of video connector 1 (2 is one more)
    int timing = VL_TIMING_625_CCIR601; // until a path sets it
    std::string cableDir;               // empty: the private run directory
};
void VideoBoardConfigure(const VideoBoardSetup& setup);
const VideoBoardSetup& VideoBoardConfiguration();
// The cable of video input or output connector (1 or 2): <dir>/vboard.in1, vboard.out2, ...
std::string VideoBoardCablePath(bool input, int connector);
// A board that cannot be reached refuses every server connection (vlOpenVideo: VLErrNoServer).
void VideoBoardSetReachable(bool reachable);

// The screen side, filled by the window layer: null slots leave screens dark.
struct VideoBoardScreenOps {
    // Draws a top-line-first RGB frame of w x h at (x, y) in the coordinates of the program's
    // window, into window (clipped to it); false when it cannot.
    bool (*draw)(unsigned long window, int x, int y, int w, int h, const unsigned char* rgb);
    // Reads w x h top-line-first RGB at (x, y) of window (0: the program's window).
    bool (*read)(unsigned long window, int x, int y, int w, int h, unsigned char* rgb);
};
void VideoBoardSetScreen(const VideoBoardScreenOps* ops);

// What the board holds now, for tests: paths alive, transfers running; and since the program
// started, the input frames dropped (a full buffer, or gone from the cable) and the output ticks
// that found nothing queued.
struct VideoBoardCounts {
    int servers, paths, transfers, buffers;
    long dropped = 0, repeated = 0;
};
VideoBoardCounts VideoBoardNow();
