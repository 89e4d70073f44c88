// The layer renderer's preparation of a PAL frame: the combination of front, matte and
// transparency on one worker against all of them (the speed-up is the counter), and the shadow
// layer with its blurred matte at softness 1 against 200 (their ratio is the counter).
#include "composite/render.h"
#include "composite/rendertest.h"

#include "glbench.h"
#include "tasks/mpfork.h"
#include "tasks/mptest.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <thread>

namespace {

constexpr int W = 720, H = 576;

void Fill(rendertest::Pool& pool) {
    for (int i : {0, 2, 4}) {
        auto* p = static_cast<uint8_t*>(pool.Buffer(i));
        for (size_t k = 0; k < size_t(W) * H * 3; ++k)
            p[k] = uint8_t(k * 7 + i);
    }
}

void Preparation(benchmark::State& state) {
    rendertest::Pool pool(W, H, 8);
    Fill(pool);
    const int all = int(std::thread::hardware_concurrency());
    std::vector<double> one, many;
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round) {
            for (int workers : {1, all}) {
                MpSession session(workers);
                MpForkInit(W * H);
                const double s = glbench::Seconds([&] {
                    RenderCombineFrontMatteTransparency(pool.Buffer(0), pool.Buffer(2), 30,
                                                        pool.Buffer(3));
                });
                (workers == 1 ? one : many).push_back(s);
            }
        }
    }
    state.counters["one_ms"] = glbench::Median(one) * 1e3;
    state.counters["all_ms"] = glbench::Median(many) * 1e3;
    state.counters["workers"] = all;
    state.counters["speedup"] = glbench::Median(one) / glbench::Median(many);
}
BENCHMARK(Preparation)->Iterations(1)->Unit(benchmark::kMillisecond);

void ShadowBlur(benchmark::State& state) {
    rendertest::Pool pool(W, H, 8);
    Fill(pool);
    MpSession session(0);
    MpForkInit(W * H);
    const uint16_t colour[4] = {10, 20, 30, 40};
    auto blur = [&](int16_t s) {
        return [&pool, &colour, s] {
            RenderGenerateShadowBuffer(pool.Buffer(4), pool.Buffer(5), pool.Buffer(6), colour, s, 0,
                                       1, 1);
        };
    };
    glbench::Alternate(state, 7, blur(200), blur(1));
    double load = 0;
    getloadavg(&load, 1);
    state.counters["load"] = load;
}
BENCHMARK(ShadowBlur)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
