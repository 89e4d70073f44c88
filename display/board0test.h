// A small double-buffered GL window on the test display for board 0's stand-in, current, with a
// private run directory for its cables.
#pragma once

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glx.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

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

} // namespace board0test
