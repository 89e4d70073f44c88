// The Compositing page in the running program, driven with XTest as an operator would: three
// pictures imported onto reel 1, the page opened from the Effects page with the clip picked as
// front, back and matte and a destination after it, the viewer with its grid and safe frames,
// the front dragged by its axis off the back, the page compared with its golden picture, and
// Process making a new clip of the frames from the current one to the last.
//
// Both motion paths drawn in the viewer once their speed channels are opened in the channel
// editor's tree (scrolled to them), and the object's path gone again when its group is closed.
//
// The golden pictures testdata/composite_view.png, composite_tree.png and composite_paths.png
// are these tests' own captures, made with ZINTH_WRITE_GOLDEN=1 and checked by eye.
#include "app/painttest_gui.h"
#include "app/screentest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using screentest::ButtonY;
using screentest::ExitX;
using screentest::Shot;

class CompositeOnScreen : public screentest::ProgramOnScreen {
protected:
    // From the Main page: three pictures imported as clip shot_, the Compositing page opened
    // from the Effects page and shot_ picked as front, back and matte, the destination after it.
    void OpenOnThreePictures(std::string (*moving)(int frame) = nullptr) {
        if (moving) {
            ImportSequence(3, moving);
            PressLogged(ExitX, ButtonY, "[Return]");
        } else {
            ImportThreePictures();
        }
        PressLogged(330, 892, "[Effects]");
        ASSERT_TRUE(Drawn(10, 290, 300, 44)) << "no Compositing button on the Effects page";
        PressLogged(160, 312, "[Compositing]");
        Settle();
        ASSERT_TRUE(Drawn(10, 910, 120, 44)) << "the Compositing page is not drawn";
        PressLogged(70, 932, "[Select]");
        Press(640, 265);  // front: shot_
        Press(640, 265);  // back: shot_
        Press(640, 265);  // matte: shot_
        Press(1150, 265); // the destination after it
        Settle();
    }
};

TEST_F(CompositeOnScreen, AFrontDraggedOverTheBackIsShownAndProcessed) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(OpenOnThreePictures());
    PressLogged(445, 932, "[View]");
    Settle();
    ASSERT_TRUE(Drawn(10, 330, 1260, 600)) << "no picture in the viewer";
    PressLogged(695, 282, "[Grid]");
    PressLogged(820, 282, "[Safe action]");
    PressLogged(945, 282, "[Safe title]");
    Settle();
    // The axis's x arrow starts at the picture's centre: dragged 120 pixels right and 60 up,
    // the front moves off the back.
    DragShown({{690, 669}, {750, 699}, {810, 729}});
    Settle();
    ExpectPage("app", "composite_view.png");

    // Process from the current frame (the first) to the last: three frames in a new clip.
    PressLogged(570, 282, "[Process]");
    Settle(60);
    PressLogged(ExitX, ButtonY, "[Controls]");
    PressLogged(ExitX, ButtonY, "[Return]"); // to the Effects page
    PressLogged(ExitX, ButtonY, "[Return]"); // to the Main page
    // The new clip, centred on reel 1, holds the three composited frames.
    ExportCentredClip("comp");
    std::vector<std::filesystem::path> frames;
    for (const auto& e : std::filesystem::directory_iterator(home / "images"))
        if (e.path().filename().string().rfind("comp", 0) == 0) frames.push_back(e.path());
    std::sort(frames.begin(), frames.end());
    ASSERT_EQ(frames.size(), 3u) << Log();
    // Not the imported clip: the front lies moved over the back.
    EXPECT_NE(Pixels(frames[0]), Pixels(home / "images" / "shot_0001.sgi"));
    PressLogged(ExitX, ButtonY, "[Return]");
    ExitFromMain(z);
}

