// A GL context for a paint benchmark on the test run's X server (its own Xvfb when none is
// given), current on a small unmapped window: the paint canvas is an off-screen surface.
#pragma once

#include "testsupport/testsupport.h"

#include <GL/gl.h>
#include <GL/glx.h>

struct BenchGl {
    Display* dpy = nullptr;
    GLXContext ctx = nullptr;
    Window win = 0;
    BenchGl() {
        dpy = testsupport::OpenTestDisplay();
        if (!dpy) return;
        int attrs[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_ALPHA_SIZE, 8, None};
        XVisualInfo* vi = glXChooseVisual(dpy, DefaultScreen(dpy), attrs);
        if (!vi) return;
        XSetWindowAttributes swa{};
        swa.colormap = XCreateColormap(dpy, RootWindow(dpy, vi->screen), vi->visual, AllocNone);
        win = XCreateWindow(dpy, RootWindow(dpy, vi->screen), 0, 0, 16, 16, 0, vi->depth,
                            InputOutput, vi->visual, CWColormap, &swa);
        ctx = glXCreateContext(dpy, vi, nullptr, True);
        XFree(vi);
        glXMakeCurrent(dpy, win, ctx);
    }
};
