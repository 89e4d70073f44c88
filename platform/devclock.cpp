// The device clock: ticks of 10 ms, scaled by a speed factor the tests set.
#include "platform/devclock.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <ctime>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
std::atomic<double> speed{0.0}; // 0 until first asked: then the environment or 1
std::atomic<uint64_t> pauses{0};
std::atomic<uint64_t> ticksAsked{0};

double CurrentSpeed() {
    double s = speed.load(std::memory_order_relaxed);
    if (s > 0) return s;
    s = 1.0;
    if (const char* env = std::getenv("ZINTH_DEVICE_CLOCK_SPEED")) {
        const double v = std::strtod(env, nullptr);
        if (v > 0) s = v;
    }
    // Only a speed still at 0 is replaced, so a DevClockSetSpeed that lands meanwhile wins, and
    // the reload returns whichever value stuck.
    double expected = 0.0;
    speed.compare_exchange_strong(expected, s);
    return speed.load();
}
} // namespace

void DevClockSetSpeed(double factor) {
    // Zero or less stores 1, not 0, which would send CurrentSpeed back to the environment.
    speed.store(factor > 0 ? factor : 1.0);
}

double DevClockSpeed() {
    return CurrentSpeed();
}

uint64_t DevClockPauses() {
    return pauses.load();
}

uint64_t DevClockTicksAsked() {
    return ticksAsked.load();
}

void DevClockResetPauses() {
    pauses.store(0);
    ticksAsked.store(0);
}

namespace {
timespec TickSpan(long ticks) {
    if (ticks < 0) ticks = 0;
    // For example, 50 ticks at speed 10 are 50 * 1e7 / 10 = 5e7 ns, or 50 ms.
    const double ns = double(ticks) * (1e9 / DevClockTicksPerSecond) / CurrentSpeed();
    timespec t;
    t.tv_sec = time_t(ns / 1e9);
    t.tv_nsec = long(ns - double(t.tv_sec) * 1e9);
    if (t.tv_sec == 0 && t.tv_nsec < 1000) t.tv_nsec = 1000; // still yield to the peer
    return t;
}
} // namespace

void DevClockWaitTicks(std::atomic<int32_t>* word, int32_t expected, long ticks) {
    pauses.fetch_add(1);
    ticksAsked.fetch_add(uint64_t(ticks > 0 ? ticks : 0));
    // Saves the system call when the word has already changed; the pause is counted by then. The
    // kernel compares again before sleeping, so a store followed by DevClockWake just after this
    // check is not missed.
    if (word->load() != expected) return;
    timespec t = TickSpan(ticks);
    // A wake, a timeout and a signal all end the wait alike, so the caller must look at the word
    // again.
    syscall(SYS_futex, reinterpret_cast<int32_t*>(word), FUTEX_WAIT_PRIVATE, expected, &t, nullptr,
            0);
}

void DevClockWake(std::atomic<int32_t>* word) {
    syscall(SYS_futex, reinterpret_cast<int32_t*>(word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr,
            nullptr, 0);
}

void DevClockSleepTicks(long ticks) {
    pauses.fetch_add(1);
    ticksAsked.fetch_add(uint64_t(ticks > 0 ? ticks : 0));
    timespec t = TickSpan(ticks);
    // A signal leaves the unslept time in t, so the loop sleeps only the remainder.
    while (nanosleep(&t, &t) != 0) {
    }
}
