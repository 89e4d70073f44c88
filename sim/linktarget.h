// The target's end of a simulated SCSI link (the wire of platform/scsilink.h), shared by the
// simulated SCSI devices: the link socket and an optional control socket in place, "ready" on
// standard output, one initiator at a time (a new connection takes over), each request received
// with the data window it brings, handed to the device, and answered unless the device stays
// silent or drops the link; a control connection carries one line and gets "ok" or "bad".
// SIGTERM and SIGINT end the loop.
#pragma once

#include "platform/scsilink.h"

#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace simlink {

// What the device makes of one request.
struct Answer {
    platform::ScsiLinkReply reply{}; // magic and sequence number are filled in
    bool answer = true;              // false: silence
    bool drop = false;               // the link is closed
};

inline int Listen(const std::string& path, int type) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    if (path.size() >= sizeof a.sun_path) return -1;
    std::strcpy(a.sun_path, path.c_str());
    unlink(path.c_str());
    const int fd = socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 4) != 0)
        return -1;
    return fd;
}

// Receives one request and the window that may ride with it (mapped in place of the last).
// The bytes received, 0 or less when the initiator is gone.
inline ssize_t Receive(int conn, platform::ScsiLinkRequest& q, uint8_t*& window,
                       size_t& windowBytes) {
    iovec v{&q, sizeof q};
    msghdr m{};
    m.msg_iov = &v;
    m.msg_iovlen = 1;
    alignas(cmsghdr) char cbuf[CMSG_SPACE(sizeof(int))];
    m.msg_control = cbuf;
    m.msg_controllen = sizeof cbuf;
    const ssize_t got = recvmsg(conn, &m, MSG_CMSG_CLOEXEC);
    if (got <= 0) return got;
    for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
        int wfd;
        std::memcpy(&wfd, CMSG_DATA(c), sizeof wfd);
        if (window) munmap(window, windowBytes);
        // Its pages mapped at once: the first frame through it would fault each one in.
        void* w =
            mmap(nullptr, q.windowBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, wfd, 0);
        close(wfd);
        window = w == MAP_FAILED ? nullptr : static_cast<uint8_t*>(w);
        windowBytes = window ? q.windowBytes : 0;
    }
    return got;
}

// A request of the link's wire whose data fit the window: any other is not answered.
inline bool WellFormed(ssize_t got, const platform::ScsiLinkRequest& q, size_t windowBytes) {
    return got == sizeof q && q.magic == platform::kScsiLinkMagic && q.cdbLength >= 6 &&
           q.cdbLength <= 16 && q.length <= windowBytes;
}

inline volatile sig_atomic_t stopping = 0;
inline int wakePipe[2] = {-1, -1};

inline void OnTerm(int) {
    stopping = 1;
    const char c = 0;
    [[maybe_unused]] ssize_t n = write(wakePipe[1], &c, 1);
}

// Serves the link until SIGTERM. connected() runs for each new initiator, control(line) for
// each control line (true: "ok"), run(request, window) for each request. Returns the program's
// exit status.
template <typename Connected, typename Control, typename Run>
int Serve(const char* name, const std::string& link, const std::string& control,
          Connected connected, Control onControl, Run run) {
    using namespace platform;
    if (pipe2(wakePipe, O_CLOEXEC) != 0) return 1;
    struct sigaction sa {};
    sa.sa_handler = OnTerm;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
    const int lfd = Listen(link, SOCK_SEQPACKET);
    const int cfd = control.empty() ? -1 : Listen(control, SOCK_STREAM);
    if (lfd < 0 || (!control.empty() && cfd < 0)) {
        std::fprintf(stderr, "%s: link: %s\n", name, std::strerror(errno));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    int conn = -1;
    uint8_t* window = nullptr;
    size_t windowBytes = 0;
    auto closeConn = [&] {
        if (conn >= 0) close(conn);
        conn = -1;
        if (window) munmap(window, windowBytes);
        window = nullptr;
        windowBytes = 0;
    };
    while (!stopping) {
        pollfd p[4] = {
            {wakePipe[0], POLLIN, 0}, {lfd, POLLIN, 0}, {cfd, POLLIN, 0}, {conn, POLLIN, 0}};
        if (poll(p, 4, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (p[1].revents & POLLIN) {
            const int c = accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c >= 0) {
                closeConn(); // one initiator at a time: a new open takes over
                conn = c;
                connected();
            }
            continue;
        }
        if (cfd >= 0 && (p[2].revents & POLLIN)) {
            const int c = accept4(cfd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c >= 0) {
                char line[512] = {};
                const ssize_t n = read(c, line, sizeof line - 1);
                bool ok = false;
                if (n > 0) {
                    line[std::strcspn(line, "\r\n")] = 0;
                    ok = onControl(static_cast<const char*>(line));
                }
                [[maybe_unused]] ssize_t w = write(c, ok ? "ok\n" : "bad\n", ok ? 3 : 4);
                close(c);
            }
        }
        if (conn < 0 || !(p[3].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        ScsiLinkRequest q{};
        const ssize_t got = Receive(conn, q, window, windowBytes);
        if (got <= 0) {
            closeConn();
            continue;
        }
        if (!WellFormed(got, q, windowBytes)) {
            closeConn(); // not our wire: a device would not answer it either
            continue;
        }
        Answer a = run(q, window);
        if (a.drop) {
            closeConn();
            continue;
        }
        if (!a.answer) continue;
        a.reply.magic = kScsiLinkMagic;
        a.reply.seq = q.seq;
        if (send(conn, &a.reply, sizeof a.reply, MSG_NOSIGNAL) != ssize_t(sizeof a.reply))
            closeConn();
    }
    closeConn();
    unlink(link.c_str());
    if (!control.empty()) unlink(control.c_str());
    return 0;
}

} // namespace simlink
