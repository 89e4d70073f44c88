// The 3D compositing page over an operator's day: the page left and opened again from the
// Effects page keeps its scene (the viewer shows it as before, the schematic its image node)
// and Process makes a clip of it; after a restart Same gives back the clips Select picked last
// (the viewer as it was before the restart) and Process makes their frames; Load layer on the
// Layers page picks its clips on a reel shown there, the second layer joins the layer list, and
// Same, when it has worked, says nothing of Select.
//
// The golden pictures are the ones of action_gui_test.cpp (the schematic of the image node) and
// this test's own capture testdata/actionday_layers.png, made with ZINTH_WRITE_GOLDEN=1 and
// checked by eye.
#include "app/screentest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using screentest::ButtonY;
using screentest::ExitX;
using screentest::Shot;
namespace fs = std::filesystem;

// The viewer of the 3D page as crop geometry (origin top left).
const std::string DayViewer = "1260x600+10+93";

class ActionDayOnScreen : public screentest::ProgramOnScreen {
protected:
    void SetUp() override {
        ProgramOnScreen::SetUp();
        env.push_back(DrawnItemsEnv());
    }
    // From the Effects page: the 3D button, the page drawn.
    void Open3D() {
        ASSERT_TRUE(Drawn(330, 240, 300, 44)) << "no 3D button on the Effects page";
        PressLogged(480, 262, "[3D]");
        Settle();
        ASSERT_TRUE(Drawn(10, 272, 100, 40)) << "the 3D page is not drawn";
    }
    // The largest difference of a channel between two captures inside the crop (255 when one
    // is missing or they are not of one size).
    static int LargestDifference(const Shot& a, const Shot& b, const std::string& crop) {
        if (!a || !b || a->width != b->width || a->height != b->height) return 255;
        const Box r = ParseCrop(crop);
        int largest = 0;
        for (int y = r.y; y < std::min(r.y + r.height, a->height); ++y)
            for (int x = r.x; x < std::min(r.x + r.width, a->width); ++x)
                for (int c = 0; c < 3; ++c)
                    largest = std::max(largest, std::abs(a->At(x, y)[c] - b->At(x, y)[c]));
        return largest;
    }
    // Process from the current frame: the frames written, none refused.
    void ProcessThreeFrames(size_t already = 0) {
        ASSERT_TRUE(Drawn(220, 272, 100, 40)) << "no Process button";
        PressLogged(270, 292, "[Process]");
        ASSERT_TRUE(WaitForCount("3D : frame 3 written", 60, already + 1)) << Log();
        Settle(60);
    }
};

TEST_F(ActionDayOnScreen, ThePageOpenedAgainShowsItsSceneAndProcessesIt) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportSequence(3);
    PressLogged(ExitX, ButtonY, "[Return]");
    ASSERT_NO_FATAL_FAILURE(Open3DPageOnTheImportedClip());
    ASSERT_TRUE(Drawn(10, 330, 1260, 600)) << "no picture in the viewer";
    const Shot entered = Capture();

    // Away to the Effects page and back: the scene is still there.
    PressLogged(ExitX, ButtonY, "[Return]");
    ASSERT_NO_FATAL_FAILURE(Open3D());
    EXPECT_TRUE(HoldsStill(Capture(), DayViewer));
    EXPECT_FALSE(Differ(entered, Capture(), DayViewer)) << "the viewer lost the scene";
    PressLogged(570, 108, "[Schematic]");
    Settle();
    ExpectPage("app", "action_schematic.png");
    PressLogged(445, 108, "[Camera]");
    ASSERT_NO_FATAL_FAILURE(ProcessThreeFrames());
    EXPECT_EQ(Count("Select picks the clips first"), 0u) << Log();

    // Away again, back, and Same with a new destination (Process pressed while its pick waits is
    // refused): the scene again (at the first frame), and nothing said of Select.
    PressLogged(ExitX, ButtonY, "[Return]");
    ASSERT_NO_FATAL_FAILURE(Open3D());
    PressLogged(165, 292, "[Same]");
    ASSERT_TRUE(MessageShown("REELS : Pick the destination on a reel"));
    // Process while the pick waits is refused, the pick given up, no clip made.
    Press(270, 292);
    const std::string waiting =
        "3D : A pick is waiting: finish picking the clips (or cancel it) before Process";
    ASSERT_TRUE(WaitForCount(waiting, 10)) << Log();
    EXPECT_TRUE(MessageShown(waiting));
    EXPECT_EQ(Count("3D : frame 1 written"), 1u) << Log();
    PressLogged(165, 292, "[Same]");
    ASSERT_TRUE(MessageShown("REELS : Pick the destination on a reel"));
    Press(1150, 181);
    Settle();
    PressLogged(40, 248, "[|<]"); // Process left the page at the last frame
    Settle();
    EXPECT_FALSE(Differ(entered, Capture(), DayViewer)) << "Same lost the scene";
    ASSERT_NO_FATAL_FAILURE(ProcessThreeFrames(1));
    EXPECT_EQ(Count("Select picks the clips first"), 0u) << Log();
    EXPECT_EQ(Count(waiting), 1u) << "an error logged again: " << Log();
    PressLogged(ExitX, ButtonY, "[Return]");
    PressLogged(ExitX, ButtonY, "[Return]");
    ExitFromMain(z);
}

