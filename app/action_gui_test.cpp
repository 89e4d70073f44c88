// The 3D compositing page in the running program, driven with XTest as an operator would: three
// pictures imported onto reel 1, the page opened from the Effects page with the clip picked as
// front, back and matte and a destination after it, the image node made for it in the
// schematic, the view with its grid and safe frames against its golden picture, and Process
// making a new clip of the frames from the current one to the last.
//
// The golden pictures testdata/action_schematic.png and action_view.png are these tests' own
// captures, made with ZINTH_WRITE_GOLDEN=1 and checked by eye.
#include "app/screentest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using screentest::ButtonY;
using screentest::ExitX;
namespace fs = std::filesystem;

class ActionOnScreen : public screentest::ProgramOnScreen {
protected:
    // From the Main page: n pictures imported as clip shot_, the 3D page opened from the
    // Effects page and shot_ picked as front, back and matte, the destination after it.
    void OpenOnPictures(int n = 3) {
        ImportSequence(n);
        PressLogged(ExitX, ButtonY, "[Return]");
        Open3DPageOnTheImportedClip();
    }
};

// ImageMagick's peak signal-to-noise ratio of two pictures in dB (inf for equal ones: 1000).
double Psnr(const fs::path& a, const fs::path& b) {
    const std::string out =
        Shell("/usr/bin/compare -metric PSNR " + a.string() + " " + b.string() + " null: 2>&1");
    if (out.rfind("inf", 0) == 0) return 1000;
    return std::atof(out.c_str());
}

TEST_F(ActionOnScreen, AnImageNodeOverTheBackIsShownAndProcessed) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(OpenOnPictures());
    ASSERT_TRUE(Drawn(10, 330, 1260, 600)) << "no picture in the viewer";
    // The image node made for the clips, under its axis, in the schematic.
    ASSERT_TRUE(Drawn(510, 88, 120, 40)) << "no Schematic button";
    PressLogged(570, 108, "[Schematic]");
    Settle();
    ExpectPage("app", "action_schematic.png");
    PressLogged(445, 108, "[Camera]");
    PressLogged(1000, 292, "[Grid]");
    PressLogged(1105, 292, "[Safe act]");
    PressLogged(1210, 292, "[Titles]");
    Settle();
    ExpectPage("app", "action_view.png");

    // Process from the first frame to the last: three frames in a new clip. The front, back and
    // matte being one clip, each frame is its picture again (the image node fills the frame at
    // the camera's distance).
    ASSERT_TRUE(Drawn(220, 272, 100, 40)) << "no Process button";
    PressLogged(270, 292, "[Process]");
    ASSERT_TRUE(screentest::WaitFor(home / ".log", "3D : frame 3 written", 60)) << Log();
    Settle(60);
    PressLogged(ExitX, ButtonY, "[Return]"); // to the Effects page
    PressLogged(ExitX, ButtonY, "[Return]"); // to the Main page
    ExportCentredClip("act");
    std::vector<fs::path> frames;
    for (const auto& e : fs::directory_iterator(home / "images"))
        if (e.path().filename().string().rfind("act", 0) == 0) frames.push_back(e.path());
    std::sort(frames.begin(), frames.end());
    ASSERT_EQ(frames.size(), 3u) << Log();
    for (int i = 0; i < 3; ++i) {
        char source[32];
        std::snprintf(source, sizeof source, "shot_%04d.sgi", i + 1);
        EXPECT_GE(Psnr(frames[size_t(i)], home / "images" / source), 40.0) << frames[size_t(i)];
    }
    PressLogged(ExitX, ButtonY, "[Return]");
    ExitFromMain(z);
}

// ImageMagick's mean level of a picture, 0 to 1.
double Mean(const fs::path& file) {
    return std::atof(
        Shell("/usr/bin/convert " + file.string() + " -format '%[fx:mean]' info:").c_str());
}

