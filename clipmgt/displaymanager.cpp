// The catalogue's line table: lines in tree order, laid out in rows (text lines, and clip
// tiles of eight rows in picture mode), then placed from the first displayed line downwards;
// scrolling by page and row.
#include "clipmgt/displaymanager.h"

#include "menu/menu.h"

// Flattens the expanded part of an entry tree into a table and maps rows, table lines and numbered
// list slots onto each other. A refresh rebuilds the table from the root and ends in reposition,
// which a change of first line needs on its own. The first line is kept as a table index while
// scrolling works in rows, and findEntry converts between them. Lines hold plain entry pointers,
// so a change to the tree or to an expanded flag shows only after the next refresh.
DisplayArea DisplayManager::area;

PbError DisplayManager::write(PoOutput& out) {
    {
        PoOutput base(out, PO_CLASS_BASE);
        PoBase::write(base);
    }
    out << int(displayMode_) << int(firstLine_);
    return 0;
}

PbError DisplayManager::read(PoInput& in) {
    poClassRead(in, *this);
    int mode = MODE_PICTURE, first = 0;
    in >> mode >> first;
    // Any stored value other than list mode becomes picture mode. A negative first line becomes 0,
    // but its upper bound is checked in reposition, once the table exists.
    displayMode_ = mode == MODE_LIST ? MODE_LIST : MODE_PICTURE;
    firstLine_ = first < 0 ? 0 : first;
    return in.ok() ? 0 : 1;
}

void DisplayManager::refresh() {
    lines_.clear();
    if (!root_) return;
    visitEntry(root_, -1, 0);
    reposition();
}

void DisplayManager::visitEntry(ArchiveEntry* entry, int parentLine, int depth) {
    if (lines_.size() == lines_.capacity()) lines_.reserve(lines_.size() + 51);
    lines_.push_back(DisplayLine{entry, depth, 0, 0, 0, 0, -1, parentLine});
    // Kept as an index because the recursion below appends to the vector and may reallocate it.
    int self = int(lines_.size()) - 1;
    if (!entry->expanded) return;
    ArchiveEntryIterator* it = entry->getChildren();
    if (!it) return;
    // In picture mode a clip's inputs stay at its depth, so their tiles can share its tile row; in
    // list mode a clip at depth 1 has its inputs at depth 2.
    int childDepth =
        displayMode_ == MODE_PICTURE && entry->isA(CM_CLASS_CLIP_ENTRY) ? depth : depth + 1;
    while (ArchiveEntry* child = it->getNext())
        visitEntry(child, self, childDepth);
    delete it;
}

// The first pass gives every line its rows and clears its slot; the second gives positions and
// slots only from the first line down to the lower edge. Lines outside that range therefore keep
// slot -1, which the queries rely on.
void DisplayManager::reposition() {
    if (firstLine_ < 0 || firstLine_ >= int(lines_.size())) firstLine_ = 0;
    int row = 0;
    if (displayMode_ == MODE_LIST) {
        int previousClass = -1;
        for (DisplayLine& l : lines_) {
            if (l.depth == 1) {
                // A change of class at depth 1 leaves a blank row: with the root at row 0, the
                // first child lands on row 2.
                if (l.entry->whatIs() != previousClass) {
                    ++row;
                    previousClass = l.entry->whatIs();
                }
            }
            l.firstRow = l.lastRow = row++;
            l.itemNumber = -1;
            l.x = area.x + DISPLAY_INDENT * l.depth;
        }
    } else {
        int previousDepth = 0, previousClass = -1, tiles = 0;
        for (DisplayLine& l : lines_) {
            // While a tile row is open, row stays at its top, so it must be closed by adding the
            // tile height before anything starts below it.
            if (l.depth != previousDepth && tiles != 0) {
                row += DISPLAY_TILE_ROWS;
                tiles = 0;
            }
            if (l.depth == 1 && l.entry->whatIs() != previousClass) {
                ++row;
                previousClass = l.entry->whatIs();
            }
            if (l.entry->isA(CM_CLASS_CLIP_ENTRY)) {
                int x = area.x + DISPLAY_INDENT * l.depth + DISPLAY_TILE_STEP * tiles;
                // With the default area at depth 1, the fourth tile starts at 947 and ends at
                // 1172, which fits; a fifth would reach 1183 + 225 = 1408 and wraps. The first
                // tile of a row never wraps, however narrow the area.
                if (x + DISPLAY_TILE_WIDTH >= area.maxX && tiles != 0) {
                    x = area.x + DISPLAY_INDENT * l.depth;
                    row += DISPLAY_TILE_ROWS;
                    tiles = 0;
                }
                l.x = x;
                l.firstRow = row;
                l.lastRow = row + DISPLAY_TILE_ROWS - 1;
                ++tiles;
            } else {
                if (tiles != 0) {
                    row += DISPLAY_TILE_ROWS;
                    tiles = 0;
                }
                l.x = area.x + DISPLAY_INDENT * l.depth;
                l.firstRow = l.lastRow = row++;
            }
            previousDepth = l.depth;
            l.itemNumber = -1;
        }
    }
    int y = area.top, tileSlot = 0, textSlot = DISPLAY_TEXT_SLOT;
    for (int i = firstLine_; i < int(lines_.size()); ++i) {
        DisplayLine& l = lines_[size_t(i)];
        bool tile = displayMode_ == MODE_PICTURE && l.entry->isA(CM_CLASS_CLIP_ENTRY);
        if (i == firstLine_) {
            // The first displayed line starts at the top.
        } else if (l.firstRow != lines_[size_t(i - 1)].firstRow) {
            // Row differences include blank rows, and tiles sharing a row keep the same y.
            // Consecutive tile rows are 8 x 25 = 200 pixels apart.
            y -= DISPLAY_ROW * (l.firstRow - lines_[size_t(i - 1)].firstRow);
            if (tile && !lines_[size_t(i - 1)].entry->isA(CM_CLASS_CLIP_ENTRY)) y -= 11;
        }
        // Tests the top of the row, so a line whose bottom passes the lower edge still gets a
        // slot, with its y below area.y.
        if (y < area.y) break;
        if (tile) {
            l.y = y - DISPLAY_TILE_PICTURE;
            l.itemNumber = tileSlot++;
        } else {
            l.y = y - DISPLAY_ROW;
            l.itemNumber = textSlot++;
        }
    }
}

