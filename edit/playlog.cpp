/*
 * Gathers number pairs and text lines in memory and appends them, text first, to the file an
 * environment variable names when the log is destroyed, so the timed loop does no file writing.
 */
#include "edit/playlog.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

PlayTimingLog::PlayTimingLog(const char* variable) {
    const char* file = std::getenv(variable);
    // Unset or empty leaves records_ null, which turns note() and the destructor into no-ops.
    if (!file || !*file) return;
    file_ = file;
    records_ = std::make_unique<std::vector<std::pair<int64_t, int64_t>>>();
    // A minute at 60 pictures a second without growing in the loop.
    records_->reserve(1 << 14);
}

PlayTimingLog::~PlayTimingLog() {
    if (!records_) return;
    FILE* f = std::fopen(file_.c_str(), "a");
    if (!f) return;
    for (const std::string& line : notes_)
        std::fprintf(f, "%s\n", line.c_str());
    for (const auto& [a, b] : *records_)
        std::fprintf(f, "%lld %lld\n", static_cast<long long>(a), static_cast<long long>(b));
    std::fclose(f);
}

void PlayTimingLog::note(const std::string& line) {
    if (records_) notes_.push_back(line);
}

int64_t PlayMonotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
