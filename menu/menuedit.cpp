// The menu editor: selection into a group, dragging the group or one of its eight handles with
// snapping to the grid, moving label text, and the marks drawn in the overlay planes.
#include "menu/menuedit.h"

#include "display/graphics.h"
#include "display/kqgl.h"
#include "display/xgraphics.h"
#include "display/xgraphics_events.h"
#include "menu/cursor.h"
#include "menu/flex.h"
#include "menu/menu.h"

#include <GL/gl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

// Runs an interactive layout editor over the current menu page. MenuEdit loops on
// MenuEditQueueCheck, which turns each press into a selection followed by a drag: the left button
// moves or resizes items, the middle one moves their label text. The selection lives in EditGroup,
// and EditGroupExtent derives from it the rectangle that picking, dragging and drawing share, so
// it has to run again whenever an item changes. Marks go to the overlay planes and are erased by
// drawing them again in index 0, which works only while the items still stand where the marks were
// drawn.
int MenuGrid = 1;
int MenuLayoutNumber = 0;
int MenuEditMode = 0;
EditGroupEntry EditGroup[MENU_EDIT_GROUP_SIZE];
int16_t EditGroupPointer = 0;
// The item last picked: its numbers are shown in the overlay, and the edge handles 3, 5, 7 and 9
// resize it alone, however many items are grouped. Null once the group is cleared.
MenuItemRecord* EditItem = nullptr;
MenuFunctionRecord* EditFunction = nullptr;
int EditItemNo = -1;
// The rectangle around the whole group. It is derived, and keeps its old values while the group is
// empty, so EditGroupPointer is tested before it is used.
int EditGroupX = 0, EditGroupY = 0, EditGroupWidth = 0, EditGroupHeight = 0;
MenuEditHookTable MenuEditHooks;

