// The menu engine's tables and shared state, its own function table, the lit rule and state
// mirror that every walk applies, the displayed menu colours, and the "Menu" configuration line.
#include "display/graphics.h"
#include "menu/menu.h"
#include "menu/menusave.h"

#include "base/clock.h"
#include "base/config.h"
#include "base/eval.h"
#include "base/library.h"
#include "display/displayhooks.h"
#include "display/pointer.h"
#include "display/xgraphics.h"
#include "menu/keyboard.h"

#include <cstdio>
#include <cstring>

// Defines the storage that the menu modules share and the rules that tie an item to its variable.
// Items point to function records, and function records point to the variables: one rule reads the
// variable to decide whether an item is lit, another copies it into the item's label number.
// Colours are kept twice, as defined and as displayed, and the displayed set is derived from the
// defined one at start, so the definitions must be in place before MenuInit runs.
MenuRecord* MenuList = nullptr;
MenuItemRecord* MenuItems = nullptr;
MenuButtonRecord MenuButtons[MENU_BUTTONS];
MenuColorRecord MenuColors[MENU_COLORS];
MenuIconRecord MenuIcons[MENU_ICONS];
MenuFontRecord MenuFonts[MENU_FONTS];
MenuGridLine MenuGrids[MENU_GRIDS][MENU_GRID_LINES];
const char* const DisplayList[4] = {"Current", "Initial", "Blank", "Reels"};

// -1 means that no page has been entered. PushMenu takes the same number as the request to leave a
// page, so it cannot serve as a page index.
int16_t MenuCurrent = -1;
MenuFunctionRecord* MenuFunction = nullptr;
MenuItemRecord* MenuItem = nullptr;
MenuFunctionRecord* PickFunction = nullptr;
MenuItemRecord* PickItem = nullptr;
MenuFunctionRecord* GhostFunction = nullptr;
MenuItemRecord* GhostItem = nullptr;
int MenuReDraw = 0;
int16_t MenuReprocessItem = 0;
// -1 stands for no last item; MenuErrorReset puts it back when its flag is set.
int16_t MenuLastItem = -1;
int MenuDoublePick = 0;
int MenuConditionalFlag = 1;

void (*MenuPreDisplayFunction)() = nullptr;
void (*MenuPostDisplayFunction)() = nullptr;
int (*MenuGhostFunction)(int) = nullptr;
void (*MenuSwipeXFunction)() = nullptr;
void (*MenuSwipeYFunction)() = nullptr;
void (*IdleFunction)() = nullptr;

int32_t MenuConfirmFlag = 0;
void (*MenuConfirmFunction)() = nullptr;
int MenuConfirmPressedFlag = 0;

int32_t MenuSwipeX = 0, MenuSwipeY = 0;
int MenuSwipeXEnable = 0, MenuSwipeYEnable = 0;

char MenuDirectory[1024] = "";
char MenuFileName[1024] = "";
char MenuExtension[20] = "menu";

MenuStackRecord MenuStack[MENU_STACK_SIZE];
// 0 is the empty stack. PushMenu increments before it stores, so it leaves slot 0 unused and
// raises error 350 once the pointer has reached MENU_STACK_SIZE - 1.
int16_t MenuStackPointer = 0;
int16_t CurrentVideolaProxy = -1;
int MenuEditFlag = 0;

MenuHookTable MenuHooks = {};

namespace {

int PenWaitOff() {
    return PointerWaitOff();
}
int PenWaitOn() {
    return PointerWaitOn();
}

} // namespace

// The engine reaches the pen, bell and clock through these pointers, which lets a test put in its
// own pen. The initialisers go by position and must follow the field order of MenuDeviceTable. The
// two lambdas only drop the results of the wait functions.
MenuDeviceTable MenuDevice = {
    PointerRead,         [] { PenWaitOff(); }, [] { PenWaitOn(); }, MenuPick, ringbell,
    KeyboardCheckStatus, PointerReadHeld,      PointerPressSerial,  UsecNow,
};

// ---- The engine's own functions -----------------------------------------------------------------

