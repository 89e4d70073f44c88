// The page-bus driver: the WSD recorder on the bus card's special file. Frames move as whole
// 4096-byte pages of the module's 4-byte pixels; the recorder is positioned by text commands
// spread over 4096-byte blocks, two characters to each 32-bit word. The module's stop closes
// the device from the main thread while the worker may be inside a read: the close then
// cancels the pending call, and the worker, whose call fails, closes the file itself.
#include "base/error.h"
#include "platform/devfile.h"
#include "video/scsicommon.h"
#include "video/scsidrivers.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace giowsd {
using namespace scsidriver;
using platform::DevFile;

constexpr size_t kPage = 4096;

struct Gio : Device {
    std::string name;
    size_t transferBytes = 0;
    int pages = 0;
    int frames = 0;
    DevFile* file = nullptr;
    // Between the worker's calls on the file and a close from another thread.
    std::mutex lock;
    bool inCall = false, closeAsked = false;
    ~Gio() override {
        if (file) platform::DevFileClose(file);
    }
};
Gio* Priv(TransferDriver* d) {
    return static_cast<Gio*>(d->priv);
}

void CloseLocked(Gio* p) {
    if (p->file) platform::DevFileClose(p->file);
    p->file = nullptr;
    p->closeAsked = false;
}

[[noreturn]] void Fail(Gio* p, const char* text, int e) {
    {
        std::lock_guard<std::mutex> g(p->lock);
        CloseLocked(p);
    }
    ErrorUnixCode(0, e, "%s", text);
}

// One call on the file: the whole count moved, or the file closed and the error raised. A close
// that came during the call has cancelled it; the file is closed here, by its user.
void Call(Gio* p, void* buffer, size_t n, bool reading, const char* failure) {
    DevFile* f;
    {
        std::lock_guard<std::mutex> g(p->lock);
        if (!p->file || p->closeAsked) {
            CloseLocked(p);
            ErrorUnixCode(0, EBADF, "%s", failure);
        }
        f = p->file;
        p->inCall = true;
    }
    const ssize_t got =
        reading ? WatchedFileRead(f, buffer, n) : platform::DevFileWrite(f, buffer, n);
    const int e = got < 0 ? errno : EIO;
    {
        std::lock_guard<std::mutex> g(p->lock);
        p->inCall = false;
        if (p->closeAsked) CloseLocked(p);
    }
    if (got < 0 || size_t(got) != n) Fail(p, failure, e);
}

int Close(TransferDriver* d) {
    Gio* p = Priv(d);
    std::lock_guard<std::mutex> g(p->lock);
    if (!p->file) return 0;
    if (p->inCall) {
        p->closeAsked = true;
        platform::DevFileCancel(p->file);
        return 0;
    }
    const int rc = platform::DevFileClose(p->file);
    p->file = nullptr;
    if (rc != 0) ErrorUnix("%s", p->path.c_str());
    return 0;
}

void Command(Gio* p, unsigned char* block, const char* text, const char* failure) {
    GioSpreadCommand(text, block);
    Call(p, block, kPage, false, failure);
}

void Position(TransferDriver* d, int frame, int kind) {
    Gio* p = Priv(d);
    auto* block = static_cast<unsigned char*>(std::aligned_alloc(kPage, kPage));
    if (!block) Fail(p, "GioWsdCmd: memalign failed", ENOMEM);
    struct Free {
        unsigned char* b;
        ~Free() { std::free(b); }
    } owner{block};
    char text[32];
    if (kind == 1) {
        Command(p, block, "mode frame", "GioWsdCmd: write frame moode cmd to GIO failed");
        std::snprintf(text, sizeof text, "goto %d", frame);
    } else {
        std::snprintf(text, sizeof text, "jog 1");
    }
    Command(p, block, text, "GioWsdCmd: write cmd to GIO failed");
    Call(p, block, kPage, true, "GioWsdCmd: read cmd to GIO failed");
}

int Open(TransferDriver* d, int start) {
    Gio* p = Priv(d);
    {
        std::lock_guard<std::mutex> g(p->lock);
        p->file = platform::DevFileOpen(p->path.c_str());
        p->closeAsked = false;
        if (!p->file) ErrorUnix("%s", p->path.c_str());
    }
    Position(d, start, 1);
    return 0;
}
int OpenRead(TransferDriver* d, int start) {
    Gio* p = Priv(d);
    {
        std::lock_guard<std::mutex> g(p->lock);
        CloseLocked(p);
    }
    return Open(d, start);
}
int OpenWrite(TransferDriver* d, int start) {
    Gio* p = Priv(d);
    {
        std::lock_guard<std::mutex> g(p->lock);
        if (p->file) {
            std::printf("gio device %s already open. Closing it first\n", p->path.c_str());
            CloseLocked(p);
        }
    }
    return Open(d, start);
}

// The first frame of a run is the one the open went to; each later one a step on.
int Read(TransferDriver* d, int index, void* buffer) {
    Gio* p = Priv(d);
    if (index != 0) Position(d, index, 2);
    Call(p, buffer, p->transferBytes, true, p->path.c_str());
    return 0;
}
int Write(TransferDriver* d, int, void* buffer) {
    Gio* p = Priv(d);
    Call(p, buffer, p->transferBytes, false, p->path.c_str());
    return 0;
}

const TransferDriver kFunctions = {nullptr,  nullptr, 0,     0,         nullptr, Nothing,
                                   OpenRead, Read,    Close, OpenWrite, Write,   Close};

} // namespace giowsd

void GioSpreadCommand(const char* text, unsigned char block[4096]) {
    std::memset(block, 0, 4096);
    const size_t n = std::strlen(text);
    size_t at = 0;
    for (size_t i = 0; i < n && at + 4 <= 4096; i += 2) {
        block[at++] = '_';
        block[at++] = '_';
        block[at++] = uint8_t(text[i]);
        block[at++] = i + 1 < n ? uint8_t(text[i + 1]) : 0; // an odd text ends in its group
    }
    // An even text is followed by one NUL byte: already there.
}

void GioWsdCmd(TransferDriver* driver, int frame, int kind) {
    giowsd::Position(driver, frame, kind);
}

void GioWsdInit(const char* name, float, int standard, TransferDriver** driver) {
    using namespace giowsd;
    auto* p = NewDevice<Gio>(name, standard, 788);
    p->name = name;
    p->pages = standard == 1 ? 342 : 405;
    p->transferBytes = size_t(p->pages) * kPage;
    TransferDriver* d = NewDriver(kFunctions, "WSD", p);
    d->frameBytes = p->transferBytes;
    *driver = d;
}