namespace {

constexpr int SPACE_BIT = 1 << 21;

int KeyStatus() {
    return MenuDevice.keyStatus ? MenuDevice.keyStatus() : 0;
}

// Decides whether the editor may pick an item. The value types need at least one function flag,
// and an item whose function is lit-only counts only while it is lit; all of them but the bits
// type are also refused when marked untitled.
bool Editable(const MenuItemRecord& item) {
    const MenuFunctionRecord* f = item.function;
    if (!f) return false;
    switch (f->type) {
    case MENU_TYPE_BUTTON:
    case MENU_TYPE_DISPLAY:
    case MENU_TYPE_TEXT:
    case MENU_TYPE_CHANGE_MENU:
    case MENU_TYPE_COLOR:
        return true;
    case MENU_TYPE_BITS:
        return f->flags && !(!item.lit && (f->flags & MENU_FN_LIT_ONLY));
    case MENU_TYPE_BOOLEAN:
    case MENU_TYPE_INT:
    case MENU_TYPE_FLOAT:
    case MENU_TYPE_TIMECODE:
        return f->flags && !(!item.lit && (f->flags & MENU_FN_LIT_ONLY)) &&
               !(item.flags & MENU_ITEM_UNTITLED);
    default:
        return false;
    }
}

struct PickContext {
    int x, y, hit;
};

void PickVisit(MenuItemRecord* item, void* context) {
    auto* c = static_cast<PickContext*>(context);
    if (!Editable(*item)) return;
    if (c->x >= item->x && c->x < item->x + item->width && c->y >= item->y &&
        c->y < item->y + item->height)
        c->hit = MenuItemIndex(item); // the last drawn is on top
}

// Leaves drawing switched to the overlay planes: each call needs a Normal() after it, or later
// page drawing would land in the overlay.
void Overlay(int index) {
    if (!GraphicsInitFlag) return;
    drawmode(OVERDRAW);
    XG_OverlayIndex(index);
}

void Normal() {
    if (GraphicsInitFlag) drawmode(NORMALDRAW);
}

// The overlay planes back to index 0 (transparent): the page underneath shows whole again.
void ClearOverlay() {
    if (!GraphicsInitFlag) return;
    drawmode(OVERDRAW);
    GraphicsScreenMask();
    XG_OverlayClearIndex(0);
    glClear(GL_COLOR_BUFFER_BIT);
    glFlush();
    drawmode(NORMALDRAW);
}

// Middle of an edge from p of length n.
int Middle(int p, int n) {
    return p + n / 2 - 1;
}

struct Handle {
    int name, x, y;
};

// Names run clockwise from the bottom left corner: 2, 4, 6 and 8 are corners, 3, 5, 7 and 9 the
// edges between them. The far corner is the last pixel inside, so x 10 with width 20 puts the
// right handles at 29.
void Handles(Handle out[8]) {
    const int x = EditGroupX, y = EditGroupY, w = EditGroupWidth, h = EditGroupHeight;
    const int r = x + w - 1, t = y + h - 1;
    const Handle hs[8] = {{2, x, y}, {3, x, Middle(y, h)}, {4, x, t}, {5, Middle(x, w), t},
                          {6, r, t}, {7, r, Middle(y, h)}, {8, r, y}, {9, Middle(x, w), y}};
    std::copy(hs, hs + 8, out);
}

void DrawHandle(int x, int y) {
    kqOutRecti(x - 4, y - 4, x + 4, y + 4);
}

// Draws the marks, or erases them when colour is 0. Erasing repeats the same text and outlines in
// index 0, so neither the items, the group nor EditItem may change between drawing and erasing.
void DrawMenuEditItem(int colour) {
    if (!GraphicsInitFlag || EditGroupPointer == 0) return;
    Overlay(colour ? 3 : 0);
    if (EditItem)
        MenuPrintAt(MenuFonts[0].font, 10, 10, "X %d Y %d W %d H %d", EditItem->x, EditItem->y,
                    EditItem->width, EditItem->height);
    XG_OverlayIndex(colour);
    kqOutRecti(EditGroupX, EditGroupY, EditGroupX + EditGroupWidth - 1,
               EditGroupY + EditGroupHeight - 1);
    Handle hs[8];
    Handles(hs);
    for (const Handle& h : hs)
        DrawHandle(h.x, h.y);
    // With a single item the group's outline is already the item's own.
    if (EditGroupPointer > 1)
        for (int i = 0; i < EditGroupPointer; ++i) {
            const MenuItemRecord* m = EditGroup[i].item;
            kqOutRecti(m->x, m->y, m->x + m->width - 1, m->y + m->height - 1);
        }
    glFlush();
    Normal();
}

void Marks(int on) {
    DrawMenuEditItem(on ? 2 : 0);
}

bool HasReel() {
    for (int i = 0; i < EditGroupPointer; ++i)
        if (EditGroup[i].function && !strcasecmp(EditGroup[i].function->name, "reel")) return true;
    return false;
}

// Calls the hook only when a grouped item's function is named "reel", in either case of letters.
void ReelRedraw() {
    if (HasReel() && MenuEditHooks.reelReDraw) MenuEditHooks.reelReDraw();
}

void ReadPointer(short* x, short* y, short* left, short* middle) {
    short right = 0;
    XGraphicsPointerMouseRead(x, y, left, middle, &right);
}

} // namespace

void MenuClearOverlay() {
    ClearOverlay();
}

// Picks the item under the pointer into the group. Once a group exists, only a press with Control
// alone held changes it; any other press returns here and is left to the drag that follows.
void MenuEditButtonCheck(int x, int y) {
    const int status = KeyStatus();
    if (EditGroupPointer > 0 && (status & 0xff) != 1) return;
    const int hit = MenuEditPickAny(x, y);
    if (hit < 0) {
        MenuEditDisplay();
        MenuEditGroupClear();
        return;
    }
    // The old marks go before the add, which changes both EditItem and the extent they were drawn
    // from.
    Marks(0);
    MenuEditGroupAdd(hit);
    Marks(1);
    if (GraphicsInitFlag) usleep(250000); // 25 ticks, so the marks are seen
}

