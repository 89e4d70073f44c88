// The Text page in the running program, driven with XTest as an operator would: ten pictures are
// pushed into a clip with framepush and loaded onto reel 1, the page opens from the Effects page
// on it with a destination, a press in the viewer makes a layer, its size (on the keypad),
// outline and colour (from the picker) are set, "Hello", Return, "World" are typed into it, its
// position handle is dragged at frame 1 and at frame 10 (keyed there, the auto-key mode being
// on), the page is compared with its golden capture at frame 1, the setup is saved as "title1"
// (compared with its golden, its library picture written beside it), every layer deleted and the
// setup loaded again from the browser that shows its picture, the layers are processed into a
// new clip whose first and last frames, read back with fsvol, are compared with their goldens,
// and the setup is removed with its picture and companion. File names are typed with the
// pointer over the viewer: the keys go to the name.
//
// The golden pictures testdata/text_page.png, text_load.png, text_frame1.png and text_frame10.png
// and the setup text_title1.ttg (its creation date left out) are this test's own, made with
// ZINTH_WRITE_GOLDEN=1 and checked by eye.
#include "app/painttest_gui.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;

// The keypad's keys (7 8 9 / 4 5 6 / 1 2 3 / 0 . =) and its Enter.
using screentest::EnterX;
using screentest::EnterY;
using screentest::KeyX;
using screentest::KeyY;

class TextOnScreen : public painttest::PaintOnScreen {
protected:
    // The page opened from the Effects page on a clip of ten pictures with a destination, and a
    // press in the viewer that makes a layer there: the keys go into it.
    void OpenWithALayer() {
        PushClipOntoReel(10);
        PressLogged(330, 892, "[Effects]");
        ASSERT_TRUE(Drawn(10, 240, 300, 44)) << "the Text button";
        PressLogged(160, 262, "[Text]");
        ASSERT_TRUE(Drawn(10, 900, 140, 44)) << "the Select button";
        PressLogged(80, 922, "[Select]");
        Press(640, 265);  // the clip
        Press(1150, 265); // the destination after it
        ASSERT_TRUE(WaitForCount("TEXT : front shot", 20)) << Log();
        ASSERT_TRUE(WaitForCount("frame 1 of 10", 1)) << Log();
        Settle();
        ASSERT_TRUE(Drawn(10, 320, 1260, 640)) << "the viewer";
        PressLogged(500, 700, "TEXT : pick at");
        ASSERT_TRUE(WaitForCount("1 layers, current empty", 10)) << Log();
        Settle();
    }
    // A file name typed with the pointer over the viewer.
    void TypeFileName(const std::string& name) {
        std::string keys = Move(640, 600) + " key --delay 2";
        for (int i = 0; i < 12; ++i)
            keys += " BackSpace";
        Xdotool(keys + " type --delay 4 " + name);
        Xdotool(" key Return");
    }
    // The setup saved from the page's Save under the name, as the file holds it (empty when the
    // save is not logged).
    std::string SaveAs(const std::string& name) {
        const size_t before = Count("TEXT : saved");
        PressLogged(480, 103, "[Save");
        Settle();
        TypeFileName(name);
        EXPECT_TRUE(WaitForCount("TEXT : saved", 20, before + 1)) << Log();
        return testsupport::ReadFile(home / "text" / (name + ".ttg"));
    }
    // The framestore frames the page logged for the processed frames, by frame of the clip.
    std::map<int, int> ProcessedFrames() {
        std::map<int, int> stored;
        const std::string log = Log();
        const std::regex line("TEXT : processed frame ([0-9]+) stored as frame ([0-9]+)");
        for (std::sregex_iterator i(log.begin(), log.end(), line), end; i != end; ++i)
            stored[std::stoi((*i)[1])] = std::stoi((*i)[2]);
        return stored;
    }
};

