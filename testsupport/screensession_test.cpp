// The screen tests' session with their X server, on a server of this test's own (its pointer and
// keyboard are driven): a look shows what was drawn since the last one, in a child window by X
// or by GL, and nothing else makes it read the window again; a window gone and made anew under
// its name is found; keys, buttons and moves sent in xdotool's words arrive as xdotool itself
// sends them; the pointer reads of another client are counted.
#include "testsupport/screensession.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

class ScreenSessionTest : public testing::Test {
protected:
    void SetUp() override {
        state = dir / "xvfb.state";
        ASSERT_EQ(
            testsupport::RunProgram({(testsupport::SourceDir() / "scripts/xvfb-fixture").string(),
                                     "start", state.string(), "320x240"}),
            0);
        std::ifstream in(state);
        in >> display;
        dpy = XOpenDisplay(display.c_str());
        ASSERT_NE(dpy, nullptr) << display;
    }
    void TearDown() override {
        if (dpy) XCloseDisplay(dpy);
        testsupport::RunProgram(
            {(testsupport::SourceDir() / "scripts/xvfb-fixture").string(), "stop", state.string()});
    }
    unsigned long Pixel(unsigned short r, unsigned short g, unsigned short b) {
        XColor c{};
        c.red = r, c.green = g, c.blue = b;
        XAllocColor(dpy, DefaultColormap(dpy, DefaultScreen(dpy)), &c);
        return c.pixel;
    }
    // A named top-level window, mapped, with the events given selected.
    Window TopLevel(const char* name, int width, int height, long events = 0) {
        Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, width, height, 0, 0,
                                       Pixel(0, 0, 65535));
        XStoreName(dpy, w, name);
        XSelectInput(dpy, w, events | ExposureMask);
        XMapWindow(dpy, w);
        XSync(dpy, False);
        return w;
    }
    // Looks until the colour at (x, y) is the one given (the server maps and paints on its own
    // time); the last look.
    testsupport::Shot LookFor(testsupport::ScreenSession& s, const char* name, int x, int y,
                              uint8_t r, uint8_t g, uint8_t b) {
        testsupport::Shot shot;
        for (int i = 0; i < 200; ++i) {
            shot = s.Look(name);
            if (shot && x < shot->width && y < shot->height) {
                const uint8_t* c = shot->At(x, y);
                if (c[0] == r && c[1] == g && c[2] == b) return shot;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "no " << int(r) << "," << int(g) << "," << int(b) << " at " << x << ","
                      << y;
        return shot;
    }
    // The key and button events the window has had: keysym, state and press or release, or the
    // button with where it went down or up.
    std::vector<std::string> Events(Window w) {
        std::vector<std::string> seen;
        XSync(dpy, False);
        XEvent e;
        while (XCheckWindowEvent(
            dpy, w, KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask, &e)) {
            if (e.type == KeyPress || e.type == KeyRelease)
                seen.push_back(std::string(e.type == KeyPress ? "down " : "up ") +
                               XKeysymToString(XLookupKeysym(&e.xkey, 0)) + " " +
                               std::to_string(e.xkey.state));
            else
                seen.push_back(std::string(e.type == ButtonPress ? "press " : "release ") +
                               std::to_string(e.xbutton.button) + " at " +
                               std::to_string(e.xbutton.x) + "," + std::to_string(e.xbutton.y));
        }
        return seen;
    }

    testsupport::TempDir dir;
    fs::path state;
    std::string display;
    Display* dpy = nullptr;
};

TEST_F(ScreenSessionTest, ALookShowsWhatWasDrawnSinceTheLastOneByXOrByGl) {
    Window top = TopLevel("Probe", 120, 80);
    Window child = XCreateSimpleWindow(dpy, top, 60, 0, 60, 40, 0, 0, Pixel(65535, 0, 0));
    XMapWindow(dpy, child);
    // A GL child below it, cleared to grey.
    int attrs[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                   None};
    XVisualInfo* vi = glXChooseVisual(dpy, DefaultScreen(dpy), attrs);
    ASSERT_NE(vi, nullptr);
    XSetWindowAttributes swa{};
    swa.colormap = XCreateColormap(dpy, top, vi->visual, AllocNone);
    Window gl = XCreateWindow(dpy, top, 0, 40, 120, 40, 0, vi->depth, InputOutput, vi->visual,
                              CWColormap, &swa);
    XMapWindow(dpy, gl);
    GLXContext ctx = glXCreateContext(dpy, vi, nullptr, True);
    ASSERT_NE(ctx, nullptr);
    ASSERT_TRUE(glXMakeCurrent(dpy, gl, ctx));
    auto clearGl = [&](float r, float g, float b) {
        glClearColor(r, g, b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glXSwapBuffers(dpy, gl);
        glFinish();
        XSync(dpy, False);
    };
    clearGl(0.5f, 0.5f, 0.5f);

    testsupport::ScreenSession session(display);
    testsupport::Shot first = LookFor(session, "Probe", 90, 20, 255, 0, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width, 120);
    EXPECT_EQ(first->height, 80);
    first = LookFor(session, "Probe", 10, 60, 128, 128, 128);
    // Nothing drawn since: the same picture, not read again.
    EXPECT_EQ(session.Look("Probe"), first);

    // Drawn by X in the child after the look: the next look shows it.
    GC gc = XCreateGC(dpy, child, 0, nullptr);
    XSetForeground(dpy, gc, Pixel(0, 65535, 0));
    XFillRectangle(dpy, child, gc, 0, 0, 10, 10);
    XFreeGC(dpy, gc);
    XSync(dpy, False);
    const testsupport::Shot drawn = session.Look("Probe");
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->At(62, 2)[1], 255) << "the child's drawing is not in the look";
    EXPECT_EQ(drawn->At(90, 20)[0], 255);

    // Swapped by GL in the other child: the next look shows that too.
    clearGl(1, 1, 0);
    const testsupport::Shot swapped = session.Look("Probe");
    ASSERT_TRUE(swapped);
    EXPECT_EQ(swapped->At(10, 60)[0], 255) << "the GL swap is not in the look";
    EXPECT_EQ(swapped->At(10, 60)[2], 0);

    glXMakeCurrent(dpy, None, nullptr);
    glXDestroyContext(dpy, ctx);
    XFree(vi);

    // The window gone and another made under its name: the look finds the new one.
    XDestroyWindow(dpy, top);
    XSync(dpy, False);
    EXPECT_FALSE(session.Look("Probe"));
    Window again = TopLevel("Probe", 50, 30);
    const testsupport::Shot found = LookFor(session, "Probe", 5, 5, 0, 0, 255);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->width, 50);
    XDestroyWindow(dpy, again);
}

