// Numbered errors: the error texts, raising, and the handler behind the recovery point.
#include "base/error.h"

#include "base/log.h"
#include "base/message.h"
#include "base/resfile.h"
#include "base/settings.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

const char ErrorUnknown[] = "SYSTEM : UNKNOWN ERROR";
const char ErrorFileName[] = "/bin/res/error.res";
char ERROR_Buffer[ERROR_BUFFER_SIZE] = "";
namespace {
std::string AdviceText;
} // namespace
int ERROR_Number = 0;
int ERROR_FatalFlag = 0;
pid_t ERROR_MainPID = 0;
ErrorHandlerHooks ErrorHooks = {};

namespace {

ResTable ErrorTable; // empty until ErrorInit: every text is then "Error : %d"

// A worker's error text stays with the worker; the main thread's buffer is never touched.
thread_local char WorkerBuffer[ERROR_BUFFER_SIZE];

pid_t ThreadId() {
    return pid_t(syscall(SYS_gettid));
}

char* CallerBuffer() {
    return ErrorIsMainThread() ? ERROR_Buffer : WorkerBuffer;
}

void FormatNumbered(char* out, int n, va_list ap) {
    const char* text = ErrorText(n);
    if (text) {
        std::vsnprintf(out, ERROR_BUFFER_SIZE, text, ap);
        if (out == ERROR_Buffer) HelpSubject = ErrorHelp(n);
    } else {
        std::snprintf(out, ERROR_BUFFER_SIZE, "Error : %d", n);
    }
}

// Prepares a numbered raise; returns the number the jump carries.
int PrepareNumbered(int n, bool fatal, va_list ap) {
    if (!ErrorIsMainThread()) {
        FormatNumbered(WorkerBuffer, n, ap);
        return n == -1 ? 0 : n;
    }
    if (fatal) ERROR_FatalFlag = 1;
    if (n == 0 || n == -1) {
        ERROR_Number = 0;
        return 0;
    }
    ERROR_Number = n;
    FormatNumbered(ERROR_Buffer, n, ap);
    return n;
}

// Operating-system errors: "UNIX : <system text>. <caller text>". A code of 0 (no call failed)
// still reports, so that a fatal error can never turn into a silent abort.
int PrepareSystem(bool fatal, int code, const char* systemText, const char* callerText) {
    char* out = CallerBuffer();
    std::snprintf(out, ERROR_BUFFER_SIZE, "UNIX : %s. %s", systemText, callerText);
    int number = code != 0 ? code : EIO;
    if (out != ERROR_Buffer) return number;
    if (fatal) ERROR_FatalFlag = 1;
    ERROR_Number = number;
    return number;
}

[[noreturn]] void RaiseSystemV(bool fatal, int code, const char* format, va_list ap) {
    char text[ERROR_BUFFER_SIZE];
    std::vsnprintf(text, sizeof text, format, ap);
    const char* systemText = code != 0 ? std::strerror(code) : "Unexpected end of file";
    throw ErrorJump{PrepareSystem(fatal, code, systemText, text)};
}

} // namespace

pid_t ErrorSetMainPID() {
    ERROR_MainPID = ThreadId();
    return ERROR_MainPID;
}

bool ErrorIsMainThread() {
    return ERROR_MainPID == 0 || ThreadId() == ERROR_MainPID;
}

const char* ErrorText(int n) {
    if (n < 0 || size_t(n) >= ErrorTable.slots.size()) return nullptr;
    return ErrorTable.slots[size_t(n)].text;
}

int ErrorHelp(int n) {
    if (n < 0 || size_t(n) >= ErrorTable.slots.size()) return 0;
    return ErrorTable.slots[size_t(n)].help;
}

void ErrorInit() {
    ErrorSetMainPID();
    std::string path = std::string(BaseDirectory) + ErrorFileName;
    ResLoad(path.c_str(), ERROR_MAX, ErrorUnknown, "Error", &ErrorTable, ResShippedErrors(),
            "Error : %d");
}

void Error(int number, ...) {
    va_list ap;
    va_start(ap, number);
    int jump = PrepareNumbered(number, false, ap);
    va_end(ap);
    throw ErrorJump{jump};
}

void ErrorFatal(int number, ...) {
    va_list ap;
    va_start(ap, number);
    int jump = PrepareNumbered(number, true, ap);
    va_end(ap);
    throw ErrorJump{jump};
}

// A raise with no failed call behind it (errno 0) still reports, as an input/output error.
static int LastSystemError() {
    return errno ? errno : EIO;
}

void ErrorUnix(const char* format, ...) {
    int code = LastSystemError();
    va_list ap;
    va_start(ap, format);
    RaiseSystemV(false, code, format, ap);
}

void ErrorUnixFatal(const char* format, ...) {
    int code = LastSystemError();
    va_list ap;
    va_start(ap, format);
    RaiseSystemV(true, code, format, ap);
}

void ErrorUnixAllCase(int fatal, const char* format, ...) {
    int code = LastSystemError();
    va_list ap;
    va_start(ap, format);
    RaiseSystemV(fatal != 0, code, format, ap);
}

void ErrorUnixCode(int fatal, int code, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    RaiseSystemV(fatal != 0, code, format, ap);
}

