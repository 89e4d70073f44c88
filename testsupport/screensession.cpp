// A screen test's connection to its X server: looks through shared memory after the server's
// damage reports, and xdotool's commands sent through XTest; see screensession.h.
#include "testsupport/screensession.h"

#include "testsupport/testsupport.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/record.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace testsupport {
namespace {

// Windows come and go while the tree is walked, and a window looked at may be gone by the time
// its picture is asked for: an error on one that vanished is not fatal, only counted.
int errors = 0;
int CountXError(Display*, XErrorEvent*) {
    ++errors;
    return 0;
}

// The handler above while a session talks to its server; the test's own handler otherwise.
class ErrorsCounted {
public:
    ErrorsCounted() : previous_(XSetErrorHandler(CountXError)) {}
    ~ErrorsCounted() { XSetErrorHandler(previous_); }

private:
    XErrorHandler previous_;
};

// The first window under w (w included, depth first) whose name is name, or None.
Window FindNamed(Display* dpy, Window w, const std::string& name) {
    char* title = nullptr;
    if (XFetchName(dpy, w, &title) && title) {
        const bool same = name == title;
        XFree(title);
        if (same) return w;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return None;
    Window found = None;
    for (unsigned int i = 0; i < n && found == None; ++i)
        found = FindNamed(dpy, children[i], name);
    if (children) XFree(children);
    return found;
}

// A channel's bits spread over 0..255.
inline uint8_t Channel(unsigned long pixel, unsigned long mask) {
    if (!mask) return 0;
    const int shift = __builtin_ctzl(mask);
    const unsigned long max = mask >> shift;
    const unsigned long v = (pixel & mask) >> shift;
    return max == 255 ? uint8_t(v) : uint8_t((v * 255 + max / 2) / max);
}

// An image of a window as RGB rows.
void ToRgb(XImage* image, const Visual* v, Picture* p) {
    p->width = image->width;
    p->height = image->height;
    p->rgb.resize(size_t(p->width) * p->height * 3);
    uint8_t* out = p->rgb.data();
    const bool plain = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                       v->red_mask == 0xff0000 && v->green_mask == 0xff00 && v->blue_mask == 0xff;
    for (int row = 0; row < p->height; ++row) {
        if (plain) {
            const auto* in =
                reinterpret_cast<const uint8_t*>(image->data + row * image->bytes_per_line);
            for (int col = 0; col < p->width; ++col, in += 4, out += 3) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
            }
        } else {
            for (int col = 0; col < p->width; ++col, out += 3) {
                const unsigned long pixel = XGetPixel(image, col, row);
                out[0] = Channel(pixel, v->red_mask);
                out[1] = Channel(pixel, v->green_mask);
                out[2] = Channel(pixel, v->blue_mask);
            }
        }
    }
}

// xdotool's commands: a command's words run on to the next of them or the end of the line.
bool XdotoolCommand(const std::string& word) {
    static const std::set<std::string> names = [] {
        std::istringstream in(
            "behave behave_screen_edge click exec get_desktop get_desktop_for_window "
            "get_desktop_viewport get_num_desktops getactivewindow getdisplaygeometry "
            "getmouselocation getwindowfocus getwindowgeometry getwindowname getwindowpid help key "
            "keydown keyup mousedown mousemove mousemove_relative mouseup search selectwindow "
            "set_desktop set_desktop_for_window set_desktop_viewport set_num_desktops set_window "
            "seen sleep type version windowactivate windowclose windowfocus windowkill windowmap "
            "windowminimize windowmove windowquit windowraise windowreparent windowsize "
            "windowstate windowunmap");
        std::set<std::string> all;
        for (std::string name; in >> name;)
            all.insert(name);
        return all;
    }();
    return names.count(word) > 0;
}

// The words of a command line as the shell splits them (blanks, single and double quotes,
// backslashes); false for anything the shell would expand or that is left open.
bool Words(const std::string& line, std::vector<std::string>* words) {
    std::string word;
    bool inWord = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord) words->push_back(word);
            word.clear();
            inWord = false;
        } else if (c == '\'') {
            const size_t end = line.find('\'', i + 1);
            if (end == std::string::npos) return false;
            word += line.substr(i + 1, end - i - 1);
            i = end;
            inWord = true;
        } else if (c == '"') {
            size_t j = i + 1;
            for (; j < line.size() && line[j] != '"'; ++j) {
                if (line[j] == '$' || line[j] == '`') return false;
                if (line[j] == '\\' && j + 1 < line.size() && std::strchr("\"\\$`", line[j + 1]))
                    ++j;
                word += line[j];
            }
            if (j >= line.size()) return false;
            i = j;
            inWord = true;
        } else if (c == '\\') {
            if (i + 1 >= line.size()) return false;
            word += line[++i];
            inWord = true;
        } else if (std::strchr("$`;&|<>()*?[]#~{}", c)) {
            return false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words->push_back(word);
    return true;
}

