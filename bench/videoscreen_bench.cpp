// Board 1's screen output: one tick of a path from the program's window (its video area,
// 720 x 576) to a video output on the software board, from the clock's step until the frame is
// on the output cable, with the window still and with a small part of the area changing every
// tick, as a page's cursor or timecode does.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>

#include <thread>

#include "platform/frameclock.h"
#include "platform/videoboard.h"
#include "platform/videocable.h"
#include "platform/x11/videoscreen.h"
#include "testsupport/testsupport.h"

namespace {

struct ScreenOutput {
    testsupport::TempDir dir;
    Display* dpy = nullptr;
    Window win = 0;
    GC gc = nullptr;
    VLServer server = nullptr;
    VLPath path = -1;
    platform::VideoCable out;
    bool ok = false;

    ScreenOutput() {
        dpy = testsupport::OpenTestDisplay();
        if (!dpy) return;
        win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1280, 1024, 0, 0, 0x204060);
        XMapWindow(dpy, win);
        gc = XCreateGC(dpy, win, 0, nullptr);
        XSync(dpy, False);
        if (!x11shim::VideoScreenAttach(nullptr, win)) return;
        VideoBoardSetup setup;
        setup.cableDir = dir.path().string();
        VideoBoardConfigure(setup);
        platform::ProgramFrameClock().SetStepped(true);
        server = vlOpenVideo("");
        const VLNode src = vlGetNode(server, VL_SRC, VL_SCREEN, VL_ANY);
        const VLNode drn = vlGetNode(server, VL_DRN, VL_VIDEO, 0);
        path = vlCreatePath(server, VL_ANY, src, drn);
        VLPath one = path;
        vlSetupPaths(server, &one, 1, VL_LOCK, VL_LOCK);
        VLControlValue v{};
        v.xyVal = {720, 576};
        vlSetControl(server, path, src, VL_SIZE, &v);
        v.xyVal = {280, 224};
        vlSetControl(server, path, src, VL_ORIGIN, &v);
        std::string why;
        ok = vlBeginTransfer(server, path, 0, nullptr) == 0 &&
             out.Open(VideoBoardCablePath(false, 1), 720, 576, &why);
    }
    ~ScreenOutput() {
        if (server) vlCloseVideo(server);
        platform::ProgramFrameClock().SetStepped(false);
        x11shim::VideoScreenDetach();
        VideoBoardConfigure(VideoBoardSetup{});
        if (dpy) {
            XFreeGC(dpy, gc);
            XDestroyWindow(dpy, win);
            XCloseDisplay(dpy);
        }
    }
    // One tick: the clock stepped, then the frame of that count on the cable.
    void Tick() {
        platform::FrameClock& clock = platform::ProgramFrameClock();
        clock.Step(1);
        const uint64_t target = clock.Count();
        uint64_t stamp = 0;
        while (!out.LastStamp(&stamp) || stamp < target)
            std::this_thread::yield();
    }
};

void BM_ScreenOutputStill(benchmark::State& state) {
    ScreenOutput s;
    if (!s.ok) {
        state.SkipWithError("no screen output");
        return;
    }
    for (auto _ : state)
        s.Tick();
}
BENCHMARK(BM_ScreenOutputStill)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScreenOutputSmallChange(benchmark::State& state) {
    ScreenOutput s;
    if (!s.ok) {
        state.SkipWithError("no screen output");
        return;
    }
    unsigned long colour = 0;
    for (auto _ : state) {
        // A 200 x 20 strip of the video area, as a timecode's digits.
        XSetForeground(s.dpy, s.gc, colour++ & 0xFFFFFF);
        XFillRectangle(s.dpy, s.win, s.gc, 300, 240, 200, 20);
        XSync(s.dpy, False);
        s.Tick();
    }
}
BENCHMARK(BM_ScreenOutputSmallChange)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
