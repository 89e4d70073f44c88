// The program log: time-stamped lines with runs of identical lines folded into one count.
#include "base/log.h"

#include "base/error.h"
#include "base/savefile.h"
#include "base/settings.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

char LogFileName[1024] = "";

namespace {

// Background work logs its messages from its own threads.
std::recursive_mutex LogLock;
// The open log: the file, or while start-up holds the log (LogInitHeld) a stream in memory
// whose bytes (HeldBytes, HeldSize) are the lines as the file will have them.
FILE* LogFd = nullptr;
bool Held = false;
char* HeldBytes = nullptr;
size_t HeldSize = 0;
std::string Pending;
std::string Previous;
int Repeats = 0;

std::string Now24() {
    char buf[32];
    time_t t = time(nullptr);
    ctime_r(&t, buf); // 24 characters and a newline
    return buf;
}

void LogAdvice() {
    ErrorSetAdvice("The program log is kept only in a plain file of its own, never through a link: "
                   "remove or rename what stands at %s, then start again.",
                   LogFileName);
}

void NameTheLog() {
    if (!SettingsJoin(LogFileName, sizeof LogFileName, BaseDirectory, "/.log"))
        ErrorUnixCode(1, ENAMETOOLONG, "%s/.log", BaseDirectory);
}

// A failure to open the log: raised (fatal), or said on the console.
FILE* Refused(bool raise, int code) {
    if (raise) {
        LogAdvice();
        ErrorUnixCode(1, code, "%s", LogFileName);
    }
    std::fprintf(stderr, "LOG        : %s cannot be opened: %s\n", LogFileName,
                 std::strerror(code));
    return nullptr;
}

// The log file, opened for appending after a fresh start has made it afresh.
FILE* OpenFile(bool raise) {
    // A fresh log replaces the old one whole rather than emptying it in place; neither is
    // ever written through a link planted in the log's place.
    // The previous run's log, a crashed one's above all, is kept beside it as ".log.1".
    if (LogInitalise) {
        std::string kept = std::string(LogFileName) + ".1";
        struct stat st;
        if (lstat(LogFileName, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
            std::rename(LogFileName, kept.c_str());
        if (int code = SaveFileWhole(LogFileName, "", 0, 0660)) return Refused(raise, code);
    }
    const int fd = SaveFileOpenAppend(LogFileName, 0660);
    FILE* file = fd >= 0 ? fdopen(fd, "a") : nullptr;
    if (!file) {
        const int code = errno ? errno : EIO;
        if (fd >= 0) close(fd);
        return Refused(raise, code);
    }
    LogInitalise = 0;
    return file;
}

void Begun(FILE* file, bool held) {
    LogFd = file;
    Held = held;
    Pending.clear();
    Previous.clear();
    Repeats = 0;
}

void Header() {
    Log("%s", ProgramTitle);
    Log(ProgramVersion, ProgramRelease);
    Log("\n%s\n\n", ProgramCopyright);
    Log("LOG START at %s\n", Now24().c_str());
}

// The held stream let go; its bytes are gone after.
void DropHeld() {
    std::fclose(LogFd);
    std::free(HeldBytes);
    HeldBytes = nullptr;
    HeldSize = 0;
    LogFd = nullptr;
    Held = false;
}

// A program that ends before its log was started (a fatal error at start-up) leaves what it
// logged in the file all the same.
void StartAtExit() {
    LogStart(false);
}

} // namespace

bool LogIsOpen() {
    std::lock_guard lock(LogLock);
    return LogFd != nullptr;
}

void LogInit() {
    if (!LogActive) return;
    {
        std::lock_guard lock(LogLock);
        if (LogFd) return;
        NameTheLog();
        Begun(OpenFile(true), false);
    }
    Header();
}

void LogInitHeld() {
    if (!LogActive) return;
    {
        std::lock_guard lock(LogLock);
        if (LogFd) return;
        NameTheLog();
        // What opening the file would refuse is refused now, where LogInit refuses it.
        struct stat st;
        if (lstat(LogFileName, &st) == 0) {
            const int code = S_ISLNK(st.st_mode)   ? ELOOP
                             : S_ISDIR(st.st_mode) ? EISDIR
                             : S_ISREG(st.st_mode) ? 0
                                                   : EINVAL;
            if (code) Refused(true, code);
        }
        FILE* memory = open_memstream(&HeldBytes, &HeldSize);
        if (!memory) ErrorUnixFatal("%s", LogFileName);
        Begun(memory, true);
        static const bool registered = std::atexit(StartAtExit) == 0;
        (void)registered;
    }
    Header();
}

bool LogStart(bool raise) {
    std::lock_guard lock(LogLock);
    if (!Held) return true;
    FILE* file = OpenFile(raise);
    if (!file) return false;
    std::fflush(LogFd);
    if (HeldSize) std::fwrite(HeldBytes, 1, HeldSize, file);
    std::fflush(file);
    DropHeld();
    LogFd = file;
    return true;
}

std::string LogSetAside(const char* suffix) {
    std::lock_guard lock(LogLock);
    if (!Held) return "";
    std::fflush(LogFd);
    const std::string path = std::string(LogFileName) + suffix;
    const int code = SaveFileWhole(path.c_str(), HeldBytes, HeldSize, 0660);
    DropHeld();
    if (code) {
        std::fprintf(stderr, "LOG        : %s cannot be written: %s\n", path.c_str(),
                     std::strerror(code));
        return "";
    }
    return path;
}

void LogUnInit() {
    std::lock_guard lock(LogLock);
    if (!LogFd) return;
    // Closed while still held: the lines go to the file first.
    if (Held && !LogStart(false)) {
        DropHeld();
        return;
    }
    Log("\nLOG END at %s\n\n", Now24().c_str());
    Log("\n");
    std::fclose(LogFd);
    LogFd = nullptr;
}

void Log(const char* format, ...) {
    std::lock_guard lock(LogLock);
    if (!LogFd) return;
    va_list ap, copy;
    va_start(ap, format);
    va_copy(copy, ap);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n > 0) {
        size_t at = Pending.size();
        Pending.resize(at + size_t(n) + 1);
        std::vsnprintf(Pending.data() + at, size_t(n) + 1, format, ap);
        Pending.resize(at + size_t(n));
    }
    va_end(ap);

    if (Pending.find('\n') == std::string::npos) return;
    if (Pending == Previous) {
        ++Repeats;
    } else {
        if (Repeats > 0) std::fprintf(LogFd, "\tLast line repeated %d times\n", Repeats + 1);
        if (Pending == "\n") {
            std::fputs("\n", LogFd);
        } else {
            char stamp[32];
            time_t t = time(nullptr);
            struct tm tm;
            localtime_r(&t, &tm);
            std::strftime(stamp, sizeof stamp, "%m %d %T", &tm);
            std::fprintf(LogFd, "%s\t%s", stamp, Pending.c_str());
        }
        std::fflush(LogFd);
        Previous = Pending;
        Repeats = 0;
    }
    Pending.clear();
}
