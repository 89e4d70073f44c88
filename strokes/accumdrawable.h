// Test and benchmark helpers: a strategy record of the final display through a reveal, and a
// double-buffered pbuffer with an accumulation buffer and its own
// context, current while the object lives (the context current before is made current again
// afterwards), so that the graphics accumulation path of stroke drawing can run headless.
#pragma once

#include "paint/paintstrategy.h"

#include <GL/glx.h>

// Display type 3 into the back buffer through the reveal, with the given passes for the draw
// types 0 and 1 (one for the brush draw types).
inline PaintStrokeStrategy RevealStrategy(const PaintRevealSource* reveal,
                                          const PaintDrawTarget* coverage, int passes) {
    PaintStrokeStrategy st{};
    st.usesReveal = 1;
    st.drawBuffer = GL_BACK;
    st.revealTarget = reveal;
    st.coverageBuffer = coverage;
    st.samples[0] = st.samples[1] = passes;
    st.samples[2] = st.samples[3] = 1;
    st.displayType = 3;
    return st;
}

struct AccumulationDrawable {
    Display* dpy = nullptr;
    GLXPbuffer pbuffer = 0;
    GLXContext ctx = nullptr;
    GLXDrawable savedDraw = 0, savedRead = 0;
    GLXContext savedCtx = nullptr;
    bool ok = false;

    AccumulationDrawable(Display* display, int width, int height) : dpy(display) {
        if (!dpy) return;
        const int attrs[] = {GLX_DRAWABLE_TYPE,
                             GLX_PBUFFER_BIT,
                             GLX_RENDER_TYPE,
                             GLX_RGBA_BIT,
                             GLX_DOUBLEBUFFER,
                             True,
                             GLX_RED_SIZE,
                             8,
                             GLX_GREEN_SIZE,
                             8,
                             GLX_BLUE_SIZE,
                             8,
                             GLX_ALPHA_SIZE,
                             8,
                             GLX_ACCUM_RED_SIZE,
                             16,
                             GLX_ACCUM_GREEN_SIZE,
                             16,
                             GLX_ACCUM_BLUE_SIZE,
                             16,
                             GLX_ACCUM_ALPHA_SIZE,
                             16,
                             None};
        int count = 0;
        GLXFBConfig* configs = glXChooseFBConfig(dpy, DefaultScreen(dpy), attrs, &count);
        if (!configs || count == 0) return;
        const int size[] = {GLX_PBUFFER_WIDTH, width, GLX_PBUFFER_HEIGHT, height, None};
        pbuffer = glXCreatePbuffer(dpy, configs[0], size);
        ctx = glXCreateNewContext(dpy, configs[0], GLX_RGBA_TYPE, nullptr, True);
        XFree(configs);
        if (!pbuffer || !ctx) return;
        savedCtx = glXGetCurrentContext();
        savedDraw = glXGetCurrentDrawable();
        savedRead = glXGetCurrentReadDrawable();
        ok = glXMakeContextCurrent(dpy, pbuffer, pbuffer, ctx);
        GLint bits = 0;
        if (ok) glGetIntegerv(GL_ACCUM_RED_BITS, &bits);
        ok = ok && bits > 0;
    }
    ~AccumulationDrawable() {
        if (!dpy) return;
        if (savedCtx)
            glXMakeContextCurrent(dpy, savedDraw, savedRead, savedCtx);
        else
            glXMakeContextCurrent(dpy, None, None, nullptr);
        if (ctx) glXDestroyContext(dpy, ctx);
        if (pbuffer) glXDestroyPbuffer(dpy, pbuffer);
    }
    AccumulationDrawable(const AccumulationDrawable&) = delete;
    AccumulationDrawable& operator=(const AccumulationDrawable&) = delete;
};
