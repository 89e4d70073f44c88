// The kinds of menu rows the colour module's pages (the colour page, the glow page, the LUT
// editor) offer, as the menu engine's function flags.
#pragma once

#include "menu/menu.h"

#include <cstdint>

namespace colourrows {

// A button: acts once the pen is lifted, then its page and title are drawn again.
constexpr uint32_t kButton =
    MENU_FN_WAIT_RELEASE | MENU_FN_REDRAW_PAGE | MENU_FN_REDRAW_ITEM | MENU_FN_TITLE;
// A value edited on the keypad (or dragged), its title formatted with it.
constexpr uint32_t kValue = MENU_FN_EDIT | MENU_FN_TITLE | MENU_FN_REDRAW_ITEM | MENU_FN_FORMAT;
// One of a group of rows that each set the variable to their own value.
constexpr uint32_t kGroup = MENU_FN_SET | MENU_FN_TITLE | MENU_FN_REDRAW_PAGE;
// A row whose titles cycle through its values, one step per press.
constexpr uint32_t kCycle = kGroup | MENU_FN_REDRAW_ITEM | MENU_FN_WAIT_RELEASE;
// A switch flips once per press, however long the pen stays down.
constexpr uint32_t kToggle =
    MENU_FN_SET | MENU_FN_TITLE | MENU_FN_REDRAW_ITEM | MENU_FN_WAIT_RELEASE;
// Widgets follow the pen inside their action, then redraw themselves; their look (drawn with
// the title) sets the canvas they draw in.
constexpr uint32_t kWidget = MENU_FN_WAIT_RELEASE | MENU_FN_REDRAW_ITEM | MENU_FN_TITLE;

} // namespace colourrows
