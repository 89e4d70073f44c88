// Frames as files by rcp over the rsh service, for the Abekas A66 and A60 recorders: one file a
// frame, named by its number. The dialogue is read by its framing: the service's status byte,
// then rcp's reply byte, header lines up to their newline with the size checked against the
// frame, the frame's bytes exactly, and the closing byte. A status of 1 or 2 carries a text up
// to its newline, which is raised as the error (never taken for pixels). The A66 command
// connection runs one remote command at a time over the same service.
#include "base/error.h"
#include "base/log.h"
#include "platform/netlink.h"
#include "video/netconnect.h"
#include "video/rcpreply.h"

#include <sys/socket.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace nrcp {
using namespace netdriver;
using namespace rcpreply;

// The A66 command connection: one for the program.
struct {
    char* host = nullptr;
    int connection = 0;
    char reply[128] = {};
} a66Command;

void Tick() {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// The rsh connection: service, host, socket, connect, the 13-byte handshake, the remote command
// with its NUL, and the service's status byte (1 and a text: refused). A failed write is said
// as written; a failed connect of the frame path names the host.
int RshConnect(const char* host, const std::string& command, const char* written,
               bool framePath = true) {
    const int port = ServicePort("shell");
    int fd = Connect(host, port, 0, framePath ? "%s: connect" : nullptr, host);
    try {
        char handshake[32];
        const size_t n = size_t(std::snprintf(handshake, sizeof handshake, "%c%s%c%s%c", 0,
                                              TransferRshAccount, 0, TransferRshAccount, 0));
        Send(fd, handshake, n, written);
        Send(fd, command.c_str(), command.size() + 1, written);
    } catch (...) {
        Close(&fd);
        throw;
    }
    return fd;
}

void ReadFrameFile(TransferDriver* d, int frame, void* buffer) {
    Private* p = Priv(d);
    const std::string command = "rcp -f " + std::to_string(frame);
    int fd = RshConnect(d->host, command, p->writeText);
    try {
        ReadFrame(fd, p->frameBytes, buffer, {p->readText, p->writeText, p->rshText, p->rcpText});
    } catch (...) {
        Close(&fd);
        throw;
    }
    Close(&fd);
}

// One file on an rcp sink connection: header, acknowledgement, rows, closing byte, reply.
void WriteFrameFile(Private* p, int fd, int frame, const void* buffer, bool pace) {
    char header[64];
    const int n = std::snprintf(header, sizeof header, "C0666 %d %d\n", p->frameBytes, frame);
    Send(fd, header, size_t(n), p->writeText);
    CheckStatus(fd, p->rcpText);
    const char* from = static_cast<const char*>(buffer);
    for (int row = 0; row < p->height; ++row) {
        if (pace && row % 4 == 0) Tick(); // the recorder's disk keeps up
        Send(fd, from + size_t(row) * kRowBytes, kRowBytes, p->writeText);
    }
    Ack(fd, p->writeText);
    CheckStatus(fd, p->rcpText);
}

int Nothing(TransferDriver*) {
    return 0;
}
// Opening a read (and the A60's write): the start kept, the texts that name the recorder made.
int KeepStart(TransferDriver* d, int start) {
    NameFramePath(d);
    Priv(d)->start = start;
    return 0;
}
int Pull(TransferDriver* d, int index, void* buffer) {
    ReadFrameFile(d, Priv(d)->start + index, buffer);
    return 0;
}

// A66 writes: one directory receive from OpenWrite to CloseWrite.
int A66OpenWrite(TransferDriver* d, int start) {
    Private* p = Priv(d);
    NameFramePath(d);
    p->start = start;
    EthernetA66SClose();
    Close(&p->connection);
    p->connection = RshConnect(d->host, "rcp -t -d " + std::to_string(start), p->writeText);
    try {
        CheckStatus(p->connection, p->rshText);
        CheckStatus(p->connection, p->rcpText); // the sink's ready
    } catch (...) {
        Close(&p->connection);
        throw;
    }
    return 0;
}
int A66Write(TransferDriver* d, int index, void* buffer) {
    Private* p = Priv(d);
    WriteFrameFile(p, p->connection, p->start + index, buffer, true);
    return 0;
}
int A66CloseWrite(TransferDriver* d) {
    Close(&Priv(d)->connection);
    return 0;
}

// A60 writes: a connection a frame.
int A60Write(TransferDriver* d, int index, void* buffer) {
    Private* p = Priv(d);
    const int frame = p->start + index;
    int fd = RshConnect(d->host, "rcp -t " + std::to_string(frame), p->writeText);
    try {
        CheckStatus(fd, p->rshText);
        CheckStatus(fd, p->rcpText);
        WriteFrameFile(p, fd, frame, buffer, false);
    } catch (...) {
        Close(&fd);
        throw;
    }
    Close(&fd);
    return 0;
}

const TransferDriver EthernetA66Functions = {nullptr, nullptr,      0,         0,
                                             nullptr, Nothing,      KeepStart, Pull,
                                             Nothing, A66OpenWrite, A66Write,  A66CloseWrite};
const TransferDriver EthernetA60Functions = {nullptr, nullptr,   0,         0,
                                             nullptr, Nothing,   KeepStart, Pull,
                                             Nothing, KeepStart, A60Write,  Nothing};

// A remote command: its text and NUL, the status byte, the output until the recorder closes.
void Command(const char* text, char* reply, size_t replySize) {
    if (!a66Command.host) Error(252, "");
    EthernetA66SClose();
    a66Command.connection = RshConnect(a66Command.host, text, "write", false);
    try {
        CheckStatus(a66Command.connection, "EthernetA66SCommand");
        size_t kept = 0;
        char piece[128];
        for (;;) {
            const ssize_t n =
                platform::NetReadSome(a66Command.connection, piece, reply ? sizeof piece : 32);
            if (n < 0)
                ErrorUnix("%s: failed to read from %s\n", "EthernetA66SCommand", a66Command.host);
            if (n == 0) break;
            // Past 127 characters the rest of a long reply is read and dropped.
            for (ssize_t i = 0; reply && i < n && kept + 1 < replySize; ++i)
                reply[kept++] = piece[i];
        }
        if (reply) reply[kept] = 0;
        const char zero = 0;
        writen(a66Command.connection, &zero, 1); // the recorder may have gone already
    } catch (...) {
        EthernetA66SClose();
        throw;
    }
    EthernetA66SClose();
}

} // namespace nrcp

