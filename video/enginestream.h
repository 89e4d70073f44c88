// The state of one stream of frames, shared by whoever drives the stream and whoever moves its
// frames. Every applied transition wakes all waiters; a wait that follows a query in the same
// thread returns as soon as any transition came after that query, so no wake-up is lost.
#pragma once

#include "video/enginelock.h"

#include <atomic>
#include <cstdint>

enum {
    STREAM_STOPPED = 1,
    STREAM_STARTED = 2,
    STREAM_ERROR = 3,
    STREAM_END = 4,
};

class StreamState {
public:
    StreamState();
    virtual ~StreamState();
    StreamState(const StreamState&) = delete;
    StreamState& operator=(const StreamState&) = delete;

    // 0, or -1 when the transition is not allowed from the current state.
    int start(); // stopped -> started
    int stop();  // started -> stopped
    int error(); // any -> error
    int end();   // stopped, started -> end
    int queryState();
    // Blocks until the next transition (after this thread's last queryState of this stream, if
    // any came since). 0.
    int wait();
    // Blocks while the state is `state`; returns the state it became.
    int waitWhile(int state);
    // Blocks until the state is STREAM_END or STREAM_ERROR; returns it.
    int waitFinal();
    // Blocks while the state is `state`, for at most `milliseconds`; returns the state then.
    int waitWhileFor(int state, int milliseconds);

    int unlocked_start();
    int unlocked_stop();
    int unlocked_error();
    int unlocked_end();
    int unlocked_queryState();

private:
    int transition(int to);
    int waitUntil(bool (*done)(int state, int arg), int arg);
    int state_ = STREAM_STOPPED;
    SimpleLock* mutex_;
    uint64_t serial_;              // tells this stream from a later one at the same address
    EngineChangeWord transitions_; // applied transitions: the waiters' change word
};
