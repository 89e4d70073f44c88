// The Warp and morph page in the running program, driven with XTest as an operator would: a
// sequence is imported onto reel 1, the page opens from the Effects page (each button checked
// drawn before it is pressed), Same before any Select is refused, Select picks the front and the
// destination on the reel, the front laid flat with the dissolve typed at 25 shows the front at
// three quarters (the viewer against ImageMagick's -evaluate multiply 0.75 within one level),
// the display rows show the front and the result, Reset all acts only after Confirm (the
// dissolve goes back to 0), Undo twice comes back to the reset state, Return leaves the page.
//
// The golden picture testdata/morf_page.png is this test's own capture, made with
// ZINTH_WRITE_GOLDEN=1 and checked by eye.
#include "app/screentest.h"
#include "channel/channel.h"
#include "composite/subpixel.h"
#include "display/graphics.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "morph/mesh.h"
#include "morph/meshtopo.h"
#include "morph/morfchannels.h"
#include "morph/morfrecord.h"
#include "morph/morfrender.h"
#include "morph/morfsetup.h"
#include "morph/morfsources.h"
// Last: the X headers' macros (Opposite, None...) would rename what the headers above declare.
#include "display/xgraphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using screentest::ButtonY;
using screentest::ConfirmX;
using screentest::ExitX;
using screentest::Shot;

class MorfOnScreen : public screentest::ProgramOnScreen {
protected:
    void SetUp() override {
        ProgramOnScreen::SetUp();
        env.push_back(DrawnItemsEnv());
    }
    // The last image rectangle the page logged (window coordinates, origin bottom left).
    bool ImageRect(int* x0, int* y0, int* x1, int* y1) {
        const std::string log = Log();
        const std::string key = "interactive pass drawn, view ";
        const size_t at = log.rfind(key);
        int view = 0;
        return at != std::string::npos &&
               std::sscanf(log.c_str() + at + key.size(), "%d, image at %d %d %d %d", &view, x0, y0,
                           x1, y1) == 5;
    }
    // The framestore frames the page logged as written, in order.
    std::vector<int> FramesWritten() {
        const std::string log = Log();
        const std::string key = "written to framestore frame ";
        std::vector<int> frames;
        for (size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1))
            frames.push_back(std::atoi(log.c_str() + at + key.size()));
        return frames;
    }
    // The setup the page last logged as saved.
    std::string SavedPath() {
        const std::string log = Log();
        const std::string key = "MORF : setup saved to ";
        const size_t at = log.rfind(key);
        if (at == std::string::npos) return "";
        const size_t from = at + key.size();
        return log.substr(from, log.find('\n', from) - from);
    }
    // From the Main page to the Warp and morph page, Same refused before any Select, then Select
    // of the imported clip as front and a destination after it.
    void OpenAndSelect() {
        ImportThreePictures(); // clip shot on reel 1
        ASSERT_TRUE(Drawn(330, 870, 300, 44)) << "the Effects button";
        PressLogged(330, 892, "[Effects]");
        ASSERT_TRUE(Drawn(330, 190, 300, 44)) << "the Warp and morph button";
        PressLogged(480, 212, "[Warp and morph]");

        ASSERT_TRUE(Drawn(115, 335, 100, 40)) << "the Same button";
        Press(165, 355);
        ASSERT_TRUE(WaitForCount("No clips were saved for this page yet", 10)) << Log();
        Settle();

        ASSERT_TRUE(Drawn(10, 335, 100, 40)) << "the Select button";
        PressLogged(60, 355, "[Select]");
        Press(640, 105);  // the clip, centred on the reel
        Press(1150, 105); // the destination after it
        ASSERT_TRUE(WaitForCount("MORF : entered, 3 frames, clip mode 0", 20)) << Log();
        Settle();
    }
    // The dissolve typed at 25, and the pass it asks for drawn.
    void DissolveAtTwentyFive() {
        ASSERT_TRUE(Drawn(10, 200, 205, 40)) << "the dissolve row";
        const size_t passes = Count("interactive pass drawn");
        TypeValue(112, 220, "[Dissolve 0]", "25");
        ASSERT_TRUE(WaitForCount("interactive pass drawn", 10, passes + 1)) << Log();
        Settle();
    }
    // The front laid flat and dissolved at 25.
    void FlatFrontAtTwentyFive() {
        ASSERT_TRUE(Drawn(220, 290, 100, 40)) << "the F flat button";
        PressLogged(270, 310, "[F flat]");
        ASSERT_NO_FATAL_FAILURE(DissolveAtTwentyFive());
    }
    // The viewer against the first imported picture through an ImageMagick operation, within
    // one level everywhere.
    void ExpectViewerShows(const std::string& operation) {
        const fs::path expected = home / "expected.png";
        ASSERT_EQ(screentest::MakePictures({{"'" + (home / "images" / "shot_0001.sgi").string() +
                                                 "' " + operation + " -depth 8",
                                             expected}}),
                  "");
        testsupport::Picture want;
        ASSERT_TRUE(testsupport::ReadPicture(expected, &want));
        double outside = 1;
        int worst = 255;
        CompareViewer(want, &outside, &worst);
        EXPECT_LE(outside, 0.0) << "samples off by more than one level";
        EXPECT_LE(worst, 1);
    }
    // How many samples of the viewer's picture differ from the expected picture by more than one
    // level, and the largest difference.
    void CompareViewer(const testsupport::Picture& expected, double* outside, int* worst) {
        int x0, y0, x1, y1;
        ASSERT_TRUE(ImageRect(&x0, &y0, &x1, &y1)) << Log();
        ASSERT_EQ(x1 - x0, expected.width) << "the page shows the frame at zoom 1";
        ASSERT_EQ(y1 - y0, expected.height);
        const Shot shot = Capture();
        ASSERT_TRUE(shot);
        const int top = shot->height - y1;
        size_t off = 0, all = 0;
        *worst = 0;
        // The axis glyph of the current mesh stands at the frame centre, its arrows 80 pixels
        // long with their labels, and the viewer's outline runs along the image's edge pixels:
        // both left out of the comparison.
        const int cx = expected.width / 2, cy = expected.height / 2;
        for (int y = 1; y < expected.height - 1; ++y)
            for (int x = 1; x < expected.width - 1; ++x) {
                const int up = expected.height - 1 - y;
                if (x >= cx - 4 && x <= cx + 110 && up >= cy - 4 && up <= cy + 110) continue;
                const uint8_t* a = shot->At(x0 + x, top + y);
                const uint8_t* b = expected.At(x, y);
                for (int c = 0; c < 3; ++c) {
                    const int d = std::abs(int(a[c]) - int(b[c]));
                    *worst = std::max(*worst, d);
                    off += d > 1;
                    ++all;
                }
            }
        *outside = double(off) / double(all);
    }
};

