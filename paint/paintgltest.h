// Test helper: a GL context on the test run's X server with the paint canvas as an off-screen
// surface of W x H pixels at 8 or 16 bits a channel, the screen size set to it, the program
// depth set to match (8 or 12), a small frame-buffer pool for the buffer manager, and the paint
// viewer open on a frame of FW x FH pixels. Nothing is mapped on the shared server.
#pragma once

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "display/graphics.h"
#include "display/xgraphics.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "menu/viewing.h"
#include "paint/paintbuf.h"
#include "paint/paintbuftest.h"
#include "paint/paintcanvas.h"
#include "paint/paintsurface.h"
#include "testsupport/testsupport.h"

#include <GL/gl.h>
#include <GL/glx.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <random>
#include <vector>

namespace painttest {

constexpr int W = 640, H = 600;  // the surface: the viewer's band is rows 315 to 599
constexpr int FW = 160, FH = 120; // the frame

// One context for the whole test program (contexts are costly under llvmpipe).
struct GlContext {
    Display* dpy = nullptr;
    Window win = 0;
    GLXContext ctx = nullptr;
    static GlContext& Get() {
        static GlContext c;
        return c;
    }

private:
    GlContext() {
        dpy = testsupport::OpenTestDisplay();
        if (!dpy) return;
        int attrs[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8,
                       GLX_BLUE_SIZE, 8, GLX_ALPHA_SIZE, 8, None};
        XVisualInfo* vi = glXChooseVisual(dpy, DefaultScreen(dpy), attrs);
        if (!vi) return;
        Window root = RootWindow(dpy, vi->screen);
        XSetWindowAttributes swa{};
        swa.colormap = XCreateColormap(dpy, root, vi->visual, AllocNone);
        win = XCreateWindow(dpy, root, 0, 0, 16, 16, 0, vi->depth, InputOutput, vi->visual,
                            CWColormap, &swa);
        ctx = glXCreateContext(dpy, vi, nullptr, True);
        XFree(vi);
        glXMakeCurrent(dpy, win, ctx);
    }
};

class Canvas {
public:
    explicit Canvas(int bits) : pool_(kPage(bits), 8) {
        ok = GlContext::Get().ctx != nullptr;
        if (!ok) return;
        // The context is the program's for all its tests: each canvas begins from the GL state
        // the one before it began from, whatever a test's steps left set (a colour mask, a
        // blend, pixel transfers), and gives it back so at its end.
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
        pushed_ = true;
        ClrSetDepth(bits == 8 ? 8 : 12, 0);
        ok = PaintSurfaceOpen(W, H, bits == 8 ? 8 : 16) == 1;
        if (!ok) return;
        GraphicsMaxX = W - 1;
        GraphicsMaxY = H - 1;
        savedW = FrameWidth, savedH = FrameHeight;
        FrameWidth = FW, FrameHeight = FH;
        glViewport(0, 0, W, H);
        glDisable(GL_DITHER);
        // GL's pixel zoom draws every depth, as on the program's displays.
        savedZoomMin = GraphicsZoomMin, savedZoomMag = GraphicsZoomMag;
        GraphicsZoomMin = GraphicsZoomMag = 1;
        viewer = ViewingOpen(FW, FH, 0);
        ok = viewer != nullptr;
        const int depth = ClrGetBitPerChnl();
        PaintRegisterBufType(PAINT_BUF_FRAME, FW, FH, depth, CLR_FMT_RGBA);
        PaintRegisterBufType(PAINT_BUF_WIDE, W, H, depth, CLR_FMT_RGBA);
        PaintAllocateBuffers(PAINT_BUF_FRAME, 4);
        PaintAllocateBuffers(PAINT_BUF_WIDE, 2);
    }
    ~Canvas() {
        if (viewer) ViewingClose(viewer);
        if (ok || viewer) GraphicsZoomMin = savedZoomMin, GraphicsZoomMag = savedZoomMag;
        PaintSurfaceClose();
        if (savedW) FrameWidth = savedW, FrameHeight = savedH;
        ClrSetDepth(8, 0);
        if (pushed_) {
            glPopClientAttrib();
            glPopAttrib();
        }
    }
    bool ok = false;
    ViewingRecord* viewer = nullptr;

    // An RGBA image of the program depth, random samples from seed (12-bit values x 16).
    static std::vector<uint8_t> Noise(int w, int h, unsigned seed) {
        const int bytes = ClrGetBitPerChnl() == 8 ? 1 : 2;
        std::vector<uint8_t> v(size_t(w) * h * 4 * bytes);
        std::mt19937 rng(seed);
        if (bytes == 1) {
            for (auto& b : v)
                b = uint8_t(rng());
        } else {
            auto* p = reinterpret_cast<uint16_t*>(v.data());
            for (size_t i = 0; i < v.size() / 2; i++)
                p[i] = uint16_t((rng() & 4095) << 4);
        }
        return v;
    }
    // A screen rectangle of a GL buffer, as RGBA of the program depth.
    static std::vector<uint8_t> Read(GLenum buffer, const Rect& r) {
        std::vector<uint8_t> v(size_t(getRectWidth(&r)) * getRectHeight(&r) * 4 *
                               (ClrGetBitPerChnl() == 8 ? 1 : 2));
        PaintSetReadBuffer(buffer);
        p_lrectread(r.x1, r.y1, r.x2, r.y2, v.data());
        return v;
    }
    static void Write(GLenum buffer, const Rect& r, const std::vector<uint8_t>& v) {
        glPushAttrib(GL_COLOR_BUFFER_BIT);
        PaintSetDrawBuffer(buffer);
        p_lrectwrite(&r, v.data());
        glPopAttrib();
    }

private:
    static size_t kPage(int bits) { return size_t(FW) * FH * 4 * (bits == 8 ? 1 : 2); }
    SmallPaintPool pool_;
    bool pushed_ = false;
    int16_t savedW = 0, savedH = 0;
    int savedZoomMin = 0, savedZoomMag = 0;
};

// The page's buffer pointers of a test's roster, each given a locked frame buffer; Release gives
// them back and clears the pointers.
class LockedBuffers {
public:
    bool Take(std::initializer_list<PaintBuffer**> roster) {
        for (PaintBuffer** b : roster) {
            *b = PaintGetLockedBuffer(PAINT_BUF_FRAME);
            slots_.push_back(b);
            if (!*b) return false;
        }
        return true;
    }
    void Release() {
        for (PaintBuffer** b : slots_) {
            if (*b) PaintReleaseBuffer(*b);
            *b = nullptr;
        }
        slots_.clear();
    }

private:
    std::vector<PaintBuffer**> slots_;
};

} // namespace painttest
