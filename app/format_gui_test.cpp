// The Format page in the running program, driven with XTest as an operator would: eight frames
// imported onto reel 1, the page opened from the Effects page (its picture compared with
// testdata/format_page.png, this test's own capture made with ZINTH_WRITE_GOLDEN=1 and checked
// by eye), Film expand pressed, the clip and the empty reel below picked: a clip of ten frames
// is made; a press on nothing ends the picking.
#include "app/screentest.h"

#include <gtest/gtest.h>

namespace {

class FormatOnScreen : public screentest::ProgramOnScreen {};

TEST_F(FormatOnScreen, FilmExpandMakesFiveFramesOfFour) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportSequence(8); // clip shot on reel 1
    PressLogged(screentest::ExitX, screentest::ButtonY, "[Return]");

    PressLogged(330, 892, "[Effects]");
    ASSERT_TRUE(Drawn(330, 590, 300, 44)) << "the Format button";
    PressLogged(480, 612, "[Format]");
    Settle();
    ExpectPage("app", "format_page.png");

    ASSERT_TRUE(Drawn(350, 750, 150, 44)) << "Film expand";
    Press(425, 772);                   // Film expand: its picks follow
    PressLogged(640, 265, "[]\tReel"); // the clip
    Press(640, 165);                   // the destination, the empty reel below
    ASSERT_TRUE(WaitForCount("FORMAT : 10 frames processed into clip shot_expand on reel 2", 30))
        << Log();
    Press(640, 600); // a press on nothing ends the picking
    Settle();

    // The eight frames and the two mixed frames of each group of four, read back from the
    // framestore beside the program.
    ExpectHeldFrames("app", "format_frames.txt");

    // Return to the Effects page, then the Main page, Exit and Confirm.
    PressLogged(screentest::ExitX, screentest::ButtonY, "[Return]");
    PressLogged(screentest::ExitX, screentest::ButtonY, "[Return]");
    PressLogged(screentest::ExitX, screentest::ButtonY, "[Exit]");
    Press(screentest::ConfirmX, screentest::ButtonY);
    EXPECT_EQ(z.wait(20), 0) << z.out() << z.err() << Log();
}

} // namespace
