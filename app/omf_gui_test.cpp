// The OMF page in the running program, driven with XTest: Main, Effects, Editing, OMF; Save
// select picks the imported clip and shows it with the crop box over the viewer (golden), a
// drag of the box's top-left corner changes its values (golden), Save writes the file; Load
// select on the empty reel, the file's name typed shows its first sample (golden), and Load
// puts a new clip of its frames on the reel (golden).
#include "app/screentest.h"
#include "omf/omf.h"
#include "testsupport/soak/drawnlist.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace fs = std::filesystem;
using namespace screentest;

class OmfOnScreen : public screentest::ProgramOnScreen {
protected:
    void OpenOmfPage() {
        PressLogged(330, 892, "[Effects]");
        PressLogged(160, 562, "[Editing]");
        PressLogged(530, 672, "[OMF]");
    }
    // A drag with the button held from one screen position to another (origin bottom left), in
    // a few steps, as the pen moves.
    void Drag(int x1, int y1, int x2, int y2) {
        auto at = [&](int x, int y) {
            return " mousemove " + std::to_string(x) + " " + std::to_string(screenHeight - 1 - y);
        };
        std::string s = at(x1, y1) + " mousedown 1 sleep 0.1";
        for (int i = 1; i <= 4; ++i)
            s += at(x1 + (x2 - x1) * i / 4, y1 + (y2 - y1) * i / 4) + " sleep 0.05";
        Xdotool(s + " mouseup 1");
    }
    static int Samples(const fs::path& file) {
        omfHdl_t f = omfOpenFile(file.c_str());
        if (!f) return -1;
        omfGetNthMediaDesc(f, 1, nullptr, nullptr, nullptr);
        const int n = omfGetNumSamples(f);
        omfCloseFile(f);
        return n;
    }
};

TEST_F(OmfOnScreen, TheCropBoxIsDrawnAndDraggedAndSaveAndLoadMakeTheFileAndTheClip) {
    env.push_back(DrawnItemsEnv());
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportThreePictures();
    OpenOmfPage();
    ASSERT_TRUE(Drawn(10, 900, 140, 44)) << "Save select";
    Press(80, 922);
    PressLogged(640, 265, "[]\tReel"); // the clip
    ASSERT_TRUE(WaitFor(home / ".log", "[Save select]", 10)) << Log();
    Settle();
    ExpectPage("app", "omf_save.png");
    // The crop box's rows show their titles whole ("Fit height", not "Fit heigh").
    for (const soak::DrawnItem& item : Listed().items)
        EXPECT_LE(item.titleWidth, item.titleRoom) << item.function << " \"" << item.title << "\"";

    // The box covers the whole frame at first (the picture's top-left corner is at 281, 956 on
    // the screen); its top-left corner is dragged 50 pixels in and down.
    const Shot shot = Capture();
    ASSERT_TRUE(Drawn(shot, 10, 266, 100, 40)) << "Save";
    ASSERT_TRUE(Drawn(shot, 320, 178, 150, 40)) << "Width";
    Drag(281, 955, 331, 905);
    Settle();
    ExpectPage("app", "omf_save_dragged.png");

    // Save held down a moment, as a hand presses: the press that starts it does not stop it
    // (held while the first frame was written, it ended the save there, "interrupted by the
    // pen").
    Xdotool(" mousemove 60 " + std::to_string(screenHeight - 1 - 286) + " mousedown 1");
    ASSERT_TRUE(WaitForCount("[Save]", 10)) << Log();
    const long reads = session.PointerReads();
    WaitUntil([&] { return reads < 0 || session.PointerReads() >= reads + 10 * kSeenReads; });
    Xdotool(" mouseup 1");
    const fs::path file = home / "omf/shot.omf";
    ASSERT_TRUE(WaitUntil([&] { return Samples(file) == 3; }, 20)) << Log();
    EXPECT_EQ(Count("interrupted by the pen"), 0u) << Log();
    PressLogged(ExitX, ButtonY, "[Done]");

    // Load select picks the destination (the empty reel) and opens the load side.
    Press(230, 922);
    Press(640, 165);
    ASSERT_TRUE(WaitFor(home / ".log", "[Load select]", 10)) << Log();
    Settle();
    ASSERT_TRUE(Drawn(10, 266, 100, 40)) << "Load";
    // The file's name typed into its item (the keys stay with the entry over the viewer's page);
    // the first sample shows at the crop box.
    ASSERT_TRUE(Drawn(115, 266, 400, 40)) << "File";
    Press(315, 286);
    Settle();
    Xdotool(" mousemove 315 " + std::to_string(screenHeight - 1 - 286) + " type --delay 4 shot");
    Xdotool(" key Return");
    Settle();
    ExpectPage("app", "omf_load.png");
    PressLogged(60, 286, "[Load]");
    ASSERT_TRUE(WaitFor(home / ".log", "[Load]", 10)) << Log();
    Settle();
    PressLogged(ExitX, ButtonY, "[Done]");
    Settle();
    // The new clip takes a name of its own: the clip saved keeps its name, the loaded one is
    // numbered.
    const soak::DrawnList list = Listed();
    const soak::DrawnClip* saved = list.ClipAt(0, 0);
    const soak::DrawnClip* loaded = list.ClipAt(1, 0);
    ASSERT_TRUE(saved && loaded) << testsupport::ReadFile(home / "drawn");
    EXPECT_EQ(loaded->name, saved->name + "2");
    ExpectPage("app", "omf_loaded.png");
    EXPECT_TRUE(z.running()) << z.err();
}

// Saving again onto the file just written asks first, and the save page has the Confirm that
// answers: pressed, the file is written anew (from the second frame on, two samples).
TEST_F(OmfOnScreen, ASaveOverAFileThereIsConfirmedOnTheSavePage) {
    env.push_back(DrawnItemsEnv());
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportThreePictures();
    OpenOmfPage();
    ASSERT_TRUE(Drawn(10, 900, 140, 44)) << "Save select";
    Press(80, 922);
    PressLogged(640, 265, "[]\tReel"); // the clip
    ASSERT_TRUE(WaitFor(home / ".log", "[Save select]", 10)) << Log();
    Settle();
    const fs::path file = home / "omf/shot.omf";
    PressItem("OMFSave", "[Save]");
    ASSERT_TRUE(WaitUntil([&] { return Samples(file) == 3; }, 20)) << Log();

    // The save left the page at its last frame: the first, then the second.
    PressItem("ModuleFirst", "[|<]");
    PressItem("ModuleStepForward", "[>]");
    PressItem("OMFSave", "[Save]");
    ASSERT_TRUE(MessageShown("shot exists : press Confirm to overwrite it"));
    // The list of what the page drew is written again as the question is drawn: Confirm is in it
    // once the page has drawn it.
    ASSERT_TRUE(WaitUntil([&] { return Listed().Find("Confirm") != nullptr; }, 10))
        << testsupport::ReadFile(home / "drawn");
    PressItem("Confirm", "[Confirm]");
    EXPECT_TRUE(WaitUntil([&] { return Samples(file) == 2; }, 20)) << Log();
    EXPECT_TRUE(z.running()) << z.err();
}

} // namespace
