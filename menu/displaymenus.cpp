// The menu functions the graphics and pointer modules offer the menu files: multisampling, the
// menu background grey, and the tablet's pressure threshold and data rate.
#include "menu/displaymenus.h"

#include "display/displayhooks.h"
#include "display/graphics.h"
#include "display/pointer.h"
#include "menu/flex.h"

// The grey is recomputed before the redraw flag is raised. The flag pointer is null until a module
// sets the hook, and then only the grey changes.
void GraphicsBackgroundIntensityUpdate() {
    GraphicsBackgroundUpdate();
    if (displayHooks.reelReDraw) *displayHooks.reelReDraw = 1;
}

namespace {
constexpr uint32_t kToggle =
    MENU_FN_WAIT_RELEASE | MENU_FN_REDRAW_ITEM | MENU_FN_TITLE | MENU_FN_SET;
constexpr uint32_t kTogglePage =
    MENU_FN_WAIT_RELEASE | MENU_FN_REDRAW_PAGE | MENU_FN_TITLE | MENU_FN_SET;
constexpr uint32_t kNumber = MENU_FN_WAIT_RELEASE | MENU_FN_FORMAT | MENU_FN_EDIT | MENU_FN_TITLE;
// Pins the combined flag values, so a change to a MENU_FN bit that would alter these rows stops
// the build.
static_assert(kToggle == 0x20B && kTogglePage == 0x213 && kNumber == 0x226);
} // namespace

// MultiSample and MultiSampleState toggle the same variable; the second also has an action and
// redraws the page instead of the item. The row of type MENU_TYPE_END closes the table.
MenuFunctionRecord GraphicsMenuFunctions[] = {
    {"GraphicsMultiSamples", MENU_TYPE_BOOLEAN, 0, &GraphicsMultiSamples, nullptr, nullptr, 0,
     nullptr, nullptr, nullptr},
    {"MultiSample", MENU_TYPE_BOOLEAN, kToggle, &GraphicsMultiSampleEnable, nullptr, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"MultiSampleState", MENU_TYPE_BOOLEAN, kTogglePage, &GraphicsMultiSampleEnable,
     GraphicsMultiSampleState, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"BackgroundIntensity", MENU_TYPE_FLOAT, kNumber, &BackgroundIntensity,
     GraphicsBackgroundIntensityUpdate, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};

// Both rows bind an integer variable and name the function to run once a new number is stored
// there.
MenuFunctionRecord PointerMenuFunctions[] = {
    {"PointerThreshold", MENU_TYPE_INT, kNumber, &PointerThresholdNumeric, PointerThresholdUpdate,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"PointerRate", MENU_TYPE_INT, kNumber, &PointerRateNumeric, PointerRateNC, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};

// Has to run before FlexRead: an item line whose function is not found there is placed as a plain
// box.
void GraphicsRegisterMenuFunctions() {
    FlexRegisterFunctions(FLEX_GRAPHICS, GraphicsMenuFunctions);
}

void PointerRegisterMenuFunctions() {
    FlexRegisterFunctions(FLEX_POINTER, PointerMenuFunctions);
}
