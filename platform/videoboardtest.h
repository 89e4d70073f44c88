// The software video board for tests: its cables in a private directory, the program's frame
// clock stepped, and a sender on video input 1 that puts one frame on the cable at every count
// of the clock, its pixel code (the luma of every pixel) telling which count sent it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/frameclock.h"
#include "platform/videoboard.h"
#include "platform/videocable.h"
#include "testsupport/testsupport.h"

namespace boardtest {

constexpr int kWidth = 720, kHeight = 576; // the board's 625-line timing
constexpr size_t kRawBytes = size_t(kWidth) * kHeight * 2;

inline unsigned char CodeOf(uint64_t stamp) {
    return static_cast<unsigned char>(32 + stamp % 180); // never black
}

// The timecode word a coded sender sends with the frame of stamp: none (-1) every third count.
inline int CableCodeOf(uint64_t stamp) {
    return stamp % 3 == 0 ? -1 : int(0x00100000 + stamp % 100000);
}

// The luma of a UYVY frame's first pixel.
inline int Luma(const void* uyvy) {
    return static_cast<const unsigned char*>(uyvy)[1];
}

// Waits for cond (a condition, never a fixed time), up to a few seconds.
inline bool WaitFor(const std::function<bool()>& cond, double seconds = 5) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class Sender {
public:
    ~Sender() { Stop(); }
    void Start(const std::string& path) {
        std::string why;
        ASSERT_TRUE(cable_.Open(path, kWidth, kHeight, &why)) << why;
        running_ = true;
        // The frame of the count now goes out before this returns: a test's first tick finds it.
        // In real time the next count's frame goes out with each count's, as a live source's
        // picture is on the wire whatever the load: woken late on a loaded machine, a sender of
        // each frame at its own count left the board a tick without a frame.
        platform::FrameClock& clock = platform::ProgramFrameClock();
        std::vector<unsigned char> first(kRawBytes);
        const uint64_t now = clock.Count(), ahead = clock.Stepped() ? 0 : 1;
        for (uint64_t k = now; k <= now + ahead; ++k)
            Send(k, first);
        thread_ = std::thread([this, now, ahead] {
            platform::FrameClock& clock = platform::ProgramFrameClock();
            std::vector<unsigned char> frame(kRawBytes);
            uint64_t seen = now, sent = now + ahead;
            while (running_) {
                const uint64_t c = clock.WaitAbove(seen, 0.02);
                seen = std::max(seen, c);
                const uint64_t upTo = c + (clock.Stepped() ? 0 : 1);
                if (!stalled_)
                    for (uint64_t k = sent + 1; k <= upTo; ++k)
                        Send(k, frame);
                sent = std::max(sent, upTo);
            }
        });
    }
    void Stop() {
        running_ = false;
        if (thread_.joinable()) thread_.join();
    }
    // A stalled sender puts nothing on the cable.
    void Stall(bool on) { stalled_ = on; }
    // Frames sent from now on carry CableCodeOf their stamp, as a deck's carry the tape's
    // timecode (set before Start for every frame).
    void WithCodes(bool on) { codes_ = on; }

private:
    // The pixel pair copied over the frame in doubling runs: on a loaded machine a frame made
    // a byte at a time took longer than a frame's time, and the board found its input late.
    void Send(uint64_t k, std::vector<unsigned char>& frame) {
        frame[0] = 128;
        frame[1] = CodeOf(k);
        for (size_t n = 2; n < frame.size(); n *= 2)
            std::memcpy(frame.data() + n, frame.data(), std::min(n, frame.size() - n));
        cable_.Send(k, frame.data(), codes_ ? CableCodeOf(k) : -1);
    }
    platform::VideoCable cable_;
    std::thread thread_;
    std::atomic<bool> running_{false}, stalled_{false}, codes_{false};
};

class BoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        VideoBoardSetup setup;
        setup.cableDir = dir.path().string();
        VideoBoardConfigure(setup);
        VideoBoardSetReachable(true);
        platform::ProgramFrameClock().SetStepped(true);
    }
    void TearDown() override {
        sender.Stop();
        platform::ProgramFrameClock().SetStepped(false);
        VideoBoardConfigure(VideoBoardSetup{});
    }
    testsupport::TempDir dir;
    Sender sender;
};

} // namespace boardtest
