// Tests of the editing module on a real framestore: a scratch installation with a 300 MB volume,
// the frame buffers, the image operators and empty reels, brought up once per test suite.
#pragma once

#include "base/error.h"
#include "base/library.h"
#include "base/message.h"
#include "base/programflags.h"
#include "base/testhome.h"
#include "frames/frameidmap.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "framestore/storage.h"
#include "ip/ipinit.h"
#include "reels/reels.h"

#include <cstdio>
#include <cstdlib>

inline bool EditTestPlentyOfMemory(MemoryStats* s) {
    s->physical = 8192;
    s->availReal = 6000;
    s->free = 5000;
    s->procSize = 200;
    s->resident = 100;
    return true;
}

// Brings the framestore up in a new scratch installation, which the caller deletes after
// EditTestFramestoreDown.
inline TestHome* EditTestFramestoreUp() {
    auto* home = new TestHome;
    setenv("ZINTH_RUN_DIR", (home->path() / "run").c_str(), 1);
    ErrorInit();
    MessageInit();
    std::snprintf(FrameStoreName, sizeof FrameStoreName, "~/framestore.vol");
    std::snprintf(FrameStorePartitionName, sizeof FrameStorePartitionName, "Main Clips");
    std::snprintf(ClipBaseDirectory, sizeof ClipBaseDirectory, "~/clips");
    FrameStoreSizeMb = 300;
    FrameStorePartition = -1;
    VolumeInitFlag = PartitionInitFlag = 0;
    FramesConfirm = [] { return 1; };
    MemoryStatsSource = EditTestPlentyOfMemory;
    FramesInit();
    MemoryInit();
    IP_Init(IP_Buffer, IP_AcbufBuffer, FrameWidth, FrameHeight, int32_t(FramePixelSize), 0, 0, 0, 0,
            0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    ReelInit();
    return home;
}

inline void EditTestFramestoreDown(TestHome* home) {
    ReelsClear();
    freeFrameIdMap();
    MemoryResetForTests();
    FramesUnInit();
    MemoryStatsSource = nullptr;
    FramesConfirm = FramesConfirmKey;
    unsetenv("ZINTH_RUN_DIR");
    delete home;
}
