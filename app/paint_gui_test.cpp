// The Paint page on the screen: it opens from the Main page through the Effects page and
// returns; and a first paint session on a five-frame clip pushed by framepush and loaded from
// the clip library: front and destination picked on the reel, one stroke painted with the pen
// held by the right button (the mouse's strongest pressure), Undo and Undo again (the stroke goes
// and comes back on the canvas), a step forward and End, after which the destination clip shares
// the unpainted frames with the front clip and holds the painted one in a frame of its own; and a
// Restore stroke from the front clip that takes a white stroke away again.
#include "app/painttest_gui.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace screentest;
using painttest::MenuRows;
using painttest::PaintOnScreen;
using painttest::Row;

TEST_F(PaintOnScreen, ThePaintPageOpensFromTheEffectsPageAndReturns) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    PressLogged(330, 892, "[Effects]");
    ASSERT_TRUE(Drawn(330, 390, 300, 44));
    PressLogged(480, 412, "[Paint]");
    Settle();
    EXPECT_TRUE(Drawn(10, 900, 140, 44)); // Select
    PressLogged(1210, 32, "[Return]");
    EXPECT_TRUE(z.running()) << z.err();
}

TEST_F(PaintOnScreen, AStrokeIsUndoneRedoneAndKeptInTheDestinationClip) {
    env.push_back(DrawnItemsEnv());
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    EnterPaintOnAPushedClip();
    if (HasFatalFailure()) return;

    StrokeAcrossTheCanvas();
    EXPECT_GE(Count("PaintCanvas"), 1u) << "the touch of the canvas is logged";
    ExpectPage("app", "paint_stroke.png");

    const fs::path goldens = testsupport::SourceDir() / "app" / "testdata";
    PressLogged(65, 287, "[Undo]");
    Settle();
    // A loaded machine may redraw late: the page is given time to show the undone canvas.
    WaitUntil([&] { return testsupport::LooksLike(Capture(), goldens / "paint_undone.png"); });
    ExpectPage("app", "paint_undone.png");
    // Undo again, from the keyboard (the log folds a repeated press into one line): the stroke
    // comes back.
    Xdotool(Move(1240, 700) + " key z");
    Settle();
    WaitUntil([&] { return testsupport::LooksLike(Capture(), goldens / "paint_stroke.png"); });
    EXPECT_TRUE(testsupport::MatchesGolden(Capture(), goldens / "paint_stroke.png"));
    ASSERT_TRUE(Drawn(355, 265, 110, 44)); // Step >
    PressLogged(410, 287, "[Step >]");
    Settle();
    PressLogged(1210, 32, "[End]");
    Settle();
    // End names the clip it made on the message line (it used to end without a word).
    const std::string ended = "PAINT : 5 frames processed into clip ";
    ASSERT_TRUE(WaitForCount(ended, 10)) << Log();
    EXPECT_TRUE(WaitUntil([&] { return Listed().message.rfind(ended, 0) == 0; }))
        << "the message line shows \"" << Listed().message << "\"";
    EXPECT_TRUE(Drawn(10, 10, 760, 44)) << "the message line";

    // The destination clip: the painted frame has a frame of its own, the others are the
    // front's frames (shared by reference).
    const std::vector<int> dest = ClipFrames("destination");
    ASSERT_EQ(dest.size(), 5u) << Log() << z.out() << z.err();
    std::vector<int> distinct;
    for (int f : dest)
        if (std::find(distinct.begin(), distinct.end(), f) == distinct.end()) distinct.push_back(f);
    EXPECT_EQ(distinct.size(), 5u);
    int painted = -1;
    for (size_t i = 0; i < dest.size(); ++i) {
        const fs::path shot = ReadFrame(dest[i]);
        const fs::path original = home / "images" / ("shot_000" + std::to_string(i + 1) + ".sgi");
        if (DifferentPixels(shot, original) != 0) {
            EXPECT_EQ(painted, -1) << "more than one frame differs from the imported picture";
            painted = int(i);
            // The band the stroke crossed, against its golden.
            const fs::path band = home / "band.png";
            Shell("/usr/bin/convert " + shot.string() + " -crop 400x160+150+216 +repage " +
                  band.string());
            EXPECT_TRUE(testsupport::MatchesGolden(band, testsupport::SourceDir() / "app" /
                                                             "testdata" / "paint_frame.png"));
        }
    }
    EXPECT_NE(painted, -1) << "no painted frame in the destination clip";
    EXPECT_TRUE(z.running()) << z.err();
}

