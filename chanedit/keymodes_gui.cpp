// The channel editor's key editing modes under a scripted pen: the keys a channel holds after
// each gesture, the owners' callbacks, undo of a gesture, and the modifier keys (sent with XTest)
// that flatten tangents and turn a delete into a box delete.
#include "chanedit/editortest.h"
#include "chanedit/interact.h"

#include <X11/keysym.h>

#include <cmath>

namespace {

using editortest::Sample;

class KeyModeScreen : public editortest::EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        reasons.clear();
    }
    // Records the reasons the owner hears (backups and undos left out).
    static int Owner(Channel*, int reason, int key, float) {
        if (reason != CH_REASON_BACKUP && reason != CH_REASON_UNDO)
            reasons.push_back({reason, key});
        return 0;
    }
    Channel* Owned(const char* name, editortest::Keys keys, int interpolation = CH_INTERP_LINEAR) {
        Channel* c = Leaf(name, nullptr, std::move(keys), interpolation);
        ChSetPrivateCallback(c, Owner, nullptr);
        return c;
    }
    static std::vector<std::pair<int, int>> reasons;
};
std::vector<std::pair<int, int>> KeyModeScreen::reasons;

TEST_F(KeyModeScreen, PickAndEditDragsKeysAndUndoes) {
    Channel* a = Owned("a", {{20, 0}, {50, 20}, {80, 0}});
    CeSetEditMode(editor, CE_MODE_EDIT);
    Press({Down(50, 20), Down(55, 25), Down(60, 30)});
    EXPECT_KEYS(a, {{20, 0}, {60, 30}, {80, 0}});
    EXPECT_TRUE(a->selected);
    EXPECT_EQ(a->lastModifiedKey, 1);
    ASSERT_FALSE(reasons.empty());
    EXPECT_EQ(reasons.back(), std::make_pair(int(CH_REASON_MOVED), 1));
    CeUndoChannel(editor);
    EXPECT_KEYS(a, {{20, 0}, {50, 20}, {80, 0}});
    // A press released at once still moves the key to the pointer (2 pixels off: half a frame,
    // one unit), the frame snapped to the grid; no offset is kept.
    auto p = At(20, 0);
    Press({{p[0] + 2, p[1] + 2, 1}});
    EXPECT_NEAR(a->keys[0].frame, 21, 1e-3);
    EXPECT_NEAR(a->keys[0].value, 1, 1e-3);
}

TEST_F(KeyModeScreen, TangentDragsAndAltFlattens) {
    // Hermite keys; the middle key's right handle lies 40 pixels from it along its slope.
    Channel* a = Owned("a", {{20, 0}, {50, 0}, {80, 0}}, CH_INTERP_HERMITE);
    CeSelectChannel(editor, a);
    CeSetEditMode(editor, CE_MODE_EDIT);
    Press({Down(60, 0), Down(60, 20)});
    const ChannelKeyRecord* k = ChGetKeyFromIndex(a, 1);
    EXPECT_FALSE(k->rightAutomatic);
    EXPECT_NEAR(k->rightSlope, 2, 1e-4); // 20 up over 10 frames
    EXPECT_EQ(reasons.back(), std::make_pair(int(CH_REASON_SLOPE), 1));
    // Mode 5 on the handle makes it automatic again.
    float slope = k->rightSlope;
    CeSetEditMode(editor, CE_MODE_AUTO_SLOPE);
    // 4 pixels a frame and 2 a unit: the handle lies t frames on, t = 40 / sqrt(16 + 4 s^2).
    float t = 40 / std::sqrt(16 + 4 * slope * slope);
    auto handle = At(50 + t, slope * t);
    Press({{handle[0], handle[1], 1}});
    EXPECT_TRUE(ChGetKeyFromIndex(a, 1)->rightAutomatic);
    // With Alt held the dragged side becomes flat and stays manual.
    ChUpdateSlopes(a);
    ChKeySetRightVel(ChGetKeyFromIndex(a, 1), 0);
    CeSetEditMode(editor, CE_MODE_EDIT);
    displaytest::Key(XK_Alt_L, true);
    Press({Down(60, 0), Down(60, 30)});
    displaytest::Key(XK_Alt_L, false);
    EXPECT_FALSE(ChGetKeyFromIndex(a, 1)->rightAutomatic);
    EXPECT_FLOAT_EQ(ChGetKeyFromIndex(a, 1)->rightSlope, 0);
}

