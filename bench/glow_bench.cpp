// Glows per second (items_per_second: frames) of a 2048 x 1556 frame of 16-bit words (12-bit
// samples) at radius 8, three passes, screen, on 1, 2 and all processors (argument 0), beside
// memcpy of the same bytes. bench/glow-vs-peers.sh runs it beside the same steps in OpenCV
// and ImageMagick.
//
// 8-core EPYC shared with other helpers, Dec 2026, radius 8, three passes, old and new kernels
// in the same runs: the scalar passes 69 to 94 ms on one worker and 69 ms on all, the AVX2
// passes 33 to 39 ms on one worker and 10.6 ms on all (the scalar kernel also took and cleared
// fresh band rows per frame, which stalled its workers). bench/glow-vs-peers.sh at load 4 to 6:
// all workers 8.0 to 8.7 ms, 8.3x to 11.2x memcpy (0.8 to 1.0 ms; goal 10x met in two rounds
// of three), 2 workers 18x to 27x, one worker 35x to 45x (one thread stays arithmetic-bound);
// OpenCV 5x to 16x slower at every count.
// The blend's table gathers then replaced by a multiply and shift (the tables' own entries,
// checked), one run of bench/glow-vs-peers.sh at load 8 to 19, three rounds: one worker 25.5 to
// 26.3 ms, two 13.8 to 15.4 ms, all 4.9 and 6.4 ms (15.4 in a round the load rose), memcpy
// 0.72 to 1.05 ms: 4.7x and 7.6x memcpy on all workers; ours takes 0.04 to 0.10 of the time
// OpenCV takes.
//
// ZINTH_BENCH_OUT names a file for the last glowed frame, for the peer's check.
//
//   build/bench/glow_bench [--benchmark_filter=Glow]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "colour/glow.h"
#include "frame/colordepth.h"
#include "ip/ipinit.h"
#include "tasks/mptest.h"

namespace {

constexpr int kW = 2048, kH = 1556;
constexpr size_t kBytes = (size_t)kW * kH * 3 * 2;

// Samples spread over the whole range, value x 16 in each word.
std::vector<uint8_t> Frame() {
    std::vector<uint8_t> a(kBytes);
    auto* w = reinterpret_cast<uint16_t*>(a.data());
    for (size_t i = 0; i < kBytes / 2; i++)
        w[i] = (uint16_t)(((i * 2654435761u) >> 13) & 0xFFF) << 4;
    return a;
}

void BM_Glow(benchmark::State& state) {
    ClrSetDepth(12, 0);
    std::vector<uint64_t> table((size_t)kW * kH);
    IP_Init(table.data(), nullptr, kW, kH, kW * kH, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
            0);
    MpSession pool((int)state.range(0));
    const auto src = Frame();
    std::vector<uint8_t> dst(kBytes), work(kBytes);
    GlowParams p; // threshold 75, softness 10, radius 8, intensity 100, three passes, screen
    for (auto _ : state)
        GlowFrame(src.data(), nullptr, dst.data(), work.data(), p);
    if (const char* out = std::getenv("ZINTH_BENCH_OUT")) {
        if (FILE* f = std::fopen(out, "wb")) {
            std::fwrite(dst.data(), 1, dst.size(), f);
            std::fclose(f);
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kBytes);
}

void BM_Memcpy(benchmark::State& state) {
    const auto src = Frame();
    std::vector<uint8_t> dst(kBytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), kBytes);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kBytes);
}

} // namespace

BENCHMARK(BM_Glow)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
