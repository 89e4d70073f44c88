// The set-up page over a real volume, without a screen: the previews it computes on its header
// copy as the keypad's phases and the depth choices change the fields, against what fsvol (a
// second process) reads from the volume after Apply; the split percentages and their halves;
// the enable flags; the size bars; and enlarging, which is not offered.
#include "base/config.h"
#include "base/error.h"
#include "base/message.h"
#include "base/programflags.h"
#include "base/testhome.h"
#include "frames/frameidmap.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "frames/memorytest.h"
#include "frames/setup.h"
#include "framestore/storage.h"
#include "framestore/volume_test_support.h"
#include "menu/menu.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

namespace {

using libio::KQPartitionTable;
using libio::KQVolumeHeader;

class SetupPage : public ::testing::Test {
protected:
    void SetUp() override {
        run_ = (home_ / "run").string();
        setenv("ZINTH_RUN_DIR", run_.c_str(), 1);
        ErrorInit();
        MessageInit();
        std::snprintf(FrameStoreName, sizeof FrameStoreName, "~/framestore.vol");
        std::snprintf(FrameStorePartitionName, sizeof FrameStorePartitionName, "Main");
        std::snprintf(ClipBaseDirectory, sizeof ClipBaseDirectory, "~/clips");
        FrameStoreSizeMb = 600;
        FrameStorePartition = -1;
        VolumeInitFlag = PartitionInitFlag = 0;
        FramesConfirm = [] { return 1; };
        MemoryStatsSource = PlentyOfMemory;
        // Partition 0 "Main" (the program's, PAL) over 40 % of the volume, partition 1 "Second"
        // at frame depth 32 over the next 30 %, the rest free.
        volume_ = (home_ / "framestore.vol").string();
        ASSERT_EQ(OpenVolume(volume_.c_str(), 600, 1, 1), 0);
        KQVolumeHeader h;
        GetVolumeParameters(&h);
        const uint32_t first = uint32_t(GetVolumeHeaderDiskBlockSize());
        main_ = h.datablks / 10 * 4;
        second_ = h.datablks / 10 * 3;
        ASSERT_EQ(CreatePartitionL(0, libio::KQ_PTYPE_FRAMES, "Main", Dir("Main").c_str(), main_,
                                   first, 720, 576, 130, 1.333f, 0.5f, 130, 0),
                  0);
        ASSERT_EQ(CreatePartitionL(1, libio::KQ_PTYPE_FRAMES, "Second", Dir("Second").c_str(),
                                   second_, first + main_, 720, 486, 131, 1.333f, 1.0f, 131, 0),
                  0);
        ASSERT_EQ(WriteVolumeHeaderL(), 0);
        CloseVolume();
        FramesInit();
        MemoryInit();
        // Every confirmation the page asks for is answered yes.
        saved_ = MenuDevice;
        MenuDevice.waitOn = [] { MenuCallConfirm(); };
        SetupPartitionAction = SETUP_CHANGE;
        ::Setup();
    }
    void TearDown() override {
        MenuDevice = saved_;
        freeFrameIdMap();
        MemoryResetForTests();
        FramesUnInit();
        FrameStorePartition = -1;
        VolumeInitFlag = PartitionInitFlag = 0;
        MemoryStatsSource = nullptr;
        FramesConfirm = FramesConfirmKey;
        unsetenv("ZINTH_RUN_DIR");
    }
    std::string Dir(const char* name) const {
        return (home_ / "clips/framestore.vol" / name).string();
    }
    // What fsvol, in a process of its own, reads of partition i: "WxH depth D frames N" and, with
    // proxies, " proxies WxH depth D"; "" when the partition is not there.
    std::string Fsvol(int i) {
        int rc = 0;
        const std::string out = libio::test::RunFsvol({"info", volume_}, &rc);
        EXPECT_EQ(rc, 0) << out;
        std::smatch m;
        const std::regex part("partition " + std::to_string(i) +
                              " \"[^\"]*\" (\\d+x\\d+ depth \\d+ frames \\d+)\\n[^\\n]*\\n"
                              "(  proxies (\\d+x\\d+ depth \\d+))?");
        if (!std::regex_search(out, m, part)) return "";
        return m[1].str() + (m[3].matched ? " proxies " + m[3].str() : "");
    }
    static int FramesOf(const std::string& info) {
        const size_t at = info.find("frames ");
        return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 7);
    }

