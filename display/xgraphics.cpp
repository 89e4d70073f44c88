// Window and GL call layer over X11 and GLX; see xgraphics.h.
#include "display/xgraphics.h"

#include "base/videostandard.h"
#include "display/displayhooks.h"
#include "display/xgraphics_events.h"
#include "platform/x11/gamma.h"
#include "platform/x11/monitortiming.h"
#include "platform/x11/overlay.h"
#include "platform/x11/retrace.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/cursorfont.h>

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Keeps one X connection, one borderless top window and a small table of GL child windows stacked
// inside it, and offers drawing, overlay, cursor, swap and gamma calls on them.
// XGraphicsOpenDisplay comes first, then XGraphicsCreateMainWindow, which fills the table and
// makes the regular slot current. Callers name windows by slot number; the current slot and the
// draw mode together decide which window and context GL calls reach. Overlay work goes to the
// regular slot's overlay, either a real one in the server or one emulated by x11shim. All this
// state lives in the file's variables.
DisplayHooks displayHooks;

int GraphicsWidth, GraphicsHeight, GraphicsWidthMM, GraphicsHeightMM;
// Largest coordinates inside the main window, which is one row shorter than the screen: a 1080-row
// screen gives a 1079-row window and GraphicsMaxY 1078.
int GraphicsMaxX, GraphicsMaxY;

