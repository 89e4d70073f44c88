// The Grain page in the running program, driven with XTest as an operator would: a sequence is
// imported onto reel 1, the page opens from the Effects page, Same before any Select is refused,
// Select picks the clip and a destination after it, a stock is chosen, the gain link put out and
// only the red gain typed on the keypad, the page and its picture are compared with their golden
// captures, Process makes the new clip from the first frame, and the new clip exported from the
// Images page has grain in red only: the green and blue channels, whose gain stayed 0, equal the
// imported frames.
//
// A second run draws a crop box (a 10 x 10 drag grows to 15 x 15) and measures the grain of the
// picture under a drag with Control held: the gains and radii, their strips and the grain display
// follow, compared with golden captures of the picture and of the values.
//
// The golden pictures testdata/regrain_*.png are this test's own captures, made with
// ZINTH_WRITE_GOLDEN=1 and checked by eye.
#include "app/screentest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::Shot;

class ReGrainOnScreen : public screentest::ProgramOnScreen {};

TEST_F(ReGrainOnScreen, GrainOfTheTypedGainReachesOnlyItsChannel) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportThreePictures(); // clip shot on reel 1
    const fs::path images = home / "images";

    PressLogged(330, 892, "[Effects]");
    ASSERT_TRUE(Drawn(330, 290, 300, 44)) << "the Grain button";
    PressLogged(480, 312, "[Grain]");
    // Same before any Select: refused.
    ASSERT_TRUE(Drawn(160, 900, 140, 44)) << "the Same button";
    Press(230, 922);
    ASSERT_TRUE(WaitForCount("No clips were saved for this page yet", 10)) << Log();
    Settle();
    PressLogged(80, 922, "[Select]");
    Press(640, 265);  // the clip
    Press(1150, 265); // the destination after it
    Settle();

    ASSERT_TRUE(Drawn(110, 850, 96, 44)) << "the 5248 stock button";
    PressLogged(158, 872, "[5248]");
    // The gain link (lit from the start) off: only red takes the typed gain.
    PressLogged(686, 772, "[Gain link]");
    PressLogged(108, 822, "[Red gain 0.00]");
    Settle();
    Xdotool(" type --delay 4 1.5");
    Xdotool(" key Return");
    Settle();
    ExpectPage("app", "regrain_page.png");

    PressLogged(530, 922, "[View]");
    PressLogged(230, 282, "[Result]");
    Settle();
    ExpectPage("app", "regrain_view.png");
    PressLogged(1210, 32, "[Controls]");

    // From the first frame, Process (once: a press repeated while it runs would make another).
    PressLogged(38, 642, "[|<]");
    Settle();
    Press(380, 922);
    ASSERT_TRUE(WaitForCount("REGRAIN : 3 frames processed into clip", 60)) << Log();
    Settle();
    PressLogged(1210, 32, "ReGrainExit");
    PressLogged(1210, 32, "[Return]");

    ExportCentredClip("grained");
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        const std::string n = std::to_string(i);
        const fs::path made = images / ("grained.000" + n + ".sgi");
        ASSERT_TRUE(fs::exists(made)) << made << "\n" << Log();
        std::vector<uint8_t> in = Pixels(images / ("shot_000" + n + ".sgi")), got = Pixels(made);
        ASSERT_EQ(in.size(), got.size());
        size_t red = 0, others = 0;
        for (size_t k = 0; k < in.size(); ++k)
            (k % 3 == 0 ? red : others) += in[k] != got[k];
        EXPECT_GT(red, in.size() / 6) << "red has no grain";
        EXPECT_EQ(others, 0u) << "grain in green or blue";
    }

    PressLogged(1210, 32, "[Return]");
    ExitFromMain(z);
}

