// The video engine's concurrency parts: the ring's spans and refusals, the simple locks' resets,
// the stream-state transitions, the report lines and their abort switch, and IO threads that
// start, finish and are destroyed while they wait.
#include "tasks/mptest.h"
#include "video/enginelock.h"
#include "video/enginereport.h"
#include "video/enginering.h"
#include "video/enginestream.h"
#include "video/enginetesthandlers.h"
#include "video/enginethread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <glob.h>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Drives the engine's concurrency classes directly and checks them mostly by return code. A ring
// query answers 0 with spans, 1 when there is nothing to offer at the moment, 2 after the end and
// -1 when refused. The ring is tested in one thread first, then with threads that wait on it;
// locks, stream states and report lines follow on their own, and the thread tests join rings,
// sources, sinks and stream states into running pipelines. Rings, sources and sinks are declared
// before the workers that use them, so they outlive them. SlotOf turns a span pointer into a slot
// index: with 16-byte slots, a pointer 48 bytes in is slot 3, and null is -1.
int SlotOf(Ring& ring, void* p) {
    return p ? static_cast<int>((static_cast<char*>(p) - ring.slots()) / ring.slotSize()) : -1;
}

// One step on a ring of 4 slots, and what it answers: the result code and, for queries, the
// spans as (count, first slot) pairs.
struct RingStep {
    const char* op; // "valid", "free", "qfree", "qvalid", "end"
    int n;
    int rc;
    // The defaults describe an absent span: no slots and a null pointer, which SlotOf reports as
    // -1. A row that names one span therefore also checks that the second is empty.
    int n1 = 0, at1 = -1, n2 = 0, at2 = -1;
};

TEST(EngineRing, QueriesAndCommitsOnARingOfFour) {
    // The steps of a run build on each other. In {"qfree", 0, 0, 1, 3, 2, 0} the result is 0, the
    // first span is one slot at slot 3 and the second is two slots from slot 0.
    const std::vector<std::vector<RingStep>> runs = {
        // A new ring: all four slots free as one span, nothing valid.
        {{"qfree", 0, 0, 4, 0}, {"qvalid", 0, 1}},
        // Three valid, two freed: the free slots wrap, one at slot 3 and two from slot 0.
        {{"valid", 3, 0}, {"free", 2, 0}, {"qfree", 0, 0, 1, 3, 2, 0}, {"qvalid", 0, 0, 1, 2}},
        // Wrapping the valid side as well.
        {{"valid", 3, 0},
         {"free", 3, 0},
         {"valid", 3, 0},
         {"qvalid", 0, 0, 1, 3, 2, 0},
         {"qfree", 0, 0, 1, 2}},
        // A full ring has no free slot; the whole ring is valid from the read cursor.
        {{"valid", 4, 0}, {"qfree", 0, 1}, {"qvalid", 0, 0, 4, 0}},
        // Over-commits are refused.
        {{"valid", 5, -1}, {"qfree", 0, 0, 4, 0}, {"free", 1, -1}, {"qvalid", 0, 1}},
        // The end with two valid slots: the producer stops at once, the consumer drains first.
        {{"valid", 2, 0},
         {"end", 0, 0},
         {"qfree", 0, 2},
         {"qvalid", 0, 0, 2, 0},
         {"free", 2, 0},
         {"qvalid", 0, 2}},
    };
    for (size_t r = 0; r < runs.size(); ++r) {
        // A new ring for each run puts both cursors back at slot 0, on which the expected slot
        // numbers depend.
        Ring ring(16, 4);
        for (size_t i = 0; i < runs[r].size(); ++i) {
            const RingStep& s = runs[r][i];
            SCOPED_TRACE("run " + std::to_string(r) + " step " + std::to_string(i) + " " + s.op);
            std::string op = s.op;
            RingQueryResultStruct q;
            // Any op outside the four names compared here falls through to no_new_data, so a
            // misspelt op in the table would end the ring.
            int rc = op == "valid"    ? ring.valid(s.n)
                     : op == "free"   ? ring.free(s.n)
                     : op == "qfree"  ? ring.query_free(&q)
                     : op == "qvalid" ? ring.query_valid(&q)
                                      : ring.no_new_data();
            EXPECT_EQ(rc, s.rc);
            // Spans are compared only after a query that answered 0. Commits never fill q, and
            // rows for the answers 1 and 2 list no spans.
            if (op[0] == 'q' && rc == 0) {
                EXPECT_EQ(q.nSlots1, s.n1);
                EXPECT_EQ(SlotOf(ring, q.slots1), s.at1);
                EXPECT_EQ(q.nSlots2, s.n2);
                EXPECT_EQ(SlotOf(ring, q.slots2), s.at2);
            }
        }
    }
}

