// The plug-in pages in the running program, driven with XTest as an operator would: a sequence
// imported onto reel 1, Main -> Effects -> Plug-ins, the blur plug-in loaded into slot 1 through
// the file browser, the slot pressed with the clip and a destination picked on the reels, the
// page compared with its golden picture, the radius dragged (the plug-in hears its callback with
// final 0 while the drag goes on and 1 once at its end), the radius keyed at the first and last
// frames, the animation mode's channel editor, a preview, and Process making the new clip; and
// an exit after the page was used, which ends cleanly with the slot list written for a restart,
// where the slot's Same refuses the clip that went with the reels.
#include "app/screentest.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using screentest::ButtonY;
using screentest::ConfirmX;
using screentest::ExitX;
using screentest::Shot;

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
    // From the Main page: Effects, then Plug-ins; the page of slots.
    void OpenPluginsPage() {
        PressLogged(330, 892, "[Effects]");
        ASSERT_TRUE(Drawn(330, 440, 300, 44));
        PressLogged(480, 462, "[Plug-ins]");
        Settle();
    }
    // The radius typed on the keypad after a tap on its row.
    void TypeRadius(const std::string& value) {
        const size_t before = Count(" final 1");
        Press(RadiusX, RadiusY);
        Settle();
        Xdotool(" type --delay 4 " + value);
        Xdotool(" key Return");
        ASSERT_TRUE(WaitForCount(" final 1", 10, before + 1)) << Log();
        Settle();
    }
};

TEST_F(PluginOnScreen, LoadBlurDragKeyPreviewAndProcess) {
    fs::create_directories(home / "plugins");
    fs::copy_file(std::string(SPREL_SAMPLES) + "/blur.so", home / "plugins" / "blur.so");
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportThreePictures(); // clip shot on reel 1

    OpenPluginsPage();
    // Slot 1 is free: its Load row is there; the file typed in the browser fills it.
    ASSERT_TRUE(Drawn(320, 860, 140, 44));
    PressLogged(390, 882, "SprelLoad");
    Settle();
    TypeName("blur");
    Settle();
    ASSERT_TRUE(WaitForCount("SprelLoad", 5));

    // The slot: the clip on reel 1, then the destination below it; the page opens.
    PressLogged(160, 882, "SprelSelect");
    Press(640, 265);
    Press(640, 165);
    Settle();
    ExpectPage("app", "plugin_page.png");
    // The viewer shows the first frame blurred at the radius of 2: the picture on the screen
    // (found where it lies in the capture) is OpenCV's 5 x 5 box of the imported picture, inside
    // the frame, within one level.
    if (testsupport::RunProgram({"/usr/bin/python3", "-c", "import cv2, numpy"}) == 0) {
        const fs::path shot = CaptureFile();
        const fs::path dir = home / "viewer";
        fs::create_directories(dir);
        Shell("/usr/bin/convert " + shot.string() +
              " -depth 8 rgb:" + (dir / "screen.rgb").string());
        Shell("/usr/bin/convert " + (home / "images" / "shot_0001.sgi").string() +
              " -depth 8 rgb:" + (dir / "source.rgb").string());
        const std::string script =
            "import sys, cv2, numpy as np\n"
            "s = np.fromfile(sys.argv[1], np.uint8).reshape(-1, 1280, 3)\n"
            "a = np.fromfile(sys.argv[2], np.uint8).reshape(576, 720, 3)\n"
            "b = cv2.blur(a, (5, 5))\n"
            "r = cv2.matchTemplate(s, b[100:-100, 100:-100], cv2.TM_SQDIFF)\n"
            "x, y = cv2.minMaxLoc(r)[2]\n"
            "x, y = x - 100, y - 100\n"
            "shown = s[y + 2:y + 574, x + 2:x + 718].astype(int)\n"
            "print(int(np.abs(shown - b[2:-2, 2:-2].astype(int)).max()))\n";
        testsupport::WriteFile(dir / "compare.py", script);
        std::string worst;
        ASSERT_EQ(0, testsupport::RunProgram({"/usr/bin/python3", (dir / "compare.py").string(),
                                              (dir / "screen.rgb").string(),
                                              (dir / "source.rgb").string()},
                                             &worst));
        EXPECT_LE(std::atoi(worst.c_str()), 1) << worst;
    }
    ASSERT_TRUE(Drawn(RadiusX - 100, RadiusY - 17, 200, 34)) << Log();

    // A drag across the radius: the callback hears final 0 on every step and 1 once at the end.
    // Each move waits until the program has taken it, so that the release cannot overtake the
    // moves on a loaded machine: the first starts the drag (the row shows the new value), each
    // one after it is heard by the callback.
    const std::vector<int> before = Finals();
    const std::string row = "200x34+" + std::to_string(RadiusX - 100) + "+" +
                            std::to_string(screenHeight - 2 - (RadiusY + 16)); // origin top left
    const Shot still = Capture();
    Xdotool(Move(RadiusX, RadiusY) + " mousedown 1" + Move(RadiusX + 20, RadiusY));
    EXPECT_TRUE(WaitUntil([&] { return Differ(still, Capture(), row); }))
        << "the drag did not start";
    for (int step = 2; step <= 3; step++) {
        const size_t heard = Count(" final 0");
        Xdotool(Move(RadiusX + 20 * step, RadiusY));
        EXPECT_TRUE(WaitForCount(" final 0", 10, heard + 1)) << "step " << step << "\n" << Log();
    }
    Xdotool(" mouseup 1");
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
    ASSERT_TRUE(WaitForCount("Blur : 3 frames processed into clip shot_blur on reel 2", 20))
        << Log();
    // Told as every process tells its result: the message log holds it too.
    const std::string messages = testsupport::ReadFile(home / ".messagelog");
    EXPECT_NE(messages.find("PLUG-IN : Blur : 3 frames processed into clip shot_blur on reel 2\n"),
              std::string::npos)
        << messages;
    PressLogged(1210, 31, "SprelExit");
}

