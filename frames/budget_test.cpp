// The memory budget's arithmetic, the transfer buffers' pages, the play rings' geometry and the
// disk test's slot order.
#include "frames/disktest.h"
#include "frames/frameio.h"
#include "frames/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

MemoryStats Stats(float physical, float availReal, float proc, float rss) {
    MemoryStats s;
    s.physical = physical;
    s.availReal = availReal;
    s.procSize = proc;
    s.resident = rss;
    return s;
}

TEST(MemoryBudget, PinLimitAndReserve) {
    struct Case {
        MemoryStats s;
        float share;
        double limitMb;
    } cases[] = {
        // usable = min(share x physical, available); minus half the process; minus the reserve.
        {Stats(1024, 900, 100, 60), 1.0f, 900 - 80 - 18},
        {Stats(1024, 900, 100, 60), 0.5f, 512 - 80 - 18},
        {Stats(100, 100, 0, 0), 1.0f, 100 - 8}, // reserve at least 8 MB
        {Stats(16384, 5000, 0, 0), 1.0f, 1700}, // never over 1,700 MB
        {Stats(64, 60, 200, 100), 1.0f, 0},     // nothing left: no budget, not a wrap
    };
    for (const Case& c : cases)
        EXPECT_NEAR(double(MemoryPinLimitFor(c.s, c.share)) / 1048576.0, c.limitMb, 0.01)
            << c.s.physical << " MB physical";
    EXPECT_EQ(MemoryReserveFor(100), 8);
    EXPECT_EQ(MemoryReserveFor(5000), 64);
    EXPECT_EQ(MemoryReserveFor(1000), 20);
}

TEST(MemoryBudget, StrideAvoidsCacheAliasing) {
    EXPECT_EQ(MemoryStrideFor(1048576, 1048576, 4096), 1048576u + 4096u);
    EXPECT_EQ(MemoryStrideFor(1052672, 1048576, 4096), 1052672u);
    EXPECT_EQ(MemoryStrideFor(1052672, 0, 4096), 1052672u);
}

// The flags of the memory mapping that holds p (/proc/self/smaps' VmFlags line), empty when
// not found.
std::string MappingFlags(const void* p) {
    FILE* f = std::fopen("/proc/self/smaps", "r");
    if (!f) return "";
    const uintptr_t at = reinterpret_cast<uintptr_t>(p);
    char line[512];
    bool inside = false;
    std::string flags;
    while (std::fgets(line, sizeof line, f)) {
        unsigned long lo, hi;
        if (std::sscanf(line, "%lx-%lx ", &lo, &hi) == 2 && std::strchr(line, '-') &&
            std::strchr(line, '-') < std::strchr(line, ' ')) {
            inside = lo <= at && at < hi;
            continue;
        }
        if (inside && std::strncmp(line, "VmFlags:", 8) == 0) {
            flags = line + 8;
            break;
        }
    }
    std::fclose(f);
    return flags;
}

// A direct transfer over small pages that lie apart in memory reaches a disk as several
// requests once the pieces pass the disk's limit (254 pieces of 4 kB on a virtio disk): every
// transfer buffer from a megabyte on asks for huge pages and starts on one, so that a frame's
// slot (PAL: 1,245,184 bytes; packed 12-bit PAL: 1,867,776) lies in one or two pieces.
TEST(MemoryBudget, TransferBuffersOfAFrameAskForHugePages) {
    constexpr uintptr_t kHuge = uintptr_t(2) << 20;
    for (const size_t bytes :
         {size_t(1) << 20, size_t(1245184), size_t(1867776), size_t(16) << 20}) {
        void* p = MemoryMallocIO(bytes);
        ASSERT_NE(p, nullptr);
        std::memset(p, 1, bytes);
        const std::string flags = MappingFlags(p);
        ASSERT_FALSE(flags.empty()) << bytes;
        EXPECT_NE(flags.find(" hg"), std::string::npos) << bytes << ":" << flags;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % kHuge, 0u) << bytes;
        MemoryFreeIO(p, bytes);
    }
}

TEST(MemoryBudget, BufferCount) {
    const size_t stride = 1 << 20;
    const MemoryStats s = Stats(4096, 3000, 100, 50);
    struct Case {
        int64_t availableMb;
        bool keyword;
        unsigned configured;
        float reservedMb;
        unsigned total;
        bool reduced;
    } cases[] = {
        {1000, false, 17, 0, 17, false}, // neither keyword: 17 whatever the budget
        {5, false, 17, 0, 17, false},       {1000, true, 27, 0, 27, false}, // Memory 10 with room
        {21, true, 27, 0, 20, true},                                        // room for 20 only
        {10, true, 27, 0, 17, true},                                        // never below 17
        {-50, true, 27, 0, 17, true},       // pinned beyond the limit already
        {1000, false, 17, 3900, 95, false}, // reserved: 96 MB left, one slot is the work buffer
        {1000, false, 17, 4090, 17, false}, // reserved leaving almost nothing: still 17
    };
    for (const Case& c : cases) {
        MemoryCount n = MemoryBufferCountFor(c.availableMb * int64_t(stride), stride, c.keyword,
                                             c.configured, c.reservedMb, s);
        EXPECT_EQ(n.total, c.total) << c.availableMb << " MB available";
        EXPECT_EQ(n.aux, c.total - 17);
        EXPECT_EQ(n.reduced, c.reduced) << c.availableMb << " MB available";
    }
}