TEST_F(KeyModeScreen, AddKeysWhereNoneIs) {
    Channel* a = Owned("a", {{20, 0}});
    ChSetValue(a, 7);
    CeSetCurrentChannel(editor, a);
    CeSetEditMode(editor, CE_MODE_ADD_KEY);
    Press({Down(40, 10), Down(45, 15)});
    EXPECT_KEYS(a, {{20, 0}, {45, 15}});
    EXPECT_EQ(reasons.front(), std::make_pair(int(CH_REASON_ADDED), 1));
    // Where a key lies already: nothing added, no drag.
    reasons.clear();
    Press({Down(20, 30), Down(30, 30)});
    EXPECT_KEYS(a, {{20, 0}, {45, 15}});
    EXPECT_TRUE(reasons.empty());
    // A group is no place for a key.
    CeSetCurrentChannel(editor, CeGetChannel(editor));
    Press({Down(70, 30)});
    EXPECT_EQ(ChGetSize(a), 2);
}

TEST_F(KeyModeScreen, DeleteOneKeyOrABoxOfSelectedKeys) {
    Channel* a = Owned("a", {{20, 0}, {50, 20}, {80, 0}});
    Channel* b = Owned("b", {{30, 10}, {40, 60}});
    CeSetEditMode(editor, CE_MODE_DELETE_KEY);
    ChKeySetDeleteLock(ChGetKeyFromIndex(a, 2), 1);
    int before = editortest::ChangedExposes();
    Press({Down(80, 0)});
    EXPECT_EQ(ChGetSize(a), 3); // locked: kept, still redrawn
    EXPECT_GT(editortest::ChangedExposes(), before);
    Press({Down(50, 20)});
    EXPECT_KEYS(a, {{20, 0}, {80, 0}});
    EXPECT_EQ(reasons.back(), std::make_pair(int(CH_REASON_REMOVED), 1));
    EXPECT_EQ(editor->currentKey, -1);
    // With Ctrl: a box over keys of a (selected) and b (not): only a loses them.
    CeSelectChannel(editor, a);
    ChSetValue(a, 5);
    ChKey(a, 35, 0);
    displaytest::Key(XK_Control_L, true);
    Press({Down(10, -10), Down(45, 15)});
    displaytest::Key(XK_Control_L, false);
    EXPECT_KEYS(a, {{80, 0}});
    EXPECT_KEYS(b, {{30, 10}, {40, 60}});
}

TEST_F(KeyModeScreen, BreakSlopesTwiceRestores) {
    Channel* a = Owned("a", {{20, 0}, {50, 20}, {80, 0}}, CH_INTERP_HERMITE);
    CeSetEditMode(editor, CE_MODE_BREAK_SLOPES);
    Press({Down(50, 20)});
    EXPECT_TRUE(ChGetKeyFromIndex(a, 1)->broken);
    Press({Down(50, 20)});
    EXPECT_FALSE(ChGetKeyFromIndex(a, 1)->broken);
    EXPECT_EQ(reasons.back(), std::make_pair(int(CH_REASON_SLOPE), 1));
}

TEST_F(KeyModeScreen, MoveChannelRestartsFromThePress) {
    Channel* a = Owned("a", {{20, 0}, {50, 20}});
    CeSetCurrentChannel(editor, a);
    CeSetEditMode(editor, CE_MODE_MOVE_CHANNEL);
    Press({Down(10, 0), Down(15, 5), Down(20, 10), Down(10, 0)});
    EXPECT_KEYS(a, {{20, 0}, {50, 20}});
    Press({Down(10, 0), Down(20, 10)});
    EXPECT_KEYS(a, {{30, 10}, {60, 30}});
    EXPECT_EQ(reasons.back(), std::make_pair(int(CH_REASON_MOVED), -1));
}

