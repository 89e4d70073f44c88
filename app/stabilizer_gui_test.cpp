// The Stabilizer page in the running program, driven with XTest as an operator would: a sequence
// is imported onto reel 1, the page opens from the Effects page, Select picks the clip and a
// destination after it on the reel, Auto tracks the first tracker through the clip and writes a
// new clip of as many frames, the View page shows the picture with the tracker's boxes and path
// (compared with its golden picture), a Control drag widens the reference box from a corner handle
// and an Alt drag in the result moves the offset, and the new clip exported from the Images page
// starts with the imported first frame unchanged (the reference frame moves by nothing).
//
// In composite mode Select picks front, back and matte (here the same clip) and the destination;
// Auto writes the front moved with the back over it; the View page shows back, matte and result,
// Play plays the new clip and comes back; the Channels page shows the trackers' channels in the
// editor.
//
// The golden pictures testdata/stabilizer_*.png are these tests' own captures, made with
// ZINTH_WRITE_GOLDEN=1 and checked by eye.
#include "app/screentest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class StabilizerOnScreen : public screentest::ProgramOnScreen {};

TEST_F(StabilizerOnScreen, SelectAutoViewAndExport) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportThreePictures(); // clip shot_ on reel 1

    PressLogged(330, 892, "[Effects]");
    ASSERT_TRUE(Drawn(330, 490, 300, 44)) << "the Stabilizer button";
    PressLogged(480, 512, "[Stabilizer]");
    Settle();
    ASSERT_TRUE(Drawn(10, 900, 140, 44)) << "Select is on the page";
    PressLogged(80, 922, "[Select]");
    Press(640, 165);  // the clip
    Press(1150, 165); // the destination after it
    Settle();         // the clip is on the page

    // Auto: the first tracker through the three frames, each written into the new clip.
    PressLogged(380, 922, "[Auto]");
    ASSERT_TRUE(WaitForCount("STABILIZER : 3 frames written", 30))
        << Log() << z.out() << z.err()
        << (fs::exists(home / ".messagelog") ? testsupport::ReadFile(home / ".messagelog") : "");
    Settle();

    // The picture with the reference box (solid) and the search box (dashed) in red with their
    // handles, and the path through the tracked points of the three frames.
    PressLogged(1130, 922, "[View]");
    Settle();
    ASSERT_TRUE(Drawn(1060, 260, 140, 44)) << "Path is on the page";
    PressLogged(1130, 282, "[Path]");
    Settle();
    ExpectPage("app", "stabilizer_view.png");

    // On the front, Control and a drag from the reference box's top right handle widens it about
    // its centre; in the result, Alt and a drag moves the tracker's offset.
    PressLogged(80, 282, "[Front]");
    Settle();
    DragInViewer({"ctrl"}, {{650, 678}, {656, 684}, {662, 690}});
    ASSERT_TRUE(WaitForCount("STABILIZER : tracker 1 box at 360.00, 288.00, half sizes", 20))
        << Log();
    EXPECT_EQ(Log().find("STABILIZER : tracker 1 box at 360.00, 288.00, half sizes 10, 10"),
              std::string::npos)
        << Log();
    ASSERT_NE(Log().find("STABILIZER : tracker 1 box at 360.00, 288.00, half sizes 22, 22"),
              std::string::npos)
        << Log();
    // A drag from inside the widened box moves it; one from its right side's middle with P
    // held widens it keeping its square, without P only its width changes.
    DragInViewer({"ctrl"}, {{640, 668}, {646, 668}, {652, 668}});
    ASSERT_TRUE(WaitForCount("STABILIZER : tracker 1 box at 372.00, 288.00, half sizes 22, 22", 20))
        << Log();
    DragInViewer({"ctrl", "p"}, {{675, 668}, {681, 668}, {687, 668}});
    ASSERT_TRUE(WaitForCount("STABILIZER : tracker 1 box at 372.00, 288.00, half sizes 34, 34", 20))
        << Log();
    DragInViewer({"ctrl"}, {{687, 668}, {693, 668}});
    ASSERT_TRUE(WaitForCount("STABILIZER : tracker 1 box at 372.00, 288.00, half sizes 40, 34", 20))
        << Log();
    PressLogged(530, 282, "[Result]");
    Settle();
    DragInViewer({"alt"}, {{500, 600}, {510, 600}, {520, 600}});
    ASSERT_TRUE(WaitForCount("STABILIZER : tracker 1 offset ", 20)) << Log();
    EXPECT_EQ(Log().find("STABILIZER : tracker 1 offset 0.00, 0.00"), std::string::npos) << Log();
    PressLogged(1210, 32, "[Controls]");
    PressLogged(1210, 32, "[Return]"); // leaves the page: to the Effects page
    PressLogged(1210, 32, "[Return]"); // to the Main page

    // The new clip (centred on reel 1) exported from the Images page.
    PressLogged(200, 792, "[Images]");
    PressLogged(320, 466, "[Clip]");
    Press(320, 792);
    Press(640, 895);
    ASSERT_TRUE(WaitForCount("[Export]", 10)) << Log();
    TypeName("steady");
    ASSERT_TRUE(WaitForCount(" exported", 20)) << Log();
    Settle();
    const fs::path images = home / "images";
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(fs::exists(images / ("steady.000" + std::to_string(i) + ".sgi"))) << i;
    EXPECT_EQ(Pixels(images / "steady.0001.sgi"), Pixels(images / "shot_0001.sgi"));
    EXPECT_NE(Pixels(images / "steady.0002.sgi"), Pixels(images / "shot_0001.sgi"));

    PressLogged(1210, 32, "[Return]");
    ExitFromMain(z);
}

