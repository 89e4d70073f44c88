// Test helpers for the player: a virtual display and clock that record what each swap showed,
// a view clip of numbered frames, a frame-buffer pool of small buffers and a ring reader that
// writes each frame's number into its buffer (or fails when told).
#pragma once

#include <gtest/gtest.h>

#include "base/error.h"
#include "base/message.h"
#include "base/testhome.h"
#include "edit/play.h"
#include "edit/readahead.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "reels/reels.h"
#include "reels/roles.h"
#include "tasks/mptest.h"

#include <atomic>
#include <cstring>
#include <vector>

namespace playtest {

// The display: each swap shows the picture drawn since the last one for the interval in force;
// the pen is pressed once, after a given number of swaps.
struct VirtualDisplay {
    static inline double now = 0; // seconds
    static inline double t0 = 0;
    static inline int inForce = 1;
    static inline int swaps = 0;
    static inline int pressAfter = 1 << 30;
    static inline bool pressed = false;
    static inline void* drawn = nullptr;
    static inline std::vector<int> held;  // interval at each swap
    static inline std::vector<int> shown; // frame number of the picture each swap showed
    static inline double extraPerShow = 0;

    static void Reset() {
        now = t0 = 0;
        inForce = 1;
        swaps = 0;
        pressAfter = 1 << 30;
        pressed = false;
        drawn = nullptr;
        held.clear();
        shown.clear();
        extraPerShow = 0;
    }
    static void Install() {
        Reset();
        PlayDevice.swap = [] {
            held.push_back(inForce);
            if (drawn) shown.push_back(*static_cast<int*>(drawn));
            drawn = nullptr;
            now += double(inForce) / double(PlayRefreshRate);
            ++swaps;
        };
        PlayDevice.interval = [](int n) { inForce = n; };
        PlayDevice.penDown = [] {
            if (pressed || swaps < pressAfter) return 0;
            pressed = true;
            return 1;
        };
        PlayDevice.penX = [] { return 0; };
        PlayDevice.altHeld = [] { return 0; };
        PlayDevice.usecRead = [](int restart) {
            const int32_t e = int32_t((now - t0) * 1e6);
            if (restart) t0 = now;
            return e;
        };
        PlayDevice.nap = [](int ticks) { now += ticks * 0.01; };
        PlayDevice.show = [](void* b) {
            drawn = b;
            now += extraPerShow;
        };
        PlayDevice.updateFrame = [] {};
    }
};

// Frame i of the clip is framestore frame 100 + i; its buffer holds that number.
inline int Stored(int index) {
    return 100 + index;
}

class PlayFixture : public testing::Test {
protected:
    void SetUp() override {
        ErrorInit();
        MessageInit();
        VirtualDisplay::Install();
        SwapInterval = SwapInterval_60;
        PlayRefreshRate = PlayReadAheadRate = 60;
        FramesPerSecondNumeric.value = 30;
        PlayFramesPerSecondNumeric.value = 30;
        PlayRepeat = 0;
        PlayHires = 0;
        AudioSync = 0;
        PlayFromMemory = 0;
        PlayReadRing = ReadNumbers;
        failReads = 0;
        // A pool of one 4 KB buffer: six rings of ten 64-byte slots. The framestore's sizes are
        // put back at the end: a framestore started later in the same process would otherwise
        // size its buffers from these.
        saved_ = {FrameByteSize, FrameByteSizeIO, Proxys, FramePageSize, MemoryTotalBuffers};
        pool_.assign(4096, 0);
        MemoryTotalBuffers = 1;
        FrameByteSize = FrameByteSizeIO = 64;
        Proxys = 0;
        FramePageSize = 4096;
        FrameA = pool_.data();
        MessageBuffer[0] = '\0';
    }
    void TearDown() override {
        PlayFreeReadAhead();
        PlayReadRing = nullptr;
        PlayDeviceDefaults();
        ViewFrames = nullptr;
        ViewFramePtr = nullptr;
        FrameByteSize = saved_.byteSize;
        FrameByteSizeIO = saved_.byteSizeIO;
        Proxys = saved_.proxys;
        FramePageSize = saved_.pageSize;
        MemoryTotalBuffers = saved_.buffers;
        FrameA = nullptr;
        std::free(MemoryBuffers);
        MemoryBuffers = nullptr;
    }

    // A view clip of n frames, current frame `at`.
    void Clip(int n, int at = 0) {
        table_.assign(size_t(std::max(n, 1)), ClipFrameRecord{});
        for (int i = 0; i < n; ++i)
            table_[size_t(i)].No = Stored(i);
        count_ = n;
        ViewFrames = &count_;
        ViewFramePtr = table_.data();
        PlayFrameNumeric = {at, 0, std::max(n - 1, 0), 1.0f};
    }
    // Memory mode over the clip: each buffer holds its frame's number.
    void InMemory() {
        numbers_.resize(size_t(count_));
        std::free(MemoryBuffers);
        MemoryBuffers = static_cast<void**>(std::calloc(size_t(count_), sizeof(void*)));
        for (int i = 0; i < count_; ++i) {
            numbers_[size_t(i)] = Stored(i);
            MemoryBuffers[i] = &numbers_[size_t(i)];
        }
        PlayFromMemory = 1;
    }
    // The frames (clip indices) of the pictures the swaps showed.
    static std::vector<int> Shown() {
        std::vector<int> v;
        for (int s : VirtualDisplay::shown)
            v.push_back(s - 100);
        return v;
    }

    static int ReadNumbers(FrameRing* ring, int) {
        for (int j = 0; j < ring->count; ++j) {
            ring->entries[j].buffer = static_cast<char*>(ring->first) + size_t(j) * ring->bytes;
            *static_cast<int*>(ring->entries[j].buffer) = ring->entries[j].frame;
        }
        return failReads.load() ? -1 : 0;
    }
    static inline std::atomic<int> failReads{0};

    struct Sizes {
        uint32_t byteSize, byteSizeIO;
        int proxys;
        decltype(FramePageSize) pageSize;
        decltype(MemoryTotalBuffers) buffers;
    } saved_{};
    TestHome home_;
    MpSession mp_{2};
    std::vector<char> pool_;
    std::vector<ClipFrameRecord> table_;
    std::vector<int> numbers_;
    int32_t count_ = 0;
};

} // namespace playtest
