// Frames over one connection a transfer with a line dialogue: "recv N\n" or "send N\n" names
// the frame, its rows follow, an acknowledgement closes it. The Accom recorder on TCP port
// 2929 (rows, one acknowledgement byte), the QuickFrame on port 5678 (two fields, the even rows
// first), the WSD through the login service with the 14-byte sign-on. With them the recorders'
// command connections, through which their controllers send command lines.
#include "base/error.h"
#include "base/log.h"
#include "platform/netlink.h"
#include "video/netconnect.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int (*TransferDdrQfExists)(const char* host) = nullptr;

namespace ndirect {
using namespace netdriver;

std::string FrameCommand(const char* verb, int frame) {
    return std::string(verb) + " " + std::to_string(frame) + "\n";
}

// The rlogin sign-on: NUL, local user, NUL, remote user, NUL, the terminal type (no NUL), then
// the recorder's greeting (up to 80 bytes, dropped).
void SignOn(int fd, const char* what) {
    char text[32];
    const size_t n = size_t(std::snprintf(text, sizeof text, "%c%s%c%s%cvt100", 0,
                                          TransferLoginAccount, 0, TransferLoginAccount, 0));
    Send(fd, text, n, what);
    char greeting[80];
    ReadSome(fd, greeting, sizeof greeting, what);
}

void Logout(int* fd) {
    if (*fd > 0) writen(*fd, "logout\n", 7); // the recorder may have gone already
    Close(fd);
}

int Nothing(TransferDriver*) {
    return 0;
}

// ---- Accom, port 2929 ----

struct {
    char* host = nullptr;
    int connection = 0;
} accomCommand;

// The Accom's one-byte acknowledge of a frame. A connection it closed is no failed call: said
// as such, not with whatever the last call left in errno.
void ReadAck(int fd, const char* who) {
    char ack;
    const ssize_t n = readn(fd, &ack, 1);
    if (n < 0) ErrorUnix("%s: failed to read the acknowledge from the Accom\n", who);
    if (n == 0)
        ErrorUnixCode(0, 0, "%s: the Accom closed the connection\n", who);
}

int AccomOpen(TransferDriver* d, int start) {
    Private* p = Priv(d);
    EthernetAccomSClose();
    Close(&p->connection);
    p->connection = Connect(d->host, platform::NetFixedPort(2929), 0,
                            "%s: failed to connect to the Accom\n", "EthernetAccomOpen");
    p->start = start;
    return 0;
}
int AccomRead(TransferDriver* d, int index, void* buffer) {
    Private* p = Priv(d);
    const std::string c = FrameCommand("recv", p->start + index);
    if (writen(p->connection, c.data(), c.size()) != ssize_t(c.size()))
        ErrorUnix("%s: failed to write to the Accom\n", "EthernetAccomRead");
    // The rows follow each other on the wire as in the buffer: read as one.
    const ssize_t n = readn(p->connection, buffer, size_t(p->frameBytes));
    if (n < 0) ErrorUnix("%s: failed to read from the Accom\n", "EthernetAccomRead");
    if (n != p->frameBytes)
        ErrorUnixCode(0, 0, "%s: failed to read from the Accom\n", "EthernetAccomRead");
    ReadAck(p->connection, "EthernetAccomRead");
    return 0;
}
int AccomWrite(TransferDriver* d, int index, void* buffer) {
    Private* p = Priv(d);
    const std::string c = FrameCommand("send", p->start + index);
    if (writen(p->connection, c.data(), c.size()) != ssize_t(c.size()))
        ErrorUnix("%s: failed to write to the Accom\n", "EthernetAccomWrite");
    if (writen(p->connection, buffer, size_t(p->frameBytes)) != p->frameBytes)
        ErrorUnix("%s: failed to write to the Accom\n", "EthernetAccomWrite");
    ReadAck(p->connection, "EthernetAccomWrite");
    return 0;
}
int AccomClose(TransferDriver* d) {
    Logout(&Priv(d)->connection);
    return 0;
}

// ---- WSD, the login service ----

struct {
    const char* host = nullptr;
    int connection = -1;
    int reachable = 1;
    char reply[128] = {};
    // Why the commands are dropped while the recorder is not reachable (the failed connect's
    // code, or ECONNRESET for a connection it closed); the last command's answer otherwise.
    int failure = 0;
    char answer[33] = {};
} wsdCommand;

int WsdOpen(TransferDriver* d, int start) {
    Private* p = Priv(d);
    NameFramePath(d);
    EthernetWsdSClose();
    Logout(&p->connection);
    const int port = ServicePort("login");
    p->connection = Connect(d->host, port, 0, nullptr, nullptr);
    SignOn(p->connection, "write");
    p->start = start;
    return 0;
}
int WsdRead(TransferDriver* d, int index, void* buffer) {
    Private* p = Priv(d);
    const std::string c = FrameCommand("recv", p->start + index);
    Send(p->connection, c.data(), c.size(), p->writeText);
    char lead;
    ReadExactly(p->connection, &lead, 1, p->readText);
    ReadExactly(p->connection, buffer, size_t(p->frameBytes), p->readText);
    char tail[32];
    ReadSome(p->connection, tail, sizeof tail, p->readText);
    return 0;
}
int WsdWrite(TransferDriver* d, int index, void* buffer) {
    Private* p = Priv(d);
    const std::string c = FrameCommand("send", p->start + index);
    Send(p->connection, c.data(), c.size(), p->writeText);
    char lead;
    ReadExactly(p->connection, &lead, 1, p->readText);
    Send(p->connection, buffer, size_t(p->frameBytes), p->writeText);
    char tail[32];
    ReadSome(p->connection, tail, sizeof tail, p->readText);
    return 0;
}
int WsdClose(TransferDriver* d) {
    Logout(&Priv(d)->connection);
    return 0;
}

// ---- QuickFrame, port 5678 ----

struct {
    int connection = 0;
    int shared = 0;
} qfCommand;

// The frame's rows in the wire's order: the first field's (0, 2, 4 ...), then the second's.
std::vector<iovec> FieldRows(const Private* p, void* buffer) {
    std::vector<iovec> rows;
    rows.reserve(size_t(p->height));
    char* frame = static_cast<char*>(buffer);
    for (int field = 0; field < 2; ++field)
        for (int row = field; row < p->height; row += 2)
            rows.push_back({frame + size_t(row) * kRowBytes, size_t(kRowBytes)});
    return rows;
}

int QfOpen(TransferDriver* d, int start) {
    Private* p = Priv(d);
    NameFramePath(d);
    Close(&p->connection);
    p->connection = Connect(d->host, platform::NetFixedPort(5678), 16384,
                            "%s: failed to connect to the Qf\n", "qfEtherOpen");
    p->start = start;
    return 0;
}
int QfRead(TransferDriver* d, int index, void* buffer) {
    Private* p = Priv(d);
    const std::string c = FrameCommand("recv", p->start + index);
    Send(p->connection, c.data(), c.size(), p->writeText);
    const std::vector<iovec> rows = FieldRows(p, buffer);
    const ssize_t got = platform::NetReadvn(p->connection, rows.data(), int(rows.size()));
    if (got < 0) ErrorUnix("%s", p->readText);
    if (got != p->frameBytes) ErrorUnixCode(0, 0, "%s", p->readText);
    char tail[8];
    ReadSome(p->connection, tail, sizeof tail, p->readText);
    return 0;
}
int QfWrite(TransferDriver* d, int index, void* buffer) {
    Private* p = Priv(d);
    const std::string c = FrameCommand("send", p->start + index);
    Send(p->connection, c.data(), c.size(), p->writeText);
    const std::vector<iovec> rows = FieldRows(p, buffer);
    if (platform::NetWritevn(p->connection, rows.data(), int(rows.size())) != p->frameBytes)
        ErrorUnix("%s", p->writeText);
    char tail[32];
    ReadSome(p->connection, tail, sizeof tail, p->readText);
    return 0;
}
int QfClose(TransferDriver* d) {
    if (!qfCommand.shared) Logout(&Priv(d)->connection);
    return 0;
}

const TransferDriver EthernetAccomFunctions = {nullptr,    nullptr,   0,          0,
                                               nullptr,    Nothing,   AccomOpen,  AccomRead,
                                               AccomClose, AccomOpen, AccomWrite, AccomClose};
const TransferDriver EthernetWsdFunctions = {nullptr,  nullptr, 0,        0,
                                             nullptr,  Nothing, WsdOpen,  WsdRead,
                                             WsdClose, WsdOpen, WsdWrite, WsdClose};
const TransferDriver qfEthrFunctions = {nullptr, nullptr, 0,       0,      nullptr, Nothing,
                                        QfOpen,  QfRead,  QfClose, QfOpen, QfWrite, QfClose};

// A command line and its reply (up to size bytes, at most size - 1 kept, NUL-ended).
void CommandLine(int fd, const char* text, char* reply, size_t size, const char* who,
                 const char* host) {
    if (writen(fd, text, std::strlen(text)) != ssize_t(std::strlen(text)))
        ErrorUnix("%s: Failed to write to DDR\n", who);
    char dropped[32];
    char* into = reply ? reply : dropped;
    const size_t room = reply ? size - 1 : sizeof dropped;
    const ssize_t n = platform::NetReadSome(fd, into, room);
    if (n < 0) ErrorUnix("%s: failed to read from %s\n", who, host ? host : "");
    if (reply) reply[n > 0 ? n : 0] = 0;
}

} // namespace ndirect

