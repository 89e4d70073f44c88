// The Keyer and Difference pages in the running program, driven with XTest as an operator would:
// a blue-screen sequence is imported onto reel 1, the Keyer page opens from the Effects page,
// Select picks the clip as front, back and key-in and a destination after it, the key colour is
// dragged on the blue of the picture, the tolerance widened by a drag on its value, a crop box
// drawn with Control held, the key colour swatch following the method (RGB, then YUV), the
// page's result view compared with its golden picture, the setup
// saved and Process makes the new clip, whose frames equal the processing interface's mattes of
// the saved setup; the spill-curve page with its hue band (a key dragged there redraws the whole
// canvas while the pen holds it) and the Difference page's composite against their goldens.
//
// The golden pictures testdata/keyer_*.png (result view, spill and matte curves, the further
// controls, the channels) and difference_composite.png are this test's own captures, made with
// ZINTH_WRITE_GOLDEN=1 and checked by eye.
#include "app/screentest.h"

#include "app/program.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/testhome.h"
#include "display/xgraphics.h"
#include "menu/flex.h"
#include "menu/menu.h"

#include "channel/channel.h"
#include "frame/colordepth.h"
#include "ip/ipinit.h"
#include "keyer/keyprocess.h"
#include "keyer/keyrecord.h"
#include "keyer/keysetup.h"
#include "keyer/keytest.h"
#include "keyer/keyvalues.h"
#include "tasks/mpfork.h"

#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using screentest::Pause;
using screentest::Shot;

constexpr int KeyerW = 720, KeyerH = 576;

class KeyerOnScreen : public screentest::ProgramOnScreen {
protected:
    // A numbered sequence of n frames, frame i made by draw(i) (ImageMagick drawing arguments
    // on a 720x576 picture), imported from the Main page onto reel 1 as clip <name>_; back on
    // the Main page.
    void Import(const std::string& name, int n, const std::function<std::string(int)>& draw) {
        const fs::path images = home / "images";
        fs::create_directories(images);
        std::vector<std::pair<std::string, fs::path>> pictures;
        for (int i = 1; i <= n; ++i)
            pictures.push_back({"-size 720x576 " + draw(i) + " -depth 8 -type TrueColor",
                                images / (name + "_000" + std::to_string(i) + ".sgi")});
        ASSERT_EQ(screentest::ReusePictures(pictures), "");
        PressLogged(200, 792, "[Images]");
        PressLogged(320, 682, "[Sequence]");
        Press(110, 792);
        Press(640, 895);
        ASSERT_TRUE(WaitForCount("[Import]", 30)) << Log();
        Settle();
        TypeName(name + "_0001");
        ASSERT_TRUE(WaitForCount(
            std::to_string(n) + " frames imported into clip " + name + " on reel 1", 20))
            << Log();
        PressLogged(screentest::ExitX, screentest::ButtonY, "[Return]");
    }
    // An SGI file's pixels as 8-bit RGB rows from the bottom up, as frames hold them.
    static std::vector<uint8_t> Pixels(const fs::path& file) {
        fs::path raw = file;
        raw += ".rgb";
        Shell("/usr/bin/convert " + file.string() + " -flip -depth 8 rgb:" + raw.string());
        std::string bytes = testsupport::ReadFile(raw);
        return {bytes.begin(), bytes.end()};
    }
    // The colour of one pixel of a capture at (x, y) in the program's coordinates.
    std::array<int, 3> Colour(const Shot& shot, int x, int y) {
        const int top = (screenHeight - 2) - y;
        if (!shot || x < 0 || top < 0 || x >= shot->width || top >= shot->height) return {};
        const uint8_t* c = shot->At(x, top);
        return {c[0], c[1], c[2]};
    }
    static bool Bluish(std::array<int, 3> c) { return c[2] > c[0] + 60 && c[2] > c[1] + 60; }
    // A page opened by the item at (x, y), compared with its golden once drawn.
    void OpenAgainstGolden(int x, int y, const std::string& logged, const std::string& golden) {
        PressLogged(x, y, logged);
        Settle();
        ExpectPage("app", golden);
    }
    // From the Main page: Effects, Keyer, Select with the clip at x on reel 1 as front and key-in,
    // the one at backX as back and the destination at destinationX; RGB; then the picture page.
    void OpenThePicture(int x, int backX, int destinationX) {
        PressLogged(330, 892, "[Effects]");
        ASSERT_TRUE(Drawn(10, 390, 286, 44)) << "no Keyer button on the Effects page";
        PressLogged(160, 412, "[Keyer]");
        Settle();
        ASSERT_TRUE(Drawn(10, 900, 110, 44)) << "the Keyer page is not drawn";
        PressLogged(65, 922, "[Select]");
        for (int at : {x, backX, x, destinationX})
            Press(at, 210);
        Settle();
        PressLogged(525, 872, "[RGB]");
        PressLogged(400, 922, "[View]");
        Settle();
    }
    // A skin-coloured disc moving across a blue backing, a bluish card at the bottom left.
    static std::string BlueScreen(int i) {
        const std::string x = std::to_string(200 + 60 * i);
        return "xc:'rgb(20,40,200)' -fill 'rgb(210,160,120)' -draw 'circle " + x + ",288 " + x +
               ",150' -fill 'rgb(40,60,180)' -draw 'rectangle 40,420 200,540'";
    }
    // A background plate: stripes of green and yellow.
    static std::string Stripes(int i) {
        return "xc:'rgb(30,120,40)' -fill 'rgb(220,200,60)' -draw 'rectangle " +
               std::to_string(40 * i) + ",0 " + std::to_string(40 * i + 200) + ",575'";
    }
};