namespace {

// Drags the group or a handle until the left button is released. A press outside the group and its
// handles drops the group and picks afresh, without starting a drag.
void MenuEditButton() {
    short x, y, left = 1, middle = 0;
    ReadPointer(&x, &y, &left, &middle);
    if (EditGroupPointer == 0) return;
    EditGroupExtent();
    ReelRedraw();
    const int pick = MenuEditPick(x, y);
    if (pick == 0) {
        Marks(0);
        MenuEditGroupClear();
        MenuEditButtonCheck(x, y);
        return;
    }
    // These two corners start no drag; MenuEditDragTo has no case for them.
    if (pick == 4 || pick == 8) return;
    // The tracking point starts at the corner the handle moves.
    int tx = pick == 6 ? EditGroupX + EditGroupWidth - 1 : EditGroupX;
    int ty = pick == 6 ? EditGroupY + EditGroupHeight - 1 : EditGroupY;
    short lastX = x, lastY = y;
    while (left) {
        ReadPointer(&x, &y, &left, &middle);
        if (x == lastX && y == lastY) {
            usleep(5000);
            continue;
        }
        // tx and ty add up the raw pointer travel, while MenuEditDragTo snaps only its own copies.
        // With a grid line at 100 and a group on it, moves of one pixel hold it there up to 104
        // and let it go at 105; feeding the snapped value back would keep slow drags stuck to the
        // line.
        tx += x - lastX;
        ty += y - lastY;
        lastX = x;
        lastY = y;
        Marks(0);
        if (GraphicsInitFlag) gsync();
        if (pick == 1 || pick == 2 || pick == 6)
            MenuEditDragTo(pick, tx, ty);
        else
            MenuEditDragTo(pick, x, y);
        Marks(1);
    }
    // The loop moves only the records and the marks; the page itself is redrawn here, after the
    // release.
    MenuEditDisplay();
}

// Moves the label text of the group while the middle button is held. The space bar is read once,
// at the press, and settles the mode for the whole drag.
void MenuEditTitle() {
    if (EditGroupPointer == 0) return;
    short x, y, left = 0, middle = 1;
    ReadPointer(&x, &y, &left, &middle);
    const bool space = (XGraphicsKeyboardCheckStatus() & SPACE_BIT) != 0;
    ReelRedraw();
    EditGroupExtent();
    if (MenuEditPick(x, y) == 0) {
        Marks(0);
        MenuEditGroupClear();
        MenuEditButtonCheck(x, y);
        return;
    }
    EditItem = EditGroup[0].item;
    short lastX = x, lastY = y;
    while (middle) {
        ReadPointer(&x, &y, &left, &middle);
        if (x == lastX && y == lastY) {
            usleep(5000);
            continue;
        }
        const int dx = x - lastX, dy = y - lastY;
        lastX = x;
        lastY = y;
        MenuItemRecord* first = EditGroup[0].item;
        first->textX = int16_t(first->textX + dx);
        first->textY = int16_t(first->textY + dy);
        for (int i = 1; i < EditGroupPointer; ++i) {
            MenuItemRecord* m = EditGroup[i].item;
            // With space, the labels take the first item's offset and so line up within their
            // items; without it, each keeps its own offset and moves by the same amount.
            if (space) {
                m->textX = first->textX;
                m->textY = first->textY;
            } else {
                m->textX = int16_t(m->textX + dx);
                m->textY = int16_t(m->textY + dy);
            }
        }
        if (GraphicsInitFlag) {
            ClearOverlay();
            Overlay(3);
            MenuPrintAt(MenuFonts[0].font, x + 20, y + 20, "%d %d", first->textX, first->textY);
            Normal();
        }
        for (int i = 0; i < EditGroupPointer; ++i)
            MenuUpdateItem(EditGroup[i].item, 1);
    }
    // Also removes the coordinates shown beside the pointer, which Marks would not erase.
    ClearOverlay();
    Marks(1);
}

} // namespace

void MenuEditGroupClear() {
    EditGroupPointer = 0;
    EditItem = nullptr;
    EditFunction = nullptr;
    EditItemNo = -1;
}

