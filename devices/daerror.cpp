// Error record, log and abort of the data-archive library.
#include "devices/daerror.h"
#include "devices/davolume.h"

#include "devices/daconfig.h"
#include "devices/dadeck.h"
#include "devices/dadma.h"
#include "devices/dastate.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

// Both levels start at 0, so a message at level 5 goes nowhere until dvLogLimit raises a limit to
// 5 or more.
dvErrorInfo_t dvErrorInfo = {0, {}, {}, 0, 0};

namespace {
// It must be recursive: dvReport holds it while calling dvErr, which takes it again.
std::recursive_mutex reportLock; // the caller and the transfer threads report through one record
FILE* logFp = nullptr;
std::string logFileName;
int abortCount = 0;
// These survive between calls of dvAbort, so that a second clean-up in the same process skips the
// steps already taken.
bool dmaKilled = false, lockReleased = false;

void Format(char* out, size_t size, const char* format, va_list ap) {
    // Text that does not fit is cut and still terminated, so a long message cannot run past the
    // record.
    std::vsnprintf(out, size, format, ap);
}
} // namespace

int dvSetErrorCode(int32_t code) {
    std::lock_guard<std::recursive_mutex> hold(reportLock);
    dvErrorInfo.code = code;
    return 0;
}

void clearErrorInfo() {
    dvSetErrorCode(0);
}

int dvLogLimit(int32_t fileLevel, int32_t consoleLevel) {
    std::lock_guard<std::recursive_mutex> hold(reportLock);
    dvErrorInfo.fileLevel = fileLevel;
    dvErrorInfo.consoleLevel = consoleLevel;
    return 0;
}

// A text passes when its level is at or below the limit, so lower numbers are the more important
// ones. With a file limit of 5, level 5 is written and level 7 is not.
int dvLog(int32_t level, int32_t consoleLevel, const char* text) {
    std::lock_guard<std::recursive_mutex> hold(reportLock);
    if (level <= dvErrorInfo.fileLevel) {
        if (logFp) {
            std::fputs(text, logFp);
            // Flushed at each write so that the line is in the file even if the process dies next.
            std::fflush(logFp);
        } else {
            // Level 10 reaches standard error only when the console limit is 10 or more.
            consoleLevel = 10; // no log to take it: the console may
        }
    }
    if (consoleLevel <= dvErrorInfo.consoleLevel) std::fputs(text, stderr);
    return 0;
}

int dvLogf(int32_t level, int32_t consoleLevel, const char* format, ...) {
    // Formatted in a local buffer, so the lock is not needed until dvLog writes. Longer text is
    // cut at 4095 characters.
    char logBuff[4096];
    va_list ap;
    va_start(ap, format);
    Format(logBuff, sizeof logBuff, format, ap);
    va_end(ap);
    return dvLog(level, consoleLevel, logBuff);
}

int dvErr(int32_t level, int32_t consoleLevel) {
    std::lock_guard<std::recursive_mutex> hold(reportLock);
    if (level <= dvErrorInfo.fileLevel) {
        if (logFp) {
            std::fprintf(logFp, "%s - %s\n", dvErrorInfo.location, dvErrorInfo.message);
            std::fflush(logFp);
        } else {
            std::fprintf(stderr, "(file!)%s - %s", dvErrorInfo.location, dvErrorInfo.message);
            consoleLevel = 10;
        }
    }
    if (consoleLevel <= dvErrorInfo.consoleLevel)
        std::fprintf(stderr, "%s - %s\n", dvErrorInfo.location, dvErrorInfo.message);
    return 0;
}

int dvErrorLog(const char* text) {
    return dvLog(5, 5, text);
}

// Replaces the message alone; the code and location of the last report stay.
void dvSetErrorMessage(const char* text) {
    std::lock_guard<std::recursive_mutex> hold(reportLock);
    std::snprintf(dvErrorInfo.message, sizeof dvErrorInfo.message, "%s", text);
}

