// TCP connections to outside recorders (see netlink.h).
#include "platform/netlink.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace platform {

namespace {

// Negative means not settled yet: the first TimeoutNow() then reads the environment and stores the
// result, so the variable has no say once NetSetTimeout has stored a value.
std::atomic<int> timeoutMs{-1};
std::atomic<bool (*)()> interruptCheck{nullptr};

// The pointer is loaded once into a local, so a check set to null by another thread between the
// test and the call cannot lead to a call through null.
bool Interrupted() {
    bool (*check)() = interruptCheck.load();
    return check && check();
}

int TimeoutNow() {
    int t = timeoutMs.load();
    if (t < 0) {
        const char* e = std::getenv("ZINTH_NET_TIMEOUT_MS");
        // Text that atoi reads as zero or less ("abc", "0", "-5") falls back to 20000.
        t = e && std::atoi(e) > 0 ? std::atoi(e) : 20000;
        timeoutMs.store(t);
    }
    return t;
}

// The port table of ZINTH_NET_PORTS; loaded once.
std::mutex tableLock;
// tableSet tells a variable that is absent from one that is set but names nothing: only the first
// lets NetServicePort ask the system's database. Both flags and the map are guarded by tableLock.
bool tableLoaded = false, tableSet = false;
std::map<std::string, int> table;

// The caller holds tableLock.
void LoadTable() {
    if (tableLoaded) return;
    tableLoaded = true;
    table.clear();
    const char* e = std::getenv("ZINTH_NET_PORTS");
    tableSet = e != nullptr;
    if (!e) return;
    std::string all = e;
    size_t at = 0;
    // For "shell=41001,login=41002" (23 characters) the first item ends at the comma at 11, the
    // second starts at 12 and ends at 23; at then becomes 24 and the loop stops.
    while (at <= all.size()) {
        size_t end = all.find(',', at);
        if (end == std::string::npos) end = all.size();
        const std::string item = all.substr(at, end - at);
        const size_t eq = item.find('=');
        // Items without '=' or with a port outside 1 to 65535 are skipped; of two valid items with
        // the same name the later one wins.
        if (eq != std::string::npos) {
            const int port = std::atoi(item.c_str() + eq + 1);
            if (port > 0 && port < 65536) table[item.substr(0, eq)] = port;
        }
        at = end + 1;
    }
}

// Open connections and the threads that hold them.
std::mutex openLock;
// NetConnect enters the calling thread as the owner and NetClose takes the entry out;
// NetShutdownThread finds a thread's connections here.
std::map<int, pid_t> openSockets;

pid_t ThreadId() {
    return pid_t(syscall(SYS_gettid));
}

// Positive when the socket is ready or has an error for the next call to report, 0 with ETIMEDOUT,
// or -1. A wait resumed after a signal starts again with the whole time-out.
int WaitFor(int fd, short events) {
    pollfd p = {fd, events, 0};
    for (;;) {
        const int r = poll(&p, 1, TimeoutNow());
        if (r < 0 && errno == EINTR) {
            if (Interrupted()) return -1;
            continue;
        }
        if (r == 0) errno = ETIMEDOUT;
        return r;
    }
}

} // namespace

int NetServicePort(const char* service) {
    {
        // The lock covers the table only; the system's database is searched after it is released.
        std::lock_guard<std::mutex> g(tableLock);
        LoadTable();
        auto it = table.find(service);
        if (it != table.end()) return it->second;
        if (tableSet) return -1;
    }
    servent result, *found = nullptr;
    char buffer[1024];
    if (getservbyname_r(service, "tcp", &result, buffer, sizeof buffer, &found) != 0 || !found)
        return -1;
    return ntohs(uint16_t(found->s_port));
}

int NetFixedPort(int port) {
    std::lock_guard<std::mutex> g(tableLock);
    LoadTable();
    // Fixed ports share the map with the service names, so the number is looked up as text: 2929
    // as "2929".
    auto it = table.find(std::to_string(port));
    return it != table.end() ? it->second : port;
}

void NetReloadPorts() {
    std::lock_guard<std::mutex> g(tableLock);
    // Only marks the table as stale; the next lookup reads the variable again.
    tableLoaded = false;
}

