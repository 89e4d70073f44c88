// The page stack (entering a page saves the previous page with its key, text-input, idle and
// hover handlers; leaving brings them back), pop-up lists of items with several labels, the
// run-time label lists modules fill, and the menu reset of the error recovery.
#include "base/error.h"
#include "display/graphics.h"
#include "display/pointer.h"
#include "display/xgraphics.h"
#include "display/xgraphics_events.h"
#include "menu/keyboard.h"
#include "menu/menu.h"
#include "menu/menudrawgl.h"
#include "menu/menudrawn.h"

#include <GL/gl.h>

#include <cstdlib>
#include <cstring>

void PushMenu(int16_t page) {
    CurrentVideolaProxy = -1;
    if (page == -1) {
        if (MenuStackPointer <= 0) Error(351);
        const MenuStackRecord& s = MenuStack[MenuStackPointer];
        MenuCurrent = s.page;
        KeyboardEventFunction = s.keyEvent;
        KeyboardInputFunction = s.keyInput;
        IdleFunction = s.idle;
        MenuGhostFunction = s.ghost;
        --MenuStackPointer;
    } else if (page != MenuCurrent) {
        if (MenuStackPointer >= MENU_STACK_SIZE - 1) Error(350);
        MenuStackRecord& s = MenuStack[++MenuStackPointer];
        s.page = MenuCurrent;
        s.keyEvent = KeyboardEventFunction;
        s.keyInput = KeyboardInputFunction;
        s.idle = IdleFunction;
        s.ghost = MenuGhostFunction;
        IdleFunction = nullptr;
        MenuGhostFunction = nullptr;
        MenuCurrent = page;
    }
    MenuClearStatus();
    MenuReDraw = 1;
    if (MenuGhostFunction) MenuGhostFunction(0);
}

void PushMenuByName(const char* name) {
    if (!MenuList || !name) return;
    for (int m = 1; m < MENU_LIST_SIZE; ++m) {
        if (MenuList[m].name && std::strcmp(MenuList[m].name, name) == 0) {
            PushMenu(int16_t(m));
            return;
        }
    }
}

namespace {

void DrawColumn(const MenuItemRecord* item, int lift, int hovered) {
    for (int i = 0; i < item->stateCount; ++i) {
        bool current = i == hovered;
        int y = item->y + item->height * (i - item->state) + lift;
        MenuDrawItem(current ? item->inactiveLook : item->activeLook, item->icon, item->x, y,
                     item->width, item->height, item->labels[i] ? item->labels[i] : "", item->textX,
                     item->textY, current ? item->inactiveColor : item->activeColor, item->flags);
    }
}

} // namespace

void MenuPopUp() {
    MenuItemRecord* item = PickItem;
    if (!item || !item->function || item->stateCount <= 0 || item->height <= 0) return;
    MenuFunctionRecord* f = item->function;
    MenuGLScreenMask();
    MenuGLDrawFront();
    MenuGLAllChannels();
    int lift = 0;
    if (item->y - item->height * item->state < 0) {
        lift = item->height * (item->state + 1);
    } else if (GraphicsMaxY > 0) {
        // A list that would run off the top of the screen comes down by whole rows until its
        // last entry shows, so every entry can be reached.
        const int over =
            item->y + item->height * (item->stateCount - item->state) - (GraphicsMaxY + 1);
        if (over > 0) lift = -item->height * ((over + item->height - 1) / item->height);
    }
    f->matchValue = item->state;
    DrawColumn(item, lift, item->state);
    if (GraphicsInitFlag) glFlush();
    MenuDrawnPopup(item, lift);
    int lastY = PointerY;
    // Only while this press lasts: a press made after its lift is the next pick, not a move of
    // this one to where it went down.
    while (MenuDevice.penHeld && MenuDevice.penHeld() > 0) {
        if (PointerY == lastY) continue;
        lastY = PointerY;
        int offset = PointerY - lift - item->y + item->height * item->state;
        if (offset <= 0) continue;
        int index = offset / item->height;
        if (index >= item->stateCount || index == f->matchValue) continue;
        f->matchValue = index;
        if (GraphicsInitFlag) {
            gsync();
            DrawColumn(item, lift, index);
            glFlush();
        }
    }
    item->state = int16_t(f->matchValue);
    MenuReDraw = 1;
    MenuDrawnPopup(nullptr, 0);
}

void MenuAddPopup(MenuItemRecord* item, const char* text) {
    if (!item) return;
    if (item->flags & MENU_ITEM_POPUP_LIST) {
        auto** grown = static_cast<const char**>(
            std::realloc(item->labels, sizeof(const char*) * size_t(item->stateCount + 1)));
        if (!grown) return; // the list keeps its labels and stays usable
        grown[item->stateCount] = text;
        item->labels = grown;
        ++item->stateCount;
    } else {
        if (!item->labels) {
            item->labels = static_cast<const char**>(std::malloc(sizeof(const char*)));
            if (!item->labels) return;
        }
        item->labels[0] = text;
        item->state = 0;
        item->stateCount = 1;
        item->flags |= MENU_ITEM_POPUP_LIST;
        item->flags ^= MENU_ITEM_UNTITLED;
    }
}

void MenuClearPopup(MenuItemRecord* item) {
    if (!item || !(item->flags & MENU_ITEM_POPUP_LIST)) return;
    auto** shrunk = static_cast<const char**>(std::realloc(item->labels, sizeof(const char*)));
    if (shrunk) item->labels = shrunk;
    item->labels[0] = "";
    item->state = 0;
    item->stateCount = 1;
    item->flags &= ~MENU_ITEM_POPUP_LIST;
    item->flags ^= MENU_ITEM_UNTITLED;
}

void MenuErrorReset(int flag) {
    MenuClearConfirm();
    MenuClearStatus();
    if (flag) MenuLastItem = -1;
    MenuReDraw = 1;
}