TEST_F(ScreenSessionTest, KeysButtonsAndMovesArriveAsXdotoolSendsThem) {
    Window w = TopLevel("Keys", 320, 240,
                        KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask);
    testsupport::ScreenSession session(display);
    // Keys go to the window under the pointer.
    ASSERT_TRUE(session.Xdotool(" mousemove 100 100"));
    const struct {
        const char* what;
        std::string commands;
    } cases[] = {
        {"typed text with shifted characters", "type --delay 4 'Ab_9 z.'"},
        {"named keys and a chord", "key BackSpace Return ctrl+z"},
        {"keys held and let go around a click",
         "keydown shift mousemove 40 30 click 1 keyup shift"},
        {"a drag with the third button", "mousemove 10 20 mousedown 3 mousemove 200 150 mouseup 3"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(session.Xdotool(" " + c.commands)) << c.what;
        const std::vector<std::string> ours = Events(w);
        EXPECT_FALSE(ours.empty()) << c.what;
        ASSERT_EQ(testsupport::RunProgram(
                      {"/bin/sh", "-c", "DISPLAY='" + display + "' xdotool " + c.commands}),
                  0)
            << c.what;
        EXPECT_EQ(ours, Events(w)) << c.what;
    }
    // A command of xdotool's the session does not send itself is run by xdotool.
    ASSERT_TRUE(session.Xdotool(" mousemove 50 50 mousemove_relative 7 5"));
    Window root, child;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &rx, &ry, &wx, &wy, &mask);
    EXPECT_EQ(rx, 57);
    EXPECT_EQ(ry, 55);
    EXPECT_FALSE(session.Xdotool(" frobnicate"));
    XDestroyWindow(dpy, w);
}

