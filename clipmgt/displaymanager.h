// The catalogue's list display: the display mode and first line kept with the catalogue, the
// line table built from the entry tree (rows, positions and the list slots that show them),
// scrolling by page and row, and the drawing and picking of one column of a list slot (the
// page's list items are numbered slots whose positions are offsets from their line's).
//
// Record (216, after the nested PoBase record, integers 4 bytes): display mode, first line.
#pragma once

#include <vector>

#include "clipmgt/archiveentry.h"

struct MenuItemRecord;

struct DisplayLine {
    ArchiveEntry* entry;
    int depth;
    int firstRow, lastRow;
    int x, y;
    int itemNumber; // -1 when not shown
    int parentLine; // -1 for the root
};

// The steps of the list, in pixels.
enum : int {
    DISPLAY_ROW = 25,
    DISPLAY_INDENT = 38,
    DISPLAY_TILE_ROWS = 8,
    DISPLAY_TILE_PICTURE = 189,
    DISPLAY_TILE_STEP = 236,
    DISPLAY_TILE_WIDTH = 225,
    DISPLAY_TEXT_SLOT = 100,
};

// The list area: lines are placed from the top edge downwards and shown while their row's top
// is at least y; tiles wrap before maxX. The page sets it from its layout.
struct DisplayArea {
    int x = 201, y = 221, top = 1010, maxX = 1279;
};

// The columns of a list slot.
enum DisplayColumn : int {
    DISPLAY_COLUMN_BACKGROUND = 0,
    DISPLAY_COLUMN_SELECTED = 1,
    DISPLAY_COLUMN_PICTURE = 2,
    DISPLAY_COLUMN_COLOUR = 3,
    DISPLAY_COLUMN_NAME = 4,
    DISPLAY_COLUMN_DESCRIPTION = 5,
    DISPLAY_COLUMN_DATE = 6,
    DISPLAY_COLUMN_POP = 7,
    DISPLAY_COLUMN_OUTLINE = 8,
};

// The directions of move.
enum DisplayMove : int {
    DISPLAY_PAGE_UP = 0,
    DISPLAY_PAGE_DOWN = 1,
    DISPLAY_ROW_UP = 2,
    DISPLAY_ROW_DOWN = 3,
};

class DisplayManager : public PoBase {
public:
    enum { MODE_LIST = 0, MODE_PICTURE = 1 };
    DisplayManager() = default;
    int whatIs() const override { return CM_CLASS_DISPLAY_MANAGER; }
    int isA(int id) const override { return id == CM_CLASS_DISPLAY_MANAGER || PoBase::isA(id); }
    PbError read(PoInput& in) override;
    PbError write(PoOutput& out) override;

    void displayOf(ArchiveEntry* root) { root_ = root; }
    ArchiveEntry* getRoot() const { return root_; }
    void refresh();
    void reposition();
    int getDisplayMode() const { return displayMode_; }
    // Changes the mode and keeps the line that was first at the top.
    void setDisplayMode(int mode);
    // Row queries; on an empty table they answer row 0 and no line (-1).
    int getNbLines() const;
    int getFirstDisplayedLine() const;
    int getLastDisplayedLine() const;
    void setFirstDisplayedLine(int row);
    int findEntry(int row) const;
    // The line a list slot (its item number) shows, or -1.
    int findItem(int itemNumber) const;
    // The line a list item (its own value is the slot number) shows, or -1.
    int findEntry(const MenuItemRecord* item) const;
    // The entry a list item shows (null when none) and the item's rectangle on screen; each
    // pointer may be null.
    ArchiveEntry* getEntry(const MenuItemRecord* item, int* x, int* y, int* width,
                           int* height) const;
    // Scrolls by page or row (DisplayMove). At either end nothing moves: the bell rings and the
    // button is drawn unlit. True when the first line changed (the caller redraws the page).
    bool move(MenuItemRecord* button, int direction);

    // One column of the line a list item shows, drawn as the current menu item at the line's
    // position (clipped to the list area when the line is cut by its lower edge).
    void displayEntry(MenuItemRecord* item, int column);
    // The item made pickable at its line; cut lines and the pop box of an entry without
    // children cannot be picked.
    void pickEntry(MenuItemRecord* item, int column);
    bool isPickable(const MenuItemRecord* item, int column) const;
    // Limits drawing to the list area.
    static void setScreenMask();

    int getFirstLine() const { return firstLine_; }
    const std::vector<DisplayLine>& lines() const { return lines_; }

    static DisplayArea area;
    static PoClass ignitor;

private:
    void visitEntry(ArchiveEntry* entry, int parentLine, int depth);
    int displayMode_ = MODE_PICTURE;
    int firstLine_ = 0;
    ArchiveEntry* root_ = nullptr;
    std::vector<DisplayLine> lines_;
};
