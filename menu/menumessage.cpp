// The menu side of messages, help and the setup-file library: the "Message" and "HelpMessage"
// items hand their placement to the message module when drawn, "HelpMode" items choose the help
// mode, and Load, Save and Remove items make their record the library's current one.
#include "base/library.h"
#include "base/message.h"
#include "menu/flex.h"
#include "menu/menu.h"

namespace {

MessageArea Placement(const MenuItemRecord& item) {
    MessageArea a;
    a.titleX = item.textX;
    a.titleY = item.textY;
    a.button = item.inactiveLook;
    a.color = item.inactiveColor;
    a.x = item.x;
    a.y = item.y;
    a.width = item.width;
    a.height = item.height;
    a.icon = item.icon;
    a.bits = item.flags;
    return a;
}

bool Placed = false;

} // namespace

void MessageDisplayInit() {
    if (!MenuItem) return;
    MessagePlaceArea(Placement(*MenuItem));
    Placed = true;
}

bool MenuMessageAreaPlaced() {
    const bool placed = Placed;
    Placed = false;
    return placed;
}

void HelpDisplayInit() {
    if (MenuItem) HelpPlaceArea(Placement(*MenuItem));
}

void LibraryFileInit() {
    if (PickFunction && PickFunction->value)
        LibraryFileSelect(static_cast<LibraryFileRecord*>(PickFunction->value));
}

MenuFunctionRecord MessageMenuFunctions[] = {
    {"Message", MENU_TYPE_BUTTON, 0, nullptr, nullptr, nullptr, 0, MessageDisplayInit, nullptr,
     nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};

MenuFunctionRecord HelpMenuFunctions[] = {
    {"HelpMessage", MENU_TYPE_BUTTON, 0x6000, nullptr, nullptr, nullptr, 0, HelpDisplayInit,
     nullptr, nullptr},
    {"HelpMode", MENU_TYPE_INT, 0x6213, &HelpMode, nullptr, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};
