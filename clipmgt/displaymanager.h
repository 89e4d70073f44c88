// The catalogue's list display, its data half: the display mode and first line kept with the
// catalogue, and the line table built from the entry tree (rows, positions and the list slots
// that show them). Drawing, picking and scrolling belong to the clip-management page.
//
// Record (216, after the nested PoBase record, integers 4 bytes): display mode, first line.
#pragma once

#include <vector>

#include "clipmgt/archiveentry.h"

struct DisplayLine {
    ArchiveEntry* entry;
    int depth;
    int firstRow, lastRow;
    int x, y;
    int itemNumber; // -1 when not shown
    int parentLine; // -1 for the root
};

// The list area and its steps, in pixels.
enum : int {
    DISPLAY_AREA_X = 201,
    DISPLAY_AREA_Y = 221,
    DISPLAY_TOP_Y = 1010,
    DISPLAY_ROW = 25,
    DISPLAY_INDENT = 38,
    DISPLAY_TILE_ROWS = 8,
    DISPLAY_TILE_PICTURE = 189,
    DISPLAY_TILE_STEP = 236,
    DISPLAY_TILE_WIDTH = 225,
    DISPLAY_TEXT_SLOT = 100,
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

    int getFirstLine() const { return firstLine_; }
    const std::vector<DisplayLine>& lines() const { return lines_; }

    // The right edge of the list area (the screen's last column); tests may set it.
    static int maxX;
    static PoClass ignitor;

private:
    void visitEntry(ArchiveEntry* entry, int parentLine, int depth);
    int displayMode_ = MODE_PICTURE;
    int firstLine_ = 0;
    ArchiveEntry* root_ = nullptr;
    std::vector<DisplayLine> lines_;
};
