// Shared by the GL benchmarks: one double-buffered GL context on $DISPLAY for the process
// (a window of width x height with a window-sized orthographic view), and rounds that
// alternate our code with its peer so that the load of other programs falls on both alike.
#pragma once

#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glx.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace glbench {

inline bool MakeContext(int width = 800, int height = 600) {
    static bool made = false, ok = false;
    if (made) return ok;
    made = true;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return false;
    int attrs[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8,   GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE,
                   8,        GLX_DEPTH_SIZE,   16,           None};
    XVisualInfo* vi = glXChooseVisual(dpy, DefaultScreen(dpy), attrs);
    if (!vi) return false;
    Window root = RootWindow(dpy, vi->screen);
    XSetWindowAttributes swa{};
    swa.colormap = XCreateColormap(dpy, root, vi->visual, AllocNone);
    Window win = XCreateWindow(dpy, root, 0, 0, unsigned(width), unsigned(height), 0, vi->depth,
                               InputOutput, vi->visual, CWColormap, &swa);
    XMapWindow(dpy, win);
    GLXContext ctx = glXCreateContext(dpy, vi, nullptr, True);
    ok = ctx && glXMakeCurrent(dpy, win, ctx);
    if (ok) {
        glViewport(0, 0, width, height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, width, 0, height, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    return ok;
}

inline double Seconds(auto&& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Alternates ours and the peer for some rounds; counters in milliseconds and the median of the
// per-round ratios (ours over the peer's time).
template <class Ours, class Peer>
void Alternate(benchmark::State& state, int rounds, Ours ours, Peer peer) {
    std::vector<double> a, b, ratio;
    for (auto _ : state) {
        a.clear(), b.clear(), ratio.clear();
        for (int r = 0; r < rounds; ++r) {
            a.push_back(Seconds(ours));
            b.push_back(Seconds(peer));
            ratio.push_back(a.back() / b.back());
        }
    }
    state.counters["ours_ms"] = Median(a) * 1e3;
    state.counters["peer_ms"] = Median(b) * 1e3;
    state.counters["ratio"] = Median(ratio);
}

} // namespace glbench