TEST(EngineRing, RefusedCommitsChangeNothingAndNullResultsAreRefused) {
    Ring ring(8, 4);
    // Three valid slots out of four put both refused calls exactly one past the limit: valid(2)
    // finds one free slot, and free(4) finds three valid ones.
    ASSERT_EQ(ring.valid(3), 0);
    Ring::Counts before = ring.counts();
    EXPECT_EQ(ring.valid(2), -1);
    EXPECT_EQ(ring.free(4), -1);
    Ring::Counts after = ring.counts();
    EXPECT_EQ(after.nValid, before.nValid);
    EXPECT_EQ(after.validEnd, before.validEnd);
    EXPECT_EQ(after.writeIndex, before.writeIndex);
    EXPECT_EQ(after.freeEnd, before.freeEnd);
    EXPECT_EQ(ring.query_valid(nullptr), -1);
    EXPECT_EQ(ring.query_free(nullptr), -1);
}

TEST(EngineRing, PendingSlotsAreNotOfferedAgain) {
    Ring ring(8, 4);
    RingQueryResultStruct q;
    // Pending slots are handed out but not yet committed. After three of four, the next free query
    // begins at slot 3 with a single slot; after the fourth it answers 1.
    ring.valid_pending(3);
    ASSERT_EQ(ring.query_free(&q), 0);
    EXPECT_EQ(q.nSlots1, 1);
    EXPECT_EQ(SlotOf(ring, q.slots1), 3);
    ring.valid_pending(1);
    EXPECT_EQ(ring.query_free(&q), 1);
    // Committing all four settles what was pending on the write side and makes the slots readable.
    // The read side then goes through the same two steps, so both pending counts end at 0.
    ASSERT_EQ(ring.valid(4), 0);
    ring.free_pending(4);
    EXPECT_EQ(ring.query_valid(&q), 1);
    ASSERT_EQ(ring.free(4), 0);
    Ring::Counts c = ring.counts();
    EXPECT_EQ(c.nReadPending, 0);
    EXPECT_EQ(c.nWritePending, 0);
}

TEST(EngineRing, BadParametersMakeAnUnusableRingWithOneReportEach) {
    // The capture has to start before the ring is built, because the constructor itself prints the
    // reports.
    testing::internal::CaptureStdout();
    Ring ring(0, -1);
    std::string out = testing::internal::GetCapturedStdout();
    RingQueryResultStruct q;
    EXPECT_EQ(ring.query_free(&q), -1);
    EXPECT_EQ(ring.valid(1), -1);
    size_t first = out.find("problem:  bad parameter\n");
    // This must stop the test when nothing was found: npos + 1 wraps to 0, and the second search
    // would start again from the beginning.
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_NE(out.find("problem:  bad parameter\n", first + 1), std::string::npos) << out;
}

TEST(EngineRing, GivenSlotMemoryIsUsedAndNotOwned) {
    std::vector<char> memory(3 * 10);
    {
        // The inner block ends the ring's life while the vector still holds the memory. A ring
        // that freed it would make the write below touch released memory and the vector free it a
        // second time.
        Ring ring(10, 3, memory.data());
        RingQueryResultStruct q;
        ASSERT_EQ(ring.query_free(&q), 0);
        EXPECT_EQ(q.slots1, memory.data());
    }
    memory[0] = 1; // still ours
}

