// The card bus over a shared window file and an ordered, answered socket (see cardbus.h).
#include "platform/cardbus.h"

#include "platform/descriptorpass.h"
#include "platform/devclock.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

struct Link {
    int windowFd = -1;
    uint32_t cardAddress = 0; // the bus address at which the window file starts
    uint32_t windowBytes = 0;
    bool broken = false;          // a request went unanswered: the stream is out of step for good
    const void* shared = nullptr; // the transfer memory the card took over this link
};
std::mutex linksLock; // the DMA threads and the caller share one link, one request at a time
std::map<int, Link> links;
std::atomic<long> silenceTicks{kCardBusDefaultSilenceTicks};

// How long the card may stay silent: the time limit on the device clock. A clock sped up for
// tests shortens it to no less than a second of real time (or the limit itself at the real
// rate, when that is shorter): a peer on a busy machine may be descheduled for longer than a
// sped-up tick, and a link that misses one answer is broken for good.
std::chrono::milliseconds SilenceLimit() {
    const double real = double(silenceTicks.load()) * 1000.0 / DevClockTicksPerSecond;
    const double sped = real / DevClockSpeed();
    return std::chrono::milliseconds(long(std::max(sped, std::min(real, 1000.0))));
}

// Waits until the socket is ready for the events or the card has been silent too long: true
// when ready, false with errno set (ETIMEDOUT for the silence).
bool Ready(int fd, short events) {
    const auto limit = SilenceLimit();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fd, events, 0};
        const int r = poll(&p, 1, int(std::max<long>(0, left.count())));
        if (r > 0) return true;
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        errno = ETIMEDOUT;
        return false;
    }
}

// Each piece of a transfer must come within the silence limit: a card that stops half-way
// through a frame ends the transfer as surely as one that never starts it.
bool SendAll(int fd, const void* p, size_t n) {
    const char* c = static_cast<const char*>(p);
    while (n > 0) {
        const ssize_t k = send(fd, c, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!Ready(fd, POLLOUT)) return false;
            continue;
        }
        if (k <= 0) return false;
        c += k;
        n -= size_t(k);
    }
    return true;
}
bool RecvAll(int fd, void* p, size_t n) {
    char* c = static_cast<char*>(p);
    while (n > 0) {
        const ssize_t k = recv(fd, c, n, MSG_DONTWAIT);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!Ready(fd, POLLIN)) return false;
            continue;
        }
        if (k <= 0) {
            if (k == 0) errno = EPIPE;
            return false;
        }
        c += k;
        n -= size_t(k);
    }
    return true;
}

// One request and its answer; the payload out (to the card) or in (from it).
int Exchange(int fd, CardBusRequest rq, const void* out, void* in, size_t inMax,
             CardBusAnswer* answer) {
    std::lock_guard<std::mutex> hold(linksLock);
    auto it = links.find(fd);
    if (it == links.end()) {
        errno = EBADF;
        return -1;
    }
    Link& link = it->second;
    if (link.broken) { // what was half sent or half answered can never be put back in step
        errno = ETIMEDOUT;
        return -1;
    }
    // Any failure from here on leaves the stream out of step: the link is broken.
    auto fail = [&link](int e) {
        link.broken = true;
        errno = e;
        return -1;
    };
    if (!SendAll(fd, &rq, sizeof rq) || (out && rq.length && !SendAll(fd, out, rq.length)))
        return fail(errno);
    CardBusAnswer a;
    if (!RecvAll(fd, &a, sizeof a)) return fail(errno);
    if (a.length > inMax) return fail(EPROTO);
    if (a.length && !RecvAll(fd, in, a.length)) return fail(errno);
    if (answer) *answer = a;
    if (a.status != 0) {
        errno = EIO;
        return -1;
    }
    return 0;
}

// Sends the request header with a descriptor passed beside it.
bool SendWithDescriptor(int fd, const CardBusRequest& rq, int passed) {
    iovec iov{const_cast<CardBusRequest*>(&rq), sizeof rq};
    msghdr m{};
    m.msg_iov = &iov;
    m.msg_iovlen = 1;
    DescriptorMessage d;
    d.attach(m, passed);
    for (;;) {
        const ssize_t k = sendmsg(fd, &m, MSG_NOSIGNAL);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0) return false;
        // The descriptor went with the first byte; the rest of the header follows plainly.
        return size_t(k) == sizeof rq ||
               SendAll(fd, reinterpret_cast<const char*>(&rq) + k, sizeof rq - size_t(k));
    }
}

