// The paint page's step at 2K (2048 x 1556, 8 bits): the painted frame saved into the destination
// clip (written in place once it has a frame of its own) while the next frame is loaded into the
// paint buffers, then the reveal prepared on the canvas for a solid stroke, on a volume file in
// $ZINTH_BENCH_DIR (default: the system's temporary directory). scripts/bench-paintstep runs fio
// beside it, writing and reading the same bytes with the same transfers on the same file system.
#include <benchmark/benchmark.h>

#include "base/programflags.h"
#include "bench/benchgl.h"
#include "bench/benchhome.h"
#include "display/graphics.h"
#include "display/tiling.h"
#include "display/xgraphics.h"
#include "frame/colordepth.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "frames/memorytest.h"
#include "framestore/framerefs.h"
#include "ip/ipinit.h"
#include "menu/viewing.h"
#include "paint/paintbuf.h"
#include "paint/paintcanvas.h"
#include "paint/paintframeio.h"
#include "paint/paintframes.h"
#include "paint/paintgl.h"
#include "paint/paintraster.h"
#include "paint/paintstate.h"
#include "paint/paintsurface.h"
#include "paint/painttransform.h"
#include "reels/reels.h"
#include "reels/roles.h"
#include "testsupport/testsupport.h"

#include <GL/gl.h>
#include <GL/glx.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int FW = 2048, FH = 1556;
constexpr int SW = 2560, SH = 1900; // the viewer's band (rows 315 up) holds the frame
constexpr int Frames = 6;

