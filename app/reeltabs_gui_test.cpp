// A reel's number tab while a page waits for a pick, in the running program, pressed as an
// operator's mouse presses it: an instant click (button down and up in one go, the press and its
// release both queued before the program next reads the pointer) and a click held 100 ms. On
// each of the picks an operator meets first (the Images page's destination of an import, Save to
// library's clip, the Colour and Keyer pages' Select) the tab steps the reels the page shows,
// the message line asks again for what the pick waits for, and the next quick click picks on the
// reel reached. Between the picks, quick clicks on the pages' own buttons act too.
//
// The golden pictures testdata/reeltabs_*.png are this test's own captures of the whole window
// just after a step, made with ZINTH_WRITE_GOLDEN=1 and checked by eye.
#include "app/screentest.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace screentest;

// Every reel item starts at x 10: its number tab is the first 44 pixels. The tab's lower half
// shows the reels after, its upper half those before.
constexpr int NumberTabX = 32;

class ProgramReelTabsOnScreen : public ProgramOnScreen {
protected:
    enum class Click { Instant, Held100ms };
    std::string Move(int x, int y) const {
        return " mousemove " + std::to_string(x) + " " + std::to_string(screenHeight - 1 - y);
    }
    void ClickAt(int x, int y, Click how) {
        Xdotool(Move(x, y) +
                (how == Click::Instant ? " click 1" : " mousedown 1 sleep 0.1 mouseup 1"));
    }
    // A click on a page's button, logged as the press of that button.
    void ClickLogged(int x, int y, const std::string& line) {
        const size_t before = Count(line);
        ClickAt(x, y, Click::Instant);
        ASSERT_TRUE(WaitForCount(line, 10, before + 1)) << line << " not logged:\n" << Log();
        Settle();
    }
    // A click on the button at (x, y) that starts a pick, then a click on a reel's tab at row
    // tabY while the page waits for the pick: the reels shown step, the message line asks again
    // for the pick (it waits on).
    void StepDuringPick(int x, int y, int tabY, Click how, const std::string& shown,
                        const std::string& prompt) {
        ClickAt(x, y, Click::Instant);
        ASSERT_TRUE(MessageShown(prompt)) << "the pick is not waiting";
        const size_t before = Count(shown);
        ClickAt(NumberTabX, tabY, how);
        ASSERT_TRUE(WaitForCount(shown, 10, before + 1)) << shown << "\n" << Log();
        EXPECT_TRUE(MessageShown(prompt)) << "after " << shown;
        Settle();
    }
};

TEST_F(ProgramReelTabsOnScreen, AQuickClickOnATabDuringAPickStepsTheReels) {
    env.push_back(DrawnItemsEnv());
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    WriteSequence(SequenceFrames(3));

    // Images, Import: the destination is asked for. An instant click on the top reel's tab shows
    // reels 2 to 4; the next click, on the top place, imports onto reel 2.
    ASSERT_NO_FATAL_FAILURE(ClickLogged(200, 792, "[Images]"));
    ASSERT_NO_FATAL_FAILURE(ClickLogged(320, 682, "[Sequence]"));
    ASSERT_NO_FATAL_FAILURE(StepDuringPick(110, 792, 867, Click::Instant,
                                           "REELS : reels 2 to 4 shown",
                                           "REELS : Pick the destination on a reel"));
    ExpectPage("app", "reeltabs_import.png");
    ClickAt(640, 895, Click::Instant);
    ASSERT_TRUE(WaitForCount("[Import]", 10)) << Log();
    Settle(); // the file list is up
    TypeName("shot_0001");
    ASSERT_TRUE(WaitForCount("3 frames imported into clip shot on reel 2", 20)) << Log();
    Settle();
    ASSERT_NO_FATAL_FAILURE(ClickLogged(ExitX, ButtonY, "[Return]"));

    // Clip library, Save to library: the clip is asked for. A held click on the upper half of
    // the top reel's tab shows reels 1 to 6 again; a click on reel 2 (the second place) picks
    // its clip, saved under the name the entry offers.
    ASSERT_NO_FATAL_FAILURE(ClickLogged(330, 842, "[Clip library]"));
    ASSERT_NO_FATAL_FAILURE(StepDuringPick(100, 884, 448, Click::Held100ms,
                                           "REELS : reels 1 to 6 shown",
                                           "CLIP LIBRARY : Pick the clip to save"));
    ClickAt(640, 364, Click::Instant);
    ASSERT_TRUE(WaitForCount("naming Clip shot", 10)) << Log();
    Settle();
    Xdotool(" key Return"); // the name the entry offers
    ASSERT_TRUE(WaitForCount("Clip shot successfully saved.", 10)) << Log();
    Settle();
    ASSERT_NO_FATAL_FAILURE(ClickLogged(ExitX, ButtonY, "page left"));

    // Colour, Select: the front clip is asked for. An instant click on the top reel's tab shows
    // reels 2 and 3; the clip on reel 2, now in the top place, and the place after it are
    // picked with two more instant clicks, and the viewer shows the clip.
    ASSERT_NO_FATAL_FAILURE(ClickLogged(330, 892, "[Effects]"));
    ASSERT_NO_FATAL_FAILURE(ClickLogged(160, 512, "[Colour]"));
    ASSERT_NO_FATAL_FAILURE(StepDuringPick(80, 922, 242, Click::Instant,
                                           "REELS : reels 2 to 3 shown",
                                           "REELS : Pick the front clip on a reel"));
    ExpectPage("app", "reeltabs_colour.png");
    ClickAt(640, 265, Click::Instant);
    ASSERT_TRUE(MessageShown("REELS : Pick the destination on a reel")) << Log();
    ClickAt(1150, 265, Click::Instant);
    Settle();
    ASSERT_NO_FATAL_FAILURE(ClickLogged(530, 922, "[View]"));
    EXPECT_TRUE(DrawnSoon(300, 400, 600, 300)) << "the viewer shows no picture";
    ASSERT_NO_FATAL_FAILURE(ClickLogged(ExitX, ButtonY, "[Controls]"));
    ASSERT_NO_FATAL_FAILURE(ClickLogged(ExitX, ButtonY, "[Return]"));

    // Keyer, Select: a held click on the upper half of the top reel's tab shows reels 1 and 2.
    ASSERT_NO_FATAL_FAILURE(ClickLogged(160, 412, "[Keyer]"));
    ASSERT_NO_FATAL_FAILURE(StepDuringPick(65, 922, 232, Click::Held100ms,
                                           "REELS : reels 1 to 2 shown",
                                           "REELS : Pick the front clip on a reel"));
    // Return ends the pick and leaves the page.
    ClickAt(ExitX, ButtonY, Click::Instant);
    Settle();
    PressLogged(ExitX, ButtonY, "[Return]");
    ExitFromMain(z);
}

} // namespace
