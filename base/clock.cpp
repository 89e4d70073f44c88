// The microsecond clock over the monotonic system clock, keeping the 500-second limit between
// restarts that callers pacing playback rely on, and the process timer.
#include "base/clock.h"

#include "base/videostandard.h"

#include <ctime>

int32_t ClockUsecPerField = 0, ClockUsecPerFrame = 0;

namespace {

constexpr int64_t kLimit = 500LL * 1000000LL;

int64_t Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

int64_t Armed = Now();
int64_t (*ArmedBy)() = nullptr; // the source Armed was read from

} // namespace

int64_t (*ClockUsecSource)() = nullptr;

void ClockInit() {
    ClockUsecPerField = ClockUsecPerFrame = 0;
    if (VideoStandard == VIDEO_STANDARD_PAL) {
        ClockUsecPerField = 20000;
        ClockUsecPerFrame = 40000;
    } else if (VideoStandard == VIDEO_STANDARD_NTSC) {
        ClockUsecPerField = 16683;
        ClockUsecPerFrame = 33366;
    }
}

void ClockUninit() {}

int32_t UsecRead(int restart) {
    const int64_t now = ClockUsecSource ? ClockUsecSource() : Now();
    if (ArmedBy != ClockUsecSource) { // a new source: its own time starts the clock again
        ArmedBy = ClockUsecSource;
        Armed = now;
    }
    int64_t elapsed = now - Armed;
    if (elapsed > kLimit) elapsed = kLimit;
    if (restart) Armed = now;
    return int32_t(elapsed);
}

int64_t UsecNow() {
    return Now();
}

int ProcessTimerStart(ProcessTimerRecord* record, int items) {
    *record = ProcessTimerRecord{};
    record->remaining = items;
    return 0;
}

float ProcessTime(ProcessTimerRecord* record) {
    if (record->calls == 0) {
        UsecRead(1);
    } else {
        float d = float(uint32_t(UsecRead(1))) / 1000000.0f;
        int32_t r = record->remaining;
        record->remaining = r - 1;
        record->total += d;
        record->average = record->total / float(record->calls);
        float estimate = record->average * float(r);
        record->minutes = int32_t(estimate / 60.0f);
        record->seconds = int32_t(estimate - float(record->minutes) * 60.0f);
    }
    record->calls++;
    return record->average;
}