TEST_F(TextOnScreen, TypedTitleKeyedSavedLoadedAndProcessed) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(OpenWithALayer());
    // What is typed next: size 80 on the keypad, outlined, filled in red from the picker.
    PressLogged(480, 293, "[Size 50]");
    Settle(); // the keypad is up
    ClickEach({{KeyX[1], KeyY[0]}, {KeyX[0], KeyY[3]}, {EnterX, EnterY}});
    PressLogged(270, 217, "[Outline]");
    PressLogged(480, 217, "TextFillColour");
    Settle(); // the picker is up
    PickRedOnThePicker();
    PressLogged(960, 322, "ColorPickerOK");
    Settle();
    Xdotool(Move(500, 320) + " type --delay 4 Hello");
    Xdotool(" key Return");
    Xdotool(" type --delay 4 World");
    Settle();

    // The position handle (the layer's axes from the press) dragged left at frame 1 and right at
    // frame 10: each drag keys the position there.
    DragShown({{500, 730}, {450, 730}, {400, 730}});
    ASSERT_TRUE(WaitForCount("TEXT : pick at", 2)) << Log();
    Settle();
    PressLogged(872, 179, "[>|]");
    Settle();
    DragShown({{400, 730}, {500, 730}, {600, 730}});
    ASSERT_TRUE(WaitForCount("TEXT : pick at", 3)) << Log();
    Settle();
    // Back at frame 1 the layer stands where it was keyed there.
    PressLogged(38, 179, "[|<]");
    Settle();
    EXPECT_TRUE(Drawn(10, 966, 1260, 48)) << "the title line over the viewer";
    ExpectPage("app", "text_page.png");

    // Saved, every layer deleted, loaded again.
    PressLogged(480, 103, "[Save");
    Settle();
    TypeFileName("title1");
    ASSERT_TRUE(WaitForCount("TEXT : saved", 20)) << Log();
    const std::string saved = testsupport::ReadFile(home / "text" / "title1.ttg");
    EXPECT_NE(saved.find("Text \"Hello\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("Text \"World\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("MaxFrames 10"), std::string::npos) << saved;
    // The whole file, its creation date aside, against its golden.
    const std::string undated = std::regex_replace(saved, std::regex("CreationDate [^\n]*"), "");
    const fs::path golden = testsupport::SourceDir() / "app" / "testdata" / "text_title1.ttg";
    if (std::getenv("ZINTH_WRITE_GOLDEN")) std::ofstream(golden) << undated;
    EXPECT_EQ(undated, testsupport::ReadFile(golden));
    // Its picture in the library: the title over the front frame, at the proxy's size.
    const fs::path proxy = home / "text" / "title1.ttg.p";
    ASSERT_TRUE(fs::exists(proxy)) << "the library picture";
    const std::string picture = testsupport::ReadFile(proxy);
    ASSERT_GT(picture.size(), 40u);
    EXPECT_EQ((unsigned char)picture[8] * 256 + (unsigned char)picture[9], 208) << "its width";
    Settle();
    PressLogged(1005, 255, "[Delete all]");
    Press(screentest::ConfirmX, 27);
    ASSERT_TRUE(WaitForCount("TEXT : every layer deleted", 20)) << Log();
    Settle();
    PressLogged(165, 103, "[Load");
    Settle();
    // The browser shows the setup with its picture.
    ExpectPage("app", "text_load.png");
    TypeFileName("title1");
    ASSERT_TRUE(WaitForCount("title1.ttg: 1 layers", 20)) << Log();
    Settle();

    // Processed from the first frame into a new clip: its first frame has the title where it was
    // keyed at frame 1, its last where it was keyed at frame 10.
    PressLogged(38, 179, "[|<]");
    Settle();
    PressLogged(60, 293, "[Process]");
    ASSERT_TRUE(WaitForCount("TEXT : 10 frames processed into clip", 120)) << Log();
    Settle();
    const std::map<int, int> stored = ProcessedFrames();
    ASSERT_EQ(stored.size(), 10u) << Log();
    for (int frame : {1, 10})
        EXPECT_TRUE(testsupport::MatchesGolden(ReadFrame(stored.at(frame)),
                                               testsupport::SourceDir() / "app" / "testdata" /
                                                   ("text_frame" + std::to_string(frame) + ".png")))
            << frame;

    // Removed from the library once confirmed: the setup, its picture and its companion.
    const fs::path companion = home / "text" / "title1.atg";
    std::ofstream(companion) << "companion";
    PressLogged(950, 103, "[Remove");
    Settle();
    TypeFileName("title1");
    Press(screentest::ConfirmX, 27);
    ASSERT_TRUE(WaitForCount("TEXT : removed", 20)) << Log();
    for (const fs::path& f : {home / "text" / "title1.ttg", proxy, companion})
        EXPECT_FALSE(fs::exists(f)) << f;
    Settle();
    PressLogged(1210, 27, "[Return]");
}

// A setup whose second layer has NUL bytes before its text (so that the text run takes in a
// paragraph end) is refused on Load: the message line names the file and what is wrong, back
// from the browser the page shows its layer as it was, and saving it again writes that layer
// (saving what such a file left used to crash the program). The goldens testdata/text_damaged.png
// and text_damaged_kept.png are this test's own.
TEST_F(TextOnScreen, ADamagedSetupIsRefusedOnLoadAndThePageKeepsItsLayer) {
    std::string layers = testsupport::ReadFile(testsupport::SourceDir() / "text" / "fuzz" /
                                               "layers" / "two_layers.txt");
    layers[2049] = layers[2050] = '\0';
    fs::create_directories(home / "text");
    std::ofstream(home / "text" / "bad.ttg", std::ios::binary) << "Module Text\nEnd\n" << layers;
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(OpenWithALayer());
    Xdotool(Move(500, 320) + " type --delay 4 Keep");
    Settle();
    PressLogged(165, 103, "[Load");
    Settle();
    TypeFileName("bad");
    ASSERT_TRUE(WaitForCount("bad.ttg is damaged (paragraph end inside text)", 20)) << Log();
    Settle();
    ASSERT_TRUE(z.running()) << z.err();
    // The browser's message line says it; back on the page, the layer is as it was.
    ExpectPage("app", "text_damaged.png");
    PressLogged(1210, 32, "[Return]");
    Settle();
    ExpectPage("app", "text_damaged_kept.png");
    const std::string saved = SaveAs("kept");
    EXPECT_NE(saved.find("NumberOfLayer 1\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Text \"Keep\""), std::string::npos) << saved;
}

// Setup names that would leave the text folder ("..", a folder of the name's own) are refused on
// the message line before anything is written: no setup nor picture lands outside the folder
// (they used to be written wherever the name led), and the page keeps its layer.
TEST_F(TextOnScreen, SetupNamesLeavingTheFolderAreRefused) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(OpenWithALayer());
    Xdotool(Move(500, 320) + " type --delay 4 Keep");
    Settle();
    const std::string outside = "outside-" + home.path().filename().string();
    for (const std::string& name : {std::string("../escape"), "../../" + outside,
                                    std::string("sub/title")}) {
        SCOPED_TRACE(name);
        PressLogged(480, 103, "[Save");
        Settle();
        TypeFileName(name);
        const std::string refused = "LIBRARY : " + name + " not saved: a setup name stays in "
                                    "its folder, without .. or a folder of its own";
        ASSERT_TRUE(WaitForCount(refused, 10)) << Log();
        Settle();
        EXPECT_TRUE(Drawn(10, 10, 760, 44)) << "nothing on the message line";
        // The list's Escapes: the name rubbed out, then the list closed.
        Xdotool(" key Escape key Escape");
        Settle();
    }
    EXPECT_EQ(Count("TEXT : saved"), 0u) << Log();
    for (const fs::path& f : {home / "escape.ttg", home / "escape.ttg.p",
                              home.path().parent_path() / (outside + ".ttg"),
                              home / "text" / "sub"})
        EXPECT_FALSE(fs::exists(f)) << f;
    const std::string saved = SaveAs("kept");
    EXPECT_NE(saved.find("Text \"Keep\""), std::string::npos) << saved;
    ASSERT_TRUE(z.running()) << z.err();
}

