// The channel editor's pointer interaction under a scripted pen: picks of curves, keys, tangent
// handles and track rows by GL selection, the hierarchy panel's presses and scrolling, the
// current-frame cursor, pan, zoom, box zoom and the automatic scrolling of drags.
#include "chanedit/editortest.h"
#include "chanedit/interact.h"

#include <cmath>

namespace {

using editortest::Sample;

class PickScreen : public editortest::EditorFixture {};
class GestureScreen : public editortest::EditorFixture {};

// Tangent handles win over keys and curves, and selected channels over unselected ones.
TEST_F(PickScreen, LastHitDecidesBetweenChannels) {
    // a: flat at 0 through frames 0, 50, 100 (right handles 40 pixels = 10 frames right of its
    // keys); b: a line crossing a's handle of key 1 at (60, 0) and holding a key at (30, 0).
    Channel* a = Leaf("a", nullptr, {{0, 0}, {50, 0}, {100, 0}}, CH_INTERP_HERMITE);
    Channel* b = Leaf("b", nullptr, {{30, 0}, {55, -50}, {65, 50}});
    ChSetSelected(a, 1);
    auto handle = At(60, 0);
    ASSERT_TRUE(CeSplinePick(editor, handle[0], handle[1]));
    EXPECT_EQ(editor->pickKind, CE_PICK_RIGHT_TANGENT);
    EXPECT_EQ(editor->currentKey, 1);
    EXPECT_EQ(CeGetCurrentChannel(editor), a);
    EXPECT_TRUE(a->selected);
    EXPECT_FALSE(b->selected);
    // b's key box at (30, 0) lies under a's curve: a's curve is drawn later and wins.
    auto key = At(30, 0);
    ASSERT_TRUE(CeSplinePick(editor, key[0], key[1]));
    EXPECT_EQ(editor->pickKind, CE_PICK_CURVE);
    EXPECT_EQ(editor->currentKey, -1);
    EXPECT_EQ(CeGetCurrentChannel(editor), a);
    // Once b is the selected one, its key wins there.
    CeSelectChannel(editor, b);
    ASSERT_TRUE(CeSplinePick(editor, key[0], key[1]));
    EXPECT_EQ(editor->pickKind, CE_PICK_KEY);
    EXPECT_EQ(editor->currentKey, 0);
    EXPECT_EQ(CeGetCurrentChannel(editor), b);
    // A broken key shows its left handle too.
    ChKeySetBreakVel(ChGetKeyFromIndex(a, 1), 1);
    CeSelectChannel(editor, a);
    auto left = At(40, 0);
    ASSERT_TRUE(CeSplinePick(editor, left[0], left[1]));
    EXPECT_EQ(editor->pickKind, CE_PICK_LEFT_TANGENT);
    EXPECT_EQ(editor->currentKey, 1);
    // Nothing there: the pick fails and leaves the selection alone.
    auto empty = At(20, 80);
    EXPECT_FALSE(CeSplinePick(editor, empty[0], empty[1]));
    EXPECT_EQ(editor->pickKind, CE_PICK_NOTHING);
    EXPECT_TRUE(a->selected);
}

// Picks that cannot mean anything fail quietly: an empty window or viewport, and a pile of
// keys larger than the selection buffer still finds its last hit.
TEST_F(PickScreen, EmptyCanvasAndCrowdedPicks) {
    Channel* a = Leaf("a", nullptr, {{50, 0}});
    auto p = At(50, 0);
    CcSetOrtho(CeGetSplineCanvas(editor), 10, 10, 0, 0);
    EXPECT_FALSE(CeSplinePick(editor, p[0], p[1]));
    CeSetOrtho(editor, 0, 100, -50, 100);
    // 300 channels with a key at the same place: 300 hit records of 5 words each.
    for (int i = 0; i < 300; ++i)
        Leaf("pile", nullptr, {{50, 0}});
    Channel* last = Leaf("last", nullptr, {{50, 0}});
    ASSERT_TRUE(CeSplinePick(editor, p[0], p[1]));
    EXPECT_EQ(CeGetCurrentChannel(editor), last);
    EXPECT_EQ(editor->pickKind, CE_PICK_KEY);
    EXPECT_FALSE(a->selected);
}

TEST_F(PickScreen, TrackRowsAndHandles) {
    // Rows from the top: the root at y 280, g at 260, its leaves at 240 and 220.
    Channel* g = ChAllocate("g");
    CeAddChannel(editor, g);
    Channel* a = Leaf("a", g, {{20, 0}, {40, 1}});
    Leaf("b", g, {{30, 0}, {60, 1}});
    CeSetTrackCanvas(editor);
    auto row = At(30, 240);
    ASSERT_TRUE(CeTrackPick(editor, row[0], row[1]));
    EXPECT_EQ(editor->pickKind, CE_PICK_CURVE);
    EXPECT_EQ(CeGetCurrentChannel(editor), a);
    // g selected: handles at its ends (20 and 60) and its middle (40).
    CeSelectChannel(editor, g);
    struct Case {
        float frame;
        int kind;
    } cases[] = {{19.5f, CE_PICK_TRACK_LEFT},
                 {40, CE_PICK_TRACK_CENTRE},
                 {60.5f, CE_PICK_TRACK_RIGHT},
                 {30, CE_PICK_CURVE}};
    for (const auto& c : cases) {
        auto at = At(c.frame, 260);
        ASSERT_TRUE(CeTrackPick(editor, at[0], at[1])) << c.frame;
        EXPECT_EQ(editor->pickKind, c.kind) << c.frame;
        EXPECT_EQ(CeGetCurrentChannel(editor), g) << c.frame;
    }
    auto below = At(30, 100);
    EXPECT_FALSE(CeTrackPick(editor, below[0], below[1]));
}

class PanelScreen : public editortest::EditorFixture {
protected:
    static void ValueUpdate(ChannelEditorRecord*) { ++valueUpdates; }
    static int valueUpdates;
};
int PanelScreen::valueUpdates = 0;

// The panel's first row lies at (10, 272), each next one 20 pixels lower and 15 further right
// per level.
TEST_F(PanelScreen, TriangleNameAndValue) {
    const GLuint* font = Font();
    if (!font) GTEST_SKIP() << "no X font";
    CeSetFontHandle(editor, font);
    Channel* g = ChAllocate("group");
    CeAddChannel(editor, g);
    Channel* a = Leaf("a", g, {{0, 2.5f}});
    Channel* b = Leaf("b", nullptr, {});
    CeSetValueUpdateCallback(editor, ValueUpdate);
    valueUpdates = 0;
    CeSelectChannel(editor, b);
    // The group's triangle (row 1, x 25 to 40): collapsed, the selection kept.
    Press({{30, 258, 1}});
    EXPECT_TRUE(g->collapsed);
    EXPECT_TRUE(b->selected);
    EXPECT_FALSE(g->selected);
    Press({{30, 258, 1}});
    EXPECT_FALSE(g->collapsed);
    // Its name selects it with its leaves.
    Press({{25 + 20 + 5, 258, 1}});
    EXPECT_TRUE(g->selected);
    EXPECT_TRUE(a->selected);
    EXPECT_FALSE(b->selected);
    EXPECT_EQ(CeGetCurrentChannel(editor), g);
    EXPECT_EQ(valueUpdates, 0);
    // The leaf's value (row 2 at x 40): selected, and the page hears of it.
    int name = kqGetStrWidth(font, "a"), blank = kqGetStrWidth(font, " ");
    Press({{40 + name + blank + 3, 238, 1}});
    EXPECT_EQ(CeGetCurrentChannel(editor), a);
    EXPECT_FALSE(g->selected);
    EXPECT_EQ(valueUpdates, 1);
}

TEST_F(PanelScreen, RowsScrollDownButNotAboveTheFirst) {
    for (int i = 0; i < 30; ++i)
        Leaf("row", nullptr, {});
    const ChCanvasRecord* whole = editor->whole;
    const ChCanvasRecord* track = CeGetTrackCanvas(editor);
    // Blank panel area: the rows follow the pointer; up past the first row snaps back.
    Press({{150, 150, 1}, {150, 100, 1}});
    EXPECT_EQ(whole->top, 300);
    EXPECT_EQ(track->top, 300);
    Press({{150, 150, 1}, {150, 200, 1}});
    EXPECT_EQ(whole->top, 250);
    EXPECT_EQ(whole->bottom, -50);
    EXPECT_EQ(track->top, 250);
    CeResetTrackCanvas(editor);
    // The scroll bar (x 189 to 199): one pixel of bar is whole multiples of the rows' height:
    // 31 rows of 20 pixels over a viewport of 301 give 2.
    Press({{195, 150, 1}, {195, 140, 1}});
    EXPECT_EQ(whole->top, 280);
    EXPECT_EQ(track->top, 280);
}

TEST_F(GestureScreen, CurrentFrameCursorDrags) {
    Leaf("a", nullptr, {{0, 0}, {100, 10}});
    static int updates = 0;
    updates = 0;
    ChSetUpdateCallbackRec(
        CeGetChannel(editor), [](Channel*, float) { return ++updates, 0; }, nullptr);
    CeSetCurrentFrame(editor, 50);
    CoSetFrameRange(editor, 0, 80);
    // Without its handle the cursor takes no press.
    Press({Down(50, 97), Down(70, 97)});
    EXPECT_EQ(CeGetCurrentFrame(editor), 50);
    CeSetPrefFlag(editor, CE_PREF_CURSOR_HANDLE, 1);
    Press({Down(50, 97), Down(70.2f, 97)});
    EXPECT_EQ(CeGetCurrentFrame(editor), 70); // snapped to the frame
    EXPECT_GT(updates, 0);
    Press({Down(70, 97), Down(95, 97)});
    EXPECT_EQ(CeGetCurrentFrame(editor), 80); // the frame limits hold it
}

TEST_F(GestureScreen, PanFollowsThePointer) {
    CeSetEditMode(editor, CE_MODE_PAN);
    Press({{400, 150, 1}, {440, 170, 1}});
    const ChCanvasRecord* s = CeGetSplineCanvas(editor);
    EXPECT_FLOAT_EQ(s->left, -10);
    EXPECT_FLOAT_EQ(s->right, 90);
    EXPECT_FLOAT_EQ(s->bottom, -60);
    EXPECT_FLOAT_EQ(s->top, 90);
    // A press on nothing in mode 0 pans only when the preference asks for it.
    CeSetOrtho(editor, 0, 100, -50, 100);
    CeSetEditMode(editor, CE_MODE_EDIT);
    Press({{400, 150, 1}, {440, 150, 1}});
    EXPECT_FLOAT_EQ(s->left, 0);
    CeSetPrefFlag(editor, CE_PREF_PAN_ON_MISS, 1);
    Press({{400, 150, 1}, {440, 150, 1}});
    EXPECT_FLOAT_EQ(s->left, -10);
    // In the track view the panel's rows move with the track rows, never above the first.
    CeSetTrackCanvas(editor);
    CeSetEditMode(editor, CE_MODE_PAN);
    Press({{400, 150, 1}, {400, 130, 1}});
    EXPECT_FLOAT_EQ(CeGetTrackCanvas(editor)->top, 300);
    Press({{400, 150, 1}, {400, 170, 1}});
    EXPECT_FLOAT_EQ(CeGetTrackCanvas(editor)->top, 280);
    EXPECT_FLOAT_EQ(editor->whole->top, 280);
}

TEST_F(GestureScreen, ZoomAboutThePressPoint) {
    CeSetEditMode(editor, CE_MODE_ZOOM);
    const ChCanvasRecord* s = CeGetSplineCanvas(editor);
    Press({Down(50, 25), Down(75, 25)});
    EXPECT_FLOAT_EQ(s->left, 12.5f);
    EXPECT_FLOAT_EQ(s->right, 87.5f);
    EXPECT_FLOAT_EQ(s->top - s->bottom, 150 * 0.75f); // both axes by the horizontal factor
    // Past one whole window to the right the factor stops at 0.001.
    CeSetOrtho(editor, 0, 100, -50, 100);
    Press({Down(50, 25), Down(250, 25)});
    EXPECT_NEAR(s->right - s->left, 0.1f, 1e-4);
    // Dragging left by a window doubles it; each axis by its own factor without uniform zoom.
    CeSetOrtho(editor, 0, 100, -50, 100);
    CeSetPrefFlag(editor, CE_PREF_UNIFORM_ZOOM, 0);
    Press({Down(50, 25), Down(-50, 25)});
    EXPECT_FLOAT_EQ(s->right - s->left, 200);
    EXPECT_FLOAT_EQ(s->top - s->bottom, 150);
    // The track view zooms frames only.
    CeSetTrackCanvas(editor);
    CeSetOrtho(editor, 0, 100, -50, 100);
    const ChCanvasRecord* t = CeGetTrackCanvas(editor);
    Press({Down(50, 150), Down(75, 250)});
    EXPECT_FLOAT_EQ(t->left, 12.5f);
    EXPECT_FLOAT_EQ(t->top, 300);
}

TEST_F(GestureScreen, BoxZoomRejectsNarrowBoxes) {
    CeSetEditMode(editor, CE_MODE_BOX_ZOOM);
    const ChCanvasRecord* s = CeGetSplineCanvas(editor);
    Press({Down(10, -40), Down(10.5f, 60)}); // half a frame wide
    EXPECT_FLOAT_EQ(s->left, 0);
    EXPECT_FLOAT_EQ(s->top, 100);
    Press({Down(60, 40), Down(20, -20)}); // corners in any order
    EXPECT_NEAR(s->left, 20, 1e-3);
    EXPECT_NEAR(s->right, 60, 1e-3);
    EXPECT_NEAR(s->bottom, -20, 1e-3);
    EXPECT_NEAR(s->top, 40, 1e-3);
}

TEST_F(GestureScreen, AutomaticScrollingMargins) {
    ChCanvasRecord* c = CcAllocate();
    CcSetViewport(c, 0, 400, 0, 300);
    // Held at frame 2 of 0 to 100 (margin 5): the first step scrolls to -3 to 97; then the
    // pointer's world position moves with the window and the next scroll waits five steps.
    CcSetOrtho(c, 0, 100, 0, 100);
    int counter = CE_SCROLL_START;
    CeScrollCanvas(c, 2, 50, &counter, 0);
    EXPECT_FLOAT_EQ(c->left, -3);
    EXPECT_FLOAT_EQ(c->right, 97);
    for (int step = 0; step < 4; ++step) {
        CeScrollCanvas(c, c->left + 2, 50, &counter, 0);
        EXPECT_FLOAT_EQ(c->left, -3) << step;
    }
    CeScrollCanvas(c, c->left + 2, 50, &counter, 0);
    EXPECT_FLOAT_EQ(c->left, -6);
    // The right edge likewise; and the second axis with the same counter.
    CcSetOrtho(c, 0, 100, 0, 100);
    counter = CE_SCROLL_START;
    CeScrollCanvas(c, 50, 99, &counter, 1);
    EXPECT_FLOAT_EQ(c->bottom, 4);
    EXPECT_FLOAT_EQ(c->left, 0);
    // Margins round halves to even: 9 and 10 frames wide never scroll, 30 wide has 2.
    struct Case {
        float width, at, left;
    } cases[] = {{9, 0.1f, 0}, {10, 0.1f, 0}, {30, 1, -1}};
    for (const auto& k : cases) {
        CcSetOrtho(c, 0, k.width, 0, 100);
        counter = CE_SCROLL_START;
        CeScrollCanvas(c, k.at, 50, &counter, 0);
        EXPECT_FLOAT_EQ(c->left, k.left) << k.width;
    }
    // Two axes with a zero margin across: that axis scrolls only once the pointer leaves.
    CcSetOrtho(c, 0, 9, 0, 100);
    counter = CE_SCROLL_START;
    CeScrollCanvas(c, 0.5f, 50, &counter, 1);
    EXPECT_FLOAT_EQ(c->left, 0);
    CeScrollCanvas(c, -1, 50, &counter, 1);
    EXPECT_FLOAT_EQ(c->left, -1);
    CcDispose(&c);
}

// Select picks without changing keys; on a key it shows the key's label until the release, with
// or without a font.
TEST_F(GestureScreen, SelectShowsLabels) {
    Channel* a = Leaf("a", nullptr, {{20, 0}, {50, 12.5f}}, CH_INTERP_HERMITE);
    Channel* b = Leaf("b", nullptr, {{70, 40}});
    CeSetEditMode(editor, CE_MODE_SELECT);
    for (const GLuint* font : {static_cast<const GLuint*>(nullptr), Font()}) {
        CeSetFontHandle(editor, font);
        Press({Down(50, 12.5f), Down(60, 30)});
        EXPECT_EQ(CeGetCurrentChannel(editor), a);
        EXPECT_EQ(a->lastModifiedKey, 1);
        EXPECT_NEAR(a->keys[1].value, 12.5f, 1e-4); // selecting moves nothing
    }
    struct Case {
        int pref;
        const char* text;
    } cases[] = {{1, "(50, 12.50)"}, {2, "(50)"}, {3, "(12.50)"}, {0, ""}};
    for (const auto& c : cases) {
        CeSetPrefFlag(editor, CE_PREF_DRAG_LABELS, c.pref);
        EXPECT_EQ(CeKeyLabelText(editor), c.text) << c.pref;
    }
    ChKeySetRightVel(ChGetKeyFromIndex(a, 1), -0.25f);
    CeSetPrefFlag(editor, CE_PREF_DRAG_LABELS, 1);
    EXPECT_EQ(CeSlopeLabelText(editor, 0), "(-0.25)");
    CeSetPrefFlag(editor, CE_PREF_DRAG_LABELS, 2);
    EXPECT_EQ(CeSlopeLabelText(editor, 0), ""); // slopes only with frame and value
    // Track view: a row selects its channel.
    CeSetTrackCanvas(editor);
    Press({Down(70, 240)});
    EXPECT_EQ(CeGetCurrentChannel(editor), b);
    EXPECT_TRUE(b->selected);
    EXPECT_FALSE(a->selected);
}

// A press outside any viewport, on an editor never laid out, or on a null editor does nothing.
TEST_F(GestureScreen, PressesWithoutALayout) {
    CeHandlePointerPress(nullptr);
    ChannelEditorRecord* bare = CeAllocate();
    editortest::Script() = {{10, 10, 1}, {20, 20, 0}};
    editortest::Calls() = 0;
    CeSetPointerFunction(bare, editortest::ScriptPointer);
    for (int mode = 0; mode <= CE_NO_EDIT_MODE; ++mode) {
        CeSetEditMode(bare, mode);
        editortest::Calls() = 0;
        CeHandlePointerPress(bare);
    }
    CeDispose(&bare);
    // Every mode on an empty spline window.
    Leaf("a", nullptr, {{10, 10}, {20, 0}});
    CeSetCurrentChannel(editor, CeGetChannel(editor)->child);
    CcSetOrtho(CeGetSplineCanvas(editor), 5, 5, 1, 1);
    for (int mode = 0; mode <= CE_NO_EDIT_MODE; ++mode) {
        CeSetEditMode(editor, mode);
        Press({{300, 150, 1}, {320, 170, 1}});
    }
    SUCCEED();
}

} // namespace