// The Tracker button opens the Stabilizer page on the back clip in track-only mode, with the
// compositing page's engine of two trackers: only trackers 1 and 2 and no process controls are
// shown. Auto tracks through the clip's three frames (one picture moved 4 pixels right and 3 up
// from frame to frame) without writing any, and leaving the page comes back to the Compositing
// page with the tracked motion on its tracker channels.
TEST_F(CompositeOnScreen, TheTrackerButtonTracksTheBackOnTheStabilizerPage) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(OpenOnThreePictures([](int frame) {
        return "+" + std::to_string(4 * (frame - 1)) + "-" + std::to_string(3 * (frame - 1));
    }));
    ASSERT_TRUE(Drawn(760, 712, 120, 44)) << "no Tracker button on the Compositing page";
    PressLogged(820, 734, "[Tracker]");
    Settle();
    ASSERT_TRUE(Drawn(310, 900, 140, 44)) << "the Stabilizer page is not drawn";
    const Shot page = Capture();
    const struct {
        int x, y;
        bool shown;
        const char* what;
    } rows[] = {
        {10, 800, true, "Tracker 1"},   {160, 800, true, "Tracker 2"},
        {310, 800, false, "Tracker 3"}, {460, 800, false, "Tracker 4"},
        {610, 800, true, "Active 1"},   {910, 800, false, "Active 3"},
        {460, 900, false, "Apply"},     {1090, 640, false, "Play"},
        {10, 700, false, "Offset x"},   {460, 850, false, "Oversampling"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(Drawn(page, r.x, r.y, 112, 44), r.shown) << r.what;
    PressLogged(380, 922, "[Auto]\tStabilizerAuto");
    ASSERT_TRUE(WaitForCount("STABILIZER : analysed to frame 3", 30)) << Log();
    PressLogged(ExitX, ButtonY, "[Return]\tStabilizerExit");
    PressLogged(ExitX, ButtonY, "[Return]\tCompEnd"); // back on the Compositing page
    // Tracker 1's channels: the tracked point moves 4 pixels right (scaled by the display's
    // pixel aspect) and 3 up each frame, about the first frame's point.
    float x[3], y[3];
    for (int f = 1; f <= 3; ++f) {
        const std::string head = "COMPOSITE : tracker 1 at frame " + std::to_string(f) + ": ";
        const std::string log = Log();
        const size_t at = log.find(head);
        ASSERT_NE(at, std::string::npos) << head << "\n" << log;
        ASSERT_EQ(std::sscanf(log.c_str() + at + head.size(), "%f, %f", &x[f - 1], &y[f - 1]), 2);
    }
    const float ratio = (x[1] - x[0]) / 4; // the pixel ratio the display gives
    EXPECT_GT(ratio, 0.8f);
    EXPECT_LT(ratio, 1.25f);
    for (int f = 2; f <= 3; ++f) {
        EXPECT_NEAR(x[f - 1] - x[0], 4 * ratio * float(f - 1), 0.05) << f;
        EXPECT_NEAR(y[f - 1] - y[0], 3.0f * float(f - 1), 0.05) << f;
    }
    PressLogged(ExitX, ButtonY, "[Return]"); // to the Main page
    ExitFromMain(z);
}

// Both motion paths in the viewer. The viewer draws a path only while its speed channel shows
// in the channel editor, whose groups start closed: the object's and the camera's translate
// groups are opened there first. The object is dragged by its axis and the camera panned with P
// held, at the first frame and at the last, each keying its path (auto key, paths on); the
// viewer at the last frame shows both paths over the composite, with grid and safe frames.
TEST_F(CompositeOnScreen, BothPathsShowOnceTheirSpeedChannelsAreOpen) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(OpenOnThreePictures());
    // Both paths are on from the start (their buttons lit). The editor's tree (rows 15 pixels high
    // from the top of the editor): scene, camera (closed), object (open). Its triangles open the
    // camera, then the camera's translate group.
    ASSERT_TRUE(Drawn(10, 318, 880, 60)) << "no channel editor";
    Press(40, 340); // camera
    Settle();
    Press(55, 325); // camera, translate
    ASSERT_TRUE(WaitForCount("COMPOSITE : camera path channels open", 10)) << Log();
    EXPECT_EQ(Count("COMPOSITE : object path channels open"), 0u);
    // The object's translate group is now the tenth row, below the editor's three: the rows
    // dragged up by a blank part of the tree bring it to the second row.
    DragShown({{175, 330}, {175, 390}, {175, 450}}, {}, "880x60+10+645");
    Press(55, 340); // object, translate
    ASSERT_TRUE(WaitForCount("COMPOSITE : object path channels open", 10)) << Log();
    Settle();
    ExpectPage("app", "composite_tree.png");

    PressLogged(445, 932, "[View]");
    Settle();
    PressLogged(695, 282, "[Grid]");
    PressLogged(820, 282, "[Safe action]");
    PressLogged(945, 282, "[Safe title]");
    Settle();
    // The object by its axis at the first frame and the last, then the camera with P held at
    // the first and the last (presses in the viewer apart, so that each one's pick is logged).
    DragShown({{690, 669}, {750, 699}, {810, 729}});
    PressLogged(218, 220, "[>|]");
    Settle();
    DragShown({{810, 729}, {840, 689}, {870, 649}});
    PressLogged(40, 220, "[|<]");
    Settle();
    // P held over the viewer puts it in pan mode, which stays after the key is let go.
    Xdotool(Move(300, 420) + " keydown p");
    Settle();
    Xdotool(" keyup p");
    DragShown({{300, 420}, {320, 430}, {340, 440}});
    PressLogged(218, 220, "[>|]");
    Settle(); // a press during the full render only stops it
    DragShown({{300, 420}, {280, 410}, {260, 400}});
    Settle();
    ExpectPage("app", "composite_paths.png");
    const Shot both = Capture();

    // The object's translate group closed again: its path goes, the camera's stays.
    PressLogged(ExitX, ButtonY, "[Controls]");
    Settle();
    Press(55, 340);
    ASSERT_TRUE(WaitForCount("COMPOSITE : object path channels closed", 10)) << Log();
    PressLogged(445, 932, "[View]");
    Settle();
    const Shot cameraOnly = Capture();
    EXPECT_TRUE(Differ(both, cameraOnly, "50x70+755+290")) << "the object path is still drawn";
    EXPECT_FALSE(Differ(both, cameraOnly, "45x25+597+348")) << "the camera path changed";
    PressLogged(ExitX, ButtonY, "[Controls]");
    PressLogged(ExitX, ButtonY, "[Return]");
    PressLogged(ExitX, ButtonY, "[Return]");
    ExitFromMain(z);
}