bool Integer(const std::string& s, int* v) {
    char* end = nullptr;
    const long n = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end) return false;
    *v = int(n);
    return true;
}

// The reads of the pointer a paced line of pointer commands waits for: a program reads it once or
// twice a poll, and the pen's latch reports a release to one poll before the next press.
constexpr int kPacingReads = 6;

} // namespace

struct ScreenSession::State {
    std::string display;
    Display* dpy = nullptr;
    bool tried = false;
    bool shm = false;
    bool damage = false;
    int damageEvent = 0;

    // The window looked at, its damage watch, and whether it may have changed since the last look.
    Window window = None;
    std::string name;
    Damage watch = None;
    bool changed = true;
    Shot last;

    // The shared-memory image the window is read into.
    XImage* image = nullptr;
    XShmSegmentInfo segment{};

    // The pointer reads of the server's clients, recorded on a connection of their own, and
    // their count when the last line of pointer commands had been sent (-1: none yet).
    Display* record = nullptr;
    XRecordContext context = 0;
    long reads = 0, readsAtLastPointerLine = -1;
    std::function<bool()> ready;
    bool lastLineMoved = false; // the last line of pointer commands ended with a move

    static void CountRead(XPointer closure, XRecordInterceptData* data) {
        if (data->category == XRecordFromClient) ++reinterpret_cast<State*>(closure)->reads;
        XRecordFreeData(data);
    }