int Simple(int fd, uint32_t op, uint32_t offset, uint32_t value, int path = 0) {
    CardBusRequest rq{op, offset, value, 0, uint32_t(path), 0};
    return Exchange(fd, rq, nullptr, nullptr, 0, nullptr);
}

} // namespace

std::string CardBusDir() {
    if (const char* d = std::getenv("ZINTH_CARDBUS_DIR"); d && *d) return d;
    if (const char* r = std::getenv("ZINTH_RUN_DIR"); r && *r) return std::string(r) + "/cardbus";
    if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x && *x)
        return std::string(x) + "/zinth/cardbus";
    return "/tmp/zinth-" + std::to_string(getuid()) + "/cardbus";
}

std::string CardBusFile(const std::string& devicePath, const char* suffix) {
    const size_t slash = devicePath.rfind('/');
    const std::string name = slash == std::string::npos ? devicePath : devicePath.substr(slash + 1);
    return CardBusDir() + "/" + name + suffix;
}

int CardBusOpen(const char* devicePath) {
    if (!devicePath || !*devicePath || std::strstr(devicePath, "..")) {
        errno = ENOENT;
        return -1;
    }
    const std::string sock = CardBusFile(devicePath, ".sock");
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (sock.size() >= sizeof addr.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(addr.sun_path, sock.c_str(), sock.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // Room for a whole frame in flight: the data port's transfers are frames of up to 4 MB.
    const int room = 4 << 20;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        const int e = errno;
        close(fd);
        errno = e == ECONNREFUSED ? ENODEV : e;
        return -1;
    }
    const int window = open(CardBusFile(devicePath, ".window").c_str(), O_RDWR | O_CLOEXEC);
    if (window < 0) {
        const int e = errno;
        close(fd);
        errno = e;
        return -1;
    }
    {
        std::lock_guard<std::mutex> hold(linksLock);
        links[fd] = Link{window, 0, 0};
    }
    CardBusAnswer a{};
    CardBusRequest rq{kCardBusHello, 0, 0, 0, 0, 0};
    if (Exchange(fd, rq, nullptr, nullptr, 0, &a) != 0) {
        const int e = errno;
        CardBusClose(fd);
        errno = e;
        return -1;
    }
    std::lock_guard<std::mutex> hold(linksLock);
    links[fd].cardAddress = a.value;
    links[fd].windowBytes = a.length;
    return fd;
}

bool CardBusBroken(int fd) {
    std::lock_guard<std::mutex> hold(linksLock);
    auto it = links.find(fd);
    return it == links.end() || it->second.broken;
}

void CardBusSetSilenceTicks(long ticks) {
    silenceTicks.store(ticks > 0 ? ticks : kCardBusDefaultSilenceTicks);
}

int CardBusClose(int fd) {
    std::lock_guard<std::mutex> hold(linksLock);
    auto it = links.find(fd);
    if (it == links.end()) {
        errno = EBADF;
        return -1;
    }
    close(it->second.windowFd);
    links.erase(it);
    return close(fd);
}

CardBusMapResult CardBusMap(int fd, uint32_t cardAddress, size_t length, CardBusWindow* w) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const uint32_t offset = uint32_t(cardAddress - cardAddress % page);
    const size_t delta = cardAddress % page;
    const size_t bytes = (length + delta + page - 1) / page * page;
    constexpr size_t kBoundary = 8u << 20;
    if (offset % kBoundary + bytes > kBoundary) return kCardBusCrossesBoundary;
    if (w->mapping) CardBusUnmap(w);
    Link link;
    {
        std::lock_guard<std::mutex> hold(linksLock);
        auto it = links.find(fd);
        if (it == links.end()) {
            errno = EBADF;
            return kCardBusMapFailed;
        }
        link = it->second;
    }
    // The window file begins at the card's bus address; below it there is no card.
    if (offset < link.cardAddress) {
        errno = ENXIO;
        return kCardBusMapFailed;
    }
    void* m = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, link.windowFd,
                   off_t(offset - link.cardAddress));
    if (m == MAP_FAILED) {
        *w = CardBusWindow{};
        return kCardBusMapFailed;
    }
    w->mapping = m;
    w->length = bytes;
    w->card = static_cast<volatile uint8_t*>(m) + delta;
    return kCardBusMapped;
}

int CardBusUnmap(CardBusWindow* w) {
    int r = 0;
    if (w->mapping) r = munmap(w->mapping, w->length);
    *w = CardBusWindow{};
    return r;
}

int CardBusStore8(int fd, uint32_t offset, uint8_t value) {
    return Simple(fd, kCardBusStore8, offset, value);
}