    TestHome home_;
    std::string run_, volume_;
    uint32_t main_ = 0, second_ = 0;
    MenuDeviceTable saved_;
};

TEST_F(SetupPage, AChangeShowsTheFramesTheVolumeThenHolds) {
    EXPECT_EQ(CurrentPartition, 0); // the program's own partition to start with
    SetupSelectRow(1);
    EXPECT_EQ(CurrentPartition, 1);
    EXPECT_EQ(ChangeFrameWidthNumeric.value, 720);
    EXPECT_EQ(ChangeFrameHeightNumeric.value, 486);
    // Depth 32 frames are stored but not offered: no choice is shown.
    EXPECT_EQ(ChangeFrameDepth, -1);
    EXPECT_EQ(ChangeProxyDepth, ProxyDepthGetIndex(131));

    // The keypad's phases 1 to 3 recompute; opening and the steps' updates do not.
    const int before = SetupFrames;
    ChangeFrameWidthNumeric.value = 2048;
    ChangeFrameDepth = FrameDepthGetIndex(130); // Frame Depth 24
    SetupChangeEdited(0);
    SetupChangeEdited(4);
    EXPECT_EQ(SetupFrames, before);
    SetupChangeEdited(3);
    const int shown = SetupFrames;
    EXPECT_LT(shown, before);
    EXPECT_EQ(SetupPageCopy().partitions[1].width, 2048);
    EXPECT_EQ(ChangeFrameDepth, 0);
    // The proxy depth follows the frame depth as it would be stored.
    EXPECT_EQ(ChangeProxyDepth, ProxyDepthGetIndex(SetupPageCopy().partitions[1].proxydepth));

    SetupPartitionApply();
    const std::string info = Fsvol(1);
    EXPECT_EQ(info.rfind("2048x486 depth 130 frames", 0), 0u) << info;
    EXPECT_EQ(FramesOf(info) - 10, shown) << info; // the page shows frames less the 10 reserved
}

TEST_F(SetupPage, AnAddInTheFreeRegionWithItsOwnProxies) {
    SetupPartitionAction = SETUP_ADD;
    SetupActionSC();
    EXPECT_EQ(SetupPartitionAddEnable, 1);
    AddFrameWidthNumeric.value = 1920;
    SetupAddEdited(1);
    AddFrameHeightNumeric.value = 1080;
    AddProxySizeNumeric.value = 0.5f;
    AddProxyDepth = ProxyDepthGetIndex(131); // Proxy Depth 32
    SetupAddEdited(2);
    const KQPartitionTable& e = SetupPageCopy().partitions[2];
    EXPECT_EQ(e.type, libio::KQ_PTYPE_UNUSED); // a preview: the entry stays free until Apply
    EXPECT_EQ(e.firstlbn, GetVolumeHeaderDiskBlockSize() + main_ + second_);
    EXPECT_EQ(e.proxydepth, 131);
    EXPECT_FLOAT_EQ(e.proxyratio, 0.5f);
    EXPECT_EQ(AddProxyDepth, 1);
    const int shown = AddFrames;
    EXPECT_GT(shown, 0);

    SetupPartitionApply();
    const std::string info = Fsvol(2);
    EXPECT_EQ(info.rfind("1920x1080 depth 130 frames", 0), 0u) << info;
    EXPECT_NE(info.find("proxies 960x540 depth 131"), std::string::npos) << info;
    EXPECT_EQ(FramesOf(info) - 10, shown);

    // The volume is full now: nothing to add into, Apply does nothing.
    SetupPartitionAction = SETUP_ADD;
    SetupActionSC();
    EXPECT_EQ(SetupPartitionAddEnable, 0);
    EXPECT_EQ(AddFrames, 0);
    SetupPartitionApply();
    EXPECT_EQ(Fsvol(3), "");
}

