// The Menus page's Remove on the menu set the program started from: the set is picked, the
// removal is refused with its message on the page (a Confirm pressed after it removes nothing),
// the set's files are all still there, and the program exits and starts again from them.
//
// The golden picture testdata/menuremove_refused.png is this test's own capture, made with
// ZINTH_WRITE_GOLDEN=1 and checked by eye.
#include "app/screentest.h"

namespace {

using namespace screentest;

class MenuRemoveOnScreen : public ProgramOnScreen {};

TEST_F(MenuRemoveOnScreen, TheStartedSetIsRefusedAndTheNextStartStarts) {
    std::vector<fs::path> set;
    for (const auto& e : fs::directory_iterator(home / "menu"))
        if (e.path().stem() == "default") set.push_back(e.path());
    ASSERT_GT(set.size(), 1u) << "the shipped set has include files";
    {
        ZinthProcess z({"-m"}, env);
        ASSERT_TRUE(StartedUp()) << z.out() << z.err();
        PressLogged(70, 892, "[Menus]");
        ASSERT_TRUE(Drawn(10, 800, 500, 44)) << "Remove is not drawn";
        PressLogged(260, 822, "[Remove menu set");
        // The only saved set of the shipped menu directory, first in the list of files (the
        // directory's two folders are in their own column).
        ASSERT_TRUE(Drawn(10, 860, 400, 36)) << "the set is not listed";
        PressLogged(210, 878,
                    "MENU : Menu set default is needed to start the program: not removed");
        Press(ConfirmX, ButtonY);
        Settle();
        // The message under the list (the home's path, the test's own, is a few letters of it).
        ExpectPage("app", "menuremove_refused.png");
        for (const fs::path& f : set)
            EXPECT_TRUE(fs::exists(f)) << f << " was removed";
        PressLogged(ExitX, ButtonY, "[Return]"); // to the Menus page
        PressLogged(ExitX, ButtonY, "[Return]"); // to the Main page
        ExitFromMain(z);
    }
    fs::remove(home / ".log");
    ZinthProcess again({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << again.out() << again.err();
    ExitFromMain(again);
}

} // namespace
