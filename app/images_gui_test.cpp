// The Images page in the running program, driven with XTest as an operator would: a number of
// the page pressed while Import waits for its reel opens its own entry (lit) and the pick goes
// on; back on the page the number takes a typed value within its range. The modes and the
// format chosen on the page are there again after a restart.
#include "app/screentest.h"

#include <gtest/gtest.h>

namespace {

using namespace screentest;

class ImagesOnScreen : public screentest::ProgramOnScreen {};

TEST_F(ImagesOnScreen, ANumberPressedWhileImportWaitsForItsReelOpensItsOwnEntry) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    PressLogged(200, 792, "[Images]");
    Settle();
    ASSERT_TRUE(Drawn(10, 770, 200, 44)) << "Import";
    ASSERT_TRUE(Drawn(430, 500, 200, 44)) << "Stop";
    const std::string stop = "200x40+430+481"; // the Stop item, origin top left
    // Import asks for its reel and waits for the pick; Stop pressed meanwhile is lit for its
    // entry.
    Press(110, 792);
    const screentest::Shot waiting = Capture();
    Press(530, 520);
    ASSERT_TRUE(WaitUntil([&] { return Count("[Stop 1]\tSequenceStop") > 0 || !z.running(); }))
        << Log();
    ASSERT_TRUE(z.running()) << z.err();
    EXPECT_TRUE(ShownSince(waiting, stop)) << "Stop is not lit for its entry";
    // The pick still waits: reel 1 is the destination and the file browser comes up.
    PressLogged(640, 900, "[Import]");
    PressLogged(screentest::ExitX, screentest::ButtonY, "[Return]");
    // A value far past the range is held to it.
    PressLogged(530, 520, "[Stop 1]\tSequenceStop");
    Settle();
    Xdotool(" type --delay 4 123456789");
    Xdotool(" key Return");
    Settle();
    PressLogged(530, 520, "[Stop 9999999]\tSequenceStop");
    EXPECT_TRUE(z.running()) << z.err();
}

// Sequence import, whole-clip export and TIFF chosen, then the program left and started again:
// the page comes back with the three lit, as the operator left it.
TEST_F(ImagesOnScreen, TheModesAndTheFormatChosenComeBackAfterARestart) {
    {
        ZinthProcess z({"-m"}, env);
        ASSERT_TRUE(StartedUp()) << z.out() << z.err();
        PressLogged(200, 792, "[Images]");
        for (auto [x, y] : {std::pair{220, 662}, std::pair{220, 446}, std::pair{990, 716}})
            ASSERT_TRUE(Drawn(x, y, 130, 40)) << x << "," << y;
        PressLogged(320, 682, "[Sequence]");
        PressLogged(320, 466, "[Clip]");
        PressLogged(1055, 736, "[TIFF]");
        PressLogged(ExitX, ButtonY, "[Return]");
        ExitFromMain(z);
    }
    fs::remove(home / ".log"); // the first run's lines must not answer for the second
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    PressLogged(200, 792, "[Images]");
    Settle();
    ExpectPage("app", "images_modes_restarted.png");
    PressLogged(ExitX, ButtonY, "[Return]");
    ExitFromMain(z);
}

// Export pressed a second time while its pick waits for the clip gives the pick up: the page is
// as it was before the first press, with no file list up and no clip looked for.
TEST_F(ImagesOnScreen, ExportPressedAgainWhileItsPickWaitsGivesThePickUp) {
    env.push_back(DrawnItemsEnv());
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportSequence(2);
    Settle();
    const screentest::Shot before = Capture();
    ASSERT_TRUE(Drawn(220, 770, 200, 44)) << "Export";
    Press(320, 792);
    ASSERT_TRUE(MessageShown("IMAGE : Pick the clip to export"));
    Press(320, 792);
    ASSERT_TRUE(WaitUntil([&] { return Listed().message != "IMAGE : Pick the clip to export"; }))
        << "the pick's prompt stays";
    Settle();
    EXPECT_EQ(Count("Clip not found"), 0u) << Log();
    EXPECT_EQ(Count("[Export]"), 0u) << "the file list came up: " << Log();
    EXPECT_FALSE(Differ(before, Capture(), "1260x600+10+100")) << "the page changed";
    // The next Export picks as the first did.
    Press(320, 792);
    ASSERT_TRUE(MessageShown("IMAGE : Pick the clip to export"));
    PressLogged(640, 895, "[Export]");
    PressLogged(ExitX, ButtonY, "[Return]");
}

} // namespace
