// Paint copies: p_memcpy of a 2K frame (2048 x 1556, four channels) on one processor and on all,
// memcpy of the same bytes as the reference, and the canvas read back into a paint buffer at
// zoom 1 at 8 and 12 bits (the 12-bit canvas is the 16-bit off-screen surface) beside memcpy of
// the bytes it moves. Rates are of wall-clock time. GL runs on the test server's display (its
// own Xvfb when none is given); nothing is mapped.
#include <benchmark/benchmark.h>

#include "bench/benchgl.h"
#include "display/graphics.h"
#include "display/xgraphics.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "menu/viewing.h"
#include "paint/paintbuf.h"
#include "paint/paintcanvas.h"
#include "paint/paintmem.h"
#include "paint/paintsurface.h"
#include "paint/painttransform.h"
#include "tasks/mptest.h"
#include "testsupport/testsupport.h"

#include <GL/gl.h>
#include <GL/glx.h>

#include <cstring>
#include <vector>

namespace {

constexpr int FW = 2048, FH = 1556;
constexpr int SW = 2560, SH = 1900; // the viewer's band (rows 315 up) holds the frame

size_t FrameBytes(int bits) {
    return size_t(FW) * FH * 4 * (bits == 8 ? 1 : 2);
}

void BM_Memcpy(benchmark::State& state) {
    const size_t n = FrameBytes(int(state.range(0)));
    std::vector<char> a(n, 1), b(n, 2);
    for (auto _ : state) {
        memcpy(b.data(), a.data(), n);
        benchmark::DoNotOptimize(b.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
}
BENCHMARK(BM_Memcpy)->Arg(8)->Arg(12)->UseRealTime()->Unit(benchmark::kMillisecond);

// p_memcpy on range(1) processors (0: all).
void BM_PaintMemcpy(benchmark::State& state) {
    const size_t n = FrameBytes(int(state.range(0)));
    MpSession pool(int(state.range(1)));
    std::vector<char> a(n, 1), b(n, 2);
    for (auto _ : state) {
        p_memcpy(b.data(), a.data(), n);
        benchmark::DoNotOptimize(b.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
    state.counters["processors"] = MpProcessors();
}
BENCHMARK(BM_PaintMemcpy)
    ->Args({8, 1})
    ->Args({8, 0})
    ->Args({12, 1})
    ->Args({12, 0})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_ReadCanvas2K(benchmark::State& state) {
    static BenchGl gl;
    const int bits = int(state.range(0));
    if (!gl.ctx) {
        state.SkipWithError("no GL context");
        return;
    }
    ClrSetDepth(bits, 0);
    if (!PaintSurfaceOpen(SW, SH, bits == 8 ? 8 : 16)) {
        state.SkipWithError("no off-screen surface");
        return;
    }
    GraphicsMaxX = SW - 1, GraphicsMaxY = SH - 1;
    GraphicsZoomMin = GraphicsZoomMag = 1;
    FrameWidth = FW, FrameHeight = FH;
    glViewport(0, 0, SW, SH);
    ViewingRecord* viewer = ViewingOpen(FW, FH, 0);
    std::vector<char> memory(FrameBytes(bits), 0);
    PaintBuffer buffer{};
    FrameHeaderInit(&buffer.Fh, memory.data(), CLR_FMT_RGBA, ClrGetBitPerChnl(), FW, FH);
    PaintDisplayCanvas(&buffer, GL_FRONT, TILE_DUMMY, 1);
    for (auto _ : state) {
        PaintReadCanvas(GL_FRONT, &buffer, TILE_DUMMY, 1);
        benchmark::DoNotOptimize(memory.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(memory.size()));
    ViewingClose(viewer);
    PaintSurfaceClose();
    ClrSetDepth(8, 0);
}
BENCHMARK(BM_ReadCanvas2K)->Arg(8)->Arg(12)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
