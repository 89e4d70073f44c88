// The menu engine: reading a set of 9,999 items (the most the item table holds), and a full
// redraw of a page of 300 items on the display named by DISPLAY (skipped without one).
#include <benchmark/benchmark.h>

#include "base/eval.h"
#include "display/displayhooks.h"
#include "display/graphics.h"
#include "display/xgraphics.h"
#include "frame/colordepth.h"
#include "menu/flex.h"
#include "menu/menu.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

MenuFunctionRecord BenchFunctions[] = {
    {"Probe", MENU_TYPE_BUTTON, MENU_FN_TITLE, nullptr, nullptr, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};

std::filesystem::path WriteSet(int items) {
    auto dir =
        std::filesystem::temp_directory_path() / ("zinth-menu-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream out(dir / "bench.menu");
    for (EvalSystemVariable* v = EvalSystemVariables; v->value; ++v)
        out << v->name << " = 1\n";
    out << "Color 4, 200, 40, 40\nColor 6, 255, 255, 255\nFont 0, fixed, 0\n"
           "Button 1\nFont 0\nColor 4\nRectf 0, 0, -1, -1\nColor 6\nRect 0, 0, -1, -1\n"
           "NameAt 4, 10\nActive\nName\nEnd\n"
           "Menu Main, Blank\nButton 1, 1\nInactive 6\nActive 6\nSize 60, 24\n";
    for (int i = 0; i < items - 1; ++i)
        out << "Location " << (i % 20) * 62 << ", " << (i / 20 % 40) * 25 << "\nTitle Item" << i
            << "\nProbe , " << i << "\n";
    out << "End\nEnd\n";
    return dir;
}

void Read(const std::filesystem::path& dir) {
    std::snprintf(MenuDirectory, sizeof MenuDirectory, "%s", dir.c_str());
    std::snprintf(FlexDefault, sizeof FlexDefault, "bench");
    EvalReset();
    FlexRead("menu");
}

void BM_ReadMenuSet(benchmark::State& state) {
    GraphicsWidth = 1280;
    GraphicsHeight = 1024;
    FlexRegisterFunctions(FLEX_PROGRAM, BenchFunctions);
    auto dir = WriteSet(9999); // 9,998 items and the page's End
    for (auto _ : state)
        Read(dir);
    state.counters["items"] = FlexMenuItemCount;
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ReadMenuSet)->Unit(benchmark::kMillisecond);

void BM_RedrawPage(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no DISPLAY");
        return;
    }
    static bool up = false;
    if (!up) {
        XGraphicsOpenDisplay();
        FlexRegisterFunctions(FLEX_PROGRAM, BenchFunctions);
        auto dir = WriteSet(301);
        Read(dir);
        std::filesystem::remove_all(dir);
        displayHooks.menuFonts = MenuFontSlots;
        ClrSetDepth(8, 0);
        GraphicsInit();
        MenuInit();
        up = true;
    }
    for (auto _ : state) {
        MenuDisplay();
        glFinish();
    }
    state.counters["items"] = 300;
}
BENCHMARK(BM_RedrawPage)->Unit(benchmark::kMillisecond);

// The part of a full redraw that does not depend on the page: one full-screen copy to the front
// and the swap (on a software GL both go through the X server).
void BM_FullScreenCopyAndSwap(benchmark::State& state) {
    if (!std::getenv("DISPLAY") || !GraphicsInitFlag) {
        state.SkipWithError("no graphics (run after BM_RedrawPage)");
        return;
    }
    for (auto _ : state) {
        glDrawBuffer(GL_FRONT);
        glReadBuffer(GL_BACK);
        glRasterPos2i(0, 0);
        glCopyPixels(0, 0, GraphicsMaxX + 1, GraphicsMaxY + 1, GL_COLOR);
        glDrawBuffer(GL_BACK);
        swapbuffers();
        glFinish();
    }
}
BENCHMARK(BM_FullScreenCopyAndSwap)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
