// Kernels of the image-file library on film-sized rows: the filtered resize, the row conversion
// from file rows to frames, and the SGI run-length coder.
#include "imageio/imageio.h"
#include "imageio/imdriver.h"
#include "platform/sgiimage.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// Times three kernels on rows 2048 pixels wide, with the inputs filled before the loops. The
// resize pulls its source rows from a global image through Get and hands results to Put, which
// stores nothing; the other two use buffers local to their benchmark.
std::vector<uint16_t> g_src;
int g_width = 0;
void Get(uint16_t* row, int y) {
    const uint16_t* s = g_src.data() + size_t(y) * g_width;
    std::copy(s, s + g_width, row);
}
// Touching the first sample keeps the row observable to the optimiser without adding a copy to the
// timing.
void Put(uint16_t* row, int) {
    benchmark::DoNotOptimize(row[0]);
}

void BM_FilterZoomFit(benchmark::State& state) {
    const int quality = int(state.range(0));
    g_width = 2048;
    g_src.resize(size_t(2048) * 1556);
    for (size_t i = 0; i < g_src.size(); ++i)
        g_src[i] = uint16_t((i * 2654435761u) >> 24);
    for (auto _ : state)
        IM_FilterZoom(Get, Put, 2048, 1556, 720, 547, quality, 1.0f, 255);
    // Counts source pixels, not the 720 x 547 produced.
    state.SetItemsProcessed(state.iterations() * 2048 * 1556);
}
BENCHMARK(BM_FilterZoomFit)->Arg(0)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_FileToFrame8to12(benchmark::State& state) {
    std::vector<uint8_t> file(2048 * 3);
    // The bytes wrap at 256: i = 37 gives 259, stored as 3.
    for (size_t i = 0; i < file.size(); ++i)
        file[i] = uint8_t(i * 7);
    std::vector<uint16_t> frame(2048 * 3);
    uint32_t w = IM_BufFmtDefineNBits(12, 8, IM_BUF_BYTES_INTERLEAVED);
    IMRect r{0, 0, 2048, 1};
    for (auto _ : state) {
        for (int c = 0; c < 3; ++c)
            IM_FileToFrame(w, 0, 8, 0, frame.data(), 2048, c, r, 3, file.data(), 0, c, 3, 0, 0);
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetItemsProcessed(state.iterations() * 2048 * 3);
}
BENCHMARK(BM_FileToFrame8to12);

void BM_SgiRleEncodeRow(benchmark::State& state) {
    std::vector<uint16_t> row(2048);
    // Each 64 samples hold 40 changing values, then 24 nines, so the coder meets both literals and
    // runs: i = 10 gives 114, i = 40 gives 9.
    for (size_t i = 0; i < row.size(); ++i)
        row[i] = uint16_t(i % 64 < 40 ? (i * 37) & 0xff : 9);
    std::vector<uint8_t> out(platform::SgiRleBound(2048, 1));
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::SgiRleEncode(row.data(), 2048, 1, out.data()));
    state.SetItemsProcessed(state.iterations() * 2048);
}
BENCHMARK(BM_SgiRleEncodeRow);

} // namespace

BENCHMARK_MAIN();
