// The paint settings on the screen, kept across a restart: the paint colour stored in the colour
// box by holding it, the strip's colour taken by a tap and the box's given back by another, the
// brush made larger, the five sets saved as "s1" through the file list; after Exit (which keeps
// the palette as "current") and a new start, "s1" loaded back, the page shows the same colour
// box, palette strip and paint colour as the page captured before Exit; the palette and set
// files are checked as written.
#include "app/painttest_gui.h"
#include "app/screentest.h"
#include "testsupport/screencapture.h"

#include <gtest/gtest.h>

namespace {

using namespace screentest;
using painttest::MenuRow;
using painttest::Row;

class PaintSettingsOnScreen : public ProgramOnScreen {
protected:
    // A row of the paint menu file, checked drawn in the last capture before it is pressed.
    Row Placed(const std::string& name, const std::string& page, const Shot& shot) {
        const Row r = MenuRow(name, page);
        EXPECT_GE(r.x, 0) << name << " is not in the paint menu";
        EXPECT_TRUE(Drawn(shot, r.x, r.y, r.w, r.h)) << name << " is not drawn";
        return r;
    }
    // A row that shows one colour (the palette strip, a colour box, the paint colour): drawn
    // when it stands out from the page around it.
    Row Coloured(const std::string& name, const std::string& page, const Shot& shot) {
        const Row r = MenuRow(name, page);
        EXPECT_GE(r.x, 0) << name << " is not in the paint menu";
        EXPECT_TRUE(Drawn(shot, r.x - 3, r.y - 3, r.w + 6, r.h + 6)) << name << " is not drawn";
        return r;
    }
    static std::pair<int, int> Middle(const Row& r) { return {r.x + r.w / 2, r.y + r.h / 2}; }
    void PressRow(const Row& r, const std::string& line) {
        PressLogged(r.x + r.w / 2, r.y + r.h / 2, line);
    }
    // From the Main page: Effects, Paint, a new frame without a clip (No clip, Select, the empty
    // reel as the destination); then the Paint tab's second page, where the palette rows are.
    void EnterPaintPalettePage() {
        PressLogged(330, 892, "[Effects]");
        ASSERT_TRUE(Drawn(330, 390, 300, 44));
        PressLogged(480, 412, "[Paint]");
        Settle();
        ASSERT_TRUE(Drawn(470, 840, 110, 44)); // No clip
        PressLogged(525, 862, "[No clip]");
        PressLogged(80, 922, "[Select]");
        Press(640, 265);
        Settle();
        const Shot page = Capture();
        PressRow(Placed("PaintPaint", "PaintEdit", page), "[Paint]");
        Settle();
        PressRow(Placed("PaintMenuPage", "PaintMenuPaint", Capture()), "[1]");
        const Row second = MenuRow("PaintMenuPage", "PaintMenuPaint");
        PressLogged(second.x + 54 + second.w / 2, second.y + second.h / 2, "[2]");
        Settle();
    }
    // The Library tab, then one of its rows: the file list comes up and the name is typed.
    void LibraryRow(const std::string& name, const std::string& title, const std::string& file) {
        PressRow(Placed("PaintLibrary", "PaintEdit", Capture()), "[Library]");
        Settle();
        PressRow(Placed(name, "PaintMenuLibrary1", Capture()), "[" + title + "]");
        Settle(); // the file list is up
        TypeName(file);
        Settle();
    }
    // From the Library tab: the Paint tab's second page again.
    void BackToThePalette() {
        PressRow(Placed("PaintPaint", "PaintEdit", Capture()), "[Paint]");
        Settle();
        const Row second = MenuRow("PaintMenuPage", "PaintMenuPaint");
        PressLogged(second.x + 54 + second.w / 2, second.y + second.h / 2, "[2]");
        Settle();
    }
    // The page above the message line (the message is the last file's name), as a picture: the
    // top 960 rows of a capture.
    Shot Rows() {
        const Shot shot = Capture();
        if (!shot) return shot;
        auto rows = std::make_shared<testsupport::Picture>(*shot);
        rows->height = std::min(rows->height, 960);
        rows->rgb.resize(size_t(rows->width) * rows->height * 3);
        return rows;
    }
    // An item's place as an ImageMagick crop of a capture (origin top left).
    std::string Crop(const Row& r) const {
        const int top = (screenHeight - 2) - (r.y + r.h - 1);
        return std::to_string(r.w) + "x" + std::to_string(r.h) + "+" + std::to_string(r.x) + "+" +
               std::to_string(top);
    }
};

TEST_F(PaintSettingsOnScreen, TheColourBoxPaletteAndSetComeBackAfterARestart) {
    const fs::path golden = testsupport::SourceDir() / "app" / "testdata" / "paintsettings_box.png";
    {
        ZinthProcess z({"-m"}, env);
        ASSERT_TRUE(StartedUp()) << z.out() << z.err();
        EnterPaintPalettePage();
        if (HasFatalFailure()) return;
        const Shot page = Capture();
        const Row strip = Coloured("Palette", "PaintMenuPaint2", page);
        const Row box = Coloured("PaletteBox", "PaintMenuPaint2", page);
        const Row colour = Coloured("PaintColor", "PaintMenuPaint2", page);
        const Row inc = Placed("PaintIncSize", "PaintMenuPaint2", page);
        // The strip stays inside its row: the time line above it is as the menu draws it.
        EXPECT_TRUE(Drawn(page, 10, 225, 1260, 30));
        if (HasFailure()) return;

        // Held: the box stores the paint colour (white), shown once the hold is taken.
        Xdotool(Move(Middle(box).first, Middle(box).second) + " mousedown 1");
        ASSERT_TRUE(WaitForCount("[Palette Box]", 10)) << Log();
        EXPECT_TRUE(WaitUntil([&] { return Differ(page, Capture(), Crop(box)); }))
            << "the held box did not take the paint colour";
        Xdotool(" mouseup 1");
        Settle();
        // Tapped: the strip gives the colour under the pen (its black) ...
        TapLogged(strip.x + 8, strip.y + 8, "[Palette]");
        // The strip tells a tap from a hold only when the pen has stayed up a while.
        EXPECT_TRUE(WaitUntil([&] { return Differ(page, Capture(), Crop(colour)); }))
            << "the paint colour did not change";
        // ... and the box gives back the colour it keeps.
        TapLogged(Middle(box).first, Middle(box).second, "[Palette Box]");
        EXPECT_TRUE(WaitUntil([&] { return !Differ(page, Capture(), Crop(colour)); }))
            << "the box did not give its colour";
        PressRow(inc, "[Size +]");
        Settle();
        // The five sets saved as "s1" through the file list, then the palette page again.
        LibraryRow("SaveSet", "Save Set", "s1");
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(home / "set/s1.set"); })) << Log();
        BackToThePalette();
        if (!testsupport::MatchesGolden(Rows(), golden))
            ADD_FAILURE() << "the page before Exit is not its golden";
        LeaveAndExit(z, "[End]");
    }
    // Exit kept the palette as "current": its header and the 12-bit cells and picture.
    const fs::path current = home / "palette" / "current.pal";
    ASSERT_TRUE(fs::exists(current)) << Log();
    const uintmax_t size = fs::file_size(current);
    EXPECT_TRUE(size == 104 + 345600 || size == 104 + 688640) << size;
    // The set file: its magic and version, then the five sets in order, each with its brush.
    const std::string sets = testsupport::ReadFile(home / "set/s1.set");
    EXPECT_EQ(sets.rfind("64500 3.5\n", 0), 0u) << sets;
    size_t at = 0;
    for (int n = 1; n <= 5; ++n) {
        at = sets.find("\nset " + std::to_string(n) + "\n", at);
        ASSERT_NE(at, std::string::npos) << "set " << n << " missing:\n" << sets;
        const size_t next = sets.find("\nset ", at + 1);
        EXPECT_NE(sets.substr(at, next - at).find("\nbrush_size "), std::string::npos) << n;
        at += 1;
    }

    // A new start reads "current": the page shows the same box, strip and colour. (The first
    // run's log is put aside, so that the waits read the new one.)
    fs::rename(home / ".log", home / "first.log");
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    EnterPaintPalettePage();
    if (HasFatalFailure()) return;
    LibraryRow("LoadSet", "Load Set", "s1");
    BackToThePalette();
    EXPECT_TRUE(testsupport::MatchesGolden(Rows(), golden)) << "the palette did not come back";
    EXPECT_TRUE(z.running()) << z.err();
}

