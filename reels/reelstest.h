// Test helper: the 20 reels emptied for a test, their entries taking and dropping frame
// references through the given functions (none by default, as without a framestore); at the end
// every reel is erased and the reference functions are put back.
#pragma once

#include "reels/reels.h"

// The end of a test: every clip's transfer mark taken off, so that whatever a test left on the
// reels (a transfer stopped half-way included) can be erased.
inline void ReelsForgetTransfers() {
    for (auto& reel : Clip)
        for (ClipRecord* c : reel)
            if (c->state == 2 || c->state == 3) c->state = 0;
}

class ReelsForTest {
public:
    explicit ReelsForTest(
        void (*incRef)(int) = [](int) {}, void (*decRef)(int) = [](int) {})
        : saved_(ReelFrameRefs) {
        ReelFrameRefs = {incRef, decRef};
        ReelInit();
    }
    ~ReelsForTest() {
        ReelsForgetTransfers();
        for (int r = 0; r < REEL_MAX; ++r)
            ReelErase(r);
        ReelFrameRefs = saved_;
    }
    ReelsForTest(const ReelsForTest&) = delete;
    ReelsForTest& operator=(const ReelsForTest&) = delete;

private:
    ReelFrameRefTable saved_;
};
