// Interval timers, the counter engines and profilers.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "foundation/KqHwCounterEng.h"
#include "foundation/KqIntervalTimer.h"

namespace {

// Pins the exact layout, including the unused minimum, which prints as the huge starting value
// because no cycle has replaced it.
TEST(KqProfilerTest, NewProfilerTable) {
    KqTodProfiler p("idle");
    std::ostringstream out;
    out << p;
    EXPECT_EQ(out.str(), "Profiler idle:\n"
                         "        Nb of cycles:   0\n"
                         "        Total time:     0\n"
                         "        Average time:   0\n"
                         "        Minimum time:   1.79769e+308\n"
                         "        Maximum time:   0\n"
                         "        Standard dev:   0\n"
                         "\n");
    // The stream's own fill must be back after the output.
    EXPECT_EQ(out.fill(), ' ');
}

TEST(KqProfilerTest, CycleStatistics) {
    KqTodProfiler p("work");
    // Two pieces of half a second make up one cycle of 1.0, just as two start and stop pairs
    // would.
    p.addTime(0.5);
    p.addTime(0.5);
    EXPECT_DOUBLE_EQ(p.currentCycleTime(), 1.0);
    p.endCycle();
    EXPECT_EQ(p.currentCycleTime(), 0.0);
    EXPECT_EQ(p.cycles(), 1);
    p.reset();
    p.addTime(1.0);
    p.endCycle();
    p.addTime(3.0);
    p.endCycle();
    EXPECT_EQ(p.cycles(), 2);
    EXPECT_DOUBLE_EQ(p.totalTime(), 4.0);
    EXPECT_DOUBLE_EQ(p.averageTime(), 2.0);
    EXPECT_DOUBLE_EQ(p.minTime(), 1.0);
    EXPECT_DOUBLE_EQ(p.maxTime(), 3.0);
    // Cycles of 1 and 3 have a variance of (10 - 16 / 2) / 1 = 2.
    EXPECT_NEAR(p.standardDeviation(), std::sqrt(2.0), 1e-12);
    p.reset();
    // Reset clears the numbers but keeps the name.
    EXPECT_STREQ(p.name(), "work");
    EXPECT_EQ(p.cycles(), 0);
}

TEST(KqTimerTest, TimeOfDayInterval) {
    KqTodIntervalTimer t("tod");
    // The stop has fewer microseconds than the start, so the result needs the borrow: 1 - 0.8 =
    // 0.2.
    t.setTimes(10, 900000, 11, 100000);
    EXPECT_NEAR(t.timeInterval(), 0.2, 1e-9);
    std::ostringstream out;
    out << t;
    EXPECT_EQ(out.str(), "Timer tod: Interval=0.2");
}

// Stands in for the hardware, so a test decides what the engines read.
uint64_t fakeCounter = 0;
uint64_t ReadFake() {
    return fakeCounter;
}

TEST(KqTimerTest, ThirtyTwoBitEngineAbsorbsOneWrap) {
    KqHwCounter32 e(1.0, &ReadFake);
    fakeCounter = 0xFFFFFFFFull - 255; // 256 ticks below the wrap
    uint64_t start = e.getStamp();
    // Past the 32-bit limit: the engine keeps the low half, 256.
    fakeCounter = 0x100000000ull + 256;
    uint64_t stop = e.getStamp();
    EXPECT_EQ(stop, 256u);
    // 256 ticks up to the wrap and 256 after it make 512, at a period of 1 second each.
    EXPECT_DOUBLE_EQ(e.getSeconds(start, stop), 512.0);
    KqHwCounter64 e64(1e-9, &ReadFake);
    EXPECT_DOUBLE_EQ(e64.getSeconds(1000, 3000), 2e-6);
    KqHwCounterUninit none;
    EXPECT_EQ(none.getStamp(), 0u);
    EXPECT_EQ(none.getSeconds(1, 2), 0.0);
}

TEST(KqTimerTest, HardwareTimerMeasuresForward) {
    // The engine was chosen before main, by the static allocator.
    ASSERT_NE(KqHwCounter::engine(), nullptr);
    KqHwProfiler* p = createHwProfiler("spin");
    startHwProfiler(p);
    // Volatile keeps the compiler from removing the loop, which must take measurable time.
    volatile double x = 0;
    for (int i = 0; i < 200000; ++i)
        x = x + i;
    stopHwProfiler(p);
    endCycleHwProfiler(p);
    // Needs a machine with a readable counter, since the all-zero engine would give 0.
    EXPECT_GT(p->totalTime(), 0.0);
    EXPECT_LT(p->totalTime(), 5.0);
    destroyHwProfiler(p);
    // Destroying null must do nothing.
    destroyHwProfiler(nullptr);
    KqTodIntervalTimer* t = createTodITimer("t");
    startTodITimer(t);
    EXPECT_GE(sinceStartTodITimer(t), 0.0);
    destroyTodITimer(t);
}

} // namespace