    // Waits until the pointer has been read n times more than at the count given, or the time
    // given has passed.
    void WaitForReads(long from, int n, std::chrono::milliseconds most) {
        const auto until = std::chrono::steady_clock::now() + most;
        for (;;) {
            XRecordProcessReplies(record);
            if (reads >= from + n) return;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0) return;
            pollfd p{ConnectionNumber(record), POLLIN, 0};
            poll(&p, 1, int(left.count()));
        }
    }

    struct Step {
        enum Kind { Move, Button, Key, Pause, Seen } kind;
        int a = 0, b = 0;
        bool down = false;
    };

    bool Open() {
        if (tried) return dpy != nullptr;
        tried = true;
        dpy = XOpenDisplay(display.c_str());
        if (!dpy) return false;
        int major = 0, minor = 0;
        Bool pixmaps = False;
        shm = XShmQueryVersion(dpy, &major, &minor, &pixmaps);
        int damageError = 0;
        damage = XDamageQueryExtension(dpy, &damageEvent, &damageError) &&
                 XDamageQueryVersion(dpy, &major, &minor);
        return true;
    }

    void DropImage() {
        if (!image) return;
        XShmDetach(dpy, &segment);
        XDestroyImage(image);
        shmdt(segment.shmaddr);
        image = nullptr;
    }

    // The window forgotten (gone, or another name asked for): its watch with it.
    void Forget() {
        if (watch != None && window != None) XDamageDestroy(dpy, watch);
        watch = None;
        window = None;
        changed = true;
        last.reset();
    }

    // The events queued so far: a damage report or any change of the window or its children
    // means the next look reads it again.
    void Drain() {
        while (XEventsQueued(dpy, QueuedAlready) > 0) {
            XEvent e;
            XNextEvent(dpy, &e);
            if (damage && e.type == damageEvent + XDamageNotify) {
                changed = true;
            } else if (e.type == DestroyNotify && e.xdestroywindow.window == window) {
                // The server has freed the watch with the window.
                watch = None;
                Forget();
            } else if (e.type == ConfigureNotify || e.type == MapNotify || e.type == UnmapNotify ||
                       e.type == ReparentNotify || e.type == GravityNotify ||
                       e.type == CirculateNotify || e.type == DestroyNotify) {
                changed = true;
            }
        }
    }

    bool Find(const std::string& wanted) {
        window = FindNamed(dpy, DefaultRootWindow(dpy), wanted);
        if (window == None) return false;
        name = wanted;
        changed = true;
        XSelectInput(dpy, window, StructureNotifyMask | SubstructureNotifyMask);
        if (damage) watch = XDamageCreate(dpy, window, XDamageReportNonEmpty);
        return true;
    }

    // The part of the window on the screen read afresh; empty when it is not viewable or gone.
    Shot Read() {
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy, window, &a) || a.map_state != IsViewable) return {};
        // Only the part of the window on the screen can be read, as xwd reads it.
        Window child;
        int ax = 0, ay = 0;
        XTranslateCoordinates(dpy, window, a.root, 0, 0, &ax, &ay, &child);
        int x = 0, y = 0, width = a.width, height = a.height;
        const int sw = WidthOfScreen(a.screen), sh = HeightOfScreen(a.screen);
        if (ax < 0) x = -ax, width += ax;
        if (ay < 0) y = -ay, height += ay;
        width = std::min(width, sw - std::max(ax, 0));
        height = std::min(height, sh - std::max(ay, 0));
        if (width <= 0 || height <= 0) return {};
        auto p = std::make_shared<Picture>();
        if (shm && Shared(a, width, height) && XShmGetImage(dpy, window, image, x, y, AllPlanes)) {
            ToRgb(image, a.visual, p.get());
            return p;
        }
        XImage* plain = XGetImage(dpy, window, x, y, width, height, AllPlanes, ZPixmap);
        if (!plain) return {};
        ToRgb(plain, a.visual, p.get());
        XDestroyImage(plain);
        return p;
    }

    // The shared-memory image at the size and depth given; false when the server cannot share.
    bool Shared(const XWindowAttributes& a, int width, int height) {
        if (image && image->width == width && image->height == height && image->depth == a.depth)
            return true;
        DropImage();
        image = XShmCreateImage(dpy, a.visual, a.depth, ZPixmap, nullptr, &segment, width, height);
        if (!image) return shm = false;
        segment.shmid =
            shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * height, IPC_CREAT | 0600);
        if (segment.shmid < 0) {
            XDestroyImage(image);
            image = nullptr;
            return shm = false;
        }
        segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
        segment.readOnly = False;
        const int before = errors;
        const bool attached = XShmAttach(dpy, &segment);
        XSync(dpy, False);
        // Removed now, it goes when both sides have let go of it.
        shmctl(segment.shmid, IPC_RMID, nullptr);
        if (!attached || errors != before) {
            XDestroyImage(image);
            shmdt(segment.shmaddr);
            image = nullptr;
            return shm = false;
        }
        return true;
    }

    // The keycode of a keysym and whether it needs Shift; false when the keyboard map lacks it.
    bool Code(KeySym sym, KeyCode* code, bool* shift) {
        *code = XKeysymToKeycode(dpy, sym);
        if (!*code) return false;
        if (XkbKeycodeToKeysym(dpy, *code, 0, 0) == sym) {
            *shift = false;
            return true;
        }
        if (XkbKeycodeToKeysym(dpy, *code, 0, 1) == sym) {
            *shift = true;
            return true;
        }
        return false;
    }

    // A key name as xdotool takes it (aliases, chords joined by +), as the keycodes pressed in
    // order; false when a name is unknown or missing from the keyboard map.
    bool Chord(const std::string& keys, std::vector<KeyCode>* codes) {
        static const std::pair<const char*, const char*> aliases[] = {
            {"alt", "Alt_L"},     {"ctrl", "Control_L"}, {"control", "Control_L"},
            {"shift", "Shift_L"}, {"super", "Super_L"},  {"meta", "Meta_L"}};
        size_t from = 0;
        while (from <= keys.size()) {
            size_t to = keys.find('+', from + 1);
            if (to == std::string::npos) to = keys.size();
            std::string name = keys.substr(from, to - from);
            for (const auto& [alias, real] : aliases)
                if (name == alias) name = real;
            KeySym sym = XStringToKeysym(name.c_str());
            if (sym == NoSymbol && name.size() == 1)
                sym = KeySym(static_cast<unsigned char>(name[0]));
            KeyCode code = 0;
            bool shift = false;
            if (sym == NoSymbol || !Code(sym, &code, &shift)) return false;
            if (shift) codes->push_back(XKeysymToKeycode(dpy, XK_Shift_L));
            codes->push_back(code);
            from = to + 1;
        }
        return !codes->empty();
    }

    // The steps of an xdotool command line; false when it holds anything this cannot send.
    bool Plan(const std::vector<std::string>& w, std::vector<Step>* steps) {
        size_t i = 0;
        auto delay = [&](int* ms) {
            if (i < w.size() && w[i] == "--delay") {
                if (i + 1 >= w.size() || !Integer(w[i + 1], ms) || *ms < 0) return false;
                i += 2;
            }
            return true;
        };
        auto pause = [&](int us) {
            if (us > 0) steps->push_back({Step::Pause, us});
        };
        while (i < w.size()) {
            const std::string command = w[i++];
            if (command == "mousemove") {
                int x = 0, y = 0;
                if (i + 1 >= w.size() || !Integer(w[i], &x) || !Integer(w[i + 1], &y)) return false;
                steps->push_back({Step::Move, x, y});
                i += 2;
            } else if (command == "mousedown" || command == "mouseup" || command == "click") {
                int button = 0;
                if (i >= w.size() || !Integer(w[i++], &button) || button < 1) return false;
                if (command != "mouseup") steps->push_back({Step::Button, button, 0, true});
                if (command != "mousedown") steps->push_back({Step::Button, button, 0, false});
            } else if (command == "key" || command == "keydown" || command == "keyup") {
                int ms = 12;
                if (!delay(&ms)) return false;
                const size_t first = i;
                for (; i < w.size() && !XdotoolCommand(w[i]); ++i) {
                    std::vector<KeyCode> codes;
                    if (!Chord(w[i], &codes)) return false;
                    if (command != "keyup")
                        for (KeyCode c : codes)
                            steps->push_back({Step::Key, c, 0, true});
                    pause(command == "key" ? ms * 500 : ms * 1000);
                    // Let go in the order pressed, modifiers first, as xdotool does.
                    if (command != "keydown")
                        for (KeyCode c : codes)
                            steps->push_back({Step::Key, c, 0, false});
                    if (command == "key") pause(ms * 500);
                }
                if (i == first) return false;
            } else if (command == "type") {
                int ms = 12;
                if (!delay(&ms)) return false;
                const size_t first = i;
                for (; i < w.size() && !XdotoolCommand(w[i]); ++i)
                    for (const char ch : w[i]) {
                        const unsigned char c = static_cast<unsigned char>(ch);
                        if (c >= 0x80 || (c < 0x20 && c != '\n' && c != '\t')) return false;
                        const KeySym sym = c == '\n' ? XK_Return : c == '\t' ? XK_Tab : KeySym(c);
                        KeyCode code = 0;
                        bool shift = false;
                        if (!Code(sym, &code, &shift)) return false;
                        const KeyCode shiftCode = XKeysymToKeycode(dpy, XK_Shift_L);
                        if (shift) steps->push_back({Step::Key, shiftCode, 0, true});
                        steps->push_back({Step::Key, code, 0, true});
                        pause(ms * 500);
                        if (shift) steps->push_back({Step::Key, shiftCode, 0, false});
                        steps->push_back({Step::Key, code, 0, false});
                        pause(ms * 500);
                    }
                if (i == first) return false;
            } else if (command == "seen") {
                steps->push_back({Step::Seen});
            } else if (command == "sleep") {
                char* end = nullptr;
                const double seconds = i < w.size() ? std::strtod(w[i].c_str(), &end) : -1;
                if (i >= w.size() || *end || seconds < 0) return false;
                ++i;
                pause(int(seconds * 1e6));
            } else {
                return false;
            }
        }
        return true;
    }
};

