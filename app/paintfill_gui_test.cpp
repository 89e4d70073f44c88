// Fills, the grid and auto paint on the paint page, on the screen: from the Main page into Paint
// on a four-frame clip whose pictures hold a black box ringed in white; the fill mode, a touch
// inside the box fills it with the paint colour, Undo takes the fill away and the key brings it
// back; the grid switched on from the Setup tab is drawn over the canvas and stays drawn after
// the page redraws, and a brush stroke across it keeps to its intersections; auto paint (the
// raster) over the frames from the current one to the last, the grid still on so that its dabs
// land on the intersections, with a write-on of four frames typed on the keypad (the raster
// covers each frame whole: the write-on paces recorded strokes); End keeps the clip, whose frames,
// read back from the framestore, match their goldens.
#include "app/painttest_gui.h"

#include <gtest/gtest.h>

namespace {

using namespace screentest;
using painttest::MenuRows;
using painttest::Row;

class PaintFillOnScreen : public painttest::PaintOnScreen {
protected:
    // Presses a row of the shipped menu, found by its page and function name, after checking it
    // is drawn; waits for the press's log line (its title unless given).
    void PressRow(const std::string& page, const std::string& name, std::string line = "") {
        const Row r = painttest::MenuRow(name, page);
        ASSERT_GE(r.x, 0) << name << " is not on " << page;
        ASSERT_TRUE(Drawn(r.x, r.y, r.w, r.h)) << name << " is not drawn";
        if (line.empty()) line = "[" + r.title.substr(0, r.title.find('%'));
        PressLogged(r.x + r.w / 2, r.y + r.h / 2, line);
        Settle();
    }
    fs::path Golden(const std::string& name) {
        return testsupport::SourceDir() / "app" / "testdata" / name;
    }
    // The picture's point (origin top left, as ImageMagick draws) on the canvas, in the
    // program's coordinates: the frame sits unzoomed at 280, 340.
    static std::pair<int, int> OnCanvas(int x, int y) { return {280 + x, 340 + 575 - y}; }
};

TEST_F(PaintFillOnScreen, AFillIsUndoneTheGridSnapsAStrokeAndAutoPaintCoversTheFrames) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    EnterPaintOnAPushedClip(
        4, "-fill black -stroke white -strokewidth 5 -draw 'rectangle 200,150 520,420'");
    if (HasFatalFailure()) return;
    const fs::path before = Capture();

    // The fill mode; a touch inside the box fills it (the paint colour is white) up to its ring.
    PressRow("PaintMenuPaint1", "PaintCanvasFillMode");
    const auto [fx, fy] = OnCanvas(360, 285);
    Xdotool(Move(fx, fy));
    Settle();
    Press(fx, fy);
    Xdotool(Move(1240, 700));
    Settle();
    ExpectPage("app", "paintfill_filled.png");
    // Undo: the canvas as it was before the fill; the key brings the fill back.
    PressLogged(65, 287, "[Undo]");
    Settle();
    WaitUntil([&] { return !Differ(Capture(), before, "700x550+290+120"); });
    EXPECT_FALSE(Differ(Capture(), before, "700x550+290+120")) << "Undo left the fill";
    Xdotool(Move(1240, 700) + " key z");
    Settle();
    ExpectPage("app", "paintfill_filled.png");

    // The grid: its lock from the Setup tab; it is drawn over the canvas, and again after the
    // page redraws on going back to the Paint tab (the page comes to rest: no redraw without
    // end).
    ASSERT_TRUE(Drawn(402, 190, 96, 28));
    PressLogged(450, 204, "[Setup]");
    Settle();
    // A row's kinds in a pop-up list over it, the current one under the pen: the pen held on the
    // row, moved from the current entry to the one wanted once the list is drawn, let go there.
    auto choose = [&](const std::string& row, int entry, int current) {
        const Row r = painttest::MenuRow(row, "PaintMenuSetup1");
        ASSERT_TRUE(Drawn(r.x, r.y, r.w, r.h)) << row;
        const int x = r.x + r.w / 2, y = r.y + r.h / 2;
        const std::string above =
            "102x28+" + std::to_string(r.x) + "+" + std::to_string(1023 - (r.y + 2 * r.h));
        const std::string chosen = row + "(" + std::to_string(entry) + ")";
        const size_t before = Count(chosen);
        for (int attempt = 0; attempt < 3 && Count(chosen) == before; ++attempt) {
            const size_t any = Count(row + "(");
            const fs::path closed = Capture();
            Xdotool(Move(x, y) + " mousedown 1");
            WaitUntil([&] { return Differ(Capture(), closed, above); });
            Xdotool(Move(x, y + (entry - current) * r.h));
            Xdotool(Move(x, y + (entry - current) * r.h) + " mouseup 1" + Move(1240, 700));
            WaitForCount(row + "(", 10, any + 1);
            Settle();
        }
        ASSERT_GT(Count(chosen), before) << Log();
    };
    // The guides: both safe frames, seen over the canvas, then none again.
    choose("PaintGuideType", 3, 0);
    ExpectPage("app", "paintfill_guides.png");
    choose("PaintGuideType", 0, 3);
    // The grid's lock: the nearest intersection.
    choose("PaintGridLockType", 1, 0);
    if (HasFatalFailure()) return;
    ExpectPage("app", "paintfill_grid.png");
    PressLogged(58, 204, "[Paint]");
    Settle();
    // A brush stroke with the grid on: its dabs keep to the grid's intersections.
    PressRow("PaintMenuPaint1", "PaintCanvasPaintMode");
    StrokeAcrossTheCanvas();
    ExpectPage("app", "paintfill_snapped.png");

    // Auto paint from the first frame to the last; the grid's lock holds the dabs to its
    // intersections.
    ASSERT_TRUE(Drawn(564, 190, 50, 28));
    PressLogged(589, 204, "[2]");
    Settle();
    // Write-on over four frames, typed on the keypad the row opens: 4, then Enter.
    PressRow("PaintMenuPaint2", "PaintAutoWriteOn");
    Press(942, 578);
    Press(1218, 404);
    Settle();
    PressRow("PaintMenuPaint2", "PaintAutoProcess");
    Settle(30);

    PressLogged(1210, 32, "[End]");
    Settle();
    const std::vector<int> dest = ClipFrames("destination");
    ASSERT_EQ(dest.size(), 4u) << Log() << z.out() << z.err();
    for (size_t i = 0; i < dest.size(); ++i)
        EXPECT_TRUE(testsupport::MatchesGolden(
            ReadFrame(dest[i]), Golden("paintfill_frame" + std::to_string(i + 1) + ".png")))
            << "frame " << i + 1;
    EXPECT_TRUE(z.running()) << z.err();
}

} // namespace
