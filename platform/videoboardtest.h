// The software video board for tests: its cables in a private directory, the program's frame
// clock stepped, and a sender on video input 1 that puts one frame on the cable at every count
// of the clock, its pixel code (the luma of every pixel) telling which count sent it.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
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
        std::vector<unsigned char> first(kRawBytes);
        const uint64_t now = platform::ProgramFrameClock().Count();
        Send(now, first);
        thread_ = std::thread([this, now] {
            platform::FrameClock& clock = platform::ProgramFrameClock();
            std::vector<unsigned char> frame(kRawBytes);
            uint64_t seen = now;
            while (running_) {
                const uint64_t c = clock.WaitAbove(seen, 0.02);
                if (stalled_) {
                    seen = c;
                    continue;
                }
                for (uint64_t k = seen + 1; k <= c; ++k)
                    Send(k, frame);
                seen = std::max(seen, c);
            }
        });
    }
    void Stop() {
        running_ = false;
        if (thread_.joinable()) thread_.join();
    }
    // A stalled sender puts nothing on the cable.
    void Stall(bool on) { stalled_ = on; }

private:
    void Send(uint64_t k, std::vector<unsigned char>& frame) {
        for (size_t i = 0; i < frame.size(); i += 2) {
            frame[i] = 128;
            frame[i + 1] = CodeOf(k);
        }
        cable_.Send(k, frame.data());
    }
    platform::VideoCable cable_;
    std::thread thread_;
    std::atomic<bool> running_{false}, stalled_{false};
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
