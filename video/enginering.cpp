// The ring between one producer and one consumer. Counters and indices change only under the
// mutex; each commit or mark moves its side's change word on, and a side that found nothing waits
// for a change since its query.
#include "video/enginering.h"

#include "video/enginereport.h"

#include <chrono>
#include <cstdlib>

namespace {
// Passes slots round a circle using an end index and a cursor for each side. A query describes the
// open slots, a pending call moves that side's cursor past those taken, and a commit moves the end
// index that limits the other side's query. These calls take the mutex through Hold and pass to
// unlocked_ twins, which take no lock themselves. A wait says nothing about slots, so a new query
// must follow it.
struct Hold {
    explicit Hold(SimpleLock* m) : m_(m) { aquire_simple_lock(m_); }
    ~Hold() { release_simple_lock(m_); }
    SimpleLock* m_;
};
} // namespace

// The mutex is made even when the sizes are refused, so later queries can still lock it. Memory
// passed in must hold nSlots * slotSize bytes and outlive the ring.
Ring::Ring(int32_t slotSize, int32_t nSlots, void* slots, void (*validCallback)(),
           void (*freeCallback)())
    : mutex_(new_simple_mutex_lock()), validCallback_(validCallback), freeCallback_(freeCallback) {
    bool bad = false;
    if (slotSize <= 0) {
        IMPACT_PROBLEM("bad parameter");
        bad = true;
    }
    if (nSlots <= 0) {
        IMPACT_PROBLEM("bad parameter");
        bad = true;
    }
    if (bad) return; // an unusable ring: every query answers -1
    slotSize_ = slotSize;
    nSlots_ = nSlots;
    if (slots) {
        slots_ = static_cast<char*>(slots);
    } else {
        slots_ = static_cast<char*>(
            std::calloc(static_cast<size_t>(nSlots), static_cast<size_t>(slotSize)));
        if (!slots_) IMPACT_PROBLEM("calloc failed");
        ownsSlots_ = slots_ != nullptr;
    }
}

Ring::~Ring() {
    if (ownsSlots_) std::free(slots_);
    del_simple_lock(mutex_);
}

// Start equal to a nonzero limit means all slots, because both callers rule out an empty result by
// the counters first. With 8 slots, start 6 and limit 3 give 2 slots at 6 and 3 at 0; limit 0
// gives one span to the end.
void Ring::query_general(RingQueryResultStruct* r, int start, int limit) const {
    r->slots1 = slots_ + static_cast<size_t>(start) * static_cast<size_t>(slotSize_);
    if (limit != 0 && start >= limit) {
        r->nSlots1 = nSlots_ - start;
        r->nSlots2 = limit;
        r->slots2 = slots_;
    } else {
        r->nSlots1 = (limit != 0 ? limit : nSlots_) - start;
        r->nSlots2 = 0;
        r->slots2 = nullptr;
    }
}

// Drags the cursor along when the commit passes it, so a commit needs no pending call before it.
// With 8 slots, committed 6 and cursor 1, n = 2 gives 0 and leaves the cursor; n = 4 gives a = 10,
// past 8 + 1, and both become 2.
void Ring::paired_index_update(int n, int& committed, int& cursor) const {
    int a = committed + n;
    if (cursor < committed) { // the cursor has already wrapped past the end
        committed = a % nSlots_;
        if (a >= nSlots_ + cursor) cursor = committed;
    } else {
        committed = a % nSlots_;
        if (a >= cursor) cursor = committed;
    }
}

int Ring::unlocked_query_valid(RingQueryResultStruct* r) {
    if (!r || !usable()) return -1;
    // Valid slots the consumer already holds are not offered again, so the end can be reported
    // while some are still uncommitted.
    bool none = nValid_ == 0 || nValid_ == nReadPending_;
    if (noNewData_ && none) return 2;
    if (none) {
        validArmed_ = true;
        validSeen_ = validSeq_.load();
        return 1;
    }
    query_general(r, readIndex_, validEnd_);
    return 0;
}

