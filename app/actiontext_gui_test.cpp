// The 3D page's solid text in the running program, driven with XTest: on the geometry page's
// text rows a font is chosen in the font library, "Hello" typed, a depth given and the bevel
// curve's middle key dragged up in its editor; Create adds the letters to the scene (against a
// golden picture). The settings saved as a 3D text file, the page reset and the file loaded
// back make the same solids again (their counts in the log).
//
// The golden picture testdata/action_text_*.png is this test's own capture, made with
// ZINTH_WRITE_GOLDEN=1 and checked by eye.
#include "app/actionscreen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace actiontextscreen {

using screentest::ButtonY;
using screentest::ExitX;
namespace fs = std::filesystem;

constexpr int Column(int i) {
    return 70 + 125 * i;
}
constexpr int Row280 = 300, Row235 = 255, Row100 = 120;
// The bevel editor's box on the text rows, and where its world (frames -25..125, values -7..7)
// lands in it.
constexpr int BevelLeft = 765, BevelBottom = 60, BevelWidth = 505, BevelHeight = 260;
constexpr int BevelX(float frame) {
    return BevelLeft + int((frame + 25) / 150 * BevelWidth + 0.5f);
}
constexpr int BevelY(float value) {
    return BevelBottom + int((value + 7) / 14 * BevelHeight + 0.5f);
}

class ActionTextOnScreen : public actionscreen::ActionPageOnScreen {
protected:
    // From the 3D page: Nodes, Geometry, then its text rows.
    void OpenTextRows() {
        ASSERT_TRUE(Drawn(760, 88, 120, 40)) << "no Nodes button";
        PressLogged(820, 108, "[Nodes]");
        Settle();
        ASSERT_TRUE(Drawn(760, 280, 120, 40)) << "no Geometry button";
        PressLogged(Column(6), Row280, "[Geometry]");
        Settle();
        ASSERT_TRUE(Drawn(10, 100, 120, 40)) << "no 3D text button";
        PressLogged(Column(0), Row100, "[3D text]");
        Settle();
        ASSERT_TRUE(Drawn(BevelLeft, BevelBottom, BevelWidth, BevelHeight)) << "no bevel editor";
    }
    void Back(int times = 1) {
        for (int i = 0; i < times; ++i) {
            PressLogged(ExitX, ButtonY, "[Back]");
            Settle();
        }
    }
    // The last "text created" line of the log.
    std::string LastMade() {
        const std::string log = Log();
        const size_t at = log.rfind("text created");
        return at == std::string::npos ? "" : log.substr(at, log.find('\n', at) - at);
    }
};

TEST_F(ActionTextOnScreen, HelloExtrudedAndBevelledIsCreatedAndMadeAgainFromItsFile) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(OpenOnPictures(2));
    ASSERT_NO_FATAL_FAILURE(OpenTextRows());

    // The font, by its name typed in the font library's browser.
    ASSERT_TRUE(Drawn(510, 235, 245, 40)) << "no Font row";
    PressLogged(632, Row235, "ActionTextLoadFont");
    Settle();
    TypeName("Times-Roman");
    Settle();
    ASSERT_TRUE(Drawn(10, 280, 495, 40)) << "no Text row";

    // The string, typed into its row.
    PressLogged(257, Row280, "ActionTextSetString");
    Settle();
    Xdotool(" type --delay 4 Hello");
    Xdotool(" key Return");
    Settle();
    TypeValue(Column(3), Row235, "[Depth 0]", "40");
    Settle();

    // The bevel curve's middle key dragged up to about 3 % of the text height.
    Xdotool(Move(BevelX(50), BevelY(0)) + " mousedown 1");
    session.AwaitPointerReads(10);
    for (float v : {1.0f, 2.0f, 3.0f}) {
        Xdotool(Move(BevelX(50), BevelY(v)));
        session.AwaitPointerReads(4);
    }
    Xdotool(" mouseup 1");
    Settle();

    ASSERT_TRUE(Drawn(510, 280, 120, 40)) << "no Create button";
    PressLogged(Column(4), Row280, "[Create]");
    ASSERT_TRUE(WaitUntil([&] { return !LastMade().empty(); }, 20)) << Log();
    Settle();
    const std::string made = LastMade();
    EXPECT_EQ(made.find("text created 0 "), std::string::npos) << made;
    ExpectPage("app", "action_text_created.png");
    Back(3);

    // Saved as a 3D text file, the page reset, loaded back and created again: the same solids.
    PressLogged(945, 108, "[Setups]");
    Settle();
    PressLogged(Column(6), Row280, "[3D text]");
    PressLogged(195, 255, "ActionSave");
    Settle();
    TypeName("hello");
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(home / "action/hello.atext"); }, 10)) << Log();
    Settle();
    Back();
    // The depth rubbed out, so that only the file can bring the solids back.
    ASSERT_NO_FATAL_FAILURE(OpenTextRows());
    TypeValue(Column(3), Row235, "[Depth 40]", "0");
    Back(3);
    PressLogged(695, 108, "[Defaults]");
    PressLogged(screentest::ConfirmX, ButtonY, "[Confirm]");
    Settle();
    PressLogged(945, 108, "[Setups]");
    Settle();
    PressLogged(Column(6), Row280, "[3D text]");
    PressLogged(195, 300, "ActionLoad");
    Settle();
    TypeName("hello");
    // The file names its font, which the load brings back too.
    ASSERT_TRUE(WaitUntil([&] { return Count("Loading font") >= 2; }, 10)) << Log();
    Settle();
    Back();
    ASSERT_NO_FATAL_FAILURE(OpenTextRows());
    PressLogged(Column(4), Row280, "[Create]");
    ASSERT_TRUE(WaitUntil([&] { return Count("text created") >= 2; }, 20)) << Log();
    EXPECT_EQ(LastMade(), made);
    BackToMainAndExit(z, 3);
}

} // namespace actiontextscreen
