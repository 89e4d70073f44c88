// The Processing page in the running program, driven with XTest as an operator would: the page
// opened from the Effects page, SMPTE bars at 100 % with a 1 kHz tone chosen by pressing their
// cycles, the red colour box tapped, Color frame pressed and the destination picked on the empty
// first reel: a clip of one frame of bars is made; the page is compared with
// testdata/processing_page.png (this test's own capture, made with ZINTH_WRITE_GOLDEN=1 and checked
// by eye).
#include "app/screentest.h"

#include <gtest/gtest.h>

namespace {

class ProcessingOnScreen : public screentest::ProgramOnScreen {};

TEST_F(ProcessingOnScreen, ColorFrameMakesBarsWithATone) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    PressLogged(330, 892, "[Effects]");
    ASSERT_TRUE(Drawn(330, 540, 300, 44)) << "the Processing button";
    PressLogged(480, 562, "[Processing]");
    Settle();
    ASSERT_TRUE(Drawn(170, 650, 170, 44)) << "the colour-frame mode";
    // Each press moves a cycle to its next title.
    for (const char* title :
         {"[Mono noise]", "[Colour noise]", "[SMPTE bars 75]", "[SMPTE bars 100]"})
        PressLogged(255, 672, title);
    for (const char* title : {"[60 Hz]", "[400 Hz]", "[1 kHz]"})
        PressLogged(585, 672, title);
    // A tap on the red box makes it the solid colour, shown in the Colour swatch.
    ASSERT_TRUE(Drawn(10, 600, 720, 44)) << "the colour and its boxes";
    TapLogged(550, 622, "ColorFrameBox5");
    Settle();
    ExpectPage("app", "processing_page.png");

    Press(85, 672);  // Color frame: the destination follows
    Press(640, 265); // the empty first reel
    ASSERT_TRUE(
        WaitForCount("COLOR FRAME : 1 frame processed into clip SMPTE bars 100 on reel 1", 30))
        << Log();
    Settle();

    // The bars frame the new clip holds, read back from the framestore
    // beside the program.
    ExpectHeldFrames("app", "processing_frames.txt");

    // Return to the Effects page, then the Main page, Exit and Confirm.
    PressLogged(screentest::ExitX, screentest::ButtonY, "[Return]");
    PressLogged(screentest::ExitX, screentest::ButtonY, "[Return]");
    PressLogged(screentest::ExitX, screentest::ButtonY, "[Exit]");
    Press(screentest::ConfirmX, screentest::ButtonY);
    EXPECT_EQ(z.wait(20), 0) << z.out() << z.err() << Log();
}

// Check 12-bit on the test's 8-bit framestore: the clip checked as the program widens 8-bit
// levels, nearly every pixel counted as copied; the sums stay on the message line until a press,
// and only then does the next pick ask.
TEST_F(ProcessingOnScreen, CheckTwelveBitRunsAtEightBitsAndHoldsItsSums) {
    env.push_back(DrawnItemsEnv());
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportThreePictures();
    PressLogged(330, 892, "[Effects]");
    PressLogged(480, 562, "[Processing]");
    Settle();
    ASSERT_TRUE(Drawn(490, 700, 150, 44)) << "the Check 12-bit button";
    Press(565, 722);  // its picks follow
    Press(640, 265);  // the clip
    Press(1150, 265); // the destination after it
    ASSERT_TRUE(WaitForCount("PROCESSING : 12-bit sums shown", 60)) << Log();
    EXPECT_EQ(Count("12-bit check needs"), 0u) << Log();
    std::string sums;
    ASSERT_TRUE(WaitUntil([&] {
        sums = Listed().message;
        return sums.rfind("PROCESSING : 12-bit check: ", 0) == 0;
    })) << sums;
    double neither = -1, zero = -1, copied = -1;
    ASSERT_EQ(std::sscanf(sums.c_str(),
                          "PROCESSING : 12-bit check: %lf neither, %lf zero-filled, "
                          "%lf replicated",
                          &neither, &zero, &copied),
              3)
        << sums;
    EXPECT_EQ(neither + zero + copied, 3.0 * 720 * 576) << sums;
    EXPECT_GT(copied, 0.9 * 3 * 720 * 576) << sums;
    // Held: the message stays while nothing is pressed.
    Settle();
    EXPECT_EQ(Listed().message, sums);
    Press(640, 600); // a press on the page ends the pause
    ASSERT_TRUE(WaitUntil([&] { return Listed().message != sums; }, 20)) << Log();
    EXPECT_TRUE(z.running()) << z.err();
}

} // namespace
