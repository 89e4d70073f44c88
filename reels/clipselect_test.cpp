// The modal pick by role, driven through the menu engine with scripted pen presses: where a
// press falls on a reel, a front+back+destination pick, a cancel, a press on nothing, a restart
// through the reset flag, and the pages' Same (refused before any pick, the page's roles kept
// while the destination is picked).
#include "base/error.h"
#include "base/message.h"
#include "base/testhome.h"
#include "display/pointer.h"
#include "menu/menu.h"
#include "reels/clipselect.h"
#include "reels/clipsets.h"
#include "reels/reels.h"
#include "reels/reelstest.h"
#include "reels/roles.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct Press {
    int item; // -1: nothing under the pen
    int x, y;
    std::function<void()> during; // what the pressed ordinary button does
};
std::vector<Press> Script;
size_t Next;
std::function<void()> Ordinary;

void OrdinaryAction() {
    if (Ordinary) Ordinary();
}

MenuFunctionRecord Functions[] = {
    {"syntax", MENU_TYPE_BUTTON, 0, nullptr, OrdinaryAction, nullptr, 0, nullptr, nullptr, nullptr},
    {"Cancell", MENU_TYPE_BUTTON, MENU_FN_CLEAR, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
     nullptr},
};

class ClipSelection : public ::testing::Test {
protected:
    void SetUp() override {
        for (auto& it : items_)
            it = MenuItemRecord{};
        // Reel 0 across the screen, reel 5 below it; each picture step is 105 pixels.
        Item(0, &ReelMenuFunctions[0], 0, 10, 100, 1000, 100);
        Item(1, &ReelMenuFunctions[0], 5, 10, 300, 1000, 100);
        Item(2, &Functions[0], 0, 0, 0, 10, 10);
        Item(3, &Functions[1], 0, 20, 0, 10, 10);
        savedItems_ = MenuItems;
        MenuItems = items_.data();
        for (int i : {0, 1}) {
            MenuItem = &items_[i];
            ReelDisplayInit();
        }
        savedDevice_ = MenuDevice;
        ReelDragPen = [] { return 0; }; // every press is lifted at once
        MenuDevice.waitOn = [] {
            const Press& p = Script.at(Next);
            PointerX = short(p.x);
            PointerY = short(p.y);
            Ordinary = p.during;
        };
        MenuDevice.waitOff = [] {};
        MenuDevice.pick = [] { return Script.at(Next++).item; };
        Next = 0;
        a_ = ReelAllocateClip(0, 3, -1);
        b_ = ReelAllocateClip(0, 2, -1);
        ReelCenterClip(0, 0, 0); // frame 0 of a in the middle (x 510)
    }
    void TearDown() override {
        MenuItems = savedItems_;
        MenuDevice = savedDevice_;
        ReelDragPen = nullptr;
        Script.clear();
    }
    void Item(int i, MenuFunctionRecord* f, int value, int x, int y, int w, int h) {
        items_[i].function = f;
        items_[i].stateCount = 1;
        items_[i].ownValue = value;
        items_[i].x = int16_t(x);
        items_[i].y = int16_t(y);
        items_[i].width = int16_t(w);
        items_[i].height = int16_t(h);
    }
    std::vector<MenuItemRecord> items_ = std::vector<MenuItemRecord>(MENU_ITEMS_SIZE);
    MenuItemRecord* savedItems_ = nullptr;
    MenuDeviceTable savedDevice_{};
    ReelsForTest reels_;
    ClipRecord *a_ = nullptr, *b_ = nullptr;
};

TEST_F(ClipSelection, PressesFallOnFramesOfTheReel) {
    struct Case {
        int x, y, hit, clip, frame;
    } cases[] = {{510, 150, 1, 0, 0},    {560, 150, 1, 0, 0},   {564, 150, 1, 0, 1},
                 {720, 150, 1, 0, 2},    {825, 150, 1, 1, 0},   {930, 150, 1, 1, 1},
                 {1005, 150, 0, -1, -1}, {400, 150, 0, -1, -1}, {510, 99, -1, -1, -1},
                 {5, 150, -1, -1, -1}};
    for (const Case& k : cases) {
        int clip, frame;
        EXPECT_EQ(ReelPickAt(0, k.x, k.y, &clip, &frame), k.hit) << k.x << "," << k.y;
        EXPECT_EQ(clip, k.clip) << k.x;
        EXPECT_EQ(frame, k.frame) << k.x;
    }
    int clip, frame;
    EXPECT_EQ(ReelPickAt(20, 510, 150, &clip, &frame), -1);
}

