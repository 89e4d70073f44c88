// The program log: time-stamped lines with runs of identical lines folded into one count.
#include "base/log.h"

#include "base/error.h"
#include "base/savefile.h"
#include "base/settings.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

char LogFileName[1024] = "";

namespace {

// Background work logs its messages from its own threads.
std::recursive_mutex LogLock;
FILE* LogFd = nullptr;
std::string Pending;
std::string Previous;
int Repeats = 0;

std::string Now24() {
    char buf[32];
    time_t t = time(nullptr);
    ctime_r(&t, buf); // 24 characters and a newline
    return buf;
}

} // namespace

bool LogIsOpen() {
    std::lock_guard lock(LogLock);
    return LogFd != nullptr;
}

namespace {

void LogAdvice() {
    ErrorSetAdvice("The program log is kept only in a plain file of its own, never through a link: "
                   "remove or rename what stands at %s, then start again.",
                   LogFileName);
}

} // namespace

void LogInit() {
    if (!LogActive) return;
    {
        std::lock_guard lock(LogLock);
        if (LogFd) return;
        if (!SettingsJoin(LogFileName, sizeof LogFileName, BaseDirectory, "/.log"))
            ErrorUnixCode(1, ENAMETOOLONG, "%s/.log", BaseDirectory);
        // A fresh log replaces the old one whole rather than emptying it in place; neither is
        // ever written through a link planted in the log's place.
        // The previous run's log, a crashed one's above all, is kept beside it as ".log.1".
        if (LogInitalise) {
            std::string kept = std::string(LogFileName) + ".1";
            struct stat st;
            if (lstat(LogFileName, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
                std::rename(LogFileName, kept.c_str());
            if (int code = SaveFileWhole(LogFileName, "", 0, 0660)) {
                LogAdvice();
                ErrorUnixCode(1, code, "%s", LogFileName);
            }
        }
        const int fd = SaveFileOpenAppend(LogFileName, 0660);
        LogFd = fd >= 0 ? fdopen(fd, "a") : nullptr;
        if (!LogFd) {
            if (fd >= 0) close(fd);
            LogAdvice();
            ErrorUnixFatal("%s", LogFileName);
        }
        LogInitalise = 0;
        Pending.clear();
        Previous.clear();
        Repeats = 0;
    }
    Log("%s", ProgramTitle);
    Log(ProgramVersion, ProgramRelease);
    Log("\n%s\n\n", ProgramCopyright);
    Log("LOG START at %s\n", Now24().c_str());
}

void LogUnInit() {
    std::lock_guard lock(LogLock);
    if (!LogFd) return;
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