// From the Main page with blue_ and stripes_ on reel 1: the picture page with blue_ as front and
// key-in, stripes_ as back, and the destination after them.
TEST_F(KeyerOnScreen, KeyColourToleranceCropMaskAndProcess) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    Import("blue", 4, BlueScreen);
    Import("stripes", 4, Stripes);
    ASSERT_NO_FATAL_FAILURE(OpenThePicture(300, 700, 1150));

    // The key colour: the swatch, then a drag over the blue backing.
    ASSERT_TRUE(Drawn(1160, 215, 110, 94)) << "no key colour swatch";
    Press(1215, 262);
    Xdotool(Move(850, 880) + " mousedown 1 seen" + Move(900, 860) + " seen" + Move(950, 900) +
            " seen mouseup 1");
    ASSERT_TRUE(WaitForCount("[Key colour]", 10)) << Log();
    Settle();
    // The global tolerance dragged to the right: the card near the backing's blue goes too.
    Xdotool(Move(85, 100) + " mousedown 1 seen" + Move(120, 100) + " seen" + Move(160, 100) +
            " seen" + Move(200, 100) + " seen mouseup 1");
    Settle();
    // The swatch follows the method in use: YUV has no key colour yet, then gets the backing's
    // from a drag; back on RGB the RGB key shows again.
    ASSERT_TRUE(Bluish(Colour(Capture(), 1215, 262))) << "the RGB key colour is not shown";
    ASSERT_TRUE(Drawn(755, 78, 110, 44)) << "no YUV method on the picture page";
    PressLogged(810, 100, "[YUV]");
    Settle();
    EXPECT_FALSE(Bluish(Colour(Capture(), 1215, 262))) << "YUV shows a key colour before one";
    Press(1215, 262);
    Xdotool(Move(850, 880) + " mousedown 1 seen" + Move(900, 860) + " seen mouseup 1");
    ASSERT_TRUE(WaitForCount("[Key colour]", 10, 2)) << Log();
    Settle();
    EXPECT_TRUE(Bluish(Colour(Capture(), 1215, 262))) << "the YUV key colour is not shown";
    PressLogged(695, 100, "[RGB]");
    Settle();
    EXPECT_TRUE(Bluish(Colour(Capture(), 1215, 262)));
    // A crop box drawn with Control held, and switched on.
    PressLogged(65, 150, "[Crop]");
    Xdotool(" keydown ctrl" + Move(330, 420) + " mousedown 1 seen" + Move(600, 700) + " seen" +
            Move(960, 930) + " seen mouseup 1 seen keyup ctrl");
    Settle();
    PressLogged(1100, 150, "[Crop on]");
    // A garbage mask traced point by point; a press outside the picture ends it.
    PressLogged(295, 150, "[Mask]");
    Press(525, 150);
    for (auto [x, y] : {std::pair{300, 940}, {980, 940}, {980, 560}, {300, 560}, {1100, 240}})
        Press(x, y);
    ASSERT_TRUE(WaitForCount("[Draw mask]", 10)) << Log();
    PressLogged(1215, 150, "[Mask on]");
    PressLogged(355, 287, "[Result]");
    Settle();
    ExpectPage("app", "keyer_result.png");

    // The setup saved, then the key view processed into a new clip.
    PressLogged(470, 287, "[Key]");
    PressLogged(1210, 32, "[Controls]");
    PressLogged(695, 287, "KeySave");
    Settle();
    TypeName("blue");
    const fs::path setup = home / "key" / "blue.key";
    for (int i = 0; i < 1000 && !fs::exists(setup); i++)
        Pause(10);
    Settle();
    ASSERT_TRUE(fs::exists(setup)) << Log();
    Press(295, 922);
    ASSERT_TRUE(WaitForCount("[Process]", 30)) << Log();
    Settle();

    // The spill-curve page.
    PressLogged(65, 287, "[Spill]");
    Settle();
    ExpectPage("app", "keyer_spill.png");
    {
        // Under the curves (value 12 of 0 to 100) the hue band runs red, green, blue across,
        // and wraps to red at its right end; above it (value 110) the canvas's grey.
        const Shot shot = Capture();
        auto at = [&](float hue, float value) {
            // The canvas shows hues -25 to 281 across the item (10 to 1010) and values -20 to
            // 120 up it (70 to 950).
            return Colour(shot, 10 + int((hue + 25) / 306 * 1000),
                          70 + int((value + 20) / 140 * 880));
        };
        auto dominant = [](std::array<int, 3> c, int k) {
            return c[k] > c[(k + 1) % 3] + 20 && c[k] > c[(k + 2) % 3] + 20;
        };
        EXPECT_TRUE(dominant(at(4, 12), 0)) << "no red at hue 0";
        EXPECT_TRUE(dominant(at(80, 12), 1)) << "no green at a third";
        EXPECT_TRUE(dominant(at(175, 12), 2)) << "no blue at two thirds";
        EXPECT_TRUE(dominant(at(251, 12), 0)) << "the band does not wrap to red";
        EXPECT_EQ(at(130, 110), (std::array<int, 3>{121, 121, 121}));
    }
    {
        // The suppress curve's middle key dragged down: while the pen holds it the canvas is
        // drawn whole, so the curve shows where the key is and leaves nothing where it passed.
        auto x = [](float hue) { return 10 + int((hue + 25) / 306 * 1000); };
        auto y = [](float value) { return 70 + int((value + 20) / 140 * 880); };
        auto whitish = [](std::array<int, 3> c) { return c[0] > 200 && c[1] > 200 && c[2] > 200; };
        // The key at the pen's place while the pen holds it, waited for on the screen.
        auto follows = [&](float value) {
            Xdotool(Move(x(128), y(value)));
            for (int i = 0; i < 500; i++) {
                const Shot held = Capture();
                if (whitish(Colour(held, x(128), y(value)))) return held;
                Pause(10);
            }
            ADD_FAILURE() << "the key does not follow the pen to " << value;
            return Shot();
        };
        // The press is taken where the pen is when the program reads it: the move waits until
        // the press's pick line is in the log.
        const size_t logged = Log().size();
        Xdotool(Move(x(128), y(50)) + " mousedown 1");
        EXPECT_TRUE(WaitUntil([&] { return Log().size() > logged; }))
            << "the press on the key was not taken";
        follows(35);
        const Shot held = follows(20);
        if (held) {
            EXPECT_FALSE(whitish(Colour(held, x(128), y(35)))) << "the curve leaves a trace";
        }
        Xdotool(" mouseup 1");
        Settle();
    }
    // A reset asks for the confirmation the page offers.
    ASSERT_TRUE(Drawn(1020, 10, 120, 44)) << "no Confirm on the spill page";
    PressLogged(1205, 828, "[Reset]");
    PressLogged(1080, 32, "[Confirm]");
    Settle();
    PressLogged(1210, 32, "[Controls]");
    // The matte-curve page: its grid and outline under the two curves.
    OpenAgainstGolden(195, 287, "[Curves]", "keyer_matte_curves.png");
    PressLogged(1210, 32, "[Controls]");
    // The rest of the controls: slips, blur sizes, the channel key, the mask's modes, the comp.
    ASSERT_TRUE(Drawn(1010, 265, 120, 44)) << "no More on the controls page";
    OpenAgainstGolden(1070, 287, "[More]", "keyer_more.png");
    PressLogged(85, 692, "[Cut inside]");
    PressLogged(245, 552, "[Blend]");
    PressLogged(1210, 32, "[Controls]");
    // The channel editor with its rows clear of the histogram below it.
    OpenAgainstGolden(320, 287, "[Channels]", "keyer_channels.png");
    PressLogged(1210, 32, "[Controls]");
    PressLogged(1210, 32, "KeyEnd");
    PressLogged(1210, 32, "[Return]");

    // The new clip (centred on reel 1) exported from the Images page.
    PressLogged(200, 792, "[Images]");
    PressLogged(320, 466, "[Clip]");
    Press(320, 792);
    Press(640, 895);
    ASSERT_TRUE(WaitForCount("[Export]", 10)) << Log();
    TypeName("keyed");
    ASSERT_TRUE(WaitForCount(" exported", 20)) << Log();
    Settle();

    // Each written frame is the processing interface's grey matte of the saved setup at that
    // frame (the crop is lifted for processing, as the page does).
    KeyEnv keyEnv(8, KeyerW, KeyerH);
    MpSetFrameSizeFunction([](int* w, int* h) { *w = IP_FrameWidth, *h = IP_FrameHeight; });
    KeyRecord* record = KeyOpen();
    ASSERT_EQ(KeyLoadSetup(record, setup.c_str()), 1) << KeySetupErrorText();
    EXPECT_EQ(record->rgbFlags.keySet, 1);
    EXPECT_GT(ChGetCurrentValue(record->rgb.lowTol[0]), 0) << "the tolerance drag did nothing";
    EXPECT_EQ(record->cropOn, 1);
    EXPECT_EQ(record->maskOn, 1);
    record->cropOn = 0;
    std::vector<uint8_t> work1(size_t(KeyerW) * KeyerH * 3), work2(work1.size()),
        matte(work1.size());
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        const std::string n = std::to_string(i);
        const fs::path out = home / "images" / ("keyed.000" + n + ".sgi");
        ASSERT_TRUE(fs::exists(out)) << Log();
        std::vector<uint8_t> in = Pixels(home / "images" / ("blue_000" + n + ".sgi"));
        std::vector<uint8_t> got = Pixels(out);
        ASSERT_EQ(in.size(), work1.size());
        ASSERT_EQ(got.size(), work1.size());
        KeyProcessMatte(record, in.data(), work1.data(), work2.data(), matte.data(), i, 1);
        EXPECT_TRUE(got == work1) << "frame " << i << " differs from the processing interface's";
        const long white = std::count(got.begin(), got.end(), 255);
        EXPECT_GT(white, 0);
        EXPECT_LT(white, long(got.size()) / 2);
    }
    KeyClose(&record);

    PressLogged(1210, 32, "[Return]");
    ExitFromMain(z);
}

