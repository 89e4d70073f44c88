// The page walk shared by drawing, picking, the bound update and the reel pre-pass: items in
// order, Menu items and lit/unlit sub-menus descended on a stack of 19 return positions.
#include "base/error.h"
#include "menu/menu.h"

namespace {

int FirstItemOf(int page) {
    if (page <= 0 || page >= MENU_LIST_SIZE) return -1;
    return MenuList[page].firstItem;
}

} // namespace

void MenuWalk(int page, bool withHidden, MenuVisit visit, void* context) {
    if (!MenuList || !MenuItems) return;
    int16_t stack[MENU_NEST_LEVELS];
    int level = 0;
    int i = FirstItemOf(page);
    auto descend = [&](int next, int target) {
        int first = FirstItemOf(target);
        if (first < 0) return false;
        if (level >= MENU_NEST_LEVELS - 1) Error(350);
        stack[++level] = int16_t(next);
        i = first;
        return true;
    };
    while (i >= 0 && i < MENU_ITEMS_SIZE) {
        MenuItemRecord* item = &MenuItems[i];
        const MenuFunctionRecord* f = item->function;
        if (!f) break; // past the last item read: the page list is broken, stop rather than run on
        if (!withHidden && (item->flags & MENU_ITEM_HIDDEN)) {
            ++i;
            continue;
        }
        if (f->type == MENU_TYPE_MENU) {
            if (!descend(i + 1, item->subMenuOn)) ++i;
            continue;
        }
        if (f->type == MENU_TYPE_END) {
            if (level == 0) break;
            i = stack[level--];
            continue;
        }
        visit(item, context);
        if (item->lit && item->subMenuOn) {
            if (!descend(i + 1, item->subMenuOn)) ++i;
        } else if (!item->lit && item->subMenuOff) {
            if (!descend(i + 1, item->subMenuOff)) ++i;
        } else {
            ++i;
        }
    }
}
