// Test helper: the hooks an EDL assembly runs with on a test's framestore (the reels' and the soft
// edit's clip hooks, the dissolve and timewarp renders, a page that confirms and picks reel 3 as
// the destination, no pen press), set for the life of the object and put back after; and a clip
// of pictures whose first word counts its timecode.
#pragma once

#include "edl/edlapi.h"
#include "edl/edlpage.h"

#include "base/videostandard.h"
#include "clip/cliphooks.h"
#include "clip/softclip.h"
#include "edit/dissolve.h"
#include "edit/timewarp.h"
#include "frames/frameio.h"
#include "frames/memory.h"
#include "framestore/framerefs.h"
#include "framestore/storage.h"
#include "reels/cliptimecode.h"
#include "reels/roles.h"
#include "reels/softedit.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace edltest {

struct AssemblyHooks {
    explicit AssemblyHooks(const char* directory) : saved(ClipHooks), savedPage(EdlPageHooks) {
        VideoStandard = VIDEO_STANDARD_PAL;
        ReelInstallClipHooks();
        SoftEditInstallClipHooks();
        ClipHooks.dissolveCompute = DissolveCompute;
        ClipHooks.dissolveRenderFrame = DissolveRenderFrame;
        ClipHooks.timewarpDoProcess = TimewarpDoProcess;
        EdlPageHooks.confirm = [] { return 1; };
        EdlPageHooks.pickDestination = [] { return RoleSet(ROLE_DESTINATION, 2, -1, 0); };
        EdlPageHooks.penInterrupt = [] { return 0; };
        EdlPageHooks.clearInterrupt = [] {};
        GlobalComputeMode = 1;
        DissolveOperation = 0;
        DissolveInfo.FieldMode = 0;
        TimewarpMixNumeric.value = 0;
        TimewarpFieldMode = 0;
        FillGapsMode = 0;
        std::snprintf(EDLDirectory, sizeof EDLDirectory, "%s", directory);
    }
    ~AssemblyHooks() {
        DeleteClipList();
        edl_forget();
        for (int r = 0; r < REEL_MAX; ++r)
            ReelErase(r);
        ClipHooks = saved;
        EdlPageHooks = savedPage;
        GlobalComputeMode = 0;
        VideoStandard = VIDEO_STANDARD_NTSC;
    }
    AssemblyHooks(const AssemblyHooks&) = delete;
    AssemblyHooks& operator=(const AssemblyHooks&) = delete;

    ClipHookTable saved;
    EdlPageHookTable savedPage;
};

// Clip of n frames on a reel whose frame i holds the count of its label (start + i) in its first
// word and the flat value shade(i) everywhere else.
inline ClipRecord* TapeClip(int reel, const char* name, int startCount, int n, int (*shade)(int)) {
    ClipRecord* c = ReelAllocateClip(reel, 0, -1);
    std::vector<uint8_t> pixels(FrameBufferSize);
    for (int i = 0; i < n; ++i) {
        std::memset(pixels.data(), shade(i), pixels.size());
        const int count = startCount + i;
        std::memcpy(pixels.data(), &count, sizeof count);
        const int frame = allocFreeFrame();
        WriteFrame(frame, pixels.data());
        ClipAllocateFrames(c, 1);
        ClipFramePtr->No = frame;
    }
    int h, m, s, f;
    TCFramesToInts(startCount, &h, &m, &s, &f, FCM_25);
    SetTimeCode(c, h, m, s, f, FCM_25);
    c->SoftClip->rename(name, 0);
    return c;
}

} // namespace edltest
