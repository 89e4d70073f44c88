// Device files: a peer's socket or the real special file, with a cancel that breaks a call
// blocked in another thread (a shutdown of the socket; for a real file an event the call polls
// beside the file).
#include "platform/devfile.h"

#include "platform/devfilelink.h"
#include "platform/netlink.h"

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace platform {

struct DevFile {
    int fd = -1;
    bool peer = false;
    int cancelFd = -1; // real files: the cancel's event
    std::atomic<bool> cancelled{false};
    off_t position = 0;
};

namespace {

std::atomic<int> openCount{0};

bool Cancelled(DevFile* f) {
    if (!f->cancelled.load(std::memory_order_acquire)) return false;
    errno = ECANCELED;
    return true;
}

// Complete transfers on the peer's socket: false when it closed or failed.
bool SendAll(DevFile* f, const void* p, size_t n) {
    const char* q = static_cast<const char*>(p);
    while (n > 0) {
        const ssize_t w = send(f->fd, q, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR && !NetInterrupted()) continue;
        if (w <= 0) return false;
        q += w;
        n -= size_t(w);
    }
    return true;
}
bool RecvAll(DevFile* f, void* p, size_t n) {
    char* q = static_cast<char*>(p);
    while (n > 0) {
        const ssize_t r = recv(f->fd, q, n, MSG_WAITALL);
        if (r < 0 && errno == EINTR && !NetInterrupted()) continue;
        if (r <= 0) return false;
        q += r;
        n -= size_t(r);
    }
    return true;
}

// A read's bytes as they come: what is there taken at once, arrived told before each wait.
bool RecvWatched(DevFile* f, void* p, size_t n, DevFileArrived arrived, void* context) {
    char* q = static_cast<char*>(p);
    size_t got = 0;
    while (got < n) {
        const ssize_t r = recv(f->fd, q + got, n - got, MSG_DONTWAIT);
        if (r > 0) {
            got += size_t(r);
            continue;
        }
        if (r == 0) return false;
        if (errno == EINTR && !NetInterrupted()) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
        arrived(context, got);
        pollfd w{f->fd, POLLIN, 0};
        while (poll(&w, 1, -1) < 0)
            if (errno != EINTR || NetInterrupted()) return false;
    }
    return true;
}

// A call to the peer; a peer gone (or a cancel, which shuts the socket) fails it, and so does a
// signal when the task that waits is being stopped (the network's interrupt check).
ssize_t PeerCall(DevFile* f, uint32_t op, void* data, size_t n, DevFileArrived arrived = nullptr,
                 void* context = nullptr) {
    DevFileRequest q{kDevFileMagic, op, uint64_t(f->position), uint64_t(n)};
    DevFileReply a{};
    const bool ok = SendAll(f, &q, sizeof q) && (op != kDevFileWrite || SendAll(f, data, n)) &&
                    RecvAll(f, &a, sizeof a) && a.magic == kDevFileMagic &&
                    (a.result < 0 || size_t(a.result) <= n) &&
                    (op != kDevFileRead || a.result <= 0 ||
                     (arrived ? RecvWatched(f, data, size_t(a.result), arrived, context)
                              : RecvAll(f, data, size_t(a.result))));
    if (!ok) {
        const int e = f->cancelled ? ECANCELED : errno == EINTR ? EINTR : EIO;
        shutdown(f->fd, SHUT_RDWR); // the dialogue is out of step: nothing more goes through
        errno = e;
        return -1;
    }
    if (a.result < 0) {
        errno = a.error ? a.error : EIO;
        return -1;
    }
    f->position += off_t(a.result);
    return ssize_t(a.result);
}

// Waits until the real file is ready or the cancel comes.
bool Ready(DevFile* f, short events) {
    pollfd p[2] = {{f->fd, events, 0}, {f->cancelFd, POLLIN, 0}};
    for (;;) {
        if (poll(p, 2, -1) >= 0) break;
        if (errno != EINTR || NetInterrupted()) return false;
    }
    if (p[1].revents) {
        errno = ECANCELED;
        return false;
    }
    return true;
}

} // namespace

DevFile* DevFileOpen(const char* path) {
    struct stat st {};
    if (!path || !*path) {
        errno = ENOENT;
        return nullptr;
    }
    auto* f = new DevFile;
    if (stat(path, &st) == 0 && S_ISSOCK(st.st_mode)) {
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        if (std::strlen(path) >= sizeof a.sun_path) {
            delete f;
            errno = ENAMETOOLONG;
            return nullptr;
        }
        std::strcpy(a.sun_path, path);
        f->peer = true;
        f->fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (f->fd >= 0 && connect(f->fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            const int e = errno;
            close(f->fd);
            f->fd = -1;
            errno = e;
        }
    } else {
        f->fd = open(path, O_RDWR | O_CLOEXEC);
        if (f->fd >= 0) {
            f->cancelFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
            if (f->cancelFd < 0) {
                const int e = errno;
                close(f->fd);
                f->fd = -1;
                errno = e;
            }
        }
    }
    if (f->fd < 0) {
        const int e = errno;
        delete f;
        errno = e;
        return nullptr;
    }
    ++openCount;
    return f;
}

off_t DevFileSeek(DevFile* f, off_t offset, int whence) {
    if (Cancelled(f)) return -1;
    const off_t to = whence == SEEK_CUR ? f->position + offset : offset;
    if ((whence != SEEK_SET && whence != SEEK_CUR) || to < 0) {
        errno = EINVAL;
        return -1;
    }
    if (!f->peer && lseek(f->fd, to, SEEK_SET) < 0) return -1;
    f->position = to;
    return to;
}

ssize_t DevFileRead(DevFile* f, void* buffer, size_t n) {
    if (Cancelled(f)) return -1;
    if (f->peer) return PeerCall(f, kDevFileRead, buffer, n);
    if (!Ready(f, POLLIN)) return -1;
    const ssize_t r = read(f->fd, buffer, n);
    if (r > 0) f->position += r;
    return r;
}

ssize_t DevFileReadWatched(DevFile* f, void* buffer, size_t n, DevFileArrived arrived,
                           void* context) {
    if (!arrived) return DevFileRead(f, buffer, n);
    if (Cancelled(f)) return -1;
    if (f->peer) return PeerCall(f, kDevFileRead, buffer, n, arrived, context);
    // A real file a block at a time; a short block ends the read as a short read; a failure is
    // the call's, whatever came before it.
    constexpr size_t kBlock = size_t(128) << 10;
    char* p = static_cast<char*>(buffer);
    size_t got = 0;
    while (got < n) {
        if (got > 0) arrived(context, got);
        const size_t want = std::min(kBlock, n - got);
        const ssize_t r = DevFileRead(f, p + got, want);
        if (r < 0) return -1;
        got += size_t(r);
        if (size_t(r) < want) break;
    }
    return ssize_t(got);
}

ssize_t DevFileWrite(DevFile* f, const void* buffer, size_t n) {
    if (Cancelled(f)) return -1;
    if (f->peer) return PeerCall(f, kDevFileWrite, const_cast<void*>(buffer), n);
    if (!Ready(f, POLLOUT)) return -1;
    const ssize_t w = write(f->fd, buffer, n);
    if (w > 0) f->position += w;
    return w;
}

void DevFileCancel(DevFile* f) {
    if (!f) return;
    f->cancelled.store(true, std::memory_order_release);
    if (f->peer) {
        shutdown(f->fd, SHUT_RDWR);
    } else {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t w = write(f->cancelFd, &one, sizeof one);
    }
}

int DevFileClose(DevFile* f) {
    if (!f) return 0;
    const int rc = close(f->fd);
    const int e = errno;
    if (f->cancelFd >= 0) close(f->cancelFd);
    delete f;
    --openCount;
    errno = e;
    return rc;
}

int DevFileOpenCount() {
    return openCount.load();
}

} // namespace platform
