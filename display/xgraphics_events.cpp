// Event queue, buttons and keyboard; see xgraphics_events.h.
#include "display/xgraphics_events.h"

#include "base/log.h"
#include "base/message.h"
#include "base/settings.h"
#include "display/displayhooks.h"
#include "display/pointer.h"
#include "display/xgraphics.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <ctime>
#include <unistd.h>

void (*NumericInputFunction)(int character) = nullptr;
void (*NumericEventFunction)(int device) = nullptr;
void (*KeyboardEventFunction)(int device) = nullptr;

namespace {

unsigned long keys_KQ_to_X[256];

// The keyboard mapping, fetched on the first key-state question.
bool mappingFetched = false;
int minKeycode = 0, maxKeycode = 0, keysymsPerKeycode = 0;
KeySym* keysyms = nullptr;

void FetchMapping() {
    if (mappingFetched) return;
    Display* d = XGraphicsGetDisplay();
    XDisplayKeycodes(d, &minKeycode, &maxKeycode);
    keysyms = XGetKeyboardMapping(d, static_cast<KeyCode>(minKeycode), maxKeycode - minKeycode + 1,
                                  &keysymsPerKeycode);
    mappingFetched = true;
}

void Deliver(int device) {
    if (NumericEventFunction)
        NumericEventFunction(device);
    else if (KeyboardEventFunction)
        KeyboardEventFunction(device);
}

bool KeyDownOf(const char keys[32], KeySym a, KeySym b) {
    return XGraphicsKeyIsDown(a, keys) || (b && XGraphicsKeyIsDown(b, keys));
}

void ShowOnOff(int message, int on) {
    MessageDisplay(message, on ? "On" : "Off");
    sleep(1);
}

void Toggle(int* flag, int message) {
    if (!flag) return;
    *flag = !*flag;
    ShowOnOff(message, *flag);
}

// Shift+Insert hot keys. Returns true when the redraw flag must be set.
bool InsertHotKey(const XKeyEvent& ev, const char keys[32], int held) {
    if (!(ev.state & ShiftMask)) return false;
    if (held == 2) {
        bool blocked = displayHooks.exitBlocked && displayHooks.exitBlocked();
        if (!blocked && displayHooks.programExit) displayHooks.programExit();
        return false;
    }
    if (held != 3) return false;
    if (XGraphicsKeyIsDown(XK_M, keys)) {
        PointerReInit(0);
    } else if (XGraphicsKeyIsDown(XK_T, keys)) {
        PointerReInit(-1);
    } else if (XGraphicsKeyIsDown(XK_L, keys)) {
        LogActive = !LogActive;
        LogUnInit();
        LogInit();
    } else if (XGraphicsKeyIsDown(XK_D, keys)) {
        Toggle(&Debug, 2);
        return true;
    } else if (XGraphicsKeyIsDown(XK_S, keys)) {
        Toggle(displayHooks.speed, 3);
        return true;
    } else if (XGraphicsKeyIsDown(XK_V, keys)) {
        Toggle(displayHooks.videoDebug, 2);
        return true;
    }
    return false;
}

// The pointer over the top-level window; without the display it rests at the window's corner
// with no button held, so long operations polling for an interrupt simply go on.
unsigned int QueryTop(int* wx, int* wy) {
    Window root, child;
    int rx, ry;
    unsigned int mask = 0;
    *wx = *wy = 0;
    if (XGraphicsGetDisplay() && XGraphicsTopWindow())
        XQueryPointer(XGraphicsGetDisplay(), XGraphicsTopWindow(), &root, &child, &rx, &ry, wx, wy,
                      &mask);
    return mask;
}

// The buttons as the X server reported them. The pen is polled, so a click whose press and
// release both fall between two polls would never be seen in the pointer's button mask, and a
// mask read at one poll can lag or lead the events read at the same poll. So the buttons are
// taken from their events: each ButtonPress is one press, reported to the polls as held until
// its ButtonRelease has been read (at least one poll), then as released (at least one poll)
// before the next press. An event is counted once: it is marked in place with a state bit no X
// modifier uses (X states are 16 bits), so neither the next scan nor a drain counts it again.
// Each press keeps where it happened: the pointer may have moved on by the poll that reports it.
constexpr int kLatchDepth = 64;
struct Press {
    int x = 0, y = 0;      // root coordinates
    bool released = false; // its release has been read
    unsigned long serial = 0;
    Time time = 0;
};
// Which press the next release belongs to: a button is pressed and released in turn, so a
// release always ends the latest press.
enum class Latest { Gone, Queued, Reported };
struct Latch {
    Press ring[kLatchDepth]; // presses not reported yet, oldest first
    int first = 0, pending = 0;
    bool down = false;         // a press is being reported as held
    bool downReleased = false; // ... and its release has been read
    bool downSeen = false;     // ... since an earlier poll
    bool downWasHeld = false;  // ... and was still held when first reported
    Latest latest = Latest::Gone;
};
Latch latches[3];
constexpr unsigned int kLatchedMark = 1u << 30;
// How many presses the reads have reported so far (each taken from a latch once).
unsigned PressesReported = 0;

Press& PendingAt(Latch& l, int i) {
    return l.ring[(l.first + i) % kLatchDepth];
}

Press PopPress(Latch& l) {
    Press p = l.ring[l.first];
    l.first = (l.first + 1) % kLatchDepth;
    l.pending--;
    return p;
}

// Counts a button event once.
void LatchEvent(XEvent* ev) {
    if ((ev->type != ButtonPress && ev->type != ButtonRelease) || ev->xbutton.button < 1 ||
        ev->xbutton.button > 3 || (ev->xbutton.state & kLatchedMark))
        return;
    ev->xbutton.state |= kLatchedMark;
    Latch& l = latches[ev->xbutton.button - 1];
    if (ev->type == ButtonRelease) {
        if (l.latest == Latest::Queued && l.pending > 0)
            PendingAt(l, l.pending - 1).released = true;
        else if (l.latest == Latest::Reported)
            l.downReleased = true;
        l.latest = Latest::Gone;
        return;
    }
    if (l.pending == kLatchDepth) {
        l.latest = Latest::Gone; // more presses than anyone can take in: this one is dropped
        return;
    }
    Press& p = PendingAt(l, l.pending++);
    // Root coordinates: the event may come from a child window of its own origin.
    p = Press{ev->xbutton.x_root, ev->xbutton.y_root, false, ev->xbutton.serial, ev->xbutton.time};
    l.latest = Latest::Queued;
}

// A press taken from the queue by a reader of its own is not reported to the pen again.
void TakePress(const XEvent& ev) {
    if (ev.xbutton.button < 1 || ev.xbutton.button > 3) return;
    Latch& l = latches[ev.xbutton.button - 1];
    for (int i = 0; i < l.pending; i++) {
        const Press& p = PendingAt(l, i);
        if (p.serial != ev.xbutton.serial || p.time != ev.xbutton.time) continue;
        if (i == l.pending - 1 && l.latest == Latest::Queued) l.latest = Latest::Gone;
        for (int j = i; j + 1 < l.pending; j++)
            PendingAt(l, j) = PendingAt(l, j + 1);
        l.pending--;
        return;
    }
}

Bool ScanPress(Display*, XEvent* ev, XPointer) {
    LatchEvent(ev);
    return False; // nothing is taken from the queue
}

void LatchPresses() {
    Display* d = XGraphicsGetDisplay();
    if (!d || !XGraphicsTopWindow()) return;
    XEvent ev;
    // XCheckIfEvent reads what the server has sent and calls the predicate on every queued
    // event; as the predicate never matches, the queue is left as it was.
    XCheckIfEvent(d, &ev, ScanPress, nullptr);
}

} // namespace

