// The list display: tiles in picture mode and the text after them, a clip's inputs at its depth,
// paging and row steps with the bell at either end, cut tiles, the list items bound to lines,
// the slider's thumb, and an empty table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clipmgt/archiveentry.h"
#include "clipmgt/clipmgtlist.h"
#include "clipmgt/clipmgttest.h"
#include "clipmgt/collectionentry.h"
#include "clipmgt/displaymanager.h"
#include "menu/menu.h"

namespace {

int Bells = 0;

class ListDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        DisplayManager::area = DisplayArea{};
        Bells = 0;
        bell_ = MenuDevice.bell;
        MenuDevice.bell = [] { ++Bells; };
        cat_ = new CatalogEntry(nullptr);
        cat_->ref();
        cat_->expanded = 1;
        display_.ref();
        display_.displayOf(cat_);
    }
    void TearDown() override {
        MenuDevice.bell = bell_;
        display_.unrefNoDelete();
        cat_->unref();
    }
    ClipEntry* AddClip(const std::string& name) {
        ClipEntry* e = ClipEntry::create(desk_.Clip(name.c_str(), -1, {8}, 1000), nullptr);
        cat_->addChild(e);
        return e;
    }
    void AddClips(int n) {
        for (int i = 0; i < n; ++i)
            AddClip("clip " + std::to_string(i));
    }
    void Show(int mode) {
        display_.setDisplayMode(mode);
        display_.refresh();
    }
    // A list item of a slot, at an offset from its line.
    static MenuItemRecord Item(int slot, int x = 0, int y = 0, int width = 100, int height = 20) {
        MenuItemRecord item{};
        item.ownValue = slot;
        item.x = int16_t(x);
        item.y = int16_t(y);
        item.width = int16_t(width);
        item.height = int16_t(height);
        return item;
    }

    clipmgttest::Desk desk_;
    CatalogEntry* cat_ = nullptr;
    DisplayManager display_;
    void (*bell_)() = nullptr;
};

struct Placed {
    int firstRow, lastRow, x, y, itemNumber;
};

TEST_F(ListDisplay, TilesShareARowUntilTheRightEdgeAndTextFollowsThem) {
    AddClips(5);
    cat_->addChild(new ReelEntry);
    Show(DisplayManager::MODE_PICTURE);
    // The catalogue at row 0; a blank row (clips begin); four tiles fit before the right edge
    // (239 + 3 x 236 + 225 < 1279), the fifth starts a tile row 8 rows down; the reel takes a
    // blank row (class change) and starts below the open tile row.
    const std::vector<Placed> want = {
        {0, 0, 201, 985, 100}, {2, 9, 239, 760, 0},   {2, 9, 475, 760, 1},     {2, 9, 711, 760, 2},
        {2, 9, 947, 760, 3},   {10, 17, 239, 560, 4}, {19, 19, 239, 499, 101},
    };
    const auto& lines = display_.lines();
    ASSERT_EQ(lines.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].firstRow, want[i].firstRow);
        EXPECT_EQ(lines[i].lastRow, want[i].lastRow);
        EXPECT_EQ(lines[i].x, want[i].x);
        EXPECT_EQ(lines[i].y, want[i].y);
        EXPECT_EQ(lines[i].itemNumber, want[i].itemNumber);
    }
    EXPECT_EQ(display_.getNbLines(), 20);

    // A narrower list wraps after three tiles.
    DisplayManager::area.maxX = 1135;
    display_.refresh();
    EXPECT_EQ(lines[4].firstRow, 10);
    EXPECT_EQ(lines[4].x, 239);
}

