// The two raw-window recorders, as device files: a text command ("goto N") in the 512-byte
// block at the start of the file positions the recorder, its status block sits at a fixed
// slot, and the current frame shows in a window of whole blocks at the data slot. The WSD stays
// open for a run and advances by itself after each frame; the Accom is opened, positioned and
// closed again for every frame.
#include "base/error.h"
#include "platform/devclock.h"
#include "platform/devfile.h"
#include "video/scsicommon.h"
#include "video/scsidrivers.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace scsiwindow {
using namespace scsidriver;
using platform::DevFile;

struct Window : Device {
    DevFile* file = nullptr;
    int windowBlocks = 0;
    off_t windowBytes = 0;
    int frames = 0;
    int start = 0;
    int written = 0; // frames written since the open went to start
    int dataSlot = 0, statusSlot = 0;
    // A write's window in whole blocks: the caller's frame is its first frame bytes, the rest
    // zeros.
    std::vector<char> window;
    ~Window() override {
        if (file) platform::DevFileClose(file);
    }
};
Window* Priv(TransferDriver* d) {
    return static_cast<Window*>(d->priv);
}

void CloseFile(Window* p) {
    if (p->file) platform::DevFileClose(p->file);
    p->file = nullptr;
}

// A failed step: the call's name printed, the file closed, the error with the path.
[[noreturn]] void Fail(Window* p, const char* call, int code = -1) {
    const int e = code >= 0 ? code : errno;
    errno = e;
    if (call) std::perror(call);
    CloseFile(p);
    ErrorUnixCode(0, e, "%s", p->path.c_str());
}

void Open(Window* p) {
    p->file = platform::DevFileOpen(p->path.c_str());
    if (!p->file) ErrorUnix("%s", p->path.c_str());
}

void Seek(Window* p, off_t to) {
    if (platform::DevFileSeek(p->file, to, SEEK_SET) < 0) Fail(p, "lseek");
}

void Move(Window* p, void* buffer, size_t n, bool reading, const char* call);

// The window read straight into the caller's frame (a driver's buffer holds the module's
// frame, 4 bytes a pixel, more than a window of 2: the window's last bytes past the frame land
// in it too), or the frame written as a window.
void ReadWindow(Window* p, void* frame) {
    Move(p, frame, size_t(p->windowBytes), true, "read");
}
void WriteWindow(Window* p, const void* frame) {
    std::memcpy(p->window.data(), frame, size_t(p->frameBytes));
    Move(p, p->window.data(), p->window.size(), false, "write");
}

// Moves n bytes at the file's position: a call that moved fewer is an error as well (the
// short count reported as an input/output error).
void Move(Window* p, void* buffer, size_t n, bool reading, const char* call) {
    const ssize_t got =
        reading ? WatchedFileRead(p->file, buffer, n) : platform::DevFileWrite(p->file, buffer, n);
    if (got < 0) Fail(p, call);
    if (size_t(got) != n) Fail(p, call, EIO);
}

// Writes "goto n" in the command block at the file's position, then reads the status block.
void GotoHere(Window* p, int n) {
    char block[512] = {};
    std::snprintf(block, sizeof block, "goto %d", n);
    Move(p, block, sizeof block, false, "write");
    Seek(p, p->windowBytes * p->statusSlot);
    Move(p, block, sizeof block, true, "read");
}

// ---- WSD ----

int WsdClose(TransferDriver* d) {
    Window* p = Priv(d);
    if (p->file && platform::DevFileClose(p->file) != 0) {
        p->file = nullptr;
        ErrorUnix("%s", p->path.c_str());
    }
    p->file = nullptr;
    return 0;
}

int WsdOpen(Window* p, int start, const char* message) {
    if (p->file) {
        std::printf(message, p->path.c_str());
        CloseFile(p);
    }
    Open(p);
    Seek(p, 0);
    GotoHere(p, start);
    p->start = start;
    p->written = 0;
    return 0;
}
int WsdOpenRead(TransferDriver* d, int start) {
    return WsdOpen(Priv(d), start, "SCSI device %s already open. Closing it first\n");
}
int WsdOpenWrite(TransferDriver* d, int start) {
    return WsdOpen(Priv(d), start, "scsi device %s already open. Closing it first\n");
}

