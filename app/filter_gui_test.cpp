// The Filter pages in the running program, driven with XTest as an operator would: a sequence
// of five frames is imported onto reel 1, the Filter page opens from the Effects page, Select
// picks the clip and a destination on the empty reel below, stage 1 becomes a 5 x 5 box and
// stage 2 a Sobel edge finder, the result is previewed (compared with its golden picture
// testdata/filter_edit.png), the filter is saved as "edges", and Process makes a new clip of the
// five frames. The saved file holds both stages and reads back into the same filter.
//
// The golden picture is this test's own capture, made with ZINTH_WRITE_GOLDEN=1 and checked by
// eye.
#include "app/screentest.h"

#include "filter/filterfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Keypad keys: the digit buttons' centres (7 8 9 / 4 5 6 / 1 2 3 / 0 . =) and Enter.
using screentest::EnterX;
using screentest::EnterY;
using screentest::KeyX;
using screentest::KeyY;

class FilterOnScreen : public screentest::ProgramOnScreen {
protected:
    // The centre of a FilterEdit item given by its bottom left corner and size.
    void PressItem(int x, int y, int w, int h, const std::string& line) {
        PressLogged(x + w / 2, y + h / 2, line);
    }
    // 5 typed on the keypad and entered.
    void TypeFive() {
        Settle(); // the keypad is up
        ClickEach({{KeyX[1], KeyY[1]}, {EnterX, EnterY}});
    }
};

TEST_F(FilterOnScreen, BoxAndSobelPreviewedSavedAndProcessed) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportSequence(5); // clip shot on reel 1
    PressLogged(screentest::ExitX, screentest::ButtonY, "[Return]");

    PressLogged(330, 892, "[Effects]");
    ASSERT_TRUE(Drawn(330, 690, 300, 44)) << "the Filter button";
    PressLogged(480, 712, "[Filter]");
    // Select waits for its two picks before its press is logged: the clip, then the
    // destination on the empty reel below.
    Press(80, 922);
    PressLogged(640, 265, "[]\tReel");
    Press(640, 165);
    Settle(); // FilterEdit is drawn with the picked frame

    // Stage 1: a process, the box, 5 by 5, on.
    ASSERT_TRUE(Drawn(95, 208, 80, 30)) << "Process";
    PressItem(95, 208, 80, 30, "[Process]");
    PressItem(85, 172, 60, 30, "[Rect]");
    PressItem(385, 172, 105, 30, "[Width 1]");
    TypeFive();
    PressItem(495, 172, 115, 30, "[Height 1]");
    TypeFive();
    PressItem(455, 244, 80, 30, "[Enable]");
    // Stage 2: Sobel, on.
    PressItem(55, 244, 40, 30, "[2]");
    PressItem(95, 208, 80, 30, "[Process]");
    PressItem(225, 172, 65, 30, "[Sobel]");
    PressItem(455, 244, 80, 30, "[Enable]");
    // The result.
    PressItem(585, 136, 80, 30, "[Result]");
    Settle();
    ExpectPage("app", "filter_edit.png");

    // Saved as "edges", confirmed.
    const fs::path file = home / "filter" / "edges.filter";
    PressItem(255, 100, 240, 30, "SaveFilter");
    Settle(); // the file list is up
    TypeName("edges");
    Press(screentest::ConfirmX, screentest::ButtonY); // taken once the question is asked
    for (int i = 0; i < 1000 && !fs::exists(file); i++)
        screentest::Pause(10);
    Settle();
    ASSERT_TRUE(fs::exists(file)) << Log();
    FilterRecord saved;
    FilterRecordDefaults(&saved);
    float effect = 0;
    ASSERT_EQ(1, FilterReadFile(file.c_str(), &saved, &effect, 1));
    EXPECT_STREQ(saved.name, "edges");
    EXPECT_EQ(effect, 100);
    EXPECT_EQ(saved.stages[0].ProcessInfo.Process, FILTER_PROC_RECT);
    EXPECT_EQ(saved.stages[0].ProcessInfo.RectWidth, 5);
    EXPECT_EQ(saved.stages[0].ProcessInfo.RectHeight, 5);
    EXPECT_EQ(saved.stages[1].ProcessInfo.Process, FILTER_PROC_SOBEL);
    EXPECT_EQ(saved.stages[1].MatrixInfo.Enable, 1);
    EXPECT_TRUE(fs::exists(file.string() + ".p")) << "the library picture";

    // Process from the first frame: five new frames.
    PressItem(10, 62, 36, 30, "[|<]");
    PressItem(420, 280, 90, 30, "[Process]");
    ASSERT_TRUE(WaitForCount("FILTER : 5 frames processed into clip shot_filter on reel 2", 30))
        << Log();
    Settle();

    // The imported frames and the five filtered ones, read back from the framestore beside
    // the program.
    ExpectHeldFrames("app", "filter_frames.txt");

    // Play opens the player on the clip made (it opened no page, the page's viewer taken over
    // by an unseen player); its Return comes back to this page.
    // (The log names a page at its first press.)
    PressItem(515, 280, 70, 30, "[Play]");
    PressLogged(screentest::ExitX, screentest::ButtonY, "[Return]\tEndPlay");
    EXPECT_EQ(Count("\tPlay\n"), 1u) << Log();
    LeaveAndExit(z, "[Return]"); // FilterEdit's Return to the Filter page, then out
}

// The Gaussian rows beside the box's width and height take values on the keypad and show them.
TEST_F(FilterOnScreen, TheGaussianRowsTakeTheirValues) {
    env.push_back(DrawnItemsEnv());
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportSequence(2);
    PressLogged(screentest::ExitX, screentest::ButtonY, "[Return]");
    PressLogged(330, 892, "[Effects]");
    PressLogged(480, 712, "[Filter]");
    Press(80, 922);
    PressLogged(640, 265, "[]\tReel");
    Press(640, 165);
    Settle();
    ASSERT_TRUE(Drawn(615, 172, 70, 30)) << "the Gaussian width";
    ASSERT_TRUE(Drawn(688, 172, 70, 30)) << "the Gaussian height";
    ASSERT_TRUE(Drawn(620, 208, 130, 30)) << "the Gaussian blur";
    PressItem(615, 172, 70, 30, "[GW 1]");
    TypeFive();
    PressItem(688, 172, 70, 30, "[GH 1]");
    Settle();
    ClickEach({{KeyX[2], KeyY[2]}, {EnterX, EnterY}}); // 3
    PressItem(620, 208, 130, 30, "[Gauss B 1]");
    Settle();
    ClickEach({{KeyX[1], KeyY[2]}, {EnterX, EnterY}}); // 2
    ASSERT_TRUE(WaitForCount("FILTER : Gaussian 5 by 3, blur 2", 10)) << Log();
    const soak::DrawnList list = Listed();
    for (const auto& [function, title] :
         {std::pair{"FilterGaussianW", "GW 5"}, std::pair{"FilterGaussianH", "GH 3"},
          std::pair{"FilterGaussianB", "Gauss B 2"}}) {
        const soak::DrawnItem* item = list.Find(function);
        ASSERT_TRUE(item) << function;
        EXPECT_EQ(item->title, title);
    }
    LeaveAndExit(z, "[Return]");
}

} // namespace
