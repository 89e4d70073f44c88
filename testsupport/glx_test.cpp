// The headless GL path: a GLX window on the run's private X server, cleared and read back.
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glx.h>

// ASSERT stops the test where later steps need the result, such as the display, the visual or the
// current context; the colour checks use EXPECT, so one run shows every wrong channel.
TEST(TestDisplay, GlxWindowClearsAndReadsBack) {
    Display* dpy = testsupport::OpenTestDisplay();
    ASSERT_NE(dpy, nullptr);
    // Attribute list ended by None: GLX_RGBA and GLX_DOUBLEBUFFER stand alone, while each size
    // takes the value after it as a minimum.
    int attrs[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                   None};
    XVisualInfo* vi = glXChooseVisual(dpy, DefaultScreen(dpy), attrs);
    ASSERT_NE(vi, nullptr);
    Window root = RootWindow(dpy, vi->screen);
    XSetWindowAttributes swa{};
    // The chosen visual may differ from the root window's, and then XCreateWindow fails with
    // BadMatch unless it gets a colormap of that same visual.
    swa.colormap = XCreateColormap(dpy, root, vi->visual, AllocNone);
    Window win = XCreateWindow(dpy, root, 0, 0, 64, 48, 0, vi->depth, InputOutput, vi->visual,
                               CWColormap, &swa);
    XMapWindow(dpy, win);
    GLXContext ctx = glXCreateContext(dpy, vi, nullptr, True);
    ASSERT_NE(ctx, nullptr);
    ASSERT_TRUE(glXMakeCurrent(dpy, win, ctx));

    glClearColor(0.2f, 0.6f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
    unsigned char px[4] = {};
    // Nothing swaps the buffers, so the cleared pixels are in the back buffer.
    glReadBuffer(GL_BACK);
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    // 0.2 * 255 = 51 and 0.6 * 255 = 153, with one step allowed for rounding.
    EXPECT_NEAR(px[0], 51, 1);
    EXPECT_NEAR(px[1], 153, 1);
    EXPECT_EQ(px[2], 255);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    glXMakeCurrent(dpy, None, nullptr);
    glXDestroyContext(dpy, ctx);
    XDestroyWindow(dpy, win);
    XFree(vi);
    XCloseDisplay(dpy);
}

TEST(TestDisplay, DisplayIsPrivate) {
    std::string name = testsupport::TestDisplay();
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(std::string(getenv("DISPLAY")), name);
}
