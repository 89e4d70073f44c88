// The fault injector's thread: one program connection at a time, forwarded to the peer, the
// peer's replies framed and shaped as armed.
#include "testsupport/tcpfaultproxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace testsupport {

namespace {

// send may take fewer bytes than offered, so the loop moves on by what went out until nothing is
// left. MSG_NOSIGNAL makes a write to a closed connection fail with EPIPE, where SIGPIPE would end
// the test process.
bool SendAll(int fd, const uint8_t* bytes, size_t count) {
    while (count > 0) {
        const ssize_t n = ::send(fd, bytes, count, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        count -= size_t(n);
    }
    return true;
}

sockaddr_in Loopback(int port) {
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

} // namespace

// Each early return leaves port_ at 0 and no thread running, which is how ready() tells a failed
// start. The thread starts last, once the listener and the port are in place.
TcpFaultProxy::TcpFaultProxy(int peerPort, Framer framer)
    : framer_(std::move(framer)), peerPort_(peerPort) {
    if (pipe(wake_) != 0) return;
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) return;
    const int on = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Port 0 has the kernel pick a free port; getsockname below reads the choice back into a.
    sockaddr_in a = Loopback(0);
    socklen_t size = sizeof a;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener_, 4) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size) != 0)
        return;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Run(); });
}

TcpFaultProxy::~TcpFaultProxy() {
    // The wake byte is never read, so the pipe stays readable and ends the poll in Serve as well
    // as the one in Run. The descriptors are closed after the join because the thread polls them
    // until then.
    stop_ = true;
    if (wake_[1] >= 0) {
        const char c = 0;
        (void)!write(wake_[1], &c, 1);
    }
    if (thread_.joinable()) thread_.join();
    for (int fd : {listener_, wake_[0], wake_[1]})
        if (fd >= 0) close(fd);
}

// Clearing applied_ stops the counting of bytes until the new fault is taken; afterFault_ keeps
// its total.
void TcpFaultProxy::Arm(TcpFault fault) {
    std::lock_guard<std::mutex> hold(mutex_);
    armed_ = fault;
    applied_ = false;
}

void TcpFaultProxy::Run() {
    while (!stop_) {
        pollfd p[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (p[1].revents) return;
        const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        Serve(client);
        close(client);
    }
}

// Closes only the peer's socket; the client's belongs to Run, which closes it on return. A peer
// that refuses the connection therefore looks to the program like one that accepts and hangs up.
void TcpFaultProxy::Serve(int client) {
    const int peer = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(peerPort_);
    if (peer < 0 || connect(peer, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (peer >= 0) close(peer);
        return;
    }
    std::vector<uint8_t> replies; // what the peer sent that is not yet a whole reply
    bool silenced = false;
    uint8_t buffer[4096];
    while (!stop_) {
        pollfd p[3] = {{client, POLLIN, 0}, {peer, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (poll(p, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (p[2].revents) break;
        if (p[0].revents) {
            const ssize_t n = read(client, buffer, sizeof buffer);
            if (n <= 0) break;
            if (applied_) afterFault_ += n;
            if (!SendAll(peer, buffer, size_t(n))) break;
        }
        if (p[1].revents) {
            const ssize_t n = read(peer, buffer, sizeof buffer);
            if (n <= 0) break;
            // After SILENCE the peer is still read and its bytes dropped, so it does not stall on
            // a full socket and its hang-up is still noticed.
            if (silenced) continue;
            replies.insert(replies.end(), buffer, buffer + n);
            bool closing = false;
            // One read may hold several replies or part of one. With 10-byte replies, 25 buffered
            // bytes give two passes and leave 5 for the next read.
            for (size_t whole; !closing && !silenced &&
                               (whole = framer_(replies.data(), replies.size())) > 0 &&
                               whole <= replies.size();) {
                std::vector<uint8_t> reply(replies.begin(), replies.begin() + long(whole));
                replies.erase(replies.begin(), replies.begin() + long(whole));
                TcpFault f;
                {
                    // Taking the fault and resetting it under one lock makes it shape a single
                    // reply, even when a test arms the next one meanwhile.
                    std::lock_guard<std::mutex> hold(mutex_);
                    f = armed_;
                    armed_ = TcpFault{};
                }
                size_t out = reply.size();
                switch (f.kind) {
                case TcpFault::NONE:
                    ++replies_;
                    break;
                case TcpFault::SET_BYTE: {
                    // In a 10-byte reply, offset -1 gives index 9; -11 gives -1, which the range
                    // check leaves alone.
                    const long at = f.offset < 0 ? long(reply.size()) + f.offset : f.offset;
                    if (at >= 0 && at < long(reply.size())) reply[size_t(at)] = f.value;
                    break;
                }
                case TcpFault::CUT:
                    // A negative offset sends nothing, and one past the end sends the whole reply
                    // before the close.
                    out = std::min(reply.size(), size_t(f.offset < 0 ? 0 : f.offset));
                    closing = true;
                    break;
                case TcpFault::SILENCE:
                    out = 0;
                    silenced = true;
                    break;
                }
                // Set before sending, so a program that has received the shaped bytes finds
                // applied() already true.
                if (f.kind != TcpFault::NONE) applied_ = true;
                if (out > 0 && !SendAll(client, reply.data(), out)) closing = true;
            }
            if (closing) break;
        }
    }
    close(peer);
}

} // namespace testsupport