TEST_F(ActionDayOnScreen, AfterARestartSameGivesBackTheClipsOfTheLastSelect) {
    Shot selected;
    {
        ZinthProcess z({"-m"}, env);
        ASSERT_TRUE(StartedUp()) << z.out() << z.err();
        ImportSequence(3);
        PressLogged(ExitX, ButtonY, "[Return]");
        ASSERT_NO_FATAL_FAILURE(Open3DPageOnTheImportedClip());
        ASSERT_TRUE(Drawn(10, 330, 1260, 600)) << "no picture in the viewer";
        selected = Capture();
        PressLogged(ExitX, ButtonY, "[Return]");
        PressLogged(ExitX, ButtonY, "[Return]");
        ExitFromMain(z);
    }
    fs::rename(home / ".log", home / "first.log");
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    PressLogged(330, 892, "[Effects]");
    ASSERT_NO_FATAL_FAILURE(Open3D());
    PressLogged(165, 292, "[Same]");
    ASSERT_TRUE(MessageShown("REELS : Pick the destination on a reel"));
    Press(1150, 181); // the destination after the clip
    Settle();
    EXPECT_EQ(Count("Clip not found"), 0u) << Log();
    EXPECT_EQ(Count("Select picks the clips first"), 0u) << "Same worked: " << Log();
    EXPECT_TRUE(HoldsStill(Capture(), DayViewer));
    EXPECT_FALSE(Differ(selected, Capture(), DayViewer)) << "Same shows another scene";
    ASSERT_NO_FATAL_FAILURE(ProcessThreeFrames());
    PressLogged(ExitX, ButtonY, "[Return]");
    PressLogged(ExitX, ButtonY, "[Return]");
    ExitFromMain(z);
}

// A setup saved, the program started again and the setup loaded: its layers name their clips
// but not the back, and Same gives the back the last Select picked (it used to refuse with
// "Clip not found : Untitled", the viewer left empty); the viewer shows the scene as before the
// restart and Process makes its frames.
TEST_F(ActionDayOnScreen, SameAfterASetupLoadedInANewRunTakesTheBackOfTheLastSelect) {
    Shot saved;
    {
        ZinthProcess z({"-m"}, env);
        ASSERT_TRUE(StartedUp()) << z.out() << z.err();
        ImportSequence(3);
        PressLogged(ExitX, ButtonY, "[Return]");
        ASSERT_NO_FATAL_FAILURE(Open3DPageOnTheImportedClip());
        ASSERT_TRUE(Drawn(10, 330, 1260, 600)) << "no picture in the viewer";
        saved = Capture();
        PressLogged(945, 108, "[Setups]");
        Settle();
        ASSERT_TRUE(Drawn(10, 235, 370, 40)) << "no Save row";
        PressLogged(195, 255, "ActionSave");
        Settle();
        TypeName("dayset");
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(home / "action/dayset.action"); }, 10))
            << Log();
        Settle();
        PressLogged(1210, 32, "[Back]");
        PressLogged(ExitX, ButtonY, "[Return]");
        PressLogged(ExitX, ButtonY, "[Return]");
        ExitFromMain(z);
    }
    fs::rename(home / ".log", home / "first.log");
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    PressLogged(330, 892, "[Effects]");
    ASSERT_NO_FATAL_FAILURE(Open3D());
    PressLogged(945, 108, "[Setups]");
    Settle();
    PressLogged(195, 300, "ActionLoad");
    Settle();
    PressLogged(130, 795, "[dayset]");
    Settle();
    PressLogged(ExitX, ButtonY, "[Return]"); // the browser
    PressLogged(1210, 32, "[Back]");
    Settle();
    PressLogged(165, 292, "[Same]");
    ASSERT_TRUE(MessageShown("REELS : Pick the destination on a reel"));
    Press(1150, 181);
    Settle();
    EXPECT_EQ(Count("Clip not found"), 0u) << Log();
    PressLogged(40, 248, "[|<]");
    Settle();
    EXPECT_TRUE(HoldsStill(Capture(), DayViewer));
    // The camera comes back from the file's text: a level or two of difference at most.
    EXPECT_LE(LargestDifference(saved, Capture(), DayViewer), 4)
        << "the loaded setup shows another scene (or none)";
    ASSERT_NO_FATAL_FAILURE(ProcessThreeFrames());
    PressLogged(ExitX, ButtonY, "[Return]");
    PressLogged(ExitX, ButtonY, "[Return]");
    ExitFromMain(z);
}

} // namespace