namespace {

constexpr int kSlots = 8;
constexpr int kCursors = 34;

// A slot counts as taken once normal is nonzero, and no code here gives a slot back. A zero
// overlay means that the slot was made without one.
struct WindowSlot {
    Window normal = 0;
    Window overlay = 0;
    GLXContext normalContext = nullptr;
    GLXContext overlayContext = nullptr;
    Colormap overlayColormap = 0;
};

// Shape, hot spot and colour are only collected here; setcursor turns them into an X cursor at the
// slot's first use and keeps it. They therefore have to be set before that first use to show.
struct CursorSlot {
    Cursor cursor = 0;
    bool created = false;
    int hotX = 0, hotY = 0;
    Pixmap source = 0, mask = 0;
    XColor foreground{};
};

Display* display = nullptr;
Window top = 0;
WindowSlot slots[kSlots];
int current = -1;
// Slot numbers, -1 until the window exists. The first two are equal when the regular visual
// already has a depth buffer, and singleWidx stays -1 unless the colour depth calls for that
// window.
int regularWidx = -1, regularWithZWidx = -1, singleWidx = -1;
XVisualInfo* vi = nullptr;
// XGraphicsChooseVisual writes these over the matching entries of the attribute lists, so they win
// over the numbers written in the lists.
int prefAlphaSize = 1, prefAux = 0, prefMSamples = 0, prefDepth = 15, prefAccum = 1;
int mode = NORMALDRAW;
CursorSlot cursors[kCursors];
short currentCursor = 0;
Cursor blankCursor = 0;
// Set at the first switch to the overlay. Projection and dither settings belong to the GL context
// and last, so one setup is enough.
bool overlayReady = false;

#ifndef GLX_SAMPLES_SGIS
#define GLX_SAMPLES_SGIS 100001
#endif

// The lists are writable because XGraphicsChooseVisual edits them in place. Only codes already
// present can be changed, so an attribute that is to be adjustable needs an entry here even if its
// value is 0.
int regularAttrs[] = {GLX_RGBA,
                      GLX_DOUBLEBUFFER,
                      GLX_RED_SIZE,
                      5,
                      GLX_BLUE_SIZE,
                      5,
                      GLX_GREEN_SIZE,
                      5,
                      GLX_ALPHA_SIZE,
                      1,
                      GLX_DEPTH_SIZE,
                      15,
                      GLX_ACCUM_RED_SIZE,
                      1,
                      GLX_ACCUM_BLUE_SIZE,
                      1,
                      GLX_ACCUM_GREEN_SIZE,
                      1,
                      GLX_AUX_BUFFERS,
                      0,
                      GLX_SAMPLES_SGIS,
                      0,
                      None};
int depthAttrs[] = {GLX_RGBA,
                    GLX_DOUBLEBUFFER,
                    GLX_RED_SIZE,
                    5,
                    GLX_BLUE_SIZE,
                    5,
                    GLX_GREEN_SIZE,
                    5,
                    GLX_ALPHA_SIZE,
                    1,
                    GLX_DEPTH_SIZE,
                    1,
                    GLX_ACCUM_RED_SIZE,
                    1,
                    GLX_ACCUM_BLUE_SIZE,
                    1,
                    GLX_ACCUM_GREEN_SIZE,
                    1,
                    None};
// Without GLX_DOUBLEBUFFER in the list, glXChooseVisual considers single-buffered visuals only.
int singleAttrs[] = {GLX_RGBA, GLX_RED_SIZE,        1, GLX_BLUE_SIZE,        1, GLX_GREEN_SIZE,
                     1,        GLX_ALPHA_SIZE,      0, GLX_DEPTH_SIZE,       1, GLX_ACCUM_RED_SIZE,
                     1,        GLX_ACCUM_BLUE_SIZE, 1, GLX_ACCUM_GREEN_SIZE, 1, None};
// No GLX_RGBA, so this asks for a colour-index visual, with at least 4 bits (16 indices), one
// level above the normal planes.
int overlayAttrs[] = {GLX_LEVEL, 1, GLX_BUFFER_SIZE, 4, None};

// Takes any number, including the -1 of a window that was never made.
bool Occupied(int slot) {
    return slot >= 0 && slot < kSlots && slots[slot].normal != 0;
}

int Config(XVisualInfo* v, int attr) {
    int value = 0;
    glXGetConfig(display, v, attr, &value);
    return value;
}

void PrintVisual(XVisualInfo* v) {
    std::printf("Visual: bf %2d lvl %d db %d stereo %d rgba %d/%d/%d/%d Z %2d acrgba %d/%d/%d/%d\n",
                Config(v, GLX_BUFFER_SIZE), Config(v, GLX_LEVEL), Config(v, GLX_DOUBLEBUFFER),
                Config(v, GLX_STEREO), Config(v, GLX_RED_SIZE), Config(v, GLX_GREEN_SIZE),
                Config(v, GLX_BLUE_SIZE), Config(v, GLX_ALPHA_SIZE), Config(v, GLX_DEPTH_SIZE),
                Config(v, GLX_ACCUM_RED_SIZE), Config(v, GLX_ACCUM_GREEN_SIZE),
                Config(v, GLX_ACCUM_BLUE_SIZE), Config(v, GLX_ACCUM_ALPHA_SIZE));
    std::printf("Visual: aux %d ms %d samples\n", Config(v, GLX_AUX_BUFFERS),
                Config(v, GLX_SAMPLE_BUFFERS));
}

// The pieces of XGraphicsCreateWindowPair that the caller needs back.
struct PairResult {
    // Passes to the caller, who frees it with XFree or keeps it.
    XVisualInfo* visual = nullptr;
    int redSize = 0;
    int depthSize = 0;
};

// Builds a normal window and, if ovlAttrs is given, its overlay in the first free slot, and
// returns the slot number. Returns -1 when the table is full or no visual fits, in both cases
// before any window is made. The new contexts share display lists with share, or with nothing when
// it is null.
int CreateWindowPair(int* normalAttrs, int wantedRed, int* ovlAttrs, int ocolors, int x, int y,
                     int width, int height, GLXContext share, PairResult* out) {
    int slot = -1;
    for (int i = 0; i < kSlots && slot < 0; i++)
        if (!slots[i].normal) slot = i;
    if (slot < 0) return -1;
    *out = PairResult();
    XVisualInfo* v = XGraphicsChooseVisual(normalAttrs, wantedRed);
    if (!v) return -1;
    Window root = RootWindow(display, v->screen);
    XSetWindowAttributes swa{};
    swa.colormap = XCreateColormap(display, root, v->visual, AllocNone);
    // Needed because the visual's depth may differ from the parent's: without an own border pixel
    // the window would inherit the parent's border and the server would answer BadMatch. The
    // colormap is given for the same reason.
    swa.border_pixel = 0;
    swa.event_mask = 0;
    WindowSlot& s = slots[slot];
    s.normal = XCreateWindow(display, top, x, y, width, height, 0, v->depth, InputOutput, v->visual,
                             CWBorderPixel | CWColormap | CWEventMask, &swa);
    s.normalContext = glXCreateContext(display, v, share, True);
    // Only exposure is selected here, so key and button events pass up to the top window, which
    // asks for them.
    XSelectInput(display, s.normal, ExposureMask);
    out->visual = v;
    out->redSize = Config(v, GLX_RED_SIZE);
    out->depthSize = Config(v, GLX_DEPTH_SIZE);
    if (!ovlAttrs) {
        s.overlayColormap = 0;
        s.overlay = 0;
        return slot;
    }
    // A real overlay visual when the server has one; otherwise the emulated overlay window.
    XVisualInfo* ovi = x11shim::OverlayRealVisual(display, DefaultScreen(display), ovlAttrs);
    bool emulated = false;
    if (!ovi) {
        ovi = x11shim::OverlayEmulatedVisual(display, DefaultScreen(display));
        emulated = true;
    }
    assert(ovi != NULL);
    XSetWindowAttributes osa{};
    osa.colormap = XCreateColormap(display, root, ovi->visual, AllocNone);
    // A real overlay needs read-write colour cells, because mapcolor stores new colours into them
    // later. The emulated one keeps its colours in x11shim and needs none.
    if (!emulated && ocolors > 0) {
        std::vector<unsigned long> pixels(static_cast<size_t>(ocolors));
        int ok = XAllocColorCells(display, osa.colormap, True, nullptr, 0, pixels.data(),
                                  static_cast<unsigned>(ocolors));
        assert(ok != 0 && "XAllocColorCells( display, swa.colormap, True, NULL, 0, colorpixels, "
                          "ocolors ) != 0");
        (void)ok;
    }
    osa.border_pixel = 0;
    osa.background_pixel = 0;
    osa.event_mask = 0;
    s.overlay =
        XCreateWindow(display, top, x, y, width, height, 0, ovi->depth, InputOutput, ovi->visual,
                      CWBorderPixel | CWColormap | CWEventMask | CWBackPixel, &osa);
    s.overlayColormap = osa.colormap;
    s.overlayContext = glXCreateContext(display, ovi, share, True);
    XSelectInput(display, s.overlay, ExposureMask);
    if (emulated) x11shim::OverlayAttach(display, s.overlay);
    // The overlay's visual is finished with here, unlike the normal one, which went out through
    // the result.
    XFree(ovi);
    return slot;
}

// Tells the window manager the class, position, size and initial state of the top window. Maximum
// and base size are the same, so the window is not to grow beyond the screen area it was made for.
void SetWMProperties() {
    XTextProperty name;
    char title[] = "Zinth";
    char* list[] = {title};
    XStringListToTextProperty(list, 1, &name);
    XSizeHints* size = XAllocSizeHints();
    size->flags = USPosition | PMaxSize | PBaseSize;
    size->x = 0;
    size->y = 1;
    size->max_width = size->base_width = GraphicsWidth;
    size->max_height = size->base_height = GraphicsHeight - 1;
    XWMHints* wm = XAllocWMHints();
    wm->flags = InputHint | StateHint;
    wm->input = True;
    wm->initial_state = NormalState;
    XClassHint* cls = XAllocClassHint();
    cls->res_name = title;
    cls->res_class = title;
    XSetWMProperties(display, top, &name, nullptr, nullptr, 0, size, wm, cls);
    XFree(name.value);
    XFree(size);
    XFree(wm);
    XFree(cls);
    // No frame: flags 2 (decorations) with decorations 0.
    long motif[5] = {2, 0, 0, 0, 0};
    Atom hints = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    // Format 32 data is passed to Xlib as an array of long, even where long has 64 bits, which is
    // why motif is not an array of 32-bit integers.
    XChangeProperty(display, top, hints, hints, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(motif), 5);
}

void MakeCurrentSlot(int slot) {
    glXMakeCurrent(display, slots[slot].normal, slots[slot].normalContext);
    current = slot;
    // Comes after glXMakeCurrent, so the probe runs with the slot's own window and context
    // current.
    x11shim::RetraceProbe(display);
    // The monitor clock ticks at the configured monitor's rate, also after the standard changed.
    const double hz = VideoMonitorRate();
    if (x11shim::MonitorRate() != hz) x11shim::MonitorSetRate(hz);
}

// Leaving an emulated overlay: cut its shape to what was drawn.
void LeaveOverlay() {
    if (mode != PUPDRAW && mode != OVERDRAW) return;
    if (regularWidx < 0) return;
    Window ov = slots[regularWidx].overlay;
    if (!ov || glXGetCurrentDrawable() != ov) return;
    if (x11shim::OverlayUpdateShape(display, ov)) {
        const WindowSlot& s = slots[regularWidx];
        // The normal context must be current before the normal planes are shown again, since until
        // here GL still pointed at the overlay.
        glXMakeCurrent(display, s.normal, s.normalContext);
        x11shim::OverlayRepresent(GraphicsWidth, GraphicsHeight - 1);
    }
}

// Swaps nibbles, then pairs, then single bits: 0x01 becomes 0x10, 0x40 and at last 0x80. X bitmap
// data has its leftmost pixel in the lowest bit, the opposite of what defcursor is given.
unsigned char ReverseBits(unsigned char b) {
    b = static_cast<unsigned char>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<unsigned char>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    b = static_cast<unsigned char>((b & 0xAA) >> 1 | (b & 0x55) << 1);
    return b;
}

} // namespace

