// Board 0 frame by frame on the software GL, PAL at 8 and 12 bits (16-bit words, as the
// capture reads and the print draws a 12-bit framestore's frames): the capture's grab (the live
// refresh drawing the input cable's frame into the live-video area, then the area read back)
// against a plain glReadPixels of the same rectangle and pixel type; a print's frame (drawn into
// the back buffer, sent on the output cable from it, swapped) against a plain glDrawPixels and
// swap of the same frame; and each against the GL's part of it alone (the stand-in's draw of the
// cable's frame into both buffers and the read back; the print's draw, read back and swap), so
// that what is ours shows apart from what the software GL takes. The frame clock is stepped, so no
// wait for a frame is timed; the goals are a grab under half a frame period (20 ms) and a print's
// frame under one (40 ms).
#include "platform/frameclock.h"
#include "platform/videocable.h"
#include "platform/x11/board0.h"
#include "testsupport/testsupport.h"

#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glx.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kScreenW = 1280, kScreenH = 1024, kW = 720, kH = 576;
constexpr int kX = 280, kY = 380; // the live-video area of the VTR page

// A mapped double-buffered window of the screen's size, the cables in a run directory of its
// own, the deck's side of the input cable fed with a frame.
struct Board {
    testsupport::TempDir dir;
    Display* dpy = nullptr;
    Window win = 0;
    GLXContext ctx = nullptr;
    platform::VideoCable deck;
    std::vector<unsigned char> uyvy = std::vector<unsigned char>(size_t(kW) * kH * 2),
                               rgb = std::vector<unsigned char>(size_t(kW) * kH * 3),
                               read = std::vector<unsigned char>(size_t(kW) * kH * 3);
    std::vector<uint16_t> rgb16 = std::vector<uint16_t>(size_t(kW) * kH * 3),
                          read16 = std::vector<uint16_t>(size_t(kW) * kH * 3);
    bool ok = false;
    Board() {
        const std::string run = (dir / "run").string();
        mkdir(run.c_str(), 0700);
        setenv("ZINTH_RUN_DIR", run.c_str(), 1);
        dpy = testsupport::OpenTestDisplay();
        if (!dpy) return;
        int attrs[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, None};
        XVisualInfo* vi = glXChooseVisual(dpy, DefaultScreen(dpy), attrs);
        if (!vi) return;
        XSetWindowAttributes swa{};
        swa.colormap = XCreateColormap(dpy, RootWindow(dpy, vi->screen), vi->visual, AllocNone);
        win = XCreateWindow(dpy, RootWindow(dpy, vi->screen), 0, 0, kScreenW, kScreenH, 0,
                            vi->depth, InputOutput, vi->visual, CWColormap, &swa);
        XMapWindow(dpy, win);
        XSync(dpy, False);
        ctx = glXCreateContext(dpy, vi, nullptr, True);
        XFree(vi);
        glXMakeCurrent(dpy, win, ctx);
        glViewport(0, 0, kScreenW, kScreenH);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, kScreenW, 0, kScreenH, -1, 1);
        platform::ProgramFrameClock().SetStepped(true);
        x11shim::Board0SetArea(kX, kY, kX + kW - 1, kY + kH - 1, kW, kH);
        std::string why;
        if (!deck.Open(x11shim::Board0InputPath(), kW, kH, &why)) return;
        for (size_t i = 0; i < rgb.size(); ++i) {
            rgb[i] = (unsigned char)(i * 7 % 251);
            rgb16[i] = uint16_t(rgb[i] * 257);
        }
        platform::RgbToUyvy(rgb.data(), kW, kH, uyvy.data());
        ok = true;
    }
};

Board& TheBoard() {
    static Board b;
    return b;
}

