// A runner for the tests that speaks the runner's messages as a misbehaving plug-in could make
// them: it takes the place of zinth-plugin-runner (ZINTH_PLUGIN_RUNNER), loads nothing, and
// answers every call as a plug-in that passes its one input through would, until the frame
// ZINTH_FORGE_FRAME (from 0, 3 unless set), where it sends what ZINTH_FORGE names:
//   far, negative, tail, head  a result at an offset far past the mapping, before it, running
//                              over its end, or inside its head rather than a frame buffer
//   status                     a result of a kind that does not exist
//   unknown                    an unknown request, then the answer
//   answer                     a message only the program sends
//   stale                      two answers to the one call
//   short                      a message of four bytes
//   control                    a request to update control 99
// As the real runner does, it answers a message it does not know with an empty DONE.
#include "plugin/sprelwire.h"

#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Sock = -1;
SprelShared* Shared = nullptr;
size_t Size = 0;

SprelWire Message(int op) {
    SprelWire m;
    std::memset(&m, 0, sizeof m);
    m.op = op;
    return m;
}

void Put(const SprelWire& m) {
    if (SprelSend(Sock, m) != 0) _exit(0);
}

// The answer to call m of a plug-in that passes input 0 through, or the forgery on its frame.
void Answer(const SprelWire& m, const std::string& forge, int frame) {
    SprelWire d = Message(SPREL_DONE);
    d.serial = m.serial;
    switch (m.op) {
    case SPREL_CALL_LOAD:
        Shared->found = 31; // the five required entry points
        Shared->version = 1;
        Shared->highest = -1;
        std::memset(Shared->controls, 0, sizeof Shared->controls);
        break;
    case SPREL_CALL_INIT:
    case SPREL_CALL_CLIPS:
    case SPREL_CALL_START:
        d.a = 1;
        break;
    case SPREL_CALL_PROCESS: {
        d.status = SPREL_RESULT_SHARED;
        d.offset = Shared->buffersOffset; // input 0, as it is
        if (Shared->info.frame != frame) break;
        const int64_t frameBytes = Shared->info.frameBytes;
        if (forge == "far") d.offset = int64_t(1) << 40;
        if (forge == "negative") d.offset = -65536;
        if (forge == "tail") d.offset = int64_t(Size) - frameBytes / 2;
        if (forge == "head") d.offset = 0;
        if (forge == "status") d.status = 57;
        if (forge == "unknown") {
            SprelWire r = Message(999);
            r.serial = m.serial;
            Put(r);
        }
        if (forge == "answer") Put(Message(SPREL_ANSWER));
        if (forge == "stale") Put(d);
        if (forge == "short") {
            const int32_t op = SPREL_DONE;
            if (send(Sock, &op, sizeof op, MSG_NOSIGNAL) != ssize_t(sizeof op)) _exit(0);
        }
        if (forge == "control") {
            SprelWire r = Message(SPREL_REQ_CONTROL_UPDATE);
            r.a = 99;
            Put(r);
            SprelWire answer;
            if (SprelReceive(Sock, &answer) <= 0) _exit(0);
        }
        break;
    }
    default:
        break;
    }
    Put(d);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    Size = size_t(std::strtoull(argv[1], nullptr, 10));
    const int mapping = std::atoi(argv[2]);
    void* p = mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_SHARED, mapping, 0);
    if (p == MAP_FAILED) return 2;
    Shared = static_cast<SprelShared*>(p);
    Sock = std::atoi(argv[3]);
    const char* forge = std::getenv("ZINTH_FORGE");
    const char* frame = std::getenv("ZINTH_FORGE_FRAME");
    SprelWire m;
    while (SprelReceive(Sock, &m) > 0)
        Answer(m, forge ? forge : "", frame ? std::atoi(frame) : 3);
    _exit(0);
}