// A green backing keyed as a new operator would: Select, View, RGB and a Control-drag on the
// green, without the key colour tool. Process first says that a key colour is needed (it used to
// write frames with no key without a word); the box then keys the colour it holds: the swatch
// shows the green, the key view is black on the backing and white on the disc, and Process makes
// the clip. The global tolerance opens the keypad, takes a typed offset and its label keeps it.
TEST_F(KeyerOnScreen, ABoxOnTheBackingKeysItsColour) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    Import("green", 2, [](int) {
        return std::string("xc:'rgb(30,200,40)' -fill 'rgb(210,160,120)' -draw 'circle 360,288 "
                           "360,150'");
    });
    Import("plate", 2, Stripes);
    ASSERT_NO_FATAL_FAILURE(OpenThePicture(460, 680, 900));
    PressLogged(525, 287, "[Key]");
    Settle();
    auto greenish = [](std::array<int, 3> c) { return c[1] > c[0] + 80 && c[1] > c[2] + 80; };
    auto grey = [](std::array<int, 3> c, int level) {
        return std::abs(c[0] - level) < 16 && std::abs(c[1] - level) < 16 &&
               std::abs(c[2] - level) < 16;
    };
    constexpr int BackingX = 350, BackingY = 450, DiscX = 640, DiscY = 668;
    {
        const Shot shot = Capture();
        EXPECT_FALSE(greenish(Colour(shot, 1215, 262))) << "a key colour before one was picked";
        EXPECT_TRUE(grey(Colour(shot, BackingX, BackingY), 255)) << "a backing keyed before a key";
    }
    const std::string refused = "KEYER : No key colour: pick one with Key colour or a "
                                "Control-drag on the picture";
    Press(870, 287); // Process
    ASSERT_TRUE(WaitForCount(refused, 10)) << Log();
    EXPECT_EQ(Count("KEYER : Processing"), 0u) << Log();

    Xdotool(" keydown ctrl" + Move(300, 400) + " mousedown 1 seen" + Move(360, 440) + " seen" +
            Move(420, 480) + " seen mouseup 1 seen keyup ctrl");
    Settle();
    {
        const Shot shot = Capture();
        EXPECT_TRUE(greenish(Colour(shot, 1215, 262))) << "the box's colour is not the key colour";
        EXPECT_TRUE(grey(Colour(shot, BackingX, BackingY), 0)) << "the backing is not keyed";
        EXPECT_TRUE(grey(Colour(shot, DiscX, DiscY), 255)) << "the disc is keyed";
    }

    // The global tolerance: its keypad, 12 typed on it, the label keeps the offset.
    PressLogged(85, 100, "[Tolerance 0]");
    Settle();
    ASSERT_TRUE(Drawn(screentest::KeyX[0] - 42, screentest::KeyY[2] - 26, 84, 52))
        << "no keypad under Tolerance";
    ClickEach({{screentest::KeyX[0], screentest::KeyY[2]},
               {screentest::KeyX[1], screentest::KeyY[2]},
               {screentest::EnterX, screentest::EnterY}});
    Settle();
    ExpectPage("app", "keyer_box_key.png");
    PressLogged(85, 100, "[Tolerance 12]");

    Press(870, 287); // Process
    ASSERT_TRUE(WaitForCount("[Process]", 30)) << Log();
    ASSERT_TRUE(WaitForCount("KEYER : 2 frames processed into clip green_key", 30)) << Log();
    Settle();
    PressLogged(1210, 32, "[Controls]");
    PressLogged(1210, 32, "KeyEnd");
    PressLogged(1210, 32, "[Return]");
    ExitFromMain(z);
}

