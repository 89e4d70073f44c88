// Blended frames per second (items_per_second) of the dissolve, the non-additive mix and a
// field-mode dissolve, on 720 x 576 frames at 8 bits and 2048 x 1556 frames at 12 bits (16-bit
// words), on 1, 2, 4 and 8 processors, beside memcpy of one frame's bytes (the least a blend
// that writes a new frame can cost). With load 1 the dissolves run while eight busy processes
// (one per processor of an eight-processor machine) spin beside them: a pool that waits for
// workers the machine has given to others shows there. PoolAgainstOne alternates a pass on
// eight processors with one in the caller alone, pair by pair in the same run.
//
//   build/bench/dissolve_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "edit/blend.h"
#include "frame/colordepth.h"
#include "tasks/mpfork.h"
#include "tasks/mptest.h"

namespace {

struct Size {
    int width, height, depth;
    size_t Bytes() const { return size_t(width) * height * 3 * (depth == 8 ? 1 : 2); }
};
constexpr Size kSizes[2] = {{720, 576, 8}, {2048, 1556, 12}};

std::vector<uint8_t> Frame(size_t bytes, uint32_t seed) {
    std::vector<uint8_t> a(bytes);
    for (size_t i = 0; i < a.size(); i++)
        a[i] = uint8_t((i + seed) * 2654435761u >> 13);
    return a;
}

// Eight processes spinning for the life of the object.
struct BusyLoad {
    std::vector<pid_t> pids;
    explicit BusyLoad(bool on) {
        for (int i = 0; on && i < 8; i++) {
            const pid_t pid = fork();
            if (pid == 0)
                for (;;)
                    asm volatile("" ::: "memory");
            if (pid > 0) pids.push_back(pid);
        }
    }
    ~BusyLoad() {
        for (pid_t pid : pids) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// The frames, the pool and the load of a run with arguments size, processors and load.
struct BlendSetup {
    Size s;
    MpSession pool;
    BusyLoad load;
    std::vector<uint8_t> f, b, o;
    explicit BlendSetup(benchmark::State& state)
        : s(Depth(kSizes[state.range(0)])), pool(int(state.range(1))), load(state.range(2) != 0),
          f(Frame(s.Bytes(), 1)), b(Frame(s.Bytes(), 2)), o(s.Bytes()) {}
    static Size Depth(Size size) {
        ClrSetDepth(size.depth, 0);
        return size;
    }
    void Run(float w1, float w2, int16_t op) {
        DissolveBuffers(f.data(), b.data(), o.data(), s.width, s.height, w1, w2, op);
    }
};

void Blend(benchmark::State& state, int16_t op, bool fields) {
    BlendSetup run(state);
    for (auto _ : state) {
        run.Run(0.3f, fields ? 0.35f : 0.3f, op);
        benchmark::DoNotOptimize(run.o.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(run.s.Bytes()));
}

void BM_Dissolve(benchmark::State& state) {
    Blend(state, DISSOLVE_ADD, false);
}
void BM_DissolveFields(benchmark::State& state) {
    Blend(state, DISSOLVE_ADD, true);
}
void BM_NonAdditiveMix(benchmark::State& state) {
    Blend(state, DISSOLVE_MIX, false);
}

double Median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// The dissolve on the whole pool and in the caller alone, alternated pass by pass in one process
// (the machine may be shared, and its load changes from second to second): counters the median
// times in microseconds, the median ratio (below 1: the pool faster) and the share of pairs in
// which the pool was slower. The caller alone runs inside a one-processor job, so the same pool
// stays up between passes.
void BM_DissolvePoolAgainstOne(benchmark::State& state) {
    BlendSetup run(state);
    auto pass = [&run] { run.Run(0.3f, 0.3f, DISSOLVE_ADD); };
    auto micros = [](auto t0) {
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
            .count();
    };
    std::vector<double> one, all, ratio;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        mpForkSome(1, pass);
        one.push_back(micros(t0));
        t0 = std::chrono::steady_clock::now();
        pass();
        all.push_back(micros(t0));
        ratio.push_back(all.back() / one.back());
    }
    state.counters["one_us"] = Median(one);
    state.counters["pool_us"] = Median(all);
    state.counters["ratio"] = Median(ratio);
    state.counters["slower"] =
        double(std::count_if(ratio.begin(), ratio.end(), [](double r) { return r > 1; })) /
        double(ratio.size());
}

void BM_Memcpy(benchmark::State& state) {
    const Size s = kSizes[state.range(0)];
    const auto f = Frame(s.Bytes(), 1);
    std::vector<uint8_t> o(s.Bytes());
    for (auto _ : state) {
        std::memcpy(o.data(), f.data(), s.Bytes());
        benchmark::DoNotOptimize(o.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.Bytes()));
}

void Args(benchmark::internal::Benchmark* b) {
    for (int load : {0, 1})
        for (int size : {0, 1})
            for (int procs : {1, 2, 4, 8})
                b->Args({size, procs, load});
    b->ArgNames({"size", "procs", "load"})->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Dissolve)->Apply(Args);
BENCHMARK(BM_DissolveFields)->Apply(Args);
BENCHMARK(BM_NonAdditiveMix)->Apply(Args);
BENCHMARK(BM_DissolvePoolAgainstOne)
    ->ArgsProduct({{0, 1}, {8}, {0, 1}})
    ->ArgNames({"size", "procs", "load"})
    ->Iterations(101)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Arg(0)->Arg(1)->ArgName("size")->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