bool NetResolve(const char* host, in_addr* address) {
    if (!host || !*host) return false;
    // A dotted address is converted here and never reaches the resolver.
    if (inet_pton(AF_INET, host, address) == 1) return true;
    addrinfo hints{}, *list = nullptr;
    // Asking for IPv4 only is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    if (getaddrinfo(host, nullptr, &hints, &list) != 0 || !list) return false;
    *address = reinterpret_cast<sockaddr_in*>(list->ai_addr)->sin_addr;
    freeaddrinfo(list);
    return true;
}

int NetConnect(const in_addr& address, int port, int receiveBuffer, const char** failed) {
    const char* dummy;
    if (!failed) failed = &dummy;
    *failed = "socket";
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // Keeps the errno of the failed step, since close may overwrite it.
    auto fail = [&](const char* what) {
        const int e = errno;
        close(fd);
        *failed = what;
        errno = e;
        return -1;
    };
    // Set before connecting, because TCP settles its window scaling in the handshake.
    if (receiveBuffer > 0 &&
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer) != 0)
        return fail("setsockopt");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr = address;
    // Non-blocking for the connect only, so that it returns at once with EINPROGRESS and WaitFor
    // can limit the wait.
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (errno != EINPROGRESS) return fail("connect");
        if (WaitFor(fd, POLLOUT) <= 0) return fail("connect");
        int error = 0;
        socklen_t len = sizeof error;
        // Writable means that the attempt has ended, not that it succeeded; the outcome, such as
        // ECONNREFUSED, is fetched from the socket.
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
        if (error != 0) {
            errno = error;
            return fail("connect");
        }
    }
    fcntl(fd, F_SETFL, flags);
    // Every write is a whole message of the dialogue (a command line, a frame, a field): sent
    // at once, not held back until the peer acknowledges what went before.
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    {
        std::lock_guard<std::mutex> g(openLock);
        openSockets[fd] = ThreadId();
    }
    return fd;
}

void NetClose(int fd) {
    if (fd < 0) return;
    {
        // The entry goes before the descriptor is closed: once closed, its number may be given to
        // another thread's new connection, whose entry would then be erased.
        std::lock_guard<std::mutex> g(openLock);
        openSockets.erase(fd);
    }
    close(fd);
}

ssize_t NetReadSome(int fd, void* buffer, size_t n) {
    // What has arrived already is taken without a wait; only an empty socket is waited on.
    for (bool wait = false;; wait = true) {
        if (wait && WaitFor(fd, POLLIN) <= 0) return -1;
        const ssize_t r = recv(fd, buffer, n, MSG_DONTWAIT);
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (r < 0 && errno == EINTR && !Interrupted()) continue;
        return r;
    }
}

namespace {

// Moves the cursor of an iovec list on by n bytes.
void Advance(std::vector<iovec>& v, size_t& first, size_t n) {
    // With pieces of 4 and 6 bytes and n = 7, the first piece is passed and the second is left
    // with its last 3 bytes.
    while (n > 0 && first < v.size()) {
        if (n < v[first].iov_len) {
            v[first].iov_base = static_cast<char*>(v[first].iov_base) + n;
            v[first].iov_len -= n;
            return;
        }
        n -= v[first].iov_len;
        ++first;
    }
}

size_t Total(const iovec* parts, int count) {
    size_t n = 0;
    for (int i = 0; i < count; ++i)
        n += parts[i].iov_len;
    return n;
}

} // namespace

ssize_t NetReadvn(int fd, const iovec* parts, int count) {
    // A copy, because Advance changes the pieces and the caller's list must stay as it is.
    std::vector<iovec> v(parts, parts + count);
    size_t first = 0, got = 0;
    for (bool wait = false; first < v.size();) {
        if (wait && WaitFor(fd, POLLIN) <= 0) return -1;
        msghdr m{};
        m.msg_iov = v.data() + first;
        // The kernel refuses more than IOV_MAX pieces in one call; the rest follow in later
        // rounds.
        m.msg_iovlen = std::min<size_t>(v.size() - first, IOV_MAX);
        const ssize_t r = recvmsg(fd, &m, MSG_DONTWAIT);
        if (r < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || (errno == EINTR && !Interrupted())) {
                // After a signal the read is tried again at once; only an empty socket leads to a
                // poll.
                wait = errno != EINTR;
                continue;
            }
            return -1;
        }
        if (r == 0) break;
        wait = false;
        got += size_t(r);
        Advance(v, first, size_t(r));
    }
    return ssize_t(got);
}

