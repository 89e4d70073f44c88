// An operator's day on a 1920x1200 screen, driven with XTest through the shipped pages: a TIFF
// sequence imported from a folder outside the installation directory (the browser's "../" and a
// typed path), the keypad seen under the Effects page's pen rate and the Colour page's gain, the
// clip colour-corrected, played at the PAL rate, mixed onto reel 2 and exported from there, frames
// pushed from outside with framepush loaded from the library, the desktop saved, the program left
// and started again: every clip comes back with its name.
//
// The golden pictures testdata/day_*.png are this test's own captures, made with
// ZINTH_WRITE_GOLDEN=1 and checked by eye.
#include "app/screentest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using screentest::Pause;
using screentest::Shot;

// The pages are laid out for 1280 columns and centred on the wider screen; the reels span it.
constexpr int Wide = 1920, High = 1200, Left = (Wide - 1280) / 2, ReelMiddle = Wide / 2;
// The keypad's keys in the page's coordinates (7 8 9 / 4 5 6 / 1 2 3 / 0 . =), and Enter.
using screentest::EnterX;
using screentest::EnterY;
using screentest::KeyX;
using screentest::KeyY;

class DayOnScreen : public screentest::ProgramOnScreen {
protected:
    DayOnScreen() : ProgramOnScreen(std::to_string(Wide) + "x" + std::to_string(High)) {}
    void SetUp() override {
        ProgramOnScreen::SetUp();
        env.push_back("ZINTH_RUN_DIR=" + (home / "run").string());
    }
    // A press at a screen column and a page row (origin bottom left), held until the program
    // has seen it (Press).
    void PressAt(int x, int y) { Press(x, y); }
    // As PressAt, repeated as PressLogged repeats until the line is logged once more than before.
    void PressAtLogged(int x, int y, const std::string& line) { PressLogged(x, y, line); }
    // The same on a page item, given in the page's own coordinates.
    void PressItem(int x, int y, const std::string& line) { PressAtLogged(Left + x, y, line); }
    // Keys of the keypad clicked in turn (indexes into "789456123" and 0), then its Enter.
    void Keypad(const std::string& digits) {
        std::vector<std::pair<int, int>> keys;
        for (char d : digits) {
            const int k = d == '0' ? 9 : std::string("789456123").find(d);
            keys.push_back({Left + KeyX[k % 3], KeyY[k / 3]});
        }
        keys.push_back({Left + EnterX, EnterY});
        ClickEach(keys);
    }
    // Every key of the keypad is drawn where it is pressed.
    void ExpectKeypadDrawn() {
        const Shot shot = Capture();
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 3; ++column)
                EXPECT_TRUE(Drawn(shot, Left + KeyX[column] - 42, KeyY[row] - 26, 84, 52))
                    << "key " << row << "," << column;
        EXPECT_TRUE(Drawn(shot, Left + 1176, 378, 84, 52)) << "Enter";
        EXPECT_TRUE(Drawn(shot, Left + 900, 722, 360, 28)) << "the keypad's title";
    }
    void ExpectPageIs(const std::string& name) { ExpectPage("app", "day_" + name + ".png"); }
    void Exit(ZinthProcess& z) {
        PressItem(1210, 32, "[Exit]");
        PressAt(Left + 1080, 32);
        EXPECT_EQ(z.wait(30), 0) << z.out() << z.err() << Log();
    }
};

