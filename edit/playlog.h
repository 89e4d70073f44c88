// Timing logs of playback, for measuring how sound and picture keep in step: written only when
// an environment variable names a file (ZINTH_PICTURE_LOG for the player's pictures,
// ZINTH_SOUND_LOG for the play task's chunks). Off, a log costs one test of a pointer. On, its
// records are kept in memory while playing and appended to the file as the log is closed, so
// the loop that logs does no output of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PlayTimingLog {
public:
    // Opens the log when the variable names a file, else stays off.
    explicit PlayTimingLog(const char* variable);
    ~PlayTimingLog();
    PlayTimingLog(const PlayTimingLog&) = delete;
    PlayTimingLog& operator=(const PlayTimingLog&) = delete;

    bool on() const { return records_ != nullptr; }
    // A line of its own before the records (what was played, at which rates).
    void note(const std::string& line);
    // One record: two numbers on a line.
    void add(int64_t a, int64_t b) {
        if (records_) records_->push_back({a, b});
    }

private:
    std::string file_;
    std::vector<std::string> notes_;
    std::unique_ptr<std::vector<std::pair<int64_t, int64_t>>> records_;
};

// The monotonic clock in nanoseconds, the clock the audio port's time stamps are on.
int64_t PlayMonotonicNs();