void XGraphicsInitKeyTable() {
    static const struct {
        int device;
        KeySym sym;
    } table[] = {
        {3, XK_Control_L},  {5, XK_Shift_R},     {6, XK_Shift_L},  {7, XK_Escape},
        {8, XK_1},          {9, XK_Tab},         {10, XK_Q},       {11, XK_A},
        {12, XK_S},         {14, XK_2},          {15, XK_3},       {16, XK_W},
        {17, XK_E},         {18, XK_D},          {19, XK_F},       {20, XK_Z},
        {21, XK_X},         {22, XK_4},          {23, XK_5},       {24, XK_R},
        {25, XK_T},         {26, XK_G},          {27, XK_H},       {28, XK_C},
        {29, XK_V},         {30, XK_6},          {31, XK_7},       {32, XK_Y},
        {33, XK_U},         {34, XK_J},          {35, XK_K},       {36, XK_B},
        {37, XK_N},         {38, XK_8},          {39, XK_9},       {40, XK_I},
        {41, XK_O},         {42, XK_L},          {44, XK_M},       {46, XK_0},
        {48, XK_P},         {51, XK_Return},     {55, XK_grave},   {57, XK_backslash},
        {61, XK_BackSpace}, {62, XK_Delete},     {63, XK_KP_4},    {64, XK_KP_2},
        {68, XK_KP_8},      {70, XK_KP_6},       {73, XK_Left},    {74, XK_Down},
        {80, XK_Right},     {81, XK_Up},         {83, XK_space},   {143, XK_Alt_L},
        {144, XK_Alt_R},    {145, XK_Control_R}, {161, XK_Insert}, {162, XK_Home},
        {163, XK_Prior},    {164, XK_End},       {165, XK_Next},
    };
    for (auto& k : keys_KQ_to_X)
        k = 0;
    for (const auto& e : table)
        keys_KQ_to_X[e.device] = e.sym;
    for (int f = 0; f < 12; f++)
        keys_KQ_to_X[146 + f] = XK_F1 + f;
}