// Waits until `done` or a generous limit; a thread that never gets there is a lost wake-up.
template <class F>
bool Within(F done) {
    // A steady clock keeps the limit independent of changes to the system time.
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(EngineRing, WaitersAreReleasedByCommitsAndByTheEnd) {
    Ring ring(8, 1);
    RingQueryResultStruct q;
    std::atomic<int> consumerGot{-9};
    ASSERT_EQ(ring.query_valid(&q), 1);
    // The consumer may reach wait_valid before or after the commit below, and must return either
    // way. It writes the shared q, so this thread leaves q alone until the join.
    std::thread consumer([&] {
        ring.wait_valid();
        consumerGot = ring.query_valid(&q);
    });
    ASSERT_EQ(ring.valid(1), 0);
    consumer.join();
    EXPECT_EQ(consumerGot.load(), 0);

    // Both sides waiting: the ring is full for the producer and drained for the consumer.
    ASSERT_EQ(ring.free(1), 0);
    ASSERT_EQ(ring.valid(1), 0);
    // Marking the only valid slot as pending hides it from query_valid while it still fills the
    // ring. Both queries now answer 1, so both sides wait at once.
    ring.free_pending(1);
    std::atomic<int> waiting{0};
    std::thread producer([&] {
        RingQueryResultStruct p;
        // The query is repeated after each wake-up, and only an answer other than 1, such as the
        // end, leaves the loop.
        while (ring.query_free(&p) == 1) {
            ++waiting;
            ring.wait_free();
        }
    });
    std::thread drained([&] {
        RingQueryResultStruct c;
        while (ring.query_valid(&c) == 1) {
            ++waiting;
            ring.wait_valid();
        }
    });
    // The counter rises just before each wait, so a thread may not be asleep yet when the end is
    // declared. The end has to release it in that case too.
    ASSERT_TRUE(Within([&] { return waiting.load() >= 2; }));
    ASSERT_EQ(ring.no_new_data(), 0);
    producer.join();
    drained.join();
}

// ---- Simple locks ----

TEST(EngineLock, ResetsReleaseWaitersAndRefuseToBlock) {
    SimpleLock* lock = new_simple_lock(0);
    std::thread a([&] { aquire_simple_lock(lock); });
    std::thread b([&] { aquire_simple_lock(lock); });
    // A negative count is the number of waiters: two acquires on a lock of 0 bring it to -2.
    // Without this wait the reset could run before both threads had registered.
    ASSERT_TRUE(Within([&] { return simple_lock_count(lock) == -2; }));
    EXPECT_EQ(simple_lock_reset(lock, 0), 0); // releases twice
    a.join();
    b.join();
    EXPECT_EQ(simple_lock_count(lock), 0);

    struct Case {
        int from, target, rc, after;
    };
    // Each case gives the starting count, the target, the result and the count afterwards. A
    // negative target is refused and leaves the count alone; 3 to 1 lowers it and 1 to 4 raises it
    // with nobody waiting.
    for (Case c : {Case{0, 0, 0, 0}, Case{0, -1, -1, 0}, Case{-0, -3, -1, 0}, Case{3, 1, 0, 1},
                   Case{1, 4, 0, 4}, Case{2, 0, 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.target));
        SimpleLock* l = new_simple_lock(c.from);
        EXPECT_EQ(simple_lock_reset(l, c.target), c.rc);
        EXPECT_EQ(simple_lock_count(l), c.after);
        del_simple_lock(l);
    }
    // Waking with nobody waiting releases nothing: the next acquire would block.
    EXPECT_EQ(simple_lock_wake(lock), 0);
    EXPECT_EQ(simple_lock_count(lock), 0);
    // The count alone would not show a stray post. A failing sem_trywait proves that the semaphore
    // itself holds none either.
    EXPECT_NE(sem_trywait(&lock->sema), 0);
    del_simple_lock(lock);
}

int ArenaFiles() {
    glob_t g{};
    // glob returns nonzero when nothing matches, which counts as no files here.
    int n = glob("/tmp/simple_lock_*", 0, nullptr, &g) == 0 ? static_cast<int>(g.gl_pathc) : 0;
    globfree(&g);
    return n;
}

TEST(EngineLock, CreatingAndDeletingEveryLockTwiceLeavesNothingBehind) {
    // Both figures are compared with their starting values, not with zero, so locks or files that
    // exist already do not disturb the test.
    const int filesBefore = ArenaFiles();
    const int liveBefore = simple_lock_live();
    for (int round = 0; round < 2; ++round) {
        std::vector<SimpleLock*> locks;
        for (int i = 0; i < 5; ++i)
            locks.push_back(new_simple_lock(i));
        locks.push_back(new_simple_mutex_lock());
        // Five counted locks and one mutex lock make six.
        EXPECT_EQ(simple_lock_live(), liveBefore + 6);
        // A mutex lock starts at 1, so the first acquire passes and the next one waits.
        EXPECT_EQ(simple_lock_count(locks.back()), 1);
        for (SimpleLock* l : locks)
            del_simple_lock(l);
        EXPECT_EQ(simple_lock_live(), liveBefore);
    }
    EXPECT_EQ(ArenaFiles(), filesBefore);
}

// ---- Stream states ----

TEST(EngineStream, TransitionTable) {
    // Indexed by the state value and used only in failure messages, so the order has to follow the
    // STREAM_ constants.
    const char* names[] = {"", "stopped", "started", "error", "end"};
    struct Case {
        // Transitions that bring a fresh state to the starting point of the case; each must
        // succeed, or the test stops there.
        std::vector<int (StreamState::*)()> before;
        int (StreamState::*op)();
        int rc, after;
    };
    using S = StreamState;
    // In these rows stop succeeds only from started, and start only from stopped. Error is
    // accepted even after the end, and once it is set only another error succeeds.
    const std::vector<Case> cases = {
        {{}, &S::start, 0, STREAM_STARTED},
        {{&S::start}, &S::start, -1, STREAM_STARTED},
        {{}, &S::stop, -1, STREAM_STOPPED},
        {{&S::start}, &S::stop, 0, STREAM_STOPPED},
        {{}, &S::end, 0, STREAM_END},
        {{&S::start}, &S::end, 0, STREAM_END},
        {{&S::end}, &S::end, -1, STREAM_END},
        {{&S::end}, &S::start, -1, STREAM_END},
        {{&S::error}, &S::end, -1, STREAM_ERROR},
        {{&S::error}, &S::start, -1, STREAM_ERROR},
        {{&S::error}, &S::stop, -1, STREAM_ERROR},
        {{&S::end}, &S::error, 0, STREAM_ERROR},
        {{&S::start}, &S::error, 0, STREAM_ERROR},
        {{&S::error}, &S::error, 0, STREAM_ERROR},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        StreamState s;
        EXPECT_EQ(s.queryState(), STREAM_STOPPED);
        for (auto f : cases[i].before)
            ASSERT_EQ((s.*f)(), 0);
        EXPECT_EQ((s.*cases[i].op)(), cases[i].rc);
        EXPECT_EQ(s.queryState(), cases[i].after) << names[s.queryState()];
    }
}

TEST(EngineStream, AWaitAfterAQueryReturnsForATransitionThatCameInBetween) {
    StreamState s;
    ASSERT_EQ(s.queryState(), STREAM_STOPPED);
    std::thread t([&] { s.start(); });
    // The join makes sure that the transition is complete before the wait begins, so a wait that
    // noticed only later transitions would hang here.
    t.join();
    s.wait(); // the start came after the query: this must not block
    EXPECT_EQ(s.queryState(), STREAM_STARTED);

    std::atomic<bool> woke{false};
    // Whether the waiter arrives before or after end(), the state has left started for good, so it
    // returns in both orders.
    std::thread waiter([&] {
        s.waitWhile(STREAM_STARTED);
        woke = true;
    });
    EXPECT_EQ(s.end(), 0);
    waiter.join();
    EXPECT_TRUE(woke.load());
    EXPECT_EQ(s.waitFinal(), STREAM_END);
}

// ---- Report lines ----

TEST(EngineReport, LinesNameTheLibraryTheFileAndTheLine) {
    // Cleared first, because a problem report with the switch set would abort the test process.
    libimpactSeriousErrorsAbort = 0;
    testing::internal::CaptureStdout();
    ImpactReport(ImpactReportKind::Problem, "/some/where/enginering.cpp", 12, "usinit failed (%s)",
                 "x");
    ImpactReport(ImpactReportKind::Error, "vlin.cpp", 7, "BlockWrite failed");
    ImpactReport(ImpactReportKind::Warning, "pipe.cpp", 99, "plock failed");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "(libimpact,enginering.cpp,12) problem:  usinit failed (x)\n"
              "(libimpact,vlin.cpp,7) error:  BlockWrite failed\n"
              "(libimpact,pipe.cpp,99) warning:  plock failed\n");
}