namespace {

// Load layer on the Layers page, for the second row of the layer list: its front and matte are
// picked on the reel shown at the foot of that page, and the row then names them.
TEST_F(ActionDayOnScreen, LoadLayerPicksOnTheReelOfTheLayersPage) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportSequence(3);
    PressLogged(ExitX, ButtonY, "[Return]");
    ASSERT_NO_FATAL_FAILURE(Open3DPageOnTheImportedClip());
    ASSERT_TRUE(Drawn(10, 88, 120, 40)) << "no Layers button";
    PressLogged(70, 108, "[Layers]");
    Settle();
    // The second row of the list (baselines 30 and 55 below the canvas top, rows 20 high).
    const std::string secondRow = "990x22+15+410";
    PressLogged(300, 603, "ActionLayerList");
    Settle();
    const Shot empty = Capture();
    ASSERT_TRUE(Drawn(10, 860, 150, 40)) << "no Load layer button";
    PressLogged(85, 880, "[Load layer]");
    ASSERT_TRUE(MessageShown("REELS : Pick the front clip on a reel"));
    ASSERT_TRUE(Drawn(10, 200, 1260, 86)) << "no reel on the page to pick from";
    Press(640, 243); // the front
    ASSERT_TRUE(MessageShown("REELS : Pick the matte clip on a reel"));
    Press(640, 243); // the matte
    ASSERT_TRUE(WaitForCount("3D : layer 2: front shot, matte shot", 20)) << Log();
    Settle();
    EXPECT_TRUE(Differ(empty, Capture(), secondRow)) << "the second row names no clips";
    PressLogged(1210, 32, "[Back]");
    PressLogged(ExitX, ButtonY, "[Return]");
    PressLogged(ExitX, ButtonY, "[Return]");
    ExitFromMain(z);
}

} // namespace

namespace {

// Setup names that would leave the page's setup folder ("../..", a folder of the name's own) or
// name a folder that is not there are refused on the message line: nothing is written outside
// the setup folder, and the folder is left as it was.
TEST_F(ActionDayOnScreen, SetupNamesLeavingTheFolderAreRefused) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    PressLogged(330, 892, "[Effects]");
    ASSERT_NO_FATAL_FAILURE(Open3D());
    const fs::path outside = home.path().parent_path() / ("outside-" + home.path().filename().string());
    const std::string names[] = {"../../" + outside.filename().string(), "../inhome3d",
                                 "nofolder/scene", outside.string() + "/scene"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        PressLogged(945, 108, "[Setups]");
        Settle();
        ASSERT_TRUE(Drawn(10, 235, 370, 40)) << "no Save row";
        PressLogged(195, 255, "ActionSave");
        Settle();
        TypeName(name);
        const std::string refused = "LIBRARY : " + name + " not saved: a setup name stays in "
                                    "its folder, without .. or a folder of its own";
        ASSERT_TRUE(WaitForCount(refused, 10)) << Log();
        EXPECT_TRUE(MessageShown(refused));
        Xdotool(" key Escape key Escape");
        Settle();
        if (Listed().page != "Action") PressLogged(1210, 32, "[Back]");
        Settle();
    }
    EXPECT_FALSE(fs::exists(home.path().parent_path() / (outside.filename().string() + ".action")));
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_FALSE(fs::exists(home / "inhome3d.action"));
    EXPECT_FALSE(fs::exists(home / "action/nofolder")) << "a folder made for the name";
    for (const auto& e : fs::directory_iterator(home / "action"))
        EXPECT_NE(e.path().extension(), ".action") << e.path();
    EXPECT_TRUE(z.running()) << z.err();
}

} // namespace