int Ring::unlocked_query_free(RingQueryResultStruct* r) {
    if (!r || !usable()) return -1;
    if (noNewData_) return 2;
    if (nValid_ == nSlots_ || nSlots_ - nValid_ == nWritePending_) {
        freeArmed_ = true;
        freeSeen_ = freeSeq_.load();
        return 1;
    }
    query_general(r, writeIndex_, freeEnd_);
    return 0;
}

void Ring::unlocked_valid_pending(int n) {
    nWritePending_ += n;
    writeIndex_ = (writeIndex_ + n) % nSlots_;
}

void Ring::unlocked_free_pending(int n) {
    nReadPending_ += n;
    readIndex_ = (readIndex_ + n) % nSlots_;
}

int Ring::unlocked_valid(int n) {
    if (!usable() || n < 0 || nValid_ + n > nSlots_) return -1;
    nValid_ += n;
    // Committing more than was pending clears the count instead of taking it below zero.
    nWritePending_ = nWritePending_ - n < 0 ? 0 : nWritePending_ - n;
    paired_index_update(n, validEnd_, writeIndex_);
    EngineWakeAll(&validSeq_);
    if (validCallback_) validCallback_();
    return 0;
}

int Ring::unlocked_free(int n) {
    if (!usable() || n < 0 || nValid_ - n < 0) return -1;
    nValid_ -= n;
    nReadPending_ = nReadPending_ - n < 0 ? 0 : nReadPending_ - n;
    paired_index_update(n, freeEnd_, readIndex_);
    EngineWakeAll(&freeSeq_);
    if (freeCallback_) freeCallback_();
    return 0;
}

int Ring::unlocked_no_new_data() {
    noNewData_ = true;
    EngineWakeAll(&validSeq_);
    EngineWakeAll(&freeSeq_);
    return 0;
}

int Ring::query_free(RingQueryResultStruct* r) {
    Hold h(mutex_);
    return unlocked_query_free(r);
}
void Ring::valid_pending(int n) {
    Hold h(mutex_);
    unlocked_valid_pending(n);
}
int Ring::valid(int n) {
    Hold h(mutex_);
    return unlocked_valid(n);
}
int Ring::query_valid(RingQueryResultStruct* r) {
    Hold h(mutex_);
    return unlocked_query_valid(r);
}
void Ring::free_pending(int n) {
    Hold h(mutex_);
    unlocked_free_pending(n);
}
int Ring::free(int n) {
    Hold h(mutex_);
    return unlocked_free(n);
}
int Ring::no_new_data() {
    Hold h(mutex_);
    return unlocked_no_new_data();
}

Ring::Counts Ring::counts() {
    Hold h(mutex_);
    return {validEnd_, freeEnd_,      readIndex_,     writeIndex_,
            nValid_,   nReadPending_, nWritePending_, noNewData_};
}

int Ring::waitOn(bool& armed, const uint32_t& seen, EngineChangeWord& seq) {
    aquire_simple_lock(mutex_);
    // After a query that found nothing, wait for a change since that query; else for the next.
    uint32_t from = armed ? seen : seq.load();
    armed = false;
    bool over = noNewData_;
    // The mutex must be released before waiting, or the other side could not commit. A mark made
    // after this moves the word past from and ends the wait.
    release_simple_lock(mutex_);
    if (!over) EngineWaitChange(&seq, from);
    return 0;
}

void Ring::wait_full_for(int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        aquire_simple_lock(mutex_);
        const bool full = !usable() || noNewData_ || nValid_ == nSlots_;
        // Read under the same lock as the fullness check, so a commit right after it ends the wait
        // at once. The deadline stays fixed across wakes, so a trickle of commits can't stretch
        // the pause.
        const uint32_t seen = validSeq_.load();
        release_simple_lock(mutex_);
        if (full) return;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              end - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) return;
        EngineWaitChangeFor(&validSeq_, seen, int(left));
    }
}

int Ring::wait_valid() {
    return waitOn(validArmed_, validSeen_, validSeq_);
}
int Ring::wait_free() {
    return waitOn(freeArmed_, freeSeen_, freeSeq_);
}
