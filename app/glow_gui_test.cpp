// The Glow page in the running program, driven with XTest as an operator would: a sequence is
// imported onto reel 1, the Glow page opens from the Effects page, Select picks the clip and a
// destination after it, the timeline's buttons step the page's frame (the frame row says where
// it is), the page is compared with its golden picture, Process makes the new clip from the first
// frame, and the new clip exported from the Images page equals, frame by frame, what the glow
// kernel makes of the imported frames with the page's values.
//
// The golden picture testdata/glow_page.png is this test's own capture, made with
// ZINTH_WRITE_GOLDEN=1 and checked by eye.
#include "app/screentest.h"

#include "colour/glow.h"
#include "frame/colordepth.h"
#include "ip/ipinit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int GlowW = 720, GlowH = 576;
using screentest::EnterX;
using screentest::EnterY;
using screentest::ButtonY;
using screentest::ExitX;

class GlowOnScreen : public screentest::ProgramOnScreen {
protected:
    // From the Main page: the Glow page from the Effects page, Select on the clip centred on
    // reel 1 and a destination after it.
    void OpenOnTheClip() {
        PressLogged(330, 892, "[Effects]");
        ASSERT_TRUE(Drawn(10, 440, 300, 44)) << "the Glow button";
        PressLogged(160, 462, "[Glow]");
        PressLogged(80, 922, "[Select]");
        Press(640, 265);  // the clip
        Press(1150, 265); // the destination after it
        Settle();
    }
};

TEST_F(GlowOnScreen, TheTimelineStepsThePageAndProcessGivesTheKernelsFrames) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportThreePictures(); // clip shot_ on reel 1
    const fs::path images = home / "images";

    ASSERT_NO_FATAL_FAILURE(OpenOnTheClip());

    // The timeline's buttons move the page's frame: forward one, to the last, back one.
    ASSERT_TRUE(Drawn(190, 700, 56, 40)) << "the step-forward button";
    PressLogged(218, 720, "[>]");
    Settle();
    PressLogged(338, 720, "[>|]");
    Settle();
    PressLogged(158, 720, "[<]");
    Settle();
    PressLogged(430, 720, "[Frame 2]"); // the frame row says frame 2; the keypad opens
    Xdotool(Move(EnterX, EnterY) + " click 1");
    Settle();
    // The picture at frame 2, with the timeline row under it.
    PressLogged(530, 922, "[View]");
    Settle();
    ExpectPage("app", "glow_page.png");
    PressLogged(1210, 32, "[Controls]");

    // From the first frame, Process (once: a press repeated while it runs would make another).
    PressLogged(38, 720, "[|<]");
    Settle();
    Press(230, 922);
    ASSERT_TRUE(WaitForCount("GLOW : 3 frames processed into clip", 30)) << Log();
    Settle();
    PressLogged(1210, 32, "OpticsEnd");
    PressLogged(1210, 32, "[Return]");

    // The new clip (centred on reel 1 after processing) exported from the Images page.
    ExportCentredClip("glowed");

    ClrSetDepth(8, GlowW);
    std::vector<uint64_t> table(size_t(GlowW) * GlowH); // the box filters' summed-area table
    IP_Init(table.data(), nullptr, GlowW, GlowH, GlowW * GlowH, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
            0, 0, 0, 0, 0);
    std::vector<uint8_t> expected(size_t(GlowW) * GlowH * 3), work(expected.size());
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        const std::string n = std::to_string(i);
        const fs::path out = images / ("glowed.000" + n + ".sgi");
        ASSERT_TRUE(fs::exists(out)) << out << "\n" << Log();
        std::vector<uint8_t> in = Pixels(images / ("shot_000" + n + ".sgi")), got = Pixels(out);
        ASSERT_EQ(in.size(), expected.size());
        ASSERT_EQ(got.size(), expected.size());
        GlowFrame(in.data(), nullptr, expected.data(), work.data(), GlowParams{});
        EXPECT_TRUE(got == expected) << "frame " << i << " differs from the kernel's";
        EXPECT_FALSE(got == in) << "no glow";
    }

    PressLogged(1210, 32, "[Return]");
    ExitFromMain(z);
}

// Flat frames at levels across the band of the default threshold (75 %) and softness (10 %):
// a flat frame's blur is itself, so each processed frame is one level, the front screened with
// its own bright part c w(L), w the ramp centred on the threshold (0 at 70 %, half at 75 %, all
// at 80 %). The clip exported from the Images page holds the levels the ramp gives.
TEST_F(GlowOnScreen, FlatLevelsGlowAsTheRampCentredOnTheThreshold) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    const int levels[] = {176, 184, 191, 199, 206}; // 0.69, 0.72, 0.75, 0.78, 0.81 of 255
    std::vector<std::string> made;
    for (int v : levels) {
        char grey[8];
        std::snprintf(grey, sizeof grey, "%02x%02x%02x", v, v, v);
        made.push_back("-size 720x576 xc:#" + std::string(grey) + " -depth 8 -type TrueColor");
    }
    ImportPictures(made);
    PressLogged(ExitX, ButtonY, "[Return]");

    ASSERT_NO_FATAL_FAILURE(OpenOnTheClip());
    ASSERT_TRUE(Drawn(190, 700, 56, 40)) << "the timeline";
    Press(230, 922);
    ASSERT_TRUE(WaitForCount("GLOW : 5 frames processed into clip", 30)) << Log();
    Settle();
    PressLogged(1210, 32, "OpticsEnd");
    PressLogged(1210, 32, "[Return]");
    ExportCentredClip("levels");

    for (size_t i = 0; i < std::size(levels); ++i) {
        const double c = levels[i], x = std::clamp((c / 255 - 0.70) / 0.10, 0.0, 1.0);
        const double g = c * x * x * (3 - 2 * x);
        const double want = 255 - (255 - c) * (255 - g) / 255;
        const fs::path out = home / "images" / ("levels.000" + std::to_string(i + 1) + ".sgi");
        ASSERT_TRUE(fs::exists(out)) << out << "\n" << Log();
        const std::vector<uint8_t> got = Pixels(out);
        ASSERT_FALSE(got.empty());
        const auto [lo, hi] = std::minmax_element(got.begin(), got.end());
        EXPECT_EQ(*lo, *hi) << "a flat frame stays flat, level " << c;
        EXPECT_NEAR(got[got.size() / 2], want, 1.0) << "level " << c;
    }
    PressLogged(1210, 32, "[Return]");
    ExitFromMain(z);
}

} // namespace
