// The plug-in pages in the running program, driven with XTest as an operator would: a sequence
// imported onto reel 1, Main -> Effects -> Plug-ins, the blur plug-in loaded into slot 1 through
// the file browser, the slot pressed with the clip and a destination picked on the reels, the
// page compared with its golden picture, the radius dragged (the plug-in hears its callback with
// final 0 while the drag goes on and 1 once at its end), the radius keyed at the first and last
// frames, the animation mode's channel editor, a preview, and Process making the new clip.
#include "app/screentest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The radius: control 7, second column of the first control page, first row.
constexpr int RadiusX = 315, RadiusY = 301;
constexpr int AnimX = 1215, AnimY = 187, ControlX = 1215, ControlY = 225;

class PluginOnScreen : public screentest::ProgramOnScreen {
protected:
    // The finals the radius's callback was called with so far, in order.
    std::vector<int> Finals() {
        std::vector<int> finals;
        const std::string log = Log();
        for (size_t at = log.find(" final "); at != std::string::npos;
             at = log.find(" final ", at + 1))
            finals.push_back(log[at + 7] - '0');
        return finals;
    }
    // The radius typed on the keypad after a tap on its row.
    void TypeRadius(const std::string& value) {
        const size_t before = Count(" final 1");
        Press(RadiusX, RadiusY);
        Settle();
        Shell("DISPLAY=" + screen.display() + " xdotool type --delay 60 " + value);
        Shell("DISPLAY=" + screen.display() + " xdotool key Return");
        ASSERT_TRUE(WaitForCount(" final 1", 10, before + 1)) << Log();
        Settle();
    }
};

TEST_F(PluginOnScreen, LoadBlurDragKeyPreviewAndProcess) {
    fs::create_directories(home / "plugins");
    fs::copy_file(std::string(SPREL_SAMPLES) + "/blur.so", home / "plugins" / "blur.so");
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportThreePictures(); // clip shot_ on reel 1

    PressLogged(330, 892, "[Effects]");
    ASSERT_TRUE(Drawn(10, 440, 300, 44));
    PressLogged(160, 462, "[Plug-ins]");
    Settle();
    // Slot 1 is free: its Load row is there; the file typed in the browser fills it.
    ASSERT_TRUE(Drawn(320, 860, 140, 44));
    PressLogged(390, 882, "SprelLoad");
    Settle();
    TypeName("blur");
    Settle();
    ASSERT_TRUE(WaitForCount("SprelLoad", 5));

    // The slot: the clip on reel 1, then the destination below it; the page opens.
    PressLogged(160, 882, "SprelSelect");
    Press(640, 165);
    Press(640, 265);
    Settle();
    ExpectPage("app", "plugin_page.png");
    ASSERT_TRUE(Drawn(RadiusX - 100, RadiusY - 17, 200, 34)) << Log();

    // A drag across the radius: the callback hears final 0 on every step and 1 once at the end.
    const std::vector<int> before = Finals();
    Xdotool(Move(RadiusX, RadiusY) + " mousedown 1 sleep 0.3" + Move(RadiusX + 20, RadiusY) +
            " sleep 0.3" + Move(RadiusX + 40, RadiusY) + " sleep 0.3" +
            Move(RadiusX + 60, RadiusY) + " sleep 0.3 mouseup 1");
    ASSERT_TRUE(
        WaitForCount(" final 1", 10, size_t(std::count(before.begin(), before.end(), 1)) + 1))
        << Log();
    Settle();
    std::vector<int> finals = Finals();
    finals.erase(finals.begin(), finals.begin() + long(before.size()));
    ASSERT_GE(finals.size(), 2u) << Log();
    for (size_t i = 0; i + 1 < finals.size(); i++)
        EXPECT_EQ(finals[i], 0) << i;
    EXPECT_EQ(finals.back(), 1);

    // Auto key on; the radius 0 at the first frame and 10 at the last keys its channel twice.
    PressLogged(1095, 73, "SprelAutoKey");
    PressLogged(545, 31, "TimeLineFirst");
    TypeRadius("0");
    PressLogged(835, 31, "TimeLineLast");
    TypeRadius("10");

    // The animation mode shows the channel editor with the radius's curve.
    PressLogged(AnimX, AnimY, "SprelAnim");
    Settle();
    ASSERT_TRUE(Drawn(10, 56, 1020, 266));
    PressLogged(ControlX, ControlY, "SprelCtrl1");
    Settle();

    // Preview and Process from the first frame: the new clip has the clip's three frames.
    PressLogged(545, 31, "TimeLineFirst");
    PressLogged(1095, 149, "SprelPreview");
    Settle();
    PressLogged(1215, 149, "SprelProcess");
    Settle();
    ASSERT_TRUE(WaitForCount("Blur : 3 frames processed into clip shot_ on reel 2", 20)) << Log();
    PressLogged(1210, 31, "SprelExit");
}

} // namespace
