// The set-up page's volume arithmetic on a header copy: used and free blocks, the first free
// region between partitions, and the sizes of a split.
#include "frames/setup.h"

#include "framestore/volumeformat.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using libio::KQVolumeHeader;

KQVolumeHeader Header(uint32_t datablks,
                      std::initializer_list<std::pair<uint32_t, uint32_t>> parts) {
    KQVolumeHeader h;
    std::memset(&h, 0, sizeof h);
    for (auto& e : h.partitions)
        e.type = libio::KQ_PTYPE_UNUSED;
    h.datablks = datablks;
    int i = 0;
    for (auto [first, count] : parts) {
        h.partitions[i].type = libio::KQ_PTYPE_FRAMES;
        h.partitions[i].firstlbn = first;
        h.partitions[i].nblks = count;
        ++i;
    }
    return h;
}

TEST(SetupVolume, FreeSpaceAndTheFirstFreeRegion) {
    struct Case {
        const char* name;
        KQVolumeHeader h;
        uint32_t used, free, regionStart, regionCount;
    } cases[] = {
        // 1,000 data blocks after a header of 8: blocks 8 to 1,007.
        {"empty", Header(1000, {}), 0, 1000, 8, 1000},
        {"one filling it", Header(1000, {{8, 1000}}), 1000, 0, 0, 0},
        {"half", Header(1000, {{8, 500}}), 500, 500, 508, 500},
        {"a hole between", Header(1000, {{8, 100}, {300, 708}}), 808, 192, 108, 192},
        {"out of order", Header(1000, {{300, 100}, {8, 100}}), 200, 800, 108, 192},
        // A table whose entries add up past the data blocks: nothing free, no region.
        {"overfull", Header(1000, {{8, 600}, {608, 600}}), 1200, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VolumeUsedOf(c.h, 8), c.used);
        EXPECT_EQ(VolumeFreeOf(c.h, 8), c.free);
        uint32_t count = 12345;
        const uint32_t start = VolumeFreeBlocksOf(c.h, 8, &count);
        EXPECT_EQ(start, c.regionStart);
        if (c.regionStart) {
            EXPECT_EQ(count, c.regionCount);
        }
    }
}

TEST(SetupVolume, SplitSizesRoundToTheDisks) {
    EXPECT_EQ(SetupSplitFirstSize(10000, 30, 4), 3000u);
    EXPECT_EQ(SetupSplitFirstSize(10000, 33, 4), 3300u);
    EXPECT_EQ(SetupSplitFirstSize(10000, 33, 7), 3304u);
    EXPECT_EQ(SetupSplitFirstSize(10000, 50, 1), 5000u);
    EXPECT_EQ(SetupSplitFirstSize(10, 1, 1), 0u); // refused by the page: no first partition
}

} // namespace
