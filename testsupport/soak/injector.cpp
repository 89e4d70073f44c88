// The soak's fault injectors: TCP and pty proxies that spoil a reply when armed; see injector.h.
#include "testsupport/soak/injector.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>

namespace soak {
namespace {

using Clock = std::chrono::steady_clock;

// A pause this long ends a reply.
constexpr auto kReplyGap = std::chrono::milliseconds(4);
constexpr size_t kReplyMost = 4096;

void NonBlocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Writes all of bytes, waiting up to waitMs for room each time the other side is full; false
// when the link is gone or stays full (what a full line could not take is lost, as on a wire).
bool WriteAll(int fd, const char* bytes, size_t size, int waitMs) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, bytes + done, size - done);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p = {fd, POLLOUT, 0};
            if (poll(&p, 1, waitMs) <= 0) return false;
            continue;
        }
        return false;
    }
    return true;
}

} // namespace

const char* FaultKindName(FaultKind kind) {
    switch (kind) {
    case FaultKind::Garbage:
        return "garbage";
    case FaultKind::Checksum:
        return "checksum";
    case FaultKind::Late:
        return "late";
    case FaultKind::Cut:
        return "cut";
    case FaultKind::Stall:
        return "stall";
    case FaultKind::Drop:
        return "drop";
    }
    return "?";
}

bool ParseFaultKind(const std::string& word, FaultKind* kind) {
    for (FaultKind k : kFaultKinds)
        if (word == FaultKindName(k)) {
            *kind = k;
            return true;
        }
    return false;
}

// The tape drive's own faults for the kinds: each in the drive's words (a medium error for
// garbage, a parity error for a bad checksum, busy for late, a short transfer for a cut reply,
// no answer for a stall, the link closed for a drop).
const char* TapeFaultRule(FaultKind kind) {
    switch (kind) {
    case FaultKind::Garbage:
        return "check=3/11/00";
    case FaultKind::Checksum:
        return "check=b/47/00";
    case FaultKind::Late:
        return "busy=3";
    case FaultKind::Cut:
        return "short=512";
    case FaultKind::Stall:
        return "silence";
    case FaultKind::Drop:
        return "drop";
    }
    return "drop";
}

ShapedReply ShapeReply(FaultKind kind, const std::string& reply, bool stream, Random& random) {
    ShapedReply s;
    s.bytes = reply;
    switch (kind) {
    case FaultKind::Garbage:
        for (char& c : s.bytes)
            c = char(random.Index(256));
        // Random bytes may by chance be the reply itself: one byte at least differs.
        if (!s.bytes.empty() && s.bytes == reply) s.bytes[0] = char(~reply[0]);
        break;
    case FaultKind::Checksum:
        if (!s.bytes.empty()) s.bytes.back() = char(s.bytes.back() ^ (1 << random.Index(8)));
        break;
    case FaultKind::Late:
        s.holdMs = random.Between(300, 1500);
        break;
    case FaultKind::Cut:
        s.bytes.resize(reply.size() / 2);
        s.close = stream;
        break;
    case FaultKind::Stall:
        s.heldMs = random.Between(2000, 6000);
        break;
    case FaultKind::Drop:
        if (stream) {
            s.bytes.clear();
            s.close = true;
        } else {
            s.bytes.clear();
            s.lostMs = random.Between(1000, 4000);
        }
        break;
    }
    return s;
}

// One connection through the proxy (a TCP proxy has one a connection taken; a pty proxy one).
struct Injector::Link {
    int program = -1, peer = -1;
    int keep = -1; // a pty's own slave, held open so that its master never reads an end
    bool closed = false, peerGone = false;
    bool collecting = false;
    FaultKind kind = FaultKind::Garbage;
    std::string reply;
    Clock::time_point lastByte{}, heldUntil{}, lostUntil{}, lastOut{};
    struct Out {
        Clock::time_point at;
        std::string bytes;
        bool close;
    };
    std::deque<Out> toProgram;

