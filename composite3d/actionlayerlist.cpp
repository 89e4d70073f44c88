// The 3D page's layer list: drawing into the item's canvas, picking a row and scrolling.
#include "composite3d/actionlayerlist.h"
#include "composite3d/action.h"

#include "channel/channel.h"
#include "display/graphics.h"
#include "display/kqgl.h"
#include "display/pointer.h"
#include "frames/memory.h"
#include "menu/menu.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>

// Draws up to eight rows of the layer table and turns a pointer position back into a layer index.
// Display stores the menu item's rectangle, and drawing and picking both measure from it, so a
// pick answers for the rectangle of the last display. Both find their rows through
// ActionLayerListFirst and the same baseline formula, which keeps what is drawn and what is hit in
// step. The scroll routines move the shared offset by four and ask for a redraw.
int ActionLayerListOffset = 0;

namespace {

struct ListCanvas {
    int left = 0, right = 0, bottom = 0, top = 0;
};
ListCanvas ListCanvasNow;
unsigned ListListFont = 0;
bool ListFontTaken = false;

int ListCount() {
    return ActionLayers ? ActionLayers->Count : 0;
}

const char* ListNameOr(const char* name) {
    return name && name[0] ? name : "Untitled";
}

} // namespace

int ActionLayerListFirst() {
    // A leftover offset is ignored while the table fits on one page: with 2 layers and an offset
    // of 4 the list still starts at 0.
    return ListCount() < ACTION_LIST_ROWS + 1 ? 0 : ActionLayerListOffset;
}

std::string ActionLayerListLabel(int k, bool* red) {
    *red = false;
    if (!ActionLayers || k < 0 || k >= ACTION_MAX_LAYERS) return {};
    const LayerRecord& l = ActionLayers->Layers[k];
    // Both clips must have been recorded: with either ID empty there is no label and red stays
    // false. Red needs both IDs and a null clip pointer.
    if (!l.Front.ClipID[0] || !l.Matte.ClipID[0]) return {};
    *red = !l.Front.ClipPtr || !l.Matte.ClipPtr;
    std::string s = ListNameOr(l.Front.ClipName);
    char n[32];
    if (l.FrontCorrect) s += " (C)";
    if (l.Front.ClipPtr) {
        std::snprintf(n, sizeof n, " (%d)", ActionClipGetFrames(&l.Front));
        s += n;
    }
    s += " / ";
    s += ListNameOr(l.Matte.ClipName);
    if (l.Keyer) s += " (K)";
    if (l.MatteCorrect) s += " (C)";
    if (l.Channel && ChGetSize(l.Channel) > 0) s += " (A)";
    if (l.Matte.ClipPtr) {
        std::snprintf(n, sizeof n, " (%d)", ActionClipGetFrames(&l.Matte));
        s += n;
    }
    return s;
}

int ActionLayerListRowAt(int x, int y, int w, int h) {
    const int first = ActionLayerListFirst();
    // The pen's point against each row's rectangle from its baseline up 20 pixels. A window
    // around the point as wide as the 5 pixels between rows would leave no gap to miss in.
    for (int r = 0; r < ACTION_LIST_ROWS && first + r < ListCount(); ++r) {
        const int base = ActionLayerListBaseline(h, r);
        // With h = 220, row 0 covers y 190 to 210 and row 1 covers 165 to 185, ends included, so y
        // = 187 hits neither.
        if (x >= 0 && x <= w && y >= base && y <= base + 20) return first + r;
    }
    return -1;
}

namespace {

void ListDraw() {
    const int w = ListCanvasNow.right - ListCanvasNow.left,
              h = ListCanvasNow.top - ListCanvasNow.bottom;
    // glPushAttrib does not save matrices, so the projection and modelview matrices are pushed and
    // popped separately.
    glPushAttrib(GL_VIEWPORT_BIT | GL_SCISSOR_BIT | GL_ENABLE_BIT);
    glViewport(ListCanvasNow.left, ListCanvasNow.bottom, w + 1, h + 1);
    // glClear ignores the viewport but obeys the scissor, which keeps the grey fill inside this
    // item.
    glScissor(ListCanvasNow.left, ListCanvasNow.bottom, w + 1, h + 1);
    glEnable(GL_SCISSOR_TEST);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // The half-pixel margins put whole coordinates on pixel centres: 0 is the centre of the first
    // of w + 1 columns.
    glOrtho(-0.5, w + 0.5, -0.5, h + 0.5, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    if (ListFontTaken) kqSetCurrentFont(ListListFont);
    glClearColor(120 / 255.0f, 120 / 255.0f, 120 / 255.0f, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    const int first = ActionLayerListFirst();
    for (int r = 0; r < ACTION_LIST_ROWS && first + r < ListCount(); ++r) {
        const int k = first + r, y = ActionLayerListBaseline(h, r);
        glColor3ub(80, 80, 80);
        glBegin(GL_LINES);
        glVertex2i(5, y - 4);
        glVertex2i(w - 5, y - 4);
        glEnd();
        const bool current = k == ActionLayerGetCurrent();
        auto colour = [&] {
            if (current)
                glColor3ub(255, 255, 255);
            else
                glColor3ub(10, 10, 10);
        };
        colour();
        char number[16];
        std::snprintf(number, sizeof number, "%3d.", k + 1);
        kqPrintStringAt(nullptr, number, 10, float(y));
        // The name starts a space after the widest number in the list's font: at a fixed column
        // the number ran into it ("1bars").
        const int nameX = 10 + (ListFontTaken ? kqGetStrWidth(&ListListFont, "999. ") : 40);
        bool red = false;
        const std::string label = ActionLayerListLabel(k, &red);
        // The number is already drawn by now, so an empty slot still shows it.
        if (label.empty()) continue;
        if (red)
            glColor3ub(217, 45, 45);
        else
            colour();
        kqPrintStringAt(nullptr, label.c_str(), float(std::max(nameX, 40)), float(y));
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}

} // namespace

void ActionLayerListDisplay() {
    ListCanvasNow = {ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom, ButtonCanvasTop};
    // The font current at the first display is kept for good; later changes of the menu font do
    // not reach the list.
    if (!ListFontTaken) {
        ListListFont = MenuCurrentFont;
        ListFontTaken = true;
    }
    if (GraphicsInitFlag) ListDraw();
}

int ActionLayerListPick() {
    const int w = ListCanvasNow.right - ListCanvasNow.left,
              h = ListCanvasNow.top - ListCanvasNow.bottom;
    return ActionLayerListRowAt(PointerX - ListCanvasNow.left, PointerY - ListCanvasNow.bottom, w,
                                h);
}

void ActionLayerUp() {
    if (MemoryTotalBuffers < 18) return;
    ActionLayerListOffset = std::max(ActionLayerListOffset - 4, 0);
    MenuReDraw = 1;
}

// With 12 layers the offset stops at 12 - 8 = 4; with 10 layers one press takes it from 0 to 2.
void ActionLayerDown() {
    if (MemoryTotalBuffers < 18) return;
    // Never past the last full page of rows, so that the last layers stay in sight.
    ActionLayerListOffset =
        std::min(ActionLayerListOffset + 4, std::max(ListCount() - ACTION_LIST_ROWS, 0));
    MenuReDraw = 1;
}

void ActionLayerListAction() {
    const int k = ActionLayerListPick();
    if (k < 0) return;
    ActionLayerSetCurrent(k, &ActionFrontModeValue, &ActionMatteModeValue, &ActionCropModeValue);
    ActionRefreshLayerValues();
    MenuReDraw = 1;
}
