// The 2-D fractional shift of a 2048x1556 RGB frame (a horizontal and a vertical pass through a
// work image), at 8 and 12 bits, on the calling thread. The frame is a seeded smooth pattern
// with noise (a hash of the sample's index, as bench/shift_peer.py makes it), the amounts (1.37,
// -2.61) are fractional on both axes. ZINTH_BENCH_OUT names a file for the last output frame.
#include "dsp/rgbcshift.h"
#include "frame/colordepth.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int W = 2048, H = 1556;

template <typename T>
std::vector<T> Frame(int bits) {
    std::vector<T> f(size_t(W) * H * 3);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < 3; ++c) {
                const size_t i = (size_t(y) * W + x) * 3 + c;
                const double v = 0.5 + 0.4 * std::sin(x * 0.01 * (c + 1)) * std::cos(y * 0.013);
                const int value = int(v * 255) ^ int(((i * 2654435761u) >> 13) & 7);
                f[i] = T(bits == 8 ? value : (value * 16) << 4);
            }
    return f;
}

template <typename T>
void Shift2d(benchmark::State& state) {
    const int bits = sizeof(T) == 1 ? 8 : 12;
    ClrSetDepth(bits, 0);
    std::vector<T> src = Frame<T>(bits), work(src.size()), dst(src.size());
    for (auto _ : state) {
        rgbcshift2d(src.data(), W, W, H, 1.37f, -2.61f, {0, 0, 0, 0}, work.data(), W, dst.data(), W,
                    CLR_FMT_RGB);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * W * H);
    if (const char* out = std::getenv("ZINTH_BENCH_OUT")) {
        if (FILE* f = std::fopen(out, "wb")) {
            std::fwrite(dst.data(), sizeof(T), dst.size(), f);
            std::fclose(f);
        }
    }
}

BENCHMARK(Shift2d<uint8_t>)->Name("Shift2d/bits:8")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Shift2d<uint16_t>)->Name("Shift2d/bits:12")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