TEST_F(MorfOnScreen, AFlatFrontDissolvedAtTwentyFiveShowsThreeQuartersOfTheFront) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(OpenAndSelect());
    ASSERT_NO_FATAL_FAILURE(FlatFrontAtTwentyFive());

    ExpectViewerShows("-evaluate multiply 0.75");

    // The front view shows the front as it is.
    ASSERT_TRUE(Drawn(640, 335, 100, 40)) << "the Front view button";
    PressLogged(690, 355, "[Front]");
    Settle();
    ExpectPage("app", "morf_page.png");
    PressLogged(1000, 355, "[Result]");
    ASSERT_TRUE(WaitForCount("interactive pass drawn", 10)) << Log();

    // Reset all asks first; a press elsewhere leaves the dissolve where it was.
    PressLogged(995, 310, "[Reset all]");
    ASSERT_TRUE(MessageShown("WARP : Reset all the meshes, channels and settings? Press Confirm"));
    Press(60, 355 - 135); // the dissolve row: not Confirm
    Settle();
    EXPECT_EQ(Count("MORF : reset all"), 0u);
    PressLogged(995, 310, "[Reset all]");
    Press(1100, 310); // Confirm
    ASSERT_TRUE(WaitForCount("MORF : reset all", 10)) << Log();
    Settle();
    ASSERT_TRUE(Drawn(10, 200, 205, 40));

    PressLogged(890, 310, "[Undo]");
    PressLogged(890, 310, "[Undo]");
    ASSERT_TRUE(WaitForCount("MORF : undo", 10, 2)) << Log();

    PressLogged(1210, 32, "MorfEnd");
    ASSERT_TRUE(WaitForCount("MORF : left", 10)) << Log();
    PressLogged(ExitX, ButtonY, "[Return]"); // to the Main page
    PressLogged(ExitX, ButtonY, "[Exit]");
    Press(ConfirmX, ButtonY);
    EXPECT_EQ(z.wait(20), 0) << z.out() << z.err();
}

// Process pressed while the first Select of a run waits for its pick is refused on the message
// line (it used to do nothing, without a word), the pick given up and no clip made; Select
// again then enters the page.
TEST_F(MorfOnScreen, ProcessWhileTheFirstSelectWaitsIsRefused) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportThreePictures();
    PressLogged(330, 892, "[Effects]");
    ASSERT_TRUE(Drawn(330, 190, 300, 44)) << "the Warp and morph button";
    PressLogged(480, 212, "[Warp and morph]");
    ASSERT_TRUE(Drawn(10, 335, 100, 40)) << "the Select button";
    PressLogged(60, 355, "[Select]");
    ASSERT_TRUE(MessageShown("REELS : Pick the front clip on a reel"));
    ASSERT_TRUE(Drawn(1020, 10, 120, 44)) << "the Process button";
    PressLogged(1080, 32, "MorfProcess");
    EXPECT_TRUE(MessageShown(
        "WARP : A pick is waiting: finish picking the clips (or cancel it) before Process"));
    EXPECT_EQ(Listed().clips.size(), 1u) << "a clip made";
    PressLogged(60, 355, "[Select]");
    Press(640, 105);  // the clip, centred on the reel
    Press(1150, 105); // the destination after it
    ASSERT_TRUE(WaitForCount("MORF : entered, 3 frames, clip mode 0", 20)) << Log();
    Settle();
    EXPECT_EQ(Listed().clips.size(), 1u) << "a clip made";
    EXPECT_EQ(Count("frames into clip"), 0u) << Log();
    PressLogged(1210, 32, "MorfEnd");
    ASSERT_TRUE(WaitForCount("MORF : left", 10)) << Log();
    PressLogged(ExitX, ButtonY, "[Return]");
    ExitFromMain(z);
}

// The page enters with the front warped through empty meshes, which warp nothing: the result
// view shows the front through its texture, and the dissolve takes it down as it does a flat one.
TEST_F(MorfOnScreen, TheWarpedFrontOfAFreshEntryShowsTheFront) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(OpenAndSelect());
    ASSERT_TRUE(WaitForCount("interactive pass drawn", 10)) << Log();
    ExpectViewerShows("");

    ASSERT_NO_FATAL_FAILURE(DissolveAtTwentyFive());
    ExpectViewerShows("-evaluate multiply 0.75");
}

// A value's keypad stands in the viewer's right margin, beside the frame and above the rows:
// opened by the frame row, it leaves the frame shown and the display rows (Matte, Result,
// Meshes, Comp) as they were, and its keys are drawn where they are pressed; a digit and Enter
// on them set the frame.
TEST_F(MorfOnScreen, TheKeypadCoversNeitherTheFrameNorTheDisplayRows) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(OpenAndSelect());
    int x0, y0, x1, y1;
    ASSERT_TRUE(ImageRect(&x0, &y0, &x1, &y1)) << Log();
    const Shot before = Capture();
    ASSERT_TRUE(before);
    PressLogged(85, 175, "[Frame 1]");
    Settle();
    const Shot open = Capture();
    ASSERT_TRUE(open);
    EXPECT_TRUE(Listed().keypad) << "no keypad";
    // Window rows from the top: the frame, and the row of display buttons at 335 to 375.
    const int height = open->height;
    EXPECT_FALSE(testsupport::RegionsDiffer(*before, *open, x0, height - y1, x1 - x0, y1 - y0))
        << "the keypad covers the frame";
    EXPECT_FALSE(testsupport::RegionsDiffer(*before, *open, 640, height - 375, 630, 40))
        << "the keypad covers the display rows";
    // Its keys where they are pressed: four columns of six rows, 64 and 50 apart.
    for (int row = 0; row < 6; ++row)
        for (int column = 0; column < (row == 5 ? 3 : 4); ++column)
            EXPECT_TRUE(Drawn(open, 1006 + 64 * column, 796 - 50 * row, 60, 46))
                << "key " << row << "," << column;
    ExpectPage("app", "morf_keypad.png");
    ClickEach({{1100, 719}, {1228, 619}}); // 2, Enter
    PressLogged(85, 175, "[Frame 2]");
    Xdotool(" key Escape");
    Settle();
    PressLogged(1210, 32, "MorfEnd");
}

// The page left for the Filter page while its viewer is the last one drawn: the Filter page's
// Select and picks draw its own viewer, and the warp page's rows over its picture are not drawn
// there (they drew that viewer again, and the rows again, until the stack ran out).
TEST_F(MorfOnScreen, TheFilterPageAfterTheWarpPageDrawsItsOwnViewer) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(OpenAndSelect());
    ASSERT_TRUE(WaitForCount("interactive pass drawn", 10)) << Log();
    PressLogged(1210, 32, "[Return]");
    ASSERT_TRUE(Drawn(330, 690, 300, 44)) << "the Filter button";
    PressLogged(480, 712, "[Filter]");
    Press(80, 922);
    PressLogged(640, 265, "[]\tReel");
    Press(640, 165);
    Settle();
    ASSERT_TRUE(Drawn(95, 208, 80, 30)) << "the Filter page's Process row";
    PressLogged(screentest::ExitX, screentest::ButtonY, "[Return]");
    EXPECT_EQ(Log().find("Segmentation"), std::string::npos) << Log();
}

} // namespace

