// Board 0's hooks as start-up fills them, on a GL window of the test display: the frame the
// video module asks to send goes out as the swap after it shows it.
#include "app/init.h"
#include "app/modules.h"
#include "display/board0test.h"
#include "platform/frameclock.h"
#include "platform/videocable.h"
#include "platform/x11/board0.h"
#include "video/videosettings.h"

#include <vector>

namespace {

using board0test::H;
using board0test::W;
using Board0Hooks = board0test::Board0Window;

// Each frame drawn into the back buffer alone (the front still black) and sent just before its
// swap reaches the output cable as drawn, stamped with the retrace count it was sent at.
TEST_F(Board0Hooks, ASentFrameIsTheOneTheNextSwapShows) {
    ModulesRegister();
    ASSERT_NE(VideoDisplay.sendFrame, nullptr);
    platform::FrameClock& clock = platform::ProgramFrameClock();
    clock.SetStepped(true);
    x11shim::Board0SetArea(0, 0, W - 1, H - 1, W, H);
    platform::VideoCable out;
    std::string why;
    ASSERT_TRUE(out.Open(x11shim::Board0OutputPath(), W, H, &why)) << why;
    std::vector<unsigned char> sent(out.FrameBytes()), rgb(W * H * 3);

    glDrawBuffer(GL_FRONT_AND_BACK);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDrawBuffer(GL_BACK);
    const struct { float r, g, b; } frames[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const auto& f : frames) {
        const unsigned count = VideoFrameCountGet(1);
        glClearColor(f.r, f.g, f.b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        VideoDisplay.sendFrame();
        glXSwapBuffers(dpy, win);
        ASSERT_TRUE(out.Receive(count, sent.data())) << count;
        platform::UyvyToRgb(sent.data(), W, H, rgb.data());
        const unsigned char* p = &rgb[(H / 2 * W + W / 2) * 3];
        EXPECT_NEAR(p[0], 255 * f.r, 8) << count;
        EXPECT_NEAR(p[1], 255 * f.g, 8) << count;
        EXPECT_NEAR(p[2], 255 * f.b, 8) << count;
    }
    clock.SetStepped(false);
    InitClearHooks();
}

} // namespace
