// Simple locks as process-private POSIX semaphores. A wait interrupted by the task layer's stop
// request gives its place back and unwinds the worker; any other interruption waits again.
#include "video/enginelock.h"

#include "platform/futex.h"
#include "tasks/mp.h"
#include "video/enginereport.h"

#include <cerrno>
#include <climits>
#include <ctime>
#include <linux/futex.h>
#include <new>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
// Balance of locks created and deleted. It rises only after sem_init has succeeded, so a failed
// creation leaves it unchanged.
std::atomic<int> live{0};
}

SimpleLock* new_simple_lock(int count) {
    auto* lock = new (std::nothrow) SimpleLock;
    if (!lock) {
        IMPACT_PROBLEM("allocation error");
        return nullptr;
    }
    // A semaphore cannot start below zero, so a negative count is clamped here while the shadow
    // count keeps it: count -2 gives an empty semaphore and a shadow count of -2.
    if (sem_init(&lock->sema, 0, count < 0 ? 0 : static_cast<unsigned>(count)) != 0) {
        IMPACT_PROBLEM("usnewsema failed");
        delete lock;
        return nullptr;
    }
    lock->count = count;
    live.fetch_add(1);
    return lock;
}

SimpleLock* new_simple_mutex_lock() {
    return new_simple_lock(1);
}

void del_simple_lock(SimpleLock* lock) {
    if (!lock) return;
    sem_destroy(&lock->sema);
    delete lock;
    live.fetch_sub(1);
}

int simple_lock_live() {
    return live.load();
}

void simple_lock_enlist(SimpleLock* lock) {
    lock->count.fetch_sub(1);
}

// Expects simple_lock_enlist to have lowered the count already; on a normal return the count
// therefore stays lowered.
void simple_lock_block(SimpleLock* lock) {
    for (;;) {
        if (sem_wait(&lock->sema) == 0) return;
        if (errno != EINTR) {
            IMPACT_PROBLEM("uspsem failed");
            return;
        }
        if (MpTaskStopRequested()) {
            // Must come before the stop check: that call can unwind out of this function, and the
            // count would then keep a waiter that no longer exists.
            lock->count.fetch_add(1); // this waiter leaves
            MpTaskCheckStop();
        }
    }
}

void aquire_simple_lock(SimpleLock* lock) {
    simple_lock_enlist(lock);
    simple_lock_block(lock);
}

void release_simple_lock(SimpleLock* lock) {
    if (sem_post(&lock->sema) != 0) IMPACT_PROBLEM("usvsem failed");
    // A woken waiter can run before this line and still read a count that is one too low.
    lock->count.fetch_add(1);
}

int simple_lock_count(const SimpleLock* lock) {
    return lock->count.load();
}

// Moves one step at a time and rereads the count, since other threads may change it meanwhile.
// From 3 to 1 it acquires twice; from -2 to 0 it releases twice; from 0 to -1 it refuses.
int simple_lock_reset(SimpleLock* lock, int target) {
    int count = lock->count.load();
    if (count <= 0 && target < count) return -1;
    while ((count = lock->count.load()) != target) {
        if (target < count)
            aquire_simple_lock(lock);
        else
            release_simple_lock(lock);
    }
    return 0;
}

int simple_lock_wake(SimpleLock* lock) {
    if (lock->count.load() < 0) return simple_lock_reset(lock, 0);
    return 0;
}

void EngineWaitChange(EngineChangeWord* word, uint32_t seen) {
    // Inside a task the sleep is cut into slices, so that a stop request whose signal came just
    // before the sleep began is still seen.
    const bool task = MpMyTaskId() > 0;
    const timespec slice{0, 200 * 1000 * 1000};
    // A frame's hand-over usually comes within microseconds: a short spin spares two switches.
    for (int spin = 0; spin < 2000 && word->seq.load() == seen; ++spin)
        CpuRelax();
    while (word->seq.load() == seen) {
        if (task) MpTaskCheckStop();
        word->sleepers.fetch_add(1); // seen by a waker that moves the word on after this
        // Looked at again after registering as a sleeper: the waker moves the word first and reads
        // the sleepers second, so one side must notice the other. The kernel compares with the
        // seen value once more before sleeping.
        if (word->seq.load() == seen)
            syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word->seq), FUTEX_WAIT_PRIVATE, seen,
                    task ? &slice : nullptr, nullptr, 0);
        word->sleepers.fetch_sub(1);
    }
}

void EngineWaitChangeFor(EngineChangeWord* word, uint32_t seen, int milliseconds) {
    const bool task = MpMyTaskId() > 0;
    // A fixed end on the monotonic clock, so early wakes and slices do not lengthen the wait.
    // Returning at the deadline looks the same as a change; the caller has to read the word.
    timespec end;
    clock_gettime(CLOCK_MONOTONIC, &end);
    end.tv_sec += milliseconds / 1000;
    end.tv_nsec += (milliseconds % 1000) * 1000000L;
    // Carries into the seconds: 0.7 s plus 500 ms gives 1.2 s, stored as one more second and 0.2
    // s.
    if (end.tv_nsec >= 1000000000L) {
        end.tv_sec += 1;
        end.tv_nsec -= 1000000000L;
    }
    while (word->seq.load() == seen) {
        if (task) MpTaskCheckStop();
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        long left = (end.tv_sec - now.tv_sec) * 1000000000L + (end.tv_nsec - now.tv_nsec);
        if (left <= 0) return;
        if (task && left > 200000000L) left = 200000000L;
        const timespec slice{left / 1000000000L, left % 1000000000L};
        word->sleepers.fetch_add(1);
        if (word->seq.load() == seen)
            syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word->seq), FUTEX_WAIT_PRIVATE, seen,
                    &slice, nullptr, 0);
        word->sleepers.fetch_sub(1);
    }
}

void EngineWakeAll(EngineChangeWord* word) {
    // The word must move before the sleepers are read, or a waiter registering in between could be
    // missed and sleep on.
    word->seq.fetch_add(1);
    if (word->sleepers.load() > 0)
        syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word->seq), FUTEX_WAKE_PRIVATE, INT_MAX,
                nullptr, nullptr, 0);
}