// Connects to the display named by the environment and ends the program if that fails, so callers
// never see null. The screen sizes set here are what XGraphicsCreateMainWindow builds on.
Display* XGraphicsOpenDisplay() {
    display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "Cannot connect to X server\n");
        std::exit(1);
    }
    int screen = 0;
    GraphicsWidth = DisplayWidth(display, screen);
    GraphicsHeight = DisplayHeight(display, screen);
    GraphicsWidthMM = DisplayWidthMM(display, screen);
    GraphicsHeightMM = DisplayHeightMM(display, screen);
    return display;
}

Display* XGraphicsGetDisplay() {
    return display;
}

// Walks the list in steps of two, code and value, except for the three flags that stand alone.
// Another valueless flag in a list must be added to this test, or all later pairs are read shifted
// by one. A code that is absent changes nothing.
void XGraphicsSetAttribute(int* attributes, int code, int value) {
    for (int* a = attributes; *a != None;) {
        if (*a == GLX_RGBA || *a == GLX_DOUBLEBUFFER || *a == GLX_STEREO) {
            a++;
            continue;
        }
        if (*a == code) a[1] = value;
        a += 2;
    }
}

// Tries up to three times, each time with looser demands, and returns null if the last try fails
// too. The edits stay in the caller's list. The caller owns the result.
XVisualInfo* XGraphicsChooseVisual(int* attributes, int wantedRed) {
    XGraphicsSetAttribute(attributes, GLX_ALPHA_SIZE, prefAlphaSize);
    XGraphicsSetAttribute(attributes, GLX_AUX_BUFFERS, prefAux);
    XGraphicsSetAttribute(attributes, GLX_SAMPLES_SGIS, prefMSamples);
    XGraphicsSetAttribute(attributes, GLX_DEPTH_SIZE, prefDepth);
    XGraphicsSetAttribute(attributes, GLX_ACCUM_RED_SIZE, prefAccum);
    XGraphicsSetAttribute(attributes, GLX_ACCUM_GREEN_SIZE, prefAccum);
    XGraphicsSetAttribute(attributes, GLX_ACCUM_BLUE_SIZE, prefAccum);
    int screen = DefaultScreen(display);
    XVisualInfo* v = glXChooseVisual(display, screen, attributes);
    // GLX takes colour sizes as minimums, so a request for 5 may bring 8 or 10 bits. When an exact
    // size is wanted, the second try asks for it by name and gives up the depth buffer; its result
    // is not compared again.
    if (v && wantedRed != -1 && Config(v, GLX_RED_SIZE) != wantedRed) {
        XGraphicsSetAttribute(attributes, GLX_RED_SIZE, wantedRed);
        XGraphicsSetAttribute(attributes, GLX_GREEN_SIZE, wantedRed);
        XGraphicsSetAttribute(attributes, GLX_BLUE_SIZE, wantedRed);
        XGraphicsSetAttribute(attributes, GLX_DEPTH_SIZE, 0);
        XFree(v);
        v = glXChooseVisual(display, screen, attributes);
    }
    // Last resort: no alpha and any colour depth from one bit up.
    if (!v) {
        XGraphicsSetAttribute(attributes, GLX_ALPHA_SIZE, 0);
        XGraphicsSetAttribute(attributes, GLX_RED_SIZE, 1);
        XGraphicsSetAttribute(attributes, GLX_GREEN_SIZE, 1);
        XGraphicsSetAttribute(attributes, GLX_BLUE_SIZE, 1);
        v = glXChooseVisual(display, screen, attributes);
    }
    if (v && DisplayDebug()) PrintVisual(v);
    return v;
}

