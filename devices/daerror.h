// The data-archive library's current-error record, its levelled log and the emergency
// clean-up. A failing operation fills the record (code, message, "module:line"), writes it to
// the error log and or standard error by the two report levels, and returns its failure value.
// Reports from the caller and the transfer threads are serialised.
#pragma once

#include <cstdint>
#include <string>

struct dvErrorInfo_t {
    int32_t code;
    char message[1024];
    char location[1024];
    int32_t fileLevel;    // highest level written to the log file
    int32_t consoleLevel; // highest level written to standard error
};
extern dvErrorInfo_t dvErrorInfo;

// Error codes.
constexpr int32_t kDvAbortFlagged = -991, kDvFailed = -992, kDvLocked = -993, kDvReadPastEnd = -996,
                  kDvOverrun = -997, kDvNoTape = -998, kDvDataError = -999;

int dvSetErrorCode(int32_t code);
void clearErrorInfo();
int dvLogLimit(int32_t fileLevel, int32_t consoleLevel);
int dvLog(int32_t level, int32_t consoleLevel, const char* text);
int dvLogf(int32_t level, int32_t consoleLevel, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int dvErr(int32_t level, int32_t consoleLevel);
int dvErrorLog(const char* text);
int openErrorLog();
int closeErrorLog();
// The emergency clean-up: ends the transfer threads and stops the deck once, releases a
// mounted volume once, closes the log. A nonzero flag only sets -991 and gives -1.
int dvAbort(int flag);
int dvCleanup1(); // the clean-up at process exit

// The pattern of every failure: message and location into the record, the code, then dvErr at
// the levels given. Returns -1.
int dvReport(int32_t code, int32_t level, int32_t consoleLevel, const char* module, int line,
             const char* format, ...) __attribute__((format(printf, 6, 7)));
void dvSetErrorMessage(const char* text);
// The record's message, read under the reports' lock (a transfer thread may be reporting).
std::string dvErrorMessage();
// Restores the clean-up's once-only steps (for tests that run it more than once a process).
void dvAbortResetForTest();
