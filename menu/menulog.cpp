// The pick log: one program-log line per handled press (page name first whenever the page
// differs from the previous logged press), naming the item's label, its function and its value.
#include "base/error.h"
#include "base/log.h"
#include "base/resfile.h"
#include "base/settings.h"
#include "menu/menu.h"
#include "menu/menudrawgl.h"

#include <string>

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
    const char* name = f->name;
    char buffer[200];
    const char* shown = MenuLoggedTitle(item, f, buffer);
    switch (f->type) {
    case MENU_TYPE_END:
    case MENU_TYPE_MENU:
    case MENU_TYPE_VIDEO:
        break;
    case MENU_TYPE_CHANGE_MENU:
    case MENU_TYPE_BUTTON:
    case MENU_TYPE_COLOR:
        if (item->flags & MENU_ITEM_OWN_VALUE)
            Log("\t[%s]\t%s(%d)\n", shown, name, item->ownValue);
        else
            Log("\t[%s]\t%s\n", shown, name);
        break;
    case MENU_TYPE_DISPLAY:
    case MENU_TYPE_TEXT:
        Log("\t[%s]\t%s\n", shown, name);
        break;
    case MENU_TYPE_BITS:
        Log("\t[%s]\t%s(%s)\n", shown, name, item->lit ? "TRUE" : "FALSE");
        break;
    case MENU_TYPE_BOOLEAN: {
        bool on = f->value && *static_cast<const int32_t*>(f->value) == f->matchValue;
        Log("\t[%s]\t%s(%s)\n", shown, name, on ? "ON" : "OFF");
        break;
    }
    case MENU_TYPE_INT:
    case MENU_TYPE_TIMECODE:
    case MENU_TYPE_FLOAT: {
        Log("\t[%s]", shown);
        const bool isFloat = f->type == MENU_TYPE_FLOAT;
        if (f->flags & MENU_FN_EDIT)
            Log("\t%s\n", name);
        else if (isFloat)
            Log("\t%s(%g)\n", name, f->value ? *static_cast<const float*>(f->value) : 0.0);
        else
            Log("\t%s(%d)\n", name, f->value ? *static_cast<const int32_t*>(f->value) : 0);
        break;
    }
    default:
        Error(355);
    }
}

const char* MenuLoggedTitle(const MenuItemRecord* item, const MenuFunctionRecord* f, char* buffer) {
    const char* label = MenuCurrentLabel(item);
    const char* logged = label;
    switch (f->type) {
    case MENU_TYPE_DISPLAY:
    case MENU_TYPE_TEXT: {
        const char* text = MenuItemText(item);
        logged = *label ? MenuFormatText(buffer, label, text) : (text ? text : "");
        break;
    }
    case MENU_TYPE_INT:
    case MENU_TYPE_TIMECODE:
    case MENU_TYPE_FLOAT:
        if (!(f->flags & (MENU_FN_EDIT | MENU_FN_FORMAT))) break;
        if (f->type == MENU_TYPE_FLOAT)
            logged = MenuFormatDouble(buffer, label,
                                      f->value ? *static_cast<const float*>(f->value) : 0.0);
        else
            logged =
                MenuFormatInt(buffer, label, f->value ? *static_cast<const int32_t*>(f->value) : 0);
        break;
    default:
        break;
    }
    // A label left as it stands that is a format the item's own drawing fills (a file list's
    // "%s", a size's "%.1f MB") names nothing: the title the item shows names what was pressed.
    std::string signature;
    if (logged == label && ResFormatSignature(label, &signature) && !signature.empty())
        return MenuShownTitle(item);
    return logged;
}
