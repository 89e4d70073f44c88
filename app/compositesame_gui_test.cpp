// Same on the Compositing page, as an operator meets it on a fresh machine and after a restart.
// Three clips of 25 frames, all named shot_ (imported from three folders): a red-to-yellow
// front, a blue-to-cyan back and a matte of a white disc, each moving from frame to frame. Before
// any Select, Same refuses with its message and Process refuses too (the page has no clips);
// then Select picks the three clips and a destination. After Exit and a restart, Same gives the
// same three clips back (found by their ids, since their names say nothing): the composite in
// the viewer is the one Select showed, and Process from the first frame makes 25 frames, as
// many as the clips hold.
//
// The golden picture testdata/compositesame_view.png is this test's own capture, made with
// ZINTH_WRITE_GOLDEN=1 and checked by eye.
#include "app/screentest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using screentest::ButtonY;
using screentest::ConfirmX;
using screentest::ExitX;
using screentest::Shot;
namespace fs = std::filesystem;

constexpr int SameClipFrames = 25;
// Where the reels are pressed: the middle of reels 1 and 2 on the Images page and on the
// Compositing page, and a place right of the middle (on a reel's clip centred there, or past it).
constexpr int ImagesReel1Y = 895, ImagesReel2Y = 260, CompReel1Y = 265, CompReel2Y = 165;
constexpr int ReelMiddleX = 640, ReelRightX = 1150, ReelLeftOfMiddleX = 550;

class CompositeSameOnScreen : public screentest::ProgramOnScreen {
protected:
    // On the Images page: the pictures folder/shot_0001.sgi ... made with the convert arguments
    // that picture(frame) gives, imported as clip shot at the reel place pressed.
    void ImportClip(const std::string& folder, std::string (*picture)(int frame), int x, int y) {
        const fs::path dir = home / "images" / folder;
        fs::create_directories(dir);
        std::vector<std::pair<std::string, fs::path>> pictures;
        for (int i = 1; i <= SameClipFrames; ++i) {
            char file[32];
            std::snprintf(file, sizeof file, "shot_%04d.sgi", i);
            pictures.push_back({picture(i) + " -depth 8 -type TrueColor", dir / file});
        }
        ASSERT_EQ(screentest::ReusePictures(pictures), "");
        const size_t imports = Count("[Import]");
        ASSERT_TRUE(Drawn(10, 770, 200, 44)) << "no Import button";
        Press(110, 792);
        Press(x, y); // Import waits for the destination before its press is logged
        ASSERT_TRUE(WaitForCount("[Import]", 30, imports + 1)) << Log();
        Settle(); // the file list is up
        const size_t imported = Count(" frames imported into clip shot");
        TypeName((dir / "shot_0001").string());
        ASSERT_TRUE(WaitForCount(std::to_string(SameClipFrames) + " frames imported into clip shot",
                                 30, imported + 1))
            << Log();
        Settle();
    }
    // From the Main page to the Compositing page.
    void OpenCompositing() {
        PressLogged(330, 892, "[Effects]");
        ASSERT_TRUE(Drawn(10, 290, 300, 44)) << "no Compositing button on the Effects page";
        PressLogged(160, 312, "[Compositing]");
        Settle();
        ASSERT_TRUE(Drawn(135, 910, 120, 44)) << "no Same button on the Compositing page";
    }
    // From the Compositing page: the composite at the first frame in the viewer.
    Shot ViewFirstFrame() {
        const Shot page = Capture();
        EXPECT_TRUE(Drawn(page, 10, 428, 56, 40)) << "no |< button";
        EXPECT_TRUE(Drawn(page, 385, 910, 120, 44)) << "no View button";
        PressLogged(40, 448, "[|<]");
        PressLogged(445, 932, "[View]");
        Settle();
        EXPECT_TRUE(Drawn(10, 330, 1260, 600)) << "no picture in the viewer";
        return Capture();
    }
    // From the viewer: back to the Main page, Exit and Confirm.
    void ExitFromTheViewer(ZinthProcess& z) {
        PressLogged(ExitX, ButtonY, "[Controls]");
        PressLogged(ExitX, ButtonY, "[Return]"); // to the Effects page
        PressLogged(ExitX, ButtonY, "[Return]"); // to the Main page
        ExitFromMain(z);
    }
    // The frames the framestore holds (fsvol beside the program).
    size_t HeldFrames() {
        std::string fsvol = "cd " + home.path().string() + " && env";
        for (const std::string& e : env)
            fsvol += " '" + e + "'";
        const std::string info = Shell(fsvol + " " + (testsupport::BinDir() / "fsvol").string() +
                                       " info " + (home / "framestore.vol").string() + " 2>&1");
        const size_t at = info.find("held:");
        EXPECT_NE(at, std::string::npos) << info;
        std::istringstream held(info.substr(at + 5, info.find('\n', at) - at - 5));
        size_t n = 0;
        for (std::string entry; held >> entry;)
            n += entry != "none";
        return n;
    }
};