// Cor front opens the Colour page on the layer's front; a gain of 130 typed there and Return
// back on the page: the processed frames are the front brightened (through the matte, which is
// the same picture, over the same back, so less than the gain itself).
TEST_F(ActionOnScreen, TheFrontCorrectedOnTheColourPageReachesTheProcessedFrames) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(OpenOnPictures());
    ASSERT_TRUE(Drawn(10, 88, 120, 40)) << "no Layers button";
    PressLogged(70, 108, "[Layers]");
    ASSERT_TRUE(Drawn(785, 860, 150, 40)) << "no Cor front button";
    PressLogged(860, 880, "[Cor front]");
    Settle();
    PressLogged(120, 822, "[Gain 100.0]");
    Settle(); // the keypad is up
    ClickEach({{screentest::KeyX[0], screentest::KeyY[2]},
               {screentest::KeyX[2], screentest::KeyY[2]},
               {screentest::KeyX[0], screentest::KeyY[3]},
               {screentest::EnterX, screentest::EnterY}});
    Settle();
    PressLogged(1210, 32, "[Return]"); // the Colour page's: back to the layer's page
    Settle();
    PressLogged(1210, 32, "[Back]");
    Settle();
    PressLogged(270, 292, "[Process]");
    ASSERT_TRUE(screentest::WaitFor(home / ".log", "3D : frame 3 written", 60)) << Log();
    Settle(60);
    PressLogged(ExitX, ButtonY, "[Return]");
    PressLogged(ExitX, ButtonY, "[Return]");
    ExportCentredClip("cor");
    std::vector<fs::path> frames;
    for (const auto& e : fs::directory_iterator(home / "images"))
        if (e.path().filename().string().rfind("cor", 0) == 0) frames.push_back(e.path());
    std::sort(frames.begin(), frames.end());
    ASSERT_EQ(frames.size(), 3u) << Log();
    const double before = Mean(home / "images" / "shot_0001.sgi"), after = Mean(frames[0]);
    EXPECT_GT(after, before * 1.05) << "the front is not brightened: " << before << " " << after;
    PressLogged(ExitX, ButtonY, "[Return]");
    ExitFromMain(z);
}

// A pen press during the process of ten frames at the finest anti-aliasing stops it: the new
// clip keeps exactly the frames logged as written, each its own framestore frame, and the
// message line says the pen interrupted the processing.
TEST_F(ActionOnScreen, APenPressStopsTheProcessKeepingTheFramesWritten) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(OpenOnPictures(10));
    ASSERT_TRUE(Drawn(135, 88, 120, 40)) << "no Render button";
    PressLogged(195, 108, "[Render]");
    Settle();
    ASSERT_TRUE(Drawn(940, 860, 150, 40)) << "no AA 6 button";
    PressLogged(1015, 880, "[AA 6]");
    PressLogged(1210, 32, "[Back]");
    Settle();
    PressLogged(270, 292, "[Process]");
    ASSERT_TRUE(screentest::WaitFor(home / ".log", "3D : frame 2 written", 60)) << Log();
    Press(640, 600); // the pen on the viewer
    ASSERT_TRUE(screentest::WaitFor(home / ".log", "Processing interrupted by the pen", 30))
        << Log();
    Settle();
    const std::string log = Log();
    size_t written = 0;
    for (size_t at = log.find("3D : frame "); at != std::string::npos;
         at = log.find("3D : frame ", at + 1))
        ++written;
    EXPECT_GE(written, 2u);
    EXPECT_LT(written, 10u) << "the pen stopped nothing";
    PressLogged(ExitX, ButtonY, "[Return]");
    PressLogged(ExitX, ButtonY, "[Return]");
    ExportCentredClip("stopped");
    size_t frames = 0;
    for (const auto& e : fs::directory_iterator(home / "images"))
        frames += e.path().filename().string().rfind("stopped", 0) == 0;
    EXPECT_EQ(frames, written) << log;
    PressLogged(ExitX, ButtonY, "[Return]");
    ExitFromMain(z);
}

