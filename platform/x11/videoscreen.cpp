// The board's screens over a private X connection. X errors on it (a window destroyed while a
// frame was on its way) are counted and dropped, so a late frame never ends the program; the
// handler hands errors of every other connection to the one installed before.
//
// A screen source reads its window every frame: it keeps what it read last and asks the server
// (the DAMAGE extension) what was drawn there since, so that a still page costs no transfer
// and a changing timecode only its own rectangle. Once a second it reads the whole area all the
// same, for what damage does not report (the contents of child windows over it).
#include "platform/x11/videoscreen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>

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

// Reads the part (x, y, w, h) of the window, already clipped to it, into rgb: a top-line-first
// RGB picture `stride` pixels wide whose corner is the window's point (ox, oy).
bool ReadPart(Window window, const XWindowAttributes& a, int x, int y, int w, int h,
              unsigned char* rgb, int stride, int ox, int oy) {
    XImage* image =
        XGetImage(screenDpy, window, x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!image) return false;
    // The image does not know the visual: its masks are the window's visual's.
    const unsigned long rm = a.visual->red_mask, gm = a.visual->green_mask,
                        bm = a.visual->blue_mask;
    const int rs = Shift(rm), gs = Shift(gm), bs = Shift(bm);
    const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
    for (int j = 0; j < h; j++) {
        unsigned char* q = rgb + (size_t(j + y - oy) * size_t(stride) + size_t(x - ox)) * 3;
        const auto* row =
            reinterpret_cast<const uint32_t*>(image->data + j * image->bytes_per_line);
        for (int i = 0; i < w; i++, q += 3) {
            const unsigned long p = direct ? row[i] : XGetPixel(image, i, j);
            q[0] = (unsigned char)((p & rm) >> rs);
            q[1] = (unsigned char)((p & gm) >> gs);
            q[2] = (unsigned char)((p & bm) >> bs);
        }
    }
    XDestroyImage(image);
    return true;
}

// What the screen source read last, and the damage the server notes on its window since.
struct LastRead {
    Window window = 0;
    Damage damage = 0;
    int x = 0, y = 0, w = 0, h = 0; // the rectangle asked for, unclipped
    std::vector<unsigned char> rgb;
    int sinceWhole = 0; // reads since the last whole one
};
LastRead last;
int damageEvents = -1; // the extension's first event; -2 when the server has none
constexpr int kWholeEvery = 25;

void ForgetLastRead() {
    if (last.damage && screenDpy) XDamageDestroy(screenDpy, last.damage);
    last = LastRead{};
}

// The damage of the window since the last call, cleared; false when damage is not known (no
// extension, another window or rectangle, or time for a whole read).
bool TakeDamage(Window window, int x, int y, int w, int h, std::vector<XRectangle>* parts) {
    if (damageEvents == -1) {
        int events = 0, error = 0, major = 0, minor = 0;
        const bool known = XDamageQueryExtension(screenDpy, &events, &error) &&
                           XDamageQueryVersion(screenDpy, &major, &minor);
        damageEvents = known ? events : -2;
    }
    if (damageEvents < 0) return false;
    const bool same = last.window == window && last.damage && last.x == x && last.y == y &&
                      last.w == w && last.h == h && ++last.sinceWhole < kWholeEvery;
    if (!same) {
        if (last.window != window) {
            ForgetLastRead();
            last.window = window;
            last.damage = XDamageCreate(screenDpy, window, XDamageReportNonEmpty);
        }
        // Cleared before the read: what is drawn while it runs is read again next time.
        XDamageSubtract(screenDpy, last.damage, None, None);
        last.x = x, last.y = y, last.w = w, last.h = h;
        last.sinceWhole = 0;
        return false;
    }
    XserverRegion region = XFixesCreateRegion(screenDpy, nullptr, 0);
    XDamageSubtract(screenDpy, last.damage, None, region);
    int n = 0;
    XRectangle* rects = XFixesFetchRegion(screenDpy, region, &n);
    XFixesDestroyRegion(screenDpy, region);
    parts->assign(rects, rects + n);
    if (rects) XFree(rects);
    // The notices themselves say nothing more: dropped, so that they never pile up.
    XEvent ev;
    while (XCheckTypedEvent(screenDpy, damageEvents + XDamageNotify, &ev)) {
    }
    return true;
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
    const size_t bytes = size_t(w) * size_t(h) * 3;
    std::vector<XRectangle> parts;
    const bool changesOnly = TakeDamage(window, x, y, w, h, &parts) && last.rgb.size() == bytes;
    if (!changesOnly) {
        last.rgb.assign(bytes, 0);
        parts.assign(1, XRectangle{short(x), short(y), (unsigned short)w, (unsigned short)h});
    }
    bool ok = true;
    for (const XRectangle& r : parts) {
        // The part inside both the rectangle asked for and the window.
        int px = std::max<int>(r.x, x), py = std::max<int>(r.y, y);
        int pw = std::min<int>(r.x + r.width, x + w) - px,
            ph = std::min<int>(r.y + r.height, y + h) - py;
        int sx, sy;
        if (pw <= 0 || ph <= 0 || !Clip(a.width, a.height, &px, &py, &pw, &ph, &sx, &sy)) continue;
        ok = ReadPart(window, a, px, py, pw, ph, last.rgb.data(), w, x, y) && ok;
    }
    std::memcpy(rgb, last.rgb.data(), bytes);
    if (!ok || droppedErrors != before) {
        last.rgb.clear(); // read whole next time
        return false;
    }
    return true;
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
    ForgetLastRead();
    damageEvents = -1;
    XCloseDisplay(screenDpy);
    screenDpy = nullptr;
    programWin = 0;
}

} // namespace x11shim
