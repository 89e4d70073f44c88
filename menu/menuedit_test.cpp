// The menu editor's rules: snapping to grid lines (Control: none, Alt: 4 pixels short), joining
// the group only with Control, dragging the group and its handles.
#include "menu/menuedit.h"

#include "menu/menu.h"
#include "menu/menutesthome.h"

namespace {

int Keys = 0;

class MenuEditor : public testing::Test {
protected:
    void SetUp() override {
        saved = MenuDevice;
        MenuDevice.keyStatus = [] { return Keys; };
        Keys = 0;
        ASSERT_EQ(
            home.Read("Button 1\nRectf 0, 0, -1, -1\nEnd\nGridX 0, 100\nGridY 0, 200\n"
                      "Menu Main, Blank\n\tButton 1\n\tSize 50, 20\n\tAbsLocation 10, 10\n\tBox\n"
                      "\tAbsLocation 300, 10\n\tBox\n\tend\nEnd\n"),
            -1)
            << ERROR_Buffer;
        MenuEditGroupClear();
        MenuGrid = 1;
    }
    void TearDown() override { MenuDevice = saved; }
    MenuItemRecord& Item(int n) { return MenuItems[MenuList[MenuCurrent].firstItem + n]; }
    MenuTestHome home;
    MenuDeviceTable saved;
};

TEST_F(MenuEditor, SnapsToGridLinesUnlessControlIsHeld) {
    struct {
        int keys, x, y, sx, sy;
    } cases[] = {
        {0, 96, 203, 100, 200}, // within 4: on the line
        {0, 95, 205, 95, 205},  // 5 away: left alone
        {1, 98, 199, 98, 199},  // Control alone: no snapping
        {4, 97, 197, 96, 196},  // Alt alone: 4 pixels before the line
        {3, 98, 199, 100, 200}, // Control with Shift is not Control alone
    };
    for (const auto& c : cases) {
        Keys = c.keys;
        int x = c.x, y = c.y;
        SnapToGrid(&x, &y);
        EXPECT_EQ(x, c.sx) << c.keys << " " << c.x;
        EXPECT_EQ(y, c.sy) << c.keys << " " << c.y;
    }
}

TEST_F(MenuEditor, ASecondButtonJoinsOnlyWithControl) {
    MenuEditButtonCheck(20, 15);
    EXPECT_EQ(EditGroupPointer, 1);
    MenuEditButtonCheck(310, 15);
    EXPECT_EQ(EditGroupPointer, 1);
    Keys = 1;
    MenuEditButtonCheck(310, 15);
    EXPECT_EQ(EditGroupPointer, 2);
    EXPECT_EQ(EditGroupX, 10);
    EXPECT_EQ(EditGroupWidth, 340);
    EXPECT_EQ(MenuEditPick(20, 15), 1);
    EXPECT_EQ(MenuEditPick(10, 10), 2);  // bottom-left handle
    EXPECT_EQ(MenuEditPick(349, 29), 6); // top right
    EXPECT_EQ(MenuEditPick(200, 100), 0);
    MenuEditButtonCheck(200, 500); // on nothing: the group empties
    EXPECT_EQ(EditGroupPointer, 0);
}

TEST_F(MenuEditor, DraggingMovesTheGroupAndResizesByItsHandles) {
    MenuEditGroupAdd(MenuList[MenuCurrent].firstItem);
    MenuEditDragTo(1, 97, 40); // body: the corner snaps onto x = 100
    EXPECT_EQ(Item(0).x, 100);
    EXPECT_EQ(Item(0).y, 40);
    MenuEditDragTo(7, 180, 0); // right edge follows, left stays
    EXPECT_EQ(Item(0).x, 100);
    EXPECT_EQ(Item(0).width, 81);
    MenuEditDragTo(2, 90, 30); // bottom left: top and right edges stay
    EXPECT_EQ(Item(0).x, 90);
    EXPECT_EQ(Item(0).x + Item(0).width, 181);
    EXPECT_EQ(Item(0).y + Item(0).height, 60);
}

} // namespace