ScreenSession::ScreenSession(std::string display) : s_(std::make_unique<State>()) {
    s_->display = std::move(display);
}

ScreenSession::~ScreenSession() {
    if (!s_->dpy) return;
    ErrorsCounted counted;
    if (s_->record) {
        XRecordDisableContext(s_->dpy, s_->context);
        XRecordFreeContext(s_->dpy, s_->context);
        XSync(s_->dpy, False);
        XCloseDisplay(s_->record);
    }
    s_->Forget();
    s_->DropImage();
    XCloseDisplay(s_->dpy);
}

Shot ScreenSession::Look(const std::string& name) {
    State& s = *s_;
    if (!s.Open()) return {};
    ErrorsCounted counted;
    // Every report of drawing the server made before this point is in the queue after the sync.
    XSync(s.dpy, False);
    s.Drain();
    if (s.window != None && s.name != name) s.Forget();
    if (s.window == None && !s.Find(name)) return {};
    if (!s.changed && s.last) {
        if (std::getenv("ZINTH_CHECK_LOOKS")) {
            // Drawing reported while the window was read again explains a difference.
            const Shot fresh = s.Read();
            XSync(s.dpy, False);
            s.Drain();
            EXPECT_TRUE(s.changed || (fresh && fresh->width == s.last->width &&
                                      fresh->height == s.last->height && fresh->rgb == s.last->rgb))
                << "the window changed without the server reporting it drawn";
        }
        return s.last;
    }
    // Watched again from here on: drawing after this point is reported again, and drawing while
    // the picture is read is both in it and reported (one look more, nothing missed).
    if (s.watch != None) XDamageSubtract(s.dpy, s.watch, None, None);
    const int before = errors;
    Shot shot = s.Read();
    if (!shot && errors != before) {
        // The window went while it was being read: looked for again.
        s.Forget();
        if (s.Find(name)) {
            if (s.watch != None) XDamageSubtract(s.dpy, s.watch, None, None);
            shot = s.Read();
        }
    }
    // Without damage reports every look reads the window.
    s.changed = !shot || s.watch == None;
    if (shot && s.last && shot->width == s.last->width && shot->height == s.last->height &&
        shot->rgb == s.last->rgb)
        shot = s.last;
    s.last = shot;
    return shot;
}

