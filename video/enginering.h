// A ring of fixed-size slots between exactly one producer and one consumer. The producer asks
// for free slots, fills them and commits them valid; the consumer asks for valid slots, uses them
// and commits them free. Either side may hold slots it was handed (pending) before committing.
// The producer's end of data is a mark: the producer's side sees it at once, the consumer's after
// draining what is valid.
#pragma once

#include "video/enginelock.h"

#include <atomic>
#include <cstdint>

// The available slots as at most two contiguous spans; the second starts again at slot 0.
struct RingQueryResultStruct {
    int nSlots1 = 0;
    void* slots1 = nullptr;
    int nSlots2 = 0;
    void* slots2 = nullptr;
};

class Ring {
public:
    // slots null: the ring allocates zero-filled slot memory and owns it. Callbacks may be null;
    // they run after each commit, under the ring's mutex.
    Ring(int32_t slotSize, int32_t nSlots, void* slots = nullptr, void (*validCallback)() = nullptr,
         void (*freeCallback)() = nullptr);
    ~Ring();
    Ring(const Ring&) = delete;
    Ring& operator=(const Ring&) = delete;

    // Query results: 0 slots available (described in the result), 1 nothing now (wait, then
    // query again), 2 the stream is over on this side, -1 null result (or an unusable ring).
    int query_free(RingQueryResultStruct* result);
    void valid_pending(int n);
    int valid(int n); // 0, or -1 when that would pass the ring's size (nothing changes)
    int wait_free();

    int query_valid(RingQueryResultStruct* result);
    void free_pending(int n);
    int free(int n); // 0, or -1 when fewer slots are valid (nothing changes)
    int wait_valid();

    int no_new_data();

    // The consumer's pause to let slots gather: until every slot is valid (the producer can put
    // in nothing more), the end is marked, or `milliseconds` have passed.
    void wait_full_for(int milliseconds);

    int unlocked_query_free(RingQueryResultStruct* result);
    void unlocked_valid_pending(int n);
    int unlocked_valid(int n);
    int unlocked_query_valid(RingQueryResultStruct* result);
    void unlocked_free_pending(int n);
    int unlocked_free(int n);
    int unlocked_no_new_data();

    int32_t slotSize() const { return slotSize_; }
    int32_t nSlots() const { return nSlots_; }
    char* slots() const { return slots_; }
    bool usable() const { return slots_ != nullptr; }

    // The counters and indices, read under the mutex (for the engine's callers and checks).
    struct Counts {
        int validEnd, freeEnd, readIndex, writeIndex, nValid, nReadPending, nWritePending;
        bool noNewData;
    };
    Counts counts();

private:
    void query_general(RingQueryResultStruct* result, int start, int limit) const;
    void paired_index_update(int n, int& committed, int& cursor) const;
    int waitOn(bool& armed, const uint32_t& seen, EngineChangeWord& seq);

    int32_t slotSize_ = 0;
    int32_t nSlots_ = 0;
    char* slots_ = nullptr;
    bool ownsSlots_ = false;
    int validEnd_ = 0, freeEnd_ = 0, readIndex_ = 0, writeIndex_ = 0;
    int nValid_ = 0, nReadPending_ = 0, nWritePending_ = 0;
    bool noNewData_ = false;
    SimpleLock* mutex_;
    void (*validCallback_)();
    void (*freeCallback_)();
    // Each commit or mark moves a side's sequence on; a query that found nothing remembers where
    // it was, so the wait after it returns at once when something came in between.
    EngineChangeWord validSeq_, freeSeq_; // the waiters' change words
    uint32_t validSeen_ = 0, freeSeen_ = 0;
    bool validArmed_ = false, freeArmed_ = false;
};