TEST_F(ListDisplay, InputsOfAnExpandedClipKeepItsDepthInPictureMode) {
    MoClip* source = desk_.Clip("source", -1, {8}, 1000);
    MoClip* edit = desk_.Clip("edit", -1, {8}, 1000);
    edit->addInputClip(source);
    ClipEntry* e = ClipEntry::create(edit, nullptr);
    cat_->addChild(e);
    e->expanded = 1;
    struct Case {
        int mode;
        int inputDepth;
    };
    for (Case c : {Case{DisplayManager::MODE_LIST, 2}, Case{DisplayManager::MODE_PICTURE, 1}}) {
        SCOPED_TRACE(c.mode);
        Show(c.mode);
        ASSERT_EQ(display_.lines().size(), 3u);
        EXPECT_EQ(display_.lines()[2].depth, c.inputDepth);
        EXPECT_EQ(display_.lines()[2].parentLine, 1);
    }
    // Side by side on one tile row, and the input's pop box cannot be picked (no children).
    EXPECT_EQ(display_.lines()[2].firstRow, display_.lines()[1].firstRow);
    MenuItemRecord pop = Item(0, 199, 166);
    EXPECT_TRUE(display_.isPickable(&pop, DISPLAY_COLUMN_POP));
    pop.ownValue = 1;
    EXPECT_FALSE(display_.isPickable(&pop, DISPLAY_COLUMN_POP));
    EXPECT_TRUE(display_.isPickable(&pop, DISPLAY_COLUMN_NAME));
    // Collapsed, the subtree goes at the next refresh.
    e->expanded = 0;
    display_.refresh();
    EXPECT_EQ(display_.lines().size(), 2u);
}

TEST_F(ListDisplay, PagesAndRowsStopWithTheBellAtEitherEnd) {
    // List mode: the catalogue at row 0, a blank row, 40 clips at rows 2 to 41. From the top,
    // rows 0 to 30 are whole (row 31 ends below the area's lower edge).
    AddClips(40);
    Show(DisplayManager::MODE_LIST);
    ASSERT_EQ(display_.getNbLines(), 42);
    EXPECT_EQ(display_.getLastDisplayedLine(), 30);
    struct Case {
        int fromRow, direction, toRow, bells;
    };
    const Case cases[] = {
        {0, DISPLAY_PAGE_DOWN, 31, 0},  // the next page starts with the cut row
        {31, DISPLAY_PAGE_DOWN, 31, 1}, // the last page: nothing moves
        {31, DISPLAY_PAGE_UP, 0, 0},    // back to a page that ends just above
        {20, DISPLAY_PAGE_UP, 0, 0},    // less than a page from the top: the top
        {0, DISPLAY_PAGE_UP, 0, 1},
        {0, DISPLAY_ROW_DOWN, 2, 0}, // over the blank row
        {2, DISPLAY_ROW_UP, 0, 0},   // over the blank row again
        {0, DISPLAY_ROW_UP, 0, 1},
        {41, DISPLAY_ROW_DOWN, 41, 1}, // the last line at the top
        {10, 7, 10, 1},                // no such direction
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "from row " << c.fromRow << " direction " << c.direction);
        display_.setFirstDisplayedLine(c.fromRow);
        ASSERT_EQ(display_.getFirstDisplayedLine(), c.fromRow);
        Bells = 0;
        MenuItemRecord button = Item(c.direction);
        button.lit = 1;
        EXPECT_EQ(display_.move(&button, c.direction), c.bells == 0);
        EXPECT_EQ(display_.getFirstDisplayedLine(), c.toRow);
        EXPECT_EQ(Bells, c.bells);
        EXPECT_EQ(button.lit, 0);
    }
}

TEST_F(ListDisplay, ACutTileIsNeitherPickableNorCountedAsShown) {
    // Tile rows start at rows 2, 10, 18 and 26; the fourth row's pictures reach below y 221.
    AddClips(16);
    Show(DisplayManager::MODE_PICTURE);
    const auto& lines = display_.lines();
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines[13].firstRow, 26);
    EXPECT_EQ(lines[13].itemNumber, 12);
    EXPECT_LT(lines[13].y, 221);
    EXPECT_EQ(display_.getLastDisplayedLine(), 25);
    MenuItemRecord whole = Item(8), cut = Item(12);
    EXPECT_TRUE(display_.isPickable(&whole, DISPLAY_COLUMN_NAME));
    EXPECT_FALSE(display_.isPickable(&cut, DISPLAY_COLUMN_NAME));
    // A page down starts with the cut row.
    display_.move(nullptr, DISPLAY_PAGE_DOWN);
    EXPECT_EQ(display_.getFirstDisplayedLine(), 26);
    EXPECT_EQ(lines[13].itemNumber, 0);

    // The mode changes keep the first entry at the top; the same mode only refreshes.
    display_.setDisplayMode(DisplayManager::MODE_LIST);
    EXPECT_EQ(display_.getFirstDisplayedLine(), 14);
    EXPECT_EQ(display_.lines()[size_t(display_.getFirstLine())].entry, lines[13].entry);
    display_.setDisplayMode(DisplayManager::MODE_LIST);
    EXPECT_EQ(display_.getFirstDisplayedLine(), 14);
}

