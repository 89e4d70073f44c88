// The channel editor's record, settings, layout, framing, undo, clipboard, keying and drawing
// (the canvases hold GL display lists, so these run with a GL context).
#include "chanedit/canvas.h"
#include "chanedit/editor.h"
#include "chanedit/screentest.h"
#include "channel/channel.h"

#include <vector>

namespace {

// Fixture that gives each test a fresh editor. Channels hung under its root belong to the editor,
// so the tests never dispose of them: CeDispose in TearDown frees them.
class EditorScreen : public testing::Test {
protected:
    void SetUp() override {
        chanedittest::ClearScreen();
        editor = CeAllocate();
        ASSERT_NE(editor, nullptr);
        CeSetExposeCallback(editor, CountExpose, nullptr);
        // The counter is static and outlives the fixture object, so each test has to start it from
        // zero.
        exposes = 0;
    }
    void TearDown() override {
        CeDispose(&editor);
        EXPECT_EQ(editor, nullptr);
        // Scissoring also limits glClear, so leaving it enabled could clip a later test's
        // clearing.
        glDisable(GL_SCISSOR_TEST);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    static void CountExpose(ChannelEditorRecord*, int, int) { ++exposes; }
    // Builds a leaf under father, or under the editor's root when father is null. ChKey records
    // the channel's present value, so ChSetValue must come first for each pair. An empty list
    // leaves a channel without keys.
    Channel* Leaf(const char* name, Channel* father, std::vector<std::pair<float, float>> keys) {
        Channel* c = ChAllocate(name);
        ChSetFather(c, father ? father : CeGetChannel(editor));
        for (auto [f, v] : keys) {
            ChSetValue(c, v);
            ChKey(c, f, 1);
        }
        return c;
    }
    static int exposes;
    ChannelEditorRecord* editor = nullptr;
};
int EditorScreen::exposes = 0;

TEST_F(EditorScreen, SettingsAndModeStack) {
    EXPECT_EQ(CeGetFirstTimeFlag(editor, 1), 1);
    EXPECT_EQ(CeGetFirstTimeFlag(editor, 1), 0);
    // Each mask bit is spent separately: using up bit 1 leaves bit 2 still to be reported once.
    EXPECT_EQ(CeGetFirstTimeFlag(editor, 2), 2);
    EXPECT_EQ(CeGetEditMode(editor), CE_NO_EDIT_MODE);
    // The stack holds five modes, so the sixth push drops the oldest. After pushing 1 to 6 the
    // pops uncover 5, 4, 3, 2 and then no mode, never 1.
    for (int m = 1; m <= 6; ++m)
        CePushEditMode(editor, m);
    EXPECT_EQ(CeGetEditMode(editor), 6);
    for (int expected : {5, 4, 3, 2, CE_NO_EDIT_MODE}) {
        CePopEditMode(editor);
        EXPECT_EQ(CeGetEditMode(editor), expected);
    }
    CeSetPropBrushRadius(editor, 0.5f);
    // A radius below 1 is raised to 1.
    EXPECT_EQ(CeGetPropBrushRadius(editor), 1);
    EXPECT_EQ(CeGetPrefFlag(editor, 4), 1);
    EXPECT_EQ(CeGetPrefFlag(editor, 5), 0);
    // Valid indexes are 0 to 7. Setting index 8 is ignored and reading it gives 0.
    CeSetPrefFlag(editor, 8, 1);
    EXPECT_EQ(CeGetPrefFlag(editor, 8), 0);
    EXPECT_EQ(CeGetEditMode(nullptr), CE_NO_EDIT_MODE);
    EXPECT_EQ(CeGetPropBrushRadius(nullptr), 0);
}

TEST_F(EditorScreen, LayoutFollowsTheViewportOnce) {
    CeSetViewport(editor, 0, 799, 0, 399);
    EXPECT_EQ(CeGetSplineCanvas(editor)->x1, 200); // the panel takes 200 pixels
    EXPECT_EQ(CeGetTrackCanvas(editor)->top, 399);
    // Changing the flag does not move the canvases by itself. The freed 200 pixels are taken up
    // only when a different rectangle arrives.
    CeSetPrefFlag(editor, CE_PREF_HIERARCHY, 0);
    CeSetViewport(editor, 0, 799, 0, 399); // the same rectangle: no new layout
    EXPECT_EQ(CeGetSplineCanvas(editor)->x1, 200);
    CeSetViewport(editor, 0, 799, 0, 499);
    EXPECT_EQ(CeGetSplineCanvas(editor)->x1, 0);
    CeSetOrtho(editor, -5, 50, -1, 1);
    EXPECT_EQ(CeGetSplineCanvas(editor)->right, 50);
    // The frame range goes to both canvases, but the track canvas keeps its vertical range in
    // pixels: its top stays 499, not the 1 passed here.
    EXPECT_EQ(CeGetTrackCanvas(editor)->left, -5);
    EXPECT_EQ(CeGetTrackCanvas(editor)->top, 499);
}

// Undo swaps the tree with its backup, so a second undo redoes; it calls the owners either way.
TEST_F(EditorScreen, UndoAndRemoveKey) {
    Channel* a = Leaf("a", nullptr, {{0, 1}});
    static int undos = 0;
    // Static so that the captureless callback can reach it, and reset so that a repeated run in
    // one process starts at zero.
    undos = 0;
    // The owner counts undos and keys its channel when asked to.
    ChSetPrivateCallback(
        a,
        [](Channel* c, int reason, int, float frame) {
            if (reason == CH_REASON_UNDO) ++undos;
            if (reason == CH_REASON_KEY_ME) ChKey(c, frame, 1);
            return 0;
        },
        nullptr);
    CeChannelUndo(editor); // no backup yet
    EXPECT_EQ(ChGetSize(a), 1);
    // The owner is told of the undo even though there was no backup to swap in.
    EXPECT_EQ(undos, 1);
    ChSetSelected(a, 1);
    CeSetCurrentFrame(editor, 10);
    CeSelectedChannelAddKey(editor);
    EXPECT_EQ(ChGetSize(a), 2);
    CeUndoChannel(editor);
    EXPECT_EQ(ChGetSize(a), 1);
    CeUndoChannel(editor);
    EXPECT_EQ(ChGetSize(a), 2);
    // One redraw each for the added key, the undo and the redo.
    EXPECT_EQ(exposes, 3);
    // No key at the current frame: nothing removed, no backup taken, no redraw.
    CeSetCurrentFrame(editor, 5);
    CeSelectedChannelRemoveKey(editor);
    EXPECT_EQ(exposes, 3);
    CeSetCurrentFrame(editor, 10);
    CeSelectedChannelRemoveKey(editor);
    EXPECT_EQ(ChGetSize(a), 1);
    CeUndoChannel(editor);
    EXPECT_EQ(ChGetSize(a), 2);
}

TEST_F(EditorScreen, CopyAndPasteByLeaves) {
    Channel* from = ChAllocate("from");
    Channel* to = ChAllocate("to");
    ChSetFather(from, CeGetChannel(editor));
    ChSetFather(to, CeGetChannel(editor));
    // Source leaf i has its first key at frame i, which tells the three copies apart after the
    // paste.
    for (int i = 0; i < 3; ++i)
        Leaf("f", from, {{1.0f * i, 1}, {10, 2}});
    std::vector<Channel*> targets;
    for (int i = 0; i < 5; ++i)
        targets.push_back(Leaf("t", to, {{50, 5}}));
    CeSetCurrentChannel(editor, from);
    CeCopyChannel(editor);
    CeSetCurrentChannel(editor, to);
    EXPECT_EQ(CePasteChannel(editor), 1);
    for (int i = 0; i < 5; ++i) {
        // Leaves are paired in order. The two targets with no source leaf are emptied too, losing
        // their key at frame 50.
        EXPECT_EQ(ChGetSize(targets[static_cast<size_t>(i)]), i < 3 ? 2 : 0) << i;
    }
    EXPECT_FLOAT_EQ(ChGetKeyFromIndex(targets[2], 0)->frame, 2);
    CeSetCurrentChannel(editor, nullptr);
    EXPECT_EQ(CePasteChannel(editor), 0);
}

TEST_F(EditorScreen, Framing) {
    CeSetViewport(editor, 0, 799, 0, 399);
    Channel* a = Leaf("a", nullptr, {{10, 0}, {20, 1}});
    CeSetTrackCanvas(editor);
    CeFrameCanvas(editor, 0);
    // The span of 10 frames gets a fifth of itself on the left (10 - 2) and twice that on the
    // right (20 + 4).
    EXPECT_FLOAT_EQ(CeGetTrackCanvas(editor)->left, 8);
    EXPECT_FLOAT_EQ(CeGetTrackCanvas(editor)->right, 24);
    ChClear(a);
    ChSetValue(a, 3);
    ChKey(a, 10, 1);
    CcSetOrthoLeftRight(CeGetTrackCanvas(editor), 0, 100);
    CeFrameCanvas(editor, 0);
    // A single key has no span to scale the margins by, yet the window must not collapse: it opens
    // 20 frames before the key and 40 after.
    EXPECT_FLOAT_EQ(CeGetTrackCanvas(editor)->left, -10);
    EXPECT_FLOAT_EQ(CeGetTrackCanvas(editor)->right, 50);
    ChClear(a);
    ChSetValue(a, 0);
    ChKey(a, 0, 1);
    ChSetValue(a, 1);
    ChKey(a, 100, 1);
    CeSetSplineCanvas(editor);
    CeSetOrtho(editor, 0, 10, 0, 10);
    CeFrameCanvas(editor, 0);
    ChCanvasRecord* s = CeGetSplineCanvas(editor);
    // The spline view uses equal margins: 20 frames either side of 0 to 100, and 2 units below and
    // above the values 0 to 1.
    EXPECT_FLOAT_EQ(s->left, -20);
    EXPECT_FLOAT_EQ(s->right, 120);
    EXPECT_FLOAT_EQ(s->bottom, -2);
    EXPECT_FLOAT_EQ(s->top, 3);
}

TEST_F(EditorScreen, Navigation) {
    Channel* a = Leaf("a", nullptr, {{0, 1}});
    Leaf("b", nullptr, {});
    Channel* c = Leaf("c", nullptr, {{0, 1}});
    // Navigation wraps from the last channel to the first and skips b, which has no keys.
    EXPECT_EQ(CeGetNextChannel(editor, c), a);
    EXPECT_EQ(CeGetNextChannel(editor, a), c);
    EXPECT_EQ(CeGetPreviousChannel(editor, a), c);
    c->hidden = 1;
    // With c hidden, a is the only candidate left, and the result is null rather than a itself.
    EXPECT_EQ(CeGetNextChannel(editor, a), nullptr);
}

// The editor on the screen: panel, grid, curves and the current-frame cursor in black.
TEST_F(EditorScreen, DrawsPanelCurvesAndCursor) {
    Leaf("a", nullptr, {{0, 0}, {50, 40}, {100, 10}});
    Leaf("b", nullptr, {{0, 30}, {100, -20}});
    CeSetViewport(editor, 0, 599, 0, 299);
    CeSetOrtho(editor, -10, 110, -50, 50);
    CeSetCurrentFrame(editor, 50);
    CeSetExposeCallback(editor, nullptr, nullptr);
    CeDraw(editor);
    glFinish();
    // The cursor column: frame 50 in the spline canvas (x 200 to 599 over -10 to 110).
    int x = 200 + static_cast<int>((50.0 + 10) / 120 * 399);
    unsigned char px[3];
    // x works out as 200 + 199 = 399, since 60 / 120 * 399 is 199.5 and the cast truncates.
    glReadPixels(x, 150, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, px);
    // The bytes are unsigned, so a zero sum means all three components are black.
    EXPECT_EQ(px[0] + px[1] + px[2], 0);
    glReadPixels(100, 10, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, px); // the panel's grey
    EXPECT_EQ(px[0], 120);
    // The panel's scroll bar: its frame line at the panel's right edge; with more rows than
    // fit, the part in view is filled.
    glReadPixels(199, 150, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0], 50);
    glReadPixels(195, 150, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0], 120);
    // With 22 leaves the rows no longer fit, so the pixel at 195 that was panel grey (120) must
    // now show the bar's fill (50).
    for (int i = 0; i < 20; ++i)
        Leaf("more", nullptr, {});
    CeDraw(editor);
    glFinish();
    glReadPixels(195, 150, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0], 50);
    // No pixels are read for the track view; the GL error check in TearDown still covers this
    // drawing.
    CeSetTrackCanvas(editor);
    CeDraw(editor);
}

} // namespace
