// The processor pool against OpenMP: the cost of an empty job, and a gain kernel over the rows
// of a 2048x1556 16-bit frame on 1, 2, 4 and 8 threads, each split into equal bands of rows.
#include "tasks/mp.h"
#include "tasks/mpfork.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

constexpr int kWidth = 2048, kHeight = 1556;

int NoRequest(int) {
    return 0;
}
int NoLock() {
    return 0;
}
const MpRealtimeOps noRealtime{NoRequest, NoRequest, NoLock};

// Starts the pool with n processors for one benchmark.
struct Pool {
    explicit Pool(int n) {
        static int arena;
        MpSetRealtimeOps(&noRealtime);
        MpSetSystemProcessors(n);
        MpInit(&arena, n, nullptr, nullptr, 0);
    }
    ~Pool() { MpUnInit(); }
};

struct Frame {
    std::vector<uint16_t> in, out;
    Frame() : in(size_t(kWidth) * kHeight), out(in.size()) {
        uint32_t seed = 1;
        for (uint16_t& p : in)
            p = uint16_t((seed = seed * 1664525u + 1013904223u) >> 16);
    }
};

inline void GainRow(const uint16_t* s, uint16_t* d, int y, float gain) {
    for (int x = 0; x < kWidth; ++x) {
        float v = s[x] * gain + float((x ^ y) & 3);
        d[x] = v > 65535.f ? 65535 : uint16_t(v + 0.5f);
    }
}

void GainRows(const uint16_t* in, uint16_t* out, float gain) {
    int first, rows;
    MpForkInfo(&first, &rows);
    for (int y = first; y < first + rows; ++y)
        GainRow(in + size_t(y) * kWidth, out + size_t(y) * kWidth, y, gain);
}

void EmptyJobPool(benchmark::State& state) {
    Pool pool(int(state.range(0)));
    for (auto _ : state)
        mpForkAll([] {});
}

#ifdef ZINTH_BENCH_OPENMP
void EmptyJobOpenMP(benchmark::State& state) {
    const int n = int(state.range(0));
    for (auto _ : state) {
#pragma omp parallel for num_threads(n) schedule(static)
        for (int i = 0; i < n; ++i)
            benchmark::DoNotOptimize(i);
    }
}

#endif

void RowKernelPool(benchmark::State& state) {
    Frame f;
    Pool pool(int(state.range(0)));
    for (auto _ : state) {
        MpForkVar(GainRows, kHeight, f.in.data(), f.out.data(), 1.37f);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(f.in.size()) * 2);
}

#ifdef ZINTH_BENCH_OPENMP
void RowKernelOpenMP(benchmark::State& state) {
    Frame f;
    const int n = int(state.range(0));
    const uint16_t* in = f.in.data();
    uint16_t* out = f.out.data();
    for (auto _ : state) {
#pragma omp parallel for num_threads(n) schedule(static)
        for (int y = 0; y < kHeight; ++y)
            GainRow(in + size_t(y) * kWidth, out + size_t(y) * kWidth, y, 1.37f);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(f.in.size()) * 2);
}

// The two side by side, one after the other, with a pause before each: on a machine busy with
// other work this compares them under the same load. A short pause finds both pools' threads
// still spinning; a long one (longer than either spins) finds them asleep, so it includes the
// wake-up. Counters: the median time of each, in microseconds.
void RowKernelAlternating(benchmark::State& state) {
    Frame f;
    const int n = int(state.range(0));
    Pool pool(n);
    const uint16_t* in = f.in.data();
    uint16_t* out = f.out.data();
    std::vector<double> ours, theirs;
    const auto pause = std::chrono::microseconds(state.range(1));
    using Clock = std::chrono::steady_clock;
    auto micros = [](Clock::duration d) {
        return std::chrono::duration<double, std::micro>(d).count();
    };
    for (auto _ : state) {
        std::this_thread::sleep_for(pause);
        auto t0 = Clock::now();
        MpForkVar(GainRows, kHeight, in, out, 1.37f);
        ours.push_back(micros(Clock::now() - t0));
        std::this_thread::sleep_for(pause);
        t0 = Clock::now();
#pragma omp parallel for num_threads(n) schedule(static)
        for (int y = 0; y < kHeight; ++y)
            GainRow(in + size_t(y) * kWidth, out + size_t(y) * kWidth, y, 1.37f);
        theirs.push_back(micros(Clock::now() - t0));
    }
    auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    state.counters["pool_us"] = median(ours);
    state.counters["openmp_us"] = median(theirs);
}
#endif

} // namespace

BENCHMARK(EmptyJobPool)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime();
BENCHMARK(RowKernelPool)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
#ifdef ZINTH_BENCH_OPENMP
BENCHMARK(EmptyJobOpenMP)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime();
BENCHMARK(RowKernelOpenMP)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(RowKernelAlternating)
    ->ArgsProduct({{1, 2, 4, 8}, {500, 20000}})
    ->ArgNames({"threads", "pause_us"})
    ->Iterations(60)
    ->UseRealTime();
#endif
BENCHMARK_MAIN();
