// The Text page in the running program, driven with XTest as an operator would: a clip is
// imported onto reel 1, the page opens from the Effects page on it with a destination, a press
// in the viewer makes a layer, "Hello", Return, "World" are typed into it, the page is compared
// with its golden capture, the setup is saved as "title1", every layer deleted and the setup
// loaded again, and the layers are processed into a new clip.
//
// The golden picture testdata/text_page.png is this test's own capture, made with
// ZINTH_WRITE_GOLDEN=1 and checked by eye.
#include "app/screentest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

class TextOnScreen : public screentest::ProgramOnScreen {
protected:
    // A file name typed with the pointer below the viewer (over the viewer, keys go to it).
    void TypeFileName(const std::string& name) {
        std::string keys = " mousemove 640 600 key";
        for (int i = 0; i < 12; ++i)
            keys += " BackSpace";
        Xdotool(keys + " type --delay 60 " + name);
        Xdotool(" key Return");
    }
};

TEST_F(TextOnScreen, TypedTitleSavedLoadedAndProcessed) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportThreePictures(); // clip shot_ on reel 1

    PressLogged(330, 892, "[Effects]");
    ASSERT_TRUE(Drawn(10, 240, 300, 44)) << "the Text button";
    PressLogged(160, 262, "[Text]");
    ASSERT_TRUE(Drawn(10, 900, 140, 44)) << "the Select button";
    PressLogged(80, 922, "[Select]");
    Press(640, 165);  // the clip
    Press(1150, 165); // the destination after it
    ASSERT_TRUE(WaitForCount("TEXT : front shot_", 20)) << Log();
    Settle();

    // A press in the viewer makes a layer there; the keys go into it.
    ASSERT_TRUE(Drawn(10, 320, 1260, 640)) << "the viewer";
    PressLogged(500, 700, "TEXT : pick at");
    ASSERT_TRUE(WaitForCount("1 layers, current empty", 10)) << Log();
    Settle();
    Xdotool(" mousemove 500 320 type --delay 80 Hello");
    Xdotool(" key Return");
    Xdotool(" type --delay 80 World");
    Settle();
    ExpectPage("app", "text_page.png");

    // Saved, every layer deleted, loaded again.
    PressLogged(480, 103, "[Save");
    Settle();
    TypeFileName("title1");
    ASSERT_TRUE(WaitForCount("TEXT : saved", 20)) << Log();
    const std::string saved = testsupport::ReadFile(home / "text" / "title1.ttg");
    EXPECT_NE(saved.find("Text \"Hello\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("Text \"World\""), std::string::npos) << saved;
    Settle();
    PressLogged(1005, 255, "[Delete all]");
    Press(screentest::ConfirmX, 27);
    ASSERT_TRUE(WaitForCount("TEXT : every layer deleted", 20)) << Log();
    Settle();
    PressLogged(165, 103, "[Load");
    Settle();
    TypeFileName("title1");
    ASSERT_TRUE(WaitForCount("title1.ttg: 1 layers", 20)) << Log();
    Settle();

    // Processed from the first frame into a new clip.
    PressLogged(38, 179, "[|<]");
    Settle();
    PressLogged(60, 293, "[Process]");
    ASSERT_TRUE(WaitForCount("TEXT : 3 frames processed into clip", 120)) << Log();
    Settle();
    PressLogged(1210, 27, "[Return]");
}

} // namespace
