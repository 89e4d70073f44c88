// Test helper: the 20 reels emptied for a test, their entries taking and dropping frame
// references through the given functions (none by default, as without a framestore); at the end
// every reel is erased and the reference functions are put back.
#pragma once

#include "reels/reels.h"

class ReelsForTest {
public:
    explicit ReelsForTest(
        void (*incRef)(int) = [](int) {}, void (*decRef)(int) = [](int) {})
        : saved_(ReelFrameRefs) {
        ReelFrameRefs = {incRef, decRef};
        ReelInit();
    }
    ~ReelsForTest() {
        for (int r = 0; r < REEL_MAX; ++r)
            ReelErase(r);
        ReelFrameRefs = saved_;
    }
    ReelsForTest(const ReelsForTest&) = delete;
    ReelsForTest& operator=(const ReelsForTest&) = delete;

private:
    ReelFrameRefTable saved_;
};