// Creates the top window, then the regular pair, and adds a depth or a single-buffered window only
// where the visuals found so far fall short. Needs the open display, and returns the slot left
// current.
int XGraphicsCreateMainWindow() {
    GraphicsMaxX = GraphicsWidth - 1;
    GraphicsMaxY = GraphicsHeight - 2;
    XGraphicsInitKeyTable();
    int screen = DefaultScreen(display);
    int glxError = 0, glxEvent = 0;
    if (!glXQueryExtension(display, &glxError, &glxEvent)) {
        // Every window of the program is a GL window: nothing can be shown without GLX.
        std::fprintf(stderr, "X server %s does not support GLX\n", DisplayString(display));
        std::exit(1);
    }
    top = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 1, GraphicsWidth,
                              GraphicsHeight - 1, 0, 0, 0);
    assert(top != 0 && "top != NULL");
    SetWMProperties();
    // Motion while a button is held: the paint flow takes every sample of a stroke in order.
    XSelectInput(display, top,
                 KeyPressMask | ButtonPressMask | ButtonReleaseMask | ButtonMotionMask);

    PairResult regular;
    regularWidx = CreateWindowPair(regularAttrs, 8, overlayAttrs, 15, 0, 0, GraphicsWidth,
                                   GraphicsHeight - 1, nullptr, &regular);
    // Kept for the life of the program, as XG_GetConfig and XGraphicsVisual answer from it. The
    // visuals of the extra windows are freed at once.
    vi = regular.visual;
    assert(regularWidx >= 0);
    assert(vi != NULL);
    int lastRed = regular.redSize;
    // The exact-colour try in XGraphicsChooseVisual gives up depth, so the regular window may have
    // none. A second window then supplies it, sharing display lists with the regular context.
    if (regular.depthSize > 0) {
        regularWithZWidx = regularWidx;
    } else {
        PairResult z;
        regularWithZWidx =
            CreateWindowPair(depthAttrs, -1, nullptr, 0, 0, 0, GraphicsWidth, GraphicsHeight - 1,
                             slots[regularWidx].normalContext, &z);
        assert(regularWithZWidx >= 0 && "regularWithZWidx != NULL");
        assert(z.depthSize >= 24 && "zSize >= 24");
        lastRed = z.redSize;
        XFree(z.visual);
    }
    // Looks at the red size of the window made last. Below 8 bits, a single-buffered window is
    // added as well.
    if (lastRed < 8) {
        PairResult single;
        singleWidx =
            CreateWindowPair(singleAttrs, -1, nullptr, 0, 0, 0, GraphicsWidth, GraphicsHeight - 1,
                             slots[regularWidx].normalContext, &single);
        assert(singleWidx >= 0 && "singleWidx != NULL");
        assert(single.depthSize >= 24 && "zSize >= 24");
        XFree(single.visual);
    }

    XMapWindow(display, top);
    // New windows are stacked above their older siblings, so the extra windows made after the
    // overlay would cover it.
    if (slots[regularWidx].overlay) XRaiseWindow(display, slots[regularWidx].overlay);
    for (int i = 0; i < kSlots; i++) {
        if (!slots[i].normal) continue;
        // For a slot without an overlay the second call maps nothing and only waits.
        XGraphicsMapAndWait(slots[i].normal, 1);
        XGraphicsMapAndWait(slots[i].overlay, 1);
    }
    // Without a window manager nothing gives the keyboard to the window.
    XSync(display, False);
    // X refuses the focus for a window that is not viewable, so this follows the mapping and the
    // sync.
    XSetInputFocus(display, top, RevertToParent, CurrentTime);
    XGraphicsMapAndMakeCurrent(regularWidx);

    std::vector<Window> cmap;
    for (int i = 0; i < kSlots; i++) {
        if (!slots[i].normal) continue;
        cmap.push_back(slots[i].normal);
        if (slots[i].overlay) cmap.push_back(slots[i].overlay);
    }
    // The children use colormaps of their own, and a window manager installs those only for
    // windows listed in this property.
    XSetWMColormapWindows(display, top, cmap.data(), static_cast<int>(cmap.size()));
    return current;
}