// Meshes edited on the viewer: in add mode a rubber band draws the first patch, in move mode a
// corner dragged follows the pen with its handles (the page with the patch against its golden),
// in delete mode a press inside the patch deletes it; then Process makes a clip of the frames and
// the message line names it.
TEST_F(MorfOnScreen, ARubberBandDrawsAPatchAndACornerFollowsThePen) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(OpenAndSelect());
    ASSERT_TRUE(WaitForCount("interactive pass drawn", 10)) << Log();
    int x0, y0, x1, y1;
    ASSERT_TRUE(ImageRect(&x0, &y0, &x1, &y1)) << Log();
    ASSERT_GT(x1 - x0, 60);
    ASSERT_GT(y1 - y0, 40);
    // Image points a quarter and three quarters in, as window points.
    const int ax = x0 + (x1 - x0) / 4, ay = y0 + (y1 - y0) / 4;
    const int bx = x0 + 3 * (x1 - x0) / 4, by = y0 + 3 * (y1 - y0) / 4;
    Xdotool(Move((x0 + x1) / 2, (y0 + y1) / 2) + " key a");
    ASSERT_TRUE(WaitForCount("MORF : edit mode 2", 10)) << Log();
    DragShown({{ax, ay}, {(ax + bx) / 2, (ay + by) / 2}, {bx, by}});
    ASSERT_TRUE(WaitForCount("MORF : first patch drawn", 10)) << Log();
    float cx = 0, cy = 0, fx0 = 0, fy0 = 0;
    {
        const std::string log = Log();
        float& fx = fx0;
        float& fy = fy0;
        ASSERT_EQ(std::sscanf(log.c_str() + log.rfind("first patch drawn from "),
                              "first patch drawn from %f %f to %f %f", &fx, &fy, &cx, &cy),
                  4)
            << log;
        EXPECT_NEAR(cx - fx, float(bx - ax), 1.5f) << "the band spans the drag";
        EXPECT_NEAR(cy - fy, float(by - ay), 1.5f);
    }
    Settle();

    Xdotool(Move((x0 + x1) / 2, (y0 + y1) / 2) + " key m");
    ASSERT_TRUE(WaitForCount("MORF : edit mode 0", 10)) << Log();
    DragShown({{bx, by}, {bx + 10, by + 5}, {bx + 20, by + 10}});
    ASSERT_TRUE(WaitForCount("MORF : selection moved", 10)) << Log();
    const std::string log = Log();
    float vx = 0, vy = 0;
    std::sscanf(log.c_str() + log.rfind("current vertex at "), "current vertex at %f %f", &vx, &vy);
    // The corner at the band's end follows the pen by the drag.
    EXPECT_NEAR(vx, cx + 20, 1.5f) << log;
    EXPECT_NEAR(vy, cy + 10, 1.5f) << log;
    Settle();
    EXPECT_TRUE(Drawn(10, 335, 100, 40)) << "the Select row went with the picture's redraw";
    ExpectPage("app", "morf_mesh_edit.png");

    // The mesh rows: Split, then a press released on the patch's lower side cuts it there. The
    // viewer's image rows stand two above the window's, as the band's corners say.
    ASSERT_TRUE(Drawn(890, 10, 120, 44)) << "the Mesh edit button";
    PressLogged(950, 32, "[Mesh edit]");
    ASSERT_TRUE(Drawn(556, 200, 74, 40)) << "the Split button";
    PressLogged(593, 220, "MORF : edit mode 101");
    const int lowY = y0 + int(std::lround(fy0)) - 2;
    PressLogged(x0 + int(std::lround((fx0 + cx) / 2)), lowY, "MORF : spline split");
    Settle();
    ExpectPage("app", "morf_mesh_rows.png"); // the mesh rows, the new vertex on the lower side

    // Delete mode: a press inside the patch deletes it, and the empty mesh shows the front whole.
    Xdotool(Move((x0 + x1) / 2, (y0 + y1) / 2) + " key d");
    ASSERT_TRUE(WaitForCount("MORF : edit mode 3", 10)) << Log();
    const size_t passes = Count("interactive pass drawn");
    PressLogged((ax + bx) / 2, (ay + by) / 2, "MORF : deleted under the pen");
    ASSERT_TRUE(WaitForCount("interactive pass drawn", 10, passes + 1)) << Log();
    Settle();
    ExpectViewerShows("");

    // Process from frame 1: a clip of the three output frames, each its own framestore frame.
    ASSERT_TRUE(Drawn(1020, 10, 120, 44)) << "the Process button";
    PressLogged(1080, 32, "MorfProcess");
    ASSERT_TRUE(WaitForCount("MORF : processed 3 frames into clip", 30)) << Log();
    // The line says where the frames went (it used to keep the last frame's progress).
    EXPECT_TRUE(MessageShown("WARP : 3 frames processed into clip shot_warp on reel 1"));
    const std::vector<int> written = FramesWritten();
    const std::set<int> frames(written.begin(), written.end());
    EXPECT_EQ(frames.size(), 3u) << Log();
    EXPECT_EQ(frames.count(8), 0u) << "never the black frame";
    EXPECT_EQ(frames.count(-1), 0u);

    // Read back from the framestore, the frames made are the source's frames byte for byte:
    // with the mesh gone the front is shown whole, as the viewer showed it above.
    std::set<std::string> made, sources;
    for (const auto& [entry, sum] : HeldFrames())
        (frames.count(std::stoi(entry)) ? made : sources).insert(sum);
    EXPECT_EQ(made.size(), 3u) << "three different pictures";
    for (const std::string& sum : made)
        EXPECT_EQ(sources.count(sum), 1u) << "a frame made equals a frame of the source";
}

namespace {

// The whole run of a setup on the page: with the clip mode on front and back, Select picks the
// front, the back and the destination; in add mode a rubber band draws the first patch and a
// pass over its right side grows a second; a box dragged with Control held (drawn as a band
// while it is dragged) picks the corners it holds and the X row moves them; with auto key a
// corner moved at frame 1 and another at frame 3; Save names a setup, Reset all with Confirm
// empties the meshes and Load brings the setup back (saved again under another name, its six
// mesh files are the first save's apart from the date line); Process from the first frame
// makes a clip, and after another Reset all and Load a second Process makes the same frames byte
// for byte, read back with fsvol.
TEST_F(MorfOnScreen, ASetupSavedResetAndLoadedProcessesToTheSameFrames) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportThreePictures();
    ASSERT_TRUE(Drawn(330, 870, 300, 44)) << "the Effects button";
    PressLogged(330, 892, "[Effects]");
    ASSERT_TRUE(Drawn(330, 190, 300, 44)) << "the Warp and morph button";
    PressLogged(480, 212, "[Warp and morph]");
    ASSERT_TRUE(Drawn(325, 335, 100, 40)) << "the F+Back button";
    PressLogged(375, 355, "[F+Back]");
    ASSERT_TRUE(Drawn(10, 335, 100, 40)) << "the Select button";
    PressLogged(60, 355, "[Select]");
    Press(640, 105);  // the front
    Press(640, 105);  // the back: the same clip
    Press(1150, 105); // the destination after it
    ASSERT_TRUE(WaitForCount("MORF : entered, 3 frames, clip mode 1", 20)) << Log();
    ASSERT_TRUE(WaitForCount("interactive pass drawn", 10)) << Log();
    Settle();
    int x0, y0, x1, y1;
    ASSERT_TRUE(ImageRect(&x0, &y0, &x1, &y1)) << Log();
    const int ax = x0 + (x1 - x0) / 4, ay = y0 + (y1 - y0) / 4;
    const int bx = x0 + (x1 - x0) / 2, by = y0 + 3 * (y1 - y0) / 4;