void EthernetA66Init(const char* name, float, int standard, TransferDriver** driver) {
    using namespace nrcp;
    *driver = NewDriver(EthernetA66Functions, "Abekas", name, standard);
}

void EthernetA60Init(const char* name, float, int standard, TransferDriver** driver) {
    using namespace nrcp;
    *driver = NewDriver(EthernetA60Functions, "Abekas", name, standard);
}

void EthernetA66SInit(const char* host) {
    using namespace nrcp;
    char* copy = strdup(host ? host : "");
    if (!copy) ErrorUnix("%s: problems with malloc or realloc\n", "EthernetA66SInit");
    std::free(a66Command.host);
    a66Command.host = copy;
    a66Command.connection = 0;
}

void EthernetA66SOpen() {
    using namespace nrcp;
    // Each command opens its own connection (the service runs one command a connection).
}

void EthernetA66SClose() {
    using namespace nrcp;
    if (a66Command.connection > 0) {
        shutdown(a66Command.connection, SHUT_RDWR);
        Close(&a66Command.connection);
    }
    a66Command.connection = 0;
}

void EthernetA66SCommand(const char* text) {
    using namespace nrcp;
    Command(text, nullptr, 0);
}

const char* EthernetA66SCommandReply(const char* text) {
    using namespace nrcp;
    a66Command.reply[0] = 0;
    Command(text, a66Command.reply, sizeof a66Command.reply);
    return a66Command.reply;
}
