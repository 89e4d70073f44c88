// Emulated overlay planes; see overlay.h.
#define GL_GLEXT_PROTOTYPES 1
#include "platform/x11/overlay.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <X11/extensions/shape.h>

#include <array>
#include <map>
#include <vector>

namespace x11shim {
namespace {

// State of one emulated overlay window, found by its window id. The display is kept because
// OverlayMapColor is given only the window. The index plane has one byte a pixel, bottom row first
// as OpenGL reads it, and is empty until the first OverlayUpdateShape.
struct Overlay {
    Display* dpy = nullptr;
    std::vector<unsigned char> shown; // the index plane as last shaped
    std::array<std::array<unsigned char, 3>, 256> palette{};
    int index = 0;
    int clearIndex = 0;
};

std::map<Window, Overlay>& Overlays() {
    static std::map<Window, Overlay> m;
    return m;
}

Overlay* Find(Window w) {
    auto it = Overlays().find(w);
    return it == Overlays().end() ? nullptr : &it->second;
}

void WindowSize(Display* dpy, Window w, int* width, int* height) {
    Window root;
    int x, y;
    // The sizes start at 0 so that a failed XGetGeometry gives 0 x 0, which OverlayUpdateShape
    // turns away.
    unsigned int ww = 0, hh = 0, bw, depth;
    XGetGeometry(dpy, w, &root, &x, &y, &ww, &hh, &bw, &depth);
    *width = static_cast<int>(ww);
    *height = static_cast<int>(hh);
}

} // namespace

XVisualInfo* OverlayRealVisual(Display* dpy, int screen, int* attributes) {
    return glXChooseVisual(dpy, screen, attributes);
}

XVisualInfo* OverlayEmulatedVisual(Display* dpy, int screen) {
    // Eight bits of alpha hold the indices 0 to 255 exactly. GLX_DOUBLEBUFFER is not listed, so
    // glXChooseVisual picks among single-buffered visuals only.
    int attrs[] = {GLX_RGBA, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_ALPHA_SIZE,
                   8,        None};
    return glXChooseVisual(dpy, screen, attrs);
}

void OverlayAttach(Display* dpy, Window win) {
    Overlay o;
    o.dpy = dpy;
    // Attaching a window again starts it afresh, with a black palette, both indices 0 and no
    // remembered plane.
    Overlays()[win] = o;
    // Nothing drawn yet: the overlay starts wholly transparent.
    XShapeCombineRectangles(dpy, win, ShapeBounding, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    // The input shape stays empty, as OverlayUpdateShape sets only the bounding shape. Pointer
    // events therefore go to the window beneath, even over visible overlay pixels.
    XShapeCombineRectangles(dpy, win, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
}

bool OverlayIsEmulated(Window win) {
    return Find(win) != nullptr;
}

void OverlayMapColor(Window win, int index, int red, int green, int blue) {
    Overlay* o = Find(win);
    if (!o || index < 0 || index > 255) return;
    o->palette[index] = {static_cast<unsigned char>(red), static_cast<unsigned char>(green),
                         static_cast<unsigned char>(blue)};
    // The palette entry is stored in any case, but pixels can be changed only with this window
    // current. Those of index 0 are transparent, so for them it is enough to renew the drawing
    // colour.
    if (glXGetCurrentDrawable() != win || index == 0) {
        if (glXGetCurrentDrawable() == win && o->index == index) OverlaySetIndex(win, index);
        return;
    }
    // Recolour the pixels of this index, as changing a colour-index map entry does.
    int w, h;
    WindowSize(o->dpy, win, &w, &h);
    std::vector<unsigned char> px(static_cast<size_t>(w) * h * 4);
    // Both directions are set to tightly packed rows, pack for the read and unpack for the draw,
    // so that the two agree on the layout of px.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    bool any = false;
    for (size_t i = 0; i < px.size(); i += 4) {
        // Alpha holds the index, so it picks the pixels and is itself left alone. Pixels of other
        // indices are written back with the values just read.
        if (px[i + 3] != index) continue;
        px[i] = o->palette[index][0];
        px[i + 1] = o->palette[index][1];
        px[i + 2] = o->palette[index][2];
        any = true;
    }
    if (any) {
        // Blending, dithering or a colour mask could alter the alpha bytes and so change the
        // indices. They are neutral for this draw only, and glPopAttrib brings the caller's state
        // back.
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_DITHER);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glWindowPos2i(0, 0);
        glPixelZoom(1, 1);
        glDrawPixels(w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        glPopAttrib();
    }
    glPopClientAttrib();
    // This must follow glPopAttrib, which restores the old current colour and would undo it.
    if (o->index == index) OverlaySetIndex(win, index);
}

void OverlaySetIndex(Window win, int index) {
    Overlay* o = Find(win);
    if (!o) return;
    // The index wraps here, where OverlayMapColor ignores one out of range: 257 selects entry 1.
    index &= 255;
    o->index = index;
    const auto& c = o->palette[index];
    glColor4ub(c[0], c[1], c[2], static_cast<GLubyte>(index));
}

void OverlaySetClearIndex(Window win, int index) {
    Overlay* o = Find(win);
    if (!o) return;
    index &= 255;
    o->clearIndex = index;
    const auto& c = o->palette[index];
    // Index 5 becomes alpha 5 / 255, which an 8-bit buffer stores as the byte 5 again. Clearing
    // with index 0 makes the pixels transparent.
    glClearColor(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, index / 255.0f);
}

bool OverlayUpdateShape(Display* dpy, Window win) {
    Overlay* o = Find(win);
    if (!o || glXGetCurrentDrawable() != win) return false;
    int w, h;
    WindowSize(dpy, win, &w, &h);
    if (w <= 0 || h <= 0) return false;
    glFinish();
    std::vector<unsigned char> alpha(static_cast<size_t>(w) * h);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    // Rows must be exactly w bytes long for the indexing below. The default alignment of 4 would
    // pad a row of 5 pixels to 8 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    GLint readBuffer = GL_FRONT;
    // The read buffer is not part of the client state pushed above, so it is saved and put back by
    // hand.
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    glReadBuffer(GL_FRONT);
    glReadPixels(0, 0, w, h, GL_ALPHA, GL_UNSIGNED_BYTE, alpha.data());
    glReadBuffer(readBuffer);
    glPopClientAttrib();
    // Runs of non-zero index per row become the shape's rectangles (X rows count downwards).
    std::vector<XRectangle> rects;
    for (int y = 0; y < h; y++) {
        const unsigned char* row = &alpha[static_cast<size_t>(y) * w];
        for (int x = 0; x < w;) {
            // Only zero ends a run, and different indices share one rectangle: the row 0 5 7 0 9
            // gives x 1 with width 2 and x 4 with width 1.
            if (!row[x]) {
                x++;
                continue;
            }
            int start = x;
            while (x < w && row[x])
                x++;
            // OpenGL's row 0 is the bottom one, so in a window 100 high it becomes X row 99.
            rects.push_back({static_cast<short>(start), static_cast<short>(h - 1 - y),
                             static_cast<unsigned short>(x - start), 1});
        }
    }
    // ShapeSet replaces the old shape whole, so with no rectangles the window vanishes.
    XShapeCombineRectangles(dpy, win, ShapeBounding, 0, 0, rects.data(),
                            static_cast<int>(rects.size()), ShapeSet, Unsorted);
    XFlush(dpy);
    bool shrank = false;
    // Planes are compared only when they have the same number of pixels. The first call, and one
    // after that number has changed, return false.
    if (o->shown.size() == alpha.size()) {
        for (size_t i = 0; i < alpha.size() && !shrank; i++)
            shrank = o->shown[i] && !alpha[i];
    }
    o->shown.swap(alpha);
    return shrank;
}

void OverlayRepresent(int width, int height) {
    // Copying the front buffer onto itself makes the renderer put it on the screen again.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    // Scissoring would cut the copy short, and blending or a fragment program would change the
    // pixels on their way. The attribute push also covers the read and draw buffers set below.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    glPixelZoom(1, 1);
    glReadBuffer(GL_FRONT);
    glDrawBuffer(GL_FRONT);
    glWindowPos2i(0, 0);
    glCopyPixels(0, 0, width, height, GL_COLOR);
    glFlush();
    glPopAttrib();
}

int OverlayIndexAt(Window win, int x, int y) {
    // -1 means no answer, which keeps it apart from 0, the transparent index.
    if (!Find(win) || glXGetCurrentDrawable() != win) return -1;
    unsigned char a = 0;
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glReadBuffer(GL_FRONT);
    glReadPixels(x, y, 1, 1, GL_ALPHA, GL_UNSIGNED_BYTE, &a);
    glPopClientAttrib();
    return a;
}

} // namespace x11shim
