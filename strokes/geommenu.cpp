// The geometry rows of the paint page's menu that the worlds, rendering and creation answer:
// rendering the range and its field switch, tacking, the redraw switches, the tack type, the
// multi-segment line switch, the strip and list that choose the primitive to create, and the rows
// of the page's channel editor.
#include "strokes/geommenu.h"

#include "base/log.h"
#include "menu/menu.h"
#include "menu/menuscroll.h"
#include "paint/paintchannelpage.h"
#include "paint/paintsettings.h"
#include "paint/paintstrokehooks.h"
#include "strokes/geomcreate.h"
#include "strokes/strokedraw.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr uint32_t kGeomButton = MENU_FN_REDRAW_ITEM | MENU_FN_REDRAW_PAGE | MENU_FN_TITLE;
constexpr uint32_t kGeomSwitch = MENU_FN_SET | MENU_FN_TITLE | MENU_FN_REDRAW_PAGE;
constexpr uint32_t kWidget = MENU_FN_WAIT_RELEASE | MENU_FN_REDRAW_ITEM | MENU_FN_TITLE;
constexpr uint32_t kGeomNumeric =
    MENU_FN_WAIT_RELEASE | MENU_FN_FORMAT | MENU_FN_EDIT | MENU_FN_TITLE;

void Process() {
    PaintProcessStrokes(nullptr);
}
void Tack() {
    p_tackGeometry(nullptr);
}
void UpdateGeomMenu() {
    p_updateGeometry(nullptr);
}

// ---- The geometry-type strip ----

// One tile a primitive, in icon order: line, rectangle, circle, ellipse, triangle, polygon, fill,
// text; drawn light on dark, the bottom row first (as GL draws pixels).
constexpr int kIconSide = 32;
constexpr int kIcons = 8;
using Icon = std::array<unsigned char, kIconSide * kIconSide * 3>;

void Plot(Icon& icon, int x, int y) {
    if (x < 0 || y < 0 || x >= kIconSide || y >= kIconSide) return;
    unsigned char* p = &icon[size_t(y * kIconSide + x) * 3];
    p[0] = p[1] = p[2] = 235;
}

void Segment(Icon& icon, float x0, float y0, float x1, float y1) {
    const int steps = int(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)) * 2) + 1;
    for (int k = 0; k <= steps; ++k) {
        const float t = float(k) / float(steps);
        Plot(icon, int(std::lround(x0 + (x1 - x0) * t)), int(std::lround(y0 + (y1 - y0) * t)));
    }
}

// A closed outline of n corners on an ellipse (n large: the ellipse itself).
void Outline(Icon& icon, float rx, float ry, int n, float turn) {
    const float c = (kIconSide - 1) * 0.5f;
    for (int k = 0; k < n; ++k) {
        const float a0 = turn + 6.2831853f * float(k) / float(n);
        const float a1 = turn + 6.2831853f * float(k + 1) / float(n);
        Segment(icon, c + rx * std::cos(a0), c + ry * std::sin(a0), c + rx * std::cos(a1),
                c + ry * std::sin(a1));
    }
}

const ScrollButtonEntry* Icons() {
    static std::array<Icon, kIcons> icons;
    static std::array<ScrollButtonEntry, kIcons> entries;
    static bool made = false;
    if (made) return entries.data();
    made = true;
    for (Icon& icon : icons)
        for (size_t i = 0; i < icon.size(); i += 3)
            icon[i] = 40, icon[i + 1] = 52, icon[i + 2] = 66;
    Segment(icons[0], 5, 5, 26, 26);
    for (int k = 0; k < 4; ++k) {
        const float corner[5][2] = {{6, 9}, {25, 9}, {25, 22}, {6, 22}, {6, 9}};
        Segment(icons[1], corner[k][0], corner[k][1], corner[k + 1][0], corner[k + 1][1]);
    }
    Outline(icons[2], 11, 11, 48, 0);
    Outline(icons[3], 13, 8, 48, 0);
    Outline(icons[4], 12, 12, 3, 1.5707963f);
    Outline(icons[5], 12, 12, 5, 1.5707963f);
    for (int y = 7; y <= 24; ++y)
        Segment(icons[6], 7, float(y), 24, float(y));
    Segment(icons[7], 7, 25, 24, 25);
    Segment(icons[7], 7, 24, 24, 24);
    Segment(icons[7], 15, 6, 15, 24);
    Segment(icons[7], 16, 6, 16, 24);
    for (int i = 0; i < kIcons; ++i)
        entries[size_t(i)] = {kIconSide, GL_RGB, 0, icons[size_t(i)].data()};
    return entries.data();
}

// The strip keeps its choice in a 16-bit value of its own, taken from the page's icon whenever it
// is drawn and given back when a tap chose.
int16_t StripChoice = 8;

void Chosen();

ScrollButtonRecord GeometryButton = {&StripChoice, Chosen, kIcons, 0, 0, 0, 0, 0, 0, 0, 0, nullptr};

void Chosen() {
    p_chooseGeometryIcon(StripChoice);
}

// While the pen works the strip, its redraws show the tile being chosen, not the page's icon.
bool StripPicking = false;

void PaintGeometry() {
    GeometryButton.entries = const_cast<ScrollButtonEntry*>(Icons());
    StripPicking = true;
    MenuPickScrollButton(&GeometryButton);
    StripPicking = false;
}

void DisplayPaintGeometry() {
    GeometryButton.entries = const_cast<ScrollButtonEntry*>(Icons());
    if (!StripPicking) StripChoice = int16_t(paintGeometryIconType);
    MenuDisplayScrollButton(&GeometryButton);
}

