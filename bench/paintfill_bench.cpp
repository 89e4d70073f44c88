// Seed fill of a 2K frame (2048 x 1556, four channels at 8 bits): a grey ground with a grid of
// discs cut out of it, filled from a corner with range 0, alternating two colours so every run
// fills the whole ground. Beside it, memcpy of the frame's bytes and Pillow's ImageDraw.floodfill
// (thresh 0) of the same picture, timed inside the peer (best of three). Mpixel/s counts the
// frame's pixels per second.
#include <benchmark/benchmark.h>

#include "frame/colordepth.h"
#include "frame/framehead.h"
#include "paint/paintbuf.h"
#include "paint/paintfill.h"
#include "testsupport/testsupport.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int FW = 2048, FH = 1556;

std::vector<unsigned char> Fixture() {
    std::vector<unsigned char> v(size_t(FW) * FH * 4);
    for (int y = 0; y < FH; y++)
        for (int x = 0; x < FW; x++) {
            const int dx = x % 64 - 32, dy = y % 64 - 32;
            const bool disc = dx * dx + dy * dy < 20 * 20;
            unsigned char* p = &v[(size_t(y) * FW + x) * 4];
            p[0] = disc ? 200 : 128, p[1] = disc ? 40 : 128, p[2] = disc ? 40 : 128, p[3] = 255;
        }
    return v;
}

void Rate(benchmark::State& state) {
    state.counters["Mpixel/s"] = benchmark::Counter(
        double(FW) * FH / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_SeedFill(benchmark::State& state) {
    ClrSetDepth(8, 0);
    std::vector<unsigned char> pixels = Fixture();
    PaintBuffer b{};
    FrameHeaderInit(&b.Fh, pixels.data(), CLR_FMT_RGBA, 8, FW, FH);
    int k = 0, x0, y0, x1, y1;
    for (auto _ : state) {
        const int c = (k++ & 1) ? 128 : 7;
        PaintSeedFillRGB(&b, &b, nullptr, 0, 0, 0, 0, c, c, c, &x0, &y0, &x1, &y1, 1.0f, 1, 1, 1);
        benchmark::DoNotOptimize(pixels.data());
    }
    Rate(state);
}
BENCHMARK(BM_SeedFill)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Memcpy(benchmark::State& state) {
    const std::vector<unsigned char> a = Fixture();
    std::vector<unsigned char> b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
    }
    Rate(state);
}
BENCHMARK(BM_Memcpy)->UseRealTime()->Unit(benchmark::kMillisecond);

// The peer: one run of the script per iteration, its own best-of-three time as the iteration's.
void BM_PillowFloodFill(benchmark::State& state) {
    testsupport::TempDir dir;
    const std::string ppm = (dir / "fixture.ppm").string();
    {
        const std::vector<unsigned char> v = Fixture();
        std::string bytes = "P6\n" + std::to_string(FW) + " " + std::to_string(FH) + "\n255\n";
        for (size_t i = 0; i < v.size(); i += 4)
            bytes.append(reinterpret_cast<const char*>(&v[i]), 3);
        testsupport::WriteFile(ppm, bytes);
    }
    const char* script = R"(
import sys, time
from PIL import Image, ImageDraw
src = Image.open(sys.argv[1]).convert('RGB')
best = 1e9
for i in range(3):
    img = src.copy()
    t = time.perf_counter()
    ImageDraw.floodfill(img, (0, 0), (7, 7, 7), thresh=0)
    best = min(best, time.perf_counter() - t)
print(best)
)";
    for (auto _ : state) {
        std::string out;
        if (testsupport::RunProgram({"/usr/bin/python3", "-c", script, ppm}, &out) != 0) {
            state.SkipWithError("python3-pil is not installed");
            return;
        }
        state.SetIterationTime(std::stod(out));
    }
    Rate(state);
}
BENCHMARK(BM_PillowFloodFill)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
