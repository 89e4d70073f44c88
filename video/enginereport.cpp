// Report lines of the video engine and the switch that makes serious problems abort.
#include "video/enginereport.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Prints each report to standard output and, for a problem, reads this switch to decide whether to
// abort. It is atomic, so one thread can set it while others report.
std::atomic<int> libimpactSeriousErrorsAbort{0};

void ImpactReport(ImpactReportKind kind, const char* module, int line, const char* format, ...) {
    // Keeps only what follows the last slash, or the whole name if there is none.
    const char* base = std::strrchr(module, '/');
    base = base ? base + 1 : module;
    const char* word = kind == ImpactReportKind::Problem ? "problem"
                       : kind == ImpactReportKind::Error ? "error"
                                                         : "warning";
    std::printf("(%s,%s,%d) %s:  ", "libimpact", base, line, word);
    va_list ap;
    va_start(ap, format);
    std::vprintf(format, ap);
    va_end(ap);
    std::fputs("\n", stdout);
    // Flushed before the possible abort, which need not write out buffered text.
    std::fflush(stdout);
    if (kind == ImpactReportKind::Problem && libimpactSeriousErrorsAbort.load()) std::abort();
}

void ImpactSetSeriousErrorsAbortFrom(const char* value) {
    libimpactSeriousErrorsAbort = value && std::strcmp(value, "ABORT") == 0 ? 1 : 0;
}