// index must be a valid item index, so callers drop the -1 of MenuEditPickAny first. Picking an
// item already in the group adds no second entry but makes it the current EditItem.
void MenuEditGroupAdd(int index) {
    MenuItemRecord* item = &MenuItems[index];
    EditItem = item;
    EditFunction = item->function;
    EditItemNo = index;
    for (int i = 0; i < EditGroupPointer; ++i)
        if (EditGroup[i].item == item) return;
    if (EditGroupPointer >= MENU_EDIT_GROUP_SIZE) return;
    EditGroup[EditGroupPointer++] = {item,    item->function, item->x,
                                     item->y, item->width,    item->height};
    EditGroupExtent();
}

void EditGroupExtent() {
    if (EditGroupPointer == 0) return;
    // Starting limits far beyond any item position, so the first item replaces all four. Items at
    // x 10 width 20 and x 40 width 10 give x1 10, x2 50 and width 40: x2 is one past the last
    // column.
    int x1 = 1 << 30, y1 = 1 << 30, x2 = -(1 << 30), y2 = -(1 << 30);
    for (int i = 0; i < EditGroupPointer; ++i) {
        const MenuItemRecord* m = EditGroup[i].item;
        x1 = std::min<int>(x1, m->x);
        y1 = std::min<int>(y1, m->y);
        x2 = std::max<int>(x2, m->x + m->width);
        y2 = std::max<int>(y2, m->y + m->height);
    }
    EditGroupX = x1;
    EditGroupY = y1;
    EditGroupWidth = x2 - x1;
    EditGroupHeight = y2 - y1;
}

// Pulls a point onto a grid line less than 5 pixels away, each axis by itself; -1 means the entry
// has no line on that axis.
void SnapToGrid(int* x, int* y) {
    const int status = KeyStatus() & 0xff;
    if (status == 1) return; // Control alone: no snapping
    // This key state keeps a gap of 4 pixels before the line: with a line at 100, x 93 is tested
    // as 97 and becomes 96.
    const int d = status == 4 ? 4 : 0;
    for (const MenuGridLine& line : MenuGrids[MenuLayoutNumber]) {
        if (line.x != -1 && std::abs(*x + d - line.x) < 5) *x = line.x - d;
        if (line.y != -1 && std::abs(*y + d - line.y) < 5) *y = line.y - d;
    }
}

// Applies one drag step to the item records, without drawing. x and y are where the dragged corner
// or edge should now be; the step is measured against the extent refreshed first, so repeated
// calls do not add up old movement.
void MenuEditDragTo(int pick, int x, int y) {
    if (EditGroupPointer == 0 || !EditItem) return;
    EditGroupExtent();
    if (MenuGrid) SnapToGrid(&x, &y);
    MenuItemRecord* e = EditItem;
    switch (pick) {
    case 1:
    case 2: {
        const int dx = x - EditGroupX, dy = y - EditGroupY;
        for (int i = 0; i < EditGroupPointer; ++i) {
            MenuItemRecord* m = EditGroup[i].item;
            m->x = int16_t(m->x + dx);
            m->y = int16_t(m->y + dy);
            // Taking the shift off the size holds the opposite corner still: x 10 width 50 dragged
            // to 14 becomes x 14 width 46, and the right side stays at 60.
            if (pick == 2) {
                m->width = int16_t(m->width - dx);
                m->height = int16_t(m->height - dy);
            }
        }
        break;
    }
    case 3: {
        const int right = e->x + e->width;
        e->x = int16_t(x);
        e->width = int16_t(right - x);
        break;
    }
    case 5:
        // y is the last row inside the item, hence the 1: from y 10 to 29 is a height of 20.
        e->height = int16_t(y - e->y + 1);
        break;
    case 6: {
        const int dx = x - (EditGroupX + EditGroupWidth - 1),
                  dy = y - (EditGroupY + EditGroupHeight - 1);
        for (int i = 0; i < EditGroupPointer; ++i) {
            EditGroup[i].item->width = int16_t(EditGroup[i].item->width + dx);
            EditGroup[i].item->height = int16_t(EditGroup[i].item->height + dy);
        }
        break;
    }
    case 7:
        e->width = int16_t(x - e->x + 1);
        break;
    case 9: {
        const int top = e->y + e->height;
        e->y = int16_t(y);
        e->height = int16_t(top - y);
        break;
    }
    default:
        break;
    }
    // The marks and handles drawn next read the new rectangle.
    EditGroupExtent();
}

