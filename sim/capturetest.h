// What every capture test checks at the end of a capture, whichever way it ended: the clips on
// reel 0 hold kept frames, none of them twice, every other frame the capture took is free again,
// and no input task, volume lock or edit is left.
#pragma once

#include "framestore/framerefs.h"
#include "framestore/storage.h"
#include "reels/reels.h"
#include "video/vtrcapture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <set>

namespace simtest {

inline void ExpectCaptureEnd(int freeBefore, int kept) {
    std::set<int> seen;
    int held = 0;
    for (const ClipRecord* c : Clip[0])
        for (int i = 0; i < c->Frames; ++i, ++held)
            EXPECT_TRUE(seen.insert(c->table[i].No).second) << "frame in two places";
    EXPECT_EQ(held, kept);
    EXPECT_EQ(getNbFreeFrames(), freeBefore - kept) << "the frames released are not free";
    EXPECT_EQ(VtrInputTask, nullptr);
    EXPECT_EQ(VtrInputTaskIdle.load(), 1);
    EXPECT_NE(IsVolumeLock(), int(getpid()));
    EXPECT_EQ(VtrEditInProgress, VTR_EDIT_NONE);
    EXPECT_EQ(VtrEditActive, 0);
}

} // namespace simtest
