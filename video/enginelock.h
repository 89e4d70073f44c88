// Simple locks: counting semaphores with a shadow count that their users read. The count is
// decremented before every acquire and incremented after every release, so a negative count is
// the number of waiters. The semaphores live inside this process (the engine's workers are
// threads of it): nothing is made on disk.
#pragma once

#include <atomic>
#include <cstdint>
#include <semaphore.h>

struct SimpleLock {
    sem_t sema;
    std::atomic<int32_t> count{0};
};

SimpleLock* new_simple_lock(int count);
SimpleLock* new_simple_mutex_lock(); // count 1
void del_simple_lock(SimpleLock* lock);
void aquire_simple_lock(SimpleLock* lock);
void release_simple_lock(SimpleLock* lock);
int simple_lock_count(const SimpleLock* lock);
// Brings the count to target by acquiring or releasing one at a time: 0, or -1 when the target
// lies below a count that is already 0 or negative (lowering further would block).
int simple_lock_reset(SimpleLock* lock, int target);
// Wakes every waiter: a negative count is reset to 0, which releases once per waiter. 0 or -1.
int simple_lock_wake(SimpleLock* lock);

// Number of live simple locks in the process.
int simple_lock_live();

// A wait in two steps, for one waiter that looks at a condition under its own mutex: enlist
// (count one more waiter) while still holding that mutex, then block after letting it go. A wake
// that comes between the two is kept by the semaphore. With several waiters a later one may take
// the wake meant for an earlier one: they wait on a change word instead (below).
void simple_lock_enlist(SimpleLock* lock);
void simple_lock_block(SimpleLock* lock);

// Change words: a counter that a waker moves on (under the waiter's mutex) and then wakes. A
// waiter reads the word under that mutex, lets the mutex go and waits until the word differs
// from what it read, so a change that comes in between ends the wait at once and every waiter
// sees every change. A waiting task honours the task layer's stop request.
struct EngineChangeWord {
    std::atomic<uint32_t> seq{0};
    std::atomic<int> sleepers{0}; // a wake costs a system call only when someone sleeps
    uint32_t load() const { return seq.load(); }
};
void EngineWaitChange(EngineChangeWord* word, uint32_t seen);
// The same for at most `milliseconds`.
void EngineWaitChangeFor(EngineChangeWord* word, uint32_t seen, int milliseconds);
void EngineWakeAll(EngineChangeWord* word);
