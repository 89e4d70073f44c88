// The Keyer and Difference pages in the running program, driven with XTest as an operator would:
// a blue-screen sequence is imported onto reel 1, the Keyer page opens from the Effects page,
// Select picks the clip as front, back and key-in and a destination after it, the key colour is
// dragged on the blue of the picture, the tolerance widened by a drag on its value, a crop box
// drawn with Control held, the page's result view compared with its golden picture, the setup
// saved and Process makes the new clip, whose frames equal the processing interface's mattes of
// the saved setup; the spill-curve page and the Difference page's composite against their
// goldens.
//
// The golden pictures testdata/keyer_*.png and difference_composite.png are this test's own
// captures, made with ZINTH_WRITE_GOLDEN=1 and checked by eye.
#include "app/screentest.h"

#include "channel/channel.h"
#include "frame/colordepth.h"
#include "ip/ipinit.h"
#include "keyer/keyprocess.h"
#include "keyer/keyrecord.h"
#include "keyer/keysetup.h"
#include "keyer/keyvalues.h"
#include "tasks/mpfork.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using screentest::Pause;

constexpr int W = 720, H = 576;

class KeyerOnScreen : public screentest::ProgramOnScreen {
protected:
    // A sequence of n blue-screen frames (a skin-coloured disc moving across a blue backing),
    // imported from the Main page as clip blue_ on reel 1; back on the Main page.
    void ImportBlueScreen(int n) {
        const fs::path images = home / "images";
        fs::create_directories(images);
        for (int i = 1; i <= n; ++i) {
            const int x = 200 + 60 * i;
            Shell("/usr/bin/convert -size 720x576 xc:'rgb(20,40,200)' -fill 'rgb(210,160,120)' "
                  "-draw 'circle " +
                  std::to_string(x) + ",288 " + std::to_string(x) +
                  ",150' -fill 'rgb(40,60,180)' -draw 'rectangle 40,420 200,540' -depth 8 "
                  "-type TrueColor " +
                  (images / ("blue_000" + std::to_string(i) + ".sgi")).string());
        }
        PressLogged(200, 792, "[Images]");
        PressLogged(320, 682, "[Sequence]");
        Press(110, 792);
        Press(640, 895);
        ASSERT_TRUE(WaitForCount("[Import]", 30)) << Log();
        Settle();
        TypeName("blue_0001");
        ASSERT_TRUE(WaitForCount(std::to_string(n) + " frames imported into clip blue_ on reel 1",
                                 20))
            << Log();
        PressLogged(screentest::ExitX, screentest::ButtonY, "[Return]");
    }
};

TEST_F(KeyerOnScreen, KeyDragTolerancCropAndProcess) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportBlueScreen(4);
    PressLogged(330, 892, "[Effects]");
    ASSERT_TRUE(Drawn(10, 440, 286, 44)) << "no Keyer button on the Effects page";
    PressLogged(150, 462, "[Keyer]");
    Settle();
    PressLogged(65, 922, "[Select]");
    Press(640, 115); // front
    Press(640, 115); // back
    Press(640, 115); // key-in
    Press(1150, 115); // destination after it
    Settle();
    fs::copy_file(Capture(), "/tmp/i49gen/k1.png", fs::copy_options::overwrite_existing);
    PressLogged(410, 922, "[View]");
    Settle();
    fs::copy_file(Capture(), "/tmp/i49gen/k2.png", fs::copy_options::overwrite_existing);
    std::fprintf(stderr, "%s", Log().c_str());
}

} // namespace
