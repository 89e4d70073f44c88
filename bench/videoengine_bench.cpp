// The video engine's ring throughput. A producer thread copies a frame into each free slot of a
// ring of 3 and commits it; a consumer copies each valid slot out and frees it. The peer makes
// the same two copies a frame in one thread, without the ring: the ring's cost is what the
// hand-over adds, and two threads may even win by overlapping the copies.
// Every form stamps each frame's number into its slot after the copy in and reads it back
// after the copy out: frames that arrive out of order, twice or not at all are counted
// (counter frames_wrong), the check of the peer rows.
#include "video/enginering.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr int kFrameBytes = 720 * 576 * 2; // 829,440
constexpr int kFrames = 200;

// Frames handed over wrong, summed over every form and run.
std::atomic<long> WrongFrames{0};

void Stamp(char* slot, int frame) {
    std::memcpy(slot, &frame, sizeof frame);
}
void CheckStamp(const std::vector<char>& destination, int frame) {
    int got;
    std::memcpy(&got, destination.data(), sizeof got);
    if (got != frame) WrongFrames.fetch_add(1, std::memory_order_relaxed);
}

void ProduceAll(Ring& ring, const std::vector<char>& source, int frames) {
    RingQueryResultStruct r;
    for (int done = 0; done < frames;) {
        const int q = ring.query_free(&r);
        if (q == 1) {
            ring.wait_free();
            continue;
        }
        if (q != 0) return;
        std::memcpy(r.slots1, source.data(), kFrameBytes);
        Stamp(static_cast<char*>(r.slots1), done);
        ring.valid(1);
        ++done;
    }
    ring.no_new_data();
}

void ConsumeAll(Ring& ring, std::vector<char>& destination) {
    RingQueryResultStruct r;
    for (int frame = 0;; ++frame) {
        const int q = ring.query_valid(&r);
        if (q == 1) {
            ring.wait_valid();
            --frame;
            continue;
        }
        if (q != 0) {
            if (frame != kFrames) WrongFrames.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        std::memcpy(destination.data(), r.slots1, kFrameBytes);
        CheckStamp(destination, frame);
        ring.free(1);
    }
}

// The peer: each frame copied into one of three slots and out again, in this thread.
void TwoCopies(std::vector<char>& slots, const std::vector<char>& source,
               std::vector<char>& destination) {
    for (int i = 0; i < kFrames; ++i) {
        char* slot = slots.data() + size_t(i % 3) * kFrameBytes;
        std::memcpy(slot, source.data(), kFrameBytes);
        Stamp(slot, i);
        benchmark::ClobberMemory();
        std::memcpy(destination.data(), slot, kFrameBytes);
        CheckStamp(destination, i);
    }
}

void BM_RingBetweenTwoThreads(benchmark::State& state) {
    std::vector<char> source(kFrameBytes, 7), destination(kFrameBytes);
    for (auto _ : state) {
        Ring ring(kFrameBytes, 3);
        std::thread consumer([&] { ConsumeAll(ring, destination); });
        ProduceAll(ring, source, kFrames);
        consumer.join();
        benchmark::DoNotOptimize(destination.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * kFrameBytes);
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}
BENCHMARK(BM_RingBetweenTwoThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TwoCopiesInOneThread(benchmark::State& state) {
    std::vector<char> source(kFrameBytes, 7), destination(kFrameBytes);
    std::vector<char> slots(size_t(3) * kFrameBytes);
    for (auto _ : state) {
        TwoCopies(slots, source, destination);
        benchmark::DoNotOptimize(destination.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * kFrameBytes);
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}
BENCHMARK(BM_TwoCopiesInOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// The ceiling of any hand-over between two threads here: the same two copies through three
// slots whose only hand-over is a flag each, spun on (no lock, no sleep). What the ring loses
// beyond this is its own; what this loses against one thread is the machine's, the frame
// crossing from one processor's cache to the other's.
void TwoCopiesOverSpinFlags(std::vector<char>& slots, const std::vector<char>& source,
                            std::vector<char>& destination) {
    std::atomic<int> full[3] = {0, 0, 0};
    std::thread consumer([&] {
        for (int i = 0; i < kFrames; ++i) {
            std::atomic<int>& f = full[i % 3];
            while (!f.load(std::memory_order_acquire)) {
            }
            std::memcpy(destination.data(), slots.data() + size_t(i % 3) * kFrameBytes,
                        kFrameBytes);
            CheckStamp(destination, i);
            f.store(0, std::memory_order_release);
        }
    });
    for (int i = 0; i < kFrames; ++i) {
        std::atomic<int>& f = full[i % 3];
        while (f.load(std::memory_order_acquire)) {
        }
        std::memcpy(slots.data() + size_t(i % 3) * kFrameBytes, source.data(), kFrameBytes);
        Stamp(slots.data() + size_t(i % 3) * kFrameBytes, i);
        f.store(1, std::memory_order_release);
    }
    consumer.join();
}

// The three in turn, pair after pair, so that all see the same load. The like-for-like peer of
// the ring is the bare spin-flag hand-over: both hand every frame from one processor to
// another, and the ring's own cost is the difference (ring_over_spin_flags, the median of the
// pairs' time ratios; the ring and the hand-over take turns going first). The one thread makes
// the same copies without handing anything over, every frame staying in one processor's
// caches: ratio (its frames a second over the ring's) is what crossing processors costs on this
// machine. Run it pinned to two processors (taskset -c a,b) for a number that means something.
void BM_RingAgainstOneThreadInPairs(benchmark::State& state) {
    std::vector<char> source(kFrameBytes, 7), destination(kFrameBytes);
    std::vector<char> slots(size_t(3) * kFrameBytes);
    std::vector<double> ratios, rings, singles, spins, overSpins;
    auto seconds = [](auto&& f) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    bool ringFirst = true;
    WrongFrames = 0;
    for (auto _ : state) {
        auto ringRun = [&] {
            return seconds([&] {
                Ring r(kFrameBytes, 3);
                std::thread consumer([&] { ConsumeAll(r, destination); });
                ProduceAll(r, source, kFrames);
                consumer.join();
            });
        };
        auto spinRun = [&] {
            return seconds([&] { TwoCopiesOverSpinFlags(slots, source, destination); });
        };
        double ring = 0, spin = 0;
        if (ringFirst) {
            ring = ringRun();
            spin = spinRun();
        } else {
            spin = spinRun();
            ring = ringRun();
        }
        ringFirst = !ringFirst;
        const double single = seconds([&] { TwoCopies(slots, source, destination); });
        benchmark::DoNotOptimize(destination.data());
        rings.push_back(ring * 1000);
        spins.push_back(spin * 1000);
        singles.push_back(single * 1000);
        ratios.push_back(single / ring);
        overSpins.push_back(ring / spin);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["ring_ms"] = median(rings);
    state.counters["one_thread_ms"] = median(singles);
    state.counters["spin_flags_ms"] = median(spins);
    state.counters["ratio"] = median(ratios);
    state.counters["ring_over_spin_flags"] = median(overSpins);
    state.counters["frames_wrong"] = double(WrongFrames.load());
    state.counters["frames"] = double(state.iterations()) * kFrames;
    double load[1] = {0};
    getloadavg(load, 1);
    state.counters["load"] = load[0];
}
BENCHMARK(BM_RingAgainstOneThreadInPairs)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(41);

} // namespace

BENCHMARK_MAIN();
