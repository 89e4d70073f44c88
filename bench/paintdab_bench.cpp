// Dabs per second: one DrawBrush blended onto the 8-bit canvas (llvmpipe) at brush sizes 11,
// 101 and 301, beside libmypaint's dab compositing of the same sizes on one processor (a round
// dab of the same opacity onto its fixed tiled surface). And the preparation of one 2K tile set
// per reveal medium (solid, clone, restore, wash, shade) beside memcpy of the frame. Rates are of
// wall-clock time; the GL side ends every batch with glFinish so that queued work is counted. GL
// runs on the test server's display (its own Xvfb when none is given).
#include <benchmark/benchmark.h>

#include "bench/benchgl.h"
#include "display/graphics.h"
#include "display/pointer.h"
#include "display/tiling.h"
#include "display/xgraphics.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "menu/viewing.h"
#include "paint/paintbrush.h"
#include "paint/paintbuf.h"
#include "paint/paintbuftest.h"
#include "paint/paintcanvas.h"
#include "paint/paintdab.h"
#include "paint/paintgl.h"
#include "paint/paintmem.h"
#include "paint/paintraster.h"
#include "paint/paintstate.h"
#include "paint/paintsurface.h"
#include "paint/painttransform.h"
#include "testsupport/testsupport.h"

#include <GL/gl.h>
#include <GL/glx.h>

#ifdef ZINTH_HAVE_MYPAINT
extern "C" {
#include <libmypaint/mypaint-fixed-tiled-surface.h>
}
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int SW = 1024, SH = 1024;
constexpr int kBatch = 64;

// A soft round brush of 64 pixels as the current brush: opacity 1 - r^2 at r of the radius, the
// profile of libmypaint's dab at hardness 0.5, so both sides draw the same dabs.
void SoftBrush() {
    PaintFreeBrushes();
    PaintReserveBrushes(1);
    BrushRecord& b = Brushes[0];
    std::memset(&b, 0, sizeof b);
    b.size = 64;
    for (int i = 0; i < BRUSH_PRESSURE_MAP_SIZE; i++)
        b.pressureMap[i] = uint32_t(i * 255 / 100) << 24;
    auto* icon = static_cast<unsigned char*>(p_malloc(64 * 64));
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            const double r = std::hypot((x + 0.5) / 32 - 1, (y + 0.5) / 32 - 1);
            icon[y * 64 + x] = uint8_t(r >= 1 ? 0 : std::lround(255 * (1 - r * r)));
        }
    b.pixels = icon;
    b.bitsPerChannel = 8;
    b.colourFormat = 1;
    BrushItems[0].icon = icon;
    BrushItems[0].width = BrushItems[0].height = 64;
    BrushItemCount = 1;
    PaintBrush = 0;
    PaintSetDefaultSettings();
    p_resetBrushParameters();
    BrushDirectionSource = PAINT_SOURCE_OFF;
    BrushPressureSource = PAINT_SOURCE_CONSTANT;
    BrushPressureNumeric.value = 50;
    SetDrawBrushFunctions();
    std::memcpy(BrushPressureMap, b.pressureMap, sizeof BrushPressureMap);
    PaintSetupBrushTexture();
}

// The 8-bit canvas with the soft brush at a size, blending as the solid painter does; false
// when there is no GL.
bool DabCanvas(benchmark::State& state, int size) {
    static BenchGl gl;
    if (!gl.ctx) {
        state.SkipWithError("no GL context");
        return false;
    }
    ClrSetDepth(8, 0);
    // The C library maps a large block afresh at every request until it has given one back,
    // and the software GL takes and gives back a large block at its draws: before that, every
    // dab pays for fresh pages (three times its own cost at size 101, whichever benchmark runs
    // first). A running program gave large blocks back long before it paints; so does this
    // one, with a surface opened and closed, before it measures.
    static const bool freedOnce = [] {
        PaintSurfaceOpen(SW, SH, 8);
        PaintSurfaceClose();
        return true;
    }();
    (void)freedOnce;
    if (!PaintSurfaceOpen(SW, SH, 8)) {
        state.SkipWithError("no off-screen surface");
        return false;
    }
    GraphicsMaxX = SW - 1, GraphicsMaxY = SH - 1;
    PaintScreen(0, 0);
    SoftBrush();
    BrushSizeNumeric.value = size - 1;
    PaintSetDrawBuffer(GL_FRONT);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    return true;
}

