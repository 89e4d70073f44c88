// The microsecond clock (elapsed time since the last restart, capped at 500 seconds) and the
// process timer that estimates the time a frame-by-frame run still needs.
#pragma once

#include <cstdint>

extern int32_t ClockUsecPerField, ClockUsecPerFrame;
constexpr int32_t ClockUsecPerSec = 1000000;

void ClockInit(); // field and frame durations of the video standard
void ClockUninit();
// Microseconds since the clock was last restarted (at most 500,000,000); a non-zero flag restarts.
int32_t UsecRead(int restart);
// Where UsecRead takes its time: microseconds of the monotonic clock unless a test sets a
// clock of its own (one that moves with a stepped frame clock, so that a wait timed on the
// microsecond clock ends at the frame it aims at however loaded the machine is); null for the
// monotonic clock again. The monotonic time restarts the clock when the source changes.
extern int64_t (*ClockUsecSource)();
// Microseconds of the monotonic clock, never restarted: for intervals that must not depend on
// who restarted UsecRead last (how long the pen has been held on an item).
int64_t UsecNow();

struct ProcessTimerRecord {
    int32_t remaining; // items still to do
    int32_t calls;
    int32_t reserved;
    int32_t minutes, seconds; // estimated time left
    float average;            // seconds per item
    float total;              // seconds measured so far
};

int ProcessTimerStart(ProcessTimerRecord* record, int items);
// One step per item, called before working on it; returns the average seconds per item.
float ProcessTime(ProcessTimerRecord* record);
