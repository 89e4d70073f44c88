// The clip-management page's list: its area, cells, presses, modes and scrolling.
#include "clipmgt/clipmgtlist.h"

#include <GL/gl.h>
#include <unistd.h>

#include <algorithm>

#include "archive/slate.h"
#include "base/error.h"
#include "base/log.h"
#include "clipmgt/clipmgtpage.h"
#include "clipmgt/collectionentry.h"
#include "clipmgt/displaymanager.h"
#include "display/graphics.h"
#include "display/pointer.h"
#include "menu/keyboard.h"
#include "menu/menu.h"
#include "menu/menudrawgl.h"

// Runs a scrolling list of catalogue entries: drawing, picking, presses, slate scrubbing and
// scrolling. The handlers hold no display between calls; each asks clipMgtShownDisplay again,
// which may open the catalogue, and gives up quietly on null. The item concerned comes from the
// menu globals, MenuItem and MenuFunction while drawing, PickItem and PickFunction for picks. The
// list area's draw sets the shared display area and refreshes the display, so the cells rely on it
// having run first.
int32_t ClipMgtDisplayMode = DisplayManager::MODE_PICTURE;
int32_t ClipMgtColumns[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
int ClipMgtListFirst = 0;
void (*ClipMgtEntryAltPress)(ArchiveEntry* entry) = nullptr;

namespace {

constexpr int kControl = 1; // keyboard status bits of the Control and Alt keys
constexpr int kAlt = 4;

// The bound value is read as an int32_t, so a cell's record must point at one; -1 stands for no
// column.
int Column(const MenuFunctionRecord* f) {
    return f && f->value ? *static_cast<const int32_t*>(f->value) : -1;
}

// The entry of the pressed cell, with the cell's rectangle.
ArchiveEntry* Pressed(DisplayManager** display, int* x = nullptr, int* y = nullptr,
                      int* width = nullptr, int* height = nullptr) {
    DisplayManager* d = clipMgtShownDisplay();
    if (display) *display = d;
    return d ? d->getEntry(PickItem, x, y, width, height) : nullptr;
}

// Alt is tested before Control, so with both held the Alt handler wins and the selection stays as
// it was. Without a handler, Alt falls through to the toggle.
void Select(ArchiveEntry* e) {
    const int keys = MenuDevice.keyStatus ? MenuDevice.keyStatus() : 0;
    if ((keys & kAlt) && ClipMgtEntryAltPress) {
        ClipMgtEntryAltPress(e);
        return;
    }
    const bool alone = keys & kControl;
    e->setSelectedFlag(e->selected ? 0 : 1, alone ? 1 : 0);
    Log("ClipMgt : %s %s\n", e->getDisplayName(), e->selected ? "selected" : "cleared");
}

// Traversal callback. Depth 0 is the pressed entry, which clipMgtEntryPop has already set. Clip
// entries are never expanded here, only collapsed, so expanding a subtree opens it down to its
// clips but not the clips themselves.
void SetListExpanded(ArchiveEntry* e, void* user, int depth) {
    const int expand = *static_cast<int*>(user);
    if (depth > 0 && (!expand || !e->isA(CM_CLASS_CLIP_ENTRY))) e->expanded = expand;
}

} // namespace

DisplayManager* clipMgtShownDisplay() {
    try {
        CatalogEntry* root = clipMgtShownCatalog();
        return root ? root->getDisplay() : nullptr;
    } catch (const ErrorJump&) {
        return nullptr;
    }
}

void clipMgtListAreaDraw() {
    if (MenuItem) {
        DisplayManager::area = DisplayArea{MenuItem->x, MenuItem->y, MenuItem->y + MenuItem->height,
                                           MenuItem->x + MenuItem->width - 1};
        MenuDrawItemTitle("");
    }
    DisplayManager* d = clipMgtShownDisplay();
    if (!d) return;
    // Either branch brings the display up to date; the mode is pushed only when this catalogue
    // still has another one, as after switching archives.
    if (d->getDisplayMode() != ClipMgtDisplayMode)
        d->setDisplayMode(ClipMgtDisplayMode);
    else
        d->refresh();
    // A one-shot request, applied after the refresh and then cleared so that later redraws keep
    // the user's scrolling. With no display the function has already returned, and the request
    // waits for the next draw.
    if (ClipMgtListFirst >= 0) {
        d->setFirstDisplayedLine(ClipMgtListFirst);
        ClipMgtListFirst = -1;
    }
}

void clipMgtEntryDraw() {
    if (DisplayManager* d = clipMgtShownDisplay()) d->displayEntry(MenuItem, Column(MenuFunction));
}

void clipMgtEntryPick() {
    if (DisplayManager* d = clipMgtShownDisplay()) d->pickEntry(PickItem, Column(PickFunction));
}

void clipMgtEntryPress() {
    if (ArchiveEntry* e = Pressed(nullptr)) Select(e);
}

void clipMgtEntryPop() {
    DisplayManager* d = nullptr;
    ArchiveEntry* e = Pressed(&d);
    if (!e) return;
    int expand = e->expanded ? 0 : 1;
    e->expanded = expand;
    // With Control the subtree takes the pressed entry's new state, not each entry's own opposite.
    // The refresh must come after this, to show all the changed flags.
    if (MenuDevice.keyStatus && (MenuDevice.keyStatus() & kControl))
        e->traverse(ArchiveEntry::TRAV_ALL, SetListExpanded, &expand, 0);
    d->refresh();
    Log("ClipMgt : %s %s\n", e->getDisplayName(), expand ? "expanded" : "collapsed");
}

void clipMgtEntrySlate() {
    DisplayManager* d = nullptr;
    int x = 0, y = 0, width = 0, height = 0;
    ArchiveEntry* e = Pressed(&d, &x, &y, &width, &height);
    if (!e) return;
    Slate* s = e->getSlate();
    // Without frames to scrub the press is an ordinary one; the width test also protects the
    // division by width below.
    if (!s || s->getNbFrames() < 1 || width <= 0) {
        Select(e);
        return;
    }
    // The pen's first horizontal movement starts the scrub, drawn on the screen at once.
    PointerRead();
    const int pressedX = PointerX;
    bool moved = false;
    long shown = -1;
    MenuGLDrawFront();
    while (PointerRead() > 0) {
        if (PointerX != pressedX) moved = true;
        if (moved) {
            const int at = std::min(std::max(PointerX - x, 0), width - 1);
            // Clamping to width - 1 keeps the index below the frame count: with 50 frames over 200
            // pixels, position 100 gives frame 25 and position 199 gives 49.
            const long index = s->getNbFrames() * at / width;
            if (index != shown) {
                s->displayProxy(index, short(x), short(y), short(width), short(height));
                if (GraphicsInitFlag) glFlush();
                shown = index;
            }
        }
        usleep(5000);
    }
    // Drawing goes back to the back buffer before either exit, since the scrub loop drew straight
    // to the front one.
    MenuGLDrawBack();
    if (!moved) {
        Select(e);
        return;
    }
    Log("ClipMgt : slate %s frame %ld of %ld\n", e->getDisplayName(), s->getCurrentFrame() + 1,
        s->getNbFrames());
}

void clipMgtDisplayModeChanged() {
    if (DisplayManager* d = clipMgtShownDisplay()) d->setDisplayMode(ClipMgtDisplayMode);
    Log("ClipMgt : %s mode\n",
        ClipMgtDisplayMode == DisplayManager::MODE_LIST ? "list" : "picture");
}

void clipMgtChangePage() {
    DisplayManager* d = clipMgtShownDisplay();
    if (!d || !PickItem) return;
    if (d->move(PickItem, PickItem->ownValue))
        Log("ClipMgt : list from row %d\n", d->getFirstDisplayedLine());
    else
        Log("ClipMgt : list at its end\n");
}

// Row 0 is at the top of the bar while y grows upwards, so the bottom is measured from the rows
// after the last shown. For y 50, height 400 and rows 20 to 39 of 100, the bottom is 50 + 400 * 60
// / 100 = 290 and the thumb 80 high. An empty list fills the bar; the max and min keep the thumb
// inside it when the last row lies past the end.
void clipMgtSliderThumb(const DisplayManager* d, int y, int height, int* bottom, int* thumb) {
    const int lines = d ? d->getNbLines() : 0;
    *bottom = y;
    *thumb = height;
    if (lines <= 0) return;
    const int first = d->getFirstDisplayedLine(), last = d->getLastDisplayedLine();
    *bottom = std::max(y, y + height * (lines - last - 1) / lines);
    *thumb = std::min(height, height * (last - first + 1) / lines);
}

void clipMgtScrollbarPress() {
    DisplayManager* d = clipMgtShownDisplay();
    if (!d || !PickItem || PickItem->height <= 0) return;
    PointerRead();
    const int height = PickItem->height;
    // Distance down from the top of the bar, kept below height so that the line stays below the
    // row count. The pressed row is then centred: with 100 rows, 20 shown, offset 160 of 400 is
    // row 40, and the list starts at 30.
    const int offset = std::clamp(PickItem->y + height - PointerY, 0, height - 1);
    const int line = d->getNbLines() * offset / height;
    const int shown = d->getLastDisplayedLine() - d->getFirstDisplayedLine() + 1;
    d->setFirstDisplayedLine(std::max(line - shown / 2, 0));
    Log("ClipMgt : list from row %d\n", d->getFirstDisplayedLine());
}

void clipMgtSliderDraw() {
    const MenuItemRecord* i = MenuItem;
    if (!i) return;
    int bottom = 0, thumb = 0;
    clipMgtSliderThumb(clipMgtShownDisplay(), i->y, i->height, &bottom, &thumb);
    MenuDrawItem(i->activeLook, i->icon, i->x, bottom, i->width, thumb, "", i->textX, i->textY,
                 i->activeColor, i->flags);
}

// Uses the same thumb rectangle as the drawing, so only the thumb itself picks, not the bar around
// it.
void clipMgtSliderPick() {
    const MenuItemRecord* i = PickItem;
    if (!i || !GraphicsInitFlag) return;
    int bottom = 0, thumb = 0;
    clipMgtSliderThumb(clipMgtShownDisplay(), i->y, i->height, &bottom, &thumb);
    glRecti(i->x, bottom, i->x + i->width, bottom + thumb);
}

void clipMgtSliderPress() {
    DisplayManager* d = clipMgtShownDisplay();
    if (!d || !PickItem || PickItem->height <= 0) return;
    PointerRead();
    const int pressedY = PointerY, first = d->getFirstDisplayedLine(), lines = d->getNbLines();
    const int height = PickItem->height;
    int shown = first;
    while (PointerRead() > 0) {
        // Counted from the row and pointer position at the press, so rounding does not build up
        // during the drag. Pulling down 40 pixels on a 400-pixel bar with 100 rows moves 10 rows
        // on.
        const int row = std::max(first + lines * (pressedY - PointerY) / height, 0);
        if (row != shown) {
            d->setFirstDisplayedLine(row);
            MenuDisplay();
            shown = row;
        }
        usleep(10000);
    }
    Log("ClipMgt : list from row %d\n", d->getFirstDisplayedLine());
}