void PaintGeometryTypesScroll() {
    GeometryButton.entries = const_cast<ScrollButtonEntry*>(Icons());
    MenuScrollScrollButton(&GeometryButton);
}

// The list row set the icon itself.
void TypeListChosen() {
    p_chooseGeometryIcon(paintGeometryIconType);
}

MenuFunctionRecord GeomTable[] = {
    {"processGeometry", MENU_TYPE_BUTTON, kGeomButton, nullptr, Process, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"tackGeometry", MENU_TYPE_BUTTON, kGeomButton, nullptr, Tack, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"paintGeometryRenderMode", MENU_TYPE_BOOLEAN, kGeomSwitch, &paintGeometryField, nullptr,
     nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"paintGeometryRegen", MENU_TYPE_BOOLEAN, kGeomSwitch, &paintGeometryRegen, nullptr,
     UpdateGeomMenu, 1, nullptr, MenuPickRect, nullptr},
    {"paintGeometryTackType", MENU_TYPE_INT, kGeomSwitch, &paintGeometryTackType, nullptr, nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"paintMultiLineGeometry", MENU_TYPE_BOOLEAN, kGeomSwitch, &paintMultiLineGeometry, nullptr,
     nullptr, 1, nullptr, MenuPickRect, nullptr},
    // The primitive to create: a strip of icons (with its arrow) and a list of the same.
    {"PaintGeometryTypes", MENU_TYPE_BUTTON, MENU_FN_TITLE | MENU_FN_WAIT_RELEASE, &StripChoice,
     PaintGeometry, nullptr, 0, DisplayPaintGeometry, MenuPickRect, nullptr},
    {"PaintGeometryTypesScroll", MENU_TYPE_BUTTON, MENU_FN_TITLE, nullptr, PaintGeometryTypesScroll,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"PaintGeometryType", MENU_TYPE_INT, MENU_FN_SET | MENU_FN_TITLE | MENU_FN_WAIT_RELEASE,
     &paintGeometryIconType, TypeListChosen, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"paintGeometryPolyPoints", MENU_TYPE_INT, kGeomNumeric, &paintGeometryPolyPointsNumeric,
     nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    // The page's channel editor.
    {"PaintAnimationChannelEdit", MENU_TYPE_BUTTON, kWidget, nullptr, PaintChannelHandler, nullptr,
     0, PaintChannelDisplay, MenuPickRect, PaintChannelHandlerGhost},
    {"paintGeometryAnimEditMode", MENU_TYPE_INT, kGeomSwitch, &PaintChannelEditMode, nullptr,
     PaintChannelSetEditMode, 0, nullptr, MenuPickRect, nullptr},
    {"paintGeometryAnimInterp", MENU_TYPE_INT, kGeomSwitch, &PaintChannelInterp, nullptr,
     PaintChannelSetInterp, 0, nullptr, MenuPickRect, nullptr},
    {"paintGeometryAnimExtrap", MENU_TYPE_INT, kGeomSwitch, &PaintChannelExtrap, nullptr,
     PaintChannelSetExtrap, 0, nullptr, MenuPickRect, nullptr},
    {"resetSelectAnim", MENU_TYPE_BUTTON, kGeomButton, nullptr, PaintChannelResetSelect, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"resetAllAnim", MENU_TYPE_BUTTON, kGeomButton, nullptr, PaintChannelResetAll, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"frameSelectAnim", MENU_TYPE_BUTTON, kGeomButton, nullptr, PaintChannelFrameSelect, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"frameAllAnim", MENU_TYPE_BUTTON, kGeomButton, nullptr, PaintChannelFrameAll, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"undoAnim", MENU_TYPE_BUTTON, kGeomButton, nullptr, PaintChannelUndo, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"nextAnim", MENU_TYPE_BUTTON, kGeomButton, nullptr, PaintChannelNext, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"previousAnim", MENU_TYPE_BUTTON, kGeomButton, nullptr, PaintChannelPrevious, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"removeKeyAnim", MENU_TYPE_BUTTON, kGeomButton, nullptr, PaintChannelRemoveKey, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"setKeyAnim", MENU_TYPE_BUTTON, kGeomButton, nullptr, PaintChannelSetKey, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"trackAnim", MENU_TYPE_BOOLEAN, kGeomSwitch, &PaintChannelTrack, nullptr,
     PaintChannelTrackSplineToggle, 1, nullptr, MenuPickRect, nullptr},
    {"copyChannel", MENU_TYPE_BUTTON, kGeomButton, nullptr, PaintCopyChannel, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"pasteChannel", MENU_TYPE_BUTTON, kGeomButton, nullptr, PaintPasteChannel, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {nullptr, 0, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};

} // namespace

void p_chooseGeometryIcon(int icon) {
    // The icon the page starts with (8) stands for the line, as the type it starts with.
    const int chosen = icon >= 0 && icon < kIcons ? icon : 0;
    paintGeometryIconType = chosen;
    p_setGeometryTypeFromIcon();
    if (paintGeometryIconType != chosen) {
        // The edit-type update loads the current stroke's settings into the menus, its type
        // among them: the operator's choice is what the next press creates all the same.
        void (*const update)() = PaintStrokeHook.updateGeometryEditType;
        PaintStrokeHook.updateGeometryEditType = nullptr;
        paintGeometryIconType = chosen;
        p_setGeometryTypeFromIcon();
        PaintStrokeHook.updateGeometryEditType = update;
    }
    static const char* const names[kIcons] = {"line",     "rectangle", "circle", "ellipse",
                                              "triangle", "polygon",   "fill",   "text"};
    Log("PAINT      : creating %ss\n", names[paintGeometryIconType]);
}

MenuFunctionRecord* GeomMenuFunctions() {
    return GeomTable;
}
