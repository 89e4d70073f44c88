// Corrections per second (items_per_second: frames) of 2048 x 1556 frames of 16-bit words
// (12-bit samples) on 1, 2, 4 and 8 processors: a levels + gamma correction (the one-table fast
// path), a full correction (tonal bands, saturation and a matte: the general path), beside
// memcpy of the same bytes and ImageMagick's convert applying the same -level and -gamma to
// the same frame (a whole command: it reads and writes a PPM in /dev/shm).
//
//   build/bench/colour_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "channel/channel.h"
#include "colour/colourindirect.h"
#include "colour/corrmath.h"
#include "frame/colordepth.h"
#include "ip/ipinit.h"
#include "tasks/mptest.h"

namespace {

constexpr int kW = 2048, kH = 1556;
constexpr size_t kBytes = (size_t)kW * kH * 3 * 2;

std::vector<uint8_t> Frame() {
    std::vector<uint8_t> a(kBytes);
    for (size_t i = 0; i < a.size(); i++)
        a[i] = (uint8_t)(i * 2654435761u >> 13) & (i & 1 ? 0xFF : 0xF0);
    return a;
}

void Setup() {
    ClrSetDepth(12, 0);
    IP_Init(nullptr, nullptr, kW, kH, kW * kH, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

void LevelGamma(CorrRecord* r) {
    ChSetValue(r->hist[0][CORR_MIN_IN], 4095 * 0.1f);
    ChSetValue(r->hist[0][CORR_MAX_IN], 4095 * 0.9f);
    ChSetValue(r->tone[0][CORR_GAMMA][0], 1.8f);
}

void Correct(benchmark::State& state, bool full) {
    Setup();
    MpSession pool((int)state.range(0));
    const auto src = Frame(), matte = Frame();
    std::vector<uint8_t> dst(kBytes);
    CorrRecord* r = CorrAllocate("Bench");
    LevelGamma(r);
    if (full) {
        ChSetValue(r->tone[CORR_SHADOWS][CORR_GAIN][0], 130);
        ChSetValue(r->saturation[0], 120);
    }
    for (auto _ : state)
        ColourIndirectProcessBuffer(r, src.data(), nullptr, full ? matte.data() : nullptr,
                                    dst.data(), 1);
    CorrDispose(&r);
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kBytes);
}

void BM_LevelGamma(benchmark::State& state) {
    Correct(state, false);
}
void BM_FullCorrection(benchmark::State& state) {
    Correct(state, true);
}

// Evaluating the channels and building the tables of one frame at 12 bits (no pixels).
void BM_BuildTables(benchmark::State& state) {
    Setup();
    CorrRecord* r = CorrAllocate("Bench");
    LevelGamma(r);
    if (state.range(0)) ChSetValue(r->tone[CORR_SHADOWS][CORR_GAIN][0], 130);
    for (auto _ : state) {
        CorrParams p;
        CorrEvaluate(r, 1, &p);
        CorrTables t;
        CorrBuildTables(p, 4095, &t);
        benchmark::DoNotOptimize(t.first[0].data());
    }
    CorrDispose(&r);
}

void BM_Memcpy(benchmark::State& state) {
    const auto src = Frame();
    std::vector<uint8_t> dst(kBytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), kBytes);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kBytes);
}

void BM_ImageMagickLevelGamma(benchmark::State& state) {
    if (access("/usr/bin/convert", X_OK) != 0) {
        state.SkipWithError("ImageMagick is not installed");
        return;
    }
    char dir[] = "/dev/shm/colour_benchXXXXXX";
    if (!mkdtemp(dir)) std::snprintf(dir, sizeof dir, "/tmp");
    const std::string in = std::string(dir) + "/in.ppm", out = std::string(dir) + "/out.ppm";
    {
        const auto a = Frame();
        FILE* f = std::fopen(in.c_str(), "wb");
        std::fprintf(f, "P6\n%d %d\n65535\n", kW, kH);
        std::fwrite(a.data(), 1, a.size(), f);
        std::fclose(f);
    }
    const std::string command =
        "/usr/bin/convert " + in + " -level 10%,90% -gamma 1.8 -depth 16 " + out + " 2>/dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("convert failed");
    std::remove(in.c_str());
    std::remove(out.c_str());
    rmdir(dir);
    state.SetItemsProcessed(state.iterations());
}

void Procs(benchmark::internal::Benchmark* b) {
    for (int procs : {1, 2, 4, 8})
        b->Arg(procs);
    b->ArgName("procs")->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_LevelGamma)->Apply(Procs);
BENCHMARK(BM_FullCorrection)->Apply(Procs);
BENCHMARK(BM_BuildTables)->Arg(0)->Arg(1)->ArgName("bands")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memcpy)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageMagickLevelGamma)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
