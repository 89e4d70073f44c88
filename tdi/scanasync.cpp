// The asynchronous scan-line writer. The caller stays the caller: it keeps its process and
// gets a handle, while a forked child opens the scan-line writer and serves the lines that
// arrive on the data pipe; close sends the end message, reads the child's reply and waits for
// it to exit, so the file is complete when close returns.
#include "tdi/tiled.h"

#include "platform/byteorder.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct AsyncSlot {
    bool busy = false;
    pid_t writer = -1;
    int data = -1;  // our end of the data pipe
    int reply = -1; // our end of the reply pipe
    int width = 0;
    int bpp[32] = {};
};
AsyncSlot g_async[3];

bool WriteAll(int fd, const void* p, size_t n) {
    // A writer that died must not take the caller with it through SIGPIPE.
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old);
    const auto* b = static_cast<const uint8_t*>(p);
    bool ok = true;
    while (n > 0) {
        ssize_t k = ::write(fd, b, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) {
            ok = false;
            break;
        }
        b += k;
        n -= size_t(k);
    }
    sigaction(SIGPIPE, &old, nullptr);
    return ok;
}

bool ReadAll(int fd, void* p, size_t n) {
    auto* b = static_cast<uint8_t*>(p);
    while (n > 0) {
        ssize_t k = ::read(fd, b, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        b += k;
        n -= size_t(k);
    }
    return true;
}

bool Word(int fd, uint32_t* v) {
    uint8_t b[4];
    if (!ReadAll(fd, b, 4)) return false;
    *v = platform::GetBE32(b);
    return true;
}

bool PutWord(int fd, uint32_t v) {
    uint8_t b[4];
    platform::PutBE32(b, v);
    return WriteAll(fd, b, 4);
}

// The writer's side: serves scan-line messages until the end message or the end of the pipe.
[[noreturn]] void Serve(int data, int reply, int width, int height, const int32_t* codes,
                        const int32_t* formats, int direction, TDINtree tree, const char* path) {
    ScanWriter* w = TDIScanImageOpenWrite(width, height, codes, formats, direction, tree, path);
    std::vector<std::vector<uint8_t>> lines(32);
    for (int i = 0; i < 32 && codes[i]; ++i)
        lines[size_t(i)].resize(size_t(width) * size_t(TDIImaBytesPerPixel(formats[i])));
    uint32_t length;
    bool ok = w != nullptr;
    while (Word(data, &length) && length != 0) {
        uint32_t mask;
        if (length != 4 || !Word(data, &mask)) break;
        const void* buffers[32] = {};
        for (int slot = 0; slot < 32; ++slot) {
            if (!(mask & (1u << slot))) continue;
            uint32_t n;
            if (!Word(data, &n) || n > lines[size_t(slot)].size()) {
                ok = false;
                break;
            }
            if (n && !ReadAll(data, lines[size_t(slot)].data(), n)) {
                ok = false;
                break;
            }
            buffers[slot] = lines[size_t(slot)].data();
        }
        if (!ok) break;
        if (w) TDIScanImageWriteComp(w, mask, buffers);
    }
    const int closed = w ? TDIScanImageClose(w) : -1;
    PutWord(reply, uint32_t(ok ? closed : -1));
    _exit(0);
}

} // namespace

int TDIScanImageOpenWriteAsync(int width, int height, const int32_t* codes, const int32_t* formats,
                               int direction, TDINtree tree, const char* path) {
    int slot = -1;
    for (int i = 0; i < 3; ++i)
        if (!g_async[i].busy) {
            slot = i;
            break;
        }
    if (slot < 0) return 0;
    int dataPipe[2], replyPipe[2];
    if (::pipe(dataPipe) != 0) return 0;
    if (::pipe(replyPipe) != 0) {
        ::close(dataPipe[0]);
        ::close(dataPipe[1]);
        return 0;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        for (int fd : {dataPipe[0], dataPipe[1], replyPipe[0], replyPipe[1]})
            ::close(fd);
        return 0;
    }
    if (pid == 0) {
        ::close(dataPipe[1]);
        ::close(replyPipe[0]);
        // The other writers' pipes are the caller's, not this writer's.
        for (const AsyncSlot& other : g_async)
            if (other.busy) ::close(other.data), ::close(other.reply);
        Serve(dataPipe[0], replyPipe[1], width, height, codes, formats, direction, tree, path);
    }
    ::close(dataPipe[0]);
    ::close(replyPipe[1]);
    AsyncSlot& s = g_async[slot];
    s = AsyncSlot{};
    s.busy = true;
    s.writer = pid;
    s.data = dataPipe[1];
    s.reply = replyPipe[0];
    s.width = width;
    for (int i = 0; i < 32 && codes[i]; ++i)
        s.bpp[i] = TDIImaBytesPerPixel(formats[i]);
    return slot + 1;
}

int TDIScanImageWriteCompAsync(int handle, uint32_t mask, const void* const* buffers) {
    if (handle < 1 || handle > 3 || !g_async[handle - 1].busy) return -1;
    AsyncSlot& s = g_async[handle - 1];
    if (!PutWord(s.data, 4) || !PutWord(s.data, mask)) return -1;
    int i = 0;
    for (int slot = 0; slot < 32; ++slot) {
        if (!(mask & (1u << slot))) continue;
        const uint32_t n = buffers[i] ? uint32_t(s.width) * uint32_t(s.bpp[slot]) : 0;
        if (!PutWord(s.data, n) || (n && !WriteAll(s.data, buffers[i], n))) return -1;
        ++i;
    }
    return int(mask);
}

int TDIScanImageCloseAsync(int handle) {
    if (handle < 1 || handle > 3 || !g_async[handle - 1].busy) return -1;
    AsyncSlot& s = g_async[handle - 1];
    PutWord(s.data, 0);
    ::close(s.data);
    uint32_t reply = uint32_t(-1);
    if (!Word(s.reply, &reply)) reply = uint32_t(-1);
    ::close(s.reply);
    int status;
    while (::waitpid(s.writer, &status, 0) < 0 && errno == EINTR) {
    }
    s = AsyncSlot{};
    return int(int32_t(reply));
}