    // The first patch, and a second grown over its right side.
    Xdotool(Move((x0 + x1) / 2, (y0 + y1) / 2) + " key a");
    ASSERT_TRUE(WaitForCount("MORF : edit mode 2", 10)) << Log();
    DragShown({{ax, ay}, {(ax + bx) / 2, (ay + by) / 2}, {bx, by}});
    ASSERT_TRUE(WaitForCount("MORF : first patch drawn", 10)) << Log();
    Settle();
    DragShown({{bx - 20, (ay + by) / 2}, {bx, (ay + by) / 2}}); // the pen over the right side
    ASSERT_TRUE(WaitForCount("MORF : patch grown, 2 patches", 10)) << Log();
    Settle();

    // A Control box around the first patch's left side picks its two corners there.
    Xdotool(Move((x0 + x1) / 2, (y0 + y1) / 2) + " key m");
    ASSERT_TRUE(WaitForCount("MORF : edit mode 0", 10)) << Log();
    DragShown({{ax - 10, ay - 10}, {ax, (ay + by) / 2}, {ax + 10, by + 10}}, {"ctrl"});
    ASSERT_TRUE(WaitForCount("MORF : box added, 2 vertices picked", 10)) << Log();
    Settle();
    ExpectPage("app", "morf_box.png");

    // Typed on the X row, the two corners move together to x 150.
    ASSERT_TRUE(Drawn(890, 10, 120, 44)) << "the Mesh edit button";
    PressLogged(950, 32, "[Mesh edit]");
    ASSERT_TRUE(Drawn(640, 200, 150, 40)) << "the X row";
    TypeValue(715, 220, "[X ", "150");
    ASSERT_TRUE(WaitForCount("MORF : position X 150.00", 10)) << Log();

    // With auto key (on in a fresh record) a corner moved at frame 1, another at frame 3.
    const int lx = x0 + 150;
    DragShown({{lx, ay}, {lx + 5, ay + 5}, {lx + 10, ay + 10}});
    ASSERT_TRUE(WaitForCount("MORF : selection moved", 10)) << Log();
    Settle();
    ASSERT_TRUE(Drawn(10, 155, 150, 40)) << "the Frame row";
    TypeValue(80, 175, "[Frame 1]", "3");
    Settle();
    DragShown({{bx, by}, {bx + 8, by + 5}, {bx + 15, by + 10}});
    ASSERT_TRUE(WaitForCount("MORF : selection moved", 10, 2)) << Log();
    Settle();
    ExpectPage("app", "morf_keyed.png");

    // Saved, reset, loaded.
    ASSERT_TRUE(Drawn(635, 10, 120, 44)) << "the Save button";
    PressLogged(695, 32, "[Save]");
    Settle(); // the setups page up, its name entry open
    ASSERT_TRUE(Drawn(10, 440, 760, 44)) << "the name entry of the setups page";
    TypeName("warp1");
    ASSERT_TRUE(WaitForCount("MORF : setup saved to", 20)) << Log();
    Settle();
    const std::string saved = SavedPath();
    ASSERT_TRUE(fs::exists(saved)) << Log();
    EXPECT_TRUE(fs::exists(saved + ".Mesh5"));
    EXPECT_NE(testsupport::ReadFile(saved).find("Channel front_src/shapes\n\tValue"),
              std::string::npos)
        << "the shape keys of the moves";

    // Processed from the first frame; then reset, loaded from the setups page and processed
    // again.
    auto process = [&](size_t run) {
        ASSERT_TRUE(Drawn(790, 155, 52, 40)) << "the first-frame button";
        PressLogged(816, 175, "[|<]");
        ASSERT_TRUE(Drawn(1020, 10, 120, 44)) << "the Process button";
        PressLogged(1080, 32, "MorfProcess");
        ASSERT_TRUE(WaitForCount("MORF : processed 3 frames into clip", 30, run)) << Log();
        Settle();
    };
    process(1);
    ASSERT_TRUE(Drawn(955, 290, 100, 40)) << "the Reset all button";
    PressLogged(995, 310, "[Reset all]");
    Press(1100, 310); // Confirm
    ASSERT_TRUE(WaitForCount("MORF : reset all", 10)) << Log();
    Settle();
    ExpectPage("app", "morf_reset.png"); // no mesh
    ASSERT_TRUE(Drawn(510, 10, 120, 44)) << "the Load button";
    PressLogged(570, 32, "[Load]");
    Settle();
    ASSERT_TRUE(Drawn(10, 860, 400, 36)) << "the setup in the list";
    ExpectPage("app", "morf_setups.png");
    PressLogged(210, 878, "[warp1");
    ASSERT_TRUE(WaitForCount("MORF : setup loaded from", 20)) << Log();
    Settle();
    PressLogged(1210, 32, "[Return]"); // back to the page
    Settle();
    ExpectPage("app", "morf_loaded.png"); // the meshes as they were saved

    // Saved again under another name: the same files but for their dates.
    PressLogged(695, 32, "[Save]");
    Settle(); // the setups page up, its name entry open
    ASSERT_TRUE(Drawn(10, 440, 760, 44)) << "the name entry of the setups page";
    TypeName("warp2");
    ASSERT_TRUE(WaitForCount("MORF : setup saved to", 20, 2)) << Log();
    Settle();
    const std::string again = SavedPath();
    ASSERT_NE(again, saved);
    auto undated = [](const std::string& file) {
        std::istringstream in(testsupport::ReadFile(file));
        std::string line, out;
        while (std::getline(in, line))
            if (line.rfind("CreationDate", 0) != 0) out += line + "\n";
        return out;
    };
    EXPECT_EQ(undated(again), undated(saved));
    for (int i = 0; i < 6; ++i) {
        const std::string n = ".Mesh" + std::to_string(i);
        EXPECT_EQ(undated(again + n), undated(saved + n)) << n;
    }

    process(2);
    // Two clips of three frames, each frame of the second byte for byte the first's.
    const std::vector<int> made = FramesWritten();
    ASSERT_EQ(made.size(), 6u) << Log();
    std::map<int, std::string> byFrame;
    for (const auto& [entry, sum] : HeldFrames())
        byFrame[std::stoi(entry)] = sum;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(byFrame.count(made[size_t(i)]) && byFrame.count(made[size_t(i) + 3]));
        EXPECT_EQ(byFrame[made[size_t(i)]], byFrame[made[size_t(i) + 3]]) << "frame " << i + 1;
    }
    EXPECT_NE(byFrame[made[0]], byFrame[made[2]]) << "the meshes move between frames 1 and 3";
    EXPECT_TRUE(z.running()) << z.err();
}

