// Geometry on the paint page, on the screen: from the Main page into Paint on a ten-frame clip
// pushed by framepush, the Graphics tab, a line of several segments entered click by click and
// ended by a click outside the viewer, one of its vertices picked (the log names the pick) and
// dragged in edit mode at the first frame and again at the last (auto key on: a key at each), the
// range rendered from its first frame (process Geometry), Undo and Undo again (the edit goes and
// comes back); the page against its goldens and the first and last rendered frames, read back
// from the framestore, against theirs: the vertex low in the first, high in the last.
#include "app/painttest_gui.h"

#include <gtest/gtest.h>

namespace {

using namespace screentest;
using painttest::MenuRows;
using painttest::Row;

class PaintGeometryOnScreen : public painttest::PaintOnScreen {
protected:
    // The centre of a row of the shipped menu, found by its page and function name (and the
    // value it sets, for rows sharing a function).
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
    fs::path Golden(const std::string& name) {
        return testsupport::SourceDir() / "app" / "testdata" / name;
    }
};

TEST_F(PaintGeometryOnScreen, APrimitiveIsDrawnEditedRenderedAndUndone) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    EnterPaintOnAPushedClip(10);
    if (HasFatalFailure()) return;

    // The Graphics tab: its first page of rows.
    ASSERT_TRUE(Drawn(108, 190, 96, 28));
    PressLogged(156, 204, "[Graphics]");
    Settle();
    const std::string page1 = "PaintMenuGraphics1";
    const fs::path graphics = Capture();
    for (const char* row : {"paintGeometryAdd", "paintGeometryEdit", "processGeometry"}) {
        const auto [x, y] = RowCentre(page1, row);
        ASSERT_TRUE(Drawn(graphics, x - 51, y - 14, 102, 28)) << row;
    }
    ExpectPage("app", "paintgeom_graphics.png");

    // Lines of several segments (page 2 of the tab), then back on page 1.
    PressLogged(589, 204, "[2]");
    Settle();
    {
        const auto [x, y] = RowCentre("PaintMenuGraphics2", "paintMultiLineGeometry");
        ASSERT_TRUE(Drawn(x - 51, y - 14, 102, 28));
        // One quick click: a press held while the page redraws is taken again and the
        // switch flips back.
        Xdotool(Move(x, y) + " click 1");
        ASSERT_TRUE(WaitForCount("paintMultiLineGeometry(ON)", 10)) << Log();
        Settle();
        ASSERT_EQ(Count("paintMultiLineGeometry(OFF)"), 0u) << Log();
    }
    PressLogged(535, 204, "[1]");
    Settle();

    // Add mode: a line of the current type (the page starts on lines) entered point by point,
    // five clicks across the picture; a click outside the viewer (below it, beside the frame
    // rows) ends it.
    PressRow(page1, "paintGeometryAdd", "[Add]");
    Xdotool(Move(420, 500));
    Settle();
    const std::vector<std::pair<int, int>> vertices = {
        {420, 500}, {560, 760}, {700, 520}, {840, 780}, {940, 560}};
    // The entry polls the pen: each click is held until the program has seen it (Press).
    for (const auto& [x, y] : vertices)
        Press(x, y);
    Press(1200, 290);
    Xdotool(Move(1240, 700));
    Settle();
    ExpectPage("app", "paintgeom_drawn.png");

    // Edit mode: the middle vertex picked (the log says which) and dragged down.
    PressRow(page1, "paintGeometryEdit", "[Edit]");
    DragInViewer({}, {{700, 520}, {700, 470}, {700, 420}});
    Settle();
    EXPECT_GE(Count("PAINT      : picked stroke 1, point"), 1u) << Log();
    ExpectPage("app", "paintgeom_edited.png");

    // The last frame of the range (auto key is on from the start): the same vertex dragged up.
    ASSERT_TRUE(Drawn(470, 265, 110, 44)); // Last
    PressLogged(525, 287, "[Last]");
    Settle();
    DragInViewer({}, {{700, 420}, {700, 520}, {700, 620}});
    Settle();
    EXPECT_GE(Count("PAINT      : picked stroke 1, point "), 2u) << Log();
    ExpectPage("app", "paintgeom_keyed.png");

    // The range rendered from its first frame: every frame of the clip gets the strokes.
    ASSERT_TRUE(Drawn(125, 265, 110, 44)); // First
    PressLogged(180, 287, "[First]");
    Settle();
    PressRow(page1, "processGeometry", "[process Geome");
    Settle(30);

    // Undo, then Undo again from the keyboard: the edit goes and comes back.
    PressLogged(65, 287, "[Undo]");
    Settle();
    Xdotool(Move(1240, 700) + " key z");
    Settle();
    // The page stays on the range's last frame, the edited line over it.
    ExpectPage("app", "paintgeom_redone.png");

    PressLogged(1210, 32, "[End]");
    Settle();
    const std::vector<int> dest = ClipFrames("destination");
    ASSERT_EQ(dest.size(), 10u) << Log() << z.out() << z.err();
    EXPECT_TRUE(testsupport::MatchesGolden(ReadFrame(dest[0]), Golden("paintgeom_frame1.png")));
    EXPECT_TRUE(testsupport::MatchesGolden(ReadFrame(dest[9]), Golden("paintgeom_frame10.png")));
    EXPECT_TRUE(z.running()) << z.err();
}

} // namespace
