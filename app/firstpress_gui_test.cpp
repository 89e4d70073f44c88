// The first press on a page just opened, made once as an operator makes it (the pointer moved
// onto the item, the button down and up with no wait on the program), as soon as the press that
// opened the page was taken, while the page is still being drawn: it acts as any later press
// does. The other screen tests repeat a press the program did not log; here nothing is repeated.
// Import and Export on the Images page (each asks for its pick on the reels, which logs it), and
// Loop held a second on the Play page, on both screen sizes.
#include "app/painttest_gui.h"

#include <gtest/gtest.h>

namespace {

class FirstPressOnScreen : public painttest::PaintOnScreen,
                           public testing::WithParamInterface<const char*> {
protected:
    FirstPressOnScreen() : PaintOnScreen(GetParam()) {}
    // The pointer moved onto (x, y) in steps, then the button held for the time given: the
    // press's own length, not a wait.
    void Click(int x, int y, double holdSeconds = 0.1) {
        std::string path = " mousemove " + std::to_string(x - 40) + " " +
                           std::to_string(screenHeight - 1 - y + 10);
        for (int i = 0; i < 10; ++i)
            path += " mousemove_relative -- 4 -1";
        Xdotool(path + " mousedown 1 sleep " + std::to_string(holdSeconds) + " mouseup 1");
    }
    // A click that opens a page, then the first press on it at once.
    void OpenThenPress(int openX, int openY, const std::string& opened, int x, int y,
                       double hold = 0.1) {
        const size_t before = Count(opened);
        Click(left + openX, openY);
        ASSERT_TRUE(WaitForCount(opened, 10, before + 1)) << Log();
        Click(left + x, y, hold);
    }
};

TEST_P(FirstPressOnScreen, ImportExportAndAHeldLoopTakeTheirFirstPress) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    PushClipOntoReel(5);
    for (auto [x, line] : {std::pair{110, "[Import]"}, {320, "[Export]"}}) {
        const size_t before = Count(line);
        ASSERT_NO_FATAL_FAILURE(OpenThenPress(200, 792, "[Images]", x, 792));
        // The press waits for its pick on the reels (the clip to export, or the reel to import
        // onto): one press there, not repeated, ends it and logs the first.
        Settle();
        Press(reel, 895);
        EXPECT_TRUE(WaitForCount(line, 10, before + 1)) << line << " lost:\n" << Log();
        Settle();
        PressLogged(left + 1210, 32, "[Return]"); // the file list
        PressLogged(left + 1210, 32, "[Return]"); // the Images page
    }
    const size_t loops = Count("[Loop]");
    ASSERT_NO_FATAL_FAILURE(OpenThenPress(200, 892, "[Play]", 930, 252, 1.0));
    EXPECT_TRUE(WaitForCount("[Loop]", 10, loops + 1)) << "the held Loop lost:\n" << Log();
    Settle();
    PressLogged(left + 1210, 32, "EndPlay");
}

INSTANTIATE_TEST_SUITE_P(Screens, FirstPressOnScreen, testing::Values("1280x1024", "1920x1200"));

} // namespace