// The brush strip takes a tap on another brush (the strip shows it chosen) and the palette
// strip, held and dragged across, is painted with the paint colour; the page against its golden.
TEST_F(PaintSettingsOnScreen, TheBrushStripChoosesABrushAndThePaletteStripIsPaintedOn) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    EnterPaintPalettePage();
    if (HasFatalFailure()) return;
    const Shot page = Capture();
    const Row strip = Coloured("Palette", "PaintMenuPaint2", page);
    const Row brushes = Placed("PaintBrushes", "PaintMenuPaint2", page);
    if (HasFailure()) return;

    // The strip's tiles are as high as the strip: the second tile is the second brush.
    const int side = brushes.h;
    PressLogged(brushes.x + side + side / 2, Middle(brushes).second, "[Brushes]");
    EXPECT_TRUE(WaitUntil([&] { return Differ(page, Capture(), Crop(brushes)); }))
        << "the strip did not show the new brush chosen";
    Settle();
    const Shot chosen = Capture();

    // Held, then dragged across the strip: the paint colour (white) lands on its black.
    const int y = Middle(strip).second;
    Xdotool(Move(strip.x + 10, y) + " mousedown 1");
    ASSERT_TRUE(WaitForCount("[Palette]", 1)) << Log();
    ASSERT_TRUE(WaitForCount("PAINT      : painting on the palette", 1)) << Log();
    // One move at a time, each its own event, so that a loaded program polling the pen still
    // sees it travel down before it lifts.
    for (int i = 1; i <= 20; ++i)
        Xdotool(Move(strip.x + 10 + 4 * i, y + (i % 3) - 1));
    // The pen held until the stroke shows on the strip up to where the pen stopped (the strip
    // shows its paint as it is painted): a loaded program has then followed every move before
    // it finds the pen lifted.
    Row end = strip;
    end.x = strip.x + 10 + 4 * 20 - 3, end.y = y + (20 % 3) - 1 - 3, end.w = end.h = 7;
    EXPECT_TRUE(WaitUntil([&] { return Differ(chosen, Capture(), Crop(end)); }, 20))
        << "the stroke did not show on the palette strip while the pen was down";
    Xdotool(" mouseup 1");
    Settle();
    // Lifted: the strip read back into the palette keeps the paint.
    Shot painted = Capture();
    EXPECT_TRUE(WaitUntil([&] { return Differ(chosen, painted = Capture(), Crop(strip)); }))
        << "the palette strip was not painted";
    WaitUntil([&] { return !Differ(painted, painted = Capture(), Crop(strip)); });
    // Nothing around the strip changed with it.
    EXPECT_FALSE(Differ(chosen, painted, "1280x140+0+0"));
    const fs::path golden =
        testsupport::SourceDir() / "app" / "testdata" / "paintsettings_strips.png";
    EXPECT_TRUE(testsupport::MatchesGolden(Rows(), golden));
    EXPECT_TRUE(z.running()) << z.err();
}

} // namespace
