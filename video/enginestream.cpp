// Stream states. The mutex guards the state and the number of applied transitions; a waiter
// enlists on the wait lock under the mutex, so the transition that wakes it cannot slip in
// between its look at the state and the start of its wait.
#include "video/enginestream.h"

#include <atomic>

namespace {
std::atomic<uint64_t> nextSerial{1};

// What this thread last saw of a stream: which stream, and how many transitions it had.
struct Seen {
    const StreamState* stream = nullptr;
    uint64_t serial = 0;
    uint64_t transitions = 0;
};
thread_local Seen seen[4];
thread_local unsigned seenNext = 0;

Seen* FindSeen(const StreamState* s, uint64_t serial) {
    for (Seen& e : seen)
        if (e.stream == s && e.serial == serial) return &e;
    return nullptr;
}

void Remember(const StreamState* s, uint64_t serial, uint64_t transitions) {
    Seen* e = FindSeen(s, serial);
    if (!e) e = &seen[seenNext++ % 4];
    *e = Seen{s, serial, transitions};
}

void Forget(const StreamState* s) {
    for (Seen& e : seen)
        if (e.stream == s) e = Seen{};
}
} // namespace

StreamState::StreamState()
    : mutex_(new_simple_mutex_lock()), waitLock_(new_simple_lock(0)), serial_(nextSerial++) {}

StreamState::~StreamState() {
    Forget(this);
    del_simple_lock(waitLock_);
    del_simple_lock(mutex_);
}

int StreamState::transition(int to) {
    state_ = to;
    ++transitions_;
    return simple_lock_wake(waitLock_);
}

int StreamState::unlocked_start() { return state_ == STREAM_STOPPED ? transition(STREAM_STARTED) : -1; }
int StreamState::unlocked_stop() { return state_ == STREAM_STARTED ? transition(STREAM_STOPPED) : -1; }
int StreamState::unlocked_error() { return transition(STREAM_ERROR); }
int StreamState::unlocked_end() {
    return state_ == STREAM_STOPPED || state_ == STREAM_STARTED ? transition(STREAM_END) : -1;
}
int StreamState::unlocked_queryState() { return state_; }

namespace {
template <class F> int Locked(SimpleLock* mutex, F f) {
    aquire_simple_lock(mutex);
    int r = f();
    release_simple_lock(mutex);
    return r;
}
} // namespace

int StreamState::start() { return Locked(mutex_, [&] { return unlocked_start(); }); }
int StreamState::stop() { return Locked(mutex_, [&] { return unlocked_stop(); }); }
int StreamState::error() { return Locked(mutex_, [&] { return unlocked_error(); }); }
int StreamState::end() { return Locked(mutex_, [&] { return unlocked_end(); }); }

int StreamState::queryState() {
    return Locked(mutex_, [&] {
        Remember(this, serial_, transitions_);
        return state_;
    });
}

int StreamState::wait() {
    aquire_simple_lock(mutex_);
    Seen* e = FindSeen(this, serial_);
    if (e && e->transitions != transitions_) {
        // A transition came after this thread's last look: that is the one it waits for.
        e->transitions = transitions_;
        release_simple_lock(mutex_);
        return 0;
    }
    simple_lock_enlist(waitLock_);
    release_simple_lock(mutex_);
    simple_lock_block(waitLock_);
    aquire_simple_lock(mutex_);
    Remember(this, serial_, transitions_);
    release_simple_lock(mutex_);
    return 0;
}

int StreamState::waitUntil(bool (*done)(int state, int arg), int arg) {
    aquire_simple_lock(mutex_);
    while (!done(state_, arg)) {
        simple_lock_enlist(waitLock_);
        release_simple_lock(mutex_);
        simple_lock_block(waitLock_);
        aquire_simple_lock(mutex_);
    }
    int now = state_;
    Remember(this, serial_, transitions_);
    release_simple_lock(mutex_);
    return now;
}

int StreamState::waitWhile(int state) {
    return waitUntil([](int now, int arg) { return now != arg; }, state);
}

int StreamState::waitFinal() {
    return waitUntil([](int now, int) { return now == STREAM_END || now == STREAM_ERROR; }, 0);
}
