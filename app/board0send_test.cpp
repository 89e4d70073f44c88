// Board 0's hooks as start-up fills them, on a GL window of the test display: the frame the
// video module asks to send goes out as the swap after it shows it.
#include "app/init.h"
#include "app/modules.h"
#include "display/board0test.h"
#include "platform/frameclock.h"
#include "video/videosettings.h"

namespace {

using Board0Hooks = board0test::Board0Window;

// Each frame drawn into the back buffer alone (the front still black) and sent just before its
// swap reaches the output cable as drawn, stamped with the retrace count it was sent at.
TEST_F(Board0Hooks, ASentFrameIsTheOneTheNextSwapShows) {
    ModulesRegister();
    ASSERT_NE(VideoDisplay.sendFrame, nullptr);
    platform::FrameClock& clock = platform::ProgramFrameClock();
    clock.SetStepped(true);
    board0test::ExpectBackBufferFramesGoOut(dpy, win, [] {
        const unsigned count = VideoFrameCountGet(1);
        VideoDisplay.sendFrame();
        return uint64_t(count);
    });
    clock.SetStepped(false);
    InitClearHooks();
}

} // namespace