    ~Link() {
        for (int fd : {program, peer, keep})
            if (fd >= 0) close(fd);
    }
    void Queue(Clock::time_point at, std::string bytes, bool closeAfter) {
        at = std::max({at, heldUntil, lastOut});
        lastOut = at;
        toProgram.push_back({at, std::move(bytes), closeAfter});
    }
};

std::unique_ptr<Injector> Injector::Tcp(const std::string& name, int peerPort) {
    std::unique_ptr<Injector> in(new Injector);
    in->name_ = name;
    in->peerPort_ = peerPort;
    in->listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (in->listen_ < 0) return nullptr;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (bind(in->listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        listen(in->listen_, 16) != 0 ||
        getsockname(in->listen_, reinterpret_cast<sockaddr*>(&a), &size) != 0)
        return nullptr;
    in->port_ = ntohs(a.sin_port);
    in->Start();
    return in;
}

std::unique_ptr<Injector> Injector::Pty(const std::string& name, const std::string& peerLink,
                                        const std::string& link, unsigned speed, bool oddParity) {
    std::unique_ptr<Injector> in(new Injector);
    in->name_ = name;
    in->stream_ = false;
    auto l = std::make_unique<Link>();
    l->peer = open(peerLink.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (l->peer < 0) return nullptr;
    termios t{};
    tcgetattr(l->peer, &t);
    cfmakeraw(&t);
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    t.c_cflag |= CLOCAL | CREAD;
    // A pseudo-terminal holds no parity switch (Linux forces it off); the odd-parity choice
    // survives and is what a simulated deck looks at.
    if (oddParity) t.c_cflag |= PARODD;
    tcsetattr(l->peer, TCSANOW, &t);
    l->program = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (l->program < 0 || grantpt(l->program) != 0 || unlockpt(l->program) != 0) return nullptr;
    NonBlocking(l->program);
    const char* slave = ptsname(l->program);
    if (!slave) return nullptr;
    l->keep = open(slave, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (l->keep < 0) return nullptr;
    // Raw until the program sets the line: a plain terminal would echo the peer's replies.
    tcgetattr(l->keep, &t);
    cfmakeraw(&t);
    tcsetattr(l->keep, TCSANOW, &t);
    unlink(link.c_str());
    if (symlink(slave, link.c_str()) != 0) return nullptr;
    in->links_.push_back(std::move(l));
    in->Start();
    return in;
}

void Injector::Start() {
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return;
    thread_ = std::thread([this] { Loop(); });
}

Injector::~Injector() {
    stop_ = true;
    if (wake_[1] >= 0) {
        const char c = 0;
        (void)!write(wake_[1], &c, 1);
    }
    if (thread_.joinable()) thread_.join();
    links_.clear();
    for (int fd : {listen_, wake_[0], wake_[1]})
        if (fd >= 0) close(fd);
}

void Injector::Arm(FaultKind kind, unsigned long long seed) {
    seed_ = seed;
    armed_ = int(kind);
}

std::vector<std::string> Injector::Injected() const {
    std::lock_guard<std::mutex> g(lock_);
    return injected_;
}

void Injector::Loop() {
    char buffer[4096];
    while (!stop_) {
        const auto now = Clock::now();
        // Waits for input, a reply's end, a held reply's time or the end of a stall.
        auto next = now + std::chrono::milliseconds(100);
        std::vector<pollfd> fds{{wake_[0], POLLIN, 0}};
        if (listen_ >= 0) fds.push_back({listen_, POLLIN, 0});
        const size_t first = fds.size();
        for (const auto& l : links_) {
            fds.push_back({l->program, POLLIN, 0});
            fds.push_back({l->peerGone ? -1 : l->peer, POLLIN, 0});
            if (l->collecting) next = std::min(next, l->lastByte + kReplyGap);
            if (!l->toProgram.empty()) next = std::min(next, l->toProgram.front().at);
        }
        const int ms = int(std::max<long>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count()));
        if (poll(fds.data(), nfds_t(fds.size()), std::max(ms, 1)) < 0 && errno != EINTR) break;
        if (fds[0].revents) {
            while (read(wake_[0], buffer, sizeof buffer) > 0) {
            }
        }
        if (listen_ >= 0 && (fds[1].revents & POLLIN)) {
            const int taken = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (taken >= 0) {
                auto l = std::make_unique<Link>();
                l->program = taken;
                l->peer = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_in a{};
                a.sin_family = AF_INET;
                a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                a.sin_port = htons(uint16_t(peerPort_));
                if (l->peer >= 0 &&
                    connect(l->peer, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
                    NonBlocking(l->peer);
                    const int one = 1;
                    setsockopt(l->peer, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    setsockopt(l->program, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    ++connections_;
                    links_.push_back(std::move(l)); // fds of this pass stay as they were
                }
            }
        }
        const int wait = stream_ ? 2000 : 20; // a line that is not read loses what it is sent
        for (size_t i = 0; i < links_.size() && first + 2 * i + 1 < fds.size(); ++i) {
            Link& l = *links_[i];
            const auto at = Clock::now();
            const short fromProgram = fds[first + 2 * i].revents,
                        fromPeer = fds[first + 2 * i + 1].revents;
            if (fromProgram & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = read(l.program, buffer, sizeof buffer);
                if (n > 0 && at >= l.lostUntil && !l.peerGone)
                    WriteAll(l.peer, buffer, size_t(n), wait);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR && errno != EIO))
                    l.closed = stream_;
            }
            if (fromPeer & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = read(l.peer, buffer, sizeof buffer);
                if (n > 0 && at < l.lostUntil) {
                    // a dropped line loses what comes meanwhile
                } else if (n > 0) {
                    if (!l.collecting && armed_.load() >= 0) {
                        const int kind = armed_.exchange(-1);
                        if (kind >= 0) {
                            l.collecting = true;
                            l.kind = FaultKind(kind);
                            l.reply.clear();
                        }
                    }
                    if (l.collecting) {
                        l.reply.append(buffer, size_t(n));
                        l.lastByte = at;
                    } else {
                        l.Queue(at, std::string(buffer, size_t(n)), false);
                    }
                } else if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                    // The peer ended the connection: so does the proxy once it has passed on
                    // what it holds. A line whose peer has gone stays quiet.
                    if (stream_) l.Queue(at, "", true);
                    l.peerGone = true;
                }
            }
            if (l.collecting &&
                (Clock::now() - l.lastByte >= kReplyGap || l.reply.size() >= kReplyMost)) {
                l.collecting = false;
                Random random(seed_.load());
                const ShapedReply s = ShapeReply(l.kind, l.reply, stream_, random);
                {
                    std::lock_guard<std::mutex> g(lock_);
                    injected_.push_back(std::string(FaultKindName(l.kind)) + " (a reply of " +
                                        std::to_string(l.reply.size()) + " bytes)");
                }
                const auto now2 = Clock::now();
                // A stall holds back this reply too; a drop loses it and what follows.
                if (s.heldMs) l.heldUntil = now2 + std::chrono::milliseconds(s.heldMs);
                if (s.lostMs) l.lostUntil = now2 + std::chrono::milliseconds(s.lostMs);
                l.Queue(now2 + std::chrono::milliseconds(s.holdMs), s.bytes, s.close);
            }
            while (!l.toProgram.empty() && l.toProgram.front().at <= Clock::now() && !l.closed) {
                const Link::Out& out = l.toProgram.front();
                if (!out.bytes.empty())
                    WriteAll(l.program, out.bytes.data(), out.bytes.size(), wait);
                if (out.close) l.closed = true;
                l.toProgram.pop_front();
            }
        }
        links_.erase(std::remove_if(links_.begin(), links_.end(),
                                    [](const std::unique_ptr<Link>& l) { return l->closed; }),
                     links_.end());
    }
}

} // namespace soak