// XSync waits until the server has handled the mapping, and glXWaitX keeps later GL drawing behind
// it. With a zero window it only waits.
void XGraphicsMapAndWait(Window win, int wait) {
    if (win) XMapWindow(display, win);
    if (wait) {
        XSync(display, False);
        glXWaitX();
    }
}

// Returns the slot that was current before, so a caller can switch back. An empty, out-of-range or
// already current slot changes nothing.
int XGraphicsMapAndMakeCurrent(int slot) {
    int before = current;
    if (slot < 0 || slot == current || !Occupied(slot)) return before;
    // Lowering the others uncovers the wanted window without raising it, so it does not climb over
    // the overlay.
    for (int i = 0; i < kSlots; i++)
        if (i != slot && slots[i].normal) XLowerWindow(display, slots[i].normal);
    current = slot;
    XSync(display, False);
    glXWaitX();
    MakeCurrentSlot(slot);
    if (DisplayDebug()) {
        GLint r = 0, a = 0, ar = 0, aa = 0, z = 0;
        glGetIntegerv(GL_RED_BITS, &r);
        glGetIntegerv(GL_ALPHA_BITS, &a);
        glGetIntegerv(GL_ACCUM_RED_BITS, &ar);
        glGetIntegerv(GL_ACCUM_ALPHA_BITS, &aa);
        glGetIntegerv(GL_DEPTH_BITS, &z);
        std::printf("XGraphicsMapAndMakeCurrent: ra %d/%d acc ra %d/%d Z %d\n", r, a, ar, aa, z);
    }
    return before;
}

// Redirects GL only; unlike XGraphicsMapAndMakeCurrent it leaves the stacking alone. An empty slot
// prints a message and keeps the current one.
void winset(int slot) {
    if (!Occupied(slot)) {
        std::printf("winset( %d )\n", slot);
        return;
    }
    MakeCurrentSlot(slot);
}

// With no current window the answer is 0, which is also a valid slot number, so only the message
// tells the two apart.
int winget() {
    if (current < 0) {
        std::printf("winget: current window is undefined\n");
        return 0;
    }
    return current;
}

long XGraphicsXWindowID(int slot) {
    if (!Occupied(slot)) return -1;
    return static_cast<long>(slots[slot].normal);
}

// Gives -1 for an empty slot but 0 for a slot that has no overlay.
long XGraphicsOverlayWindowID(int slot) {
    if (!Occupied(slot)) return -1;
    return static_cast<long>(slots[slot].overlay);
}

// Modes other than the normal and the two overlay ones are only recorded and leave the GL context
// as it is.
void drawmode(int m) {
    if (current < 0 || regularWidx < 0) {
        std::printf("drawmode: current window is undefined\n");
        return;
    }
    // Sends off what was drawn in the old context before another becomes current.
    glFlush();
    // Stands before the assignment to mode because LeaveOverlay tests the mode being left.
    // Switching between the two overlay modes skips it.
    if (m != PUPDRAW && m != OVERDRAW) LeaveOverlay();
    mode = m;
    if (m == NORMALDRAW) {
        glXMakeCurrent(display, slots[current].normal, slots[current].normalContext);
    } else if (m == PUPDRAW || m == OVERDRAW) {
        // The overlay is the regular slot's, whichever slot is current; going back to NORMALDRAW
        // returns to the current slot.
        const WindowSlot& s = slots[regularWidx];
        if (!s.overlay) {
            std::printf("Invalid drawmode/wid combo: %d/%d\n", m, regularWidx);
        } else {
            glXMakeCurrent(display, s.overlay, s.overlayContext);
            if (!overlayReady) {
                // The overlay draws in the same screen coordinates as the normal planes.
                overlayReady = true;
                XG_LoadScreenProjection();
                glDisable(GL_DITHER);
            }
        }
    }
}

