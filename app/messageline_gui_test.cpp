// The message line at the foot of every page, in the running program: what a page said is drawn
// again whenever that page is drawn again, another page opens with an empty line, start-up's
// own word is gone from it once start-up is over, and a setup load or save of the 3D page does
// not leave its "Loading" or "Saving" there once it is done. Each check reads both the program's
// list of what it drew and the pixels of the line in the window.
#include "app/screentest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

using screentest::ButtonY;
using screentest::ExitX;
using screentest::Shot;
namespace fs = std::filesystem;

class MessageLineOnScreen : public screentest::ProgramOnScreen {
protected:
    void SetUp() override {
        ProgramOnScreen::SetUp();
        env.push_back(DrawnItemsEnv());
    }
    // Light pixels of text inside the message line (760 by 44 at 10, 10 on every page).
    int LinePixels(const Shot& shot) {
        if (!shot) return -1;
        constexpr int lineX = 10, lineY = 10, lineWidth = 760, lineHeight = 44;
        const int top = (screenHeight - 2) - (lineY + lineHeight - 1);
        int n = 0;
        for (int y = top + 4; y < top + lineHeight - 4; ++y)
            for (int x = lineX + 4; x < lineX + lineWidth - 4; ++x) {
                const uint8_t* p = shot->At(x, y);
                n += (p[0] + p[1] + p[2]) / 3 > 160;
            }
        return n;
    }
    // The line shows text (the list names it, and its words are drawn) once the page is idle.
    void ExpectLineSays(const std::string& text, const std::string& where) {
        Settle();
        EXPECT_EQ(Listed().message, text) << where;
        int pixels = 0;
        EXPECT_TRUE(WaitUntil([&] { return (pixels = LinePixels(Capture())) > 100; }))
            << where << ": the message line shows no words (" << pixels << " light pixels)";
    }
    // The line is empty: nothing listed, nothing drawn.
    void ExpectLineEmpty(const std::string& where) {
        Settle();
        EXPECT_EQ(Listed().message, "") << where;
        EXPECT_EQ(LinePixels(Capture()), 0) << where << ": words left on the message line";
    }
};

// Main after start-up: "Initialising." (said while the clip libraries start) is not left on the
// line, neither in the list of what the page shows nor in the window.
TEST_F(MessageLineOnScreen, MainAfterStartUpShowsNoInitialising) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_TRUE(Drawn(330, 870, 300, 44)) << "the Effects button";
    ExpectLineEmpty("Main after start-up");
    ExitFromMain(z);
}

// Another page opens with an empty line: the Batch page's entry words are not on the Effects page
// after Return, nor on Main, nor on a page opened from Main. (The page drawn again keeps them: the
// VTR page's words after board 2's live window closes over it.)
TEST_F(MessageLineOnScreen, AnotherPageOpensWithAnEmptyLine) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    PressLogged(330, 892, "[Effects]");
    ASSERT_TRUE(Drawn(330, 140, 300, 44)) << "the Batch button";
    PressLogged(480, 162, "[Batch]");
    Press(100, 105); // the destination: the start of the first (empty) reel
    const std::string entered = "BATCH : page entered, destination reel 1";
    ASSERT_TRUE(WaitForCount(entered, 20)) << Log();
    ExpectLineSays(entered, "the Batch page");

    PressLogged(ExitX, ButtonY, "[Return]");
    ASSERT_TRUE(WaitForCount("BatchEnd", 10)) << Log();
    ASSERT_TRUE(Drawn(330, 140, 300, 44)) << "the Effects page again";
    ExpectLineEmpty("the Effects page after Return");

    PressLogged(ExitX, ButtonY, "[Return]");
    ASSERT_TRUE(Drawn(330, 870, 300, 44)) << "Main again";
    ExpectLineEmpty("Main after Return");

    PressLogged(60, 892, "[Menus]");
    ASSERT_TRUE(WaitUntil([&] { return Listed().page == "Menus"; })) << Listed().page;
    ExpectLineEmpty("the Menus page opened from Main");
    PressLogged(ExitX, ButtonY, "[Return]");
    ASSERT_TRUE(Drawn(330, 870, 300, 44)) << "Main again";
    ExitFromMain(z);
}

// A setup of the 3D page saved under a typed name and loaded again from the browser: once each
// is done the line no longer says "3D : Saving ..." or "3D : Loading ..." (the load left the
// browser's line saying it still loaded).
TEST_F(MessageLineOnScreen, A3DSetupSavedAndLoadedLeavesNoWordOfItGoingOn) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    PressLogged(330, 892, "[Effects]");
    ASSERT_TRUE(Drawn(330, 240, 300, 44)) << "no 3D button on the Effects page";
    PressLogged(480, 262, "[3D]");
    Settle();
    ASSERT_TRUE(Drawn(10, 272, 100, 40)) << "the 3D page is not drawn";
    PressLogged(945, 108, "[Setups]");
    Settle();
    ASSERT_TRUE(Drawn(10, 235, 370, 40)) << "no Save row";
    PressLogged(195, 255, "ActionSave");
    Settle();
    TypeName("lineset");
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(home / "action/lineset.action"); }, 10)) << Log();
    ExpectLineEmpty("after the save");

    PressLogged(195, 300, "ActionLoad");
    Settle();
    ASSERT_TRUE(Drawn(10, 775, 240, 40)) << "no file in the browser";
    PressLogged(130, 795, "[lineset]");
    ExpectLineEmpty("the browser after the load");
    PressLogged(ExitX, ButtonY, "[Return]"); // the browser
    PressLogged(1210, 32, "[Back]");
    ExpectLineEmpty("the 3D page after the load");
    PressLogged(ExitX, ButtonY, "[Return]");
    PressLogged(ExitX, ButtonY, "[Return]");
    ExitFromMain(z);
}

} // namespace