TEST_F(ListDisplay, ItemsNameTheirLinesAndRectangles) {
    AddClip("first");
    Show(DisplayManager::MODE_LIST);
    MenuItemRecord name = Item(101, 76, 0, 300, 23), none = Item(102), tile = Item(0);
    int x = 0, y = 0, width = 0, height = 0;
    ArchiveEntry* e = display_.getEntry(&name, &x, &y, &width, &height);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->getDisplayName(), "first");
    EXPECT_EQ(x, 239 + 76);
    EXPECT_EQ(y, 935);
    EXPECT_EQ(width, 300);
    EXPECT_EQ(height, 23);
    EXPECT_EQ(display_.getEntry(&name, nullptr, nullptr, nullptr, nullptr), e);
    EXPECT_EQ(display_.getEntry(&none, &x, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(display_.findEntry(&tile), -1); // no tiles in list mode
    EXPECT_EQ(display_.findEntry(static_cast<const MenuItemRecord*>(nullptr)), -1);
    // Drawing without graphics leaves the item as it was.
    display_.displayEntry(&name, DISPLAY_COLUMN_COLOUR);
    EXPECT_EQ(name.x, 76);
    EXPECT_EQ(name.y, 0);
}

TEST_F(ListDisplay, SliderThumbFollowsTheShownRows) {
    AddClips(40);
    Show(DisplayManager::MODE_LIST);
    struct Case {
        int firstRow, bottom, thumb;
    };
    // 42 rows, 31 shown from the top, on a bar of 330 at y 595.
    for (Case c : {Case{0, 595 + 330 * 11 / 42, 330 * 31 / 42}, Case{31, 595, 330 * 11 / 42}}) {
        SCOPED_TRACE(c.firstRow);
        display_.setFirstDisplayedLine(c.firstRow);
        int bottom = 0, thumb = 0;
        clipMgtSliderThumb(&display_, 595, 330, &bottom, &thumb);
        EXPECT_EQ(bottom, c.bottom);
        EXPECT_EQ(thumb, c.thumb);
    }
}

TEST_F(ListDisplay, AnEmptyTableAnswersRowZeroAndNoLine) {
    display_.displayOf(nullptr);
    Show(DisplayManager::MODE_LIST);
    EXPECT_TRUE(display_.lines().empty());
    MenuItemRecord item = Item(100);
    EXPECT_EQ(display_.getNbLines(), 0);
    EXPECT_EQ(display_.getFirstDisplayedLine(), 0);
    EXPECT_EQ(display_.getLastDisplayedLine(), 0);
    EXPECT_EQ(display_.findEntry(0), -1);
    EXPECT_EQ(display_.getEntry(&item, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_FALSE(display_.isPickable(&item, DISPLAY_COLUMN_NAME));
    for (int direction : {DISPLAY_PAGE_UP, DISPLAY_PAGE_DOWN, DISPLAY_ROW_UP, DISPLAY_ROW_DOWN})
        EXPECT_FALSE(display_.move(nullptr, direction));
    EXPECT_EQ(Bells, 4);
    int bottom = 0, thumb = 0;
    clipMgtSliderThumb(&display_, 595, 330, &bottom, &thumb);
    EXPECT_EQ(bottom, 595);
    EXPECT_EQ(thumb, 330);
    display_.displayEntry(&item, DISPLAY_COLUMN_NAME); // draws nothing
}

} // namespace