TEST_F(ReGrainOnScreen, ACropBoxGrowsToFifteenAndAControlDragMeasuresTheGrain) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportThreePictures();
    PressLogged(330, 892, "[Effects]");
    PressLogged(480, 312, "[Grain]");
    PressLogged(80, 922, "[Select]");
    Press(640, 265);
    Press(1150, 265);
    Settle();
    PressLogged(58, 872, "[5245]");

    PressLogged(530, 922, "[View]");
    PressLogged(230, 282, "[Result]");
    PressLogged(530, 282, "[Crop]");
    // A 10 x 10 drag in the middle of the picture (x 281 to 1000, y 381 to 956).
    DragShown({{600, 600}, {605, 605}, {610, 610}});
    ASSERT_TRUE(WaitForCount("REGRAIN : crop box", 10)) << Log();
    std::string log = Log();
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + log.rfind("crop box"), "crop box %d,%d to %d,%d", &x1, &y1,
                          &x2, &y2),
              4);
    EXPECT_EQ(x2 - x1 + 1, 15);
    EXPECT_EQ(y2 - y1 + 1, 15);

    // Control held: a box over the picture measures its grain, nothing else happens to the crop.
    DragShown({{400, 450}, {500, 520}, {560, 560}}, {"ctrl"});
    ASSERT_TRUE(WaitForCount("REGRAIN : grain measured", 10)) << Log();
    EXPECT_EQ(Count("REGRAIN : crop box"), 1u);
    Settle();
    ExpectPage("app", "regrain_crop.png");

    PressLogged(1210, 32, "[Controls]");
    Settle();
    ExpectPage("app", "regrain_measured.png");
    PressLogged(1210, 32, "ReGrainExit");
    PressLogged(1210, 32, "[Return]");
    ExitFromMain(z);
}

// Compositing: the clip picked as front, back and matte; the grain laid over the back through the
// matte, the picture around a crop box is the front over the back. Alt over Back picks the back
// again on the reels and comes back to the picture; Play plays the processed clip and returns.
TEST_F(ReGrainOnScreen, CompositingShowsTheFrontOverTheBackAroundTheBoxAndAltLoadsAClip) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportThreePictures();
    PressLogged(330, 892, "[Effects]");
    PressLogged(480, 312, "[Grain]");
    Settle();
    ASSERT_TRUE(Drawn(710, 900, 96, 44)) << "the Comp button";
    PressLogged(758, 922, "[Comp]");
    PressLogged(80, 922, "[Select]");
    for (int role = 0; role < 3; ++role)
        Press(640, 265); // front, back and matte: the clip
    Press(1150, 265);    // the destination after the clip
    Settle();
    PressLogged(58, 872, "[5245]");

    PressLogged(530, 922, "[View]");
    Settle();
    ASSERT_TRUE(Drawn(900, 260, 96, 44)) << "the Back button";
    ASSERT_TRUE(Drawn(160, 140, 140, 44)) << "the Over back button";
    PressLogged(230, 162, "[Over back]");
    PressLogged(530, 162, "[Matte]");
    PressLogged(230, 282, "[Result]");
    PressLogged(530, 282, "[Crop]");
    DragShown({{600, 600}, {650, 650}, {700, 700}});
    ASSERT_TRUE(WaitForCount("REGRAIN : crop box", 10)) << Log();
    Settle();
    ExpectPage("app", "regrain_composite.png");

    // Without Alt the press is the Back view's; with Alt it picks a back on the reels.
    Xdotool(Move(948, 282) + " keydown alt mousedown 1");
    ASSERT_TRUE(WaitForCount("ReGrainLoadBack", 10)) << Log();
    Xdotool(" mouseup 1 keyup alt");
    Press(640, 265); // the back, on the reels of the page's controls (the pick waits for it)
    ASSERT_TRUE(WaitForCount("REGRAIN : back shot", 10)) << Log();
    Settle();
    ASSERT_TRUE(Drawn(900, 260, 96, 44)) << "back on the picture";
    EXPECT_EQ(Count("[Back]"), 0u) << "the Back view was pressed";

    PressLogged(380, 282, "[Process]");
    ASSERT_TRUE(WaitForCount("REGRAIN : 3 frames processed into clip", 60)) << Log();
    Settle();
    ASSERT_TRUE(Drawn(842, 200, 56, 40)) << "the Play button";
    const Shot before = Capture();
    PressLogged(870, 220, "[Play]");
    Settle();
    PressLogged(1210, 32, "[Return]"); // the player's end
    Settle();
    EXPECT_FALSE(Differ(before, Capture(), "1260x600+10+92"))
        << "the picture is not as it was before the player";
    PressLogged(1210, 32, "[Controls]");
    PressLogged(1210, 32, "ReGrainExit");
    PressLogged(1210, 32, "[Return]");
    ExitFromMain(z);
}

} // namespace
