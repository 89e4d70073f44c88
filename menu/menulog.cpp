// The pick log: one program-log line per handled press (page name first whenever the page
// differs from the previous logged press), naming the item's label, its function and its value.
#include "base/error.h"
#include "base/log.h"
#include "base/settings.h"
#include "menu/menu.h"
#include "menu/menudrawgl.h"

namespace {
const char* LastPage = nullptr; // compared by identity with the current page's name
} // namespace

void MenuLogReset() {
    LastPage = nullptr;
}

void MenuLog() {
    if (!LogActive || !PickItem || !PickFunction) return;
    const char* page = MenuList && MenuCurrent > 0 ? MenuList[MenuCurrent].name : nullptr;
    if (page && page != LastPage) {
        Log("%s\n", page);
        LastPage = page;
    }
    const MenuItemRecord* item = PickItem;
    const MenuFunctionRecord* f = PickFunction;
    const char* label = MenuCurrentLabel(item);
    const char* name = f->name;
    char buffer[200];
    switch (f->type) {
    case MENU_TYPE_END:
    case MENU_TYPE_MENU:
    case MENU_TYPE_VIDEO:
        break;
    case MENU_TYPE_CHANGE_MENU:
    case MENU_TYPE_BUTTON:
    case MENU_TYPE_COLOR:
        if (item->flags & MENU_ITEM_OWN_VALUE)
            Log("\t[%s]\t%s(%d)\n", label, name, item->ownValue);
        else
            Log("\t[%s]\t%s\n", label, name);
        break;
    case MENU_TYPE_DISPLAY:
    case MENU_TYPE_TEXT: {
        const char* text = MenuItemText(item);
        if (*label)
            Log("\t[%s]", MenuFormatText(buffer, label, text));
        else
            Log("\t[%s]", text ? text : "");
        Log("\t%s\n", name);
        break;
    }
    case MENU_TYPE_BITS:
        Log("\t[%s]\t%s(%s)\n", label, name, item->lit ? "TRUE" : "FALSE");
        break;
    case MENU_TYPE_BOOLEAN: {
        bool on = f->value && *static_cast<const int32_t*>(f->value) == f->matchValue;
        Log("\t[%s]\t%s(%s)\n", label, name, on ? "ON" : "OFF");
        break;
    }
    case MENU_TYPE_INT:
    case MENU_TYPE_TIMECODE:
    case MENU_TYPE_FLOAT: {
        bool isFloat = f->type == MENU_TYPE_FLOAT;
        int32_t iv = f->value && !isFloat ? *static_cast<const int32_t*>(f->value) : 0;
        double dv = f->value && isFloat ? *static_cast<const float*>(f->value) : 0.0;
        if (f->flags & (MENU_FN_EDIT | MENU_FN_FORMAT))
            Log("\t[%s]",
                isFloat ? MenuFormatDouble(buffer, label, dv) : MenuFormatInt(buffer, label, iv));
        else
            Log("\t[%s]", label);
        if (f->flags & MENU_FN_EDIT)
            Log("\t%s\n", name);
        else if (isFloat)
            Log("\t%s(%g)\n", name, dv);
        else
            Log("\t%s(%d)\n", name, iv);
        break;
    }
    default:
        Error(355);
    }
}
