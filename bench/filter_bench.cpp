// The filter engine's direct convolution (the reference path) of a whole RGB frame through one
// 11 x 11 stage of non-zero integer weights: frames per second at 720 x 486 and 2048 x 1556, 8
// and 12 bits, on 1, 2 and every processor (0). bench/filter-vs-opencv.sh runs it beside
// OpenCV's filter2D. The counter "cpus" is the processor time the whole process was given over
// the wall time of the timed frames alone (the frames' set-up and one warm-up frame outside
// them): below the pool's size, the machine's other work or idle workers took the difference.
// ZINTH_BENCH_OUT names a file to write the last result frame to, for the peer's check.
//   build/bench/filter_bench [--benchmark_filter=Direct/720]
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "filter/filter.h"
#include "frame/colordepth.h"
#include "ip/ipinit.h"
#include "tasks/mptest.h"

namespace {

double Seconds(clockid_t clock) {
    timespec t;
    clock_gettime(clock, &t);
    return (double)t.tv_sec + t.tv_nsec * 1e-9;
}

void BM_Direct(benchmark::State& state) {
    const int w = (int)state.range(0), h = (int)state.range(1), bits = (int)state.range(2);
    ClrSetDepth(bits, 0);
    IP_Init(nullptr, nullptr, w, h, w * h, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    FilterEngineInit();
    FilterPath = 3;
    MpSession pool((int)state.range(3));
    const size_t bytes = (size_t)w * h * 3 * (bits == 12 ? 2 : 1);
    // The frames of the last size, kept for the runs that follow: the benchmark calls this
    // again for every repetition and every trial count.
    static std::vector<uint8_t> src, res, fil, w1, w2;
    if (src.size() != bytes) {
        for (std::vector<uint8_t>* v : {&src, &res, &fil, &w1, &w2})
            v->assign(bytes, 0);
        // Sample i is ((i * 2654435761) >> 13) & 0xFF at 8 bits, & 0xFFF in the top of its word
        // at 12, as the peer makes it.
        const size_t samples = (size_t)w * h * 3;
        for (size_t i = 0; i < samples; i++) {
            const size_t v = (i * 2654435761u) >> 13;
            if (bits == 12)
                reinterpret_cast<uint16_t*>(src.data())[i] = (uint16_t)((v & 0xFFF) << 4);
            else
                src[i] = (uint8_t)v;
        }
    }
    FilterRecord f;
    FilterRecordDefaults(&f);
    FilterStage& s = f.stages[0];
    s.MatrixInfo.Enable = 1;
    s.MatrixInfo.Size = 11;
    for (int a = 0; a < 11; a++)
        for (int b = 0; b < 11; b++)
            s.MatrixInfo.Matrix[a][b] = (float)((a * 7 + b * 3) % 5 - 1 == 0 ? 2 : (a + b) % 3 - 1);
    const Rect r{0, 0, w - 1, h - 1};
    // The first frame on a fresh pool wakes its workers and gives them their rows' buffers.
    FilterRegion(src.data(), res.data(), fil.data(), w1.data(), w2.data(), &r, CLR_FMT_RGB, &f);
    const double cpu0 = Seconds(CLOCK_PROCESS_CPUTIME_ID), wall0 = Seconds(CLOCK_MONOTONIC);
    for (auto _ : state)
        FilterRegion(src.data(), res.data(), fil.data(), w1.data(), w2.data(), &r, CLR_FMT_RGB, &f);
    const double wall = Seconds(CLOCK_MONOTONIC) - wall0;
    state.counters["cpus"] = wall > 0 ? (Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0) / wall : 0;
    if (const char* out = std::getenv("ZINTH_BENCH_OUT")) {
        if (FILE* f = std::fopen(out, "wb")) {
            std::fwrite(res.data(), 1, res.size(), f);
            std::fclose(f);
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Direct)
    ->ArgNames({"w", "h", "bits", "procs"})
    ->ArgsProduct({{720}, {486}, {8, 12}, {1, 2, 0}})
    ->ArgsProduct({{2048}, {1556}, {8, 12}, {1, 2, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
