// A fault injector on a video cable: a thread of the test's process that takes every frame a
// device sends on one cable and sends it on to another, the one the program's board reads, with
// its stamp and timecode as it came, withholding frames on request (an input that stalls: the
// board finds no new frame and keeps the last one on show), or sending the frame before again
// in the place of one (a frame lost on the way and its neighbour doubled, which the board cannot
// tell from a good frame: only the timecode that came with it does).
#pragma once

#include "platform/videocable.h"

#include <atomic>
#include <string>
#include <thread>

namespace sim {

class CableInjector {
public:
    CableInjector() = default;
    ~CableInjector() { Stop(); }
    CableInjector(const CableInjector&) = delete;
    CableInjector& operator=(const CableInjector&) = delete;

    // Relays the cable at from (frames of width x height) to the cable at to.
    bool Start(const std::string& from, const std::string& to, int width, int height,
               std::string* why);
    void Stop();

    // The next n frames that come are not sent on.
    void Stall(int n) { stall_ = n > 0 ? n : 0; }
    // The same from the frame that comes with timecode code on (once).
    void StallAt(int code, int n) {
        stallFor_ = n;
        stallAt_ = code;
    }
    // Frames withheld so far.
    int Withheld() const { return withheld_; }
    // The frame that comes with timecode code (once) is not sent on: the frame sent before it
    // goes again in its place, picture and timecode.
    void DoubleBefore(int code) { doubleAt_ = code; }
    // Frames sent again in another's place so far.
    int Doubled() const { return doubled_; }

private:
    void Relay();

    platform::VideoCable in_, out_;
    std::atomic<bool> stop_{false};
    std::atomic<int> stall_{0}, withheld_{0}, doubleAt_{-1}, doubled_{0}, stallAt_{-1},
        stallFor_{0};
    std::thread thread_;
};

} // namespace sim
