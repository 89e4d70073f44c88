// What capture tests share: the tape frame count a clip's frame holds in its first word (the
// tests' live-video area writes it there), a capture run as the main loop runs it, and what
// every capture leaves, whichever way it ended: the clips on reel 0 hold kept frames, none of
// them twice, every other frame the capture took is free again, and no input task, volume lock
// or edit is left.
#pragma once

#include "base/error.h"
#include "base/videostandard.h"
#include "framestore/framerefs.h"
#include "framestore/storage.h"
#include "reels/clipstoretest.h"
#include "reels/reels.h"
#include "video/vtr.h"
#include "video/vtrcapture.h"
#include "video/vtrtimecode.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <functional>
#include <set>

namespace simtest {

// The VTR definitions forgotten and the timecodes counted in PAL, as a capture test starts.
inline void ResetVtrsForPal() {
    VtrResetDefinitions();
    VideoStandard = VIDEO_STANDARD_PAL;
    VtrTimeCodeSetStandard(true);
}

inline int CapturedCode(const ClipRecord* c, int i) {
    const auto frame = ClipStoreForTest::Read(c, i);
    int code;
    std::memcpy(&code, frame.data(), sizeof code);
    return code;
}

// The error number f raised (-1 for none), the edit it cut short wound up by VtrError as the
// main loop's recovery does after a raise.
inline int RaisedAndRecovered(const std::function<void()>& f) {
    try {
        f();
    } catch (const ErrorJump& e) {
        VtrError();
        return e.number;
    }
    return -1;
}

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
