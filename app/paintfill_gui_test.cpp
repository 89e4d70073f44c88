// Fills, the grid and auto paint on the paint page, on the screen: from the Main page into Paint
// on a four-frame clip whose pictures hold a black box ringed in white; the fill mode, a touch
// inside the box fills it with the paint colour, Undo takes the fill away and the key brings it
// back; the grid switched on from the Setup tab is drawn over the canvas, its lock shown on the
// status row beside it, and stays drawn after the page redraws, and a brush stroke across it
// keeps to its intersections; with the grid off again, one stroke recorded in the auto paint
// mode (the recording leaves the frame as it was) is written on over the frames from the current
// one to the last with a write-on of four frames typed on the keypad: a quarter, a half, three
// quarters and all of the stroke, and the run says on the page what it made. End keeps the
// clip, whose frames, read back from the framestore, match their goldens.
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
    const Shot before = Capture();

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
    auto choose = [&](const std::string& row, int entry, int current,
                      const std::string& page = "PaintMenuSetup1") {
        const Row r = painttest::MenuRow(row, page);
        ASSERT_TRUE(Drawn(r.x, r.y, r.w, r.h)) << row;
        const int x = r.x + r.w / 2, y = r.y + r.h / 2;
        const std::string above =
            "102x28+" + std::to_string(r.x) + "+" + std::to_string(1023 - (r.y + 2 * r.h));
        const std::string chosen = row + "(" + std::to_string(entry) + ")";
        const size_t before = Count(chosen);
        for (int attempt = 0; attempt < 3 && Count(chosen) == before; ++attempt) {
            const size_t any = Count(row + "(");
            const Shot closed = Capture();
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
    // The grid's lock: the nearest intersection, said on the status row beside it.
    const Row status = painttest::MenuRow("PaintGridLockTypeStatus", "PaintMenuSetup1");
    ASSERT_GE(status.x, 0);
    const std::string statusArea =
        "102x28+" + std::to_string(status.x) + "+" + std::to_string(1023 - (status.y + status.h));
    ASSERT_TRUE(Drawn(status.x, status.y, status.w, status.h)) << "the lock's status is blank";
    const Shot unlocked = Capture();
    choose("PaintGridLockType", 1, 0);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(Differ(Capture(), unlocked, statusArea)) << "the status row kept its old lock";
    ExpectPage("app", "paintfill_grid.png");
    PressLogged(58, 204, "[Paint]");
    Settle();
    // A brush stroke with the grid on: its dabs keep to the grid's intersections.
    PressRow("PaintMenuPaint1", "PaintCanvasPaintMode");
    StrokeAcrossTheCanvas();
    ExpectPage("app", "paintfill_snapped.png");

    // The grid off again; the lock's status says so.
    PressLogged(450, 204, "[Setup]");
    Settle();
    choose("PaintGridLockType", 0, 1);
    if (HasFatalFailure()) return;
    EXPECT_FALSE(Differ(Capture(), unlocked, statusArea));
    PressLogged(58, 204, "[Paint]");
    Settle();

    // One stroke recorded in the auto paint mode: the strokes kind, Record, the stroke, then a
    // press well off the canvas ends the recording; the frame is left as it was.
    PressRow("PaintMenuPaint1", "PaintCanvasAutoPaintMode");
    ASSERT_TRUE(Drawn(564, 190, 50, 28));
    PressLogged(589, 204, "[2]");
    Settle();
    choose("PaintAutoType", 2, 0, "PaintMenuPaint2");
    if (HasFatalFailure()) return;
    PressRow("PaintMenuPaint2", "PaintAutoUserRecord");
    const Row play = painttest::MenuRow("PaintAutoUserPlay", "PaintMenuPaint2");
    const std::string playArea =
        "102x28+" + std::to_string(play.x) + "+" + std::to_string(1023 - (play.y + play.h));
    const Shot unrecorded = Capture();
    // The recording starts with the pen over the canvas and waits inside it for each next
    // press (the program never rests there): the stroke and the closing press queue on the
    // server and are taken in order. The page turns to play once the recording is over.
    std::string stroke = Move(450, 560) + " mousedown 3";
    for (int i = 1; i <= 30; ++i)
        stroke += Move(450 + 12 * i, 560 + 4 * i);
    // The recorded stroke is closed once the program has seen the pen up (its line in the log);
    // the closing press is then held until the program has taken it (a tap let go at once may be
    // gone before the recording reads the pen).
    Xdotool(stroke + " mouseup 3" + Move(1240, 700));
    EXPECT_TRUE(WaitForCount("stroke 1 recorded", 30)) << Log();
    Xdotool(Move(1240, 700) + " mousedown 1");
    EXPECT_TRUE(WaitForCount("recording ended by a press off the canvas: 1 strokes", 30)) << Log();
    Xdotool(" mouseup 1");
    WaitUntil([&] { return Differ(Capture(), unrecorded, playArea); }, 30);
    Settle();
    const Shot recorded = Capture();
    EXPECT_TRUE(Differ(recorded, unrecorded, playArea)) << "the page did not turn to play";
    EXPECT_FALSE(Differ(recorded, unrecorded, "700x550+290+120")) << "the recording painted";

    // Played by distance along the stroke (a count of its points would depend on how many the
    // pen gave); written on over four frames, typed on the keypad the row opens: 4, then Enter;
    // then the frames from the first to the last.
    ASSERT_TRUE(Drawn(618, 190, 50, 28));
    PressLogged(643, 204, "[3]");
    Settle();
    PressRow("PaintMenuPaint3", "PaintAutoPlayByDistance");
    PressLogged(589, 204, "[2]");
    Settle();
    PressRow("PaintMenuPaint2", "PaintAutoWriteOn");
    Press(942, 578);
    Press(1218, 404);
    Settle();
    PressRow("PaintMenuPaint2", "PaintAutoProcess");
    Settle(30);
    // The run says what it made, on the page and in the log, as every process does.
    EXPECT_TRUE(WaitForCount("PAINT : 4 frames painted into clip shot_paint on reel 1", 30))
        << Log();
    ExpectPage("app", "paintfill_processed.png");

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