// The channel editor at the size of a page of its own, on either screen: Channels, beside the
// strip the editor has above the reels, opens it over the width of the values' rows and most of
// the page's height, with nothing of the page over it; its rows' titles fit; Controls returns.
class CompositeChannelsOnScreen : public painttest::PaintOnScreen,
                                  public testing::WithParamInterface<const char*> {
protected:
    CompositeChannelsOnScreen() : PaintOnScreen(GetParam()) {}
};

TEST_P(CompositeChannelsOnScreen, ChannelsOpensTheEditorOnAPageOfItsOwn) {
    env.push_back(DrawnItemsEnv());
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    PushClipOntoReel(3);
    PressLogged(left + 330, 892, "[Effects]");
    PressLogged(left + 160, 312, "[Compositing]");
    Settle();
    PressLogged(left + 70, 932, "[Select]");
    for (int pick = 0; pick < 3; ++pick)
        Press(reel, 265);   // front, back and matte: the clip
    Press(reel + 510, 265); // the destination after it
    Settle();
    ASSERT_TRUE(Drawn(left + 895, 318, 120, 60)) << "no Channels button";
    PressLogged(left + 955, 348, "[Channels]");
    Settle();
    const soak::DrawnList page = Listed();
    ASSERT_EQ(page.page, "CompositingChannels");
    const soak::DrawnItem* editor = page.Find("CompEdit");
    ASSERT_TRUE(editor) << "no channel editor on the page";
    EXPECT_GE(editor->width, 880);
    EXPECT_GE(editor->height, 600);
    // Nothing else of the page lies over it.
    for (const soak::DrawnItem& i : page.items) {
        if (i.function == "CompEdit") continue;
        EXPECT_TRUE(i.x >= editor->x + editor->width || i.x + i.width <= editor->x ||
                    i.y >= editor->y + editor->height || i.y + i.height <= editor->y)
            << i.function << " \"" << i.label << "\" over the editor";
    }
    EXPECT_TRUE(Drawn(editor->x, editor->y, editor->width, editor->height)) << "the editor";
    for (const soak::DrawnItem& i : page.items)
        EXPECT_LE(i.titleWidth, i.titleRoom) << i.function << " \"" << i.title << "\"";
    if (left == 0) ExpectPage("app", "composite_channels.png");
    PressLogged(left + ExitX, ButtonY, "[Controls]");
    Settle();
    EXPECT_EQ(Listed().page, "Compositing");
    PressLogged(left + ExitX, ButtonY, "[Return]");
    PressLogged(left + ExitX, ButtonY, "[Return]");
    PressLogged(left + ExitX, ButtonY, "[Exit]");
    Press(left + screentest::ConfirmX, ButtonY);
    EXPECT_EQ(z.wait(20), 0) << z.out() << z.err() << Log();
}

INSTANTIATE_TEST_SUITE_P(Screens, CompositeChannelsOnScreen,
                         testing::Values("1280x1024", "1920x1200"));

} // namespace
