// The hand-over of a tape transfer's records between its task and a helper thread, so that the
// framestore's side and the stream's side of a transfer overlap: one side fills buffer i % slots
// while the other empties the one before it. Counters under one lock; either side can stop the
// other, and the filling side can say it has no more.
#pragma once

#include <condition_variable>
#include <mutex>

class TapeRelay {
public:
    explicit TapeRelay(int slots) : slots_(slots) {}

    // The filling side: waits until the buffer of record i (i % slots) is free. False once the
    // relay is stopped.
    bool Acquire(int i);
    // Record i is in its buffer.
    void Publish(int i);
    // The filling side has no more records (after its last one, or at a failure of its own).
    void End();

    // The emptying side: waits until record i is in its buffer. False when it will not come
    // (the filling side ended before it, or the relay is stopped).
    bool Take(int i);
    // Record i's buffer may be filled again.
    void Release(int i);

    // Either side: nothing more is filled or emptied; every wait returns.
    void Stop();

private:
    // Changes the counters under the lock, then wakes both sides.
    template <class Set>
    void Change(Set set) {
        {
            std::lock_guard<std::mutex> l(lock_);
            set();
        }
        changed_.notify_all();
    }

    std::mutex lock_;
    std::condition_variable changed_;
    const int slots_;
    int filled_ = 0, emptied_ = 0;
    bool ended_ = false, stopped_ = false;
};