unsigned long XGraphicsKeyTableEntry(int device) {
    return device >= 0 && device < 256 ? keys_KQ_to_X[device] : 0;
}

int XGraphicsKeysymToDevice(KeySym keysym) {
    for (int i = 0; i < 256; i++)
        if (keys_KQ_to_X[i] == keysym) return i;
    return -1;
}

int XGraphicsKeyIsDown(KeySym keysym, const char keys[32]) {
    FetchMapping();
    if (!keysyms) return 0;
    for (int code = minKeycode; code <= maxKeycode; code++) {
        const KeySym* list = keysyms + (code - minKeycode) * keysymsPerKeycode;
        for (int k = 0; k < keysymsPerKeycode; k++) {
            if (list[k] == keysym)
                return (static_cast<unsigned char>(keys[code / 8]) >> (code % 8)) & 1;
        }
    }
    return 0;
}

int XGraphicsKeysDown(const char keys[32]) {
    int n = 0;
    for (int i = 0; i < 32; i++)
        n += __builtin_popcount(static_cast<unsigned char>(keys[i]));
    return n;
}

void XGraphicsDeliverKey(int character, int device) {
    if (character >= 0 && NumericInputFunction) {
        NumericInputFunction(character);
        return;
    }
    if (character < 0 && NumericEventFunction) {
        NumericEventFunction(device);
        return;
    }
    if (character >= 0 && displayHooks.textEntryRunning && displayHooks.textEntryRunning()) {
        if (displayHooks.keyboardInput) displayHooks.keyboardInput(character);
        return;
    }
    // The page's handler as it was when the key came: the character may leave the page, and
    // what then comes back into force is the page behind's.
    void (*const page)(int) = KeyboardEventFunction;
    if (character >= 0 && displayHooks.keyboardInput) displayHooks.keyboardInput(character);
    if (page && KeyboardEventFunction == page) page(device);
}

