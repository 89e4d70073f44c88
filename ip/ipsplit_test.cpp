// The work split: blocks taken from a shared counter cover every unit once, in whole slices,
// several to a processor; a split asked not to wait runs in the caller while the pool is busy.
#include "ip/ipsplit.h"

#include <gtest/gtest.h>

#include "ip/iptest.h"
#include "tasks/mpfork.h"

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(IpSplit, BlocksCoverEveryUnitOnceSeveralToAProcessor) {
    for (int procs : kProcessorCounts) {
        SplitProcs pool(procs);
        for (long units : {0L, 1L, 7L, 576L, 5000L, 3186688L}) {
            SCOPED_TRACE(testing::Message() << procs << " processors, " << units << " units");
            std::vector<std::atomic<int>> seen(size_t(units + 1));
            std::atomic<int> calls{0};
            IpSplit(units, true, [&](long first, long count) {
                calls++;
                if (units > 0) {
                    EXPECT_GT(count, 0);
                }
                for (long u = first; u < first + count; ++u)
                    seen[size_t(u)]++;
            });
            for (long u = 0; u < units; ++u)
                ASSERT_EQ(seen[size_t(u)].load(), 1) << "unit " << u;
            if (IpSplitProcs() > 1 && units >= 5000) {
                EXPECT_GT(calls.load(), IpSplitProcs());
            }
        }
    }
}

TEST(IpSplit, NotWaitingForABusyPoolTheCallerRunsTheWholeRange) {
    SplitProcs pool(4);
    std::atomic<bool> holding{false}, release{false};
    std::thread owner([&] {
        IpSplit(4, true, [&](long first, long) {
            if (first != 0) return;
            holding = true;
            while (!release)
                std::this_thread::yield();
        });
    });
    while (!holding)
        std::this_thread::yield();
    std::vector<std::pair<long, long>> slices;
    const auto me = std::this_thread::get_id();
    bool elsewhere = false;
    IpSplit(
        1000, true,
        [&](long first, long count) {
            elsewhere |= std::this_thread::get_id() != me;
            slices.push_back({first, count});
        },
        8, true);
    release = true;
    owner.join();
    EXPECT_FALSE(elsewhere);
    EXPECT_EQ(slices, (std::vector<std::pair<long, long>>{{0, 1000}}));
}

// A job takes only the processors its work repays: one per unit at most, and one per
// kMpMinJobBytes when the bytes of a unit are given; below two it runs in the caller alone.
TEST(IpSplit, SmallJobsTakeOnlyTheProcessorsTheyRepay) {
    SplitProcs pool(8);
    if (IpSplitProcs() < 8) GTEST_SKIP() << "needs an eight-processor pool";
    struct Case {
        long units, unitBytes;
        int procs; // processors of the job; 1: no job, the caller alone
    } cases[] = {
        {1, 0, 1},
        {3, 0, 3},
        {5000, 0, 8},
        {1000, 9, 1},          // 9 KB
        {3 * 65536 / 9, 9, 2}, // just under three portions
        {720L * 576, 9, 8},    // a PAL frame
        {576, 720 * 9, 8},     // its rows
        {20, 720 * 9, 1},      // twenty of them: 127 KB
        {40, 720 * 9, 3},      // forty
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.units << " units of " << c.unitBytes << " bytes");
        std::atomic<int> jobProcs{-1}, outside{0};
        std::atomic<long> covered{0};
        IpSplit(
            c.units, true,
            [&](long, long count) {
                if (MpForkMyId() < 0)
                    outside++;
                else
                    jobProcs = MpForkJobProcs();
                covered += count;
            },
            8, false, c.unitBytes);
        EXPECT_EQ(covered.load(), c.units);
        if (c.procs == 1) {
            EXPECT_EQ(outside.load(), 1);
        } else {
            EXPECT_EQ(outside.load(), 0);
            EXPECT_EQ(jobProcs.load(), c.procs);
        }
    }
}

} // namespace
