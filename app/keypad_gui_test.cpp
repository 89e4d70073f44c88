// The numeric keypad in the running program, driven with XTest on a screen of its own: the Effects
// page opens from the Main page, pressing a value opens the keypad (drawn, compared with its
// golden pictures testdata/keypad_effects.png and keypad_colour.png), quick clicks (press and
// release with no hold, twenty a second) each give one digit, the calculator's keys work from the
// keypad, and Enter stores the value (its item shows it).
#include "app/screentest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using screentest::Pause;
using screentest::Shot;
namespace fs = std::filesystem;

class KeypadOnScreen : public screentest::ProgramOnScreen {
protected:
    // How many presses of the keypad's character keys the log holds (the test alternates two
    // keys, so no two lines are the same and none is folded into a repeat count).
    static int KeyPicks(const std::string& log) {
        int n = 0;
        for (size_t at = log.find("\tNumeric(0)"); at != std::string::npos;
             at = log.find("\tNumeric(0)", at + 1))
            ++n;
        return n;
    }
};

// Keypad keys: the digit buttons' centres (7 8 9 / 4 5 6 / 1 2 3 / 0 . =).
using screentest::KeyX;
using screentest::KeyY;

TEST_F(KeypadOnScreen, TwentyQuickClicksGiveTwentyDigits) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    PressLogged(330, 892, "[Effects]");
    PressLogged(160, 832, "Pen rate");
    ASSERT_TRUE(WaitForCount("PointerRate", 5));
    Settle();
    // The keypad is drawn before its keys are pressed: the keys 1 and 2, and the whole page.
    const Shot shot = Capture();
    EXPECT_TRUE(Drawn(shot, KeyX[0] - 42, KeyY[2] - 26, 84, 52)) << "key 1";
    EXPECT_TRUE(Drawn(shot, KeyX[1] - 42, KeyY[2] - 26, 84, 52)) << "key 2";
    EXPECT_TRUE(testsupport::MatchesGolden(shot, testsupport::SourceDir() /
                                                     "app/testdata/keypad_effects.png"));

    // Twenty clicks, 50 ms apart, alternating between the keys 1 and 2: no click is held, so a
    // press and its release mostly fall between two polls of the pen.
    const size_t before = Log().size();
    std::string clicks;
    for (int i = 0; i < 20; i++)
        clicks += Move(KeyX[i % 2], KeyY[2]) + " click 1 sleep 0.05";
    Xdotool(clicks);
    Settle();
    EXPECT_EQ(KeyPicks(Log().substr(before)), 20) << Log().substr(before);

    // Clear, then 2 * 3 and Enter on the keypad: the expression is evaluated and stored, as
    // the value's item shows when it is pressed again.
    PressLogged(1034, 404, "NumericClear");
    ClickEach({{KeyX[1], KeyY[2]}, {1218, 520}, {KeyX[2], KeyY[2]}, {1218, 404}});
    PressLogged(160, 832, "[Pen rate 6]");
}

// The Mix and Dissolve pages open from the Effects page; the quick mix is typed on the keypad.
TEST_F(KeypadOnScreen, TheMixAndDissolvePagesOpenFromTheEffectsPage) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    PressLogged(330, 892, "[Effects]");
    PressLogged(160, 712, "[Mix]");
    PressLogged(120, 872, "[Quick mix 50.0]");
    Settle(); // the keypad is up
    ClickEach({{KeyX[1], KeyY[2]}, {KeyX[1], KeyY[1]}, {1218, 404}});
    PressLogged(120, 872, "[Quick mix 25.0]");
    PressLogged(1210, 32, "MixEnd");
    PressLogged(160, 662, "[Dissolve]");
    PressLogged(1210, 32, "[Return]");
    EXPECT_TRUE(z.running()) << z.err();
}

// The Colour page opens from the Effects page; a tonal group is chosen and its gain typed on the
// keypad.
TEST_F(KeypadOnScreen, TheColourPageOpensFromTheEffectsPage) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    PressLogged(330, 892, "[Effects]");
    PressLogged(160, 512, "[Colour]");
    PressLogged(380, 872, "[Midtones]");
    PressLogged(120, 822, "[Gain 100.0]");
    Settle();
    ExpectPage("app", "keypad_colour.png");
    ClickEach({{KeyX[0], KeyY[2]}, {KeyX[1], KeyY[2]}, {KeyX[1], KeyY[1]}, {1218, 404}});
    PressLogged(120, 822, "[Gain 125.0]");
    PressLogged(1210, 32, "ColourEnd");
    EXPECT_TRUE(z.running()) << z.err();
}

// Neg on the keypad negates the digits typed and the keypad stays up: Enter stores the negative
// value (the keypad used to close under Neg and the digits were lost).
TEST_F(KeypadOnScreen, NegTypesANegativeValueOnTheColourPage) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    PressLogged(330, 892, "[Effects]");
    PressLogged(160, 512, "[Colour]");
    PressLogged(380, 872, "[Midtones]");
    PressLogged(310, 822, "[Offset 0.0]");
    Settle();
    ClickEach({{KeyX[1], KeyY[2]}, {KeyX[1], KeyY[1]}, {1126, 404}}); // 2 5 Neg
    Settle();
    const Shot shot = Capture();
    for (int row = 0; row < 4; ++row)
        EXPECT_TRUE(Drawn(shot, KeyX[0] - 42, KeyY[row] - 26, 84, 52)) << "the keypad closed";
    ClickEach({{1218, 404}}); // Enter
    PressLogged(310, 822, "[Offset -25.0]");
    PressLogged(1210, 32, "ColourEnd");
    EXPECT_TRUE(z.running()) << z.err();
}

// Escape on the keypad rubs out the digits typed; a second Escape closes the keypad and the
// value stays as it was.
TEST_F(KeypadOnScreen, EscapeRubsOutThenClosesTheKeypad) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    PressLogged(330, 892, "[Effects]");
    PressLogged(160, 832, "Pen rate");
    Settle();
    ASSERT_TRUE(Drawn(KeyX[0] - 42, KeyY[2] - 26, 84, 52)) << "key 1";
    ClickEach({{KeyX[1], KeyY[2]}});
    Xdotool(" key Escape");
    Settle();
    ASSERT_TRUE(Drawn(KeyX[0] - 42, KeyY[2] - 26, 84, 52)) << "the keypad is still up";
    Xdotool(" key Escape");
    Settle();
    EXPECT_FALSE(Drawn(Capture(), KeyX[0] - 42, KeyY[2] - 26, 84, 52)) << "the keypad stayed";
    PressLogged(160, 832, "[Pen rate 120]"); // as it was
    EXPECT_TRUE(z.running()) << z.err();
}

} // namespace
