// The connection (TCP or the shared block) and the proxies' object table.
#include "audio/sonbase.h"

#include "audio/somessage.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Opens the channel to the server and keeps the table that gives each proxy its id.
// init_zozuv_client empties the table, has make_connect open the channel, wraps it in a SoMessage
// and publishes that as p_zozuv_msg once it is usable; close_zozuv_client ends it. Proxies enter
// and leave the table in their constructor and destructor. Slot 0 stays empty, because id 0 marks
// a proxy without a slot.
SonBase* objects[ZOZUV_MAX_OBJECTS];
// An upper bound for table scans: it does not fall when a proxy goes, only when the table is
// reset.
short highestId = 0;
std::string connectFailure;

void Line(const std::string& text) {
    std::fputs((text + "\n").c_str(), stdout);
    std::fflush(stdout);
}

} // namespace

const std::string& zozuvConnectFailure() {
    return connectFailure;
}

void zozuvSetConnectFailure(const std::string& why) {
    connectFailure = why;
}

// Drops the pointers without deleting the proxies; one that is still alive keeps its old id.
void m_sam_init() {
    std::memset(objects, 0, sizeof objects);
    highestId = 0;
}

void m_sam_close() {}

int make_connect(char* host, int& arena) {
    if (!host) {
        // The 1 is no descriptor, only a value that is not negative; arena tells the caller which
        // kind of channel it has.
        arena = 1;
        return 1;
    }
    Line(std::string("trying to connect to ") + host);
    // "name:port" names another port than the server's own.
    std::string name = host;
    std::string port = std::to_string(ZOZUV_SERVER_PORT);
    // "studio:7000" becomes name "studio" and port "7000"; without a colon the port stays 6100.
    if (const size_t colon = name.rfind(':'); colon != std::string::npos) {
        port = name.substr(colon + 1);
        name.resize(colon);
        char* end = nullptr;
        const long p = std::strtol(port.c_str(), &end, 10);
        // Refuses "studio:" (empty), "70x" (text left over), and 0 or 65536 (out of range).
        if (port.empty() || *end || p <= 0 || p > 65535) {
            Line(std::string(host) + ": unknow host");
            connectFailure = std::string(host) + ": not a port after the colon";
            return -1;
        }
    }
    addrinfo hints = {};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.c_str(), port.c_str(), &hints, &found) != 0 || !found) {
        Line(std::string(host) + ": unknow host");
        connectFailure = std::string(host) + ": unknown host";
        return -1;
    }
    const int fd = socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        connectFailure = std::string("socket: ") + std::strerror(errno);
        freeaddrinfo(found);
        Line("unable to open a socket");
        std::fprintf(stderr, "socket: %s\n", std::strerror(errno));
        return -1;
    }
    if (connect(fd, found->ai_addr, found->ai_addrlen) != 0) {
        // errno is saved first, as freeaddrinfo, close and the printing may change it.
        const int e = errno;
        connectFailure = std::string(host) + ": " + std::strerror(e);
        freeaddrinfo(found);
        close(fd); // a failed connect leaves no socket behind
        Line("unable to establish a connection");
        std::fprintf(stderr, "connect: %s\n", std::strerror(e));
        return -1;
    }
    freeaddrinfo(found);
    // One small request and one small reply at a time: nothing to gather.
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    arena = 0;
    Line("connect is a succes !");
    return fd;
}

int init_zozuv_client(char* host) {
    int arena = 0;
    m_sam_init();
    connectFailure.clear();
    const int channel = make_connect(host, arena);
    if (channel < 0) {
        Line("unable to obtain a valid socket");
        return 1;
    }
    auto* message = new (std::nothrow) SoMessage(channel, arena);
    if (!message) {
        // No message took the channel over, so a socket is closed here. For the shared block the
        // channel is 1, which as a descriptor is standard output and must stay open.
        if (!arena) close(channel);
        Line("unable to allocate a comm object");
        connectFailure = "no memory for the message object";
        return 1;
    }
    if (message->failed()) { // a shared block that cannot be attached is no connection
        // The reason is copied before the delete, which destroys the message holding it.
        connectFailure = message->failure();
        delete message;
        Line("unable to obtain a valid socket");
        return 1;
    }
    p_zozuv_msg = message;
    return 0;
}

void close_zozuv_client() {
    if (!p_zozuv_msg) return;
    p_zozuv_msg->add(short(SO_CLOSE));
    p_zozuv_msg->send();
    p_zozuv_msg->receive();
    // Any short but SO_ACK brings the warning; the message object is deleted either way.
    if (p_zozuv_msg->get_short() == SO_ACK) {
        Line("remote zozuv audio manager closed");
    } else {
        Line("WARNING !!!!");
        Line("unable to close remote zozuv audio manager");
        Line("server is possibly still running");
    }
    delete p_zozuv_msg;
    p_zozuv_msg = nullptr;
}

SonBase::SonBase() {
    // With 1, 2 and 3 taken and 2 freed, the next proxy gets 2 and highestId stays 3.
    for (int slot = 1; slot < ZOZUV_MAX_OBJECTS; ++slot) {
        if (!objects[slot]) {
            objects[slot] = this;
            id_ = short(slot);
            if (id_ > highestId) highestId = id_;
            return;
        }
    }
    std::fputs("No space left on Zozuv Solution Device\n", stderr);
}

SonBase::~SonBase() {
    // After m_sam_init the slot may belong to a newer proxy, which must not be cleared by an old
    // one.
    if (id_ > 0 && objects[id_] == this) objects[id_] = nullptr;
}

void SonBase::destroyAttachElement() {
    // Proxies without an owner hold owner 0, so id 0 would match and delete them all.
    if (id_ == 0) return;
    for (int slot = 1; slot <= highestId; ++slot) {
        SonBase* p = objects[slot];
        if (p && p != this && p->owner_ == id_) {
            // Set before the delete, because the destructor reads it.
            p->released_ = 1;
            delete p;
        }
    }
}

void zozuvFreeObjects() {
    // Each slot is read when the loop reaches it: a proxy that already went with its owner is
    // found null and is not deleted twice.
    for (int slot = 1; slot < ZOZUV_MAX_OBJECTS; ++slot)
        if (SonBase* p = objects[slot]) {
            p->released_ = 1;
            p->owner_ = 0; // what it owns is freed slot by slot here
            delete p;
        }
    m_sam_init();
}

SonBase* zozuvObjectAt(int id) {
    return id > 0 && id < ZOZUV_MAX_OBJECTS ? objects[id] : nullptr;
}

int zozuvHighestId() {
    return highestId;
}

int zozuvLiveObjects() {
    int n = 0;
    for (SonBase* p : objects)
        n += p != nullptr;
    return n;
}
