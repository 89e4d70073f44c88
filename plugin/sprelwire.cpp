// The messages between zinth and the plug-in runner: one packet each, its text cut at the
// terminating zero; and the program's check of what the runner sends.
#include "plugin/sprelwire.h"

#include <poll.h>
#include <sys/socket.h>

#include <chrono>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

// The length scan stops at SPREL_WIRE_TEXT - 1, so a text without a terminator can't run past the
// struct. One byte follows the text in the packet: "abc" goes out as SPREL_WIRE_HEAD + 4 bytes.
int SprelSend(int fd, const SprelWire& m) {
    const size_t textLength = strnlen(m.text, SPREL_WIRE_TEXT - 1);
    const size_t n = SPREL_WIRE_HEAD + textLength + 1;
    for (;;) {
        // MSG_NOSIGNAL turns a closed peer into a -1 here; without it the process would get
        // SIGPIPE.
        const ssize_t sent = send(fd, &m, n, MSG_NOSIGNAL);
        if (sent == ssize_t(n)) return 0;
        if (sent < 0 && errno == EINTR) continue;
        return -1;
    }
}

bool SprelUnpack(const void* bytes, size_t n, SprelWire* m) {
    // At least one text byte must be present, so that the zero written at n - 1 lands in the text
    // and not in a header field.
    if (n < SPREL_WIRE_HEAD + 1 || n > sizeof *m) return false;
    std::memcpy(m, bytes, n);
    m->text[SPREL_WIRE_TEXT - 1] = 0;
    reinterpret_cast<char*>(m)[n - 1] = 0; // the text ends inside what came
    return true;
}

long SprelReceive(int fd, SprelWire* m) {
    for (;;) {
        // A packet longer than the struct is cut to its size by recv, so got stays within what
        // SprelUnpack accepts.
        const ssize_t got = recv(fd, m, sizeof *m, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return long(got);
        if (!SprelUnpack(m, size_t(got), m)) return -2;
        return long(got);
    }
}

bool SprelReadySoon(int fd, int micros) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(micros);
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        // The zero timeout keeps the thread from sleeping. The deadline is tested after the poll,
        // so even micros = 0 looks once.
        const int ready = poll(&p, 1, 0);
        if (ready != 0) return true; // a message, an end or an error: the caller finds which
        if (std::chrono::steady_clock::now() >= until) return false;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
}

namespace {

bool PointerCall(int32_t op) {
    return op == SPREL_CALL_PROCESS || op == SPREL_CALL_INTERACT || op == SPREL_CALL_CALLBACK;
}

// Whether a DONE's status can answer the call.
bool Answers(int32_t status, int32_t op) {
    switch (status) {
    case SPREL_RESULT_NONE:
    case SPREL_RESULT_ERROR:
    case SPREL_RESULT_ABORT:
        return true;
    case SPREL_RESULT_LOAD_FAILED:
        return op == SPREL_CALL_LOAD;
    case SPREL_RESULT_SHARED:
    case SPREL_RESULT_COPIED:
    case SPREL_RESULT_MISALIGNED:
        return PointerCall(op);
    case SPREL_RESULT_REDRAW:
        return op == SPREL_CALL_INTERACT;
    // SPREL_ABORT belongs in an ANSWER, so as a DONE's status it is refused here with the unknown
    // values.
    default:
        return false;
    }
}

} // namespace

// Requests are judged by op alone; a DONE goes on to the serial, status and offset checks. The
// buffer why is written only when a fault is returned.
const char* SprelRunnerMessageFault(const SprelWire& m, const SprelExpected& e, char* why,
                                    size_t size) {
    switch (m.op) {
    case SPREL_REQ_MESSAGE:
    case SPREL_REQ_CURSOR_BUSY:
    case SPREL_REQ_VIEWING_CURSOR:
    case SPREL_REQ_REPROCESS:
    case SPREL_REQ_VIEWING_DRAW:
    case SPREL_REQ_GET_FRAME: // its clip and frame are the plug-in's to get wrong: checked there
    case SPREL_REQ_SAVE_SETUP:
    case SPREL_REQ_LOAD_SETUP:
    case SPREL_REQ_SET_PERMISSIONS:
        return nullptr;
    case SPREL_REQ_CONTROL_UPDATE:
        if (m.a >= 0 && m.a < SPREL_MAX_CONTROLS) return nullptr;
        std::snprintf(why, size, "it asked to update control %d of %d", int(m.a),
                      SPREL_MAX_CONTROLS);
        return why;
    case SPREL_DONE:
        break;
    default:
        // This range test relies on the order of SprelOp: the program's messages run from
        // SPREL_CALL_LOAD (1) to SPREL_ANSWER (10).
        if (m.op >= SPREL_CALL_LOAD && m.op <= SPREL_ANSWER)
            std::snprintf(why, size, "it sent message %d, which only the program sends", int(m.op));
        else
            std::snprintf(why, size, "it sent an unknown message %d", int(m.op));
        return why;
    }
    // Checked before the status, since a late answer to an earlier call of the same kind would
    // otherwise pass.
    if (m.serial != e.serial) {
        std::snprintf(why, size, "it answered call %d while call %d was waiting", int(m.serial),
                      int(e.serial));
        return why;
    }
    if (!Answers(m.status, e.op)) {
        std::snprintf(why, size, "it answered call %d (message %d) with result kind %d",
                      int(e.serial), int(e.op), int(m.status));
        return why;
    }
    // The size test comes first because the unsigned subtraction would wrap, and the sign test
    // precedes the cast. With sharedSize 10000, frameBytes 4000 and buffersOffset 4096, offsets
    // 4096 to 6000 pass.
    if (m.status == SPREL_RESULT_SHARED) {
        // The whole frame from the offset on lies in one of the frame buffers' area.
        const bool inside = e.sharedSize >= e.frameBytes && m.offset >= 0 &&
                            uint64_t(m.offset) >= e.buffersOffset &&
                            uint64_t(m.offset) <= e.sharedSize - e.frameBytes;
        if (!inside) {
            std::snprintf(why, size,
                          "it gave a result at offset %" PRId64 ", outside the frame buffers",
                          m.offset);
            return why;
        }
    }
    return nullptr;
}
