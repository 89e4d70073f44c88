// A small double-buffered GL window on the test display for board 0's stand-in, current, with a
// private run directory for its cables.
#pragma once

#include "platform/videocable.h"
#include "platform/x11/board0.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glx.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace board0test {

constexpr int W = 32, H = 16;

// A double-buffered GL window of W x H on the test display, current, with a private run
// directory for the cables.
class Board0Window : public ::testing::Test {
protected:
    void SetUp() override {
        run = (dir / "run").string();
        ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
        setenv("ZINTH_RUN_DIR", run.c_str(), 1);
        dpy = testsupport::OpenTestDisplay();
        ASSERT_NE(dpy, nullptr);
        int attrs[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, None};
        vi = glXChooseVisual(dpy, DefaultScreen(dpy), attrs);
        ASSERT_NE(vi, nullptr);
        Window root = RootWindow(dpy, vi->screen);
        XSetWindowAttributes swa{};
        swa.colormap = XCreateColormap(dpy, root, vi->visual, AllocNone);
        win = XCreateWindow(dpy, root, 0, 0, W, H, 0, vi->depth, InputOutput, vi->visual,
                            CWColormap, &swa);
        XMapWindow(dpy, win);
        XSync(dpy, False);
        ctx = glXCreateContext(dpy, vi, nullptr, True);
        ASSERT_TRUE(glXMakeCurrent(dpy, win, ctx));
        glViewport(0, 0, W, H);
    }
    void TearDown() override {
        if (dpy) {
            glXMakeCurrent(dpy, None, nullptr);
            if (ctx) glXDestroyContext(dpy, ctx);
            if (win) XDestroyWindow(dpy, win);
            if (vi) XFree(vi);
            XCloseDisplay(dpy);
        }
        unsetenv("ZINTH_RUN_DIR");
    }
    testsupport::TempDir dir;
    std::string run;
    Display* dpy = nullptr;
    XVisualInfo* vi = nullptr;
    Window win = 0;
    GLXContext ctx = nullptr;
};

// Black in both buffers, then one frame after another (red, green, blue) drawn into the back
// buffer alone, send called just before each swap (it returns the count it stamped the frame
// with): each frame reaches the output cable as the swap shows it.
inline void ExpectBackBufferFramesGoOut(Display* dpy, Window win,
                                        const std::function<uint64_t()>& send) {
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
        glClearColor(f.r, f.g, f.b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        const uint64_t count = send();
        glXSwapBuffers(dpy, win);
        ASSERT_TRUE(out.Receive(count, sent.data())) << count;
        platform::UyvyToRgb(sent.data(), W, H, rgb.data());
        const unsigned char* p = &rgb[(H / 2 * W + W / 2) * 3];
        EXPECT_NEAR(p[0], 255 * f.r, 8) << count;
        EXPECT_NEAR(p[1], 255 * f.g, 8) << count;
        EXPECT_NEAR(p[2], 255 * f.b, 8) << count;
    }
}

} // namespace board0test