TEST(EngineReport, OnlyTheExactWordAbortMakesProblemsAbort) {
    struct Case {
        const char* value;
        int on;
    };
    // The value with a trailing space rules out a comparison by prefix, and the lower-case one a
    // comparison that ignores case.
    for (Case c : {Case{"ABORT", 1}, Case{"abort", 0}, Case{"ABORT ", 0}, Case{"", 0},
                   Case{nullptr, 0}, Case{"1", 0}}) {
        ImpactSetSeriousErrorsAbortFrom(c.value);
        EXPECT_EQ(libimpactSeriousErrorsAbort.load(), c.on) << (c.value ? c.value : "(null)");
    }
    // Left off, so that problems reported in later tests do not abort the run.
    libimpactSeriousErrorsAbort = 0;
}

TEST(EngineReportDeathTest, AProblemAbortsWhenTheSwitchIsSetAndAnErrorNever) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in a child process, so setting the switch there does not reach the other
    // tests. The text on stderr proves that the error and the warning returned; the death proves
    // that the problem did not.
    EXPECT_DEATH(
        {
            libimpactSeriousErrorsAbort = 1;
            ImpactReport(ImpactReportKind::Error, "a.cpp", 1, "not serious");
            ImpactReport(ImpactReportKind::Warning, "a.cpp", 2, "not serious");
            std::fputs("still here\n", stderr);
            IMPACT_PROBLEM("serious");
            std::fputs("not reached\n", stderr);
        },
        "still here");
}

