// The 3D page's node attribute pages and setups in the running program, driven with XTest: the
// axis, light, surface and camera fields set by the keypad and by a drag of the pen, a branch
// copied and a node renamed on the Nodes page, each page against its golden picture; then a
// setup saved, the page reset after confirmation and the setup loaded back from the browser of
// setup pictures, showing the same fields and the same render.
//
// The golden pictures testdata/action_*.png are these tests' own captures, made with
// ZINTH_WRITE_GOLDEN=1 and checked by eye.
#include "app/screentest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

using screentest::ButtonY;
using screentest::ExitX;
namespace fs = std::filesystem;

// Centres of the items of the attribute pages' rows (120 by 40, every 125 pixels from 10).
constexpr int Column(int i) {
    return 70 + 125 * i;
}
constexpr int Row280 = 300, Row235 = 255, Row190 = 210, Row145 = 165;

class ActionNodesOnScreen : public screentest::ProgramOnScreen {
protected:
    // A capture as a file with the message line (760 by 44 at 10, 10) blanked: what the page
    // shows, whatever the line said last.
    fs::path CaptureFileWithoutMessageLine() {
        const fs::path file = CaptureFile();
        testsupport::Picture p;
        EXPECT_TRUE(testsupport::ReadPicture(file, &p)) << file;
        const int top = (screenHeight - 2) - 53;
        for (int y = std::max(top, 0); y < std::min(top + 44, p.height); ++y)
            for (int x = 10; x < std::min(770, p.width); ++x)
                std::fill_n(p.rgb.begin() + (size_t(y) * p.width + x) * 3, 3, uint8_t(0));
        EXPECT_TRUE(testsupport::WritePicture(p, file)) << file;
        return file;
    }
    void OpenOnPicture() {
        fs::create_directories(home / "action");
        ImportSequence(2);
        PressLogged(ExitX, ButtonY, "[Return]");
        PressLogged(330, 892, "[Effects]");
        PressLogged(480, 262, "[3D]");
        Settle();
        ASSERT_TRUE(Drawn(10, 272, 100, 40)) << "the 3D page is not drawn";
        PressLogged(60, 292, "[Select]");
        Press(640, 181);
        Press(640, 181);
        Press(640, 181);
        Press(1150, 181);
        Settle();
    }
    // From the 3D page: the Nodes page, then the page of a kind by its button.
    void OpenKind(int column, const std::string& logged) {
        ASSERT_TRUE(Drawn(760, 88, 120, 40)) << "no Nodes button";
        PressLogged(820, 108, "[Nodes]");
        Settle();
        ASSERT_TRUE(Drawn(10 + 125 * column, 280, 120, 40)) << "no " << logged << " button";
        PressLogged(Column(column), Row280, logged);
        Settle();
    }
    void Back(int times = 1) {
        for (int i = 0; i < times; ++i) {
            PressLogged(ExitX, ButtonY, "[Back]");
            Settle();
        }
    }
    // From the 3D page back to the Main page through Effects, and the program ended there.
    void ReturnAndExit(ZinthProcess& z) {
        PressLogged(ExitX, ButtonY, "[Return]");
        PressLogged(ExitX, ButtonY, "[Return]");
        ExitFromMain(z);
    }
    // A light added from the Render page.
    void AddLight() {
        PressLogged(195, 108, "[Render]");
        Settle();
        ASSERT_TRUE(Drawn(630, 722, 150, 40)) << "no Light node type";
        PressLogged(705, 742, "[Light]");
        PressLogged(1170, 742, "[Add node]");
        Back();
    }
    // The field at (x, y) dragged to the right by the pen; the press is logged with the value
    // the drag left, which is given back.
    std::string DragField(int x, int y, const std::string& title) {
        const size_t before = Log().size();
        Xdotool(Move(x, y) + " mousedown 1");
        session.AwaitPointerReads(10);
        for (int dx : {10, 20, 30}) {
            Xdotool(Move(x + dx, y));
            session.AwaitPointerReads(4);
        }
        Xdotool(" mouseup 1");
        const std::string mark = "[" + title + " ";
        EXPECT_TRUE(WaitUntil([&] { return Log().find(mark, before) != std::string::npos; }, 30))
            << Log();
        Settle();
        const std::string log = Log();
        const size_t at = log.find(mark, before);
        if (at == std::string::npos) return "";
        const size_t end = log.find(']', at);
        return log.substr(at + 1, end - at - 1);
    }
};