TEST_F(KeyModeScreen, ScaleFramesByAnEndKey) {
    Channel* a = Owned("a", {{10, 0}, {20, 10}, {30, 0}});
    CeSetEditMode(editor, CE_MODE_SCALE_FRAMES);
    Press({Down(20, 10), Down(25, 10)}); // the middle key: nothing
    EXPECT_KEYS(a, {{10, 0}, {20, 10}, {30, 0}});
    Press({Down(10, 0), Down(15, 0)});
    EXPECT_KEYS(a, {{15, 0}, {22.5f, 10}, {30, 0}});
    Press({Down(30, 0), Down(45, 0)});
    EXPECT_KEYS(a, {{15, 0}, {30, 10}, {45, 0}});
}

TEST_F(KeyModeScreen, ScaleValuesAboutTheGrabbedKey) {
    // A window 100 units high: a tenth of it above the pivot doubles, below flattens.
    CeSetOrtho(editor, 0, 100, -50, 50);
    Channel* a = Owned("a", {{20, 0}, {50, 8}, {80, -4}});
    CeSetEditMode(editor, CE_MODE_SCALE_VALUES);
    Press({Down(20, 0), Down(20, 5), Down(20, 10)});
    EXPECT_KEYS(a, {{20, 0}, {50, 16}, {80, -8}});
    CeUndoChannel(editor);
    Press({Down(20, 0), Down(20, -10)});
    EXPECT_KEYS(a, {{20, 0}, {50, 0}, {80, 0}});
    // One key is not enough to scale.
    Channel* one = Owned("one", {{60, 20}});
    Press({Down(60, 20), Down(60, 40)});
    EXPECT_KEYS(one, {{60, 20}});
}

TEST_F(KeyModeScreen, ProportionalMoveCarriesNeighbours) {
    Channel* a = Owned("a", {{10, 0}, {20, 0}, {22, 0}, {40, 0}});
    CeSetPropBrushRadius(editor, 5);
    CeSetEditMode(editor, CE_MODE_PROPORTIONAL);
    Press({Down(20, 0), Down(20, 10), Down(21, 20)});
    auto k = KeysOf(a);
    EXPECT_EQ(k[1].first, 20); // frames never change
    EXPECT_NEAR(k[1].second, 20, 1e-3);
    EXPECT_GT(k[2].second, 0);
    EXPECT_LT(k[2].second, 20);
    EXPECT_EQ(k[0].second, 0); // beyond the radius
    EXPECT_EQ(k[3].second, 0);
}

TEST_F(KeyModeScreen, SketchSweepsValues) {
    Channel* a = Owned("a", {{10, 0}, {11, 0}, {12, 0}, {13, 0}});
    CeSetCurrentChannel(editor, a);
    CeSetEditMode(editor, CE_MODE_SKETCH);
    Press({Down(10, 0), Down(13, 3)});
    EXPECT_KEYS(a, {{10, 0}, {11, 1}, {12, 2}, {13, 3}});
    // Away from every key nothing is drawn.
    Press({Down(30, 50), Down(35, 50)});
    EXPECT_KEYS(a, {{10, 0}, {11, 1}, {12, 2}, {13, 3}});
}

TEST_F(KeyModeScreen, TrackHandlesMoveAndScaleGroups) {
    // Track rows from the top: the root at y 280, g at 260.
    Channel* g = ChAllocate("g");
    CeAddChannel(editor, g);
    Channel* a = Leaf("a", g, {{20, 0}, {40, 1}});
    Channel* b = Leaf("b", g, {{30, 0}, {60, 1}});
    CeSelectChannel(editor, g);
    CeSetTrackCanvas(editor);
    CeSetEditMode(editor, CE_MODE_EDIT);
    Press({Down(40, 260), Down(45, 260), Down(50, 260)}); // the centre follows the pointer
    EXPECT_KEYS(a, {{30, 0}, {50, 1}});
    EXPECT_KEYS(b, {{40, 0}, {70, 1}});
    Press({Down(70.5f, 260), Down(90, 260)}); // the right end, about the left
    EXPECT_KEYS(a, {{30, 0}, {60, 1}});
    EXPECT_KEYS(b, {{45, 0}, {90, 1}});
    CeUndoChannel(editor);
    EXPECT_KEYS(b, {{40, 0}, {70, 1}});
    // Other modes do nothing in the track view.
    CeSetEditMode(editor, CE_MODE_DELETE_KEY);
    Press({Down(40, 240)});
    EXPECT_EQ(ChGetSize(b), 2);
}

} // namespace
