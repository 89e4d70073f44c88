// One keypad step of the LUT editor at 2048x1556 (milliseconds a step; goal under 50): a value
// changed (the three tables of 1024 entries rebuilt), the preview of a 10-bit scan shown
// through them (the LUT operator in 10-bit index mode) and drawn as the page draws it, fitted
// into the 450x360 preview item, finished, at 8 and 12 bits, on every processor. The drawing
// goes to a window on the test run's X server (its own Xvfb when DISPLAY names none).
//
// Dec 2026, 8-core EPYC at load 15 to 30: the whole frame through the tables and drawn with a
// pixel zoom took 309 ms (8 bits) and 548 ms (12 bits) a step, nearly all of it the zoomed
// glDrawPixels; the preview at the size it is drawn (the codes fitted once per file) takes
// the figures of the last run below.
//
//   build/bench/luteditor_bench
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <vector>

#include "colour/luteditor.h"
#include "colour/luteditorpage.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "ip/ipinit.h"
#include "tasks/mptest.h"
#include "testsupport/testsupport.h"

#include <GL/gl.h>
#include <GL/glx.h>

#include <algorithm>

namespace {

constexpr int kW = 2048, kH = 1556;
constexpr int kItemW = 450, kItemH = 360; // the page's preview item

// A mapped window of the page's size with a GL context current on it, once for the process.
bool DrawingContext() {
    static const bool ok = [] {
        Display* dpy = testsupport::OpenTestDisplay();
        if (!dpy) return false;
        int attrs[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, None};
        XVisualInfo* vi = glXChooseVisual(dpy, DefaultScreen(dpy), attrs);
        if (!vi) return false;
        XSetWindowAttributes swa{};
        swa.colormap = XCreateColormap(dpy, RootWindow(dpy, vi->screen), vi->visual, AllocNone);
        const Window win = XCreateWindow(dpy, RootWindow(dpy, vi->screen), 0, 0, 1280, 1024, 0,
                                         vi->depth, InputOutput, vi->visual, CWColormap, &swa);
        XMapWindow(dpy, win);
        GLXContext ctx = glXCreateContext(dpy, vi, nullptr, True);
        XFree(vi);
        if (!ctx || !glXMakeCurrent(dpy, win, ctx)) return false;
        glViewport(0, 0, 1280, 1024);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 1280, 0, 1024, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        return true;
    }();
    return ok;
}

void BM_KeypadStep(benchmark::State& state) {
    const int bits = int(state.range(0));
    ClrSetDepth(bits, 0);
    IP_Init(nullptr, nullptr, kW, kH, kW * kH, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    FrameWidth = kW;
    FrameHeight = kH;
    MpSession pool(int(sysconf(_SC_NPROCESSORS_ONLN)));
    // A scan of codes spread over 0 ... 1023, as the preview holds them (code << 6).
    LutEditorRaw.assign(size_t(kW) * kH * 3, 0);
    for (size_t i = 0; i < LutEditorRaw.size(); i++)
        LutEditorRaw[i] = uint16_t(((i * 2654435761u) >> 13) & 0x3FF) << 6;
    LutEditorRawWidth = kW;
    LutEditorRawHeight = kH;
    LutEditorReset();
    float white = 685;
    if (!DrawingContext()) {
        state.SkipWithError("no GL context on the test display");
        return;
    }
    for (auto _ : state) {
        white = white == 685 ? 686 : 685;
        LutEditorSetValue(0, white);
        LutEditorRefresh(); // the rows and curves are drawn only on the program's own screen
        LutEditorDrawPreviewIn(440, 450, kItemW, kItemH);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_KeypadStep)->Arg(8)->Arg(12)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