TEST_F(DayOnScreen, ImportCorrectPlayMixExportSaveRestartKeepsEveryName) {
    testsupport::TempDir outside;
    std::vector<std::pair<std::string, fs::path>> pictures;
    for (int i = 1; i <= 3; ++i)
        pictures.push_back(
            {"-size 720x576 -seed " + std::to_string(i) + " plasma: -depth 8 -type TrueColor",
             outside / ("f_000" + std::to_string(i) + ".tif")});
    ASSERT_EQ(screentest::ReusePictures(pictures), "");
    {
        ZinthProcess z({"-m"}, env);
        ASSERT_TRUE(StartedUp()) << z.out() << z.err();
        Settle();
        ExpectPageIs("main");

        // Images: TIFF, a sequence, Import onto reel 1; the browser goes up a folder, then the
        // first file is typed with its whole path.
        ASSERT_TRUE(Drawn(Left + 140, 770, 120, 44)) << "the Images button";
        PressItem(200, 792, "[Images]");
        PressItem(1080, 738, "[TIFF]");
        PressItem(320, 682, "[Sequence]");
        PressAt(Left + 110, 792);
        PressAt(ReelMiddle, 895);
        ASSERT_TRUE(WaitForCount("[Import]", 30)) << Log();
        ASSERT_TRUE(DrawnSoon(Left + 10, 860, 400, 36)) << "the browser's first place, ../";
        PressItem(210, 878, "DirTitle(0)");
        TypeName((outside / "f_0001").string());
        ASSERT_TRUE(WaitForCount("3 frames imported into clip f on reel 1", 20)) << Log();
        PressItem(1210, 32, "[Return]");

        // The keypad under the Effects page's pen rate: drawn, then used.
        PressItem(330, 892, "[Effects]");
        PressItem(160, 832, "[Pen rate");
        Settle();
        ExpectKeypadDrawn();
        ExpectPageIs("keypad_effects");
        Keypad("6");
        PressItem(160, 832, "[Pen rate 6]");
        PressAt(Left + 760, 600); // ends the entry (an empty place of the page)

        // Colour: Select picks the clip and a destination after it; the gain typed on the keypad
        // (drawn first); Process.
        PressItem(160, 512, "[Colour]");
        PressItem(80, 922, "[Select]");
        PressAt(ReelMiddle, 265);
        PressAt(ReelMiddle + 510, 265);
        Settle();
        PressItem(120, 822, "[Gain 100.0]");
        Settle();
        ExpectKeypadDrawn();
        ExpectPageIs("keypad_colour");
        Keypad("130");
        Settle();
        PressAt(Left + 230, 922);
        ASSERT_TRUE(WaitForCount("3 frames processed into clip f_cc on reel 1", 30)) << Log();
        PressItem(1210, 32, "ColourEnd");
        PressItem(1210, 32, "[Return]");

        // Play: the PAL rate, Loop not lit.
        PressItem(200, 892, "[Play]");
        Settle();
        ExpectPageIs("play");
        PressItem(1210, 32, "EndPlay");

        // Mix: the imported clip and the corrected one after it (reel 1 is centred on the corrected
        // clip's first frame, the frames of the imported one lie left of it) onto reel 2.
        PressItem(330, 892, "[Effects]");
        PressItem(160, 712, "[Mix]");
        PressItem(80, 922, "[Select]");
        ASSERT_TRUE(Drawn(ReelMiddle - 230, 230, 80, 70)) << "the imported clip on reel 1";
        PressAt(ReelMiddle - 200, 265);
        PressAt(ReelMiddle + 20, 265);
        PressAt(ReelMiddle, 165);
        ASSERT_TRUE(WaitForCount("3 frames processed into clip f_mix on reel 2", 30)) << Log();
        PressItem(1210, 32, "MixEnd");
        PressItem(1210, 32, "[Return]");

        // Export the mix from reel 2 as TIFF files in the outside folder.
        PressItem(200, 792, "[Images]");
        PressItem(320, 466, "[Clip]");
        PressAt(Left + 320, 792);
        PressAt(ReelMiddle, 260);
        ASSERT_TRUE(WaitForCount("[Export]", 10)) << Log();
        TypeName((outside / "day").string());
        ASSERT_TRUE(WaitForCount(" exported", 20)) << Log();
        for (int i = 1; i <= 3; ++i)
            EXPECT_TRUE(fs::exists(outside / ("day.000" + std::to_string(i) + ".tif"))) << i;
        PressItem(1210, 32, "[Return]");

        // Frames pushed from outside with framepush: the default library takes the clip in and
        // it is loaded onto reel 3.
        for (int i = 1; i <= 2; ++i)
            Shell("/usr/bin/convert -size 720x576 xc:'rgb(" + std::to_string(80 * i) +
                  ",90,40)' -depth 8 " + (outside / ("p." + std::to_string(i) + ".sgi")).string());
        std::string line = "cd " + outside.path().string() + " && env";
        for (const std::string& e : env)
            line += " '" + e + "'";
        int status = 0;
        Shell(line + " " + (testsupport::BinDir() / "framepush").string() + " pushed p.%d.sgi 1 2",
              &status);
        ASSERT_EQ(status, 0);
        PressItem(330, 842, "[Clip library]");
        PressItem(100, 930, "ClipMgt : library Default");
        PressItem(290, 562, "ClipMgt : list mode");
        PressItem(100, 792, "[Load from library]");
        PressAtLogged(ReelMiddle, 296, "load onto reel 3");
        PressItem(290, 930, "[Select all]");
        PressItem(100, 746, "loaded onto reel 3");

        // The desktop saved by name, then Exit.
        PressItem(100, 838, "[Save desktop]");
        TypeName("day1");
        ASSERT_TRUE(WaitForCount("Desktop day1 successfully saved.", 10)) << Log();
        PressItem(1210, 32, "page left");
        Exit(z);
    }
    fs::remove(home / ".log");
    {
        ZinthProcess z({"-m"}, env);
        ASSERT_TRUE(StartedUp()) << z.out() << z.err();
        Settle();
        ExpectPageIs("main_after_restart");
        // The saved desktop names the clips: the imported one, the corrected one and the mix
        // (the corrected "f_cc" and the mix "f_mix" beside the imported "f"), and the one pushed
        // from outside.
        const fs::path file = home / "clips/framestore.vol/Main/.desktop";
        ASSERT_TRUE(fs::exists(file));
        const std::string desktop = testsupport::ReadFile(file);
        EXPECT_NE(desktop.find("f_cc"), std::string::npos);
        EXPECT_NE(desktop.find("f_mix"), std::string::npos);
        EXPECT_NE(desktop.find("pushed"), std::string::npos);
        Exit(z);
    }
}

} // namespace