// The Difference page before Select or Same has no buffers: a frame typed on the keypad and the
// last-frame press are refused with a message, and the program goes on and ends cleanly (the
// frame used to be read into a buffer no entry had bound).
TEST_F(KeyerOnScreen, DifferenceFramePressesBeforeSelectAreRefused) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    PressLogged(330, 892, "[Effects]");
    PressLogged(160, 362, "[Difference]");
    Settle();
    ASSERT_TRUE(Drawn(700, 590, 110, 44)) << "no Frame item on the Difference page";
    const std::string refused = "DIFFERENCE : No clips to process: pick them with Select or Same";
    PressLogged(755, 612, "[Frame 1]");
    Settle(); // the keypad is up
    ClickEach(
        {{screentest::KeyX[0], screentest::KeyY[2]}, {screentest::EnterX, screentest::EnterY}});
    ASSERT_TRUE(WaitForCount(refused, 10)) << Log();
    Press(640, 612); // >|
    ASSERT_TRUE(WaitForCount(refused, 10, 2)) << Log();
    PressLogged(1210, 32, "[Return]");
    ExitFromMain(z);
}

// The Difference page: blue_ as the front, its clean plate as the back, the composite over
// black shown on the picture page.
TEST_F(KeyerOnScreen, DifferenceCompositeOfAPlate) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    Import("blue", 4, BlueScreen);
    Import("plate", 4, [](int) {
        return std::string("xc:'rgb(20,40,200)' -fill 'rgb(40,60,180)' -draw 'rectangle "
                           "40,420 200,540'");
    });
    PressLogged(330, 892, "[Effects]");
    ASSERT_TRUE(Drawn(10, 340, 286, 44)) << "no Difference button on the Effects page";
    PressLogged(160, 362, "[Difference]");
    Settle();
    PressLogged(65, 922, "[Select]");
    Press(300, 210);  // front: blue_
    Press(700, 210);  // back: plate_
    Press(1150, 210); // the destination after them
    Settle();
    PressLogged(295, 872, "[Over black]");
    PressLogged(400, 922, "[View]");
    PressLogged(410, 287, "[Composite]");
    Settle();
    ExpectPage("app", "difference_composite.png");
    PressLogged(1210, 32, "[Controls]");
    PressLogged(1210, 32, "[Return]");
    PressLogged(1210, 32, "[Return]");
    ExitFromMain(z);
}

