// Stress runs of the engine's waits, meant for the thread-sanitizer build as well: a producer and
// a consumer thread move 100,000 slots through a ring of 3 while a third thread marks the end at a
// random moment, and two threads hand a stream state back and forth until a third one ends it. A
// lost wake-up leaves a thread waiting for ever, which the join limit turns into a failure.
#include "tasks/mptest.h"
#include "video/enginering.h"
#include "video/enginestream.h"
#include "video/enginetesthandlers.h"
#include "video/enginethread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr int kSlots = 100000;

struct Producer : RingIOHandler {
    std::atomic<int> committed{0};
    int markAt = -1; // the commit that wakes the thread waiting to mark the end
    std::atomic<int> ended{0};
    int ready(Ring* ring, RingQueryResultStruct* r) override {
        int next = committed.load();
        if (next == kSlots) return -1;
        int n = std::min(r->nSlots1, kSlots - next);
        for (int i = 0; i < n; ++i) {
            int v = next + i;
            std::memcpy(static_cast<char*>(r->slots1) + i * ring->slotSize(), &v, sizeof v);
        }
        if (ring->valid(n) != 0) return -1;
        committed = next + n;
        if (next < markAt && next + n >= markAt) committed.notify_all();
        return 0;
    }
    void no_new_data(Ring*) override { ++ended; }
};

using Consumer = CollectingSink;

// Until *count reaches at, asleep: a thread that spun here would take a processor from the
// threads it waits for, which a loaded two-processor machine cannot spare (the ring's rounds
// took 35 s there instead of one). The thread counting wakes it as it reaches at.
void SleepUntilReached(const std::atomic<int>& count, int at) {
    for (int seen = count.load(); seen < at; seen = count.load())
        count.wait(seen);
}

// Joins within a generous limit; false means a thread was left waiting.
bool Finishes(std::future<void>& f) {
    return f.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
}

TEST(EngineStress, ARingOfThreeMovesEverySlotOnceAndInOrderWhateverTheMomentOfTheEnd) {
    MpSession session(2);
    std::mt19937 random(12345);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        Ring ring(sizeof(int), 3);
        Producer producer;
        Consumer consumer;
        consumer.got.reserve(kSlots);
        // The last round lets the producer run out by itself.
        const int endAt = round == 3 ? -1 : static_cast<int>(random() % kSlots);
        producer.markAt = endAt;
        std::atomic<int> atMark{kSlots};
        auto run = std::async(std::launch::async, [&] {
            RingInputThread in(&ring, &producer);
            RingOutputThread out(&ring, &consumer);
            ASSERT_EQ(out.start(), 0);
            ASSERT_EQ(in.start(), 0);
            if (endAt >= 0) {
                std::thread marker([&] {
                    SleepUntilReached(producer.committed, endAt);
                    atMark = producer.committed.load();
                    ring.no_new_data();
                });
                marker.join();
            }
            in.waitFinish();
            out.waitFinish();
            EXPECT_EQ(in.queryExitStatus(), 0);
            EXPECT_EQ(out.queryExitStatus(), 0);
        });
        ASSERT_TRUE(Finishes(run)) << "a thread was left waiting";
        run.get();
        // Every slot committed before the mark arrives, once and in order; a commit the producer
        // was making while the mark came may arrive too, or be left in the ring.
        const int committed = producer.committed.load();
        const int got = static_cast<int>(consumer.got.size());
        EXPECT_GE(got, atMark.load());
        EXPECT_LE(got, committed);
        for (int i = 0; i < got; ++i)
            ASSERT_EQ(consumer.got[i], i);
        EXPECT_EQ(consumer.ended.load(), 1);
        if (endAt < 0) {
            EXPECT_EQ(got, kSlots);
        }
    }
}

// Every hand-off is a wake-up of a sleeping thread, which a loaded machine schedules late: the
// rounds hand over fewer times than the ring moves slots, still far more than a lost wake-up
// needs to show, so that a round ends well within the join limit on a starved machine.
constexpr int kHandOffs = 10000;

TEST(EngineStress, TwoThreadsHandAStreamStateBackAndForthUntilAThirdEndsIt) {
    std::mt19937 random(777);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        StreamState s;
        std::atomic<int> starts{0}, stops{0};
        const int endAt = round == 2 ? kHandOffs : static_cast<int>(random() % kHandOffs);
        auto run = std::async(std::launch::async, [&] {
            std::thread starter([&] {
                while (s.waitWhile(STREAM_STARTED) == STREAM_STOPPED) {
                    if (s.start() == 0) ++starts;
                }
            });
            std::thread stopper([&] {
                while (s.waitWhile(STREAM_STOPPED) == STREAM_STARTED) {
                    if (s.stop() == 0 && ++stops == endAt) stops.notify_all();
                }
            });
            std::thread ender([&] {
                SleepUntilReached(stops, endAt);
                s.end();
            });
            ender.join();
            starter.join();
            stopper.join();
        });
        ASSERT_TRUE(Finishes(run)) << "a thread was left waiting";
        run.get();
        EXPECT_EQ(s.queryState(), STREAM_END);
        EXPECT_GE(stops.load(), endAt);
        EXPECT_LE(starts.load() - stops.load(), 1);
        EXPECT_GE(starts.load() - stops.load(), 0);
    }
}

// The plain wait after a query: a thread that looks, finds the stream stopped and waits is woken
// by a start that may come at any moment after its look.
TEST(EngineStress, AWaitAfterALookIsNeverLeftBehind) {
    for (int round = 0; round < 2000; ++round) {
        StreamState s;
        std::atomic<bool> looked{false};
        std::thread waiter([&] {
            if (s.queryState() == STREAM_STOPPED) {
                looked = true;
                s.wait();
            }
        });
        while (!looked.load())
            std::this_thread::yield();
        s.start();
        waiter.join();
    }
}

} // namespace
