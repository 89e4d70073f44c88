// A lock that lives in memory shared between processes. It is a process-shared robust mutex:
// when its holder dies, the next taker gets it and is told, so a killed program never wedges
// the others; the taker repairs what the dead holder may have left half done.
#pragma once

#include <pthread.h>
#include <sys/types.h>

namespace platform {

class SharedMutex {
public:
    // What the lock's bytes say, read without taking it: free, held (by the thread *owner),
    // free after its holder died (the next taker repairs), or bytes that no lock of ours can
    // hold (another kind of mutex, one marked unrecoverable): taking such a lock may fail or
    // never return.
    enum class State { Free, Held, OwnerDied, Corrupt };
    State Inspect(pid_t* owner) const;

    // Builds the mutex in place; call once, by the process that lays out the shared memory.
    void Init();
    void Destroy();

    // Blocks until held. True when the previous holder died while holding it: the lock is held
    // and consistent again, but the data it guards may need repair.
    bool Lock();
    // One attempt, no waiting: 1 when taken (ownerDied says whether a holder had died), 0 when
    // another process holds it.
    int TryLock(bool* ownerDied = nullptr);
    void Unlock();

private:
    pthread_mutex_t m_;
};

} // namespace platform