// Process from the first frame, on the test's own framestore (8 bits) or on a fresh volume made
// with fsvol with one partition of 12-bit frames (depth 134, 8-bit proxies), on which the
// program starts at 12 bits: of the flat front dissolved at 25, or of a setup saved here and
// loaded through the page's Load (the front warped through a curved patch whose shape, turn and
// dissolve are keyed over the three frames, four jittered samples a pixel). Each frame made,
// read back with fsvol, is byte for byte the renderer's output frame for the same record
// computed here, in the test process on a GL of the same server, from the source frames read
// back the same way (for the setup, its files loaded here as the page loads them); at 12 bits
// each sample of the flat front is also three quarters of the imported picture's within one
// 12-bit level (an 8-bit pass would be off by up to eight).
class MorfProcessOnScreen : public MorfOnScreen {
protected:
    // The setup's files, written before the program starts so that its setups page lists them.
    fs::path SetupPath() { return home / "morf" / "keyed.morf"; }
    void SaveKeyedSetup() {
        fs::create_directories(SetupPath().parent_path());
        FrameWidth = 720;
        FrameHeight = 576;
        morfFrame.value = 1;
        morfFrames.value = 3;
        MorfInitState(4096, 4096, 1, 1, 1);
        MorfRecord* r = MorfSetup = MorfCurrent = MorfAllocate();
        const float p0[3] = {-0.5f, 575.5f, 0}, p1[3] = {719.5f, 575.5f, 0},
                    p2[3] = {719.5f, -0.5f, 0}, p3[3] = {-0.5f, -0.5f, 0};
        ASSERT_NE(MeshNewPatch(r->Meshes[MorfFrontSrc], p0, p1, p2, p3), nullptr);
        // The destination's corners pulled in and its handles turned, more at frame 3 than at 1.
        MeshRecord* dst = r->Meshes[MorfFrontDst];
        for (const float pull : {20.0f, 60.0f}) {
            ASSERT_EQ(dst->vertices.count, 4);
            ASSERT_EQ(dst->tangents.count, 8);
            for (MeshElement* e = dst->vertices.first; e; e = e->next) {
                auto* v = static_cast<MeshVertexRecord*>(e);
                v->Point[0] += v->Point[0] < 360 ? pull : -pull / 2;
                v->Point[1] += v->Point[1] < 288 ? pull / 3 : -pull;
            }
            int k = 0;
            for (MeshElement* e = dst->tangents.first; e; e = e->next, ++k) {
                auto* t = static_cast<MeshTangentRecord*>(e);
                t->Point[0] += float(k % 2 ? 1 : -1) * pull;
                t->Point[1] += float(k % 3 ? 1 : -1) * pull / 2;
            }
            ASSERT_EQ(MorfSetShapeKey(r, r->Groups[MorfFrontDst].shapes, pull < 30 ? 1 : 3), 1);
        }
        // Keyed from frame 1 to frame 3.
        for (auto [c, first, last] : {std::tuple{r->Groups[MorfFrontDst].rotation, 0.0f, 6.0f},
                                      std::tuple{r->Dissolve, 10.0f, 40.0f}}) {
            ChSetValue(c, first);
            ChKey(c, 1, 1);
            ChSetValue(c, last);
            ChKey(c, 3, 1);
        }
        r->UseDissolveCurves = 1;
        r->FrontLayerMode = MorfLayerWarped;
        r->TextureRender = 1;
        r->Samples = 4;
        r->KernelWidth = 1;
        r->Resolution = 20;
        for (MeshRecord* m : r->Meshes) { // as the page's rows do
            MeshSetPatchDecimation(m, r->Resolution + 1, r->Resolution + 1);
            MeshSetSplineDrawing(m, r->Resolution);
        }
        ASSERT_EQ(MorfSaveFiles(r, SetupPath().c_str()), 1);
        MorfDispose(&r);
        MorfSetup = MorfCurrent = nullptr;
    }
    // The saved setup loaded through the page's Load and its setups page.
    void LoadKeyedSetup() {
        ASSERT_TRUE(Drawn(510, 10, 120, 44)) << "the Load button";
        PressLogged(570, 32, "[Load]");
        Settle();
        ASSERT_TRUE(Drawn(10, 860, 400, 36)) << "the setup in the list";
        PressLogged(210, 878, "[keyed");
        ASSERT_TRUE(WaitForCount("MORF : setup loaded from", 20)) << Log();
        Settle();
        PressLogged(1210, 32, "[Return]"); // back to the page
        Settle();
    }
    void ProcessAndCompare(int depth, bool setup = false) {
        if (setup) {
            ASSERT_NO_FATAL_FAILURE(SaveKeyedSetup());
        }
        std::string fsvol = "cd " + home.path().string() + " && env";
        for (const std::string& e : env)
            fsvol += " '" + e + "'";
        fsvol += " " + (testsupport::BinDir() / "fsvol").string() + " ";
        const std::string volume = (home / "framestore.vol").string();
        int status = 0;
        if (depth == 12) {
            std::string made = Shell(fsvol + "init " + volume + " 600 2>&1", &status);
            ASSERT_EQ(status, 0) << made;
            made = Shell(fsvol + "mkpart " + volume + " 0 Main " +
                             (home / "clips" / "framestore.vol" / "Main").string() +
                             " 720 576 --depth 134 --proxy-ratio 0.5 --proxy-depth 130 2>&1",
                         &status);
            ASSERT_EQ(status, 0) << made;
        }

        ZinthProcess z({"-m"}, env);
        ASSERT_TRUE(StartedUp()) << z.out() << z.err();
        ASSERT_NO_FATAL_FAILURE(OpenAndSelect());
        if (setup) {
            ASSERT_NO_FATAL_FAILURE(LoadKeyedSetup());
        } else {
            ASSERT_NO_FATAL_FAILURE(FlatFrontAtTwentyFive());
        }
        ASSERT_TRUE(Drawn(790, 155, 52, 40)) << "the first-frame button";
        PressLogged(816, 175, "[|<]");
        ASSERT_TRUE(Drawn(1020, 10, 120, 44)) << "the Process button";
        PressLogged(1080, 32, "MorfProcess");
        ASSERT_TRUE(WaitForCount("MORF : processed 3 frames into clip", 30)) << Log();
        Settle();

        const std::vector<int> frames = FramesWritten();
        ASSERT_EQ(frames.size(), 3u) << Log();
        // The source clip's frames: the held frames not made by the run, in the order they
        // were allocated (HeldFrames leaves each read back in held<frame>.raw).
        std::vector<int> sources;
        for (const auto& [entry, sum] : HeldFrames()) {
            const int frame = std::stoi(entry);
            if (std::find(frames.begin(), frames.end(), frame) == frames.end())
                sources.push_back(frame);
        }
        std::sort(sources.begin(), sources.end());
        ASSERT_EQ(sources.size(), 3u);
        EXPECT_TRUE(z.running()) << z.err();

        // The renderer in a process of its own, on its own window of the program's server: its
        // connection ends with it, never left to a server that the next test has stopped.
        std::fflush(stdout);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            [&] {
                setenv("DISPLAY", screen.display().c_str(), 1);
                XGraphicsOpenDisplay();
                ClrSetDepth(depth == 12 ? CLR_12_BITS : CLR_8_BITS, 0);
                GraphicsInit();
                GraphicsScreen();
                SubPixelInit();
                FrameWidth = 720;
                FrameHeight = 576;
                MorfInitState(4096, 4096, 1, 1, 1);
                MorfRecord* r = MorfSetup = MorfCurrent = MorfAllocate();
                r->ClipSelect = 0;
                r->FrontLayerMode = MorfLayerFlat;
                if (setup) {
                    ASSERT_EQ(MorfLoadFiles(r, SetupPath().c_str(), 0), 1);
                    // The turn is about the frame centre in square pixels: the pixels' shape as the
                    // program has it from its partition (the 1.333 screen fsvol writes by default).
                    GraphicsScreenAspectRatio = 1.333f;
                    GraphicsPixelAspectRatio = GraphicsScreenAspectRatio / (720.0f / 576.0f);
                }
                std::vector<uint8_t> previous;
                const size_t bytes = size_t(720) * 576 * 3 * (depth == 12 ? 2 : 1);
                std::vector<uint8_t> mine(bytes);
                for (int i = 0; i < 3; ++i) {
                    SCOPED_TRACE(testing::Message() << "frame " << i + 1);
                    const fs::path raw = home / ("made" + std::to_string(i) + ".raw");
                    const std::string out =
                        Shell(fsvol + "read " + volume + " 0 " + std::to_string(frames[size_t(i)]) +
                                  " " + raw.string() + " 2>&1",
                              &status);
                    ASSERT_EQ(status, 0) << out;
                    const std::string made = testsupport::ReadFile(raw);
                    ASSERT_GE(made.size(), bytes) << "a frame of the partition's depth";
                    const std::string source = testsupport::ReadFile(
                        home / ("held" + std::to_string(sources[size_t(i)]) + ".raw"));
                    ASSERT_GE(source.size(), bytes);
                    if (setup) {
                        ASSERT_EQ(MorfRenderOutput(r, float(i + 1), source.data(), nullptr, nullptr,
                                                   mine.data(), nullptr, 720, 576, depth, 720, 576),
                                  1);
                    } else {
                        ASSERT_EQ(MorfRenderFrame(r, MorfDissolveFraction(25), source.data(),
                                                  nullptr, nullptr, mine.data(), 720, 576, depth,
                                                  720, 576),
                                  1);
                    }
                    size_t differ = 0;
                    for (size_t k = 0; k < bytes; ++k)
                        differ += uint8_t(made[k]) != mine[k];
                    EXPECT_EQ(differ, 0u) << "bytes of the frame made unlike the renderer's";
                    if (setup) {
                        // The warp is there: the frame is not the source dissolved as a flat front,
                        // and the keys move it from frame to frame.
                        EXPECT_NE(std::memcmp(made.data(), source.data(), bytes), 0);
                        if (!previous.empty()) {
                            EXPECT_NE(std::memcmp(previous.data(), made.data(), bytes), 0);
                        }
                        previous.assign(made.begin(), made.begin() + std::ptrdiff_t(bytes));
                        EXPECT_NE(MorfAccumulationUsed, 0) << "four samples accumulated";
                        EXPECT_FLOAT_EQ(ChGetCurrentValue(r->Dissolve), 10.0f + 15.0f * float(i));
                    }
                    if (depth != 12 || setup) continue;
                    char name[32];
                    std::snprintf(name, sizeof name, "shot_%04d.sgi", i + 1);
                    const std::vector<uint8_t> picture = Pixels(home / "images" / name);
                    ASSERT_EQ(picture.size(), size_t(720 * 576 * 3));
                    int worst = 0;
                    for (int y = 0; y < 576; ++y)
                        for (int x = 0; x < 720 * 3; ++x) {
                            // The framestore's rows run from the bottom up, ImageMagick's from the
                            // top down.
                            const size_t at = size_t(575 - y) * 720 * 3 + size_t(x);
                            uint16_t word;
                            std::memcpy(&word, made.data() + 2 * (size_t(y) * 720 * 3 + size_t(x)),
                                        2);
                            const double want = 0.75 * picture[at] * 257.0 / 16.0;
                            worst =
                                std::max(worst, int(std::lround(std::fabs(word / 16.0 - want))));
                        }
                    EXPECT_LE(worst, 1) << "in 12-bit levels";
                }
                MorfDispose(&r);
                MorfSetup = MorfCurrent = nullptr;
            }();
            std::fflush(stdout);
            _exit(testing::Test::HasFailure() ? 1 : 0);
        }
        int code = 0;
        ASSERT_EQ(waitpid(child, &code, 0), child);
        EXPECT_TRUE(WIFEXITED(code) && WEXITSTATUS(code) == 0) << "the renderer's frames (above)";
    }
};