TEST_F(ClipSelection, FrontBackAndDestinationArePickedInTurn) {
    ClipRecord* d = ReelAllocateClip(5, 4, -1);
    ReelCenterClip(5, 0, 0);
    Script = {{0, 615, 150, {}},  // front: frame 1 of a
              {0, 400, 150, {}},  // back: the empty part of reel 0 is no clip, ask again
              {2, 5, 5, {}},      // an ordinary button runs and the pick goes on
              {0, 930, 150, {}},  // back: frame 1 of b
              {1, 510, 350, {}}}; // destination: clip 0 of reel 5
    ClipSetRecord* s = ClipSelect(ROLE_FRONT | ROLE_BACK | ROLE_DESTINATION, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Next, Script.size());
    EXPECT_EQ(FrontClipPtr, a_);
    EXPECT_EQ(FrontFrame, 1);
    EXPECT_EQ(BackClipPtr, b_);
    EXPECT_EQ(BackFrame, 1);
    EXPECT_EQ(DestinationReel, 5);
    EXPECT_EQ(DestinationClipPtr, d);
    EXPECT_EQ(a_->table[1].flags & CLIP_FRAME_SELECTED, CLIP_FRAME_SELECTED);
    EXPECT_STREQ(s->role[0].name, a_->name);
    EXPECT_EQ(s->role[1].frame, 1);
    EXPECT_EQ(SelectClipPtr, b_);
}

TEST_F(ClipSelection, ACancelOrAPressOnNothingGivesUp) {
    for (int cancel : {3, -1}) {
        ASSERT_TRUE(RoleSet(ROLE_MATTE, 0, 1, 0));
        Script = {{0, 510, 150, {}}, {cancel, 0, 0, {}}};
        Next = 0;
        EXPECT_EQ(ClipSelect(ROLE_FRONT | ROLE_BACK, 0), nullptr) << cancel;
        EXPECT_EQ(FrontClipPtr, a_); // the picks made so far stay
        EXPECT_EQ(BackClipPtr, nullptr);
        EXPECT_EQ(MatteClipPtr, nullptr); // not asked, not kept: cleared
        MenuReprocessItem = 0;            // the main loop runs the deferred button
    }
    // Keeping the earlier picks leaves the roles not asked for alone.
    ASSERT_TRUE(RoleSet(ROLE_MATTE, 0, 1, 0));
    Script = {{0, 825, 150, {}}};
    Next = 0;
    ASSERT_NE(ClipSelect(ROLE_BACK, CLIP_SELECT_KEEP | CLIP_SELECT_CLEAR), nullptr);
    EXPECT_EQ(MatteClipPtr, b_);
    EXPECT_EQ(b_->table[0].flags & CLIP_FRAME_SELECTED, 0u); // cleared at the end
}

TEST_F(ClipSelection, TheResetFlagRestartsAnIndirectSelection) {
    static short code;
    code = ROLE_FRONT | ROLE_BACK;
    // During the back pick, a page's button changes the code to the matte alone.
    Script = {{0, 510, 150, {}},
              {2, 5, 5,
               [] {
                   code = ROLE_MATTE;
                   ClipSelectResetFlag = 1;
               }},
              {0, 825, 150, {}}};
    ClipSetRecord* s = ClipSelectInd(&code, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Next, Script.size());
    EXPECT_EQ(MatteClipPtr, b_);
    EXPECT_EQ(FrontClipPtr, nullptr); // the restarted pick cleared the first one
    // A reset without a new code gives up.
    code = ROLE_FRONT;
    Script = {{2, 5, 5, [] { ClipSelectResetFlag = 1; }}};
    Next = 0;
    EXPECT_EQ(ClipSelectInd(&code, 0), nullptr);
    short none = -1;
    EXPECT_EQ(ClipSelectInd(&none, 0), nullptr);
}

