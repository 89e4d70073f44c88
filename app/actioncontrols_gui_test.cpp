// The 3D page's keys and rows in the running program, driven with XTest as an operator would:
// over the viewer Tab and the arrows step the current node (the left arrow back to where the
// right one came from), H held hides the current image node until it is let go (the viewer shows
// the black back, then the picture again); the Render page's camera-plane row takes a plane from
// its list; on the Layers page the reset row chosen on "Reset slips" resets the slip typed and
// leaves the crop softness typed beside it.
#include "app/screentest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using screentest::ButtonY;
using screentest::ConfirmX;
using screentest::ExitX;
using screentest::Shot;

// The 3D page's viewer (10, 330, 1260 by 600) as crop geometry from the screen's top.
const std::string Viewer = "1260x600+10+92";

class ActionControlsOnScreen : public screentest::ProgramOnScreen {
protected:
    void SetUp() override {
        ProgramOnScreen::SetUp();
        env.push_back(DrawnItemsEnv());
    }
    // The node the page logged current after the key (the line's count grows by one).
    std::string KeyOnViewer(const std::string& key) {
        const std::string line = "ACTION : node ";
        const size_t before = Count(" current\n");
        Xdotool(Move(640, 630) + " key " + key);
        EXPECT_TRUE(WaitForCount(" current\n", 10, before + 1)) << Log();
        Settle();
        const std::string log = Log();
        const size_t end = log.rfind(" current\n");
        const size_t at = log.rfind(line, end);
        return at == std::string::npos ? "" : log.substr(at + line.size(), end - at - line.size());
    }
    // The title the page last drew in the item bound to function, once it is the one wanted
    // (the list is written at the page's next pass), or the last one seen.
    std::string Title(const std::string& function, const std::string& want) {
        std::string title;
        WaitUntil([&] {
            const soak::DrawnList list = Listed();
            const soak::DrawnItem* item = list.Find(function);
            title = item ? item->title : "";
            return title == want;
        });
        return title;
    }
};

TEST_F(ActionControlsOnScreen, KeysStepAndHideTheNodesAndTheRowsResetWhatTheyName) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportSequence(3);
    PressLogged(ExitX, ButtonY, "[Return]");
    Open3DPageOnTheImportedClip();

    // The back off, so that the image node hidden leaves black.
    ASSERT_TRUE(Drawn(10, 88, 120, 40)) << "no Layers button";
    PressLogged(70, 108, "[Layers]");
    ASSERT_TRUE(Drawn(10, 768, 150, 40)) << "no Back off button";
    PressLogged(85, 788, "[Back off]");

    // A slip and a crop softness typed; the reset row stepped from Reset all to Reset slips.
    TypeValue(85, 696, "[F slip 0]", "3");
    TypeValue(85, 742, "[Soft 0]", "4");
    ASSERT_TRUE(Drawn(940, 768, 150, 40)) << "no reset row";
    EXPECT_EQ(Title("ActionLayerFrontSlip", "F slip 3"), "F slip 3");
    EXPECT_EQ(Title("ActionResetLayerMode", "Reset all"), "Reset all");
    PickFrom("ActionResetLayerMode", "Reset slips");
    EXPECT_EQ(Title("ActionResetLayerMode", "Reset slips"), "Reset slips");
    PressLogged(705, 788, "[Reset layer]");
    PressLogged(ConfirmX, ButtonY, "ACTION : layer reset, mode 6, the current layer");
    Settle();
    EXPECT_EQ(Title("ActionLayerFrontSlip", "F slip 0"), "F slip 0") << "the slip is reset";
    EXPECT_EQ(Title("ActionLayerCropSoftness", "Soft 4"), "Soft 4")
        << "the softness is not the slips'";
    PressLogged(ExitX, ButtonY, "[Back]");
    Settle();

    // The camera plane row on the Render page steps through its planes.
    PressLogged(195, 108, "[Render]");
    ASSERT_TRUE(Drawn(10, 630, 150, 40)) << "no camera plane row";
    EXPECT_EQ(Title("ActionCameraPlane", "Plane: view"), "Plane: view");
    PickFrom("ActionCameraPlane", "Plane: XZ");
    ASSERT_TRUE(WaitForCount("ACTION : camera plane 2", 10)) << Log();
    EXPECT_EQ(Title("ActionCameraPlane", "Plane: XZ"), "Plane: XZ");
    PressLogged(ExitX, ButtonY, "[Back]");
    Settle();

    // Tab and the arrows step the current node; the left arrow comes back.
    const std::string first = KeyOnViewer("Tab");
    const std::string second = KeyOnViewer("Right");
    EXPECT_NE(first, second);
    EXPECT_EQ(KeyOnViewer("Left"), first);
    EXPECT_EQ(Count("is not available yet"), 0u) << Log();
    std::string image = first;
    for (int i = 0; i < 4 && image.rfind("image", 0) != 0; ++i)
        image = KeyOnViewer("Tab");
    ASSERT_EQ(image.rfind("image", 0), 0u) << "no image node among the nodes: " << Log();

    // H held hides the image: the viewer shows the black back until H is let go.
    const Shot shown = Capture();
    Xdotool(Move(640, 630) + " keydown h");
    ASSERT_TRUE(WaitForCount("ACTION : node " + image + " toggled while H is held", 10)) << Log();
    EXPECT_TRUE(ShownSince(shown, Viewer)) << "the node is still drawn";
    EXPECT_LT(Spread(Capture(), Viewer), Spread(shown, Viewer)) << "the viewer is not flatter";
    Xdotool(" keyup h");
    ASSERT_TRUE(WaitForCount("ACTION : node " + image + " back while H is held", 10)) << Log();
    Settle();
    EXPECT_FALSE(Differ(shown, Capture(), Viewer)) << "the node did not come back as it was";

    PressLogged(ExitX, ButtonY, "[Return]");
    PressLogged(ExitX, ButtonY, "[Return]");
    ExitFromMain(z);
}

} // namespace