TEST_F(MorfProcessOnScreen, ProcessOnATwelveBitFramestoreWritesTwelveBitFrames) {
    ProcessAndCompare(12);
}

TEST_F(MorfProcessOnScreen, ProcessWritesTheRenderersFramesAtEightBits) {
    ProcessAndCompare(8);
}

TEST_F(MorfProcessOnScreen, ALoadedSetupWithMeshesProcessesToTheRenderersFramesAtEightBits) {
    ProcessAndCompare(8, true);
}

TEST_F(MorfProcessOnScreen, ALoadedSetupWithMeshesProcessesToTheRenderersFramesAtTwelveBits) {
    ProcessAndCompare(12, true);
}

} // namespace

// The channel editor and settings pages of the Warp and morph page. On the channel page a press
// on a mesh's name selects its channels, Set key keys them (the editor draws the keys), Paste
// with nothing copied or onto a mesh's shape timing only says why on the message line; back on
// the page a drag on empty space turns the mesh by the selected rotation, and with P (the
// editor's pan) the viewer's presses do nothing. On the settings page the maps warp the front and
// the back to the auto mesh, the back is slipped five frames and the Interpolation moves the auto
// mesh; a morph of five frames processed through it begins with the front and ends with the back
// (numpy on the frames read back with fsvol).
namespace {

// The viewer of the page (10, 380, 1260 by 580) as crop geometry from the screen's top.
const std::string Viewer = "1260x580+10+63";
// The channel editor of the channel page (10, 400, 1260 by 560).
const std::string Editor = "1260x560+10+63";

class MorfControlsOnScreen : public MorfOnScreen {
protected:
    // The Warp and morph page from the Main page, in clip mode mode (its button's x), the clip
    // picked as many times as the mode asks and the destination after it.
    void OpenWarp(int modeX, int picks, const std::string& entered) {
        PressLogged(330, 892, "[Effects]");
        ASSERT_TRUE(Drawn(330, 190, 300, 44)) << "the Warp and morph button";
        PressLogged(480, 212, "[Warp and morph]");
        if (modeX >= 0) PressLogged(modeX, 355, modeX == 375 ? "[F+Back]" : "[Front]");
        ASSERT_TRUE(Drawn(10, 335, 100, 40)) << "the Select button";
        PressLogged(60, 355, "[Select]");
        for (int i = 0; i < picks; ++i)
            Press(640, 105);
        Press(1150, 105);
        ASSERT_TRUE(WaitForCount(entered, 20)) << Log();
        ASSERT_TRUE(WaitForCount("interactive pass drawn", 10)) << Log();
        Settle();
    }
    // The first patch drawn by a band from a to b (window points) in add mode.
    void DrawPatch(int ax, int ay, int bx, int by) {
        int x0, y0, x1, y1;
        ASSERT_TRUE(ImageRect(&x0, &y0, &x1, &y1));
        Xdotool(Move((x0 + x1) / 2, (y0 + y1) / 2) + " key a");
        ASSERT_TRUE(WaitForCount("MORF : edit mode 2", 10)) << Log();
        DragShown({{ax, ay}, {(ax + bx) / 2, (ay + by) / 2}, {bx, by}}, {}, Viewer);
        ASSERT_TRUE(WaitForCount("MORF : first patch drawn", 10)) << Log();
        Settle();
    }
    void Key(const std::string& key, const std::string& logged) {
        int x0, y0, x1, y1;
        ASSERT_TRUE(ImageRect(&x0, &y0, &x1, &y1));
        const size_t before = Count(logged);
        Xdotool(Move((x0 + x1) / 2, (y0 + y1) / 2) + " key " + key);
        ASSERT_TRUE(WaitForCount(logged, 10, before + 1)) << Log();
        Settle();
    }
    // The channel editor's list as the page logged it: the first row's foot, the row height and
    // the indent of a level.
    struct List {
        int left = 0, first = 0, row = 0, indent = 0;
    };
    List EditorList() {
        List l;
        const std::string log = Log();
        const size_t at = log.rfind("MORF : channel editor drawn at ");
        int b = 0, r = 0, t = 0;
        EXPECT_NE(at, std::string::npos) << log;
        if (at != std::string::npos)
            std::sscanf(log.c_str() + at,
                        "MORF : channel editor drawn at %d %d %d %d, list from %d down by %d, "
                        "indent %d",
                        &l.left, &b, &r, &t, &l.first, &l.row, &l.indent);
        return l;
    }
    // A press on the name of the list's row (0 the root) at depth, a group's name standing
    // right of its arrow.
    void PressRow(const List& l, int row, int depth, bool group, const std::string& logged) {
        const int ox = l.left + 10 + l.indent * depth, oy = l.first - row * l.row;
        PressLogged(ox + (group ? l.row + 8 : 6), oy + (l.row - 5) / 2, logged);
        Settle();
    }
};

TEST_F(MorfControlsOnScreen, TheChannelEditorKeysWhatItSelectsAndTheViewerTurnsTheMeshByIt) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportThreePictures();
    ASSERT_NO_FATAL_FAILURE(OpenWarp(-1, 1, "MORF : entered, 3 frames, clip mode 0"));
    int x0, y0, x1, y1;
    ASSERT_TRUE(ImageRect(&x0, &y0, &x1, &y1)) << Log();
    const int ax = x0 + (x1 - x0) / 3, ay = y0 + (y1 - y0) / 3;
    const int bx = x0 + 2 * (x1 - x0) / 3, by = y0 + 2 * (y1 - y0) / 3;
    ASSERT_NO_FATAL_FAILURE(DrawPatch(ax, ay, bx, by));