// A 2K volume file with a front clip of Frames frames on reel 0 and the destination on reel 1.
struct Store {
    std::string dir;
    bool ok = false;
    Store() {
        dir = BenchScratch("zinth-paintstep");
        const std::string volume = dir + "/volume";
        const std::string fsvol = (testsupport::BinDir() / "fsvol").string();
        const std::string make = fsvol + " init " + volume + " 1200 > /dev/null && " + fsvol +
                                 " mkpart " + volume + " 0 Paint2K " + dir + "/clips " +
                                 std::to_string(FW) + " " + std::to_string(FH) + " > /dev/null";
        if (std::system(make.c_str()) != 0) return;
        std::snprintf(FrameStoreName, sizeof FrameStoreName, "%s", volume.c_str());
        std::snprintf(FrameStorePartitionName, sizeof FrameStorePartitionName, "Paint2K");
        std::snprintf(ClipBaseDirectory, sizeof ClipBaseDirectory, "%s/clips", dir.c_str());
        FrameStorePartition = -1;
        VolumeInitFlag = PartitionInitFlag = 0;
        FramesConfirm = [] { return 1; };
        MemoryStatsSource = PlentyOfMemory;
        FramesInit();
        MemoryInit();
        IP_Init(IP_Buffer, IP_AcbufBuffer, FrameWidth, FrameHeight, int32_t(FramePixelSize), 0, 0,
                0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        ReelInit();
        ClipRecord* c = ReelAllocateClip(0, 0, -1);
        std::vector<uint8_t> pixels(FrameBufferSize);
        for (int i = 0; i < Frames; i++) {
            for (size_t k = 0; k < pixels.size(); k++)
                pixels[k] = uint8_t(k * 7 + size_t(i) * 31);
            const int frame = allocFreeFrame();
            WriteFrame(frame, pixels.data());
            ClipAllocateFrames(c, 1);
            ClipFramePtr->No = frame;
        }
        ok = FrameWidth == FW && FrameHeight == FH && RoleSet(ROLE_FRONT, 0, 0, 0) &&
             RoleSet(ROLE_DESTINATION, 1, -1, 0);
    }
    ~Store() {
        ReelsClear();
        MemoryUninit();
        FramesUnInit();
        std::filesystem::remove_all(dir);
    }
};

// state.range(0): 1 the step's transfers at once (the write beside the reads), 0 one after the
// other.
void BM_PaintStep2K(benchmark::State& state) {
    PaintFrameIoAtOnce(int(state.range(0)));
    static BenchGl gl;
    static Store store;
    if (!gl.ctx || !store.ok) {
        state.SkipWithError(!gl.ctx ? "no GL context" : "no 2K volume");
        return;
    }
    ClrSetDepth(8, 0);
    if (!PaintSurfaceOpen(SW, SH, 8)) {
        state.SkipWithError("no canvas surface");
        return;
    }
    GraphicsMaxX = SW - 1, GraphicsMaxY = SH - 1;
    GraphicsZoomMin = GraphicsZoomMag = 1;
    glViewport(0, 0, SW, SH);
    ViewingRecord* viewer = ViewingOpen(FW, FH, 0);
    PaintScreen(0, 0);
    const Rect zp = *PaintGetZPCanvas();
    TileInitScreen(&zp, FW, FH, 1);

    PaintInitBufMgt();
    PaintRegisterBufType(PAINT_BUF_FRAME, FW, FH, 8, CLR_FMT_RGBA);
    PaintEstablishBufferAlias(PAINT_BUF_WIDE, PAINT_BUF_FRAME);
    PaintAllocateBuffers(PAINT_BUF_FRAME, 9);
    PaintDestinationPBuf = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    PaintFrontPBuf = PaintBackPBuf = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    PaintUndoPBuf = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    PaintMaskPBuf = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    PaintUndoMaskPBuf = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    PaintRevealPBuf = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    PaintMenu = PAINT_MENU_RASTER;
    MaskMode = PAINT_MASK_OFF;
    PaintClipSelect = PAINT_FRONT_CLIP;
    PaintStartClips(PAINT_FRONT_CLIP);
    PaintFrameNumeric.value = 1;
    PaintLoadFrames();
    PaintContext c;
    PaintGetContext(&c);
    c.medium = PAINT_MEDIUM_SOLID;
    c.mask_mode = PAINT_MASK_OFF;
    c.brush_colour = 50; // a reveal mixed with the picture, as a wash of colour
    c.filter = 0;
    c.both = c.show = 0;
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    // One pass over the clip first, each frame prepared as the page prepares it: every
    // destination frame has a frame of its own. The preparation after a frame's first visit is
    // reported on its own as first_pass_prepare_ms, and prepare_ms is what a step to a frame
    // already visited costs. The first preparation of all compiles the software GL's programs
    // for its draws and makes its kept texture (over half a second): on its own, as warmup_ms,
    // so that it does not count as the first visit of one frame.
    const auto w0 = Clock::now();
    PrepareBuffers(TILE_DUMMY, &c);
    glFinish();
    const double warmup = ms(w0, Clock::now());
    double firstPass = 0;
    for (int f = 1; f <= Frames; f++) {
        CanvasModified = 1;
        PaintGotoFrame(f);
        const auto p0 = Clock::now();
        PrepareBuffers(TILE_DUMMY, &c);
        glFinish();
        firstPass += ms(p0, Clock::now());
    }
    int frame = 1;
    double step = 0, prepare = 0;
    for (auto _ : state) {
        // The operator painted the frame (only its flag matters to the save) and steps on: the
        // step saves the frame and loads the next (with the undo copies), the write beside the
        // reads; then the preparation.
        CanvasModified = 1;
        frame = frame % Frames + 1;
        const auto t0 = Clock::now();
        PaintGotoFrame(frame);
        const auto t1 = Clock::now();
        PrepareBuffers(TILE_DUMMY, &c);
        glFinish();
        const auto t2 = Clock::now();
        step += ms(t0, t1), prepare += ms(t1, t2);
    }
    const double n = double(state.iterations());
    // The save and the load apart, for where the time goes: the save alone, then the load.
    constexpr int Apart = 6;
    double save = 0, load = 0;
    for (int i = 0; i < Apart; i++) {
        CanvasModified = 1;
        frame = frame % Frames + 1;
        const auto t0 = Clock::now();
        PaintSaveCurrentFrame();
        const auto t1 = Clock::now();
        PaintGotoFrame(frame);
        const auto t2 = Clock::now();
        save += ms(t0, t1), load += ms(t1, t2);
        PrepareBuffers(TILE_DUMMY, &c);
        glFinish();
    }
    state.counters["save_load_ms"] = step / n;
    state.counters["save_ms"] = save / Apart;
    state.counters["load_ms"] = load / Apart;
    state.counters["prepare_ms"] = prepare / n;
    state.counters["first_pass_prepare_ms"] = firstPass / Frames;
    state.counters["warmup_ms"] = warmup;
    const double bytes = double(FrameByteSize);
    state.counters["frame_MB"] = bytes / 1048576.0;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(2 * bytes));
    PaintUnInitBufMgt();
    PaintDestinationPBuf = PaintFrontPBuf = PaintBackPBuf = PaintUndoPBuf = PaintMaskPBuf =
        PaintUndoMaskPBuf = PaintRevealPBuf = nullptr;
    ViewingClose(viewer);
    PaintSurfaceClose();
}
BENCHMARK(BM_PaintStep2K)
    ->Arg(1)
    ->Arg(0)
    ->Arg(1)
    ->Arg(0)
    ->UseRealTime()
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