// The plug-in page's channel editor and the animation channels belong to the loaded plug-in; an
// exit after the page was used unloads it, writes the slot list and ends cleanly, and the slot
// is there again after a restart, its Same refusing the last run's clip that is gone.
TEST_F(PluginOnScreen, ExitAfterThePageKeepsTheSlotForTheNextStart) {
    fs::create_directories(home / "plugins");
    fs::copy_file(std::string(SPREL_SAMPLES) + "/blur.so", home / "plugins" / "blur.so");
    constexpr int SlotY = 756; // the third slot's row: slot 2
    {
        ZinthProcess z({"-m"}, env);
        ASSERT_TRUE(StartedUp()) << z.out() << z.err();
        ImportThreePictures();
        OpenPluginsPage();
        ASSERT_TRUE(Drawn(320, SlotY, 140, 44));
        PressLogged(390, SlotY + 22, "SprelLoad");
        Settle();
        TypeName("blur");
        Settle();
        ASSERT_TRUE(Drawn(10, SlotY, 300, 44));
        PressLogged(160, SlotY + 22, "SprelSelect");
        Press(640, 265); // the clip on reel 1
        Press(640, 165); // the empty reel below: the destination
        Settle();
        ASSERT_TRUE(Drawn(1040, 132, 110, 34)) << Log(); // Preview, on the page
        PressLogged(1095, 149, "SprelPreview");
        Settle();
        PressLogged(1215, 149, "SprelProcess");
        Settle();
        PressLogged(1210, 31, "SprelExit");
        PressLogged(ExitX, ButtonY, "[Return]"); // to the Effects page
        PressLogged(ExitX, ButtonY, "[Return]"); // to the Main page
        PressLogged(ExitX, ButtonY, "[Exit]");
        Press(ConfirmX, ButtonY);
        ASSERT_EQ(z.wait(5), 0) << z.err() << Log();
    }
    // The list file names the plug-in in its slot's line, the slots before it free.
    std::istringstream list(testsupport::ReadFile(home / "plugins" / ".sprels"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(list, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(fs::path(lines[2]), home / "plugins" / "blur.so");

    // Started again (on empty reels: the page is all slots): the slot shows the plug-in's label,
    // its Load row gone.
    fs::remove(home / ".log"); // the first run's lines must not answer for the second
    ZinthProcess z({"-m", "-r"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    OpenPluginsPage();
    ASSERT_TRUE(Drawn(10, SlotY, 300, 44));
    ExpectPage("app", "plugin_slot_kept.png");
    // The slot pressed: Same offers the last run's clip, which went with the reels at this start.
    // It says so and ends the choice, the page as it was: no page of the plug-in, no new clip.
    PressLogged(160, SlotY + 22, "SprelSelect");
    ASSERT_TRUE(Drawn(470, SlotY, 80, 44)) << "no Same beside the slot";
    PressLogged(510, SlotY + 22, "SprelSame");
    ASSERT_TRUE(WaitForCount("are not all there any more", 10)) << Log();
    EXPECT_TRUE(WaitUntil([&] { return !Drawn(Capture(), 470, SlotY, 80, 44); }))
        << "Same still offered";
    EXPECT_EQ(Count("processed into clip"), 0u) << Log();
    PressLogged(ExitX, ButtonY, "[Return]"); // to the Effects page
    PressLogged(ExitX, ButtonY, "[Return]"); // to the Main page
    ExitFromMain(z);
}

// What the operator sees when a plug-in cannot be used: a listed plug-in file that is a FIFO is
// refused by name at once (no runner waits in its open), and a runner that sends an unknown
// message on the second of three frames is ended, the screen naming what it sent, the new clip
// keeping the one frame written.
TEST_F(PluginOnScreen, ARefusedFileAndAnEndedRunnerAreNamedOnTheScreen) {
    const fs::path dir = home / "plugins";
    fs::create_directories(dir);
    ASSERT_EQ(mkfifo((dir / "fifo.so").c_str(), 0600), 0);
    fs::copy_file(std::string(SPREL_SAMPLES) + "/invert.so", dir / "invert.so");
    testsupport::WriteFile(dir / ".sprels", "fifo\ninvert\n");
    env.push_back(std::string("ZINTH_PLUGIN_RUNNER=") + SPREL_FORGING_RUNNER);
    env.push_back("ZINTH_FORGE=unknown");
    env.push_back("ZINTH_FORGE_FRAME=1");
    constexpr int FifoY = 860, InvertY = 808; // slots 0 and 1: their rows' bottoms
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportThreePictures();
    OpenPluginsPage();
    ASSERT_TRUE(Drawn(10, InvertY, 300, 44));

    PressLogged(160, FifoY + 22, "SprelSelect");
    ASSERT_TRUE(WaitForCount("fifo.so : not a regular file", 10)) << Log();
    Settle();
    ExpectPage("app", "plugin_fifo_refused.png");

    PressLogged(160, InvertY + 22, "SprelSelect");
    Press(640, 265); // the clip on reel 1
    Press(640, 165); // the empty reel below: the destination
    ASSERT_TRUE(WaitForCount("it sent an unknown message 999", 20)) << Log();
    Settle();
    ExpectPage("app", "plugin_runner_ended.png");
    EXPECT_EQ(Count("1 of 3 frames were written into the new clip"), 1u) << Log();
    EXPECT_EQ(Count("processed into clip"), 0u) << Log();
    PressLogged(ExitX, ButtonY, "[Return]"); // to the Effects page
    PressLogged(ExitX, ButtonY, "[Return]"); // to the Main page
    ExitFromMain(z);
}

} // namespace
