// The program's graphics for a benchmark that draws: the display, the colour depth and the main
// window, brought up once; without an X server the benchmark says so and stops.
#pragma once

#include "display/graphics.h"
#include "display/xgraphics.h"
#include "frame/colordepth.h"

#include <cstdio>
#include <cstdlib>

inline void BenchOpenGraphics(const char* name) {
    static bool open = false;
    if (open) return;
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "%s: no X server (run under xvfb-run)\n", name);
        std::exit(1);
    }
    XGraphicsOpenDisplay();
    ClrSetDepth(8, 0);
    GraphicsInit();
    GraphicsScreen();
    open = true;
}
