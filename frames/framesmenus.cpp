// The frame module's menu functions of the diagnostics page: the disk test's settings and its
// button, and the proxy field mode.
#include "frames/framesmenus.h"

#include "display/displayhooks.h"
#include "frames/disktest.h"
#include "frames/frameio.h"
#include "frames/memory.h"
#include "menu/menu.h"

namespace {
constexpr uint32_t kNumber = MENU_FN_WAIT_RELEASE | MENU_FN_FORMAT | MENU_FN_EDIT | MENU_FN_TITLE;
constexpr uint32_t kSet = MENU_FN_WAIT_RELEASE | MENU_FN_REDRAW_PAGE | MENU_FN_TITLE | MENU_FN_SET;
constexpr uint32_t kButton = MENU_FN_WAIT_RELEASE | MENU_FN_TITLE;
constexpr uint32_t kChoice =
    MENU_FN_WAIT_RELEASE | MENU_FN_REDRAW_PAGE | MENU_FN_TITLE | MENU_FN_SET;

// The statistics refreshed once, and the page drawn again with them.
void Diagnostics() {
    MemoryUsageGet();
    MenuDisplay();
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
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};