ScreenSession::Cursor ScreenSession::PointerCursor() {
    State& s = *s_;
    Cursor c;
    if (!s.Open()) return c;
    int event = 0, error = 0;
    if (!XFixesQueryExtension(s.dpy, &event, &error)) return c;
    XFixesCursorImage* image = XFixesGetCursorImage(s.dpy);
    if (!image) return c;
    c.width = image->width;
    c.height = image->height;
    c.serial = image->cursor_serial;
    // Pixels are ARGB in longs: a pixel with any alpha is drawn.
    const size_t n = size_t(image->width) * image->height;
    c.shown = std::any_of(image->pixels, image->pixels + n,
                          [](unsigned long p) { return (p >> 24) != 0; });
    XFree(image);
    return c;
}

bool ScreenSession::Xdotool(const std::string& commands) {
    State& s = *s_;
    std::vector<std::string> words;
    std::vector<State::Step> steps;
    const bool own = Words(commands, &words) && s.Open();
    ErrorsCounted counted;
    if (!own || !s.Plan(words, &steps))
        return RunProgram({"/bin/sh", "-c", "DISPLAY='" + s.display + "' xdotool " + commands}) ==
               0;
    const bool pointer = std::any_of(steps.begin(), steps.end(), [](const State::Step& step) {
        return step.kind == State::Step::Move || step.kind == State::Step::Button;
    });
    // A line that moves the pointer or presses a button first goes once the program has read
    // the pointer a few times since the last line: it has seen the last press or release there
    // before the pointer is anywhere else. So does a release after a line that moved the held
    // pointer, which the program is to see where it went before the button comes up; a release
    // soon after its press goes at once (some items take a button held on for a second press).
    const auto first = std::find_if(steps.begin(), steps.end(), [](const State::Step& step) {
        return step.kind == State::Step::Move || step.kind == State::Step::Button;
    });
    const bool paced = first != steps.end() &&
                       (first->kind == State::Step::Move || first->down || s.lastLineMoved);
    if (paced && s.record && s.readsAtLastPointerLine >= 0) {
        AwaitPointerReads(kPacingReads);
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        while (s.ready && !s.ready() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const int before = errors;
    for (const State::Step& step : steps) {
        switch (step.kind) {
        case State::Step::Move:
            XTestFakeMotionEvent(s.dpy, DefaultScreen(s.dpy), step.a, step.b, CurrentTime);
            break;
        case State::Step::Button:
            XTestFakeButtonEvent(s.dpy, unsigned(step.a), step.down, CurrentTime);
            break;
        case State::Step::Key:
            XTestFakeKeyEvent(s.dpy, unsigned(step.a), step.down, CurrentTime);
            break;
        case State::Step::Pause:
            XFlush(s.dpy);
            std::this_thread::sleep_for(std::chrono::microseconds(step.a));
            break;
        case State::Step::Seen:
            // The steps so far reach the server before the reads that follow are counted.
            XSync(s.dpy, False);
            if (s.record) {
                XRecordProcessReplies(s.record);
                s.WaitForReads(s.reads, kPacingReads, std::chrono::seconds(2));
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
            break;
        }
    }
    XSync(s.dpy, False);
    if (pointer && s.record) {
        XRecordProcessReplies(s.record);
        s.readsAtLastPointerLine = s.reads;
        const auto last = std::find_if(steps.rbegin(), steps.rend(), [](const State::Step& step) {
            return step.kind == State::Step::Move || step.kind == State::Step::Button;
        });
        s.lastLineMoved = last->kind == State::Step::Move;
    }
    return errors == before;
}

void ScreenSession::AwaitPointerReads(int n, long since) {
    State& s = *s_;
    if (since < 0) since = s.readsAtLastPointerLine;
    if (s.record && since >= 0) s.WaitForReads(since, n, std::chrono::seconds(2));
}

long ScreenSession::PointerReads() {
    State& s = *s_;
    if (!s.record) return -1;
    XRecordProcessReplies(s.record);
    return s.reads;
}

void ScreenSession::PaceByPointerReads(std::function<bool()> ready) {
    State& s = *s_;
    s.ready = std::move(ready);
    if (s.record || !s.Open()) return;
    ErrorsCounted counted;
    int major = 0, minor = 0;
    if (!XRecordQueryVersion(s.dpy, &major, &minor)) return;
    XRecordRange* range = XRecordAllocRange();
    if (!range) return;
    range->core_requests.first = range->core_requests.last = X_QueryPointer;
    XRecordClientSpec clients = XRecordAllClients;
    s.context = XRecordCreateContext(s.dpy, 0, &clients, 1, &range, 1);
    XFree(range);
    XSync(s.dpy, False);
    s.record = s.context ? XOpenDisplay(s.display.c_str()) : nullptr;
    if (!s.record || !XRecordEnableContextAsync(s.record, s.context, State::CountRead,
                                                reinterpret_cast<XPointer>(&s))) {
        if (s.record) XCloseDisplay(s.record);
        s.record = nullptr;
        if (s.context) XRecordFreeContext(s.dpy, s.context);
        XSync(s.dpy, False);
    }
}

} // namespace testsupport