// Makes one unit one pixel, with the origin at the lower left: a screen of 1920 by 1080 gives a
// range of 1920 by 1079. Replaces both matrices of the current context and leaves GL_MODELVIEW
// selected.
void XG_LoadScreenProjection() {
    glViewport(0, 0, GraphicsMaxX + 1, GraphicsMaxY + 1);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, GraphicsMaxX + 1, 0, GraphicsMaxY + 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Moves whole coordinates off the pixel edges, so that points, lines and filled shapes drawn
    // at integers round to the same pixels.
    glTranslatef(0.375f, 0.375f, 0);
}

int XGraphicsDrawMode() {
    return mode;
}

// Changes an overlay colour, and does nothing outside the overlay modes. Components are 0 to 255.
void mapcolor(int index, int red, int green, int blue) {
    if (mode != PUPDRAW && mode != OVERDRAW) return;
    if (regularWidx < 0) return;
    WindowSlot& s = slots[regularWidx];
    if (x11shim::OverlayIsEmulated(s.overlay)) {
        x11shim::OverlayMapColor(s.overlay, index, red, green, blue);
        return;
    }
    if (!s.overlayColormap) return;
    XColor c{};
    c.pixel = static_cast<unsigned long>(index);
    // Shifts 8 bits into the 16-bit range X uses: 255 becomes 65280.
    c.red = static_cast<unsigned short>(red * 256);
    c.green = static_cast<unsigned short>(green * 256);
    c.blue = static_cast<unsigned short>(blue * 256);
    c.flags = DoRed | DoGreen | DoBlue;
    XStoreColor(display, s.overlayColormap, &c);
}

// The emulated overlay has no colour index in GL, so x11shim keeps it. For a real one, glIndexi
// acts on the current context, so the overlay has to be current.
void XG_OverlayIndex(int index) {
    if (regularWidx < 0) return;
    Window ov = slots[regularWidx].overlay;
    if (x11shim::OverlayIsEmulated(ov))
        x11shim::OverlaySetIndex(ov, index);
    else
        glIndexi(index);
}

void XG_OverlayClearIndex(int index) {
    if (regularWidx < 0) return;
    Window ov = slots[regularWidx].overlay;
    if (x11shim::OverlayIsEmulated(ov))
        x11shim::OverlaySetClearIndex(ov, index);
    else
        glClearIndex(static_cast<float>(index));
}

// Answers only for an emulated overlay that is the current drawable; any other case gives -1.
int XG_OverlayIndexAt(int x, int y) {
    if (regularWidx < 0) return -1;
    Window ov = slots[regularWidx].overlay;
    if (!x11shim::OverlayIsEmulated(ov) || glXGetCurrentDrawable() != ov) return -1;
    return x11shim::OverlayIndexAt(ov, x, y);
}

void swapbuffers() {
    if (current < 0) return;
    glXSwapBuffers(display, slots[current].normal);
}