// ---- IO threads ----

class EngineThread : public ::testing::Test {
protected:
    // As a fixture member the session exists before the test body starts and is destroyed after
    // the body's local threads.
    MpSession session{2};
};

TEST_F(EngineThread, StartedThreadsReadRunningUntilTheirLoopReturns) {
    struct Gate : IOThread {
        StreamState gate;
        // The shutdown belongs in this destructor: by the time the base destructor runs, gate is
        // already gone, and the thread may still be waiting on it.
        ~Gate() override { shutdown(); }
        int entryPoint() override {
            // Holds the thread inside its loop until the test opens the gate, so that RUNNING can
            // be observed without a race.
            gate.waitWhile(STREAM_STOPPED);
            return 7;
        }
    } t;
    EXPECT_EQ(t.queryStatus(), IOThread::CREATED);
    EXPECT_EQ(t.waitFinish(), 0); // never started: at once
    ASSERT_EQ(t.start(), 0);
    EXPECT_EQ(t.queryStatus(), IOThread::RUNNING);
    EXPECT_GT(t.queryPid(), 0);
    EXPECT_GT(t.queryCreatorPid(), 0);
    t.gate.start();
    t.waitFinish();
    EXPECT_EQ(t.queryStatus(), IOThread::FINISHED);
    EXPECT_EQ(t.queryExitStatus(), 7);
}

TEST_F(EngineThread, AnInputAndAnOutputThreadMoveEverySlotInOrder) {
    // Three slots for 5000 values make the ring wrap many times.
    Ring ring(sizeof(int), 3);
    CountingSource source(5000);
    CollectingSink sink;
    RingInputThread in(&ring, &source);
    RingOutputThread out(&ring, &sink);
    ASSERT_EQ(out.start(), 0);
    ASSERT_EQ(in.start(), 0);
    in.waitFinish();
    out.waitFinish();
    EXPECT_EQ(in.queryExitStatus(), 0);
    EXPECT_EQ(out.queryExitStatus(), 0);
    ASSERT_EQ(sink.got.size(), 5000u);
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(sink.got[i], i);
    EXPECT_EQ(sink.ended.load(), 1); // the end travelled down the ring
    // The source is not told of an end it brought about itself; compare the next test, where the
    // sink stops first and the source's count becomes 1.
    EXPECT_EQ(source.ended.load(), 0);
}

TEST_F(EngineThread, ASinkThatStopsEndsTheSourceThroughTheRing) {
    Ring ring(sizeof(int), 3);
    // Over a thousand million values, so in practice the sink's stop is what ends the source.
    CountingSource source(1 << 30);
    struct StopAfter : CollectingSink {
        int ready(Ring* ring, RingQueryResultStruct* r) override {
            // A result of -1 from ready ends the output loop, and the end then passes through the
            // ring to the input thread.
            if (got.size() >= 100) return -1;
            return CollectingSink::ready(ring, r);
        }
    } sink;
    RingInputThread in(&ring, &source);
    RingOutputThread out(&ring, &sink);
    ASSERT_EQ(in.start(), 0);
    ASSERT_EQ(out.start(), 0);
    out.waitFinish();
    in.waitFinish();
    EXPECT_EQ(source.ended.load(), 1);
    EXPECT_GE(sink.got.size(), 100u);
}

