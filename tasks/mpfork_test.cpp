// The processor pool: splits, job forms, spans, errors handed back to the job's owner.
#include "tasks/mpfork.h"

#include "base/error.h"
#include "tasks/mptest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

// One processor's range of units. The equality operator lets a whole vector of shares be compared
// with the expected one.
struct Share {
    int offset, count;
    bool operator==(const Share& o) const { return offset == o.offset && count == o.count; }
};

// Filled in by TakeShare, so the test must size the vector to the pool and point covered at a live
// unit vector before each job. Each processor writes only its own element, which needs no lock.
std::vector<Share> shares;
std::vector<std::atomic<int>>* covered;

// Records the calling processor's share and adds tag to every unit in it. The units are atomic, so
// two overlapping shares show up as a count of 2 instead of a data race.
void TakeShare(int tag) {
    int offset, count;
    MpForkInfo(&offset, &count);
    shares[MpForkMyId()] = {offset, count};
    for (int u = offset; u < offset + count; ++u)
        (*covered)[u] += tag;
}

// Each processor gets total / processors units, rounded down, and the last one takes what is left.
// 10 units over 4 give 2, 2, 2 and 10 - 6 = 4; 3 units over 4 leave the first three with nothing.
TEST(MpForkVar, SplitsUnitsWithTheRemainderOnTheLastProcessor) {
    struct Case {
        int processors, total;
        std::vector<Share> expected;
    } cases[] = {
        {4, 10, {{0, 2}, {2, 2}, {4, 2}, {6, 4}}},
        {4, 3, {{0, 0}, {0, 0}, {0, 0}, {0, 3}}},
        {3, 1556, {{0, 518}, {518, 518}, {1036, 520}}},
        {2, 0, {{0, 0}, {0, 0}}},
        {1, 7, {{0, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.total << " units over " << c.processors);
        MpSession session(c.processors);
        ASSERT_EQ(MpForkNumProcs(), c.processors);
        std::vector<std::atomic<int>> units(c.total);
        covered = &units;
        // No real share has a negative offset or count, so a processor whose call never ran stays
        // visible as {-1, -1}.
        shares.assign(c.processors, {-1, -1});
        MpForkVar(TakeShare, c.total, 1);
        EXPECT_EQ(shares, c.expected);
        for (int u = 0; u < c.total; ++u)
            ASSERT_EQ(units[u].load(), 1) << "unit " << u;
    }
}

TEST(MpForkVar, FrameSplitsFollowTheirTotalsNotAStaleFrameSize) {
    MpSession session(4);
    MpForkInit(720 * 576);
    // The first two totals are those MpForkInit prepares; 640 * 480 and 10 are not. The full frame
    // comes back after an unprepared total, to show that one split does not leak into the next.
    for (int total : {720 * 576, 720 * 576 / 4, 640 * 480, 720 * 576, 10}) {
        SCOPED_TRACE(total);
        std::vector<std::atomic<int>> units(total);
        covered = &units;
        shares.assign(4, {-1, -1});
        MpForkVar(TakeShare, total, 1);
        int sum = 0;
        for (const Share& s : shares)
            sum += s.count;
        EXPECT_EQ(sum, total);
        for (int u = 0; u < total; ++u)
            ASSERT_EQ(units[u].load(), 1) << "unit " << u;
    }
}

// A row kernel over a 2048x1556 16-bit frame: a gain with rounding, clamping and a dither by
// position, so that a row done twice, skipped or done with the wrong row number shows.
constexpr int kWidth = 2048, kHeight = 1556;

// Processes the calling processor's rows. A sample of 1000 at x = 1, y = 2 with gain 1.37 becomes
// 1370 + 3, since 1 ^ 2 is 3, and is stored as 1373.
void GainRows(const uint16_t* in, uint16_t* out, int width, float gain) {
    int first, rows;
    MpForkInfo(&first, &rows);
    for (int y = first; y < first + rows; ++y) {
        const uint16_t* s = in + size_t(y) * width;
        uint16_t* d = out + size_t(y) * width;
        for (int x = 0; x < width; ++x) {
            float v = s[x] * gain + float((x ^ y) & 3);
            // The clamp comes before the conversion because turning a float beyond the range of
            // uint16_t into one is undefined. Adding 0.5 makes the truncation round to nearest.
            d[x] = v > 65535.f ? 65535 : uint16_t(v + 0.5f);
        }
    }
}

// Starts from the same seed at every call, so the outputs of different pool sizes can be compared
// byte for byte.
std::vector<uint16_t> RunKernel(int processors) {
    std::vector<uint16_t> in(size_t(kWidth) * kHeight), out(in.size(), 0xdead);
    uint32_t seed = 12345;
    // Takes the upper 16 bits of each step because the low bits of such a generator repeat after
    // short periods. The unsigned arithmetic wraps by definition.
    for (uint16_t& p : in)
        p = uint16_t((seed = seed * 1664525u + 1013904223u) >> 16);
    MpSession session(processors);
    MpForkInit(kWidth * kHeight);
    MpForkVar(GainRows, kHeight, in.data(), out.data(), kWidth, 1.37f);
    return out;
}

TEST(MpForkVar, RowKernelGivesTheSameBytesOnOneTwoAndAllProcessors) {
    std::vector<uint16_t> one = RunKernel(1);
    EXPECT_EQ(RunKernel(2), one);
    EXPECT_EQ(RunKernel(0), one);
    // Equal outputs alone would also come from kernels that wrote nothing, so the first and last
    // samples must differ from the fill value.
    EXPECT_NE(one[0], 0xdead);
    EXPECT_NE(one.back(), 0xdead);
}

TEST(MpFork, ForkAllRunsOnEveryProcessorAndHandsEachNumberOut) {
    MpSession session(4);
    std::vector<std::atomic<int>> ran(4), taken(1000);
    EXPECT_EQ(MpForkMyId(), -1);
    mpForkAll([&] {
        ran[MpForkMyId()]++;
        // The bound is tested before the number is used as an index. Each processor leaves on its
        // first number of 1000 or more, so the counter runs somewhat past the end.
        for (int r; (r = MpForkNext()) < 1000;)
            taken[r]++;
    });
    EXPECT_EQ(MpForkMyId(), -1);
    for (auto& r : ran)
        EXPECT_EQ(r.load(), 1);
    for (auto& t : taken)
        ASSERT_EQ(t.load(), 1);
}

// With four processors, piece i goes to slot 4 - i - 1, so piece 0 runs as processor 3. Piece 3
// reaches slot 0, which starts the workers, runs in the caller and waits for them.
TEST(MpFork, PiecesGoFromTheHighestProcessorDownAndTheCallerRunsTheLast) {
    MpSession session(4);
    std::vector<int> ranOn(4, -9);
    {
        MpFork job;
        for (int i = 0; i < job.size(); ++i)
            job.piece([&ranOn, i] { ranOn[i] = MpForkMyId(); });
    }
    EXPECT_EQ(ranOn, (std::vector<int>{3, 2, 1, 0}));

    // Fewer pieces than processors: the job runs when the scope closes.
    std::atomic<int> done{0};
    {
        // Two pieces fill slots 3 and 2 only. Slot 0 is what triggers the start, so nothing has
        // run until the scope closes.
        MpFork job;
        job.piece([&] { done++; });
        job.piece([&] { done++; });
        EXPECT_EQ(done.load(), 0);
    }
    EXPECT_EQ(done.load(), 2);

    // No piece at all: nothing runs, and the pool is free for the next job.
    { MpFork job; }
    mpForkAll([&] { done++; });
    EXPECT_EQ(done.load(), 6);
}

TEST(MpFork, SyncSeparatesThePhasesOfAJob) {
    MpSession session(4);
    std::vector<int> first(4, 0), second(4, 0);
    mpForkAll([&] {
        int me = MpForkMyId();
        first[me] = me + 1;
        // Every element of first must be written before any processor sums them. With the wait,
        // each sum is 1 + 2 + 3 + 4 = 10; without it, a processor could read another's element
        // while it is still being written.
        MpSync();
        int sum = 0;
        for (int v : first)
            sum += v;
        second[me] = sum;
    });
    EXPECT_EQ(second, (std::vector<int>{10, 10, 10, 10}));
}

TEST(MpFork, OneProcessorRunsEverythingInTheCaller) {
    MpSession session(1);
    const auto caller = std::this_thread::get_id();
    int calls = 0;
    mpForkAll([&] {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        EXPECT_EQ(MpForkMyId(), 0);
        ++calls;
    });
    // In a job of size 1 each piece runs at once inside piece(), so the count is complete while
    // the job is still open.
    MpFork job;
    job.piece([&] { ++calls; });
    job.piece([&] { ++calls; });
    EXPECT_EQ(calls, 3);
}

// There is no session here, so the caller is the only processor and its share is all 99 units.
TEST(MpFork, WorksBeforeThePoolIsStarted) {
    int offset = -1, count = -1;
    MpForkVar([&] { MpForkInfo(&offset, &count); }, 99);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(count, 99);
}

TEST(MpFork, AnErrorOnAWorkerIsRaisedInTheCallerAfterEveryProcessorFinished) {
    MpSession session(4);
    std::atomic<int> finished{0};
    try {
        mpForkAll([&] {
            if (MpForkMyId() == 2) throw ErrorJump{42};
            // Processor 2 throws at once while the others are still asleep. Finding all three
            // finished in the handler shows that the caller waited before the error was raised
            // again.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            finished++;
        });
        FAIL() << "the worker's error was lost";
    } catch (const ErrorJump& e) {
        EXPECT_EQ(e.number, 42);
        EXPECT_EQ(finished.load(), 3);
    }
    EXPECT_EQ(MpForkMyId(), -1);
    // The pool goes on.
    mpForkAll([&] { finished++; });
    EXPECT_EQ(finished.load(), 7);

    // An error in the caller's own share waits for the workers too.
    try {
        mpForkAll([&] {
            // Throwing from the caller's own call skips the stop() in everywhere, so it is the
            // closing of the job during unwinding that waits for the workers.
            if (MpForkMyId() == 0) throw ErrorJump{7};
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            finished++;
        });
    } catch (const ErrorJump& e) {
        EXPECT_EQ(e.number, 7);
    }
    // 7 from before plus the three workers that did not throw.
    EXPECT_EQ(finished.load(), 10);
}

TEST(MpFork, JobsFromSeveralThreadsRunOneAtATime) {
    MpSession session(4);
    std::atomic<int> overlaps{0}, inside{0};
    auto client = [&] {
        for (int i = 0; i < 200; ++i) {
            mpForkAll([&] {
                // Only processor 0 counts, so each job adds one. fetch_add returns the value
                // before the addition, and anything but 0 means another job is still between its
                // increment and its decrement.
                if (MpForkMyId() == 0 && inside.fetch_add(1) != 0) overlaps++;
                MpSync();
                if (MpForkMyId() == 0) inside--;
            });
        }
    };
    std::thread a(client), b(client);
    client();
    a.join();
    b.join();
    EXPECT_EQ(overlaps.load(), 0);
}

// A job of fewer processors than the pool runs on those alone, each call once as its processor;
// MpSync counts only them.
TEST(MpFork, AJobOfSomeProcessorsRunsEachOfTheirCallsOnce) {
    MpSession session(4);
    for (int procs : {1, 2, 3, 4, 9}) {
        SCOPED_TRACE(procs);
        // Asking for 9 processors yields the pool's 4, so the expected size is capped the same
        // way.
        const int n = std::min(procs, 4);
        std::vector<std::atomic<int>> ran(4);
        std::atomic<int> sized{0}, afterSync{0};
        mpForkSome(procs, [&] {
            ran[MpForkMyId()]++;
            if (MpForkJobProcs() == n) sized++;
            MpSync();
            afterSync++;
        });
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(ran[i].load(), i < n ? 1 : 0) << "processor " << i;
        EXPECT_EQ(sized.load(), n);
        EXPECT_EQ(afterSync.load(), n);
    }
    EXPECT_EQ(MpForkJobProcs(), 4); // outside a job: the pool
}

// Whoever runs a call (its worker, or the caller when the worker is slow to wake), it runs
// once per job, as its processor, and every job finishes: many short jobs back to back, where
// the caller takes some calls back and late workers find theirs gone.
TEST(MpFork, EveryCallRunsOnceAsItsProcessorWhoeverRunsIt) {
    MpSession session(4);
    std::vector<std::atomic<int>> ran(4);
    std::atomic<int> wrong{0};
    for (int job = 0; job < 2000; ++job) {
        mpForkAll([&] {
            const int me = MpForkMyId();
            // Checked before me is used as an index; a wrong number is counted instead of writing
            // outside the vector.
            if (me < 0 || me >= 4) {
                wrong++;
                return;
            }
            ran[me]++;
        });
        // The counts add up over the jobs, so after job 0 each is 1 and after job 1 each is 2. A
        // call that is lost or run twice fails in the very job where it happens.
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(ran[i].load(), job + 1) << "processor " << i << " in job " << job;
    }
    EXPECT_EQ(wrong.load(), 0);
}

TEST(MpFork, ProcessorsForAJobFollowItsUnitsAndBytes) {
    MpSession session(8);
    // Some expected values reach the cap of eight, which a smaller pool could not give.
    if (MpForkNumProcs() < 8) GTEST_SKIP() << "needs an eight-processor pool";
    struct Case {
        long units, unitBytes;
        int procs;
    } cases[] = {
        {0, 0, 1},
        {1, 0, 1},
        {5, 0, 5},
        {100, 0, 8},
        {100, 100, 1},
        {2 * kMpMinJobBytes, 1, 2},
        {100 * kMpMinJobBytes, 1, 8},
        {7, kMpMinJobBytes, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MpForkProcsFor(c.units, c.unitBytes), c.procs)
            << c.units << " units of " << c.unitBytes << " bytes";
}

// Spans.
int frameW = 100, frameH = 50;
void FrameSize(int* w, int* h) {
    *w = frameW, *h = frameH;
}

// Since x1 and y1 are exclusive, they clamp to the frame size itself, 100 and 50, not to one less.
TEST(MpSpan, CropIsOrderedAndClampedToTheFrame) {
    MpSetFrameSizeFunction(FrameSize);
    struct Case {
        int x0, y0, x1, y1;
        int ex0, ey0, ex1, ey1;
    } cases[] = {
        {10, 5, 30, 25, 10, 5, 30, 25},
        {30, 25, 10, 5, 10, 5, 30, 25},     // swapped corners
        {-10, -4, 500, 300, 0, 0, 100, 50}, // clamped
        {0, 0, 20000, 20000, 0, 0, 100, 50},
    };
    for (const Case& c : cases) {
        MpSpanSetCrop(c.x0, c.y0, c.x1, c.y1);
        int x0, y0, x1, y1;
        MpSpanGetCrop(&x0, &y0, &x1, &y1);
        EXPECT_EQ(x0, c.ex0);
        EXPECT_EQ(y0, c.ey0);
        EXPECT_EQ(x1, c.ex1);
        EXPECT_EQ(y1, c.ey1);
    }
}

TEST(MpSpan, EveryRowOfTheCropIsTakenOncePerJob) {
    MpSession session(4);
    MpSetFrameSizeFunction(FrameSize);
    // Without box mode the crop set next would be ignored and the whole frame handed out.
    MpSpanSetBox(1);
    MpSpanSetCrop(7, 3, 40, 45);
    // The second job must be given all the rows again, which shows that the hand-out starts afresh
    // with each job.
    for (int job = 0; job < 2; ++job) {
        std::vector<std::atomic<int>> rows(frameH);
        std::atomic<int> badWidth{0}, badX{0};
        mpForkAll([&] {
            // MpSpanInfo describes the row this processor took last, so a successful MpSpanNext
            // has to come first. The crop is 40 - 7 = 33 wide and covers rows 3 to 44.
            while (MpSpanNext()) {
                int w, x, y;
                MpSpanInfo(&w, &x, &y);
                if (w != 33) badWidth++;
                if (x != 7) badX++;
                rows[y]++;
            }
        });
        for (int y = 0; y < frameH; ++y)
            EXPECT_EQ(rows[y].load(), y >= 3 && y < 45 ? 1 : 0) << y;
        EXPECT_EQ(badWidth.load(), 0);
        EXPECT_EQ(badX.load(), 0);
    }
    // A crop entirely outside the frame gives nothing in box mode.
    MpSpanSetCrop(200, 0, 300, 10);
    std::atomic<int> taken{0};
    mpForkAll([&] { taken += MpSpanNext(); });
    EXPECT_EQ(taken.load(), 0);
    // Box mode off: the whole frame.
    MpSpanSetBox(0);
    mpForkAll([&] {
        while (MpSpanNext())
            taken++;
    });
    EXPECT_EQ(taken.load(), frameH);
}

} // namespace

namespace {

TEST(MpFork, AJobIfFreeRunsOnThePoolOrNotAtAllWhileAnotherThreadHoldsIt) {
    MpSession session(4);
    std::atomic<int> ran{0};
    EXPECT_TRUE(mpForkAllIfFree([&] { ran++; }));
    EXPECT_EQ(ran.load(), MpForkNumProcs());

    // Another thread's job holds the pool: the try gives up at once, without running anything.
    std::atomic<bool> holding{false}, release{false};
    std::thread owner([&] {
        mpForkAll([&] {
            // The workers' calls return at once; processor 0's call alone keeps the job open, and
            // with it the pool, until release is set.
            if (MpForkMyId() != 0) return;
            holding = true;
            while (!release)
                std::this_thread::yield();
        });
    });
    // Trying before the owner's job is running could find the pool free and make the refusal below
    // fail by chance.
    while (!holding)
        std::this_thread::yield();
    ran = 0;
    EXPECT_FALSE(mpForkAllIfFree([&] { ran++; }));
    EXPECT_EQ(ran.load(), 0);
    release = true;
    // The join guarantees that the owner's job has closed and given the pool back; right after
    // release is set, the pool might still be held.
    owner.join();
    EXPECT_TRUE(mpForkAllIfFree([&] { ran++; }));
}

} // namespace