std::string dvErrorMessage() {
    std::lock_guard<std::recursive_mutex> hold(reportLock);
    // The text is copied into the returned string before the lock is released.
    return dvErrorInfo.message;
}

int dvReport(int32_t code, int32_t level, int32_t consoleLevel, const char* module, int line,
             const char* format, ...) {
    // Held to the end, so that message, location, code and the printed line all belong to one
    // failure even when two threads report together.
    std::lock_guard<std::recursive_mutex> hold(reportLock);
    va_list ap;
    va_start(ap, format);
    Format(dvErrorInfo.message, sizeof dvErrorInfo.message, format, ap);
    va_end(ap);
    std::snprintf(dvErrorInfo.location, sizeof dvErrorInfo.location, "%s:%i", module, line);
    dvErrorInfo.code = code;
    dvErr(level, consoleLevel);
    // The fixed -1 lets a caller report and fail in one statement.
    return -1;
}

int openErrorLog() {
    std::string home = dvState.zuzHome;
    // The home directory is looked up only when the state does not have one yet.
    if (home.empty() && dvHomeDirectory(&home) != 0) return -1;
    char line[256];
    std::string name = "errorLog";
    if (readConfigFileEntry("LOG_FILE", line) == 0) {
        char value[256];
        // Skips the keyword and takes the second word, at most 255 characters plus the terminator.
        if (std::sscanf(line, "%*s %255s", value) == 1) name = value;
    }
    if (name.find('/') != std::string::npos) name = "errorLog"; // stays in the repository
    const std::string path = home + "/repository/" + name;
    std::lock_guard<std::recursive_mutex> hold(reportLock);
    if (logFp) std::fclose(logFp);
    // Appending keeps the lines of earlier runs. If the open fails, logFp is null and logging
    // falls back on the console rules.
    logFp = std::fopen(path.c_str(), "a");
    if (!logFp) {
        std::fprintf(stderr, "Error - can't open error log file: %s\n", path.c_str());
        return -1;
    }
    logFileName = path;
    return 0;
}

int closeErrorLog() {
    std::lock_guard<std::recursive_mutex> hold(reportLock);
    if (logFp) std::fclose(logFp);
    logFp = nullptr;
    return 0;
}

// The order matters: the transfer threads end before the deck is stopped, the volume is released
// after that, and the log closes last so that the earlier steps can still write to it.
int dvAbort(int flag) {
    dvLogf(7, 8, "dvAbort called\n");
    if (flag != 0) {
        dvSetErrorCode(kDvAbortFlagged);
        return -1;
    }
    ++abortCount;
    if (abortCount > 1)
        dvReport(kDvFailed, 9, 9, "dvAdds", __LINE__, "been here in dvAbort %d \n", abortCount);
    if (!dmaKilled) {
        // Set before the work, so a failed attempt is not repeated by a later call.
        dmaKilled = true;
        // -1 means that no transfer thread is running.
        if (dvState.dmaChild.load() != -1) {
            dvSetErrorCode(kDvFailed);
            dvLogf(7, 8, "Killing dmaChild %d\n", dvState.dmaChild.load());
            // A thread cannot be killed: it is asked to end and waited for, a bounded wait.
            if (hlDmaKill() != 0)
                dvLogf(8, 8, "%s:%i: Error killing dma process in dvAbort.\n", "dvAdds", __LINE__);
            else
                dvState.dmaChild.store(-1);
        }
        // With this mount flag set, the deck is left as it is.
        if (!(dvState.mountFlags & 0x10)) {
            dvLogf(7, 8, "Stopping Deck\n");
            if (dvState.hardwareOpen) hl422Stop();
        }
    }
    if (!lockReleased) {
        lockReleased = true;
        if (dvState.deviceHandle != -1) dvState.deviceHandle = -1;
        dvReleaseLock();
    }
    closeErrorLog();
    return 0;
}

int dvCleanup1() {
    dvLogf(7, 8, "dvCleanup called at exit\n");
    return dvAbort(0);
}

void dvAbortResetForTest() {
    abortCount = 0;
    dmaKilled = lockReleased = false;
}
