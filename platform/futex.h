// Futex wait and wake on a 32-bit atomic word: how our waits sleep in the kernel instead of
// spinning once a short spin has not been enough.
#pragma once

#include <atomic>
#include <climits>
#include <cstdint>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

// Sleeps while *word still holds expected (returns at once otherwise, or on any wake-up:
// callers re-check their condition). Safe in a signal handler.
inline void FutexWait(std::atomic<uint32_t>* word, uint32_t expected) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT_PRIVATE, expected, nullptr,
            nullptr, 0);
}

// Wakes up to count sleepers on word (INT_MAX: all).
inline void FutexWake(std::atomic<uint32_t>* word, int count = INT_MAX) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE_PRIVATE, count, nullptr,
            nullptr, 0);
}

// One pause of a spin loop: tells the processor that we are waiting.
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield" ::: "memory");
#endif
}