// Same gives back the clips of the page's last selection. With no selection, or with one of its
// clips gone, it refuses before any pick and changes no role. Otherwise only the destination is
// picked, and a page button pressed meanwhile still sees the page's own clips (never roles half
// given back); the saved roles come back once the destination is picked, and a cancelled pick
// changes nothing.
TEST_F(ClipSelection, SameRefusesBeforeAnyPickAndKeepsThePageClipsWhileTheDestinationIsPicked) {
    TestHome home;
    ErrorInit();
    ClipRecord* c = ReelAllocateClip(5, 2, -1);
    ReelAllocateClip(5, 2, -1); // to be gone
    static ClipSetRecord none, withGone, set;
    none = withGone = set = ClipSetRecord{};
    ASSERT_TRUE(RoleSet(ROLE_FRONT, 5, 1, 0));
    ClipSetSave(&withGone);
    ASSERT_TRUE(RoleSet(ROLE_FRONT, 0, 0, 2));
    ASSERT_TRUE(RoleSet(ROLE_BACK, 0, 1, 1));
    ClipSetSave(&set);
    ClipDelete(5, 1);
    // The page now shows c alone.
    RolesClear();
    ASSERT_TRUE(RoleSet(ROLE_FRONT, 5, 0, 0));
    ASSERT_TRUE(RoleSet(ROLE_DESTINATION, 0, -1, 0));
    for (auto [refused, error] : {std::pair{&none, 331}, std::pair{&withGone, 332}}) {
        static ClipSetRecord* asked;
        asked = refused;
        Next = 0;
        EXPECT_EQ(Raised([] { ClipSetSame(asked, true); }), error);
        EXPECT_EQ(Next, 0u) << error << ": a pick was awaited";
        EXPECT_EQ(FrontClipPtr, c) << error;
        EXPECT_EQ(BackClipPtr, nullptr) << error;
    }
    // A cancelled destination pick.
    Script = {{3, 0, 0, {}}};
    Next = 0;
    EXPECT_FALSE(ClipSetSame(&set, true));
    MenuReprocessItem = 0;
    EXPECT_EQ(FrontClipPtr, c);
    EXPECT_EQ(DestinationReel, 0);
    // A page button during the pick, then the destination: clip 0 of reel 5.
    static ClipRecord* seen;
    seen = nullptr;
    Script = {{2, 5, 5, [] { seen = FrontClipPtr; }}, {1, 510, 350, {}}};
    Next = 0;
    ASSERT_TRUE(ClipSetSame(&set, true));
    EXPECT_EQ(Next, Script.size());
    EXPECT_EQ(seen, c);
    EXPECT_EQ(FrontClipPtr, a_);
    EXPECT_EQ(FrontFrame, 2);
    EXPECT_EQ(BackClipPtr, b_);
    EXPECT_EQ(BackFrame, 1);
    EXPECT_EQ(DestinationReel, 5);
    EXPECT_EQ(DestinationClipPtr, c);
    // Without a destination to pick (the colour page's Same), at once.
    RolesClear();
    Next = 0;
    ASSERT_TRUE(ClipSetSame(&set, false));
    EXPECT_EQ(Next, 0u);
    EXPECT_EQ(FrontClipPtr, a_);
}

} // namespace

namespace {
std::vector<std::string> Asked; // the message line each time a pick waits
} // namespace

// A command that asks for its clip in its own words ("Pick the clip to export") does so for the
// front clip only: a matte picked after it is asked for as the matte, and the words end with
// the command's pick.
TEST_F(ClipSelection, ACommandsOwnWordsAskForTheFrontClipAloneAndEndWithItsPick) {
    TestHome home;
    ErrorInit();
    MessageInit();
    Asked.clear();
    MenuDevice.waitOn = [] {
        Asked.push_back(MessageBuffer);
        const Press& p = Script.at(Next);
        PointerX = short(p.x);
        PointerY = short(p.y);
    };
    Script = {{0, 615, 150, {}}, {0, 930, 150, {}}, {0, 930, 150, {}}};
    constexpr int PickToExport = 583;
    ASSERT_NE(ClipSelectAsking(PickToExport, ROLE_FRONT | ROLE_MATTE, 0), nullptr);
    EXPECT_EQ(FrontClipPtr, a_);
    EXPECT_EQ(MatteClipPtr, b_);
    ASSERT_NE(ClipSelect(ROLE_FRONT, 0), nullptr);
    EXPECT_EQ(Asked, (std::vector<std::string>{"IMAGE : Pick the clip to export",
                                               "REELS : Pick the matte clip on a reel",
                                               "REELS : Pick the front clip on a reel"}));
}
