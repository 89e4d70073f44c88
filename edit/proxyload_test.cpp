// Memory loads of the view clip: proxies beyond the pool go to the extra block, a block too
// large for the machine is refused whole (never allocated at a truncated size) and the player
// falls back to the read-ahead, and an empty clip loads nothing.
#include "edit/playtest.h"

#include "edit/playpage.h"
#include "frames/framesinit.h"
#include "menu/menu.h"

namespace {

bool SmallMachine(MemoryStats* s) {
    s->physical = 1024;
    s->availReal = 800;
    s->free = 700;
    s->procSize = 100;
    s->resident = 50;
    return true;
}

class MemoryLoad : public playtest::PlayFixture {
protected:
    void SetUp() override {
        // The budget forgets the pool as well: the fixture's pool is set after it.
        MemoryStatsSource = SmallMachine;
        MemoryResetForTests();
        PlayFixture::SetUp();
        PlaySource = 1;
        PlayHires = 0;
        ProxyDepth = 131; // four bytes a pixel: read straight into the buffers
        ProxyWidth = ProxyHeight = 4;
        ProxyPixelSize = 16;
        ProxyByteSizeIO = 64;
        PlayMemoryRead = [](int frame, void* buffer, int) {
            *static_cast<int*>(buffer) = frame;
        };
    }
    void TearDown() override {
        PlayFreeExtraMemory();
        PlayMemoryRead = nullptr;
        PlaySource = 0;
        MemoryStatsSource = nullptr;
        MemoryResetForTests();
        PlayFixture::TearDown();
    }
};

TEST_F(MemoryLoad, ProxiesBeyondThePoolGoToTheExtraBlock) {
    pool_.assign(200000, 0); // 3125 proxies would fit: the pool holds at most 2000
    FrameA = pool_.data();
    FramePageSize = 200000;
    Clip(2500);
    ASSERT_EQ(PlayLoadMemory(), 1);
    EXPECT_EQ(PlayMemoryFrames, 2000);
    ASSERT_NE(PlayExtraMemory, nullptr);
    EXPECT_GE(PlayExtraMemorySize, 500u * 64u);
    EXPECT_EQ(MemoryBuffers[1999], pool_.data() + 1999 * 64);
    EXPECT_EQ(MemoryBuffers[2000], PlayExtraMemory);
    for (int i : {0, 1999, 2000, 2499}) {
        EXPECT_EQ(*static_cast<int*>(MemoryBuffers[i]), playtest::Stored(i)) << i;
        EXPECT_EQ(MemoryBufferReady[i], 1);
    }
    // The block is kept for the next load of the same size.
    void* block = PlayExtraMemory;
    ASSERT_EQ(PlayLoadMemory(), 1);
    EXPECT_EQ(PlayExtraMemory, block);
}

TEST_F(MemoryLoad, ABlockTooLargeIsRefusedWhole) {
    // 1500 proxies of 3 MB beyond a pool of none: 4.5 GB, more than 32 bits can say and more
    // than the machine may pin.
    ProxyByteSizeIO = 3u << 20;
    Clip(1500);
    const uint64_t pinned = MemoryPinnedBytes();
    EXPECT_EQ(PlayLoadMemory(), 0);
    EXPECT_EQ(PlayExtraMemory, nullptr);
    EXPECT_EQ(PlayExtraMemorySize, 0u);
    EXPECT_EQ(MemoryPinnedBytes(), pinned);
    EXPECT_NE(std::strstr(MessageBuffer, "Not enough memory"), nullptr) << MessageBuffer;
}

TEST_F(MemoryLoad, ChoosingMemoryForAClipTooLargeFallsBackToTheDisk) {
    ProxyByteSizeIO = 3u << 20;
    Clip(1500);
    PlaySource = 1;
    PlaySourceChange();
    EXPECT_EQ(PlaySource, 0);
    EXPECT_EQ(PlayFromMemory, 0);
    EXPECT_TRUE(PlayReadAheadRunning());
    ASSERT_TRUE(PlayConsumerWait());
    EXPECT_EQ(PlayConsumerFrame(), 0);
}

TEST_F(MemoryLoad, ScrubbingAMemoryClipShowsItsFrames) {
    pool_.assign(200000, 0);
    FrameA = pool_.data();
    FramePageSize = 200000;
    Clip(50, 20);
    ASSERT_EQ(PlayLoadMemory(), 1);
    PlayFromMemory = 1;
    MenuItemRecord bar{};
    bar.x = 100;
    bar.width = 100;
    PickItem = &bar;
    // The pen left of the bar, in its middle, right of it.
    static const int xs[] = {50, 150, 260};
    static int sample;
    sample = 0;
    PlayDevice.penDown = [] { return sample < 3 ? 1 : 0; };
    PlayDevice.penX = [] { return xs[sample++]; };
    PlayTimeLine();
    PickItem = nullptr;
    EXPECT_EQ(playtest::PlayFixture::Shown(), (std::vector<int>{0, 24, 49}));
    EXPECT_EQ(PlayFrameNumeric.value, 49);
}

TEST_F(MemoryLoad, NothingToLoad) {
    Clip(0);
    EXPECT_EQ(PlayLoadMemory(), 0);
    Clip(10);
    PlaySource = 0; // the disk is chosen
    EXPECT_EQ(PlayLoadMemory(), 0);
}

} // namespace
