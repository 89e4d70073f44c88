// Stream states. The mutex guards the state and the number of applied transitions; a waiter
// reads that number under the mutex and sleeps until it changes, so the transition that wakes it
// cannot slip in between its look at the state and the start of its wait.
#include "video/enginestream.h"

#include <atomic>

namespace {
std::atomic<uint64_t> nextSerial{1};

// What this thread last saw of a stream: which stream, and how many transitions it had.
struct Seen {
    const StreamState* stream = nullptr;
    uint64_t serial = 0;
    uint32_t transitions = 0;
};
thread_local Seen seen[4];
thread_local unsigned seenNext = 0;

Seen* FindSeen(const StreamState* s, uint64_t serial) {
    for (Seen& e : seen)
        if (e.stream == s && e.serial == serial) return &e;
    return nullptr;
}

void Remember(const StreamState* s, uint64_t serial, uint32_t transitions) {
    Seen* e = FindSeen(s, serial);
    if (!e) e = &seen[seenNext++ % 4];
    *e = Seen{s, serial, transitions};
}

void Forget(const StreamState* s) {
    for (Seen& e : seen)
        if (e.stream == s) e = Seen{};
}
} // namespace

StreamState::StreamState() : mutex_(new_simple_mutex_lock()), serial_(nextSerial++) {}

StreamState::~StreamState() {
    Forget(this);
    del_simple_lock(mutex_);
}

int StreamState::transition(int to) {
    state_ = to;
    EngineWakeAll(&transitions_);
    return 0;
}

int StreamState::unlocked_start() {
    return state_ == STREAM_STOPPED ? transition(STREAM_STARTED) : -1;
}
int StreamState::unlocked_stop() {
    return state_ == STREAM_STARTED ? transition(STREAM_STOPPED) : -1;
}
int StreamState::unlocked_error() {
    return transition(STREAM_ERROR);
}
int StreamState::unlocked_end() {
    return state_ == STREAM_STOPPED || state_ == STREAM_STARTED ? transition(STREAM_END) : -1;
}
int StreamState::unlocked_queryState() {
    return state_;
}

namespace {
template <class F>
int Locked(SimpleLock* mutex, F f) {
    aquire_simple_lock(mutex);
    int r = f();
    release_simple_lock(mutex);
    return r;
}
} // namespace

int StreamState::start() {
    return Locked(mutex_, [&] { return unlocked_start(); });
}
int StreamState::stop() {
    return Locked(mutex_, [&] { return unlocked_stop(); });
}
int StreamState::error() {
    return Locked(mutex_, [&] { return unlocked_error(); });
}
int StreamState::end() {
    return Locked(mutex_, [&] { return unlocked_end(); });
}

int StreamState::queryState() {
    return Locked(mutex_, [&] {
        Remember(this, serial_, transitions_.load());
        return state_;
    });
}

int StreamState::wait() {
    aquire_simple_lock(mutex_);
    Seen* e = FindSeen(this, serial_);
    // A transition after this thread's last look is the one it waits for.
    uint32_t from = e ? e->transitions : transitions_.load();
    release_simple_lock(mutex_);
    EngineWaitChange(&transitions_, from);
    aquire_simple_lock(mutex_);
    Remember(this, serial_, transitions_.load());
    release_simple_lock(mutex_);
    return 0;
}

int StreamState::waitUntil(bool (*done)(int state, int arg), int arg) {
    aquire_simple_lock(mutex_);
    while (!done(state_, arg)) {
        uint32_t from = transitions_.load();
        release_simple_lock(mutex_);
        EngineWaitChange(&transitions_, from);
        aquire_simple_lock(mutex_);
    }
    int now = state_;
    Remember(this, serial_, transitions_.load());
    release_simple_lock(mutex_);
    return now;
}
int StreamState::waitWhile(int state) {
    return waitUntil([](int now, int arg) { return now != arg; }, state);
}

int StreamState::waitFinal() {
    return waitUntil([](int now, int) { return now == STREAM_END || now == STREAM_ERROR; }, 0);
}

int StreamState::waitWhileFor(int state, int milliseconds) {
    aquire_simple_lock(mutex_);
    if (state_ == state) {
        uint32_t from = transitions_.load();
        release_simple_lock(mutex_);
        EngineWaitChangeFor(&transitions_, from, milliseconds);
        aquire_simple_lock(mutex_);
    }
    int now = state_;
    Remember(this, serial_, transitions_.load());
    release_simple_lock(mutex_);
    return now;
}
