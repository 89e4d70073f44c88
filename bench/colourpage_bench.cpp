// The Colour page's cost over the correction core, in frames per second (items_per_second):
//   PageRender  what the page does for each frame it processes without the framestore: the
//               record's channels (a master gain keyed from 100 at frame 1 to 160 at frame 50,
//               a midtone gamma and levels on the luma) evaluated at the frame, its rows and
//               histogram ranges brought up to date, the tables rebuilt (the gain changes every
//               frame) and the pixels corrected through the indirect interface;
//   PageRenderStill  the same with the gain not keyed (the tables of the first frame reused);
//   RawKernel   the core's pixel pass alone (CorrApply) on tables built once;
//   Interleaved  page and raw kernel in alternating blocks of frames in one process, so that the
//               load of other programs falls on both alike: the medians over the blocks of the
//               wall and process CPU time per frame (every thread of the pool counted), and the
//               page's overhead per block (median, quartiles), keyed (still:0) and still (1).
// The page's overhead is PageRender's time per frame over RawKernel's, minus one; it should
// stay under 20 %. Both at 720x576 8-bit (size 0) and 2048x1556 12-bit (size 1), on every
// processor.
//
//   build/bench/colourpage_bench
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "channel/channel.h"
#include "colour/colourpage.h"
#include "colour/corrmath.h"
#include "frame/colordepth.h"
#include "ip/ipinit.h"
#include "tasks/mptest.h"

namespace {

struct Size {
    int w, h, bits;
} const kSizes[2] = {{720, 576, 8}, {2048, 1556, 12}};

constexpr int kFrames = 50;

std::vector<uint8_t> Frame(size_t bytes, int bits) {
    std::vector<uint8_t> a(bytes);
    for (size_t i = 0; i < a.size(); i++)
        a[i] = uint8_t(i * 2654435761u >> 13) & (bits > 8 && !(i & 1) ? 0xF0 : 0xFF);
    return a;
}

// The page's record with a gain (keyed from 100 to 160 over the frames unless still), a midtone
// gamma and luma levels.
void Setup(const Size& s, bool still = false) {
    ClrSetDepth(s.bits, 0);
    IP_Init(nullptr, nullptr, s.w, s.h, s.w * s.h, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
            0);
    ColourUnInit();
    ColourInit();
    CorrRecord* r = ColourRecord;
    const float lmt = float(ClrGetLmt());
    Channel* gain = r->tone[CORR_MASTER][CORR_GAIN][CORR_ALL];
    ChSetValue(gain, 100);
    if (!still) ChKey(gain, 1, 1);
    ChSetValue(gain, 160);
    if (!still) ChKey(gain, kFrames, 1);
    ChSetValue(r->tone[CORR_MIDTONES][CORR_GAMMA][CORR_ALL], 1.3f);
    ChSetValue(r->hist[CORR_ALL][CORR_MIN_IN], lmt * 0.05f);
    ChSetValue(r->hist[CORR_ALL][CORR_MAX_IN], lmt * 0.95f);
}

// One frame of the size's depth in and out, on every processor.
template <class Body>
void Run(benchmark::State& state, Body body, bool still = false) {
    const Size& s = kSizes[state.range(0)];
    Setup(s, still);
    MpSession pool(int(sysconf(_SC_NPROCESSORS_ONLN)));
    const size_t bytes = size_t(s.w) * s.h * 3 * (s.bits > 8 ? 2 : 1);
    auto src = Frame(bytes, s.bits);
    std::vector<uint8_t> dst(bytes);
    body(state, src.data(), dst.data());
    state.SetItemsProcessed(state.iterations());
    ColourUnInit();
}

// The page's render of frames 1 to kFrames over and over.
void RenderFrames(benchmark::State& st, void* src, void* dst) {
    ColourInfo.Buffer[0] = src;
    ColourInfo.Result = dst;
    int f = 1;
    for (auto _ : st) {
        ColourRender(f, 1);
        f = f % kFrames + 1;
    }
}

void BM_PageRender(benchmark::State& state) {
    Run(state, RenderFrames);
}

// The same with the gain not keyed: the tables built for the first frame serve every frame.
void BM_PageRenderStill(benchmark::State& state) {
    Run(state, RenderFrames, true);
}

// What the page adds to the pixel pass, alone: the rows brought up to date and the tables of the
// keyed record built for each frame.
void BM_PageTables(benchmark::State& state) {
    Run(state, [](benchmark::State& st, void*, void*) {
        int f = 1;
        for (auto _ : st) {
            ColourRender(f, 0);
            benchmark::DoNotOptimize(CorrTablesAt(ColourRecord, float(f)));
            f = f % kFrames + 1;
        }
    });
}

void BM_RawKernel(benchmark::State& state) {
    Run(state, [](benchmark::State& st, void* src, void* dst) {
        const CorrTables& tables = CorrTablesAt(ColourRecord, kFrames / 2);
        for (auto _ : st)
            CorrApply(tables, src, nullptr, nullptr, dst);
    });
}

double Now(clockid_t clock) {
    timespec t;
    clock_gettime(clock, &t);
    return t.tv_sec * 1e3 + t.tv_nsec * 1e-6;
}

double Quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[size_t(q * double(v.size() - 1) + 0.5)];
}

