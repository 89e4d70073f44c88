// Geometry on the paint page, on the screen: from the Main page into Paint on a ten-frame clip
// pushed by framepush, the Graphics tab; the primitive chosen on its strip of icons each time: a
// square dragged with P held, a circle dragged, a polygon of five clicks ended by a click outside
// the viewer; a polygon vertex picked (the log names the pick) and dragged in edit mode at the
// first frame and again at the last (auto key on: a key at each); the range rendered from its
// first frame (process Geometry), Undo and Undo again (the edit goes and comes back); the
// polygon turned into a Bezier curve from the interpolation row's list and a handle of its
// vertex dragged (the curve bends with it). The page
// against its goldens, and the first and last rendered frames, read back from the framestore,
// against theirs: the vertex low in the first, high in the last. And the channel editor on the
// tab's third page: a rectangle's tx keyed at the first frame, its value dragged at the last.
#include "app/painttest_gui.h"

#include <gtest/gtest.h>

namespace {

using namespace screentest;
using painttest::MenuRows;
using painttest::Row;

class PaintGeometryOnScreen : public painttest::PaintOnScreen {
protected:
    // The centre of a row of the shipped menu, found by its page and function name.
    std::pair<int, int> RowCentre(const std::string& page, const std::string& name) {
        for (const Row& r : MenuRows())
            if (r.page == page && r.name == name) return {r.x + r.w / 2, r.y + r.h / 2};
        ADD_FAILURE() << name << " is not on " << page;
        return {0, 0};
    }
    // Presses a row of a Graphics sub-menu page after checking it is drawn; waits for the
    // press's log line.
    void PressRow(const std::string& page, const std::string& name, const std::string& line) {
        const auto [x, y] = RowCentre(page, name);
        ASSERT_TRUE(Drawn(x - 51, y - 14, 102, 28)) << name << " is not drawn";
        PressLogged(x, y, line);
    }
    // Taps the icon of a primitive on the geometry-type strip (square tiles as high as the strip,
    // from its left end) and waits until the page says it creates that kind.
    void Choose(int icon, const std::string& kind) {
        int left = 0, bottom = 0, height = 0;
        for (const Row& r : MenuRows())
            if (r.page == "PaintMenuGraphics1" && r.name == "PaintGeometryTypes")
                left = r.x, bottom = r.y, height = r.h;
        ASSERT_GT(height, 0);
        PressLogged(left + height * icon + height / 2, bottom + height / 2,
                    "PAINT      : creating " + kind);
    }
    // A click in the viewer during a point-by-point entry, taken when the log counts the vertex.
    void Vertex(int x, int y, int n) {
        Xdotool(Move(x, y) + " click 1");
        ASSERT_TRUE(WaitForCount("PAINT      : vertex " + std::to_string(n), 10)) << Log();
    }
    // Into Paint on a ten-frame clip, then the Graphics tab with its first page of rows.
    void OpenGraphicsOnTenFrames() {
        EnterPaintOnAPushedClip(10);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Drawn(108, 190, 96, 28));
        PressLogged(156, 204, "[Graphics]");
        Settle();
    }
    fs::path Golden(const std::string& name) {
        return testsupport::SourceDir() / "app" / "testdata" / name;
    }
};

