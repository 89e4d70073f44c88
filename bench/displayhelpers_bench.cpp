// The display helpers that per-line and per-tile loops call: format queries, frame headers,
// rectangle subtraction and matrix products.
#include "display/matrix.h"
#include "frame/colordepth.h"
#include "frame/framehead.h"
#include "frame/rect.h"

#include <benchmark/benchmark.h>

static void BM_FormatQueries(benchmark::State& state) {
    // The depth is set once, outside the timed loop, because the queries below are passed only the
    // format.
    ClrSetDepth(12, 2048);
    int fmt = CLR_FMT_RGB;
    for (auto _ : state) {
        int off = 0;
        benchmark::DoNotOptimize(ClrGetBytePerPixel(fmt) + ClrGetChnlOffset(fmt, CLR_BLUE) +
                                 ClrGetBufLayoutMem(fmt, 100, 2048, &off) + off);
        // Alternating RGB and RGBA gives successive passes different arguments, so one pass's
        // result can't stand for the next.
        fmt = fmt == CLR_FMT_RGB ? CLR_FMT_RGBA : CLR_FMT_RGB;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FormatQueries);

static void BM_FrameHeaderInit(benchmark::State& state) {
    FrameHeader fh;
    int width = 2048;
    for (auto _ : state) {
        FrameHeaderInit(&fh, nullptr, CLR_FMT_RGB, 12, width, 1556);
        benchmark::DoNotOptimize(fh);
        // Flips between 2048 and 2049, so the header can't be computed once and reused across
        // passes.
        width ^= 1;
    }
}
BENCHMARK(BM_FrameHeaderInit);

static void BM_SubtractRect(benchmark::State& state) {
    Rect frame{0, 0, 2047, 1555}, active{100, 200, 1900, 1400}, out[4];
    int count = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(subtractRect(&frame, &active, out, &count));
        benchmark::DoNotOptimize(out);
        // Flipping the low bit moves one edge by a single pixel; active stays strictly inside
        // frame, leaving a border on all four sides.
        active.x1 ^= 1;
    }
}
BENCHMARK(BM_SubtractRect);

static void BM_MatrixMulInvert(benchmark::State& state) {
    float a[16], b[16], c[16];
    mh3d_gl_perspective(45, 1.33f, 1, 100, a);
    mh3d_gl_rot(20, 'y', b);
    for (auto _ : state) {
        mh3d_mul(c, a, b);
        // Inverts in place; the product is rebuilt from a and b each pass, so inverses don't
        // accumulate.
        mh3d_invert(c, mh3d_determinant(c), c);
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_MatrixMulInvert);

BENCHMARK_MAIN();
