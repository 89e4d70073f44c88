// The roll of a 2K frame (2048 x 1556, four channels at 12 bits: 8 bytes a pixel) with
// wrap-around in both directions (through the scratch rows, so every byte moves twice), against
// the floor it is held to: two plain memcpy of the same frame. The ratio is reported by
// BM_RollVsTwoMemcpy, timed in one loop so the machine's noise falls on both alike.
#include <benchmark/benchmark.h>

#include "paint/paintroll.h"

#include <chrono>
#include <cstring>
#include <vector>

namespace {

constexpr int W = 2048, H = 1556, BPP = 8;
constexpr size_t Bytes = size_t(W) * H * BPP;

struct Frames {
    std::vector<unsigned char> a, b, scratch;
    Frames() : a(Bytes, 7), b(Bytes), scratch(Bytes) {
        for (size_t i = 0; i < Bytes; i++)
            a[i] = static_cast<unsigned char>(i * 31);
    }
};

void Roll(Frames& f, int dx, int dy) {
    PaintRollPixels(f.a.data(), long(W) * BPP, f.b.data(), long(W) * BPP, f.scratch.data(),
                    long(W) * BPP, W, H, BPP, dx, dy);
}

void TwoMemcpy(Frames& f) {
    std::memcpy(f.scratch.data(), f.a.data(), Bytes);
    std::memcpy(f.b.data(), f.scratch.data(), Bytes);
}

void BM_Roll(benchmark::State& state) {
    Frames f;
    for (auto _ : state) {
        Roll(f, int(state.range(0)), int(state.range(1)));
        benchmark::DoNotOptimize(f.b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Bytes));
}
BENCHMARK(BM_Roll)->Args({37, -211})->Args({37, 0})->Args({0, -211})->Unit(benchmark::kMillisecond);

void BM_TwoMemcpy(benchmark::State& state) {
    Frames f;
    for (auto _ : state) {
        TwoMemcpy(f);
        benchmark::DoNotOptimize(f.b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Bytes));
}
BENCHMARK(BM_TwoMemcpy)->Unit(benchmark::kMillisecond);

// Alternating the two in one loop: the counter "ratio" is roll time over two-memcpy time.
void BM_RollVsTwoMemcpy(benchmark::State& state) {
    Frames f;
    double roll = 0, copy = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        auto t0 = Clock::now();
        Roll(f, 37, -211);
        benchmark::ClobberMemory();
        auto t1 = Clock::now();
        TwoMemcpy(f);
        benchmark::ClobberMemory();
        auto t2 = Clock::now();
        roll += std::chrono::duration<double>(t1 - t0).count();
        copy += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ratio"] = copy > 0 ? roll / copy : 0;
}
BENCHMARK(BM_RollVsTwoMemcpy)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