void EthernetAccomInit(const char* name, float, int standard, TransferDriver** driver) {
    using namespace ndirect;
    *driver = NewDriver(EthernetAccomFunctions, "Accom", name, standard);
}
void EthernetWsdInit(const char* name, float, int standard, TransferDriver** driver) {
    using namespace ndirect;
    *driver = NewDriver(EthernetWsdFunctions, "WSD", name, standard);
}
void EthernetQfInit(const char* name, float, int standard, TransferDriver** driver) {
    using namespace ndirect;
    *driver = NewDriver(qfEthrFunctions, "Qf", name, standard);
}

// ---- Accom command connection ----

void EthernetAccomSInit(const char* host) {
    using namespace ndirect;
    char* copy = strdup(host ? host : "");
    if (!copy) ErrorUnix("%s: problems with malloc or realloc\n", "EthernetAccomSInit");
    std::free(accomCommand.host);
    accomCommand.host = copy;
    accomCommand.connection = 0;
}

int EthernetAccomSOpen() {
    using namespace ndirect;
    ServicePort("login");
    const char* host = accomCommand.host ? accomCommand.host : "";
    accomCommand.connection = Connect(host, platform::NetFixedPort(2929), 0,
                                      "%s: failed to connect to %s\n", "EthernetAccomSOpen");
    Send(accomCommand.connection, "goto 0\n", 7, "write");
    char reply[80];
    return int(ReadSome(accomCommand.connection, reply, sizeof reply, "read"));
}