namespace {

// The Load, Save and Remove items of the menu files: the menu editor saves and removes through
// them (menusave.h); loading another set takes a restart, so its handler does nothing.
LibraryFileRecord MenuLibraryLoad = {MenuFileName, sizeof MenuFileName, 0,
                                     MenuLoad,     MenuDirectory,       MenuExtension};
// All three records use the same name buffer, directory and extension and differ only in their
// handler, so a name entered through one is also the name the others hold.
LibraryFileRecord MenuLibrarySave = {MenuFileName, sizeof MenuFileName, 0,
                                     MenuSave,     MenuDirectory,       MenuExtension};
LibraryFileRecord MenuLibraryRemove = {MenuFileName, sizeof MenuFileName, 0,
                                       MenuRemove,   MenuDirectory,       MenuExtension};

} // namespace

// Entries are filled by position. The first entry has the end type too, so the type alone does not
// mark the end of the table; the empty name in the last entry does.
MenuFunctionRecord MenuMenuFunctions[] = {
    {"End", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
    {"Menu", MENU_TYPE_MENU, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
    {"ChangeMenu", MENU_TYPE_CHANGE_MENU, 0x282, nullptr, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"Box", MENU_TYPE_BUTTON, 0x202, nullptr, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"Cancell", MENU_TYPE_BUTTON, 0x282, nullptr, nullptr, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"Confirm", MENU_TYPE_BOOLEAN, 0x20a, &MenuConfirmFlag, MenuCallConfirm, nullptr, 1, nullptr,
     MenuPickConfirm, nullptr},
    {"Video", MENU_TYPE_VIDEO, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
    {"MenuLoad", MENU_TYPE_TEXT, 0x28e, &MenuLibraryLoad, LibraryFileInit, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MenuSave", MENU_TYPE_TEXT, 0x28e, &MenuLibrarySave, LibraryFileInit, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MenuRemove", MENU_TYPE_TEXT, 0x28e, &MenuLibraryRemove, LibraryFileInit, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MenuSwipeX", MENU_TYPE_BOOLEAN, 0, &MenuSwipeX, nullptr, nullptr, 1, MenuSwipeXDisplay,
     nullptr, nullptr},
    {"MenuSwipeY", MENU_TYPE_BOOLEAN, 0, &MenuSwipeY, nullptr, nullptr, 1, MenuSwipeYDisplay,
     nullptr, nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};

// ---- Configuration ------------------------------------------------------------------------------

namespace {
const FlexCommand MenuConfigCommands[] = {
    {"Menu", 2, 0, MenuPath},
    {nullptr, 0, 0, nullptr},
};
} // namespace

// Both words are cut to fit and always terminated: the extension keeps at most 19 characters.
void MenuPath() {
    std::snprintf(MenuDirectory, sizeof MenuDirectory, "%s", EvalChar[1]);
    std::snprintf(MenuExtension, sizeof MenuExtension, "%s", EvalChar[2]);
}

int MenuConfig(const char* line) {
    return ConfigParseCommands(line, MenuConfigCommands);
}

void MenuInit() {
    MenuComputeGammaCorrColors();
}

void MenuUnInit() {}

// ---- Colours ------------------------------------------------------------------------------------

namespace {
// Callers pass the colour merely shifted, with higher channels still above the wanted byte, so the
// mask is what selects the channel. Without a ramp the byte passes through unchanged.
uint32_t InverseGamma(int channel, uint32_t value) {
    const uint16_t* ramp = MenuHooks.gammaInverse[channel];
    return ramp ? (ramp[value & 0xff] & 0xffu) : (value & 0xffu);
}
} // namespace

// Each displayed colour is worked out afresh from the defined one, so repeated calls do not add
// up, but they discard values set through MenuSetColorDisplayed. The low four bits of red, green
// and blue are cleared and alpha is kept: without ramps 0x12345678 becomes 0x10305078.
void MenuComputeGammaCorrColors() {
    for (MenuColorRecord& c : MenuColors) {
        uint32_t d = c.defined;
        uint32_t r = InverseGamma(0, d >> 24), g = InverseGamma(1, d >> 16),
                 b = InverseGamma(2, d >> 8);
        c.displayed = ((r << 24) | (g << 16) | (b << 8) | (d & 0xffu)) & 0xF0F0F0FFu;
    }
    // This must follow the loop, which would otherwise reduce colour 0 again. It is shown exactly
    // as defined, with neither gamma nor the bit mask.
    MenuColors[0].displayed = MenuColors[0].defined;
    // Colour 2 is tied to colour 0: even its definition is overwritten, so a different one given
    // by a menu set does not survive.
    MenuColors[2].displayed = MenuColors[2].defined = MenuColors[0].defined;
}

uint32_t MenuColorDisplayed(int index) {
    return index >= 0 && index < MENU_COLORS ? MenuColors[index].displayed : 0;
}

// Only the displayed value changes, and it lasts until the colours are next computed. An index
// outside the table is ignored.
void MenuSetColorDisplayed(int index, uint32_t rgba) {
    if (index >= 0 && index < MENU_COLORS) MenuColors[index].displayed = rgba;
}

// ---- Lit rule and state mirror ------------------------------------------------------------------

int MenuComputeLit(MenuItemRecord* item) {
    const MenuFunctionRecord* f = item->function;
    // With no variable to compare, the item keeps the lit state it already has.
    if (!f || !f->value) return item->lit;
    // Items that share one function record can each stand for a different number through their own
    // value. Only the integer, timecode and float cases use it; bits and booleans compare with the
    // function's value.
    int32_t match = (item->flags & MENU_ITEM_OWN_VALUE) ? item->ownValue : f->matchValue;
    switch (f->type) {
    case MENU_TYPE_BITS: {
        int32_t v = *static_cast<const int32_t*>(f->value);
        // Every bit of the match value must be set: for a match of 6, a variable of 7 lights the
        // item and 4 does not. A match of 0 is lit whatever the variable holds.
        item->lit = (v & f->matchValue) == f->matchValue;
        break;
    }
    case MENU_TYPE_BOOLEAN:
        item->lit = *static_cast<const int32_t*>(f->value) == f->matchValue;
        break;
    case MENU_TYPE_INT:
    case MENU_TYPE_TIMECODE:
        // For an editable number the variable is the content rather than a choice, so the lit
        // state is left alone.
        if (!(f->flags & MENU_FN_EDIT)) item->lit = *static_cast<const int32_t*>(f->value) == match;
        break;
    case MENU_TYPE_FLOAT:
        // The comparison is exact: 2.0 lights an item that matches 2, and 2.5 does not.
        if (!(f->flags & MENU_FN_EDIT))
            item->lit = *static_cast<const float*>(f->value) == static_cast<float>(match);
        break;
    default:
        break;
    }
    return item->lit;
}

// Items with one label or none have nothing to mirror. The value is also written to the function
// record, so it affects every item that shares the record, and a later lit test against matchValue
// compares the variable with its own copy.
void MenuMirrorState(MenuItemRecord* item) {
    MenuFunctionRecord* f = item->function;
    if (!f || !f->value || item->stateCount <= 1) return;
    int32_t v;
    switch (f->type) {
    case MENU_TYPE_BITS:
    case MENU_TYPE_BOOLEAN:
    case MENU_TYPE_INT:
    case MENU_TYPE_TIMECODE:
        v = *static_cast<const int32_t*>(f->value);
        break;
    case MENU_TYPE_FLOAT:
        // The fraction is cut off towards zero, so 2.9 shows label 2.
        v = static_cast<int32_t>(*static_cast<const float*>(f->value));
        break;
    default:
        return;
    }
    // The match value keeps the variable unclamped while the label number is limited: with 4
    // labels and a variable of 7, matchValue is 7 and state is 3.
    f->matchValue = v;
    // A variable outside the label list shows the nearest label rather than reading past it.
    item->state = static_cast<int16_t>(v < 0                   ? 0
                                       : v >= item->stateCount ? item->stateCount - 1
                                                               : v);
}

const char* MenuItemText(const MenuItemRecord* item) {
    const MenuFunctionRecord* f = item->function;
    if (!f || !f->value) return nullptr;
    // A text function's value is read as a TextFieldRecord, so the library records registered
    // above must begin with that layout. Other types are taken to point straight at characters, so
    // call this only for items that hold text.
    if (f->type == MENU_TYPE_TEXT) return static_cast<const TextFieldRecord*>(f->value)->text;
    return static_cast<const char*>(f->value);
}

// Unnamed fonts are skipped and the rest close up, so a slot number can differ from the index in
// MenuFonts. The slots point into the table rather than copy it, and the result is the number
// filled.
int MenuFontSlots(MenuFontSlot slots[10]) {
    int n = 0;
    for (MenuFontRecord& f : MenuFonts) {
        if (!f.name || !*f.name) continue;
        slots[n++] = MenuFontSlot{f.name, &f.font, &f.height};
    }
    return n;
}