int CardBusPortWrite(int fd, uint32_t busAddress, const void* data, size_t bytes, int path) {
    CardBusRequest rq{kCardBusPortWrite, busAddress, 0, uint32_t(bytes), uint32_t(path), 0};
    return Exchange(fd, rq, data, nullptr, 0, nullptr);
}

int CardBusPortRead(int fd, uint32_t busAddress, void* data, size_t bytes, int path) {
    CardBusRequest rq{kCardBusPortRead, busAddress, 0, uint32_t(bytes), uint32_t(path), 0};
    CardBusAnswer a{};
    if (Exchange(fd, rq, nullptr, data, bytes, &a) != 0) return -1;
    if (a.length != bytes) {
        errno = EIO;
        return -1;
    }
    return 0;
}

int CardBusPortStore32(int fd, uint32_t busAddress, uint32_t word) {
    return Simple(fd, kCardBusPortStore32, busAddress, word);
}

int CardBusPortLoad32(int fd, uint32_t busAddress, uint32_t* word) {
    CardBusRequest rq{kCardBusPortLoad32, busAddress, 0, 0, 0, 0};
    CardBusAnswer a{};
    if (Exchange(fd, rq, nullptr, nullptr, 0, &a) != 0) return -1;
    *word = a.value;
    return 0;
}

int CardBusAdapterStatus(int fd, uint32_t* status) {
    CardBusRequest rq{kCardBusAdapterStatus, 0, 0, 0, 1, 0};
    CardBusAnswer a{};
    if (Exchange(fd, rq, nullptr, nullptr, 0, &a) != 0) return -1;
    *status = a.value;
    return 0;
}

int CardBusAdapterReset(int fd) {
    return Simple(fd, kCardBusAdapterReset, 0, 0, 1);
}

int CardBusAdapterSetting(int fd, uint32_t request, const int32_t* words, int count) {
    CardBusRequest rq{kCardBusAdapterSetting, 0, request, uint32_t(count * 4), 1, 0};
    return Exchange(fd, rq, words, nullptr, 0, nullptr);
}

void* CardBusShareMemory(int fd, size_t bytes) {
    const int memory = memfd_create("cardbus-transfer", MFD_CLOEXEC);
    if (memory < 0) return nullptr;
    void* m = MAP_FAILED;
    if (ftruncate(memory, off_t(bytes)) == 0)
        m = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, memory, 0);
    if (m == MAP_FAILED) {
        const int e = errno;
        close(memory);
        errno = e;
        return nullptr;
    }
    int r = -1;
    {
        std::lock_guard<std::mutex> hold(linksLock);
        auto it = links.find(fd);
        if (it == links.end()) {
            errno = EBADF;
        } else if (it->second.broken) {
            errno = ETIMEDOUT;
        } else {
            const CardBusRequest rq{kCardBusShareMemory, 0, uint32_t(bytes), 0, 0, 0};
            CardBusAnswer a{};
            if (!SendWithDescriptor(fd, rq, memory) || !RecvAll(fd, &a, sizeof a) || a.length) {
                it->second.broken = true;
                if (errno != ETIMEDOUT) errno = EPROTO;
            } else if (a.status != 0) {
                errno = EIO;
            } else {
                it->second.shared = m;
                r = 0;
            }
        }
    }
    close(memory); // the mappings keep it
    if (r != 0) {
        const int e = errno;
        munmap(m, bytes);
        errno = e;
        return nullptr;
    }
    return m;
}

bool CardBusSharing(int fd, const void* memory) {
    std::lock_guard<std::mutex> hold(linksLock);
    auto it = links.find(fd);
    return memory && it != links.end() && it->second.shared == memory;
}

void CardBusUnshareMemory(void* memory, size_t bytes) {
    if (memory) munmap(memory, bytes);
}

int CardBusPortWriteShared(int fd, uint32_t busAddress, size_t offset, size_t bytes, int path) {
    CardBusRequest rq{kCardBusPortWriteShared, busAddress,     uint32_t(offset),
                      uint32_t(bytes),         uint32_t(path), 0};
    return Exchange(fd, rq, nullptr, nullptr, 0, nullptr);
}

int CardBusPortReadShared(int fd, uint32_t busAddress, size_t offset, size_t bytes, int path) {
    CardBusRequest rq{kCardBusPortReadShared, busAddress,     uint32_t(offset),
                      uint32_t(bytes),        uint32_t(path), 0};
    CardBusAnswer a{};
    if (Exchange(fd, rq, nullptr, nullptr, 0, &a) != 0) return -1;
    if (a.value != bytes) {
        errno = EIO;
        return -1;
    }
    return 0;
}
