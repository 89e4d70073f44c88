// The Warp and morph page's channel editor and settings page in the running program, driven with
// XTest as an operator would. On the channel page a press on a mesh's name selects its channels,
// Set key keys them (the editor draws the keys), Paste with nothing copied or onto a mesh's
// shape timing only says why on the message line; back on the page a drag on empty space turns
// the mesh by the selected rotation, and with P (the editor's pan) the viewer's presses do
// nothing. On the settings page the maps warp the front and the back to the auto mesh, the
// back is slipped five frames and the Interpolation moves the auto mesh; a morph of five frames
// processed through it begins with the front and ends with the back (numpy on the frames read
// back with fsvol).
#include "app/screentest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using screentest::ButtonY;
using screentest::ExitX;
using screentest::Shot;

// The viewer of the page (10, 380, 1260 by 580) as crop geometry from the screen's top.
const std::string Viewer = "1260x580+10+63";
// The channel editor of the channel page (10, 400, 1260 by 560).
const std::string Editor = "1260x560+10+63";

class MorfControlsOnScreen : public screentest::ProgramOnScreen {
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