TEST_F(StabilizerOnScreen, CompositeModeAndChannels) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportThreePictures(); // clip shot_ on reel 1

    PressLogged(330, 892, "[Effects]");
    PressLogged(480, 512, "[Stabilizer]");
    Settle();
    ASSERT_TRUE(Drawn(160, 850, 140, 44)) << "Composite is on the page";
    PressLogged(230, 872, "[Composite]");
    PressLogged(80, 922, "[Select]");
    Press(640, 165);  // front
    Press(640, 165);  // back
    Press(640, 165);  // matte
    Press(1150, 165); // the destination after it
    Settle();

    PressLogged(380, 922, "[Auto]");
    ASSERT_TRUE(WaitForCount("STABILIZER : 3 frames written", 30)) << Log() << z.out() << z.err();
    Settle();

    // The back and the matte read from their clips, then the result over the back.
    PressLogged(1130, 922, "[View]");
    Settle();
    PressLogged(230, 282, "[Back]");
    PressLogged(380, 282, "[Matte]");
    PressLogged(530, 282, "[Result]");
    Settle();
    ExpectPage("app", "stabilizer_composite.png");
    // Play plays the clip just written and returns to the page.
    ASSERT_TRUE(Drawn(1090, 200, 112, 44)) << "Play is on the page";
    PressLogged(1146, 222, "[Play]");
    Settle();
    PressLogged(1210, 32, "[Return]"); // the player's end
    Settle();
    ASSERT_TRUE(Drawn(460, 260, 140, 44)) << "back on the picture's page";
    // The result read and rendered again over what the player left in the frame buffers: the
    // same picture as before Play, no band of the player's frames in it.
    ExpectPage("app", "stabilizer_composite.png");
    PressLogged(1210, 32, "[Controls]");

    // The trackers' channels in the editor, then back to the controls.
    ASSERT_TRUE(Drawn(610, 440, 140, 44)) << "Channels is on the page";
    PressLogged(680, 462, "[Channels]");
    Settle();
    ExpectPage("app", "stabilizer_channels.png");
    PressLogged(1210, 32, "[Controls]");
    Settle();
    ASSERT_TRUE(Drawn(10, 900, 140, 44)) << "back on the controls";

    PressLogged(1210, 32, "[Return]"); // leaves the page: to the Effects page
    PressLogged(1210, 32, "[Return]"); // to the Main page
    PressLogged(1210, 32, "[Exit]");
    Press(1080, 32);
    EXPECT_EQ(z.wait(20), 0) << z.out() << z.err() << Log();
}

} // namespace