// The cursor reported is the one of the window under the pointer: a shape with no pixel drawn
// (how a program hides its cursor) is there with its size but not shown; the arrow defined in
// its place is shown at once.
TEST_F(ScreenSessionTest, TheCursorUnderThePointerIsSeenShownOrHidden) {
    Window w = TopLevel("Cursor", 320, 240);
    Pixmap empty = XCreatePixmap(dpy, w, 16, 16, 1);
    GC gc = XCreateGC(dpy, empty, 0, nullptr);
    XSetForeground(dpy, gc, 0);
    XFillRectangle(dpy, empty, gc, 0, 0, 16, 16);
    XFreeGC(dpy, gc);
    XColor none{};
    const Cursor blank = XCreatePixmapCursor(dpy, empty, empty, &none, &none, 0, 0);
    const Cursor arrow = XCreateFontCursor(dpy, XC_arrow);
    testsupport::ScreenSession session(display);
    ASSERT_TRUE(session.Xdotool(" mousemove 100 100"));
    std::set<unsigned long> serials;
    for (int i = 0; i < 2; ++i) {
        XDefineCursor(dpy, w, blank);
        XSync(dpy, False);
        const testsupport::ScreenSession::Cursor hidden = session.PointerCursor();
        EXPECT_EQ(hidden.width, 16) << i;
        EXPECT_EQ(hidden.height, 16) << i;
        EXPECT_FALSE(hidden.shown) << i;
        XDefineCursor(dpy, w, arrow);
        XSync(dpy, False);
        const testsupport::ScreenSession::Cursor shown = session.PointerCursor();
        EXPECT_GT(shown.width, 0) << i;
        EXPECT_TRUE(shown.shown) << i;
        EXPECT_NE(shown.serial, hidden.serial) << i;
        serials.insert(hidden.serial);
        serials.insert(shown.serial);
    }
    EXPECT_EQ(serials.size(), 2u) << "each shape keeps its number";
    XFreeCursor(dpy, blank);
    XFreeCursor(dpy, arrow);
    XFreePixmap(dpy, empty);
    XDestroyWindow(dpy, w);
}

TEST_F(ScreenSessionTest, ThePointerReadsOfAnotherClientAreCounted) {
    testsupport::ScreenSession session(display);
    EXPECT_EQ(session.PointerReads(), -1) << "not paced yet";
    session.PaceByPointerReads();
    ASSERT_TRUE(session.Xdotool(" mousemove 30 30"));
    const long before = session.PointerReads();
    ASSERT_GE(before, 0);
    Window root, child;
    int rx, ry, wx, wy;
    unsigned int mask;
    for (int i = 0; i < 3; ++i)
        XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &rx, &ry, &wx, &wy, &mask);
    // The reads are there once the session has waited for them.
    session.AwaitPointerReads(3);
    EXPECT_EQ(session.PointerReads(), before + 3);
}

// A drag's steps with seen between them: a program polling the pointer sees every one of them
// where it went, however slowly it polls.
TEST_F(ScreenSessionTest, ADragSeenStepByStepIsReadAtEveryStep) {
    testsupport::ScreenSession session(display);
    session.PaceByPointerReads();
    ASSERT_TRUE(session.Xdotool(" mousemove 5 5"));
    std::atomic<bool> done{false};
    std::vector<int> xs; // the x of each read that found the pointer somewhere new
    std::thread poller([&] {
        Display* d = XOpenDisplay(display.c_str());
        ASSERT_NE(d, nullptr);
        while (!done) {
            Window root, child;
            int rx, ry, wx, wy;
            unsigned int mask;
            XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask);
            if (xs.empty() || xs.back() != rx) xs.push_back(rx);
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
        XCloseDisplay(d);
    });
    ASSERT_TRUE(session.Xdotool(" mousemove 10 10 mousedown 1 seen mousemove 20 10 seen "
                                "mousemove 30 10 seen mousemove 40 10 seen mouseup 1"));
    done = true;
    poller.join();
    std::vector<int> steps;
    for (int x : xs)
        if (x >= 10) steps.push_back(x);
    EXPECT_EQ(steps, (std::vector<int>{10, 20, 30, 40}));
}

// A run stopped from outside never reaches the fixture's stop: the server ends with the process
// that started it, here a child standing in for CTest or the soak.
TEST(XvfbFixture, TheServerEndsWithTheProcessThatStartedIt) {
    testsupport::TempDir dir;
    const std::string state = (dir.path() / "owned.state").string();
    const pid_t owner = fork();
    if (owner == 0) {
        pause();
        _exit(0);
    }
    ASSERT_GT(owner, 0);
    setenv("ZINTH_XVFB_OWNER", std::to_string(owner).c_str(), 1);
    const int started = testsupport::RunProgram(
        {(testsupport::SourceDir() / "scripts/xvfb-fixture").string(), "start", state, "64x64"});
    unsetenv("ZINTH_XVFB_OWNER");
    ASSERT_EQ(started, 0);
    std::string display;
    std::ifstream(state) >> display;
    Display* d = XOpenDisplay(display.c_str());
    ASSERT_NE(d, nullptr) << display;
    XCloseDisplay(d);

    kill(owner, SIGKILL);
    waitpid(owner, nullptr, 0);
    // The watcher looks at its owner once a second.
    auto serving = [&] {
        Display* again = XOpenDisplay(display.c_str());
        if (again) XCloseDisplay(again);
        return again != nullptr;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (serving() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(serving()) << display << " still serves after its owner ended";
    testsupport::RunProgram(
        {(testsupport::SourceDir() / "scripts/xvfb-fixture").string(), "stop", state});
}

} // namespace