TEST_F(SetupPage, SplitPercentagesHalvesAndTheApplyThatMakesThem) {
    struct Case {
        int frames, percent, first, second;
    } cases[] = {
        {1000, 30, 300, 700},
        {999, 30, 299, 699},
        {1000, 33, 330, 669} /* 1000 x (1 - 0.33) is just under 670 */,
        {7, 50, 3, 3},
        {0, 50, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SetupSplitFrames(c.frames, c.percent, 0), c.first)
            << c.frames << " " << c.percent;
        EXPECT_EQ(SetupSplitFrames(c.frames, c.percent, 1), c.second)
            << c.frames << " " << c.percent;
    }
    // The second percentage typed: the first follows, at a sum of 100.
    PartitionSplitNumericNew.value = 70;
    PartitionSplitSC();
    EXPECT_EQ(PartitionSplitNumeric.value, 30);

    SetupSelectRow(1);
    SetupPartitionAction = SETUP_SPLIT;
    SetupActionSC();
    EXPECT_EQ(SetupPartitionSplitEnable, 1);
    // The halves are shown of what the partition holds now.
    EXPECT_EQ(SetupFrames, FramesOf(Fsvol(1)) - 10);
    std::snprintf(SetupPartitionSplitNameText, sizeof SetupPartitionSplitNameText, "Third");
    SetupPartitionApply();
    const uint32_t first = SetupSplitFirstSize(second_, 30, 1);
    EXPECT_EQ(SetupPageCopy().partitions[1].nblks, first);
    EXPECT_EQ(SetupPageCopy().partitions[2].nblks, second_ - first);
    EXPECT_NE(Fsvol(1), "");
    EXPECT_NE(Fsvol(2), "");
    EXPECT_EQ(SetupPartitionAction, SETUP_CHANGE);
}

TEST_F(SetupPage, EnlargingIsNotOfferedAndChangesNothing) {
    SetupPartitionAction = SETUP_ENLARGE;
    SetupActionSC();
    EXPECT_EQ(SetupPartitionEnlargeEnable, 1); // there is free space
    const std::string before = Fsvol(0) + Fsvol(1);
    MessageBuffer[0] = '\0';
    SetupPartitionApply();
    EXPECT_NE(std::string(MessageBuffer).find("not offered"), std::string::npos) << MessageBuffer;
    EXPECT_EQ(Fsvol(0) + Fsvol(1), before);
    EXPECT_EQ(Fsvol(2), "");
}

TEST(SetupDisplays, FieldsBarsAndDepthChoices) {
    // The fields' ranges and steps, as the keypad clamps and steps them.
    struct IntCase {
        const SetupNumeric& r;
        SetupNumeric want;
    } ints[] = {{ChangeFrameWidthNumeric, {ChangeFrameWidthNumeric.value, 20, 2048, 1}},
                {AddFrameHeightNumeric, {AddFrameHeightNumeric.value, 20, 1744, 1}},
                {PartitionSplitNumericNew, {PartitionSplitNumericNew.value, 1, 99, 1}}};
    for (const IntCase& c : ints) {
        EXPECT_EQ(c.r.minimum, c.want.minimum);
        EXPECT_EQ(c.r.maximum, c.want.maximum);
        EXPECT_EQ(c.r.increment, c.want.increment);
    }
    EXPECT_FLOAT_EQ(ChangeProxySizeNumeric.minimum, 0.01f);
    EXPECT_FLOAT_EQ(ChangeProxySizeNumeric.maximum, 1.0f);
    EXPECT_FLOAT_EQ(AddAspectRatioNumeric.maximum, 100.0f);
    EXPECT_FLOAT_EQ(AddAspectRatioNumeric.increment, 0.1f);

    // Bars: 10 pixels at least, the rest of the item in proportion.
    EXPECT_EQ(SetupBarWidth(150, 0, 1000), 10);
    EXPECT_EQ(SetupBarWidth(150, 1000, 1000), 150);
    EXPECT_EQ(SetupBarWidth(150, 400, 1000), 66);
    EXPECT_EQ(SetupBarWidth(890, 0.3 * 300, 1000), 89);
    EXPECT_EQ(SetupBarWidth(150, 5, 0), 10);

    // A code not in a list has no index there.
    EXPECT_EQ(FrameDepthGetIndex(131), -1);
    EXPECT_EQ(ProxyDepthGetIndex(131), 1);
    EXPECT_EQ(ProxyDepthGetIndex(129), -1);
}

} // namespace
