// The Grain removal page in the running program, driven with XTest as an operator would: a
// sequence is imported onto reel 1, the page opens from the Effects page, Same before any Select
// is refused, Select picks the clip and a destination after it, the gains and radii are typed on
// the keypad with their links lit (the other two channels follow), Undo takes back a typed
// change, the picture is compared with its golden capture, Process makes the new clip from the
// first frame, and the new clip exported from the Images page equals, frame by frame, what a
// grain-removal node without a display makes of the imported frames with the same values.
//
// A second run draws a crop box at the picture's right edge (it grows to 32 x 32 and moves back
// inside), after the crop switch alone showed the front in both views, and shows the blue channel
// alone as grey.
//
// The golden pictures testdata/degrain_*.png are this test's own captures, made with
// ZINTH_WRITE_GOLDEN=1 and checked by eye.
#include "app/screentest.h"

#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "grain/degrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using screentest::Shot;

constexpr int GrainW = 720, GrainH = 576;

class DeGrainOnScreen : public screentest::ProgramOnScreen {};

TEST_F(DeGrainOnScreen, LinkedValuesTypedOnTheKeypadReachTheProcessedClip) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportThreePictures(); // clip shot on reel 1
    const fs::path images = home / "images";

    PressLogged(330, 892, "[Effects]");
    ASSERT_TRUE(Drawn(330, 340, 300, 44)) << "the Grain removal button";
    PressLogged(480, 362, "[Grain removal]");

    // Same before any Select: refused, the page keeps no clip.
    ASSERT_TRUE(Drawn(160, 900, 140, 44)) << "the Same button";
    Press(230, 922);
    ASSERT_TRUE(WaitForCount("No clips were saved for this page yet", 10)) << Log();
    Settle();

    PressLogged(80, 922, "[Select]");
    Press(640, 265);  // the clip
    Press(1150, 265); // the destination after it
    Settle();

    // Both links lit: a typed red value moves green and blue by as much.
    PressLogged(686, 872, "[Gain link]");
    PressLogged(686, 822, "[Radius link]");
    TypeValue(108, 872, "[Red gain 0]", "10");
    // One more gain change, taken back by Undo (all three channels return to 10).
    TypeValue(310, 872, "[Green gain 10]", "40");
    PressLogged(680, 922, "[Undo]");
    Settle();
    TypeValue(108, 822, "[Red radius 0]", "30");
    ExpectPage("app", "degrain_page.png");

    PressLogged(530, 922, "[View]");
    PressLogged(230, 282, "[Result]");
    Settle();
    ExpectPage("app", "degrain_view.png");
    PressLogged(1210, 32, "[Controls]");

    // From the first frame, Process (once: a press repeated while it runs would make another).
    PressLogged(38, 720, "[|<]");
    Settle();
    Press(380, 922);
    ASSERT_TRUE(WaitForCount("DEGRAIN : 3 frames processed into clip", 60)) << Log();
    Settle();
    PressLogged(1210, 32, "DeGrainExit");
    PressLogged(1210, 32, "[Return]");

    // The new clip (centred on reel 1 after processing) exported from the Images page.
    ExportCentredClip("degrained");

    ClrSetDepth(8, GrainW);
    FrameWidth = GrainW;
    FrameHeight = GrainH;
    DeGrainNode node;
    const size_t bytes = size_t(GrainW) * GrainH * 3;
    std::vector<uint8_t> front(bytes), smooth(bytes), edges(bytes), spare(bytes), out(bytes);
    ASSERT_EQ(degrainSetBuffers(&node, GrainW, GrainH, front.data(), smooth.data(), edges.data(),
                                spare.data(), out.data(), bytes),
              1);
    for (NodeFloatParam* c : {&node.redGain, &node.greenGain, &node.blueGain})
        c->value = 10;
    for (NodeFloatParam* c : {&node.redRadius, &node.greenRadius, &node.blueRadius})
        c->value = 30;
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        const std::string n = std::to_string(i);
        const fs::path made = images / ("degrained.000" + n + ".sgi");
        ASSERT_TRUE(fs::exists(made)) << made << "\n" << Log();
        std::vector<uint8_t> in = Pixels(images / ("shot_000" + n + ".sgi")), got = Pixels(made);
        ASSERT_EQ(in.size(), bytes);
        ASSERT_EQ(got.size(), bytes);
        // The framestore keeps the rows bottom first, ImageMagick top first.
        const size_t row = size_t(GrainW) * 3;
        for (int y = 0; y < GrainH; ++y)
            std::copy_n(in.begin() + std::ptrdiff_t(row * (GrainH - 1 - y)), row,
                        front.begin() + std::ptrdiff_t(row * y));
        node.render(i, 0);
        std::vector<uint8_t> expected(bytes);
        for (int y = 0; y < GrainH; ++y)
            std::copy_n(out.begin() + std::ptrdiff_t(row * (GrainH - 1 - y)), row,
                        expected.begin() + std::ptrdiff_t(row * y));
        EXPECT_TRUE(got == expected) << "frame " << i << " differs from the node's";
        EXPECT_FALSE(got == in) << "no grain removed";
    }

    PressLogged(1210, 32, "[Return]");
    ExitFromMain(z);
}

TEST_F(DeGrainOnScreen, ACropBoxAtTheEdgeGrowsInsideAndOneChannelShowsAsGrey) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportThreePictures();
    PressLogged(330, 892, "[Effects]");
    PressLogged(480, 362, "[Grain removal]");
    PressLogged(80, 922, "[Select]");
    Press(640, 265);
    Press(1150, 265);
    Settle();
    PressLogged(686, 822, "[Radius link]");
    TypeValue(108, 822, "[Red radius 0]", "40");

    PressLogged(530, 922, "[View]");
    ASSERT_TRUE(Drawn(460, 260, 140, 44)) << "the Crop button";
    PressLogged(530, 282, "[Crop]");
    // The switch alone, no box yet: the front in both views.
    PressLogged(80, 282, "[Front]");
    Settle();
    const Shot front = Capture();
    PressLogged(230, 282, "[Result]");
    Settle();
    const Shot result = Capture();
    EXPECT_FALSE(Differ(front, result, "720x576+281+67")) << "crop on without a box";

    // A 10 x 10 drag against the picture's right edge (the picture spans x 281 to 1000).
    DragShown({{985, 600}, {990, 605}, {995, 610}});
    ASSERT_TRUE(WaitForCount("DEGRAIN : crop box", 10)) << Log();
    const std::string log = Log();
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + log.rfind("crop box"), "crop box %d,%d to %d,%d", &x1, &y1,
                          &x2, &y2),
              4);
    EXPECT_EQ(x2, GrainW - 1) << "moved back inside the frame";
    EXPECT_EQ(x2 - x1 + 1, 32);
    EXPECT_EQ(y2 - y1 + 1, 32);

    // One channel as grey: exclusive keeps red, then blue pressed shows blue alone.
    PressLogged(658, 282, "[Excl]");
    PressLogged(858, 282, "[B]");
    Settle();
    ExpectPage("app", "degrain_crop.png");

    PressLogged(1210, 32, "[Controls]");
    PressLogged(1210, 32, "DeGrainExit");
    PressLogged(1210, 32, "[Return]");
    ExitFromMain(z);
}

} // namespace
