// Board 0's stand-in on a GL window of the test display: the input cable's frame drawn into the
// live-video area top line up, at the clock's count, and the front buffer's area sent out on the
// output cable with the count it is given; a frame drawn into the back buffer goes out as the
// swap shows it.
#include "display/board0test.h"
#include "platform/frameclock.h"
#include "platform/videocable.h"
#include "platform/x11/board0.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glx.h>

#include <chrono>
#include <cstdlib>
#include <sys/stat.h>
#include <vector>

namespace {

using board0test::H;
using board0test::W;

// A UYVY frame red in its top half and blue in its bottom half.
std::vector<unsigned char> Halves() {
    std::vector<unsigned char> rgb(W * H * 3);
    for (int j = 0; j < H; j++)
        for (int i = 0; i < W; i++) {
            unsigned char* p = &rgb[(j * W + i) * 3];
            p[0] = j < H / 2 ? 255 : 0;
            p[2] = j < H / 2 ? 0 : 255;
        }
    std::vector<unsigned char> uyvy(W * H * 2);
    platform::RgbToUyvy(rgb.data(), W, H, uyvy.data());
    return uyvy;
}

using Board0 = board0test::Board0Window;

TEST_F(Board0, TheInputCableReachesTheScreenAndTheFrontBufferTheOutput) {
    glClearColor(0, 1, 0, 1);
    glDrawBuffer(GL_FRONT_AND_BACK);
    glClear(GL_COLOR_BUFFER_BIT);
    glDrawBuffer(GL_BACK);

    platform::FrameClock& clock = platform::ProgramFrameClock();
    clock.SetStepped(true);
    x11shim::Board0SetArea(0, 0, W - 1, H - 1, W, H);
    platform::VideoCable in, out;
    std::string why;
    ASSERT_TRUE(in.Open(x11shim::Board0InputPath(), W, H, &why)) << why;
    // The area shows at a retrace what the cable brought at the one before, not the frame
    // stamped at the retrace itself (its sender may still be writing it).
    in.Send(clock.Count(), Halves().data());
    in.Send(clock.Count() + 1, std::vector<unsigned char>(W * H * 2, 16).data());
    const uint64_t shown = x11shim::Board0LiveRefresh();
    EXPECT_EQ(shown, clock.Count()) << "the refresh waited for the next frame";
    glFinish();

    // Both buffers hold it, the frame's top line at the window's top (GL's last row).
    for (GLenum buffer : {GL_FRONT, GL_BACK}) {
        SCOPED_TRACE(buffer == GL_FRONT ? "front" : "back");
        std::vector<unsigned char> got(W * H * 3);
        glReadBuffer(buffer);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, got.data());
        const unsigned char* bottom = &got[(1 * W + 5) * 3];
        const unsigned char* top = &got[((H - 2) * W + 5) * 3];
        EXPECT_GT(top[0], 200);
        EXPECT_LT(top[2], 60);
        EXPECT_LT(bottom[0], 60);
        EXPECT_GT(bottom[2], 200);
    }

    // Out again: the same frame on the output cable, stamped as asked.
    x11shim::Board0SendFront(1234);
    ASSERT_TRUE(out.Open(x11shim::Board0OutputPath(), W, H, &why)) << why;
    std::vector<unsigned char> sent(out.FrameBytes()), rgb(W * H * 3);
    ASSERT_TRUE(out.Receive(1234, sent.data()));
    platform::UyvyToRgb(sent.data(), W, H, rgb.data());
    EXPECT_GT(rgb[(1 * W + 5) * 3 + 0], 200) << "the top line first";
    EXPECT_GT(rgb[((H - 2) * W + 5) * 3 + 2], 200);

    clock.SetStepped(false);
}

// A frame drawn into the back buffer and swapped, as a print draws each frame, goes out as the
// window shows it after the swap, even while the front buffer as GL reads it back still holds
// an older picture drawn into both buffers.
TEST_F(Board0, AFrameDrawnIntoTheBackBufferGoesOutAsTheSwapShowsIt) {
    uint64_t count = 500;
    board0test::ExpectBackBufferFramesGoOut(dpy, win, [&] {
        x11shim::Board0SendBack(count);
        return count++;
    });
}

// A wait that only watches the live picture draws a stepped clock's frames as a monitor shows
// them: after a frame drawn, one that follows within a refresh not at all, and the latest once a
// refresh of real time has passed; each call still moves the clock one frame.
TEST_F(Board0, AWatchedPictureOfASteppedClockIsDrawnAtMostOnceARefresh) {
    platform::FrameClock& clock = platform::ProgramFrameClock();
    const double rate = clock.Rate();
    clock.SetRate(1); // a refresh of half a second: the second call comes well within it
    clock.SetStepped(true);
    x11shim::Board0SetArea(0, 0, W - 1, H - 1, W, H);
    platform::VideoCable in;
    std::string why;
    ASSERT_TRUE(in.Open(x11shim::Board0InputPath(), W, H, &why)) << why;
    auto grey = [](unsigned char y) {
        std::vector<unsigned char> uyvy(W * H * 2);
        for (size_t i = 0; i < uyvy.size(); i += 2) {
            uyvy[i] = 128;
            uyvy[i + 1] = y;
        }
        return uyvy;
    };
    auto shown = [] {
        glFinish();
        unsigned char rgb[3];
        glReadBuffer(GL_FRONT);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(W / 2, H / 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
        return int(rgb[0]);
    };
    // Luma 200, 60 and 120 show as red 214, 51 and 121.
    in.Send(clock.Count(), grey(200).data());
    const auto drawn = std::chrono::steady_clock::now();
    const uint64_t first = x11shim::Board0LiveRefresh();
    EXPECT_NEAR(shown(), 214, 3) << "the refresh draws every frame";
    in.Send(clock.Count(), grey(60).data());
    EXPECT_EQ(x11shim::Board0LiveRefreshAsMonitor(), first + 1);
    EXPECT_NEAR(shown(), 214, 3) << "a frame within the refresh is not drawn";
    bool later = false;
    for (auto until = drawn + std::chrono::seconds(5);
         !later && std::chrono::steady_clock::now() < until;) {
        in.Send(clock.Count(), grey(120).data());
        x11shim::Board0LiveRefreshAsMonitor();
        later = std::abs(shown() - 121) <= 3;
    }
    EXPECT_TRUE(later) << "the latest frame is drawn once a refresh has passed";
    EXPECT_GE(std::chrono::steady_clock::now() - drawn, std::chrono::milliseconds(500));
    clock.SetStepped(false);
    clock.SetRate(rate);
}

} // namespace
