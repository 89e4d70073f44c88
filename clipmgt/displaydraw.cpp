// Drawing and picking one column of a list slot: the page's list items are placed at offsets,
// and each is drawn and picked at the position of the line it is bound to.
#include <GL/gl.h>

#include "archive/slate.h"
#include "clipmgt/displaymanager.h"
#include "display/graphics.h"
#include "menu/menu.h"
#include "menu/menudrawgl.h"

namespace {

bool HasChildren(ArchiveEntry* e) {
    ArchiveEntryIterator* it = e->getChildren();
    if (!it) return false;
    const bool any = it->getNext() != nullptr;
    delete it;
    return any;
}

// Moves an item to its line's position for the length of a scope.
struct Offset {
    Offset(MenuItemRecord* i, const DisplayLine& l) : item(i), x(i->x), y(i->y) {
        item->x = int16_t(item->x + l.x);
        item->y = int16_t(item->y + l.y);
    }
    ~Offset() {
        item->x = x;
        item->y = y;
    }
    MenuItemRecord* item;
    int16_t x, y;
};

} // namespace

void DisplayManager::setScreenMask() {
    if (!GraphicsInitFlag) return;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glScissor(area.x, area.y, area.maxX - area.x + 1, viewport[1] + viewport[3] - area.y);
    glEnable(GL_SCISSOR_TEST);
}

void DisplayManager::displayEntry(MenuItemRecord* item, int column) {
    const int line = findEntry(item);
    if (line < 0) return;
    const DisplayLine& l = lines_[size_t(line)];
    ArchiveEntry* e = l.entry;
    Offset at(item, l);
    MenuItemRecord* current = MenuItem;
    MenuItem = item;
    GLint box[4] = {0, 0, 0, 0};
    const bool clipped = item->y < area.y && GraphicsInitFlag;
    if (clipped) {
        glGetIntegerv(GL_SCISSOR_BOX, box);
        setScreenMask();
    }
    const uint8_t offColour = item->inactiveColor, onColour = item->activeColor;
    switch (column) {
    case DISPLAY_COLUMN_BACKGROUND:
        // A clip's inputs, listed at the clip's depth in picture mode, sit on its colour.
        if (displayMode_ == MODE_PICTURE && l.parentLine >= 0 &&
            lines_[size_t(l.parentLine)].entry->isA(CM_CLASS_CLIP_ENTRY))
            item->inactiveColor = item->activeColor =
                lines_[size_t(l.parentLine)].entry->getColor();
        MenuDrawItemTitle("");
        break;
    case DISPLAY_COLUMN_SELECTED:
        item->lit = e->selected;
        MenuDrawItemTitle("");
        break;
    case DISPLAY_COLUMN_PICTURE:
        if (Slate* s = e->getSlate())
            s->displayProxy(s->getCurrentFrame(), item->x, item->y, item->width, item->height);
        break;
    case DISPLAY_COLUMN_COLOUR:
        item->inactiveColor = item->activeColor = e->getColor();
        MenuDrawItemTitle("");
        break;
    case DISPLAY_COLUMN_NAME:
        MenuDrawItemTitle(e->getDisplayName());
        break;
    case DISPLAY_COLUMN_DESCRIPTION:
        MenuDrawItemTitle(e->getDescription() ? e->getDescription() : "");
        break;
    case DISPLAY_COLUMN_DATE: {
        char date[32] = "";
        if (e->getCreationDate() > 0) Slate::getDate(e->getCreationDate(), date);
        MenuDrawItemTitle(date);
        break;
    }
    case DISPLAY_COLUMN_POP:
        if (HasChildren(e)) {
            item->inactiveColor = item->activeColor = e->getChildrenSelectionColor();
            const int16_t textX = item->textX;
            if (item->lit) {
                // Pressed: the sign moves right, on the screen at once.
                item->textX = int16_t(item->textX + 13);
                MenuGLDrawBoth();
            }
            MenuDrawItemTitle(e->expanded ? "-" : "+");
            item->textX = textX;
        }
        break;
    case DISPLAY_COLUMN_OUTLINE:
        MenuDrawItemTitle("");
        break;
    default:
        break;
    }
    item->inactiveColor = offColour;
    item->activeColor = onColour;
    if (clipped) {
        glScissor(box[0], box[1], box[2], box[3]);
        glEnable(GL_SCISSOR_TEST);
    }
    MenuItem = current;
}

bool DisplayManager::isPickable(const MenuItemRecord* item, int column) const {
    const int line = findEntry(item);
    if (line < 0) return false;
    const DisplayLine& l = lines_[size_t(line)];
    if (column == DISPLAY_COLUMN_POP && !HasChildren(l.entry)) return false;
    return item->y + l.y >= area.y; // not cut by the lower edge of the list
}

void DisplayManager::pickEntry(MenuItemRecord* item, int column) {
    if (!isPickable(item, column)) return;
    Offset at(item, lines_[size_t(findEntry(item))]);
    MenuItemRecord* current = PickItem;
    PickItem = item;
    MenuPickRect();
    PickItem = current;
}