// The axis dragged in the viewer with auto key on (as the page starts), at frame 1 and again at
// frame 3: each drag keys the node where the pen left it (the press logs where the node stands),
// and a press on the time line at frame 2 shows the node between its two keys.
TEST_F(ActionOnScreen, TheAxisKeyedAtTwoFramesStandsBetweenThemOnTheFrameBetween) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(OpenOnPictures());
    Settle();
    // The frame's centre is where the axis stands: its X arm runs to the right of it.
    DragShown({{660, 668}, {720, 700}, {780, 730}});
    Settle();
    ASSERT_TRUE(screentest::WaitFor(home / ".log", "3D : axis1 at 128.0 62.0 0.0, frame 1", 10))
        << Log();
    PressLogged(458, 248, "[>|]");
    Settle();
    DragShown({{780, 730}, {780, 660}, {780, 600}});
    Settle();
    ASSERT_TRUE(screentest::WaitFor(home / ".log", "3D : axis1 at 128.0 -68.0 0.0, frame 3", 10))
        << Log();
    Press(1051, 248); // the time line at frame 2
    Settle();
    ExpectPage("app", "action_keyed_between.png");
    PressLogged(ExitX, ButtonY, "[Return]");
    PressLogged(ExitX, ButtonY, "[Return]");
    ExitFromMain(z);
}

// The layer list shows each layer's number apart from its clips' names: the columns right of
// the number's glyphs hold a space's width of nothing before the name (a name drawn at a fixed
// column ran over the number, "1shot_").
TEST_F(ActionOnScreen, TheLayerListShowsTheNumberApartFromTheName) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(OpenOnPictures());
    PressLogged(70, 108, "[Layers]");
    Settle();
    ASSERT_TRUE(Drawn(10, 420, 1000, 230)) << "no layer list";
    const screentest::Shot shot = Capture();
    ASSERT_TRUE(shot);
    // The first row: its baseline 30 below the list's top, its glyphs up to 15 above it. Text is
    // near white (the current layer) or near black, the list grey and its rules darker grey.
    const int top = screenHeight - 1 - (420 + 230 - 1);
    std::vector<bool> inked;
    for (int x = 10; x < 300; ++x) {
        bool ink = false;
        for (int y = top + 12; y <= top + 32 && !ink; ++y) {
            const uint8_t* p = shot->At(x, y);
            const int high = std::max({p[0], p[1], p[2]}), low = std::min({p[0], p[1], p[2]});
            ink = low > 200 || high < 40;
        }
        inked.push_back(ink);
    }
    // The runs of inked columns from the left: the number's "1" and "." come first, and a
    // space's width of nothing after them before the name.
    std::vector<std::pair<int, int>> runs; // first column, end
    for (size_t x = 0; x < inked.size();) {
        if (!inked[x]) {
            ++x;
            continue;
        }
        const size_t start = x;
        while (x < inked.size() && inked[x])
            ++x;
        runs.push_back({int(start), int(x)});
    }
    ASSERT_GE(runs.size(), 3u) << "nothing written in the first row";
    EXPECT_GE(runs[2].first - runs[1].second, 5) << "the number runs into the name";
    ExpectPage("app", "action_layer_list.png");
    PressLogged(1210, 32, "[Back]");
    PressLogged(ExitX, ButtonY, "[Return]");
    PressLogged(ExitX, ButtonY, "[Return]");
    ExitFromMain(z);
}

// Keyer opens the keyer page on the layer; a front slip typed on its More page comes back to
// the layer when the page returns (the 3D page's slip button shows it).
TEST_F(ActionOnScreen, ASlipChangedOnTheKeyerPageComesBackToTheLayer) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(OpenOnPictures());
    PressLogged(70, 108, "[Layers]");
    ASSERT_TRUE(Drawn(630, 860, 150, 40)) << "no Keyer button";
    PressLogged(705, 880, "[Keyer]");
    Settle();
    ASSERT_TRUE(Drawn(1010, 265, 120, 44)) << "no More on the keyer's controls page";
    PressLogged(1070, 287, "[More]");
    Settle();
    PressLogged(245, 902, "[Front slip 0]");
    Settle(); // the keypad is up
    ClickEach(
        {{screentest::KeyX[2], screentest::KeyY[2]}, {screentest::EnterX, screentest::EnterY}});
    Settle();
    PressLogged(1210, 32, "[Controls]");
    PressLogged(ExitX, ButtonY, "[Return]"); // the keyer's: back to the layer's page
    Settle();
    PressLogged(85, 696, "[F slip 3]");
    Settle();
    ClickEach({{screentest::EnterX, screentest::EnterY}});
    Settle();
    PressLogged(1210, 32, "[Back]");
    PressLogged(ExitX, ButtonY, "[Return]");
    PressLogged(ExitX, ButtonY, "[Return]");
    ExitFromMain(z);
}

} // namespace
