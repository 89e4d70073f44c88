// Storage error registry: per-thread code, process-wide handler, the table of texts.
#include "framestore/ioerror.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace libio {
namespace {

// Keeps the last storage error of each thread and turns codes into texts and classes. IoSetError
// stores the code with its system error and prints both; the getters read them back until
// IoClearError or the next error replaces them. The table is indexed directly by code, so its
// order must follow the enumeration. The handler is shared by the whole process and runs only when
// IoErrorHandler is called, not when an error is recorded.
struct Entry {
    const char* text;
    int errorClass;
};

// Index = code.
const Entry kTable[IO_MAX_ERROR] = {
    {"", 0},
    {"Invalid FrameStore Device Name", 2},
    {"Gravik and Tresso Device Connection", 2},
    {"Logical Volume Connection", 2},
    {"Raw Device Connection", 2},
    {"Invalid Magic Number on Raw Device", 2},
    {"EFS Connection", 2},
    {"XFS Connection", 2},
    {"Shared Arena Config File", 2},
    {"Shared Arena Creation", 2},
    {"Shared Arena Head Creation", 2},
    {"Too Many Processes Registered", 2},
    {"Failed Block Read", 1},
    {"Failed Block Write", 1},
    {"Unable to identify framestore locker", 2},
    {"Another framestore master is already running", 2},
    {"Cannot reallocate volume header", 2},
    {"Invalid magic number in volume header", 2},
    {"Invalid partition index", 2},
    {"Cannot create volume header", 2},
    {"Cannot create partition", 2},
    {"Cannot read volume header", 2},
    {"Cannot write volume header", 2},
    {"Current process not registered for FrameStore I/O", 1},
    {"Cannot create frame reference map", 2},
    {"Disk Array hard Error on disk", 0},
    {"Buffer too small for the partition's frames or proxies", 1},
    {"Proxy depth not made from the partition's frames", 1},
};

thread_local int tCode = 0;
thread_local int tSystemError = 0;
// Atomic because one thread may install a handler while another is reporting.
std::atomic<IoErrorHandlerFn> gHandler{nullptr};

// Shortens "/a/b/x.cpp" to "x.cpp"; a name without a slash is returned whole.
const char* BaseName(const char* path) {
    const char* s = std::strrchr(path, '/');
    return s ? s + 1 : path;
}

} // namespace

void IoSetError(int code, int systemError, const char* module, int line) {
    IO_ASSERT(code > 0 && code < IO_MAX_ERROR);
    tCode = code;
    tSystemError = systemError;
    // Without a system error its text is left out, as strerror(0) would print a success message.
    if (systemError)
        std::fprintf(stderr, "Error - %s: %s at line %d, in %s\n", kTable[code].text,
                     std::strerror(systemError), line, BaseName(module));
    else
        std::fprintf(stderr, "Error - %s at line %d, in %s\n", kTable[code].text, line,
                     BaseName(module));
}

void IoClearError() {
    tCode = 0;
    tSystemError = 0;
}

int IoGetError() {
    return tCode;
}
int IoGetSystemError() {
    return tSystemError;
}

const char* IoStrError(int code) {
    // Code 0 stops the program here, so callers must first check that an error is recorded.
    IO_ASSERT(code > 0 && code < IO_MAX_ERROR);
    return kTable[code].text;
}

int IoErrorType(int code) {
    IO_ASSERT(code > 0 && code < IO_MAX_ERROR);
    return kTable[code].errorClass;
}

void IoSetErrorHandler(IoErrorHandlerFn handler) {
    gHandler.store(handler);
}

void IoErrorHandler() {
    IO_ASSERT(tCode >= 0 && tCode < IO_MAX_ERROR);
    // Loaded once, so the pointer tested is the pointer called even if another thread replaces the
    // handler in between.
    IoErrorHandlerFn h = gHandler.load();
    if (h && tCode != 0) h(tCode, kTable[tCode].errorClass, kTable[tCode].text);
}

void IoAssertFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", condition, BaseName(file),
                 line);
    std::abort();
}

} // namespace libio
