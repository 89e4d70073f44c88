// The board's screens over a private X connection. X errors on it (a window destroyed while a
// frame was on its way) are counted and dropped, so a late frame never ends the program; the
// handler hands errors of every other connection to the one installed before.
#include "platform/x11/videoscreen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/videoboard.h"

namespace x11shim {
namespace {

std::mutex screenLock;
Display* screenDpy = nullptr;
Window programWin = 0;
XErrorHandler previousHandler = nullptr;
int droppedErrors = 0;

int DropOwnErrors(Display* dpy, XErrorEvent* e) {
    if (dpy == screenDpy) {
        droppedErrors++;
        return 0;
    }
    return previousHandler ? previousHandler(dpy, e) : 0;
}

int Shift(unsigned long mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        s++;
    }
    return s;
}

// The rectangle (x, y, w, h) clipped to the window's size; false when nothing is left.
bool Clip(int ww, int wh, int* x, int* y, int* w, int* h, int* skipX, int* skipY) {
    *skipX = *x < 0 ? -*x : 0;
    *skipY = *y < 0 ? -*y : 0;
    *x += *skipX;
    *y += *skipY;
    *w = std::min(*w - *skipX, ww - *x);
    *h = std::min(*h - *skipY, wh - *y);
    return *w > 0 && *h > 0;
}

bool Draw(unsigned long window, int x, int y, int w, int h, const unsigned char* rgb) {
    std::lock_guard<std::mutex> g(screenLock);
    if (!screenDpy || !window) return false;
    const int before = droppedErrors;
    XWindowAttributes a;
    if (!XGetWindowAttributes(screenDpy, window, &a) || a.visual->c_class != TrueColor)
        return false;
    // The origin is in the coordinates of the window's parent when that is not the root: a
    // child window over the video area gets the picture at its own corner.
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (XQueryTree(screenDpy, window, &root, &parent, &children, &n)) {
        if (children) XFree(children);
        if (parent && parent != root) {
            int tx = x, ty = y;
            Window child;
            if (XTranslateCoordinates(screenDpy, parent, window, x, y, &tx, &ty, &child)) {
                x = tx;
                y = ty;
            }
        }
    }
    const int stride = w;
    int sx, sy;
    if (!Clip(a.width, a.height, &x, &y, &w, &h, &sx, &sy)) return false;
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    const unsigned long rm = a.visual->red_mask, gm = a.visual->green_mask,
                        bm = a.visual->blue_mask;
    const int rs = Shift(rm), gs = Shift(gm), bs = Shift(bm);
    for (int j = 0; j < h; j++) {
        const unsigned char* p = rgb + (size_t(j + sy) * size_t(stride) + size_t(sx)) * 3;
        uint32_t* q = &pixels[size_t(j) * size_t(w)];
        for (int i = 0; i < w; i++, p += 3)
            q[i] = uint32_t(((unsigned long)p[0] << rs) & rm) |
                   uint32_t(((unsigned long)p[1] << gs) & gm) |
                   uint32_t(((unsigned long)p[2] << bs) & bm);
    }
    XImage* image =
        XCreateImage(screenDpy, a.visual, unsigned(a.depth), ZPixmap, 0,
                     reinterpret_cast<char*>(pixels.data()), unsigned(w), unsigned(h), 32, w * 4);
    if (!image) return false;
    GC gc = XCreateGC(screenDpy, window, 0, nullptr);
    XPutImage(screenDpy, window, gc, image, 0, 0, x, y, unsigned(w), unsigned(h));
    XFreeGC(screenDpy, gc);
    image->data = nullptr; // the pixels are the vector's
    XDestroyImage(image);
    XSync(screenDpy, False);
    return droppedErrors == before;
}

bool Read(unsigned long window, int x, int y, int w, int h, unsigned char* rgb) {
    std::lock_guard<std::mutex> g(screenLock);
    if (!screenDpy) return false;
    if (!window) window = programWin;
    if (!window) return false;
    const int before = droppedErrors;
    XWindowAttributes a;
    if (!XGetWindowAttributes(screenDpy, window, &a) || a.visual->c_class != TrueColor)
        return false;
    const int stride = w;
    int sx, sy;
    std::memset(rgb, 0, size_t(w) * size_t(h) * 3);
    if (!Clip(a.width, a.height, &x, &y, &w, &h, &sx, &sy)) return false;
    XImage* image =
        XGetImage(screenDpy, window, x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!image) return false;
    // The image does not know the visual: its masks are the window's visual's.
    const unsigned long rm = a.visual->red_mask, gm = a.visual->green_mask,
                        bm = a.visual->blue_mask;
    const int rs = Shift(rm), gs = Shift(gm), bs = Shift(bm);
    for (int j = 0; j < h; j++) {
        unsigned char* q = rgb + (size_t(j + sy) * size_t(stride) + size_t(sx)) * 3;
        for (int i = 0; i < w; i++, q += 3) {
            const unsigned long p = XGetPixel(image, i, j);
            q[0] = (unsigned char)((p & rm) >> rs);
            q[1] = (unsigned char)((p & gm) >> gs);
            q[2] = (unsigned char)((p & bm) >> bs);
        }
    }
    XDestroyImage(image);
    return droppedErrors == before;
}

const VideoBoardScreenOps kOps = {Draw, Read};

} // namespace

bool VideoScreenAttach(const char* displayName, unsigned long programWindow) {
    std::lock_guard<std::mutex> g(screenLock);
    if (!screenDpy) {
        screenDpy = XOpenDisplay(displayName);
        if (!screenDpy) return false;
        previousHandler = XSetErrorHandler(DropOwnErrors);
    }
    programWin = programWindow;
    VideoBoardSetScreen(&kOps);
    return true;
}

void VideoScreenDetach() {
    VideoBoardSetScreen(nullptr);
    std::lock_guard<std::mutex> g(screenLock);
    if (!screenDpy) return;
    XCloseDisplay(screenDpy);
    screenDpy = nullptr;
    programWin = 0;
}

} // namespace x11shim