void EthernetAccomSClose() {
    using namespace ndirect;
    Logout(&accomCommand.connection);
}

void EthernetAccomSCommand(const char* text) {
    using namespace ndirect;
    if (accomCommand.connection <= 0) EthernetAccomSOpen();
    CommandLine(accomCommand.connection, text, nullptr, 0, "EthernetAccomSCommand",
                accomCommand.host);
}

// ---- WSD command connection ----

void EthernetWsdSHostName(const char* host) {
    using namespace ndirect;
    wsdCommand.host = host;
    // A page entry names the host again: a recorder that did not answer is tried once more.
    EthernetWsdSRetry();
}

void EthernetWsdSRetry() {
    using namespace ndirect;
    wsdCommand.reachable = 1;
    wsdCommand.failure = 0;
}

int EthernetWsdSLastCommand(const char** answer) {
    using namespace ndirect;
    if (answer) *answer = wsdCommand.reachable ? wsdCommand.answer : nullptr;
    return wsdCommand.reachable ? 0 : (wsdCommand.failure ? wsdCommand.failure : ECONNREFUSED);
}

int EthernetWsdIsSOpen(const char* host) {
    using namespace ndirect;
    return wsdCommand.host && host && std::strcmp(wsdCommand.host, host) == 0 &&
           wsdCommand.connection > 0;
}

