// The depth pop-ups: the list is filled once per item (the engine keeps it while the item lives);
// each draw then shows the label of the bound index, so an index changed by the page shows at
// once.
#include "menu/depthpopup.h"

#include "base/config.h"
#include "menu/menu.h"
#include "menu/menudrawgl.h"

#include <algorithm>

namespace {

void Draw(int count, const char* (*label)(int)) {
    MenuItemRecord* item = MenuItem;
    if (!item || !item->function) return;
    if (!(item->flags & MENU_ITEM_POPUP_LIST))
        for (int i = 0; i < count; ++i)
            MenuAddPopup(item, label(i));
    const void* value = item->function->value;
    // An index outside the list (a stored code the list does not offer) shows the first label.
    const int index = value ? *static_cast<const int*>(value) : 0;
    item->state = int16_t(std::clamp(index, 0, std::max(item->stateCount - 1, 0)));
    item->function->matchValue = item->state;
    MenuDrawItemTitle(MenuCurrentLabel(item));
}

} // namespace

void FrameDepthPopupDraw() {
    Draw(FrameDepthCount(), FrameDepthLabel);
}

void ProxyDepthPopupDraw() {
    Draw(ProxyDepthCount(), ProxyDepthLabel);
}
