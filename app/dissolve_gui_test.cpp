// The Dissolve page opened from the Effects page, driven with XTest as an operator would: it
// opens on the reels, Select picks the outgoing clip, the incoming clip and the destination, the
// rate shown is what the clips allow and is typed on the keypad, Process makes the dissolve's
// frames, and the new clip exported from the Images page holds, frame by frame, the two clips'
// frames blended by the page's default curve.
//
// The golden picture testdata/dissolve_page.png is this test's own capture, made with
// ZINTH_WRITE_GOLDEN=1 and checked by eye.
#include "app/screentest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using screentest::EnterX;
using screentest::EnterY;
using screentest::KeyX;
using screentest::KeyY;

class DissolveOnScreen : public screentest::ProgramOnScreen {};

TEST_F(DissolveOnScreen, SelectPicksTheClipsTheRateIsTypedAndProcessBlendsThem) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportThreePictures(); // clip shot on reel 1

    ASSERT_NO_FATAL_FAILURE(SelectShotIntoShotOnTheDissolvePage());
    Settle();
    ASSERT_TRUE(Drawn(10, 266, 205, 40)) << "the rate";
    PressLogged(112, 286, "[Rate 3]");
    Settle();                                          // the keypad is up
    ClickEach({{KeyX[1], KeyY[2]}, {EnterX, EnterY}}); // 2, Enter
    PressLogged(112, 286, "[Rate 2]");
    ClickEach({{EnterX, EnterY}});
    ExpectPage("app", "dissolve_page.png");

    ASSERT_TRUE(Drawn(430, 90, 100, 40)) << "the Process button";
    Press(480, 110);
    ASSERT_TRUE(WaitForCount("DISSOLVE : 2 frames processed into clip", 30)) << Log();
    Settle();
    PressLogged(1210, 32, "DissolveEnd");
    PressLogged(1210, 32, "[Return]"); // the reels
    PressLogged(1210, 32, "[Return]"); // the Effects page
    ExportCentredClip("dissolved");

    // Dissolve frame k of 2 is the outgoing clip's frame 1 + k (the last two) over the incoming
    // clip's frame k (the first two), the outgoing share 1 - k / 3.
    const fs::path images = home / "images";
    for (int k = 1; k <= 2; ++k) {
        SCOPED_TRACE(k);
        const fs::path out = images / ("dissolved.000" + std::to_string(k) + ".sgi");
        ASSERT_TRUE(fs::exists(out)) << out << "\n" << Log();
        const std::vector<uint8_t> a = Pixels(images /
                                              ("shot_000" + std::to_string(1 + k) + ".sgi")),
                                   b = Pixels(images / ("shot_000" + std::to_string(k) + ".sgi")),
                                   got = Pixels(out);
        ASSERT_EQ(got.size(), a.size());
        const double share = 1.0 - k / 3.0;
        int worst = 0;
        for (size_t i = 0; i < got.size(); ++i)
            worst = std::max(worst,
                             std::abs(int(got[i]) - int(share * a[i] + (1 - share) * b[i] + 0.5)));
        EXPECT_LE(worst, 1);
    }
    ExitFromMain(z);
}

} // namespace
