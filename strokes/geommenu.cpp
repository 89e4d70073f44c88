// The geometry rows of the paint page's menu that the worlds, rendering and creation answer:
// rendering the range and its field switch, tacking, the redraw switches, the tack type, the
// multi-segment line switch, and the rows of the page's channel editor.
#include "strokes/geommenu.h"

#include "menu/menu.h"
#include "paint/paintchannelpage.h"
#include "strokes/geomcreate.h"

namespace {

constexpr uint32_t kButton = MENU_FN_REDRAW_ITEM | MENU_FN_REDRAW_PAGE | MENU_FN_TITLE;
constexpr uint32_t kSwitch = MENU_FN_SET | MENU_FN_TITLE | MENU_FN_REDRAW_PAGE;

void Process() {
    PaintProcessStrokes(nullptr);
}
void Tack() {
    p_tackGeometry(nullptr);
}
void Update() {
    p_updateGeometry(nullptr);
}

MenuFunctionRecord Table[] = {
    {"processGeometry", MENU_TYPE_BUTTON, kButton, nullptr, Process, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"tackGeometry", MENU_TYPE_BUTTON, kButton, nullptr, Tack, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"paintGeometryRenderMode", MENU_TYPE_BOOLEAN, kSwitch, &paintGeometryField, nullptr, nullptr,
     1, nullptr, MenuPickRect, nullptr},
    {"paintGeometryRegen", MENU_TYPE_BOOLEAN, kSwitch, &paintGeometryRegen, nullptr, Update, 1,
     nullptr, MenuPickRect, nullptr},
    {"paintGeometryDisplayType", MENU_TYPE_INT, kSwitch, &paintGeometryDisplayType, nullptr,
     Update, 0, nullptr, MenuPickRect, nullptr},
    {"paintGeometryTackType", MENU_TYPE_INT, kSwitch, &paintGeometryTackType, nullptr, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"paintMultiLineGeometry", MENU_TYPE_BOOLEAN, kSwitch, &paintMultiLineGeometry, nullptr,
     nullptr, 1, nullptr, MenuPickRect, nullptr},
    {nullptr, 0, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};

} // namespace

MenuFunctionRecord* GeomMenuFunctions() {
    return Table;
}