void ReadArea(Board& b, int bits) {
    glReadBuffer(GL_FRONT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (bits == 12)
        glReadPixels(kX, kY, kW, kH, GL_RGB, GL_UNSIGNED_SHORT, b.read16.data());
    else
        glReadPixels(kX, kY, kW, kH, GL_RGB, GL_UNSIGNED_BYTE, b.read.data());
}

void DrawArea(Board& b, int bits) {
    glDrawBuffer(GL_BACK);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glRasterPos2i(kX, kY);
    if (bits == 12)
        glDrawPixels(kW, kH, GL_RGB, GL_UNSIGNED_SHORT, b.rgb16.data());
    else
        glDrawPixels(kW, kH, GL_RGB, GL_UNSIGNED_BYTE, b.rgb.data());
}

// The capture's grab: a new frame on the input cable each time (the deck's output), drawn into
// the live-video area by the refresh, then read back.
void BM_CaptureGrab(benchmark::State& state) {
    Board& b = TheBoard();
    if (!b.ok) return state.SkipWithError("no display");
    platform::FrameClock& clock = platform::ProgramFrameClock();
    for (auto _ : state) {
        // The deck's part, untimed: a different frame each time (a still one is not drawn
        // again) sent on the input cable.
        state.PauseTiming();
        b.uyvy[0] ^= 1;
        b.deck.Send(clock.Count(), b.uyvy.data());
        state.ResumeTiming();
        x11shim::Board0LiveRefresh();
        ReadArea(b, int(state.range(0)));
        glFinish();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_PlainReadPixels(benchmark::State& state) {
    Board& b = TheBoard();
    if (!b.ok) return state.SkipWithError("no display");
    for (auto _ : state) {
        ReadArea(b, int(state.range(0)));
        glFinish();
    }
    state.SetItemsProcessed(state.iterations());
}

// A print's frame: drawn into the back buffer, sent on the output cable from it, swapped.
void BM_PrintFrame(benchmark::State& state) {
    Board& b = TheBoard();
    if (!b.ok) return state.SkipWithError("no display");
    uint64_t count = 1000;
    for (auto _ : state) {
        // The deck on the input has dealt with the count before (on a stepped clock the
        // send waits for that, as the program never runs ahead of the deck): its part, untimed.
        state.PauseTiming();
        b.deck.Send(count, b.uyvy.data());
        state.ResumeTiming();
        DrawArea(b, int(state.range(0)));
        x11shim::Board0SendBack(++count);
        glXSwapBuffers(b.dpy, b.win);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_PlainDrawAndSwap(benchmark::State& state) {
    Board& b = TheBoard();
    if (!b.ok) return state.SkipWithError("no display");
    for (auto _ : state) {
        DrawArea(b, int(state.range(0)));
        glXSwapBuffers(b.dpy, b.win);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations());
}

// The GL's part of a grab alone: the frame drawn into the area of both buffers (as the stand-in
// for the board draws what the cable brings) and read back. Against BM_CaptureGrab, what is
// ours: the cable's frame taken, compared with the last and converted from UYVY.
void BM_PlainRefreshAndRead(benchmark::State& state) {
    Board& b = TheBoard();
    if (!b.ok) return state.SkipWithError("no display");
    for (auto _ : state) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glDrawBuffer(GL_FRONT_AND_BACK);
        glRasterPos2i(kX, kY);
        glDrawPixels(kW, kH, GL_RGB, GL_UNSIGNED_BYTE, b.rgb.data());
        glDrawBuffer(GL_BACK);
        glFlush();
        ReadArea(b, int(state.range(0)));
        glFinish();
    }
    state.SetItemsProcessed(state.iterations());
}

// The GL's part of a print's frame alone: drawn, the area read back as the output cable takes
// it, swapped. Against BM_PrintFrame, what is ours: the conversion to UYVY and the cable's send.
void BM_PlainDrawReadAndSwap(benchmark::State& state) {
    Board& b = TheBoard();
    if (!b.ok) return state.SkipWithError("no display");
    for (auto _ : state) {
        DrawArea(b, int(state.range(0)));
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(kX, kY, kW, kH, GL_RGB, GL_UNSIGNED_BYTE, b.read.data());
        glXSwapBuffers(b.dpy, b.win);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_PlainRefreshAndRead)
    ->ArgName("bits")
    ->Arg(8)
    ->Arg(12)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(BM_PlainDrawReadAndSwap)
    ->ArgName("bits")
    ->Arg(8)
    ->Arg(12)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(BM_CaptureGrab)
    ->ArgName("bits")
    ->Arg(8)
    ->Arg(12)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(BM_PlainReadPixels)
    ->ArgName("bits")
    ->Arg(8)
    ->Arg(12)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(BM_PrintFrame)
    ->ArgName("bits")
    ->Arg(8)
    ->Arg(12)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(BM_PlainDrawAndSwap)
    ->ArgName("bits")
    ->Arg(8)
    ->Arg(12)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

BENCHMARK_MAIN();