    // The channel rows, then the editor's page.
    ASSERT_TRUE(Drawn(220, 245, 100, 40)) << "the Channels button";
    PressLogged(270, 265, "[Channels]");
    ASSERT_TRUE(Drawn(220, 200, 100, 40)) << "the Editor button";
    PressLogged(270, 220, "[Editor]");
    ASSERT_TRUE(WaitForCount("MORF : channel editor drawn at", 10)) << Log();
    Settle();
    ASSERT_TRUE(Drawn(10, 400, 1260, 560)) << "the channel editor";
    const List list = EditorList();
    ASSERT_GT(list.row, 5) << Log();

    // Paste with nothing copied, on the dissolve (row 6 under the root): a message, nothing
    // pasted. Onto a mesh's group: its shape timing takes none.
    PressRow(list, 6, 1, false, "current dissolve, 1 selected");
    ASSERT_TRUE(Drawn(885, 300, 120, 40)) << "the Paste button";
    PressLogged(945, 320, "[Paste]");
    EXPECT_TRUE(MessageShown("WARP : Nothing copied: press Copy on a channel first")) << Log();
    PressRow(list, 1, 1, true, "current front_src, 8 selected");
    PressLogged(945, 320, "[Paste]");
    EXPECT_TRUE(MessageShown("WARP : A mesh's shape timing takes no pasted keys: pick another "
                             "channel"))
        << Log();
    EXPECT_EQ(Count("MORF : pasted onto"), 0u) << Log();

    // Its arrow opens the group: its curves are drawn. Set key on its eight channels at frame
    // 1: the editor draws the keys on them.
    {
        const int ox = list.left + 10 + list.indent, oy = list.first - list.row;
        PressLogged(ox + (list.row - 5) / 2, oy + (list.row - 5) / 2,
                    "current front_src, 8 selected");
        Settle();
    }
    const Shot unkeyed = Capture();
    ASSERT_TRUE(Drawn(10, 300, 120, 40)) << "the Set key button";
    PressLogged(70, 320, "MORF : keyed 8 channels at frame 1");
    Settle();
    EXPECT_TRUE(Differ(unkeyed, Capture(), Editor)) << "the keys are not drawn";
    ExpectPage("app", "morf_channels.png");

    // Back on the page, in move mode a drag on empty space turns the mesh by its rotation (a
    // degree a pixel of the drag), keyed at frame 1.
    PressLogged(ExitX, ButtonY, "[Return]");
    Settle();
    ASSERT_NO_FATAL_FAILURE(Key("m", "MORF : edit mode 0"));
    const Shot straight = Capture();
    const int ex = x0 + 20, ey = y0 + 20;
    DragShown({{ex, ey}, {ex + 15, ey}, {ex + 30, ey}}, {}, Viewer);
    ASSERT_TRUE(WaitForCount("MORF : front_src/rotation dragged to 30.0", 10)) << Log();
    Settle();
    EXPECT_TRUE(Differ(straight, Capture(), Viewer)) << "the mesh did not turn";

    // P, R and Z give the editor's pan, box zoom and zoom: the viewer's presses then do nothing.
    ASSERT_NO_FATAL_FAILURE(Key("r", "MORF : edit mode 11"));
    ASSERT_NO_FATAL_FAILURE(Key("z", "MORF : edit mode 10"));
    ASSERT_NO_FATAL_FAILURE(Key("p", "MORF : edit mode 9"));
    const Shot turned = Capture();
    Xdotool(Move(ex, ey) + " mousedown 1");
    session.AwaitPointerReads(10);
    Xdotool(Move(ex + 40, ey + 10));
    session.AwaitPointerReads(10);
    Xdotool(" mouseup 1");
    Settle();
    EXPECT_EQ(Count("dragged to"), 1u) << Log();
    EXPECT_FALSE(Differ(turned, Capture(), Viewer)) << "a press in pan mode changed the picture";