TEST_F(PaintGeometryOnScreen, PrimitivesChosenDrawnEditedRenderedAndUndone) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    // The Graphics tab: its first page of rows with the strip of primitives.
    ASSERT_NO_FATAL_FAILURE(OpenGraphicsOnTenFrames());
    const std::string page1 = "PaintMenuGraphics1";
    const Shot graphics = Capture();
    for (const char* row :
         {"paintGeometryAdd", "paintGeometryEdit", "processGeometry", "PaintGeometryType"}) {
        const auto [x, y] = RowCentre(page1, row);
        ASSERT_TRUE(Drawn(graphics, x - 51, y - 14, 102, 28)) << row;
    }
    ASSERT_TRUE(Drawn(graphics, 842, 156, 206, 28)); // the strip
    ExpectPage("app", "paintgeom_graphics.png");

    // A square: the rectangle's icon, a drag with P held (the corner follows the diagonal). The
    // page turns to edit mode after each shape (Auto Goto Edit): Add again before the next.
    PressRow(page1, "paintGeometryAdd", "[Add]");
    Choose(1, "rectangles");
    DragShown({{330, 420}, {440, 600}}, {"p"});
    ASSERT_TRUE(WaitForCount("PAINT      : stroke 1 made, 2 points", 10)) << Log();
    Settle();
    // A circle: centre, then the rim.
    PressRow(page1, "paintGeometryAdd", "[Add]");
    Choose(2, "circles");
    DragShown({{560, 450}, {640, 500}});
    ASSERT_TRUE(WaitForCount("PAINT      : stroke 2 made, 2 points", 10)) << Log();
    Settle();
    // A polygon of five clicks, ended by a click outside the viewer (below it, beside the frame
    // rows); the first click begins it.
    PressRow(page1, "paintGeometryAdd", "[Add]");
    Choose(5, "polygons");
    Xdotool(Move(700, 420) + " click 1");
    ASSERT_TRUE(WaitForCount("PAINT      : placing a polygon", 10)) << Log();
    const std::vector<std::pair<int, int>> vertices = {
        {800, 720}, {900, 460}, {960, 760}, {980, 500}};
    for (size_t i = 0; i < vertices.size(); ++i)
        Vertex(vertices[i].first, vertices[i].second, int(i) + 2);
    Xdotool(Move(1200, 290) + " click 1");
    ASSERT_TRUE(WaitForCount("PAINT      : stroke 3 made, 5 points", 10)) << Log();
    Xdotool(Move(1240, 700));
    Settle();
    ExpectPage("app", "paintgeom_drawn.png");

    // Edit mode: the polygon's middle vertex picked (the log says which) and dragged down.
    PressRow(page1, "paintGeometryEdit", "[Edit]");
    DragShown({{900, 460}, {900, 380}});
    Settle();
    EXPECT_GE(Count("PAINT      : picked stroke 3, point"), 1u) << Log();
    ExpectPage("app", "paintgeom_edited.png");

    // The last frame of the range (auto key is on from the start): the same vertex dragged up.
    ASSERT_TRUE(Drawn(470, 265, 110, 44)); // Last
    PressLogged(525, 287, "[Last]");
    Settle();
    DragShown({{900, 380}, {900, 580}});
    Settle();
    EXPECT_GE(Count("PAINT      : picked stroke 3, point"), 2u) << Log();
    ExpectPage("app", "paintgeom_keyed.png");

    // The range rendered from its first frame: every frame of the clip gets the strokes.
    ASSERT_TRUE(Drawn(125, 265, 110, 44)); // First
    PressLogged(180, 287, "[First]");
    Settle();
    PressRow(page1, "processGeometry", "[Process]");
    // The render rests between frames (it looks at the pen): its closing line, not an idle
    // moment, says it is done; a press before then would stop it.
    ASSERT_TRUE(WaitForCount("PAINT      : 10 of 10 frames rendered", 60)) << Log();
    Settle(30);

    // Undo, then Undo again from the keyboard: the edit goes and comes back.
    PressLogged(65, 287, "[Undo]");
    Settle();
    Xdotool(Move(1240, 700) + " key z");
    Settle();
    // The page stays on the range's last frame, the edited polygon over it.
    ExpectPage("app", "paintgeom_redone.png");

    // The polygon (still selected from its pick) made a Bezier curve from the interpolation
    // row's list: its edges bend and each vertex shows its two handles.
    ChooseFromList(page1, "paintGeometryInterpType", 3, 0);
    ExpectPage("app", "paintgeom_curved.png");
    // The left handle of the middle vertex (900, 580 at this frame, between 800, 720 and
    // 960, 760): a quarter of the way to its previous vertex along the line through its
    // neighbours, at 858, 570. Dragged up and left, it pulls the edge from the previous vertex
    // with it; the right handle turns to stay in line.
    const size_t picks = Count("PAINT      : picked stroke 3, point 7");
    DragShown({{858, 570}, {800, 470}});
    Settle();
    EXPECT_EQ(Count("PAINT      : picked stroke 3, point 7"), picks + 1) << Log();
    ExpectPage("app", "paintgeom_tangent.png");

    PressLogged(1210, 32, "[End]");
    Settle();
    const std::vector<int> dest = ClipFrames("destination");
    ASSERT_EQ(dest.size(), 10u) << Log() << z.out() << z.err();
    EXPECT_TRUE(testsupport::MatchesGolden(ReadFrame(dest[0]), Golden("paintgeom_frame1.png")));
    EXPECT_TRUE(testsupport::MatchesGolden(ReadFrame(dest[9]), Golden("paintgeom_frame10.png")));
    EXPECT_TRUE(z.running()) << z.err();
}

