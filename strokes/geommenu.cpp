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
constexpr uint32_t kWidget = MENU_FN_WAIT_RELEASE | MENU_FN_REDRAW_ITEM | MENU_FN_TITLE;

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
    {"paintGeometryTackType", MENU_TYPE_INT, kSwitch, &paintGeometryTackType, nullptr, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"paintMultiLineGeometry", MENU_TYPE_BOOLEAN, kSwitch, &paintMultiLineGeometry, nullptr,
     nullptr, 1, nullptr, MenuPickRect, nullptr},
    // The page's channel editor.
    {"PaintAnimationChannelEdit", MENU_TYPE_BUTTON, kWidget, nullptr, PaintChannelHandler, nullptr,
     0, PaintChannelDisplay, MenuPickRect, PaintChannelHandlerGhost},
    {"paintGeometryAnimEditMode", MENU_TYPE_INT, kSwitch, &PaintChannelEditMode, nullptr,
     PaintChannelSetEditMode, 0, nullptr, MenuPickRect, nullptr},
    {"paintGeometryAnimInterp", MENU_TYPE_INT, kSwitch, &PaintChannelInterp, nullptr,
     PaintChannelSetInterp, 0, nullptr, MenuPickRect, nullptr},
    {"paintGeometryAnimExtrap", MENU_TYPE_INT, kSwitch, &PaintChannelExtrap, nullptr,
     PaintChannelSetExtrap, 0, nullptr, MenuPickRect, nullptr},
    {"resetSelectAnim", MENU_TYPE_BUTTON, kButton, nullptr, PaintChannelResetSelect, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"resetAllAnim", MENU_TYPE_BUTTON, kButton, nullptr, PaintChannelResetAll, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"frameSelectAnim", MENU_TYPE_BUTTON, kButton, nullptr, PaintChannelFrameSelect, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"frameAllAnim", MENU_TYPE_BUTTON, kButton, nullptr, PaintChannelFrameAll, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"undoAnim", MENU_TYPE_BUTTON, kButton, nullptr, PaintChannelUndo, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"nextAnim", MENU_TYPE_BUTTON, kButton, nullptr, PaintChannelNext, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"previousAnim", MENU_TYPE_BUTTON, kButton, nullptr, PaintChannelPrevious, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"removeKeyAnim", MENU_TYPE_BUTTON, kButton, nullptr, PaintChannelRemoveKey, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"setKeyAnim", MENU_TYPE_BUTTON, kButton, nullptr, PaintChannelSetKey, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"trackAnim", MENU_TYPE_BOOLEAN, kSwitch, &PaintChannelTrack, nullptr,
     PaintChannelTrackSplineToggle, 1, nullptr, MenuPickRect, nullptr},
    {"copyChannel", MENU_TYPE_BUTTON, kButton, nullptr, PaintCopyChannel, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"pasteChannel", MENU_TYPE_BUTTON, kButton, nullptr, PaintPasteChannel, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {nullptr, 0, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};

} // namespace

MenuFunctionRecord* GeomMenuFunctions() {
    return Table;
}