TEST_F(EngineThread, DestroyingAWaitingWorkerStopsItWithoutFreeingWhatItUses) {
    // One worker waits on its ring, the other in a stream state no ring can wake.
    Ring ring(sizeof(int), 2);
    CollectingSink sink;
    struct Blocked : IOThread {
        StreamState never;
        std::atomic<bool> inside{false};
        ~Blocked() override { shutdown(); }
        int entryPoint() override {
            inside = true;
            never.waitWhile(STREAM_STOPPED);
            return 0;
        }
    };
    auto out = std::make_unique<RingOutputThread>(&ring, &sink);
    auto blocked = std::make_unique<Blocked>();
    ASSERT_EQ(out->start(), 0);
    ASSERT_EQ(blocked->start(), 0);
    // Makes sure the second worker has entered its function, so the destruction below meets a
    // running thread and not one about to start.
    ASSERT_TRUE(Within([&] { return blocked->inside.load(); }));
    // The ids are read now because the worker objects no longer exist after the resets.
    const int pids[] = {out->queryPid(), blocked->queryPid()};
    out.reset();
    blocked.reset();
    EXPECT_TRUE(ring.counts().noNewData);
    for (int pid : pids) {
        std::string task = "/proc/self/task/" + std::to_string(pid);
        // Linux lists each live thread of the process under /proc/self/task, so a failing access
        // shows that the worker has really ended.
        EXPECT_NE(access(task.c_str(), F_OK), 0) << "worker " << pid << " still there";
    }
}

// A converter that copies one slot at a time into every output ring.
struct Copier : RingToRingIOHandler, RingToRingsIOHandler {
    std::atomic<int> ended{0};
    int ready(Ring* in, RingQueryResultStruct* ri, Ring* out, RingQueryResultStruct* ro) override {
        std::memcpy(ro->slots1, ri->slots1, in->slotSize());
        // The copy comes before this call, since a freed slot may be overwritten by the producer
        // at once.
        in->free(1);
        return out->valid(1);
    }
    int ready(Ring* in, RingQueryResultStruct* ri, Ring** outs, RingQueryResultStruct* ros,
              int n) override {
        for (int j = 0; j < n; ++j) {
            std::memcpy(ros[j].slots1, ri->slots1, in->slotSize());
            outs[j]->valid(1);
        }
        // Freed once, after the loop, because every output copies from the same input slot.
        return in->free(1);
    }
    void no_new_data() override { ++ended; }
};

TEST_F(EngineThread, ConvertingLoopsRunInTheCallerAndPassTheEndOn) {
    // The sizes differ on purpose of the checks: b holds a single slot, so the fan-out can move on
    // only as fast as that output is drained, while a has room for four.
    Ring raw(sizeof(int), 3), mid(sizeof(int), 2), a(sizeof(int), 4), b(sizeof(int), 1);
    CountingSource source(300);
    CollectingSink sa, sb, sm;
    Copier copier;
    RingInputThread in(&raw, &source);
    RingOutputThread outA(&a, &sa), outB(&b, &sb);
    Ring* outs[] = {&a, &b};
    RingToRingsIOThread fan(&raw, outs, 2, &copier);
    ASSERT_EQ(in.start(), 0);
    ASSERT_EQ(outA.start(), 0);
    ASSERT_EQ(outB.start(), 0);
    // A direct call runs the loop to its end here without creating a thread, which is why the
    // status below is still CREATED.
    EXPECT_EQ(fan.entryPoint(), 0); // in this thread
    EXPECT_EQ(fan.queryStatus(), IOThread::CREATED);
    // These waits return only because the loop passed the end of raw on to both outputs.
    outA.waitFinish();
    outB.waitFinish();
    ASSERT_EQ(sa.got.size(), 300u);
    ASSERT_EQ(sb.got, sa.got);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(sa.got[i], i);
    EXPECT_EQ(copier.ended.load(), 1);

    // One ring into another, the output's consumer stopping early ends the input's producer.
    Ring raw2(sizeof(int), 3);
    CountingSource endless(1 << 30);
    struct StopAt50 : CollectingSink {
        int ready(Ring* ring, RingQueryResultStruct* r) override {
            return got.size() >= 50 ? -1 : CollectingSink::ready(ring, r);
        }
    } early;
    RingInputThread in2(&raw2, &endless);
    RingOutputThread out2(&mid, &early);
    RingToRingIOThread conv(&raw2, &mid, &copier);
    ASSERT_EQ(in2.start(), 0);
    ASSERT_EQ(out2.start(), 0);
    // The stop travels backwards: early refuses after 50 values, mid ends, this loop returns, and
    // raw2 then ends its producer, which tells endless.
    EXPECT_EQ(conv.entryPoint(), 0);
    in2.waitFinish();
    EXPECT_EQ(endless.ended.load(), 1);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(early.got[i], i);
}

} // namespace
