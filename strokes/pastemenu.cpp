// The cut-and-paste rows of the paint page: the frame, stroke, rectangle and polygon cuts and the
// switches of cuts and paste drawing.
#include "strokes/pastemenu.h"

#include "menu/menu.h"
#include "paint/paintstate.h"
#include "strokes/strokecut.h"

namespace {

// Builds the table of cut-and-paste rows that the paint page gets as a bare pointer from
// PasteMenuFunctions. A button row carries a callback that forwards to the cut code, while a
// switch row carries the address of the paint state flag it edits. Just the rectangle and polygon
// switches also have a callback, so the cut code runs for them in addition to the flag edit.
constexpr uint32_t kPasteButton = MENU_FN_REDRAW_ITEM | MENU_FN_REDRAW_PAGE | MENU_FN_TITLE;
constexpr uint32_t kSwitch = MENU_FN_SET | MENU_FN_TITLE | MENU_FN_REDRAW_ITEM;

void CutFrame() {
    PaintCutFrame();
}
void CutGeometry() {
    p_cutGeometry();
}
void RectCut() {
    p_selectRectGeometryCut();
}
void PolyCut() {
    p_selectPolyGeometryCut();
}

// The accessor passes on no row count, so the row without variable, callback or picker has to stay
// last and new rows go above it.
MenuFunctionRecord PasteTable[] = {
    {"cutFrame", MENU_TYPE_BUTTON, kPasteButton, nullptr, CutFrame, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"cutGeometry", MENU_TYPE_BUTTON, kPasteButton, nullptr, CutGeometry, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"rectCutGeometry", MENU_TYPE_BOOLEAN, kSwitch, &paintRectGeometryCut, nullptr, RectCut, 1,
     nullptr, MenuPickRect, nullptr},
    {"polyCutGeometry", MENU_TYPE_BOOLEAN, kSwitch, &paintPolyGeometryCut, nullptr, PolyCut, 1,
     nullptr, MenuPickRect, nullptr},
    {"PaintKeepCutSelected", MENU_TYPE_BOOLEAN, kSwitch, &paintKeepCutSelected, nullptr, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"paintGeometryCutSequence", MENU_TYPE_BOOLEAN, kSwitch, &paintGeometryCutSequence, nullptr,
     nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"paintGeometryCutMedium", MENU_TYPE_BOOLEAN, kSwitch, &paintGeometryCutMedium, nullptr,
     nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"PaintTextureCutPaste", MENU_TYPE_BOOLEAN, kSwitch, &gPaintTextureCutPaste, nullptr, nullptr,
     1, nullptr, MenuPickRect, nullptr},
    {"", 1, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};

} // namespace

MenuFunctionRecord* PasteMenuFunctions() {
    return PasteTable;
}
