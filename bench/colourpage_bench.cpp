// The Colour page's cost over the correction core, in frames per second (items_per_second):
//   PageRender  what the page does for each frame it processes without the framestore: the
//               record's channels (a master gain keyed from 100 at frame 1 to 160 at frame 50,
//               a midtone gamma and levels on the luma) evaluated at the frame, its rows and
//               histogram ranges brought up to date, the tables rebuilt (the gain changes every
//               frame) and the pixels corrected through the indirect interface;
//   PageRenderStill  the same with the gain not keyed (the tables of the first frame reused);
//   RawKernel   the core's pixel pass alone (CorrApply) on tables built once.
// The page's overhead is PageRender's time per frame over RawKernel's, minus one; it should
// stay under 20 %. Both at 720x576 8-bit (size 0) and 2048x1556 12-bit (size 1), on every
// processor.
//
//   build/bench/colourpage_bench
#include <benchmark/benchmark.h>

#include <unistd.h>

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

void BM_RawKernel(benchmark::State& state) {
    Run(state, [](benchmark::State& st, void* src, void* dst) {
        const CorrTables& tables = CorrTablesAt(ColourRecord, kFrames / 2);
        for (auto _ : st)
            CorrApply(tables, src, nullptr, nullptr, dst);
    });
}

} // namespace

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
BENCHMARK(BM_RawKernel)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("size")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
