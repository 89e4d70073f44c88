// Test helper: a framestore of 300 MB in a test home with the frame buffers, the image operators
// and the reels started on it, and clips of painted frames made on the reels. One per test suite
// (the framestore is the program's one); the destructor takes everything down again.
#pragma once

#include "base/error.h"
#include "base/library.h"
#include "base/message.h"
#include "base/programflags.h"
#include "base/testhome.h"
#include "frame/framesdepth.h"
#include "frames/frameidmap.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "framestore/framerefs.h"
#include "framestore/storage.h"
#include "ip/ipinit.h"
#include "reels/reels.h"
#include "reels/reelstest.h"
#include "tasks/mpfork.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

class ClipStoreForTest {
public:
    // sizeMb: the volume's size (a sparse file); 300 MB holds some 200 frames at 720x576.
    // width, height, depth: another frame format for its partition (0: the fresh volume's PAL
    // frames of depth 130); 12-bit frames get 12-bit proxies.
    explicit ClipStoreForTest(float sizeMb = 300, int width = 0, int height = 0, int depth = 0) {
        setenv("ZINTH_RUN_DIR", (home.path() / "run").c_str(), 1);
        ErrorInit();
        MessageInit();
        std::snprintf(FrameStoreName, sizeof FrameStoreName, "~/framestore.vol");
        std::snprintf(FrameStorePartitionName, sizeof FrameStorePartitionName, "Main Clips");
        std::snprintf(ClipBaseDirectory, sizeof ClipBaseDirectory, "~/clips");
        FrameStoreSizeMb = sizeMb;
        FrameStorePartition = -1;
        VolumeInitFlag = PartitionInitFlag = 0;
        FramesConfirm = [] { return 1; };
        MemoryStatsSource = PlentyOfMemory;
        FramesInit();
        if (width > 0 && height > 0) {
            libio::KQPartitionTable e;
            GetPartitionParameters(FrameStorePartition, &e);
            const int code = depth ? depth : e.depth;
            const int proxies = FramesDepthToClrDepth(code) == 12 ? 134 : e.proxydepth;
            if (CreatePartitionL(FrameStorePartition, e.type, e.name, e.path, e.nblks, e.firstlbn,
                                 width, height, code, e.aspect, e.proxyratio, proxies, 0) != 0 ||
                WriteVolumeHeaderL() != 0)
                std::abort();
            FramesUnInit();
            FramesInit();
        }
        MemoryInit();
        IP_Init(IP_Buffer, IP_AcbufBuffer, FrameWidth, FrameHeight, int32_t(FramePixelSize), 0, 0,
                0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        // The processor pool's spans cover the frame, as the program's start-up sets them: without
        // it a span kernel (the keyer's passes) has no rows and writes nothing.
        MpSetFrameSizeFunction([](int* w, int* h) {
            *w = FrameWidth;
            *h = FrameHeight;
        });
        ReelInit();
    }
    ~ClipStoreForTest() {
        ReelsForgetTransfers();
        ReelsClear();
        freeFrameIdMap();
        MemoryResetForTests();
        // The operators named the pool's work and accumulation buffers, freed now: a later test's
        // operators must not reach them.
        IP_InternBuf = IP_InternAcBuf = nullptr;
        FramesUnInit();
        MemoryStatsSource = nullptr;
        FramesConfirm = FramesConfirmKey;
        unsetenv("ZINTH_RUN_DIR");
    }
    ClipStoreForTest(const ClipStoreForTest&) = delete;
    ClipStoreForTest& operator=(const ClipStoreForTest&) = delete;

    // A flat picture with a gradient, different for every seed.
    static void Paint(uint8_t* p, int seed) {
        for (int y = 0; y < FrameHeight; y++)
            for (int x = 0; x < FrameWidth; x++) {
                uint8_t* px = p + (size_t(y) * FrameWidth + x) * 3;
                px[0] = uint8_t(x + seed * 37);
                px[1] = uint8_t(y * 3 + seed * 11);
                px[2] = uint8_t((x ^ y) + seed * 5);
            }
    }
    // A clip of n painted frames (seeds seed, seed + 1, ...) at the end of a reel.
    static ClipRecord* MakeClip(int reel, int n, int seed) {
        ClipRecord* c = ReelAllocateClip(reel, 0, -1);
        std::vector<uint8_t> pixels(FrameBufferSize);
        for (int i = 0; i < n; i++) {
            Paint(pixels.data(), seed + i);
            const int frame = allocFreeFrame();
            WriteFrame(frame, pixels.data());
            ClipAllocateFrames(c, 1);
            ClipFramePtr->No = frame;
        }
        return c;
    }
    static std::vector<uint8_t> Read(const ClipRecord* c, int i) {
        std::vector<uint8_t> p(FrameBufferSize);
        ReadFrame(c->table[i].No, p.data());
        return p;
    }

    TestHome home;

private:
    static bool PlentyOfMemory(MemoryStats* s) {
        s->physical = 8192;
        s->availReal = 6000;
        s->free = 5000;
        s->procSize = 200;
        s->resident = 100;
        return true;
    }
};
