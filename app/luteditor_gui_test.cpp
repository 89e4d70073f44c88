// The LUT editor in the running program, driven with XTest as an operator would: on the Images
// page its button is there only while the Cineon type is chosen for import; the editor opens,
// previews a 10-bit log scan picked from the image directory, and its page (the three curves and
// the preview) is compared with its golden picture; white is typed on the keypad, and Apply
// writes the LUT file whose tables are the conversion's with that white, and makes it the Images
// page's input LUT; then Sample white with a Control-drag box over the scan's bright patch takes
// that patch's code for white, the box drawn while it is traced and gone once the pen lifts.
//
// The golden picture testdata/luteditor_page.png is this test's own capture, made with
// ZINTH_WRITE_GOLDEN=1 and checked by eye.
#include "app/screentest.h"

#include "colour/luteditor.h"
#include "colour/scantest.h"
#include "imageio/imageio.h"
#include "imageio/imlut.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int LutW = 720, LutH = 576;
using screentest::KeyX;
using screentest::KeyY;
using screentest::EnterX;
using screentest::EnterY;

class LutEditorOnScreen : public screentest::ProgramOnScreen {
protected:
    // A 720 x 576 scan: a ramp of codes 0 to 1023 across the left half; on the right a patch at
    // code 95 (the lower half) and one at 685 (the upper half), red, green and blue alike.
    void MakeScan(const fs::path& file) {
        ASSERT_EQ(
            WriteScan(file.c_str(), LutW, LutH,
                      [](int x, int y, int) {
                          return x < LutW / 2 ? x * 1023 / (LutW / 2 - 1) : y < LutH / 2 ? 95 : 685;
                      }),
            0);
    }
};

TEST_F(LutEditorOnScreen, OpensForCineonImportsPreviewsAppliesTheTypedWhiteAndSamplesWhite) {
    fs::create_directories(home / "images");
    MakeScan(home / "images/scan.cin");
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();

    PressLogged(200, 792, "[Images]");
    Settle();
    EXPECT_FALSE(Drawn(Capture(), 850, 338, 200, 40)) << "no LUT editor button for SGI files";
    PressLogged(215, 736, "[Cineon]");
    Settle();
    ASSERT_TRUE(Drawn(850, 338, 200, 40)) << "the LUT editor button for Cineon imports";
    PressLogged(950, 358, "[LUT editor]");
    Settle();

    // The scan picked from the image directory (File, its name typed).
    PressLogged(155, 310, "LutEditorFile");
    Settle(); // the file list is up
    TypeName("scan");
    Settle();
    ASSERT_TRUE(Drawn(440, 440, 450, 380)) << "the preview";
    ExpectPage("app", "luteditor_page.png");

    // White typed on the keypad: 600 (the channels are linked).
    PressLogged(108, 872, "[White 685]");
    Settle(); // the keypad is up
    ClickEach({{KeyX[2], KeyY[1]}, {KeyX[0], KeyY[3]}, {KeyX[0], KeyY[3]}, {EnterX, EnterY}});
    PressLogged(108, 872, "[White 600]");
    Xdotool(Move(EnterX, EnterY) + " click 1");
    Settle();

    // Apply: the file written in the LUT directory, then in force on the Images page.
    PressLogged(1055, 360, "LutEditorApply");
    Settle(); // the file list is up
    TypeName("film");
    ASSERT_TRUE(WaitForCount("film applied", 10)) << Log();
    Settle();
    fs::path lut;
    for (const auto& e : fs::recursive_directory_iterator(home.path()))
        if (e.path().filename() == "film.lut") lut = e.path();
    ASSERT_FALSE(lut.empty()) << Log();
    IMLutSet* set = nullptr;
    int lines = 0;
    ASSERT_EQ(IMLutGet(lut.c_str(), &set, &lines), IMLUT_OK);
    ASSERT_EQ(set->entries, LUT_EDITOR_ENTRIES);
    uint16_t want[LUT_EDITOR_ENTRIES];
    LutEditorChannel white600;
    white600.white = 600;
    LutEditorBuildTable(white600, 255, want);
    for (int k = 0; k < 3; k++)
        for (int c = 0; c < LUT_EDITOR_ENTRIES; c++)
            ASSERT_EQ(set->tables[k][c], want[c]) << k << " " << c;
    IMLutFree(&set);

    // Sample white, then a box drawn with Control held inside the bright patch (the preview's
    // picture is 450 x 360 from (440, 450), the patch its upper right quarter): white becomes
    // the patch's code on the row.
    ASSERT_TRUE(Drawn(760, 390, 140, 40)) << "the Sample white row";
    PressLogged(830, 410, "[Sample white]");
    // The box is drawn as it is traced: its left side crosses the patch while the pen is down.
    Xdotool(" keydown ctrl" + Move(700, 660) + " mousedown 1 sleep 0.2" + Move(780, 720));
    EXPECT_TRUE(WaitUntil([&] { return Drawn(696, 670, 8, 40); })) << "the box while it is traced";
    Xdotool(Move(850, 780) + " sleep 0.2 mouseup 1 sleep 0.2 keyup ctrl");
    ASSERT_TRUE(WaitForCount("Average codes red 685.0, green 685.0, blue 685.0", 10)) << Log();
    EXPECT_TRUE(WaitUntil([&] { return !Drawn(Capture(), 696, 670, 8, 40); }))
        << "the box gone once the pen lifts";
    Settle();
    PressLogged(108, 872, "[White 685]");
    Xdotool(Move(EnterX, EnterY) + " click 1");
    Settle();

    PressLogged(1210, 32, "LutEditorEnd");
    PressLogged(1210, 32, "[Return]");
    ExitFromMain(z);
}

} // namespace
