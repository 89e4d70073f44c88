// The video frame clock: one count of video frames that the program and every simulated peer
// (decks, cables) read alike, so that "frame n" means the same instant at both ends of a cable.
// The clock lives in a small file mapped MAP_SHARED (normally in the private run directory), or
// in this process's memory alone when no file is named.
//
// Two modes. In real time the count follows the monotonic system clock at the rate set (25, 30
// or 30000/1001 frames a second), so every process computes the same count without talking to
// the others. Stepped, for tests: the count moves only when the program waits for the next frame
// (one frame each wait) or when a test moves it (n frames at once, or n frames when the count
// reaches a given value); peers that follow the clock wake up on each move. A late frame in a
// stepped test is then one the test made, never one the machine's load made.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct FrameClockShared;

class FrameClock {
public:
    FrameClock();
    ~FrameClock();
    FrameClock(const FrameClock&) = delete;
    FrameClock& operator=(const FrameClock&) = delete;

    // Maps the clock file at path, creating it (real time, 25 frames a second, count 0) when it
    // is missing. Refused (false, *why set) when path is a symbolic link, not a regular file,
    // not the user's, or not a clock of this layout. The clock in use before stays in use.
    bool Open(const std::string& path, std::string* why);
    // Back to a clock of this process alone (what a new object holds).
    void Close();
    const std::string& Path() const { return path_; }

    // Frames a second: the rate is kept as a fraction of 1001ths, so that 25, 30 and 30000/1001
    // are exact. A rate of 0 or below is refused (the old one stays). The count goes on from
    // where it is at the change, never jumping back. The rate the clock has already changes
    // nothing: its ticks stay where they are for every process that follows them.
    void SetRate(double perSecond);
    double Rate() const;

    uint64_t Count() const;
    // Real time: the monotonic time (seconds, CLOCK_MONOTONIC) at which the count reaches count,
    // so that a follower can place what it does at the tick itself, however late it wakes;
    // stepped: -1, as a stepped count has no time.
    double SecondsAt(uint64_t count) const;

    // The program's wait for the next frame: real time sleeps until the count moves on; stepped
    // moves the clock one frame (and fires a pending StepWhen). Returns the count after it.
    uint64_t WaitNext();
    // A follower's wait: until the count is above seen (at once when it already is). Real time
    // sleeps until then; stepped sleeps until someone moves the clock there. Returns the count.
    uint64_t WaitAbove(uint64_t seen);
    // As WaitAbove, giving up after timeoutSeconds: returns the count either way.
    uint64_t WaitAbove(uint64_t seen, double timeoutSeconds);

    // Stepped or real time; the count carries over either way.
    void SetStepped(bool on);
    bool Stepped() const;
    // Stepped: moves the clock n frames now (real time: nothing).
    void Step(uint64_t n);
    // Stepped: moves the clock n more frames as soon as its count reaches at (at once when it is
    // there already). One such request is held; a new one replaces it.
    void StepWhen(uint64_t at, uint64_t n);

private:
    FrameClockShared* shared_;
    bool mapped_ = false;
    std::string path_;
};

// The program's clock: the file $ZINTH_FRAME_CLOCK names when set (so that peers started with
// the same path share it), else one of this process alone.
FrameClock& ProgramFrameClock();

} // namespace platform