void ErrorAbort() {
    if (ErrorIsMainThread()) ERROR_Number = 0;
    throw ErrorJump{0};
}

void ErrorImage(const char*) {
    int code = LastSystemError();
    const char* name = ErrorHooks.imageFileName ? ErrorHooks.imageFileName() : nullptr;
    throw ErrorJump{PrepareSystem(false, code, std::strerror(code), name ? name : "")};
}

void ErrorSignalFPE() {
    int code = errno;
    if (ErrorIsMainThread()) ERROR_Number = code;
    throw ErrorJump{code};
}

const char* ErrorLastText() {
    return CallerBuffer();
}

void ErrorSetAdvice(const char* format, ...) {
    if (!ErrorIsMainThread()) return;
    char text[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    AdviceText = text;
}

const char* ErrorAdvice() {
    return AdviceText.c_str();
}

void ErrorResetStep(void (*step)(int number), int number) {
    if (!step) return;
    char first[ERROR_BUFFER_SIZE];
    std::memcpy(first, ERROR_Buffer, sizeof first);
    const int firstNumber = ERROR_Number, firstHelp = HelpSubject;
    try {
        step(number);
    } catch (const ErrorJump&) {
        Log("%s\n", ERROR_Buffer);
        Log("SYSTEM : the error above came while the state was reset after: %s\n", first);
        std::memcpy(ERROR_Buffer, first, sizeof first);
        ERROR_Number = firstNumber;
        HelpSubject = firstHelp;
    }
}

void ErrorHandler() {
    const int a = ERROR_Number;
    // A silent abort carries no text: the buffer still holds the last error's, which is not
    // raised again.
    if (a != 0) Log("%s\n", ERROR_Buffer);
    const std::string advice = std::move(AdviceText);
    AdviceText.clear();
    if (!advice.empty()) Log("%s\n", advice.c_str());
    const ErrorHandlerHooks& h = ErrorHooks;
    if (h.graphicsUp && h.graphicsUp()) {
        ErrorResetStep(h.resetState, a);
        if (a == 0) return;
        if (!ERROR_FatalFlag && h.redisplay) h.redisplay();
        MessageDisplay(0, ERROR_Buffer);
        MessageLogNote(ERROR_Buffer); // the messages shown, the errors among them
        if (HelpMode) HelpDisplay(1);
        if (h.bell) h.bell();
        if (HelpMode == 2) sleep(1);
        if (!ERROR_FatalFlag && ErrorOk) {
            if (h.waitPenLifted) h.waitPenLifted();
            return;
        }
        // The page may not be drawn yet (or its message line too short for a path): the text
        // is drawn on its own, with what to do and how to end.
        if (h.showFatal) h.showFatal(ERROR_Buffer, advice.c_str());
        // The console keeps it after the window has gone.
        std::fprintf(stderr, "%s\n", ERROR_Buffer);
        if (!advice.empty()) std::fprintf(stderr, "%s\n", advice.c_str());
        std::fflush(stderr);
        if (h.waitEscapeHeld) h.waitEscapeHeld();
        if (h.releaseTasksAndFramestore) h.releaseTasksAndFramestore();
        if (h.releaseDisplay) h.releaseDisplay();
        std::fflush(nullptr);
        std::exit(1);
    }
    if (a == 0) return;
    std::fprintf(stderr, "%s\n%c", ERROR_Buffer, 7);
    if (!advice.empty()) std::fprintf(stderr, "%s\n", advice.c_str());
    if (h.releaseTasksAndFramestore) h.releaseTasksAndFramestore();
    std::fflush(nullptr);
    std::exit(1);
}

std::string ErrorPrintable(const char* text) {
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p >= 0x20 && *p < 0x7f) {
            out += char(*p);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", unsigned(*p));
            out += hex;
        }
    }
    return out;
}

void ErrorAddPlace(const char* file, long line) {
    if (!ErrorIsMainThread()) return;
    std::string text = ErrorPrintable(ERROR_Buffer);
    const std::string name = ErrorPrintable(file ? file : "");
    const std::string number = std::to_string(line);
    if (text.find(name) == std::string::npos || text.find(number) == std::string::npos) {
        std::string place = " (" + name + " line " + number + ")";
        // A long path gives way to its last component before the text itself does.
        if (text.size() + place.size() >= sizeof ERROR_Buffer) {
            const size_t slash = name.rfind('/');
            place = " (" + (slash == std::string::npos ? name : name.substr(slash + 1)) + " line " +
                    number + ")";
        }
        if (place.size() < sizeof ERROR_Buffer)
            text = text.substr(0, std::min(text.size(), sizeof ERROR_Buffer - 1 - place.size())) +
                   place;
    }
    std::snprintf(ERROR_Buffer, sizeof ERROR_Buffer, "%s", text.c_str());
}

int UnixValidName(char* d, const char* s, int n) {
    if (n <= 0) return 0;
    int i = 0;
    for (; i < n - 1 && s[i]; ++i) {
        unsigned char c = uint8_t(s[i]);
        if (c == ' ' || c == '_')
            d[i] = '_';
        else if (std::isalnum(c))
            d[i] = char(c);
        else
            d[i] = '#';
    }
    d[i] = '\0';
    return i;
}