// Save with the setup folder missing says so; once the folder is there, the next Save lists it
// (the list used to move to the root, and a name typed then was saved into "/").
TEST_F(ActionNodesOnScreen, SaveInAMissingFolderSaysSoAndTheNextListOpensInTheFolder) {
    fs::remove_all(home / "action");
    env.push_back(DrawnItemsEnv());
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    PressLogged(330, 892, "[Effects]");
    PressLogged(480, 262, "[3D]");
    Settle();
    PressLogged(945, 108, "[Setups]");
    Settle();
    ASSERT_TRUE(Drawn(10, 235, 370, 40)) << "no Save row";
    Press(195, 255);
    ASSERT_TRUE(WaitForCount("No such file or directory", 10)) << Log();
    Settle();
    fs::create_directories(home / "action");
    if (Listed().page != "ActionSetups") {
        PressLogged(945, 108, "[Setups]");
        Settle();
    }
    Press(195, 255);
    soak::DrawnList list;
    ASSERT_TRUE(WaitUntil([&] {
        list = Listed();
        const soak::DrawnItem* here = list.Find("CurrentDirectory");
        return here && !here->title.empty();
    })) << Log();
    EXPECT_EQ(list.Find("CurrentDirectory")->title, (home / "action").string());
    Xdotool(" key Escape key Escape");
    Settle();
    EXPECT_TRUE(fs::is_empty(home / "action"));
    EXPECT_TRUE(z.running()) << z.err();
}

// Neg on the keypad of the axis page negates the digits typed: Enter stores the negative value,
// and the axis moves by it (the press used to go to the viewer, which committed 1.0). The keypad
// stands in the viewer's right margin: the frame shown stays as it was while it is up.
TEST_F(ActionNodesOnScreen, NegOnTheKeypadTypesANegativePosition) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(OpenOnPicture());
    ASSERT_NO_FATAL_FAILURE(OpenKind(1, "[Axis]"));
    const screentest::Shot before = Capture();
    ASSERT_TRUE(before);
    PressLogged(Column(0), Row280, "[Pos x 0.0]");
    Settle();
    const screentest::Shot open = Capture();
    ASSERT_TRUE(open);
    // The frame's right part (the frame stands at the viewer's middle, 280 to 1000 across; the
    // axis edited is marked at its middle) as it was.
    EXPECT_FALSE(testsupport::RegionsDiffer(*before, *open, 800, open->height - 920, 198, 560))
        << "the keypad covers the frame";
    // The keys of the keypad beside the viewer: four columns 64 apart from 1006, rows 50 apart
    // from 796 down, 60 by 46 each; a key's middle is pressed.
    auto key = [](int column, int row) {
        return std::pair{1006 + 64 * column + 30, 796 - 50 * row + 23};
    };
    ClickEach({key(1, 2), key(1, 1), key(2, 4)}); // 2 5 Neg
    Settle();
    const screentest::Shot shot = Capture();
    for (int row = 0; row < 4; ++row)
        EXPECT_TRUE(Drawn(shot, 1006, 796 - 50 * row, 60, 46)) << "the keypad closed";
    ClickEach({key(3, 4)}); // Enter
    Settle();
    PressLogged(Column(0), Row280, "[Pos x -25.0]");
    Xdotool(" key Escape key Escape");
    Settle();
    Back();
    ReturnAndExit(z);
}

TEST_F(ActionNodesOnScreen, FieldsSetByKeypadAndPenShowOnTheirPagesAndInTheView) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(OpenOnPicture());
    ASSERT_NO_FATAL_FAILURE(AddLight());

    // The axis above the image: moved, turned by the keypad, scaled by the pen (y and z follow).
    ASSERT_NO_FATAL_FAILURE(OpenKind(1, "[Axis]"));
    ASSERT_TRUE(Drawn(10, 280, 120, 40)) << "no Pos x field";
    PressLogged(Column(0), Row190, "[Prev node]"); // the image's axis from the light
    TypeValue(Column(0), Row280, "[Pos x 0.0]", "60");
    TypeValue(Column(5), Row280, "[Rot z 0.0]", "15");
    const std::string dragged = DragField(Column(0), Row235, "Sc x");
    ASSERT_FALSE(dragged.empty());
    EXPECT_NE(dragged, "Sc x 100.0") << "the drag changed nothing";
    // Proportional scaling: y followed x. Typed on y, x and z follow it to an exact value.
    const std::string y = "Sc y" + dragged.substr(std::string("Sc x").size());
    TypeValue(Column(1), Row235, "[" + y + "]", "80");
    ExpectPage("app", "action_axis_page.png");
    Back();

    // The surface half transparent.
    PressLogged(Column(3), Row280, "[Surface]");
    Settle();
    TypeValue(Column(7), Row280, "[Transp 0]", "40");
    Back();

    // The light dimmed.
    PressLogged(Column(2), Row280, "[Light]");
    Settle();
    TypeValue(Column(0), Row235, "[Intens 100]", "50");
    Back();

    // The camera's field of view narrowed by the keypad.
    PressLogged(Column(0), Row280, "[Camera]");
    Settle();
    TypeValue(Column(7), Row280, "[Fov 40.0]", "30");
    ExpectPage("app", "action_camera_page.png");
    Back();

    // On the Nodes page: the current node (the axis) renamed, then its branch copied.
    ASSERT_TRUE(Drawn(10 + 125 * 5, 190, 370, 40)) << "no name field";
    PressLogged(Column(5) + 125, Row190, "ActionChangeNodeName");
    Settle();
    Xdotool(" type --delay 4 left");
    Xdotool(" key space");
    Xdotool(" type --delay 4 wall");
    Xdotool(" key Return");
    Settle();
    ExpectPage("app", "action_nodes_page.png");
    PressLogged(Column(1), Row190, "[Branch]");
    PressLogged(Column(5), Row235, "[Copy]");
    Settle();
    Back();
    ExpectPage("app", "action_nodes_view.png");
    PressLogged(570, 108, "[Schematic]");
    Settle();
    ExpectPage("app", "action_nodes_schematic.png");
    ReturnAndExit(z);
}

