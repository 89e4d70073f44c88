// Pastes on the Paint page as an operator makes them: a three-frame clip imported from the Main
// page, the frame cut into a paste, the paste placed with a drop shadow and rendered into the
// three frames, and the destination of the last corrected through the Colour page with a setup from
// the colour library (loaded by name first): the Colour page comes up over the paint page and its
// Return brings the paint page back; the geometry is saved by name in the library, and after a
// restart loaded back: the page as it was before the exit. The page against its goldens; End
// keeps a clip of three frames, each holding the paste.
#include "app/painttest_gui.h"
#include "app/screentest.h"

#include "channel/channel.h"
#include "colour/colourindirect.h"
#include "colour/corr.h"
#include "frame/colordepth.h"
#include "testsupport/screencapture.h"

#include <gtest/gtest.h>

namespace {

using namespace screentest;

class PaintPasteOnScreen : public painttest::PaintOnScreen {
protected:
    // Parts of the page in capture coordinates: the frame's picture on the canvas (without the
    // pen's cross lines) and the frame number.
    static constexpr const char* kCanvas = "720x240+280+67";
    static constexpr const char* kFrameNumber = "150x40+820+718";
    // A colour setup as the Colour page saves it: the master gain at 130, in the colour library.
    void SaveWarmSetup() {
        fs::create_directories(home / "colour");
        ClrSetDepth(8, 720);
        CorrRecord* record = CorrAllocate("warm");
        // Keyed, as the page's Auto key keeps it: every frame shows 130.
        ChSetValue(record->tone[CORR_MASTER][CORR_GAIN][CORR_ALL], 130);
        ChKey(record->tone[CORR_MASTER][CORR_GAIN][CORR_ALL], 1, 1);
        ASSERT_NE(ColourIndirectSaveSetup((home / "colour" / "warm.correct").c_str(), record), 0);
        CorrDispose(&record);
    }
    // From the Main page: Effects, Paint and Select; the clip centred on the first reel is the
    // front (Front mode) and the reel after it the destination, or with `newFrame` only the
    // destination is picked for a new frame. The PaintEdit page is then up.
    void EnterPaint(bool newFrame) {
        PressLogged(330, 892, "[Effects]");
        ASSERT_TRUE(Drawn(330, 390, 300, 44));
        PressLogged(480, 412, "[Paint]");
        Settle();
        if (newFrame) PressLogged(525, 862, "[No clip]");
        ASSERT_TRUE(Drawn(10, 900, 140, 44));
        PressLogged(80, 922, "[Select]");
        Press(640, 265);
        if (!newFrame) Press(1150, 265);
        Settle();
        ASSERT_TRUE(Drawn(10, 190, 96, 28)); // the Paint tab
    }
    // A row of the sub-menu on the screen, checked drawn, pressed and its title logged.
    void PressRow(int x, int y, const std::string& title, int w = 102, int h = 28) {
        ASSERT_TRUE(Drawn(x, y, w, h)) << title;
        PressLogged(x + w / 2, y + h / 2, "[" + title + "]");
    }
};

TEST_F(PaintPasteOnScreen,
       AFramePasteIsPlacedWithAShadowAndTheDestinationCorrectedOnTheColourPage) {
    SaveWarmSetup();
    if (HasFatalFailure()) return;
    {
        ZinthProcess z({"-m"}, env);
        ASSERT_TRUE(StartedUp()) << z.out() << z.err();
        ImportThreePictures();
        EnterPaint(false);
        if (HasFatalFailure()) return;

        // Cut+Paste: the whole frame cut into a paste.
        PressRow(206, 190, "Cut+Paste", 96, 28);
        PressRow(322, 156, "Cut frame");
        // Graphics, second page: the drop shadow (from its row's list) for the strokes placed from
        // now on.
        PressRow(108, 190, "Graphics", 96, 28);
        PressRow(564, 190, "2", 50, 28);
        ASSERT_NO_FATAL_FAILURE(
            ChooseFromList("PaintMenuGraphics2", "paintGeometryDropShadow", 1, 0));
        // Cut+Paste again: the paste placed with a press on the canvas.
        PressRow(206, 190, "Cut+Paste", 96, 28);
        PressRow(426, 156, "Paste");
        // The pen held on the canvas until the paste shows under it and the page follows the
        // held pen (reads the pointer on and on).
        // Released where it was pressed (and pressed again there should the page not have
        // taken the press: it logs where the paste went), and only then the pen moved aside.
        const Shot before = Capture();
        for (int attempt = 0; attempt < 3 && !Count(" placed at "); ++attempt) {
            Xdotool(Move(700, 560) + " mousedown 1");
            if (attempt == 0) {
                EXPECT_TRUE(
                    WaitUntil([&] { return Differ(before, Capture(), "1260x600+10+92"); }, 20));
            }
            session.AwaitPointerReads(10);
            Xdotool(" mouseup 1");
            WaitForCount(" placed at ", 5);
        }
        ASSERT_TRUE(WaitForCount(" placed at ", 1)) << Log();
        Settle();
        Xdotool(Move(1240, 700));
        Settle();
        ExpectPage("app", "paintpaste_placed.png");
        // A step to the next frame: the frame number moves on and the pastes placed for every
        // frame (the cut frame where it was cut, and its copy) stay drawn over that frame's
        // picture, the canvas as on the first; a step back to the first.
        const Shot onFirst = Capture();
        PressRow(355, 265, "Step >", 110, 44);
        Xdotool(Move(1240, 700)); // the pen back over the canvas
        Shot onSecond;
        EXPECT_TRUE(WaitUntil([&] {
            onSecond = Capture();
            return Differ(onFirst, onSecond, kFrameNumber) && !Differ(onFirst, onSecond, kCanvas);
        })) << "the frame number moved on: "
            << Differ(onFirst, onSecond, kFrameNumber)
            << ", the canvas changed: " << Differ(onFirst, onSecond, kCanvas);
        PressRow(240, 265, "Step <", 110, 44);
        EXPECT_TRUE(WaitUntil([&] { return !Differ(onFirst, Capture(), kFrameNumber); }));
        // The strokes rendered into the three frames of the clip, from the first; the clip then
        // stands on its last frame.
        PressRow(10, 96, "Process");
        Settle(120);
        PressRow(470, 265, "Last", 110, 44);
        Settle();
        // Setup: the destination's setup loaded by name, then corrected on the Colour page.
        PressRow(402, 190, "Setup", 96, 28);
        PressLogged(1101, 80, "[Result ]");
        Settle(); // the file list is up
        TypeName("warm");
        ASSERT_TRUE(WaitFor(home / ".log", "correction warm read for PaintResult", 20)) << Log();
        Settle();
        PressRow(1050, 96, "Result");
        Settle();
        ASSERT_TRUE(Drawn(1150, 10, 120, 44)); // the Colour page's Return
        ExpectPage("app", "paintpaste_colour.png");
        PressLogged(1210, 32, "ColourEnd");
        // The setup kept under the target's name: the question confirmed.
        Press(ConfirmX, ButtonY);
        Settle();
        ExpectPage("app", "paintpaste_corrected.png");
        // Library: the geometry saved as g1 (its folder made as the list opened); the list
        // closes.
        PressRow(304, 190, "Library", 96, 28);
        PressRow(322, 126, "Save shapes");
        Settle(); // the file list is up
        TypeName("g1");
        EXPECT_TRUE(WaitUntil([&] { return fs::exists(home / "geometry" / "g1.geom"); }, 20))
            << Log();
        Settle();
        ASSERT_TRUE(Drawn(304, 190, 96, 28)) << Log(); // the paint page back
        ExpectPage("app", "paintpaste_saved.png");
        PressLogged(1210, 32, "[End]");
        Settle();
        const std::vector<int> dest = ClipFrames("destination");
        EXPECT_EQ(dest.size(), 3u) << Log();
        // Every frame holds the paste: it differs from its imported picture, and the middle of
        // the paste (the first frame's picture) is the same in the first two (the last one was
        // corrected).
        ASSERT_EQ(dest.size(), 3u);
        std::vector<fs::path> middles;
        for (size_t i = 0; i < dest.size(); i++) {
            const fs::path frame = ReadFrame(dest[i]);
            const fs::path imported =
                home / "images" / ("shot_000" + std::to_string(i + 1) + ".sgi");
            EXPECT_GT(DifferentPixels(frame, imported), 0) << "frame " << i + 1;
            middles.push_back(home / ("middle" + std::to_string(i) + ".png"));
            Shell("/usr/bin/convert " + frame.string() + " -crop 200x120+330+300 +repage " +
                  middles.back().string());
        }
        EXPECT_EQ(DifferentPixels(middles[0], middles[1]), 0);
        PressLogged(ExitX, ButtonY, "[Return]"); // to the Effects page
        PressLogged(ExitX, ButtonY, "[Return]"); // to the Main page
        EXPECT_TRUE(z.running()) << z.err();
        ExitFromMain(z);
    }
    // After a restart the geometry loaded by name over the same clips shows the paste stroke
    // again, on the frame it was saved on.
    fs::remove(home / ".log"); // the program starts a new one: presses are counted from none
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    EnterPaint(false);
    if (HasFatalFailure()) return;
    PressRow(304, 190, "Library", 96, 28);
    PressRow(738, 156, "Load shapes");
    Settle(); // the file list is up
    TypeName("g1");
    Settle();
    ASSERT_TRUE(Drawn(304, 190, 96, 28)) << Log();
    PressRow(470, 265, "Last", 110, 44);
    Settle();
    ExpectPage("app", "paintpaste_saved.png"); // as it was before the exit
    PressLogged(1210, 32, "[End]");
    Settle();
    PressLogged(ExitX, ButtonY, "[Return]");
    PressLogged(ExitX, ButtonY, "[Return]");
    ExitFromMain(z);
}

} // namespace