// Shows one rectangle, with y counted from the bottom of the window. Without the extension, or for
// an empty rectangle, the whole window is swapped instead, after which the back buffer's content
// is undefined, whereas the copy leaves it intact.
void swapbuffersArea(int x, int y, int width, int height) {
    if (current < 0) return;
    using CopySub = void (*)(Display*, GLXDrawable, int, int, int, int);
    // Looked up once, at the first call that has a current window, and kept from then on.
    static CopySub copy = [] {
        const char* ext = glXQueryExtensionsString(display, DefaultScreen(display));
        // The extension list is checked first because glXGetProcAddress may return a pointer even
        // for a function the server does not support.
        if (!ext || !std::strstr(ext, "GLX_MESA_copy_sub_buffer")) return CopySub(nullptr);
        return reinterpret_cast<CopySub>(
            glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
    }();
    if (!copy || width <= 0 || height <= 0) {
        glXSwapBuffers(display, slots[current].normal);
        return;
    }
    copy(display, slots[current].normal, x, y, width, height);
}

void swapinterval(int frames) {
    x11shim::RetraceSwapInterval(static_cast<short>(frames));
}

bool XG_SwapsPaced() {
    return x11shim::RetraceSwapsPaced();
}

void gsync() {
    x11shim::MonitorWait(1, 0);
}

void XG_GetMonitorSync(unsigned* counter) {
    if (counter) *counter = x11shim::MonitorCount();
}

double XG_MonitorRate() {
    return x11shim::MonitorRate();
}

// Without a display the result is 1; otherwise it is the number of the result x11shim reports.
int XG_MonitorSetTiming(int width, int height, double hz) {
    if (!display) return 1;
    return int(x11shim::MonitorSetTiming(display, width, height, hz));
}

double XG_RetraceRate() {
    return x11shim::RetraceRate();
}

// Reads the retrace counter, a different count from the monitor clock behind XG_GetMonitorSync. A
// null pointer is ignored.
void XG_GetVideoSync(unsigned* counter) {
    if (counter) *counter = x11shim::RetraceCount();
}

// Before the main window exists, value is left untouched, so callers should preset it.
void XG_GetConfig(int attribute, int* value) {
    if (!vi || !value) return;
    glXGetConfig(display, vi, attribute, value);
}

// The GLX video-source extension (live video read through make-current-read) does not exist
// on this platform's servers: the calls report failure as the extension's absence requires.
int XGraphicsCreateVideoSource(void*, void*, void*) {
    std::fprintf(stderr, "Can't create GLX video source\n");
    return 0;
}

void XGraphicsMakeVideoSourceCurrent() {
    std::fprintf(stderr, "Failed to make video source current\n");
}

void XGraphicsMakeMainCurrent() {
    // The same window serves for drawing and reading, so pixel reads come from the window being
    // drawn.
    if (current < 0 || !glXMakeContextCurrent(display, slots[current].normal, slots[current].normal,
                                              slots[current].normalContext))
        std::fprintf(stderr, "Failed to restore read source to main\n");
}

// The bitmap holds two planes of 128 bytes, each 32 rows of 4 bytes with the bottom row first. X
// wants the top row first and the bits of each byte reversed.
void defcursor(int slot, const unsigned char bitmap[256]) {
    if (slot < 0 || slot >= kCursors || !top) return;
    unsigned char planes[2][128];
    // Output row 0 comes from input row 31, bytes 124 to 127 of the plane, and output row 31 from
    // bytes 0 to 3.
    for (int p = 0; p < 2; p++)
        for (int row = 0; row < 32; row++)
            for (int b = 0; b < 4; b++)
                planes[p][row * 4 + b] = ReverseBits(bitmap[p * 128 + (31 - row) * 4 + b]);
    unsigned char mask[128];
    // A pixel set in either plane is opaque. Those in the first plane take the slot's colour, and
    // those in the second plane alone take the black background given in setcursor.
    for (int i = 0; i < 128; i++)
        mask[i] = planes[0][i] | planes[1][i];
    CursorSlot& c = cursors[slot];
    // Defining a slot again replaces its pixmaps, so the old ones are released first.
    if (c.source) XFreePixmap(display, c.source);
    if (c.mask) XFreePixmap(display, c.mask);
    c.source = XCreatePixmapFromBitmapData(display, top, reinterpret_cast<char*>(planes[0]), 32, 32,
                                           1, 0, 1);
    c.mask =
        XCreatePixmapFromBitmapData(display, top, reinterpret_cast<char*>(mask), 32, 32, 1, 0, 1);
}

// The origin is given from the bottom, but X counts from the top: y = 0 becomes row 31.
void curorigin(int slot, int x, int y) {
    if (slot < 0 || slot >= kCursors) return;
    cursors[slot].hotX = x;
    cursors[slot].hotY = 31 - y;
}

void setcursorcolor(int slot, int red, int green, int blue) {
    if (slot < 0 || slot >= kCursors) return;
    XColor& c = cursors[slot].foreground;
    c.red = static_cast<unsigned short>(red * 256);
    c.green = static_cast<unsigned short>(green * 256);
    c.blue = static_cast<unsigned short>(blue * 256);
    c.flags = DoRed | DoGreen | DoBlue;
}

// Shows the slot's cursor on the top window and, since the child windows define none, over them
// too. It also ends the hiding done by cursoff.
void setcursor(int value) {
    short slot = static_cast<short>(value);
    if (slot < 0 || slot >= kCursors || !top) return;
    CursorSlot& c = cursors[slot];
    if (!c.created) {
        if (slot == 0 || !c.source || !c.mask) {
            // Slot 0, and a slot never defined, show the standard arrow.
            c.cursor = XCreateFontCursor(display, XC_arrow);
        } else {
            XColor black{}, exact{};
            XAllocNamedColor(display, DefaultColormap(display, DefaultScreen(display)), "black",
                             &black, &exact);
            c.cursor =
                XCreatePixmapCursor(display, c.source, c.mask, &c.foreground, &black,
                                    static_cast<unsigned>(c.hotX), static_cast<unsigned>(c.hotY));
        }
        // From now on the cursor is reused, and later calls only define it on the window.
        c.created = true;
    }
    XDefineCursor(display, top, c.cursor);
    currentCursor = slot;
    XFlush(display);
}

int XGraphicsCurrentCursor() {
    return currentCursor;
}

void cursoff() {
    if (!top) return;
    // The blank cursor is made once. Its one bitmap is both shape and mask, and a mask of zeros
    // draws no pixel.
    if (!blankCursor) {
        Pixmap blank = XCreatePixmap(display, top, 32, 32, 1);
        GC gc = XCreateGC(display, blank, 0, nullptr);
        XSetForeground(display, gc, 0);
        // A new pixmap has undefined content, so it must be cleared before use.
        XFillRectangle(display, blank, gc, 0, 0, 32, 32);
        XFreeGC(display, gc);
        XColor none{};
        blankCursor = XCreatePixmapCursor(display, blank, blank, &none, &none, 0, 0);
        XFreePixmap(display, blank);
    }
    XDefineCursor(display, top, blankCursor);
}

// cursoff leaves currentCursor alone, so the cursor last chosen comes back. If setcursor has never
// made one, nothing happens.
void curson() {
    if (!top) return;
    if (cursors[currentCursor].created) XDefineCursor(display, top, cursors[currentCursor].cursor);
}

// Loads 256-entry ramps of 8-bit values into the server's gamma map, stretched to its size. Map
// sizes other than 256, 1024 and 4096, and servers without a map, leave the gamma as it was, with
// a message only when debugging.
void gammaramp(const uint16_t red[256], const uint16_t green[256], const uint16_t blue[256]) {
    if (!display) return;
    bool debug = DisplayDebug();
    int screen = DefaultScreen(display);
    x11shim::GammaMapInfo info = x11shim::GammaQuery(display, screen);
    const char* kind = info.kind == x11shim::GammaKind::VidMode ? "XF86VidMode"
                       : info.kind == x11shim::GammaKind::RandR ? "RandR"
                                                                : "memory";
    if (info.kind == x11shim::GammaKind::Absent) {
        if (debug) std::fprintf(stderr, "Cannot set gamma: no gamma map on the X server\n");
        return;
    }
    if (debug) {
        std::fprintf(stderr, "Gamma map kept by %s: number of output channels is %d\n", kind,
                     info.outputs);
        std::fprintf(stderr, "Gamma map 0 size is %d entries\n", info.entries);
        std::fprintf(stderr, "Gamma map 0 precision is %d bits\n", info.precision);
    }
    // Number of map entries per input entry: with 1024 entries the step is 4, so entries 0 to 3
    // all take red[0].
    int step = info.entries == 256 ? 1 : info.entries == 1024 ? 4 : info.entries == 4096 ? 16 : 0;
    if (!step) {
        if (debug)
            std::fprintf(stderr, "Gamma: don't know how to deal with %d entry gamma map\n",
                         info.entries);
        return;
    }
    std::vector<uint16_t> r(info.entries), g(info.entries), b(info.entries);
    // Multiplying by 257 reaches the full range: 255 gives 65535 and 128 gives 32896. Inputs above
    // 255 are cut to 255 first.
    for (int j = 0; j < info.entries; j++) {
        // 8-bit input values: v in both bytes.
        r[j] = static_cast<uint16_t>(std::min<int>(red[j / step], 255) * 257);
        g[j] = static_cast<uint16_t>(std::min<int>(green[j / step], 255) * 257);
        b[j] = static_cast<uint16_t>(std::min<int>(blue[j / step], 255) * 257);
    }
    if (!x11shim::GammaStore(display, screen, r, g, b) && debug)
        std::fprintf(stderr, "Gamma: the server refused the gamma map\n");
    XSync(display, False);
}

// X takes 0 seconds as switching the screen saver's timeout off and -1 as the server default.
void blanktime(int seconds) {
    if (!display) return;
    XSetScreenSaver(display, seconds, 0, DefaultBlanking, DefaultExposures);
}

void clkon() {
    if (!display) return;
    XKeyboardControl kc{};
    kc.key_click_percent = 100;
    XChangeKeyboardControl(display, KBKeyClickPercent, &kc);
}

void clkoff() {
    if (!display) return;
    XKeyboardControl kc{};
    // For X, -1 means the server's default click volume.
    kc.key_click_percent = -1;
    XChangeKeyboardControl(display, KBKeyClickPercent, &kc);
}

void ringbell() {
    if (!display) return;
    XBell(display, 100);
}

// Sends only the buffered X requests; GL commands have their own glFlush.
void gflush() {
    if (!display) return;
    XFlush(display);
}

Window XGraphicsTopWindow() {
    return top;
}

// Stays owned by this layer, so callers must not free it. Null until the main window has been
// created.
XVisualInfo* XGraphicsVisual() {
    return vi;
}

int XGraphicsRegularSlot() {
    return regularWidx;
}

// The same number as the regular slot unless a separate window had to supply the depth buffer.
int XGraphicsDepthSlot() {
    return regularWithZWidx;
}

// Gives -1 when no single-buffered window was needed, so callers must check before using it.
int XGraphicsSingleSlot() {
    return singleWidx;
}