// Returns an item index, or -1 when nothing editable lies there or no page is open.
int MenuEditPickAny(int x, int y) {
    if (!MenuList || !MenuItems || MenuCurrent <= 0) return -1;
    PickContext c{x, y, -1};
    MenuWalk(MenuCurrent, false, PickVisit, &c);
    return c.hit;
}

// Returns 0 for a miss, 1 for the inside of the group, or a handle's name. Handles are tested last
// so that they win over the inside, and they reach 4 pixels beyond the rectangle.
int MenuEditPick(int x, int y) {
    if (EditGroupPointer == 0) return 0;
    int hit = 0;
    if (x >= EditGroupX && x < EditGroupX + EditGroupWidth && y >= EditGroupY &&
        y < EditGroupY + EditGroupHeight)
        hit = 1;
    Handle hs[8];
    Handles(hs);
    for (const Handle& h : hs)
        if (std::abs(x - h.x) <= 4 && std::abs(y - h.y) <= 4) hit = h.name; // the last name hit
    return hit;
}

void MenuEditDisplay() {
    MenuDisplay();
    if (!MenuGrid || !GraphicsInitFlag) return;
    // The lines go into both buffers, so they show at once and survive a swap. The half pixels put
    // them on pixel centres, and alpha is left untouched.
    glDrawBuffer(GL_FRONT_AND_BACK);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glColor3f(1, 0, 0);
    glBegin(GL_LINES);
    for (const MenuGridLine& line : MenuGrids[MenuLayoutNumber]) {
        if (line.x != -1) {
            glVertex2f(float(line.x) + 0.5f, 0.5f);
            glVertex2f(float(line.x) + 0.5f, float(GraphicsMaxY) + 0.5f);
        }
        if (line.y != -1) {
            glVertex2f(0.5f, float(line.y) + 0.5f);
            glVertex2f(float(GraphicsMaxX) + 0.5f, float(line.y) + 0.5f);
        }
    }
    glEnd();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDrawBuffer(GL_BACK);
    glFlush();
}

void MenuEditQueueCheck() {
    short x, y, left, middle;
    ReadPointer(&x, &y, &left, &middle);
    short value;
    const int event = XGraphicsMenuEditQueueRead(&value);
    switch (event) {
    case LEFTMOUSE:
        // Selection comes first, so one press can both pick an item and start dragging it.
        MenuEditButtonCheck(x, y);
        MenuEditButton();
        break;
    case MIDDLEMOUSE:
        MenuEditButtonCheck(x, y);
        MenuEditTitle();
        break;
    case RIGHTMOUSE:
        KeyStatus();
        break;
    case F9KEY:
        MenuEditFlag = 0;
        break;
    case F10KEY:
        MenuGrid = !MenuGrid;
        MenuEditDisplay();
        break;
    case INSERTKEY:
        if (MenuEditHooks.programExit) MenuEditHooks.programExit();
        break;
    default:
        // Keeps the loop in MenuEdit from spinning while no event waits.
        usleep(5000);
        break;
    }
}

void MenuEdit() {
    CursorChange(-1);
    MenuEditFlag = 1;
    MenuEditGroupClear();
    MenuEditDisplay();
    while (MenuEditFlag)
        MenuEditQueueCheck();
    ClearOverlay();
    if (MenuEditHooks.reelReDraw) MenuEditHooks.reelReDraw();
    // A plain MenuDisplay, not MenuEditDisplay, so the page comes back without the grid lines.
    MenuDisplay();
    CursorChange(1);
}