void XG_QueueCheck() {
    Display* d = XGraphicsGetDisplay();
    if (!d) return;
    bool exposed = false, redraw = false;
    while (XPending(d)) {
        XEvent ev;
        XNextEvent(d, &ev);
        switch (ev.type) {
        case ButtonPress: {
            // A press read from the server only now is still seen by the next poll of the pen.
            LatchEvent(&ev);
            int b = static_cast<int>(ev.xbutton.button);
            if (b >= 1 && b <= 3) Deliver(b == 1 ? LEFTMOUSE : b == 2 ? MIDDLEMOUSE : RIGHTMOUSE);
            break;
        }
        case ButtonRelease:
            LatchEvent(&ev);
            break;
        case Expose:
        case ConfigureNotify:
            exposed = true;
            break;
        case KeyPress: {
            char text[21];
            KeySym sym = 0;
            int n = XLookupString(&ev.xkey, text, 20, &sym, nullptr);
            if (n == 1 && text[0] >= 'a' && text[0] <= 'z') sym -= 32;
            if (n == 1) {
                XGraphicsDeliverKey(static_cast<unsigned char>(text[0]),
                                    XGraphicsKeysymToDevice(sym));
                break;
            }
            char keys[32];
            XQueryKeymap(d, keys);
            int held = XGraphicsKeysDown(keys);
            if (sym == XK_Insert) {
                if (InsertHotKey(ev.xkey, keys, held)) redraw = true;
            } else if (sym == XK_F5) {
                if (displayHooks.videoOutput) displayHooks.videoOutput(0);
                XLowerWindow(d, XGraphicsTopWindow());
            } else if (sym == XK_F6) {
                if (displayHooks.reelReDraw) *displayHooks.reelReDraw = 1;
                XRaiseWindow(d, XGraphicsTopWindow());
            } else if (sym == XK_F9) {
                if (displayHooks.menuEdit) displayHooks.menuEdit();
            } else if (sym == XK_F10) {
                if (displayHooks.ddrAutoRecordToggle) displayHooks.ddrAutoRecordToggle();
                redraw = true;
            } else {
                XGraphicsDeliverKey(-1, XGraphicsKeysymToDevice(sym));
            }
            break;
        }
        default:
            break;
        }
    }
    if (exposed) {
        if (displayHooks.reelReDraw) *displayHooks.reelReDraw = 1;
        redraw = true;
    }
    if (exposed && displayHooks.menuDisplayExposed)
        displayHooks.menuDisplayExposed();
    else if (redraw && displayHooks.menuDisplay)
        displayHooks.menuDisplay();
}

int qtest() {
    Display* d = XGraphicsGetDisplay();
    return d ? XPending(d) : 0;
}

void qreset() {
    Display* d = XGraphicsGetDisplay();
    if (!d) return;
    XEvent ev;
    // The queue is emptied (it is reset on every change of drawing window), but the presses
    // in it are counted first: the pen is still owed every press the operator made.
    while (XPending(d)) {
        XNextEvent(d, &ev);
        LatchEvent(&ev);
    }
}

int getbutton(int device) {
    Display* d = XGraphicsGetDisplay();
    // Without the display (tools and tests of the modules above) nothing is ever held.
    if (!d) return 0;
    if (device >= RIGHTMOUSE && device <= LEFTMOUSE) {
        int wx, wy;
        unsigned int mask = QueryTop(&wx, &wy);
        unsigned int bit = device == RIGHTMOUSE    ? Button3Mask
                           : device == MIDDLEMOUSE ? Button2Mask
                                                   : Button1Mask;
        return (mask & bit) ? 1 : 0;
    }
    assert(device < 256 && "dev < 256");
    assert(device >= 0 && keys_KQ_to_X[device] != 0 && "keys_KQ_to_X[dev] != 0");
    char keys[32];
    XQueryKeymap(d, keys);
    return XGraphicsKeyIsDown(keys_KQ_to_X[device], keys);
}

