// What zinth and the plug-in runner share: the messages of the socket pair between them and the
// layout of the one shared mapping both processes map. The plug-in's code runs in the runner, so
// a crash, an exit or a hang of a plug-in ends only the runner.
//
// Each call into the plug-in is one message from the program; the runner answers with one DONE
// message. While a call runs, the runner may send requests (the host functions that touch the
// program); the program serves each with one ANSWER and may itself call the plug-in again
// (a reprocess from inside a callback). Control values travel in the shared mapping: the
// runner copies its records there before each message it sends and back from there after each
// message it receives, so the page draws what the plug-in changed and the plug-in sees the
// operator's edits.
#pragma once

#include "plugin/plugin_api.h"

#include <cstddef>
#include <cstdint>

enum SprelOp : int32_t {
    // program -> runner: calls
    SPREL_CALL_LOAD = 1, // text: the path; a, b, c: width, height, bits; d: processors
    SPREL_CALL_INIT,
    SPREL_CALL_CLIPS,
    SPREL_CALL_START,
    SPREL_CALL_PROCESS,
    SPREL_CALL_INTERACT, // a, b: window x, y; f[0..3]: pressure, image x, image y, zoom
    SPREL_CALL_OVERLAY,  // f[0]: zoom
    SPREL_CALL_UNINIT,
    SPREL_CALL_CALLBACK, // a: control index, b: final
    SPREL_ANSWER,        // to a request: a result; status SPREL_ABORT ends the call
    // runner -> program
    SPREL_DONE, // a: int result; status: what a pointer result was (SprelResult)
    SPREL_REQ_MESSAGE,
    SPREL_REQ_CURSOR_BUSY,
    SPREL_REQ_VIEWING_CURSOR,
    SPREL_REQ_CONTROL_UPDATE,
    SPREL_REQ_REPROCESS,
    SPREL_REQ_VIEWING_DRAW,
    SPREL_REQ_GET_FRAME, // a: clip, b: frame; answered in the scratch buffer
    SPREL_REQ_SAVE_SETUP,
    SPREL_REQ_LOAD_SETUP,
    SPREL_REQ_SET_PERMISSIONS,
};

// What a call's result was.
enum SprelResult : int32_t {
    SPREL_RESULT_NONE = 0,    // an int result, or a null pointer
    SPREL_RESULT_SHARED,      // a buffer inside the mapping: offset
    SPREL_RESULT_COPIED,      // the plug-in's own memory, copied into the result buffer
    SPREL_RESULT_MISALIGNED,  // not on a 4-byte boundary
    SPREL_RESULT_REDRAW,      // (void*)-1 from the interaction
    SPREL_RESULT_ERROR,       // sprelError with a text: text
    SPREL_RESULT_ABORT,       // sprelError with null, or the program ended the call
    SPREL_RESULT_LOAD_FAILED, // the loader's text: text
    SPREL_ABORT = 100,        // in an ANSWER: the program raised an error; give up the call
};

constexpr int SPREL_WIRE_TEXT = 1024;

struct SprelWire {
    int32_t op;
    int32_t status;
    // The number of the call: the program numbers each call it sends, and the runner's DONE
    // carries the number of the call it answers, so that an answer out of step shows.
    int32_t serial;
    int32_t a, b, c, d;
    float f[4];
    int64_t offset;
    char text[SPREL_WIRE_TEXT]; // sent up to its terminating zero
};
constexpr size_t SPREL_WIRE_HEAD = offsetof(SprelWire, text);

// Entry points found by the runner's load (bits), and the version it read.
enum : int32_t {
    SPREL_HAS_INITIALISE = 1,
    SPREL_HAS_CLIPS = 2,
    SPREL_HAS_PROCESS_START = 4,
    SPREL_HAS_PROCESS = 8,
    SPREL_HAS_UNINITIALISE = 16,
    SPREL_HAS_INTERACT = 32,
    SPREL_HAS_VERSION = 64,
    SPREL_HAS_OVERLAY = 128,
};

constexpr int SPREL_PUP_ENTRIES = 32;
constexpr int SPREL_PUP_ENTRY_SIZE = 48;
constexpr int SPREL_TITLE_SIZE = 128;

// One control as both sides see it. The runner fills everything at load; afterwards the values
// (value, fvalue, color, flag, text) move both ways and the rest only from the runner.
struct SprelControlState {
    int32_t kind;
    int32_t flags;
    int32_t value;  // pop-up index, int value
    float fvalue;   // float value
    uint32_t color; // packed colour
    int32_t flag;   // boolean byte
    int32_t imin, imax;
    float fmin, fmax, increment;
    int32_t count; // pop-up entries
    int32_t hasCallback;
    char title[SPREL_TITLE_SIZE];
    char text[SPREL_TEXT_SIZE];
    char entries[SPREL_PUP_ENTRIES][SPREL_PUP_ENTRY_SIZE];
};

// The head of the mapping; the frame buffers follow at SprelShared::buffersOffset, each
// frameStride bytes: inputs 0 .. maxClips-1, then the result, then the scratch buffer, then a
// spare that stands in for the buffer the program is still writing into the framestore.
struct SprelShared {
    SprelInfo info; // the record of the current call
    int32_t found;  // SPREL_HAS_ bits
    float version;
    int32_t highest; // highest control index found, -1 none
    int32_t maxClips;
    int64_t frameStride;
    int64_t buffersOffset;
    // The buffer whose result the program is writing while the plug-in works on the next frame
    // (-1 none): the runner offers the spare in its place and copies results elsewhere.
    int32_t writing;
    SprelControlState controls[SPREL_MAX_CONTROLS];
};

inline size_t SprelSharedHeadSize() {
    return (sizeof(SprelShared) + 4095) & ~size_t(4095);
}
inline size_t SprelSharedSize(int maxClips, size_t frameStride) {
    return SprelSharedHeadSize() + size_t(maxClips + 3) * frameStride;
}
// Buffer i of the mapping: input clips below maxClips, then the result and the scratch.
inline void* SprelSharedBuffer(SprelShared* s, int i) {
    return reinterpret_cast<char*>(s) + s->buffersOffset + size_t(i) * size_t(s->frameStride);
}

// One whole message each way (a sequenced-packet socket keeps them apart). Send: 0, or -1 when
// the peer is gone. Receive: the message's size, 0 when the peer closed, -1 on an error, -2 for
// a message too short to be one.
int SprelSend(int fd, const SprelWire& m);
long SprelReceive(int fd, SprelWire* m);
// Whether a message is waiting on fd, looking again for up to `micros` microseconds before
// giving up: the other side's answer usually comes sooner than a sleeping thread is woken.
bool SprelReadySoon(int fd, int micros);
constexpr int SPREL_SPIN_MICROS = 200;
// The n bytes of one received message into m, its text ended inside what came: false when they
// are too few to be a message.
bool SprelUnpack(const void* bytes, size_t n, SprelWire* m);

// What the program expects from the runner while it waits for the answer to one call: the
// call (its op and number) and the mapping a result must lie in.
struct SprelExpected {
    int32_t op;     // SPREL_CALL_
    int32_t serial; // the call's number
    size_t sharedSize, buffersOffset, frameBytes;
};
// Everything the runner sends is outside input (a plug-in runs in it and may write to its
// socket): a message that is not a request the program serves, nor the DONE of the call it
// waits for with a result that fits that call and lies inside the frame buffers, is refused.
// nullptr when m may be used; otherwise what is wrong with it, in words, into why.
const char* SprelRunnerMessageFault(const SprelWire& m, const SprelExpected& e, char* why,
                                    size_t size);
