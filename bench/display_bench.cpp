// Frame display throughput: frames of 8 and 16 bits per channel (the 12-bit frames travel as
// unsigned shorts) at film 2K (2048 x 1556) and PAL (720 x 576), drawn with glDrawPixels at
// zoom 1 and through the viewer with GL pixel zoom and with the software resampler.
//
// Rates are of wall-clock time: the renderer works in threads of its own.
// Runs on $DISPLAY when it is set, else on an Xvfb of its own large enough for a 2K frame.
#include <benchmark/benchmark.h>

#include "display/displayhooks.h"
#include "display/graphics.h"
#include "display/kqgl.h"
#include "display/pixtransfer.h"
#include "display/viewer.h"
#include "display/xgraphics.h"
#include "frame/colordepth.h"
#include "ip/ipzoom.h"

#include <GL/gl.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

pid_t server = 0;

void StopServer() {
    if (server > 0) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    }
}

// Starts Xvfb on a free display with a 2560 x 1664 screen and points DISPLAY at it.
bool StartServer() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    server = fork();
    if (server == 0) {
        dup2(fds[1], 3);
        int devnull = open("/dev/null", 1);
        dup2(devnull, 1);
        dup2(devnull, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "2560x1664x24", "-nolisten",
               "tcp", "+extension", "GLX", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char buf[16] = {};
    ssize_t n = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    if (n <= 0) return false;
    std::string display = ":" + std::string(buf, static_cast<size_t>(n));
    while (!display.empty() && (display.back() == '\n' || display.back() == ' '))
        display.pop_back();
    setenv("DISPLAY", display.c_str(), 1);
    std::atexit(StopServer);
    return true;
}

struct Frame {
    Frame(int depth, int w, int h) {
        FrameHeader probe;
        FrameHeaderInit(&probe, nullptr, CLR_FMT_RGB, depth, w, h);
        data.resize(static_cast<size_t>(probe.size));
        for (size_t i = 0; i < data.size(); i++)
            data[i] = static_cast<unsigned char>(i * 31);
        if (depth == 12)
            for (size_t i = 1; i < data.size(); i += 2)
                data[i] &= 0x0F;
        FrameHeaderInit(&fh, data.data(), CLR_FMT_RGB, depth, w, h);
    }
    std::vector<unsigned char> data;
    FrameHeader fh;
};

void Setup() {
    static bool up = false;
    if (up) return;
    if (!getenv("DISPLAY") && !StartServer()) {
        std::fprintf(stderr, "display_bench: no X server\n");
        std::exit(1);
    }
    XGraphicsOpenDisplay();
    ClrSetDepth(8, 0);
    GraphicsInit();
    GraphicsScreen();
    glDisable(GL_SCISSOR_TEST);
    displayHooks.zoomBuffer = IP_Zoom_Buffer;
    up = true;
}

// glDrawPixels of a whole frame at zoom 1 (the screen holds a 2K frame).
void BM_DrawPixels(benchmark::State& state) {
    Setup();
    int depth = static_cast<int>(state.range(0)), w = static_cast<int>(state.range(1)),
        h = static_cast<int>(state.range(2));
    Frame f(depth, w, h);
    Rect image{0, 0, w - 1, h - 1};
    Rect screen{0, 0, w - 1, h - 1};
    if (w > GraphicsMaxX + 1 || h > GraphicsMaxY + 1) {
        state.SkipWithError("screen smaller than the frame");
        return;
    }
    for (auto _ : state) {
        lrectwriteFH(&f.fh, &image, &screen);
        glFinish();
    }
    state.counters["Mpixel/s"] = benchmark::Counter(
        static_cast<double>(w) * h * static_cast<double>(state.iterations()) / 1e6,
        benchmark::Counter::kIsRate);
}

// A frame through the viewer at a zoom level, by GL pixel zoom or by the software resampler.
void BM_ViewerZoom(benchmark::State& state) {
    Setup();
    int depth = static_cast<int>(state.range(0)), w = static_cast<int>(state.range(1)),
        h = static_cast<int>(state.range(2));
    float level = static_cast<float>(state.range(3));
    int path = static_cast<int>(state.range(4));
    Frame f(depth, w, h);
    Rect window{0, 0, GraphicsMaxX, GraphicsMaxY};
    VuRecord* vu = VuOpen(&window);
    std::vector<unsigned char> work(static_cast<size_t>(GraphicsMaxX + 1) * (GraphicsMaxY + 1) * 8);
    VuSetBuffer(vu, work.data(), static_cast<int>(work.size()));
    VuSetZoom(vu, level);
    VuSetZoomPath(vu, path);
    // The frame centred in the viewer's window, as the page viewers place it.
    Rect size{0, 0, w - 1, h - 1}, rect;
    centerRect(&size, &rect, &window);
    for (auto _ : state) {
        VuRectWrite(vu, &rect, &f.fh);
        glFinish();
    }
    Rect cs;
    VuGetClipScreen(vu, &cs);
    state.counters["Mpixel/s"] =
        benchmark::Counter(static_cast<double>(getRectWidth(&cs)) * getRectHeight(&cs) *
                               static_cast<double>(state.iterations()) / 1e6,
                           benchmark::Counter::kIsRate);
    state.SetLabel(path == VU_ZOOM_GL ? "GL zoom" : "software zoom");
    VuClose(vu);
}

// Pixel draws of side x side RGBA bytes (side 2048: a 2K frame), n of them before the GL is
// waited for, by glDrawPixels (kept 0) or through the kept texture (kept 1): a software GL waits
// for the draws that use the kept texture before it is filled again, so many small draws in a
// row may lose what large ones gain.
void BM_KeptPixels(benchmark::State& state) {
    Setup();
    const int kept = int(state.range(0)), side = int(state.range(1)), n = int(state.range(2));
    const int w = side, h = side == 2048 ? 1556 : side;
    std::vector<unsigned char> px(size_t(w) * h * 4);
    for (size_t i = 0; i < px.size(); i++)
        px[i] = static_cast<unsigned char>(i * 31);
    const int was = kqDrawPixelsKept(kept ? 2 : 0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (auto _ : state) {
        for (int i = 0; i < n; i++) {
            const int x = (i * 37) % (GraphicsMaxX + 1 - w + 1),
                      y = (i * 53) % (GraphicsMaxY + 1 - h + 1);
            kqDrawPixels(x, y, x + w - 1, y + h - 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        }
        glFinish();
    }
    glDisable(GL_BLEND);
    kqDrawPixelsKept(was);
    state.counters["draws"] = n; // real time over draws: the time of one draw
}

} // namespace

BENCHMARK(BM_KeptPixels)
    ->ArgNames({"kept", "side", "n"})
    ->Args({0, 32, 100})
    ->Args({1, 32, 100})
    ->Args({0, 128, 20})
    ->Args({1, 128, 20})
    ->Args({0, 256, 10})
    ->Args({1, 256, 10})
    ->Args({0, 512, 4})
    ->Args({1, 512, 4})
    ->Args({0, 1024, 4})
    ->Args({1, 1024, 4})
    ->Args({0, 2048, 1})
    ->Args({1, 2048, 1})
    ->Args({0, 2048, 4})
    ->Args({1, 2048, 4})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_DrawPixels)
    ->ArgNames({"bits", "w", "h"})
    ->Args({8, 2048, 1556})
    ->Args({12, 2048, 1556})
    ->Args({8, 720, 576})
    ->Args({12, 720, 576})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// 2K frames shown at half size, PAL frames at twice their size; Mpixel/s of screen pixels.
BENCHMARK(BM_ViewerZoom)
    ->ArgNames({"bits", "w", "h", "level", "path"})
    ->Args({8, 2048, 1556, 0, VU_ZOOM_GL})
    ->Args({8, 2048, 1556, 0, VU_ZOOM_SOFTWARE})
    ->Args({12, 2048, 1556, 0, VU_ZOOM_GL})
    ->Args({12, 2048, 1556, 0, VU_ZOOM_SOFTWARE})
    ->Args({8, 720, 576, 2, VU_ZOOM_GL})
    ->Args({8, 720, 576, 2, VU_ZOOM_SOFTWARE})
    ->Args({12, 720, 576, 2, VU_ZOOM_GL})
    ->Args({12, 720, 576, 2, VU_ZOOM_SOFTWARE})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
