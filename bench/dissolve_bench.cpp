// Blended frames per second (items_per_second) of the dissolve, the non-additive mix and a
// field-mode dissolve, on 720 x 576 frames at 8 bits and 2048 x 1556 frames at 12 bits (16-bit
// words), on 1, 2 and all processors, beside memcpy of one frame's bytes (the least a blend that
// writes a new frame can cost).
//
//   build/bench/edit_bench
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "edit/blend.h"
#include "frame/colordepth.h"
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

void Blend(benchmark::State& state, int16_t op, bool fields) {
    const Size s = kSizes[state.range(0)];
    ClrSetDepth(s.depth, 0);
    MpSession pool(int(state.range(1)));
    const auto f = Frame(s.Bytes(), 1), b = Frame(s.Bytes(), 2);
    std::vector<uint8_t> o(s.Bytes());
    for (auto _ : state) {
        DissolveBuffers(f.data(), b.data(), o.data(), s.width, s.height, 0.3f,
                        fields ? 0.35f : 0.3f, op);
        benchmark::DoNotOptimize(o.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.Bytes()));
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
    const int all = int(std::thread::hardware_concurrency());
    for (int size : {0, 1})
        for (int procs : {1, 2, all})
            b->Args({size, procs});
    b->ArgNames({"size", "procs"})->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Dissolve)->Apply(Args);
BENCHMARK(BM_DissolveFields)->Apply(Args);
BENCHMARK(BM_NonAdditiveMix)->Apply(Args);
BENCHMARK(BM_Memcpy)->Arg(0)->Arg(1)->ArgName("size")->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