TEST(MemoryBudget, UnlockedCommandsRunFromAnArgumentVector) {
    char t[] = "true", f[] = "false", sh[] = "sh", c[] = "-c", text[] = "exit 7; $(touch x)";
    char* yes[] = {t, nullptr};
    char* no[] = {f, nullptr};
    char* shell[] = {sh, c, text, nullptr};
    char* missing[] = {nullptr};
    EXPECT_EQ(MemoryUnlockSystem(yes), 0);
    EXPECT_EQ(MemoryUnlockSystem(no), 1);
    EXPECT_EQ(MemoryUnlockSystem(shell), 7); // a shell only when the vector asks for one
    EXPECT_EQ(MemoryUnlockSystem(missing), -1);
}

TEST(FrameRings, Geometry) {
    struct Case {
        unsigned buffers;
        uint64_t page;
        int bytes;
        bool full, ciprico;
        int rings, perRing;
    } cases[] = {
        {17, 1052672, 1052672, true, false, 17, 1},
        {17, 1052672, 180224, false, false, 9, 11},
        {17, 1052672, 1052672, true, true, 4, 4},
        {100, 1 << 20, 1 << 16, false, false, 160, 10},
        {17, 1 << 20, 1 << 16, false, false, 27, 10},
        {1, 4096, 1 << 20, false, false, 3, 0}, // nothing fits: three empty rings
    };
    for (const Case& c : cases) {
        int r = 0, n = 0;
        FramesRingGeometry(c.buffers, c.page, c.bytes, c.full, c.ciprico, &r, &n);
        EXPECT_EQ(r, c.rings) << c.buffers << " buffers of " << c.bytes;
        EXPECT_EQ(n, c.perRing) << c.buffers << " buffers of " << c.bytes;
    }
}

TEST(DiskTest, SlotOrder) {
    // Sequential runs; a run that would start past the end starts at total - pass.
    EXPECT_EQ(DiskTestFirstSlot(DISK_TEST_SEQUENTIAL, 0, 200, 10, 1000, 0), 0);
    EXPECT_EQ(DiskTestFirstSlot(DISK_TEST_SEQUENTIAL, 1, 200, 10, 1000, 0), 10);
    EXPECT_EQ(DiskTestFirstSlot(DISK_TEST_SEQUENTIAL, 100, 200, 10, 1000, 0), 900);
    EXPECT_EQ(DiskTestFirstSlot(DISK_TEST_SEQUENTIAL, 101, 200, 10, 1000, 0), 899);
    // Butterfly alternates between the ends.
    int order[4];
    for (int p = 0; p < 4; ++p)
        order[p] = DiskTestFirstSlot(DISK_TEST_BUTTERFLY, p, 4, 10, 1000, 0);
    EXPECT_EQ(order[0], 960);
    EXPECT_EQ(order[1], 0);
    EXPECT_EQ(order[2], 970);
    EXPECT_EQ(order[3], 10);
    EXPECT_EQ(DiskTestFirstSlot(DISK_TEST_RANDOM, 0, 4, 10, 1000, 12345), 12345 % 990);
    // No more slots than one transfer: from slot 0, never negative.
    EXPECT_EQ(DiskTestFirstSlot(DISK_TEST_RANDOM, 0, 4, 10, 10, 77), 0);
    EXPECT_GE(DiskTestFirstSlot(DISK_TEST_SEQUENTIAL, 50, 200, 10, 20, 0), 0);
}

} // namespace

namespace {

MemoryStats BarStats;
bool BarSource(MemoryStats* s) {
    *s = BarStats;
    return true;
}

// The memory bar of the diagnostics page, with the statistics stubbed where the page reads them:
// the pixels filled from the canvas's left edge are the width less the free share of it.
TEST(MemoryBudget, TheMemoryBarShowsTheShareInUseToThePixel) {
    struct Case {
        int width;
        float free, physical;
        int filled;
    } cases[] = {
        {740, 0, 8192, 740},  {740, 8192, 8192, 0}, {740, 2048, 8192, 555}, {740, 6000, 8192, 199},
        {333, 100, 300, 222}, {1, 0.5f, 1, 1},      {740, 1, 0, 0}, // no statistics: nothing drawn
    };
    MemoryStatsSource = BarSource;
    for (const Case& c : cases) {
        BarStats = MemoryStats{};
        BarStats.free = c.free;
        BarStats.physical = c.physical;
        MemoryUsageGet();
        EXPECT_EQ(MemoryBarFilled(c.width, MemoryStatistics.free, MemoryStatistics.physical),
                  c.filled)
            << c.free << " of " << c.physical << " free";
    }
    MemoryStatsSource = nullptr;
}

} // namespace