void CloseDabCanvas() {
    glDisable(GL_BLEND);
    PaintFreeBrushes();
    PaintSurfaceClose();
}

// One stroke's worth of dabs at random places, finished: in a run of dabs (texturing and the
// alpha test set once, the matrices still, so that the GL joins the dabs into one draw) as the
// painters draw them, or each dab setting its own state and matrices.
void DabBatch(std::mt19937& rng, bool run) {
    static const float colour[3] = {0.8f, 0.4f, 0.2f};
    if (run) PaintDabRunBegin();
    for (int i = 0; i < kBatch; i++) {
        PointerX = short(200 + rng() % 600), PointerY = short(200 + rng() % 600);
        FloatPointerX = PointerX, FloatPointerY = PointerY;
        DrawBrush(colour, 0, -1, nullptr);
    }
    if (run) PaintDabRunEnd();
    glFinish();
}

void BM_DrawBrush(benchmark::State& state) {
    if (!DabCanvas(state, int(state.range(0)))) return;
    std::mt19937 rng(1);
    for (auto _ : state)
        DabBatch(rng, state.range(1) != 0);
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
    CloseDabCanvas();
}
BENCHMARK(BM_DrawBrush)
    ->ArgsProduct({{11, 101, 301}, {0, 1}})
    ->ArgNames({"size", "run"})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