// The Keyer page opened from the Effects page before Select or Same has no clips: a view
// picked on it and a frame typed on the channel page's keypad are refused with a message, and
// the program goes on (both used to read into buffers no entry had bound).
TEST_F(KeyerOnScreen, ViewAndFramePressesBeforeSelectAreRefused) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    PressLogged(330, 892, "[Effects]");
    PressLogged(160, 412, "[Keyer]");
    Settle();
    ASSERT_TRUE(Drawn(470, 900, 110, 44)) << "no Front view on the Keyer page";
    const std::string refused = "KEYER : No clips to process: pick them with Select or Same";
    Press(525, 922); // Front: refused before its press is logged
    ASSERT_TRUE(WaitForCount(refused, 10)) << Log();
    PressLogged(320, 287, "[Channels]");
    Settle();
    ASSERT_TRUE(Drawn(470, 165, 110, 44)) << "no Frame item on the channel page";
    PressLogged(525, 187, "[Frame 1]");
    Settle(); // the keypad is up
    ClickEach(
        {{screentest::KeyX[0], screentest::KeyY[2]}, {screentest::EnterX, screentest::EnterY}});
    ASSERT_TRUE(WaitForCount(refused, 10, 2)) << Log();
    PressLogged(1210, 32, "[Controls]");
    PressLogged(1210, 32, "[Return]");
    PressLogged(1210, 32, "[Return]");
    ExitFromMain(z);
}

