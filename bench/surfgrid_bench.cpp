// A 2048 x 1556 bicubic surface grid with normals, as the surface drawing asks it of the 3D
// compositing page: the vertices of a curved patch at the scene's parameter steps, then the
// unit normal of every cell. BM_Bicubic/1 runs on one worker, BM_Bicubic/0 on all;
// bench/surfgrid-vs-numpy.sh times numpy's vectorised evaluation of the same patch.
#include "composite3d/surfgrid.h"
#include "scene/coPatch.h"
#include "tasks/mpfork.h"
#include "tasks/mptest.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int W = 2048, H = 1556;

// The patch bench/surfgrid_peer.py evaluates: a grid of control points in [-1, 1] with z a
// saddle.
CoPatchGrid Patch() {
    CoPatchGrid g{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float* p = g.point[4 * i + j];
            p[0] = float(i) / 1.5f - 1, p[1] = float(j) / 1.5f - 1;
            p[2] = 0.3f * (float(i) - 1.5f) * (float(j) - 1.5f);
        }
    return g;
}

void BM_Bicubic(benchmark::State& state) {
    const int workers = state.range(0) ? int(state.range(0)) : 0;
    MpSession session(workers);
    MpForkInit(W * H);
    std::vector<float> v(size_t(W) * H * 3), n(v.size());
    const CoPatchGrid g = Patch();
    for (auto _ : state) {
        ActionBicubic(&g, W, H, v.data(), n.data(), 0);
        benchmark::DoNotOptimize(v.data());
        benchmark::DoNotOptimize(n.data());
    }
    state.counters["processors"] = MpForkNumProcs();
}
BENCHMARK(BM_Bicubic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
