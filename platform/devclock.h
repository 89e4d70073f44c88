// The one clock of the device libraries: waits on outside equipment are counted in clock ticks
// (100 a second, as the device libraries were written for). Tests speed the clock up so that a
// wait of minutes on a silent device ends in milliseconds, and count the pauses taken.
#pragma once

#include <atomic>
#include <cstdint>

constexpr int DevClockTicksPerSecond = 100;

// Pauses for the given number of ticks (at least one scheduling point when the clock runs fast).
void DevClockSleepTicks(long ticks);
// A pause of at most the given ticks that ends as soon as *word no longer holds expected: for
// words one thread hands another (with DevClockWake after each store), so that a hand-over
// costs no tick while a silent peer still costs one a poll.
void DevClockWaitTicks(std::atomic<int32_t>* word, int32_t expected, long ticks);
void DevClockWake(std::atomic<int32_t>* word);
// How many times the clock is faster than real time; 1 unless a test or
// ZINTH_DEVICE_CLOCK_SPEED (read at the first pause) says otherwise.
void DevClockSetSpeed(double factor);
double DevClockSpeed();
// Pauses taken since the start (or the last reset): lets a test see how often a wait polled.
uint64_t DevClockPauses();
// The ticks those pauses asked for (a wait that ended early counts whole): what the waits
// would have taken at real speed.
uint64_t DevClockTicksAsked();
void DevClockResetPauses();
