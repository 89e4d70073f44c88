// Message channels of the persistent-object store and their default handlers.
#include "persist/PoMessage.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {
// Messages and warnings go to stdout, errors and fatal texts to stderr. The text arrives already
// formatted, so the handlers use fputs and a % in it prints as it stands.
int defaultMessage(const char* text) {
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    return 0;
}
int defaultWarning(const char* text) {
    std::fputs("Warning: ", stdout);
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    return 0;
}
int defaultError(const char* text) {
    std::fputs("Error: ", stderr);
    std::fputs(text, stderr);
    std::fputc('\n', stderr);
    return 0;
}
int defaultFatal(const char* text) {
    std::fputs("Fatal: ", stderr);
    std::fputs(text, stderr);
    std::fputc('\n', stderr);
    return 0;
}

// Constant initialisation sets these before any static constructor runs, so such a constructor in
// another unit can already report.
std::atomic<PoMessageHandler> messageHandler{&defaultMessage};
std::atomic<PoMessageHandler> warningHandler{&defaultWarning};
std::atomic<PoMessageHandler> errorHandler{&defaultError};
std::atomic<PoMessageHandler> fatalHandler{&defaultFatal};

// Text beyond 1023 characters is cut to leave room for the terminator. The handler is loaded once,
// so the pointer tested is the one called even if another thread swaps it meanwhile. A null
// handler silences the channel and gives 0.
int deliver(std::atomic<PoMessageHandler>& channel, const char* format, va_list args) {
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    PoMessageHandler h = channel.load();
    return h ? h(text) : 0;
}
} // namespace

int poMessage(const char* format, ...) {
    va_list a;
    va_start(a, format);
    int r = deliver(messageHandler, format, a);
    va_end(a);
    return r;
}
int poWarning(const char* format, ...) {
    va_list a;
    va_start(a, format);
    int r = deliver(warningHandler, format, a);
    va_end(a);
    return r;
}
int poError(const char* format, ...) {
    va_list a;
    va_start(a, format);
    int r = deliver(errorHandler, format, a);
    va_end(a);
    return r;
}
int poFatal(const char* format, ...) {
    va_list a;
    va_start(a, format);
    deliver(fatalHandler, format, a);
    va_end(a);
    // exit flushes as well, but only after atexit functions and static destructors; this gets
    // buffered text out before they run.
    std::fflush(nullptr);
    std::exit(255);
}

// The setters swap atomically and return the previous handler, so a caller can put it back later.
PoMessageHandler poSetMessageHandler(PoMessageHandler h) {
    return messageHandler.exchange(h);
}
PoMessageHandler poSetWarningHandler(PoMessageHandler h) {
    return warningHandler.exchange(h);
}
PoMessageHandler poSetErrorHandler(PoMessageHandler h) {
    return errorHandler.exchange(h);
}
PoMessageHandler poSetFatalHandler(PoMessageHandler h) {
    return fatalHandler.exchange(h);
}