// Blocks of kBlock page frames then kBlock raw frames, kBlocks times per iteration.
void BM_Interleaved(benchmark::State& state) {
    constexpr int kBlock = 5, kBlocks = 40;
    const bool still = state.range(1) != 0;
    Run(
        state,
        [&](benchmark::State& st, void* src, void* dst) {
            ColourInfo.Buffer[0] = src;
            ColourInfo.Result = dst;
            std::vector<double> pageWall, rawWall, pageCpu, rawCpu, wallRatio, cpuRatio;
            int f = 1;
            const CorrTables* raw = nullptr;
            for (auto _ : st) {
                for (int b = 0; b < kBlocks; b++) {
                    double w0 = Now(CLOCK_MONOTONIC), c0 = Now(CLOCK_PROCESS_CPUTIME_ID);
                    for (int i = 0; i < kBlock; i++) {
                        ColourRender(f, 1);
                        f = f % kFrames + 1;
                    }
                    double w1 = Now(CLOCK_MONOTONIC), c1 = Now(CLOCK_PROCESS_CPUTIME_ID);
                    // The raw kernel's tables: a copy built once, so the page's cache is not
                    // the one it reads.
                    static CorrTables tables;
                    if (!raw) tables = CorrTablesAt(ColourRecord, kFrames / 2), raw = &tables;
                    for (int i = 0; i < kBlock; i++)
                        CorrApply(*raw, src, nullptr, nullptr, dst);
                    double w2 = Now(CLOCK_MONOTONIC), c2 = Now(CLOCK_PROCESS_CPUTIME_ID);
                    pageWall.push_back((w1 - w0) / kBlock), rawWall.push_back((w2 - w1) / kBlock);
                    pageCpu.push_back((c1 - c0) / kBlock), rawCpu.push_back((c2 - c1) / kBlock);
                    wallRatio.push_back(100 * ((w1 - w0) / (w2 - w1) - 1));
                    cpuRatio.push_back(100 * ((c1 - c0) / (c2 - c1) - 1));
                }
            }
            st.counters["page_ms"] = Quantile(pageWall, 0.5);
            st.counters["raw_ms"] = Quantile(rawWall, 0.5);
            st.counters["page_cpu_ms"] = Quantile(pageCpu, 0.5);
            st.counters["raw_cpu_ms"] = Quantile(rawCpu, 0.5);
            st.counters["over%"] = Quantile(wallRatio, 0.5);
            st.counters["over%_q1"] = Quantile(wallRatio, 0.25);
            st.counters["over%_q3"] = Quantile(wallRatio, 0.75);
            st.counters["cpu_over%"] = Quantile(cpuRatio, 0.5);
            st.counters["cpu_over%_q1"] = Quantile(cpuRatio, 0.25);
            st.counters["cpu_over%_q3"] = Quantile(cpuRatio, 0.75);
        },
        still);
}

} // namespace

BENCHMARK(BM_Interleaved)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->ArgNames({"size", "still"})
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageRender)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("size")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageRenderStill)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("size")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageTables)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("size")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawKernel)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("size")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
