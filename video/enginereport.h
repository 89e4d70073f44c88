// Trouble reports of the video engine: one line on standard output in three writes, a prefix
// naming the library, the source file and line, the text, and a newline. A problem is serious:
// with the switch libimpactSeriousErrorsAbort set, the process aborts right after the line.
// Errors and warnings never abort.
#pragma once

#include <atomic>

// 0 at start; the board's start sets it from the environment (its exact upper-case "ABORT").
extern std::atomic<int> libimpactSeriousErrorsAbort;

enum class ImpactReportKind { Problem, Error, Warning };

// Writes one report line for source module `module` at `line`; the text is printf-formatted.
void ImpactReport(ImpactReportKind kind, const char* module, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Reads the environment switch that makes problems abort: set when `value` is exactly "ABORT".
// A null value clears it.
void ImpactSetSeriousErrorsAbortFrom(const char* value);

#define IMPACT_PROBLEM(...) ImpactReport(ImpactReportKind::Problem, __FILE__, __LINE__, __VA_ARGS__)
#define IMPACT_ERROR(...) ImpactReport(ImpactReportKind::Error, __FILE__, __LINE__, __VA_ARGS__)
#define IMPACT_WARNING(...) ImpactReport(ImpactReportKind::Warning, __FILE__, __LINE__, __VA_ARGS__)
