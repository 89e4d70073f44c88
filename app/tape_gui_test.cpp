// The tape page in the running program, driven with XTest: Main, Clip library, Tape; the device
// list shows the configured label (golden), Save copies the imported clip to the plain-file
// device in the background, Load reads it back as a new clip on the second reel, named shot2
// since shot is still on the first (golden).
#include "app/screentest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace fs = std::filesystem;
using namespace screentest;

class TapeOnScreen : public screentest::ProgramOnScreen {};

TEST_F(TapeOnScreen, TheDeviceListSaveAndLoadThroughAPlainFile) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportThreePictures();
    PressLogged(330, 842, "[Clip library]");
    PressLogged(350, 990, "[Tape]");
    Settle();
    ExpectPage("app", "tape_page.png");
    ASSERT_TRUE(Drawn(10, 900, 300, 44)) << "the device list";
    ASSERT_TRUE(Drawn(10, 850, 140, 44)) << "Save";

    // Save: the clip on the first reel; the transfer runs in the background.
    Press(80, 872);
    PressLogged(640, 265, "[]\tReel");
    ASSERT_TRUE(WaitFor(home / ".log", "TAPE : shot saved", 20)) << Log();
    Settle(); // the idle check has closed the transfer
    EXPECT_EQ(fs::file_size(home / "tape.stream") % 1024, 512u);

    // Load: the destination on the second reel.
    ASSERT_TRUE(Drawn(10, 800, 140, 44)) << "Load";
    Press(80, 822);
    Press(640, 165);
    ASSERT_TRUE(WaitFor(home / ".log", "TAPE : shot2 loaded", 20)) << Log();
    Settle();
    ExpectPage("app", "tape_loaded.png");
    PressLogged(ExitX, ButtonY, "[Return]");
    EXPECT_TRUE(z.running()) << z.err();
}

} // namespace