// A stroke through the reveal paints from the reveal's source clip: over a stroke of white paint,
// a Restore stroke along the same path with the front clip as its colour source (the page
// prepares that reveal tile by tile over its screen tiling) brings back the front's picture, and
// no white stays where it went.
TEST_F(PaintOnScreen, ARestoreStrokeBringsBackTheFrontClipsPicture) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    EnterPaintOnAPushedClip();
    if (HasFatalFailure()) return;
    const Shot before = Capture();
    StrokeAcrossTheCanvas();
    const Shot painted = Capture();
    PressLogged(61, 80, "[Restore]");
    Settle();
    PressLogged(589, 204, "[2]");
    Settle();
    ChooseFromList("PaintMenuPaint2", "BrushColorSource", 1, 0);
    StrokeAcrossTheCanvas();
    const Shot restored = Capture();
    ASSERT_TRUE(before && painted && restored);
    auto differs = [](const Shot& a, const Shot& b, int x, int y) {
        for (int c = 0; c < 3; c++)
            if (std::abs(int(a->At(x, y)[c]) - int(b->At(x, y)[c])) > 48) return true;
        return false;
    };
    auto white = [](const Shot& a, int x, int y) {
        const uint8_t* p = a->At(x, y);
        return p[0] > 240 && p[1] > 240 && p[2] > 240;
    };
    long stroke = 0, kept = 0, whiteLeft = 0;
    for (int y = 0; y < before->height; y++)
        for (int x = 0; x < before->width; x++) {
            if (!differs(before, painted, x, y)) continue;
            stroke++;
            kept += differs(before, restored, x, y);
            whiteLeft += white(restored, x, y) && !white(before, x, y);
        }
    ASSERT_GT(stroke, 2000) << "the white stroke was not painted";
    EXPECT_LT(kept, stroke / 20) << "of " << stroke << " pixels the white stroke changed";
    EXPECT_LT(whiteLeft, stroke / 50) << "of " << stroke << " pixels the white stroke changed";
    EXPECT_TRUE(z.running()) << z.err();
}

// The mask and view rows on the screen: the mask drawn with a stroke, reversed with the lock on,
// the frame and its mask rolled with R held, the picture wiped through the mask, set 3 typed and
// the flip book played with "f"; the page, the painted frame and the mask kept in its reserved
// frame against their goldens.
TEST_F(PaintOnScreen, AMaskIsDrawnReversedRolledAndWipedThrough) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    EnterPaintOnAPushedClip();
    if (HasFatalFailure()) return;
    // The Paint sub-menu's first page: Mask draw, Mask use, Reverse, Rev. lock, Wipe.
    const Shot page = Capture();
    for (auto [x, y] : {std::pair{634, 156}, {738, 156}, {218, 126}, {322, 126}, {946, 126}})
        ASSERT_TRUE(Drawn(page, x, y, 102, 28)) << x << "," << y;

    PressLogged(685, 170, "[Mask draw]");
    // The pen over the canvas first: the hover prepares the mask drawing that the mode change
    // queued, so the stroke below starts at once (the pen is followed live).
    StrokeAcrossTheCanvas();
    // The lock first: the reversed mask then stays reversed for the whole clip.
    PressLogged(373, 140, "[Rev. lock]");
    PressLogged(269, 140, "[Reverse]");
    Settle();
    ExpectPage("app", "paint_mask_reversed.png");

    // R held: the pen drags the roll (frame and mask together), 60 right and 30 down. The roll
    // follows the live pen: each step waits for the program to be in it.
    Xdotool(Move(600, 600) + " keydown r mousedown 1");
    ASSERT_TRUE(WaitForCount("PAINT      : rolling", 10)) << Log();
    Xdotool(Move(630, 585) + Move(660, 570));
    Xdotool(" mouseup 1 keyup r");
    ASSERT_TRUE(WaitForCount("PAINT      : rolled to 60, -30", 10)) << Log();
    // The pen over the canvas again: the hover prepares what the roll queued.
    Xdotool(Move(1230, 690));
    Settle();
    ExpectPage("app", "paint_mask_rolled.png");

    // Through the mask: the wipe colour (white) only where the mask lets it.
    PressLogged(789, 170, "[Mask use]");
    PressLogged(997, 140, "[Wipe]");
    Settle();
    ExpectPage("app", "paint_wiped_through.png");

    // Set 3, then the flip book once round (the key released at once).
    Xdotool(Move(1240, 700) + " key 3 key f");
    Settle();
    // The flip book ends on the current frame, the picture on the canvas.
    const Shot flipped = Capture();
    EXPECT_TRUE(Drawn(flipped, 280, 340, 720, 576));
    EXPECT_TRUE(Drawn(flipped, 815, 265, 150, 44)); // Frame 1
    PressLogged(1210, 32, "[End]");
    Settle();

    const std::vector<int> dest = ClipFrames("destination");
    ASSERT_EQ(dest.size(), 5u) << Log();
    EXPECT_TRUE(testsupport::MatchesGolden(ReadFrame(dest[0]), testsupport::SourceDir() / "app" /
                                                                   "testdata" /
                                                                   "paint_wiped_frame.png"));
    // The mask the page keeps for the next visit, in its reserved frame.
    EXPECT_TRUE(testsupport::MatchesGolden(ReadFrame(2), testsupport::SourceDir() / "app" /
                                                             "testdata" / "paint_kept_mask.png"));
    EXPECT_TRUE(z.running()) << z.err();
}