// Punctuation goes into the layer like any other character, and Caps Lock is let by: keys the
// display has no code of its own for, which reach the layer's arrow keys too.
TEST_F(TextOnScreen, PunctuationAndLockKeysTypeIntoTheLayer) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(OpenWithALayer());
    Xdotool(Move(500, 320) + " type --delay 4 'Hi,'");
    Xdotool(" key --delay 4 Caps_Lock Caps_Lock");
    Xdotool(" type --delay 4 ' you.'");
    Settle();
    ASSERT_TRUE(z.running()) << z.err();
    const std::string saved = SaveAs("marks");
    EXPECT_NE(saved.find("Text \"Hi, you.\""), std::string::npos) << saved;
}

// The Text page's viewer is the effect pages' own: after the page is left, the Dissolve page
// opened next on the same clip shows neither the layers nor their box and axes, and a press in
// its viewer makes no layer.
TEST_F(TextOnScreen, TheNextEffectPageKeepsNoneOfTheLayers) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(OpenWithALayer());
    Xdotool(Move(500, 320) + " type --delay 4 'Hello'");
    Settle();
    PressLogged(1210, 27, "[Return]"); // to the page's Select
    PressLogged(1210, 27, "[Return]"); // to the Effects page
    ASSERT_TRUE(Drawn(10, 640, 300, 44)) << "the Dissolve button";
    PressLogged(160, 662, "[Dissolve]");
    PressLogged(80, 922, "[Select]");
    Press(640, 265);  // the outgoing clip
    Press(820, 265);  // the incoming: the same clip
    Press(1150, 265); // the destination after it
    ASSERT_TRUE(WaitForCount("DISSOLVE : shot into shot, rate 10", 20)) << Log();
    Settle();
    ExpectPage("app", "text_then_dissolve.png");
    const size_t presses = Count("TEXT : press at");
    Press(500, 700);
    Settle();
    EXPECT_EQ(Count("TEXT : press at"), presses) << Log();
    PressLogged(1210, 32, "DissolveEnd");
    EXPECT_TRUE(z.running()) << z.err();
}

} // namespace
