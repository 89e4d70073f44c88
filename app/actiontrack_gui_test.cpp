// The 3D page's tracker button in the running program, driven with XTest: on the surface page
// of a bilinear surface the button opens the Stabilizer page on the picture (moved 4 pixels
// right and 3 up from frame to frame), Auto tracks its three frames, and its Return comes back
// to the 3D page with the tracked corner pinned as shape keys at frames 1 to 3 (in the log) and
// the pinned image in the view (against a golden picture).
//
// The golden picture testdata/action_tracked_pin.png is this test's own capture, made with
// ZINTH_WRITE_GOLDEN=1 and checked by eye.
#include "app/actionscreen.h"

#include <gtest/gtest.h>

#include <string>

namespace actiontrackscreen {

using screentest::ButtonY;
using screentest::ExitX;

class ActionTrackOnScreen : public actionscreen::ActionPageOnScreen {};

TEST_F(ActionTrackOnScreen, TheTrackerButtonPinsASurfaceToWhatTheStabilizerTracked) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(OpenOnPictures(3, [](int frame) {
        return "+" + std::to_string(4 * (frame - 1)) + "-" + std::to_string(3 * (frame - 1));
    }));
    ASSERT_NO_FATAL_FAILURE(AddBilinearAndOpenSurfaces());
    // The bilinear surface designated: the second surface of the scene.
    PressLogged(195, 165, "[Next node]");
    Settle();
    Press(195, 165);
    Settle();
    ASSERT_TRUE(Drawn(885, 190, 120, 40)) << "no Tracker button";
    PressLogged(945, 210, "[Tracker]");
    Settle();
    ASSERT_TRUE(Drawn(310, 900, 140, 44)) << "the Stabilizer page is not drawn\n" << Log();
    PressLogged(380, 922, "[Auto]\tStabilizerAuto");
    ASSERT_TRUE(WaitForCount("STABILIZER : analysed to frame 3", 30)) << Log();
    PressLogged(ExitX, ButtonY, "[Return]\tStabilizerExit");
    ASSERT_TRUE(screentest::WaitFor(home / ".log", "3 tracked frames given to bilinear1", 20))
        << Log();
    Settle();
    ExpectPage("app", "action_tracked_pin.png");
    BackToMainAndExit(z, 2);
}

} // namespace actiontrackscreen