// Keys set in the channel editor on the Graphics tab's third page: a rectangle's channel picked
// in the editor's tree, keyed at the first frame, its value dragged at the last (auto key keys
// it there); stepping between the two frames moves the rectangle, and its handles with it.
TEST_F(PaintGeometryOnScreen, KeysAreSetInTheChannelEditorAtTheFirstAndLastFrames) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(OpenGraphicsOnTenFrames());
    PressRow("PaintMenuGraphics1", "paintGeometryAdd", "[Add]");
    Choose(1, "rectangles");
    DragShown({{330, 420}, {440, 600}}, {"p"});
    ASSERT_TRUE(WaitForCount("PAINT      : stroke 1 made, 2 points", 10)) << Log();
    Settle();
    ASSERT_TRUE(Drawn(618, 190, 50, 28));
    PressLogged(643, 204, "[3]");
    Settle();
    // The editor's tree, rows 15 pixels high from its top (184): scene, Paint, geometry, stroke1,
    // transform (closed) on the fifth row. Its triangle opens it: tx and ty on the next two rows.
    const std::string tree = "180x118+10+839"; // the tree, from the window's top left
    const std::string viewer = "1260x600+10+92";
    ASSERT_TRUE(Drawn(10, 66, 826, 118)) << "no channel editor";
    Shot closed = Capture();
    Press(87, 102);
    ASSERT_TRUE(WaitUntil([&] { return Differ(closed, Capture(), tree); }))
        << "transform stays shut";
    Settle();
    // tx picked by its name and keyed at the first frame.
    Press(102, 87);
    Settle();
    PressRow("PaintMenuGraphics3", "setKeyAnim", "[Set key]");
    ASSERT_TRUE(WaitForCount("PAINT      : 1 channels keyed at frame 1", 10)) << Log();
    Settle();
    const Shot first = Capture();
    // The last frame: tx's value dragged right with the pen held on it (auto key keys it there);
    // once the program has taken the hold, each move waits until the rectangle follows.
    PressLogged(525, 287, "[Last]");
    Settle();
    const Shot last = Capture();
    Xdotool(Move(127, 87) + " mousedown 1");
    ASSERT_TRUE(WaitForCount("PAINT      : dragging tx", 10)) << Log();
    for (int x = 227; x <= 627; x += 100) {
        const Shot was = Capture();
        Xdotool(Move(x, 87));
        EXPECT_TRUE(WaitUntil([&] { return Differ(was, Capture(), viewer); }))
            << "the rectangle did not follow the drag to " << x;
    }
    Xdotool(" mouseup 1");
    ASSERT_TRUE(WaitForCount("PAINT      : channel tx dragged to", 10)) << Log();
    Settle();
    // The rectangle stands further right; the curve shows the keys at frames 1 and 10.
    ExpectPage("app", "paintgeom_channels.png");
    // The handles went with it: the end of the rotation handle (a hundred pixels right of the
    // handle's centre, clear of the rectangle) stands 25 pixels further right than before.
    EXPECT_TRUE(Differ(last, Capture(), "24x24+498+533")) << "the handles stayed behind";
    EXPECT_TRUE(Differ(first, Capture(), viewer)) << "the drag left the rectangle in place";
    // Back at the first frame its key holds the rectangle where it was drawn.
    PressLogged(180, 287, "[First]");
    Settle();
    EXPECT_FALSE(Differ(first, Capture(), viewer)) << "the first frame's key did not hold";
    EXPECT_TRUE(z.running()) << z.err();
}

} // namespace