TEST_F(ActionNodesOnScreen, ASetupSavedResetAndLoadedBackShowsTheSameFieldsAndRender) {
    env.push_back(DrawnItemsEnv());
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(OpenOnPicture());
    ASSERT_NO_FATAL_FAILURE(OpenKind(1, "[Axis]"));
    TypeValue(Column(0), Row280, "[Pos x 0.0]", "60");
    TypeValue(Column(5), Row280, "[Rot z 0.0]", "15");
    Back(2);
    // The line says what was said last (the import, then the load): the render is compared.
    const fs::path before = CaptureFileWithoutMessageLine();

    ASSERT_TRUE(Drawn(885, 88, 120, 40)) << "no Setups button";
    PressLogged(945, 108, "[Setups]");
    Settle();
    ASSERT_TRUE(Drawn(10, 235, 370, 40)) << "no Save item";
    PressLogged(195, 255, "ActionSave");
    Settle();
    TypeName("scene1");
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(home / "action/scene1.action"); }, 10)) << Log();
    Settle();
    ASSERT_TRUE(fs::exists(home / "action/scene1.action.p")) << "no picture for the browser";
    Back();

    // Defaults, confirmed: the axis back where it was made.
    PressLogged(695, 108, "[Defaults]");
    PressLogged(screentest::ConfirmX, ButtonY, "[Confirm]");
    Settle();
    const fs::path reset = CaptureFileWithoutMessageLine();
    EXPECT_FALSE(testsupport::LooksLike(reset, before, 0)) << "the reset changed nothing";

    // Loaded back from its picture in the browser.
    PressLogged(945, 108, "[Setups]");
    Settle();
    PressLogged(195, 300, "ActionLoad");
    Settle();
    ExpectPage("app", "action_setup_browser.png");
    PressLogged(130, 795, "[scene1]");
    Settle();
    Back();
    EXPECT_TRUE(testsupport::LooksLike(CaptureFileWithoutMessageLine(), before, 0))
        << "the render differs from the saved one";
    ExpectPage("app", "action_nodes_loaded.png");
    ASSERT_NO_FATAL_FAILURE(OpenKind(1, "[Axis]"));
    ExpectPage("app", "action_axis_loaded.png");
    Back(2);
    PressLogged(945, 108, "[Setups]");
    Settle();
    // The setup rows name the setup loaded, whole, not the path the browser handed over.
    for (const char* row : {"ActionLoad", "ActionSave", "ActionRemove"}) {
        const soak::DrawnList list = Listed();
        const soak::DrawnItem* item = list.Find(row);
        ASSERT_TRUE(item) << row << " not on " << list.page;
        EXPECT_EQ(item->title.substr(item->title.find(' ') + 1), "scene1") << item->title;
        EXPECT_LE(item->titleWidth, item->titleRoom) << item->title;
    }
    Back();
    ReturnAndExit(z);
}

// Lights added one after another all show in the schematic, each in sight where a press
// reaches it (the fourth used to stand below the view's foot, beyond any pan), and nothing of the
// schematic is drawn past the view's edge onto the page under it.
TEST_F(ActionNodesOnScreen, EveryLightAddedShowsWithinTheSchematic) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(OpenOnPicture());
    for (int i = 0; i < 4; ++i)
        ASSERT_NO_FATAL_FAILURE(AddLight());
    PressLogged(570, 108, "[Schematic]");
    Settle();
    const screentest::Shot shot = Capture();
    ASSERT_TRUE(shot);
    // The view: the frame's 720 by 576 at the viewer's middle (its outline 280 to 1000 across,
    // 380 to 956 up); under its foot, down to the rows, nothing of the schematic.
    EXPECT_EQ(testsupport::RegionSpread(*shot, 300, shot->height - 1 - 378, 680, 44), 0)
        << "the schematic is drawn past its view's foot";
    ExpectPage("app", "action_lights_schematic.png");
    ReturnAndExit(z);
}

} // namespace