// Frame 0 of a run shows at the data slot; the recorder shows each next frame in the slot after
// it, which the second frame reads on into and the later ones seek to.
int WsdRead(TransferDriver* d, int index, void* buffer) {
    Window* p = Priv(d);
    if (!p->file) Fail(p, nullptr, EBADF);
    if (index == 0) Seek(p, p->windowBytes * p->dataSlot);
    if (index >= 2) Seek(p, p->windowBytes * (p->dataSlot + 1));
    ReadWindow(p, buffer);
    return 0;
}

// The recorder advances after each frame, so a run's writes need no positioning; a write of
// another frame than the one the recorder shows (the record hook's, opened at 0) goes there
// first.
int WsdWrite(TransferDriver* d, int index, void* buffer) {
    Window* p = Priv(d);
    if (!p->file) Fail(p, nullptr, EBADF);
    if (index != p->written) {
        Seek(p, 0);
        GotoHere(p, p->start + index);
    }
    p->written = index + 1;
    Seek(p, p->windowBytes * p->dataSlot);
    if (p->standard == 0) DevClockSleepTicks(10);
    WriteWindow(p, buffer);
    return 0;
}

const TransferDriver kWsdFunctions = {nullptr,  nullptr,      0,           0,
                                      nullptr,  Nothing,      WsdOpenRead, WsdRead,
                                      WsdClose, WsdOpenWrite, WsdWrite,    WsdClose};

// ---- Accom ----

int AccomOpenRead(TransferDriver* d, int start) {
    Window* p = Priv(d);
    p->start = start;
    CloseFile(p);
    Open(p);
    return 0;
}
int AccomOpenWrite(TransferDriver* d, int start) {
    AccomOpenRead(d, start);
    Window* p = Priv(d);
    GotoHere(p, start);
    return 0;
}

int AccomMove(TransferDriver* d, int index, void* buffer, bool reading) {
    Window* p = Priv(d);
    if (!p->file) Open(p);
    // The command block is at the start of the file, wherever the open's positioning left it.
    Seek(p, 0);
    GotoHere(p, p->start + index);
    Seek(p, p->windowBytes * p->dataSlot);
    if (reading)
        ReadWindow(p, buffer);
    else
        WriteWindow(p, buffer);
    CloseFile(p);
    return 0;
}
int AccomRead(TransferDriver* d, int index, void* buffer) {
    return AccomMove(d, index, buffer, true);
}
int AccomWrite(TransferDriver* d, int index, void* buffer) {
    return AccomMove(d, index, buffer, false);
}

const TransferDriver kAccomFunctions = {
    nullptr,  nullptr,        0,          0,       nullptr, Nothing, AccomOpenRead, AccomRead,
    WsdClose, AccomOpenWrite, AccomWrite, WsdClose};

Window* NewWindow(const char* name, int standard, int dataSlot) {
    auto* p = NewDevice<Window>(name, standard, 273);
    p->windowBlocks = standard == 1 ? 1367 : 1621;
    p->windowBytes = off_t(p->windowBlocks) * 512;
    p->window.assign(size_t(p->windowBytes), 0);
    p->dataSlot = dataSlot;
    p->statusSlot = dataSlot + 4;
    return p;
}

} // namespace scsiwindow

void ScsiWsdInit(const char* name, float, int standard, TransferDriver** driver) {
    using namespace scsiwindow;
    *driver = NewDriver(kWsdFunctions, "WSD", NewWindow(name, standard, standard == 1 ? 960 : 800));
}

void ScsiAccomInit(const char* name, float, int standard, TransferDriver** driver) {
    using namespace scsiwindow;
    *driver = NewDriver(kAccomFunctions, "Accom", NewWindow(name, standard, 960));
}