ssize_t NetWritevn(int fd, const iovec* parts, int count) {
    std::vector<iovec> v(parts, parts + count);
    size_t first = 0, done = 0;
    const size_t all = Total(parts, count);
    // Counts bytes rather than pieces, so empty pieces at the end cause no further send.
    for (bool wait = false; done < all;) {
        // Once something has been sent, a failure or time-out gives the shorter count instead of
        // -1, unlike the reads, which give -1 even after a part has arrived.
        if (wait && WaitFor(fd, POLLOUT) <= 0) return done ? ssize_t(done) : -1;
        msghdr m{};
        m.msg_iov = v.data() + first;
        m.msg_iovlen = std::min<size_t>(v.size() - first, IOV_MAX);
        // MSG_NOSIGNAL turns a write to a closed connection into EPIPE instead of a SIGPIPE that
        // would by default end the process.
        const ssize_t w = sendmsg(fd, &m, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || (errno == EINTR && !Interrupted())) {
                wait = errno != EINTR;
                continue;
            }
            return done ? ssize_t(done) : -1;
        }
        if (w == 0) return ssize_t(done);
        wait = false;
        done += size_t(w);
        Advance(v, first, size_t(w));
    }
    return ssize_t(done);
}

ssize_t NetReadn(int fd, void* buffer, size_t n) {
    char* p = static_cast<char*>(buffer);
    size_t got = 0;
    while (got < n) {
        // The time-out applies to each wait for more bytes, not to the whole read.
        const ssize_t r = NetReadSome(fd, p + got, n - got);
        if (r < 0) return -1;
        if (r == 0) break;
        got += size_t(r);
    }
    return ssize_t(got);
}

ssize_t NetReadLine(int fd, char* buffer, size_t max) {
    size_t got = 0;
    while (got < max) {
        // One byte at a time, so that whatever follows the newline stays in the socket for the
        // next read. No terminating zero is added.
        const ssize_t r = NetReadSome(fd, buffer + got, 1);
        // The stream may end cleanly only between lines: with part of a line read, its end counts
        // as a failure.
        if (r <= 0) return r < 0 || got > 0 ? -1 : 0;
        if (buffer[got++] == '\n') return ssize_t(got);
    }
    // With max 4, "abc\n" still fits and returns 4; "abcd" ends here, its four bytes already taken
    // from the socket.
    errno = EMSGSIZE;
    return -1;
}

ssize_t NetWriten(int fd, const void* buffer, size_t n) {
    const char* p = static_cast<const char*>(buffer);
    size_t done = 0;
    // A full socket is waited on; while there is room the bytes go at once.
    for (bool wait = false; done < n;) {
        if (wait && WaitFor(fd, POLLOUT) <= 0) return done ? ssize_t(done) : -1;
        const ssize_t w = send(fd, p + done, n - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            wait = true;
            continue;
        }
        if (w < 0 && errno == EINTR && !Interrupted()) continue;
        if (w <= 0) return done ? ssize_t(done) : w;
        wait = false;
        done += size_t(w);
    }
    return ssize_t(done);
}

void NetSetTimeout(int milliseconds) {
    // At least 1, since a negative value would make TimeoutNow read the environment again.
    timeoutMs.store(milliseconds > 0 ? milliseconds : 1);
}

int NetTimeout() {
    return TimeoutNow();
}

void NetShutdownThread(pid_t thread) {
    // Held throughout, so NetClose cannot remove and close a descriptor between its lookup here
    // and the shutdown.
    std::lock_guard<std::mutex> g(openLock);
    for (const auto& [fd, owner] : openSockets)
        if (owner == thread) shutdown(fd, SHUT_RDWR);
}

bool NetInterrupted() {
    return Interrupted();
}

void NetSetInterruptCheck(bool (*check)()) {
    interruptCheck.store(check);
}

int NetOpenCount() {
    std::lock_guard<std::mutex> g(openLock);
    return int(openSockets.size());
}

} // namespace platform