    // The editor's page shows the pan mode lit and the rotation's key.
    PressLogged(270, 220, "[Editor]");
    Settle();
    ASSERT_TRUE(Drawn(955, 350, 100, 40)) << "the Pan row";
    PressLogged(ExitX, ButtonY, "[Return]");
    PressLogged(1210, 32, "MorfEnd");
    EXPECT_TRUE(z.running()) << z.err();
}

// Ten frames: the first five one picture moving right, the last five another moving left.
std::vector<std::string> TwoShots() {
    std::vector<std::string> made;
    for (int i = 1; i <= 10; ++i)
        made.push_back("-size 720x576 -seed " + std::string(i <= 5 ? "3" : "8") +
                       " plasma: -roll " + (i <= 5 ? "+" : "-") + std::to_string(4 * i) +
                       "+0 -depth 8 -type TrueColor");
    return made;
}

TEST_F(MorfControlsOnScreen, AMorphThroughTheAutoMeshBeginsWithTheFrontAndEndsWithTheBack) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportPictures(TwoShots());
    PressLogged(ExitX, ButtonY, "[Return]");
    // Front and back the same clip: the back slipped by five frames below.
    ASSERT_NO_FATAL_FAILURE(OpenWarp(375, 2, "MORF : entered, 10 frames, clip mode 1"));
    ASSERT_TRUE(Drawn(165, 155, 150, 40)) << "the Frames row";
    TypeValue(240, 175, "[Frames 10]", "5");

    // A patch over the whole picture on every mesh; the back source's corner pulled out to the
    // right, so that the back's mesh still covers the picture.
    int x0, y0, x1, y1;
    ASSERT_TRUE(ImageRect(&x0, &y0, &x1, &y1)) << Log();
    ASSERT_NO_FATAL_FAILURE(DrawPatch(x0, y0, x1 - 1, y1 - 1));
    PressLogged(585, 265, "[B src]");
    ASSERT_NO_FATAL_FAILURE(Key("m", "MORF : edit mode 0"));
    DragShown({{x1 - 1, y1 - 1}, {x1 + 30, y1 - 1}, {x1 + 60, y1 - 1}}, {}, Viewer);
    ASSERT_TRUE(WaitForCount("MORF : selection moved", 10)) << Log();
    Settle();

    // The interpolation rows, their Curves lit below; the settings page.
    PressLogged(165, 265, "[Interp]");
    ASSERT_TRUE(Drawn(425, 200, 205, 40)) << "the Settings button";
    PressLogged(527, 220, "[Settings]");
    Settle();
    ASSERT_TRUE(Drawn(10, 335, 150, 40)) << "the settings page's map rows";
    TypeValue(240, 310, "[B slip 0]", "5");
    // Each map row's list offers the six meshes.
    PickFrom("MorfMapFrontDst", "F to Auto");
    PickFrom("MorfMapBackDst", "B to Auto");
    ASSERT_TRUE(WaitForCount("MORF : maps front 0 to 4, back 2 to 4", 10)) << Log();
    PressLogged(1110, 355, "MORF : meshes shown 0 0 0 0 1");
    Settle();
    // The picture drawn again alone clears the viewer's area down into the rows: they are drawn
    // again over it.
    EXPECT_TRUE(Drawn(10, 335, 150, 40)) << "the map rows went with the picture's redraw";
    EXPECT_TRUE(Drawn(10, 315, 150, 15)) << "the top of the slip rows went with it";
    ExpectPage("app", "morf_settings.png");

    // The Interpolation moves the auto mesh, and with it the picture.
    const Shot atZero = Capture();
    TypeValue(422, 265, "[Interpolation 0]", "60");
    Settle();
    EXPECT_TRUE(Differ(atZero, Capture(), Viewer)) << "the interpolation changed nothing";
    TypeValue(422, 265, "[Interpolation 60]", "0");
    PressLogged(ExitX, ButtonY, "[Return]");
    Settle();
    ASSERT_TRUE(Drawn(220, 200, 200, 40)) << "the Curves row";
    PressLogged(320, 220, "[Curves]");

    // Processed from the first frame.
    PressLogged(816, 175, "[|<]");
    PressLogged(1080, 32, "MorfProcess");
    ASSERT_TRUE(WaitForCount("MORF : processed 5 frames into clip", 60)) << Log();
    Settle();

    // The source frames as the imported clip holds them, the five made as the page logged
    // them, all read back with fsvol.
    const soak::DrawnList drawn = Listed();
    const soak::DrawnClip* source = nullptr;
    for (const soak::DrawnClip& c : drawn.clips)
        if (c.name == "shot") source = &c;
    ASSERT_TRUE(source && source->frameNumbers.size() == 10u)
        << testsupport::ReadFile(home / "drawn");
    std::vector<int> made;
    {
        const std::string log = Log();
        const std::string key = "written to framestore frame ";
        for (size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1))
            made.push_back(std::atoi(log.c_str() + at + key.size()));
    }
    ASSERT_EQ(made.size(), 5u) << Log();
    HeldFrames(); // writes held<frame>.raw for every frame held
    auto held = [&](int frame) {
        return (home / ("held" + std::to_string(frame) + ".raw")).string();
    };
    const std::string script =
        "import numpy as np, sys\n"
        "def f(p):\n"
        "    a = np.fromfile(p, dtype=np.uint8)[:720*576*3].reshape(576, 720, 3).astype(int)\n"
        "    return a[6:-6, 6:-6]\n"
        "o1, o3, o5 = f(sys.argv[1]), f(sys.argv[2]), f(sys.argv[3])\n"
        "s1, f3, b3, b5 = f(sys.argv[4]), f(sys.argv[5]), f(sys.argv[6]), f(sys.argv[7])\n"
        "print(abs(o1 - s1).max(), abs(o5 - b5).max(), abs(o3 - f3).mean(), abs(o3 - b3).mean())\n";
    fs::path py = home / "morph_check.py";
    testsupport::WriteFile(py, script);
    int status = 0;
    const std::string out =
        Shell("/usr/bin/python3 " + py.string() + " " + held(made[0]) + " " + held(made[2]) + " " +
                  held(made[4]) + " " + held(source->frameNumbers[0]) + " " +
                  held(source->frameNumbers[2]) + " " + held(source->frameNumbers[7]) + " " +
                  held(source->frameNumbers[9]) + " 2>&1",
              &status);
    ASSERT_EQ(status, 0) << out;
    std::printf("frame 1 against the front, frame 5 against the back (largest differences), frame "
                "3 against both (mean differences): %s",
                out.c_str());
    double first = 99, last = 99, frontMean = 0, backMean = 0;
    ASSERT_EQ(std::sscanf(out.c_str(), "%lf %lf %lf %lf", &first, &last, &frontMean, &backMean), 4)
        << out;
    EXPECT_LE(first, 1) << "frame 1 is the front's frame 1";
    EXPECT_LE(last, 1) << "frame 5 is the back's frame 5 (the clip's 10th)";
    EXPECT_GT(frontMean, 10) << "frame 3 is no longer the front";
    EXPECT_GT(backMean, 10) << "frame 3 is not yet the back";
    EXPECT_TRUE(z.running()) << z.err();
}

} // namespace
