// Test helper: a GL window on the test display with an alpha channel (the engine's conversions
// mask pixel columns by destination alpha), current for the life of the object.
#pragma once

#include "testsupport/testsupport.h"

#include <GL/gl.h>
#include <GL/glx.h>

// Opens the test display, picks a double-buffered RGBA visual with at least 8 bits in each
// channel, and makes a GL context current on a mapped window for the calling thread. The
// constructor returns early when the display or the visual is missing, which leaves ok false and
// the later members null, so a test checks ok before its first GL call. The destructor uses the
// same null members to release just what was made.
class EngineGlWindow {
public:
    EngineGlWindow(int w, int h) {
        dpy = testsupport::OpenTestDisplay();
        if (!dpy) return;
        int attrs[] = {GLX_RGBA,
                       GLX_DOUBLEBUFFER,
                       GLX_RED_SIZE,
                       8,
                       GLX_GREEN_SIZE,
                       8,
                       GLX_BLUE_SIZE,
                       8,
                       GLX_ALPHA_SIZE,
                       8,
                       None};
        vi = glXChooseVisual(dpy, DefaultScreen(dpy), attrs);
        if (!vi) return;
        Window root = RootWindow(dpy, vi->screen);
        XSetWindowAttributes swa{};
        // The chosen visual may differ from the root window's, and XCreateWindow then fails with
        // BadMatch unless it gets a colormap of that visual.
        swa.colormap = XCreateColormap(dpy, root, vi->visual, AllocNone);
        win = XCreateWindow(dpy, root, 0, 0, w, h, 0, vi->depth, InputOutput, vi->visual,
                            CWColormap, &swa);
        XMapWindow(dpy, win);
        XSync(dpy, False);
        ctx = glXCreateContext(dpy, vi, nullptr, True);
        ok = glXMakeCurrent(dpy, win, ctx);
        glViewport(0, 0, w, h);
    }
    ~EngineGlWindow() {
        if (!dpy) return;
        // Released from the thread first, since GLX puts off destroying a context while it is
        // still current.
        glXMakeCurrent(dpy, None, nullptr);
        if (ctx) glXDestroyContext(dpy, ctx);
        if (win) XDestroyWindow(dpy, win);
        if (vi) XFree(vi);
        XCloseDisplay(dpy);
    }
    EngineGlWindow(const EngineGlWindow&) = delete;
    EngineGlWindow& operator=(const EngineGlWindow&) = delete;
    bool ok = false;
    Display* dpy = nullptr;
    XVisualInfo* vi = nullptr;
    Window win = 0;
    GLXContext ctx = nullptr;
};