int XGraphicsKeyboardCheckStatus() {
    static const struct {
        KeySym a, b;
    } bits[] = {{XK_Control_L, XK_Control_R},
                {XK_Shift_L, XK_Shift_R},
                {XK_Alt_L, XK_Alt_R},
                {XK_A, 0},
                {XK_B, 0},
                {XK_C, 0},
                {XK_D, 0},
                {XK_E, 0},
                {XK_H, 0},
                {XK_L, 0},
                {XK_M, 0},
                {XK_O, 0},
                {XK_P, 0},
                {XK_R, 0},
                {XK_S, 0},
                {XK_T, 0},
                {XK_U, 0},
                {XK_V, 0},
                {XK_X, 0},
                {XK_Y, 0},
                {XK_Z, 0},
                {XK_space, 0}};
    if (!XGraphicsGetDisplay()) return 0;
    char keys[32];
    XQueryKeymap(XGraphicsGetDisplay(), keys);
    int status = 0;
    for (int i = 0; i < 22; i++)
        if (KeyDownOf(keys, bits[i].a, bits[i].b)) status |= 1 << i;
    return status;
}

int XGraphicsMenuEditQueueRead(short* value) {
    *value = 1;
    Display* d = XGraphicsGetDisplay();
    if (!d || !XPending(d)) return 0;
    XEvent ev;
    XNextEvent(d, &ev);
    LatchEvent(&ev);
    if (ev.type == ButtonPress) {
        // Taken here, a press is not reported again by the next read of the pen.
        TakePress(ev);
        switch (ev.xbutton.button) {
        case 1:
            return LEFTMOUSE;
        case 2:
            return MIDDLEMOUSE;
        case 3:
            return RIGHTMOUSE;
        default:
            return 0;
        }
    }
    if (ev.type == KeyPress) {
        KeySym sym = XLookupKeysym(&ev.xkey, 0);
        if (sym == XK_Insert) return INSERTKEY;
        if (sym == XK_F9) return F9KEY;
        if (sym == XK_F10) return F10KEY;
    }
    return 0;
}

namespace {

void MouseRead(short* x, short* y, short* left, short* middle, short* right, bool takeNew) {
    int wx, wy;
    // The mask first: every event sent before its reply is in the queue when the scan runs.
    unsigned int mask = QueryTop(&wx, &wy);
    LatchPresses();
    *x = static_cast<short>(wx);
    *y = static_cast<short>(GraphicsMaxY + 2 - wy);
    const unsigned int held[3] = {Button1Mask, Button2Mask, Button3Mask};
    short* out[3] = {left, middle, right};
    for (int b = 0; b < 3; b++) {
        Latch& l = latches[b];
        if (l.down) {
            // A press reported since an earlier poll whose button the server shows up had its
            // release scanned by now, unless the release went elsewhere (a grab, an unmap):
            // the button is not left held for ever.
            if (l.downSeen && !(mask & held[b])) l.downReleased = true;
            l.downSeen = true;
            if (!l.downReleased) {
                *out[b] = 1;
                continue;
            }
            l.down = false;
            if (l.latest == Latest::Reported) l.latest = Latest::Gone;
            // A press read as held, released and pressed again since: a read now finds the
            // button down, as the pointer shows it. After a click, or when the new press is
            // over too, the release is reported first.
            if (!(takeNew && l.downWasHeld && l.pending == 1 && l.latest == Latest::Queued &&
                  !PendingAt(l, 0).released)) {
                *out[b] = 0;
                continue;
            }
        }
        if (l.pending > 0 && takeNew) {
            bool last = l.pending == 1;
            Press p = PopPress(l);
            ++PressesReported;
            if (last && l.latest == Latest::Queued) l.latest = Latest::Reported;
            l.down = true;
            l.downReleased = p.released;
            l.downWasHeld = !p.released;
            l.downSeen = false;
            {
                // A press is first reported where it happened, in the top window's coordinates:
                // the pointer read above may be older than the press (the scan reads on) or
                // newer. While held, the next reads follow the pointer.
                int ox = 0, oy = 0;
                Window child;
                XTranslateCoordinates(XGraphicsGetDisplay(), XGraphicsTopWindow(),
                                      DefaultRootWindow(XGraphicsGetDisplay()), 0, 0, &ox, &oy,
                                      &child);
                *x = static_cast<short>(p.x - ox);
                *y = static_cast<short>(GraphicsMaxY + 2 - (p.y - oy));
            }
            *out[b] = 1;
        } else {
            *out[b] = 0;
        }
    }
}

} // namespace