void EthernetWsdSOpen(const char* host) {
    using namespace ndirect;
    if (wsdCommand.connection > 0) ErrorUnix("Multiple Calls to EthernetWsdSOpen\n");
    const int port = ServicePort("login");
    const in_addr address = EthernetResolveHost(host);
    const char* failed = "connect";
    const int fd = platform::NetConnect(address, port, 0, &failed);
    if (fd < 0) {
        if (std::strcmp(failed, "connect") != 0) ErrorUnix("%s", "");
        wsdCommand.failure = errno ? errno : ECONNREFUSED;
        // Reported once: later commands are dropped until the host is named again.
        std::printf("WSD        : recorder %s does not answer; its commands are dropped\n",
                    host ? host : "");
        Log("WSD        : recorder %s does not answer\n", host ? host : "");
        wsdCommand.reachable = 0;
        wsdCommand.connection = -1;
        return;
    }
    wsdCommand.connection = fd;
    SignOn(fd, "");
}

void EthernetWsdSClose() {
    using namespace ndirect;
    if (wsdCommand.connection >= 1) Logout(&wsdCommand.connection);
}

namespace ndirect {

// A command line on the WSD connection. A recorder that closes the connection in the middle of
// a command is reported once, as one that does not answer, and its commands are dropped until
// the host is named again (the next page entry): false then.
bool WsdLine(const char* text, char* reply, size_t size) {
    const size_t n = std::strlen(text);
    ssize_t got = -1;
    char dropped[32];
    wsdCommand.answer[0] = 0;
    if (writen(wsdCommand.connection, text, n) == ssize_t(n))
        got = platform::NetReadSome(wsdCommand.connection, reply ? reply : dropped,
                                    reply ? size - 1 : sizeof dropped);
    if (got < 0 && errno != EPIPE && errno != ECONNRESET)
        ErrorUnix("%s: failed to read from %s\n", "EthernetWsdSCommand",
                  wsdCommand.host ? wsdCommand.host : "");
    if (got <= 0) {
        Close(&wsdCommand.connection);
        std::printf("WSD        : recorder %s closed its connection; its commands are dropped\n",
                    wsdCommand.host ? wsdCommand.host : "");
        Log("WSD        : recorder %s closed its connection\n",
            wsdCommand.host ? wsdCommand.host : "");
        wsdCommand.reachable = 0;
        wsdCommand.failure = ECONNRESET;
        wsdCommand.connection = -1;
        return false;
    }
    if (reply) reply[got] = 0;
    // Kept for a caller that must know the recorder carried the command out.
    const size_t kept = std::min(size_t(got), sizeof wsdCommand.answer - 1);
    std::memcpy(wsdCommand.answer, reply ? reply : dropped, kept);
    wsdCommand.answer[kept] = 0;
    return true;
}

} // namespace ndirect

void EthernetWsdSCommand(const char* text) {
    using namespace ndirect;
    if (wsdCommand.connection <= 0 && wsdCommand.reachable) {
        wsdCommand.connection = 0;
        EthernetWsdSOpen(wsdCommand.host);
    }
    if (!wsdCommand.reachable) return;
    WsdLine(text, nullptr, 0);
}

const char* EthernetWsdSCommandReply(const char* text) {
    using namespace ndirect;
    if (wsdCommand.connection <= 0 && wsdCommand.reachable) {
        wsdCommand.connection = 0;
        EthernetWsdSOpen(wsdCommand.host);
    }
    if (!wsdCommand.reachable) return nullptr;
    return WsdLine(text, wsdCommand.reply, sizeof wsdCommand.reply) ? wsdCommand.reply : nullptr;
}

// ---- QuickFrame command connection ----

int qfEthrSOpen(const char* host, int flag) {
    using namespace ndirect;
    if (flag == 0 && TransferDdrQfExists && TransferDdrQfExists(host)) {
        qfCommand.shared = 1;
        return 1;
    }
    qfCommand.shared = 0;
    const int port = ServicePort("login");
    qfCommand.connection = Connect(host, port, 0, nullptr, nullptr);
    SignOn(qfCommand.connection, "read");
    return qfCommand.connection;
}

void qfEthrSClose(int flag) {
    using namespace ndirect;
    if (flag == 0 && qfCommand.shared) return;
    Logout(&qfCommand.connection);
}

void qfEthrSCommand(const char* text) {
    using namespace ndirect;
    CommandLine(qfCommand.connection, text, nullptr, 0, "qfEthrSCommand", "");
}

int qfGetHandle() {
    using namespace ndirect;
    return qfCommand.connection;
}