int DisplayManager::getNbLines() const {
    return lines_.empty() ? 0 : lines_.back().lastRow + 1;
}

int DisplayManager::getFirstDisplayedLine() const {
    if (lines_.empty() || firstLine_ >= int(lines_.size())) return 0;
    return lines_[size_t(firstLine_)].firstRow;
}

// Follows the slots given by reposition. If the last line is cut by the lower edge, the answer is
// the row above it: a cut tile row 26 to 33 gives 25.
int DisplayManager::getLastDisplayedLine() const {
    if (lines_.empty() || firstLine_ >= int(lines_.size())) return 0;
    int last = firstLine_;
    while (last + 1 < int(lines_.size()) && lines_[size_t(last + 1)].itemNumber != -1)
        ++last;
    const DisplayLine& l = lines_[size_t(last)];
    return l.y < area.y ? l.firstRow - 1 : l.lastRow;
}

// Out-of-range rows are clamped. A blank row resolves to the line below it, and any row of a tile
// row to its first tile.
int DisplayManager::findEntry(int row) const {
    if (lines_.empty()) return -1;
    if (row < 0) row = 0;
    if (row > lines_.back().lastRow) row = lines_.back().lastRow;
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].lastRow >= row) return int(i);
    return -1;
}

int DisplayManager::findItem(int itemNumber) const {
    // Hidden lines all carry -1, so that number must not match.
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].itemNumber == itemNumber && itemNumber != -1) return int(i);
    return -1;
}

void DisplayManager::setFirstDisplayedLine(int row) {
    int line = findEntry(row);
    if (line < 0 || line == firstLine_) return;
    firstLine_ = line;
    reposition();
}

void DisplayManager::setDisplayMode(int mode) {
    // Brings the table up to date first, so the entry remembered below comes from the current
    // tree.
    refresh();
    if (mode == displayMode_) return;
    ArchiveEntry* first =
        firstLine_ < int(lines_.size()) ? lines_[size_t(firstLine_)].entry : nullptr;
    displayMode_ = mode;
    firstLine_ = 0;
    refresh();
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].entry == first) {
            firstLine_ = int(i);
            reposition();
            break;
        }
}

int DisplayManager::findEntry(const MenuItemRecord* item) const {
    return item ? findItem(item->ownValue) : -1;
}

ArchiveEntry* DisplayManager::getEntry(const MenuItemRecord* item, int* x, int* y, int* width,
                                       int* height) const {
    const int line = findEntry(item);
    if (line < 0) return nullptr;
    const DisplayLine& l = lines_[size_t(line)];
    // The item's own coordinates are offsets from its line. The outputs are left untouched when no
    // line is found.
    if (x) *x = item->x + l.x;
    if (y) *y = item->y + l.y;
    if (width) *width = item->width;
    if (height) *height = item->height;
    return l.entry;
}

bool DisplayManager::move(MenuItemRecord* button, int direction) {
    const int old = firstLine_;
    if (!lines_.empty()) {
        const int lastRow = lines_.back().lastRow;
        switch (direction) {
        case DISPLAY_PAGE_UP: {
            // Up a row at a time until the page ends just above the old one, then down again
            // should a tall tile have pushed it too far.
            const int f = getFirstDisplayedLine();
            // Each step repositions because the last displayed row depends on the mix of tiles and
            // text. From row 31 of a plain list this climbs to row 0, whose page ends at row 30.
            for (int row = f - 1; row >= 0; --row) {
                firstLine_ = findEntry(row);
                reposition();
                if (getLastDisplayedLine() <= f - 1) break;
            }
            while (getLastDisplayedLine() < f - 1) {
                const int next = findEntry(lines_[size_t(firstLine_)].lastRow + 1);
                // findEntry clamps at the end of the table, so without this test the loop might
                // not end.
                if (next <= firstLine_) break;
                firstLine_ = next;
                reposition();
            }
            break;
        }
        case DISPLAY_PAGE_DOWN: {
            // On the last page the row after it is past the end: nothing moves.
            const int row = getLastDisplayedLine() + 1;
            if (row <= lastRow) firstLine_ = findEntry(row);
            break;
        }
        case DISPLAY_ROW_UP: {
            int line = firstLine_;
            // A blank row resolves to the current line again, so the search continues upwards:
            // from row 2, row 1 gives the same line and row 0 the one above.
            for (int row = getFirstDisplayedLine() - 1; row >= 0 && line == firstLine_; --row)
                line = findEntry(row);
            firstLine_ = line;
            break;
        }
        case DISPLAY_ROW_DOWN: {
            // Starts after the line's last row, so a tile row is passed in one step.
            const int row = lines_[size_t(firstLine_)].lastRow + 1;
            if (row <= lastRow) firstLine_ = findEntry(row);
            break;
        }
        default:
            break;
        }
        reposition();
    }
    if (button) button->lit = 0;
    // An empty table or an unknown direction also leaves the first line as it was and rings the
    // bell.
    if (firstLine_ != old) return true;
    if (MenuDevice.bell) MenuDevice.bell();
    if (button) MenuUpdateItem(button, 1);
    return false;
}