// Process pressed while Select still waits for its picks (the roles already emptied for it) and
// after a Select cancelled half way are refused on the message line, and no clip is made: both
// used to key nothing into a clip of black frames named "key".
TEST_F(KeyerOnScreen, ProcessWhileSelectWaitsOrAfterItWasCancelledMakesNoClip) {
    env.push_back(DrawnItemsEnv());
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    Import("green", 2, [](int) { return std::string("xc:'rgb(30,200,40)'"); });
    Import("plate", 2, Stripes);
    PressLogged(330, 892, "[Effects]");
    PressLogged(160, 412, "[Keyer]");
    Settle();
    PressLogged(65, 922, "[Select]");
    for (int at : {460, 680, 460, 900})
        Press(at, 210);
    Settle();
    auto clipsOnReel1 = [&] {
        soak::DrawnList list;
        soak::ParseDrawnList(testsupport::ReadFile(home / "drawn"), &list);
        return std::count_if(list.clips.begin(), list.clips.end(),
                             [](const soak::DrawnClip& c) { return c.reel == 0; });
    };
    ASSERT_EQ(clipsOnReel1(), 2);

    PressLogged(65, 922, "[Select]"); // its pick waits for the front clip
    ASSERT_TRUE(MessageShown("REELS : Pick the front clip on a reel"));
    Press(295, 922); // Process
    const std::string waiting =
        "KEYER : A pick is waiting: finish picking the clips (or cancel it) before Process";
    ASSERT_TRUE(WaitForCount(waiting, 10)) << Log();
    EXPECT_TRUE(MessageShown(waiting));

    // Select again, cancelled by a press on nothing once it has emptied the roles.
    PressLogged(65, 922, "[Select]");
    ASSERT_TRUE(MessageShown("REELS : Pick the front clip on a reel"));
    Press(640, 700);
    Settle();
    Press(295, 922); // Process
    const std::string none = "KEYER : No clips to process: pick them with Select or Same";
    ASSERT_TRUE(WaitForCount(none, 10)) << Log();
    EXPECT_TRUE(MessageShown(none));
    Settle();
    EXPECT_EQ(Count("frames processed"), 0u) << Log();
    EXPECT_EQ(clipsOnReel1(), 2) << "a clip was made";
    PressLogged(1210, 32, "[Return]");
    PressLogged(1210, 32, "[Return]");
    ExitFromMain(z);
}