TEST_F(CompositeSameOnScreen, AfterARestartSameGivesBackTheClipsAndProcessesTheirFrames) {
    Shot selected;
    {
        ZinthProcess z({"-m"}, env);
        ASSERT_TRUE(StartedUp()) << z.out() << z.err();
        PressLogged(200, 792, "[Images]");
        PressLogged(320, 682, "[Sequence]");
        // The front on reel 1, the back and the matte after it on reel 2.
        ASSERT_NO_FATAL_FAILURE(ImportClip(
            "front",
            [](int i) {
                return "-size 720x576 gradient:#d02020-#f0d040 -roll +0+" + std::to_string(8 * i);
            },
            ReelMiddleX, ImagesReel1Y));
        ASSERT_NO_FATAL_FAILURE(ImportClip(
            "back",
            [](int i) {
                return "-size 576x720 gradient:#1030a0-#20c0c0 -rotate 90 -roll +" +
                       std::to_string(8 * i) + "+0";
            },
            ReelMiddleX, ImagesReel2Y));
        ASSERT_NO_FATAL_FAILURE(ImportClip(
            "matte",
            [](int i) {
                const int x = 200 + 10 * i;
                return "-size 720x576 xc:black -fill white -draw 'circle " + std::to_string(x) +
                       ",288 " + std::to_string(x) + ",120'";
            },
            ReelRightX, ImagesReel2Y));
        PressLogged(ExitX, ButtonY, "[Return]");
        ASSERT_NO_FATAL_FAILURE(OpenCompositing());

        // Nothing to give back yet: Same says so and waits for no pick, and Process has no clips.
        PressLogged(195, 932, "[Same]");
        ASSERT_TRUE(WaitForCount("No clips were saved for this page yet", 10)) << Log();
        PressLogged(445, 932, "[View]");
        ASSERT_TRUE(Drawn(510, 260, 120, 44)) << "no Process button under the viewer";
        PressLogged(570, 282, "[Process]");
        ASSERT_TRUE(WaitForCount("No clips to process: pick them with Select or Same", 10))
            << Log();
        PressLogged(ExitX, ButtonY, "[Controls]");

        // Select: the front on reel 1, the back (the last frame left of the middle of reel 2),
        // the matte (in the middle of reel 2) and the destination after the front.
        ASSERT_TRUE(Drawn(10, 910, 120, 44)) << "no Select button";
        PressLogged(70, 932, "[Select]");
        Press(ReelMiddleX, CompReel1Y);
        Press(ReelLeftOfMiddleX, CompReel2Y);
        Press(ReelMiddleX, CompReel2Y);
        Press(ReelRightX, CompReel1Y);
        Settle();
        selected = ViewFirstFrame();
        ExitFromTheViewer(z);
    }
    fs::rename(home / ".log", home / "first.log");
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(OpenCompositing());
    const size_t before = HeldFrames();
    PressLogged(195, 932, "[Same]");
    Press(ReelRightX, CompReel1Y); // the destination after the front
    Settle();
    const Shot same = ViewFirstFrame();
    ExpectPage("app", "compositesame_view.png");
    // Front, back and matte as Select left them: the same composite.
    EXPECT_FALSE(Differ(selected, same, "1260x600+10+92")) << "Same shows other clips";

    ASSERT_TRUE(Drawn(510, 260, 120, 44)) << "no Process button under the viewer";
    PressLogged(570, 282, "[Process]");
    Settle(120);
    EXPECT_EQ(HeldFrames(), before + SameClipFrames) << Log();
    EXPECT_EQ(Count("No clips"), 0u) << Log();
    ExitFromTheViewer(z);
}

} // namespace