TEST_F(PaintOnScreen, EveryRowWaitingForItsModuleSaysSoAndChangesNothing) {
    const std::set<std::string> waiting = WaitingNames();
    // Every row of the page is served by its module today: nothing is left to press.
    if (waiting.empty()) return;
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    PressLogged(330, 892, "[Effects]");
    ASSERT_TRUE(Drawn(330, 390, 300, 44));
    PressLogged(480, 412, "[Paint]");
    Settle();
    // A new frame without a clip: only the destination is picked.
    PressLogged(525, 862, "[No clip]");
    PressLogged(80, 922, "[Select]");
    Press(640, 265);
    Settle();
    ASSERT_TRUE(Drawn(10, 190, 96, 28)); // the Paint tab

    // Each sub-menu (tab, then each of its pages): every waiting row pressed once.
    const std::vector<Row> rows = MenuRows();
    std::map<std::string, Row> tabs, pages;
    for (const Row& r : rows) {
        if (r.page == "PaintEdit" && r.y == 190 && r.x < 500) tabs[r.name] = r;
        if (r.name == "PaintMenuPage") pages[r.page + std::to_string(r.x)] = r;
    }
    ASSERT_EQ(tabs.size(), 5u);
    const std::map<std::string, std::string> tabMenu = {{"PaintPaint", "PaintMenuPaint"},
                                                        {"PaintGraphics", "PaintMenuGraphics"},
                                                        {"PaintCutPaste", "PaintMenuCutPaste"},
                                                        {"PaintLibrary", "PaintMenuLibrary"},
                                                        {"PaintSetup", "PaintMenuSetup"}};
    size_t pressed = 0;
    for (const auto& [tab, menu] : tabMenu) {
        const Row& t = tabs.at(tab);
        PressLogged(t.x + t.w / 2, t.y + t.h / 2, "[" + t.title + "]");
        for (int page = 1; page <= 3; page++) {
            const std::string pageMenu = menu + std::to_string(page);
            if (std::none_of(rows.begin(), rows.end(),
                             [&](const Row& r) { return r.page == pageMenu; }))
                break;
            for (const auto& [key, p] : pages)
                if (p.page == menu && key == menu + std::to_string(510 + 54 * (page - 1)))
                    PressLogged(p.x + p.w / 2, p.y + p.h / 2, "[" + p.title + "]");
            Settle();
            const Shot before = Capture();
            // One click on each, queued in one go: the program takes them in order.
            std::string clicks;
            std::vector<std::string> names;
            for (const Row& r : rows) {
                if (r.page != pageMenu || !waiting.count(r.name)) continue;
                clicks += Move(r.x + r.w / 2, r.y + r.h / 2) + " click 1";
                names.push_back(r.name);
            }
            if (!clicks.empty()) Xdotool(clicks);
            for (const std::string& name : names) {
                EXPECT_TRUE(WaitForCount("PAINT      : " + name + " is not available", 20)) << name;
                ++pressed;
            }
            Settle();
            // Above the message line the page is as it was.
            EXPECT_FALSE(Differ(before, Capture(), "1280x960+0+0")) << pageMenu;
        }
    }
    EXPECT_GE(pressed + 40, waiting.size()) << "most waiting rows are placed in the sub-menus";
    EXPECT_TRUE(z.running()) << z.err();
}

} // namespace