// An item by its first title, else its function's name.
std::string Label(const MenuItemRecord& item) {
    return item.stateCount > 0 && item.labels && item.labels[0] ? item.labels[0]
                                                                : item.function->name;
}

// No item of the Keyer's and the Difference's pages lies over another in the shipped menu set:
// an item drawn under another can never be pressed.
TEST(KeyerMenuPages, NoItemCoversAnother) {
    TestHome home;
    std::filesystem::copy(testsupport::HomeSourceDir() / "menu", home / "menu",
                          std::filesystem::copy_options::recursive);
    ErrorInit();
    GraphicsWidth = 1280;
    GraphicsHeight = 1024;
    std::snprintf(MenuDirectory, sizeof MenuDirectory, "%s", (home / "menu").c_str());
    FlexRegisterFunctions(FLEX_PROGRAM, ProgramMenuFunctions);
    EvalReset();
    ASSERT_EQ(Raised([] { FlexRead("menu"); }), -1) << ERROR_Buffer;
    const char* pages[] = {"KeyEdit",     "KeyView", "KeyCurves",  "KeyMatteCurves",
                           "KeyChannels", "KeyMore", "Difference", "DifferenceView"};
    int found = 0;
    for (int page = 1; page < FlexMenuListCount; ++page) {
        const char* name = MenuList[page].name;
        if (!name || std::none_of(std::begin(pages), std::end(pages),
                                  [&](const char* p) { return !std::strcmp(p, name); }))
            continue;
        ++found;
        std::vector<const MenuItemRecord*> items;
        for (int i = MenuList[page].firstItem; strcasecmp(MenuItems[i].function->name, "end"); ++i)
            items.push_back(&MenuItems[i]);
        for (size_t a = 0; a < items.size(); ++a)
            for (size_t b = a + 1; b < items.size(); ++b) {
                const MenuItemRecord &p = *items[a], &q = *items[b];
                EXPECT_FALSE(p.x < q.x + q.width && q.x < p.x + p.width && p.y < q.y + q.height &&
                             q.y < p.y + p.height)
                    << name << ": " << Label(p) << " at " << p.x << "," << p.y << " and "
                    << Label(q) << " at " << q.x << "," << q.y;
            }
    }
    EXPECT_EQ(found, int(std::size(pages)));
    FlexRegisterFunctions(FLEX_PROGRAM, nullptr);
    MenuDirectory[0] = '\0';
}

} // namespace