int XGraphicsTakeMotion(short* x, short* y) {
    Display* d = XGraphicsGetDisplay();
    if (!d || !XGraphicsTopWindow()) return 0;
    XEvent ev;
    if (!XCheckTypedWindowEvent(d, XGraphicsTopWindow(), MotionNotify, &ev)) return 0;
    *x = static_cast<short>(ev.xmotion.x);
    *y = static_cast<short>(GraphicsMaxY + 2 - ev.xmotion.y);
    return 1;
}

void XGraphicsDropMotion() {
    Display* d = XGraphicsGetDisplay();
    if (!d || !XGraphicsTopWindow()) return;
    XEvent ev;
    while (XCheckTypedWindowEvent(d, XGraphicsTopWindow(), MotionNotify, &ev)) {
    }
}

void XGraphicsPointerMouseRead(short* x, short* y, short* left, short* middle, short* right) {
    MouseRead(x, y, left, middle, right, true);
}

void XGraphicsPointerMouseReadHeld(short* x, short* y, short* left, short* middle, short* right) {
    MouseRead(x, y, left, middle, right, false);
}

unsigned XGraphicsPressSerial() {
    return PressesReported;
}

// Clicks not reported yet are dropped; a press still held is kept (the pen is down, as a read of
// the pointer would show), and a press already reported stays held until its release, so that
// a button held across the reset is not taken for a new press.
void XGraphicsForgetLatchedPresses() {
    LatchPresses();
    for (auto& l : latches) {
        const bool keepLast =
            l.pending > 0 && l.latest == Latest::Queued && !PendingAt(l, l.pending - 1).released;
        Press held = keepLast ? PendingAt(l, l.pending - 1) : Press{};
        l.first = 0;
        l.pending = 0;
        if (keepLast)
            l.ring[l.pending++] = held;
        else if (l.latest == Latest::Queued)
            l.latest = Latest::Gone;
    }
}

void XGraphicsWaitForInput(int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    Display* d = XGraphicsGetDisplay();
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // What the last reads took off the connection is in the queue already (and was scanned);
    // anything new read in a look (the scan reads what the connection holds, leaving the queue
    // as it is) ends the rest. The rest is taken in short sleeps between looks, not a wait on
    // the connection: a look costs no request, and the program sleeps as it does in every other
    // rest of its loops (where the screen tests find it between two polls).
    const int queued = d ? XEventsQueued(d, QueuedAlready) : 0;
    for (;;) {
        if (d) {
            LatchPresses();
            if (XEventsQueued(d, QueuedAlready) > queued) return;
        }
        const auto left = until - Clock::now();
        if (left <= Clock::duration::zero()) return;
        const auto nap = std::min<Clock::duration>(left, std::chrono::milliseconds(2));
        timespec ts{0, long(std::chrono::duration_cast<std::chrono::nanoseconds>(nap).count())};
        nanosleep(&ts, nullptr);
    }
}

void XG_QueryPointer(int* x, int* y) {
    int wx, wy;
    QueryTop(&wx, &wy);
    *x = wx;
    *y = GraphicsMaxY - wy;
}

void XG_GetMouseScreen(int* x, int* y) {
    Display* d = XGraphicsGetDisplay();
    *x = *y = 0;
    if (!d) return;
    Window root, child;
    int wx, wy;
    unsigned int mask = 0;
    XQueryPointer(d, DefaultRootWindow(d), &root, &child, x, y, &wx, &wy, &mask);
}

void XG_InitPickMatrix(double width, double height, const int viewport[4]) {
    GLint vp[4] = {viewport[0], viewport[1], viewport[2], viewport[3]};
    gluPickMatrix(PointerX, PointerY, width, height, vp);
}
