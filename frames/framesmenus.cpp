// The frame module's menu functions of the diagnostics page: the disk test's settings and its
// button, the proxy field mode, and the memory statistics with their bar, which the page's idle
// function keeps up to date while the bar is on screen.
#include "frames/framesmenus.h"

#include "base/log.h"
#include "display/displayhooks.h"
#include "display/graphics.h"
#include "frames/disktest.h"
#include "frames/frameio.h"
#include "frames/memory.h"
#include "menu/menu.h"

#include <GL/gl.h>

#include <chrono>

namespace {
constexpr uint32_t kNumber = MENU_FN_WAIT_RELEASE | MENU_FN_FORMAT | MENU_FN_EDIT | MENU_FN_TITLE;
constexpr uint32_t kSet = MENU_FN_WAIT_RELEASE | MENU_FN_REDRAW_PAGE | MENU_FN_TITLE | MENU_FN_SET;
constexpr uint32_t kButton = MENU_FN_WAIT_RELEASE | MENU_FN_TITLE;
constexpr uint32_t kChoice =
    MENU_FN_WAIT_RELEASE | MENU_FN_REDRAW_PAGE | MENU_FN_TITLE | MENU_FN_SET;

int MemoryBarValue = 0; // what the bar item is bound to, so that it can be redrawn alone
int MemoryBarDraws = 0;

void SayDraws() {
    Log("Memory : bar drawn %d times\n", MemoryBarDraws);
}

// The statistics refreshed once, and the page drawn again with them.
void Diagnostics() {
    MemoryUsageGet();
    MenuDisplay();
    SayDraws();
}

// Keeps the five displays and the bar up to date, at most a few times a second (the statistics
// come from /proc, and the loop runs its idle checks on every pass).
void MemoryIdle() {
    static auto last = std::chrono::steady_clock::time_point{};
    const auto now = std::chrono::steady_clock::now();
    if (now - last < std::chrono::milliseconds(200)) return;
    last = now;
    const MemoryStats before = MemoryStatistics;
    MemoryUsageGet();
    const MemoryStats& s = MemoryStatistics;
    bool changed = false;
    auto update = [&](float was, const float& value) {
        if (was == value) return;
        MenuUpdate(&value, 1);
        changed = true;
    };
    update(before.physical, s.physical);
    update(before.heap, s.heap);
    update(before.kernel, s.kernel);
    update(before.free, s.free);
    update(before.availReal, s.availReal);
    if (changed) MenuUpdate(&MemoryBarValue, 1);
}

// The share of physical memory in use, filled from the canvas's left edge in the item's colour.
void MemoryUsageDraw() {
    IdleSetFunction(MemoryIdle);
    ++MemoryBarDraws;
    if (!GraphicsInitFlag || !MenuItem) return;
    MenuDrawItemTitle("");
    const int w = ButtonCanvasRight - ButtonCanvasLeft + 1;
    const int filled = MemoryBarFilled(w, MemoryStatistics.free, MemoryStatistics.physical);
    const uint32_t c =
        MenuColorDisplayed(MenuItem->lit ? MenuItem->activeColor : MenuItem->inactiveColor);
    glColor3ub(GLubyte(c >> 24), GLubyte(c >> 16), GLubyte(c >> 8));
    if (filled > 0)
        glRecti(ButtonCanvasLeft, ButtonCanvasBottom, ButtonCanvasLeft + filled,
                ButtonCanvasTop + 1);
}

// Leaving the statistics: the idle refresh stops.
void DiagnosticsExit() {
    void (*idle)() = nullptr;
    IdleGetFunction(&idle);
    if (idle == MemoryIdle) IdleSetFunction(nullptr);
    SayDraws();
}

// The reels' pictures are made of the other field now: the cached one is stale.
void ProxyFieldChanged() {
    CurrentVideolaProxy = -1;
    if (displayHooks.reelReDraw) *displayHooks.reelReDraw = 1;
}
} // namespace

MenuFunctionRecord FramesMenuFunctions[] = {
    {"TestDisks", MENU_TYPE_BUTTON, kButton, nullptr, TestDisks, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"TestDisksPasses", MENU_TYPE_INT, kNumber, &TestDisksPasses, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"TestDisksFrames", MENU_TYPE_INT, kNumber, &TestDisksFrames, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"TestDisksMode", MENU_TYPE_INT, kSet, &TestDisksMode, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"TestDisksReadWrite", MENU_TYPE_INT, kSet, &TestDisksReadWrite, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"TestDisksFrameProxy", MENU_TYPE_INT, kSet, &TestDisksFrameProxy, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ProxyField1", MENU_TYPE_INT, kChoice, &ProxyType, ProxyFieldChanged, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"ProxyField2", MENU_TYPE_INT, kChoice, &ProxyType, ProxyFieldChanged, nullptr, 2, nullptr,
     MenuPickRect, nullptr},
    {"ProxyField1&2", MENU_TYPE_INT, kChoice, &ProxyType, ProxyFieldChanged, nullptr, 3, nullptr,
     MenuPickRect, nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};

MenuFunctionRecord MemoryMenuFunctions[] = {
    {"PhysicalMemory", MENU_TYPE_FLOAT, MENU_FN_TITLE | MENU_FN_FORMAT, &MemoryStatistics.physical,
     nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MallocMemory", MENU_TYPE_FLOAT, MENU_FN_TITLE | MENU_FN_FORMAT, &MemoryStatistics.heap,
     nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KernelMemory", MENU_TYPE_FLOAT, MENU_FN_TITLE | MENU_FN_FORMAT, &MemoryStatistics.kernel,
     nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"FreeMemory", MENU_TYPE_FLOAT, MENU_FN_TITLE | MENU_FN_FORMAT, &MemoryStatistics.free, nullptr,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"AvailRealMemory", MENU_TYPE_FLOAT, MENU_FN_TITLE | MENU_FN_FORMAT,
     &MemoryStatistics.availReal, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"Diagnostics", MENU_TYPE_BUTTON, kButton, nullptr, Diagnostics, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"DiagnosticsExit", MENU_TYPE_BUTTON, kButton, nullptr, DiagnosticsExit, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MemoryUsage", MENU_TYPE_BUTTON, 0, &MemoryBarValue, nullptr, nullptr, 0, MemoryUsageDraw,
     nullptr, nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};