#ifdef ZINTH_HAVE_MYPAINT
void BM_MyPaintDab(benchmark::State& state) {
    MyPaintFixedTiledSurface* s = mypaint_fixed_tiled_surface_new(SW, SH);
    MyPaintSurface* surface = mypaint_fixed_tiled_surface_interface(s);
    const float radius = float(state.range(0)) / 2;
    std::mt19937 rng(1);
    for (auto _ : state) {
        mypaint_surface_begin_atomic(surface);
        for (int i = 0; i < kBatch; i++) {
            const float x = float(200 + rng() % 600), y = float(200 + rng() % 600);
            mypaint_surface_draw_dab(surface, x, y, radius, 0.8f, 0.4f, 0.2f, 0.5f, 0.5f, 1.0f,
                                     1.0f, 0.0f, 0.0f, 0.0f);
        }
        MyPaintRectangle roi;
        mypaint_surface_end_atomic(surface, &roi);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
    mypaint_surface_unref(surface);
}
BENCHMARK(BM_MyPaintDab)->Arg(11)->Arg(101)->Arg(301)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The same batches alternating (dabs each setting their state, a run of dabs, libmypaint), so
// the machine's load falls on all three alike: the medians of the time per dab and of each GL
// way's ratio to libmypaint per round (goal at 101: not above 1).
void BM_DabsInterleaved(benchmark::State& state) {
    const int size = int(state.range(0));
    if (!DabCanvas(state, size)) return;
    MyPaintFixedTiledSurface* s = mypaint_fixed_tiled_surface_new(SW, SH);
    MyPaintSurface* surface = mypaint_fixed_tiled_surface_interface(s);
    std::mt19937 rng(1), peerRng(1);
    auto now = [] {
        return std::chrono::duration<double, std::micro>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    std::vector<double> each, run, peer, eachRatio, runRatio;
    for (auto _ : state) {
        double t = now();
        DabBatch(rng, false);
        const double e = (now() - t) / kBatch;
        t = now();
        DabBatch(rng, true);
        const double r = (now() - t) / kBatch;
        t = now();
        mypaint_surface_begin_atomic(surface);
        for (int i = 0; i < kBatch; i++) {
            // x then y, as DabBatch takes them (a call's arguments have no order).
            const float x = float(200 + peerRng() % 600), y = float(200 + peerRng() % 600);
            mypaint_surface_draw_dab(surface, x, y, float(size) / 2, 0.8f, 0.4f, 0.2f, 0.5f, 0.5f,
                                     1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
        }
        MyPaintRectangle roi;
        mypaint_surface_end_atomic(surface, &roi);
        const double p = (now() - t) / kBatch;
        each.push_back(e), run.push_back(r), peer.push_back(p);
        eachRatio.push_back(e / p), runRatio.push_back(r / p);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["each_us"] = median(each);
    state.counters["run_us"] = median(run);
    state.counters["mypaint_us"] = median(peer);
    state.counters["each_ratio"] = median(eachRatio);
    state.counters["run_ratio"] = median(runRatio);
    mypaint_surface_unref(surface);
    CloseDabCanvas();
}
BENCHMARK(BM_DabsInterleaved)
    ->Arg(11)
    ->Arg(101)
    ->Arg(301)
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);

// The check of the pairs above: one batch of dabs at the same places on both canvases, cleared
// first, and the colours compared (8-bit samples; libmypaint's premultiplied 15-bit ones scaled
// to 8 bits, which over the cleared canvas are what the GL's blend over black leaves). Counters
// differ_samples, differ_max, differ_mean and psnr.
void BM_DabCheck(benchmark::State& state) {
    const int size = int(state.range(0));
    if (!DabCanvas(state, size)) return;
    MyPaintFixedTiledSurface* s = mypaint_fixed_tiled_surface_new(SW, SH);
    MyPaintSurface* surface = mypaint_fixed_tiled_surface_interface(s);
    auto* tiled = reinterpret_cast<MyPaintTiledSurface*>(s);
    constexpr int T = MYPAINT_TILE_SIZE;
    auto tiles = [&](bool readonly, auto&& each) {
        for (int ty = 0; ty < SH / T; ty++)
            for (int tx = 0; tx < SW / T; tx++) {
                MyPaintTileRequest req;
                mypaint_tile_request_init(&req, 0, tx, ty, readonly);
                mypaint_tiled_surface_tile_request_start(tiled, &req);
                if (req.buffer) each(tx, ty, req.buffer);
                mypaint_tiled_surface_tile_request_end(tiled, &req);
            }
    };
    // libmypaint's surface starts white: cleared to transparent black as the GL canvas is.
    tiles(false, [](int, int, uint16_t* b) { std::memset(b, 0, sizeof(uint16_t) * T * T * 4); });
    std::mt19937 rng(1), peerRng(1);
    for (auto _ : state) {
        DabBatch(rng, true);
        mypaint_surface_begin_atomic(surface);
        for (int i = 0; i < kBatch; i++) {
            // x then y, as DabBatch takes them (a call's arguments have no order).
            const float x = float(200 + peerRng() % 600), y = float(200 + peerRng() % 600);
            mypaint_surface_draw_dab(surface, x, y, float(size) / 2, 0.8f, 0.4f, 0.2f, 0.5f, 0.5f,
                                     1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
        }
        MyPaintRectangle roi;
        mypaint_surface_end_atomic(surface, &roi);
    }
    std::vector<uint8_t> ours(size_t(SW) * SH * 4);
    PaintSetReadBuffer(GL_FRONT);
    p_lrectread(0, 0, SW - 1, SH - 1, ours.data());
    std::vector<uint8_t> peer(ours.size());
    tiles(true, [&](int tx, int ty, const uint16_t* b) {
        for (int y = 0; y < T; y++)
            for (int x = 0; x < T; x++)
                for (int c = 0; c < 4; c++)
                    peer[(size_t(ty * T + y) * SW + size_t(tx * T + x)) * 4 + c] =
                        uint8_t((b[(y * T + x) * 4 + c] * 255 + (1 << 14)) >> 15);
    });
    double n = 0, most = 0, sum = 0, squares = 0;
    for (int y = 0; y < SH; y++)
        for (int x = 0; x < SW; x++)
            for (int c = 0; c < 3; c++) {
                const double d = std::abs(int(ours[(size_t(y) * SW + x) * 4 + c]) -
                                          int(peer[(size_t(y) * SW + x) * 4 + c]));
                n += d != 0, most = std::max(most, d), sum += d, squares += d * d;
            }
    const double samples = 3.0 * SW * SH;
    state.counters["differ_samples"] = n;
    state.counters["differ_max"] = most;
    state.counters["differ_mean"] = sum / samples;
    state.counters["psnr"] = squares > 0 ? 10 * std::log10(255.0 * 255.0 * samples / squares) : 999;
    mypaint_surface_unref(surface);
    CloseDabCanvas();
}
BENCHMARK(BM_DabCheck)->Arg(11)->Arg(101)->Arg(301)->Iterations(1);
#endif

// ---- Preparation of one 2K tile set per reveal medium, beside memcpy of the frame ----

constexpr int FW = 2048, FH = 1556;
constexpr int PW = 2560, PH = 1900; // the viewer's band holds the frame

void BM_MemcpyFrame2K(benchmark::State& state) {
    const size_t n = size_t(FW) * FH * 4;
    std::vector<char> a(n, 1), b(n, 2);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), n);
        benchmark::DoNotOptimize(b.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
}
BENCHMARK(BM_MemcpyFrame2K)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Prepare2K(benchmark::State& state) {
    static BenchGl gl;
    if (!gl.ctx) return state.SkipWithError("no GL context");
    ClrSetDepth(8, 0);
    if (!PaintSurfaceOpen(PW, PH, 8)) return state.SkipWithError("no off-screen surface");
    GraphicsMaxX = PW - 1, GraphicsMaxY = PH - 1;
    GraphicsZoomMin = GraphicsZoomMag = 1;
    FrameWidth = FW, FrameHeight = FH;
    glViewport(0, 0, PW, PH);
    PaintScreen(0, 0);
    ViewingRecord* viewer = ViewingOpen(FW, FH, 0);
    const Rect zp = *PaintGetZPCanvas();
    TileInitScreen(&zp, FW, FH, 1);
    // The frame-buffer pool's pages the manager carves its buffers from.
    SmallPaintPool pool(size_t(FW) * FH * 4, 2);
    PaintRegisterBufType(PAINT_BUF_FRAME, FW, FH, 8, CLR_FMT_RGBA);
    PaintRegisterBufType(PAINT_BUF_WIDE, PW, PH, 8, CLR_FMT_RGBA);
    PaintAllocateBuffers(PAINT_BUF_FRAME, 3);
    PaintAllocateBuffers(PAINT_BUF_WIDE, 1);
    PaintDestinationPBuf = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    PaintRevealPBuf = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    PaintFrontPBuf = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    if (!PaintDestinationPBuf || !PaintRevealPBuf || !PaintFrontPBuf)
        return state.SkipWithError("no paint buffers");
    std::mt19937 rng(3);
    for (PaintBuffer* b : {PaintDestinationPBuf, PaintFrontPBuf})
        for (int i = 0; i < b->Fh.size; i++)
            static_cast<uint8_t*>(b->Fh.buffer)[i] = uint8_t(rng());
    PaintContext c;
    PaintSetDefaultSettings();
    PaintGetContext(&c);
    c.medium = int(state.range(0));
    c.mask_mode = PAINT_MASK_OFF;
    c.brush_colour = 100;
    c.filter = 0;
    c.brush_colour_source =
        c.medium == PAINT_MEDIUM_RESTORE ? PAINT_SOURCE_FRONT : PAINT_SOURCE_TARGET;
    c.paint_colour = {200, 40, 90, 255};
    PaintMenu = PAINT_MENU_GEOMETRY; // the preparation alone: no read-back of the canvas first
    for (auto _ : state) {
        if (!PaintDoPrepareRect(PaintGetWindow(TILE_DUMMY), &c, GL_BACK))
            return state.SkipWithError("refused");
        glFinish();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * PaintRevealPBuf->Fh.size);
    state.counters["tiles"] = TileGetNbTiles();
    PaintDestinationPBuf = PaintRevealPBuf = PaintFrontPBuf = nullptr;
    ViewingClose(viewer);
    PaintSurfaceClose();
    PaintMenu = PAINT_MENU_RASTER;
}
BENCHMARK(BM_Prepare2K)
    ->DenseRange(PAINT_MEDIUM_SOLID, PAINT_MEDIUM_SHADE)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
