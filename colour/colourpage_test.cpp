// The colour page over a real framestore and the reels: a front clip processed into a new clip
// at the destination, each frame equal to what the indirect interface makes of the same record
// at that frame (keyed gain included); an empty front clip refused with its number; a setup
// saved and loaded back equal; the rows follow the tonal group.
#include "colour/colourpage.h"

#include "base/error.h"
#include "base/library.h"
#include "base/message.h"
#include "base/programflags.h"
#include "base/testhome.h"
#include "channel/channel.h"
#include "colour/colourindirect.h"
#include "frames/frameidmap.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "framestore/framerefs.h"
#include "framestore/storage.h"
#include "ip/ipinit.h"
#include "menu/menu.h"
#include "reels/reels.h"
#include "reels/roles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

bool PlentyOfMemory(MemoryStats* s) {
    s->physical = 8192;
    s->availReal = 6000;
    s->free = 5000;
    s->procSize = 200;
    s->resident = 100;
    return true;
}

void Paint(uint8_t* p, int seed) {
    for (int y = 0; y < FrameHeight; y++)
        for (int x = 0; x < FrameWidth; x++) {
            uint8_t* px = p + (size_t(y) * FrameWidth + x) * 3;
            px[0] = uint8_t(x + seed * 37);
            px[1] = uint8_t(y * 3 + seed * 11);
            px[2] = uint8_t((x ^ y) + seed * 5);
        }
}

class ColourPage : public testing::Test {
protected:
    static void SetUpTestSuite() {
        home_ = new TestHome;
        setenv("ZINTH_RUN_DIR", (home_->path() / "run").c_str(), 1);
        ErrorInit();
        MessageInit();
        std::snprintf(FrameStoreName, sizeof FrameStoreName, "~/framestore.vol");
        std::snprintf(FrameStorePartitionName, sizeof FrameStorePartitionName, "Main Clips");
        std::snprintf(ClipBaseDirectory, sizeof ClipBaseDirectory, "~/clips");
        FrameStoreSizeMb = 300;
        FrameStorePartition = -1;
        VolumeInitFlag = PartitionInitFlag = 0;
        FramesConfirm = [] { return 1; };
        MemoryStatsSource = PlentyOfMemory;
        FramesInit();
        MemoryInit();
        IP_Init(IP_Buffer, IP_AcbufBuffer, FrameWidth, FrameHeight, int32_t(FramePixelSize), 0, 0,
                0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        ReelInit();
        ColourInit();
    }
    static void TearDownTestSuite() {
        ColourUnInit();
        ReelsClear();
        freeFrameIdMap();
        MemoryResetForTests();
        FramesUnInit();
        MemoryStatsSource = nullptr;
        FramesConfirm = FramesConfirmKey;
        unsetenv("ZINTH_RUN_DIR");
        delete home_;
        home_ = nullptr;
    }
    void SetUp() override {
        MenuDevice.penRead = [] { return 0; };
        CorrReset(ColourRecord);
    }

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

    static TestHome* home_;
};
TestHome* ColourPage::home_ = nullptr;

TEST_F(ColourPage, ProcessedFramesEqualTheIndirectOutput) {
    ClipRecord* front = MakeClip(0, 5, 3);
    ASSERT_TRUE(RoleSet(ROLE_DESTINATION, 1, -1, 0));
    ColourSetup(front);
    ASSERT_EQ(ModuleFramesNumeric.value, 5);

    // Midtone gamma through the row, and a master gain keyed from 100 at frame 1 to 160 at 5.
    ColourSetGroup(CORR_MIDTONES);
    EXPECT_EQ(ColourGamma.channel, ColourRecord->tone[CORR_MIDTONES][CORR_GAMMA][CORR_ALL]);
    ChSetValue(ColourGamma.channel, 1.4f);
    ColourSetGroup(CORR_MASTER);
    Channel* gain = ColourGain.channel;
    ChSetValue(gain, 100);
    ChKey(gain, 1, 1);
    ChSetValue(gain, 160);
    ChKey(gain, 5, 1);

    ModuleSetFrame(1);
    ModuleProcess();
    ClipRecord* out = DestinationClipPtr;
    ASSERT_NE(out, nullptr);
    ASSERT_NE(out, front);
    ASSERT_EQ(out->Frames, 5);
    const size_t bytes = size_t(FrameWidth) * FrameHeight * 3;
    std::vector<uint8_t> expected(FrameBufferSize);
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE(i);
        auto source = Read(front, i);
        ASSERT_EQ(ColourIndirectProcessBuffer(ColourRecord, source.data(), nullptr, nullptr,
                                              expected.data(), i + 1),
                  1);
        auto got = Read(out, i);
        EXPECT_EQ(std::memcmp(got.data(), expected.data(), bytes), 0);
        EXPECT_NE(std::memcmp(got.data(), source.data(), bytes), 0) << "nothing was corrected";
        EXPECT_NE(out->table[i].No, front->table[i].No);
    }
    // The keyed gain differs between the ends, so the frames are not all corrected alike.
    auto first = Read(front, 0);
    std::vector<uint8_t> a(FrameBufferSize), b(FrameBufferSize);
    ColourIndirectProcessBuffer(ColourRecord, first.data(), nullptr, nullptr, a.data(), 1);
    ColourIndirectProcessBuffer(ColourRecord, first.data(), nullptr, nullptr, b.data(), 5);
    EXPECT_NE(std::memcmp(a.data(), b.data(), bytes), 0);
}

TEST_F(ColourPage, AnEmptyFrontClipIsRefused) {
    ClipRecord* empty = ReelAllocateClip(2, 0, -1);
    for (ClipRecord* c : {empty, static_cast<ClipRecord*>(nullptr)}) {
        try {
            ColourSetup(c);
            ADD_FAILURE() << "accepted";
        } catch (const ErrorJump& j) {
            EXPECT_EQ(j.number, 532);
        }
    }
}

TEST_F(ColourPage, ASavedSetupLoadsBackEqual) {
    ChSetValue(ColourRecord->tone[CORR_SHADOWS][CORR_OFFSET][CORR_ALL], 12);
    ChSetValue(ColourRecord->saturation[CORR_HIGHLIGHTS], 40);
    ColourRecord->plain.negative = 1;
    const std::string path = (home_->path() / "look.cc").string();
    ASSERT_EQ(ColourSaveSetup(path.c_str()), 1);
    EXPECT_STREQ(ColourSetupName, path.c_str());
    CorrRecord* saved = CorrAllocate("saved");
    CorrCopyAll(ColourRecord, saved);
    CorrReset(ColourRecord);
    EXPECT_FALSE(CorrCompareCurrentValues(ColourRecord, saved, CORR_GROUP_ALL));
    ColourSetGroup(CORR_SHADOWS);
    ASSERT_EQ(ColourLoadSetup(path.c_str()), 1);
    EXPECT_TRUE(CorrCompareCurrentValues(ColourRecord, saved, CORR_GROUP_ALL));
    EXPECT_FLOAT_EQ(ColourOffset.numeric.value, 12) << "the rows show the loaded values";
    EXPECT_EQ(ColourLoadSetup((home_->path() / "missing.cc").c_str()), 0);
    CorrDispose(&saved);
}

} // namespace
