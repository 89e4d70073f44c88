// Shared by the display tests: each test process gets an X server of its own (the tests map a
// full-screen window, take the keyboard focus and drive the pointer with XTest, which would
// disturb other tests on a shared server), and the graphics are brought up once in it.
#pragma once

// GoogleTest before the X headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include "display/displayhooks.h"
#include "display/graphics.h"
#include "display/xgraphics.h"
#include "frame/colordepth.h"
#include "testsupport/testsupport.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace displaytest {

inline std::string& ServerState() {
    static std::string state;
    return state;
}

inline pid_t& ServerPid() {
    static pid_t pid = 0;
    return pid;
}

inline pid_t& ServerOwner() {
    static pid_t owner = 0;
    return owner;
}

// A test process that dies on a signal still stops its server (not a death-test child's).
inline void StopServerOnSignal(int sig) {
    if (getpid() == ServerOwner() && ServerPid() > 0) kill(ServerPid(), SIGTERM);
    signal(sig, SIG_DFL);
    raise(sig);
}

// Starts a private Xvfb for this process (stopped at exit) and points DISPLAY at it.
inline bool PrivateServer() {
    static bool started = false;
    if (started) return true;
    ServerState() = (std::filesystem::temp_directory_path() /
                     ("zinth-display-test-" + std::to_string(getpid()) + ".state"))
                        .string();
    std::string fixture = (testsupport::SourceDir() / "scripts/xvfb-fixture").string();
    if (testsupport::RunProgram({fixture, "start", ServerState()}) != 0) return false;
    ServerOwner() = getpid();
    std::atexit([] {
        // A forked death-test child must not stop its parent's server.
        if (getpid() == ServerOwner())
            testsupport::RunProgram({(testsupport::SourceDir() / "scripts/xvfb-fixture").string(),
                                     "stop", ServerState()});
    });
    std::ifstream in(ServerState());
    std::string display;
    in >> display >> ServerPid();
    for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGTERM, SIGINT})
        signal(sig, StopServerOnSignal);
    setenv("DISPLAY", display.c_str(), 1);
    started = true;
    return true;
}

// Opens the display and brings the graphics up once per process.
inline void StartGraphics() {
    static bool up = false;
    if (up) return;
    ASSERT_TRUE(PrivateServer());
    XGraphicsOpenDisplay();
    ClrSetDepth(8, 0);
    GraphicsInit();
    up = true;
}

// A second connection that sends XTest input.
inline Display* Input() {
    static Display* d = XOpenDisplay(nullptr);
    return d;
}

inline void Flush() {
    XSync(Input(), False);
    XSync(XGraphicsGetDisplay(), False);
}

inline void Key(KeySym sym, bool down) {
    KeyCode code = XKeysymToKeycode(Input(), sym);
    XTestFakeKeyEvent(Input(), code, down ? True : False, CurrentTime);
    Flush();
}

inline void Button(unsigned button, bool down) {
    XTestFakeButtonEvent(Input(), button, down ? True : False, CurrentTime);
    Flush();
}

// Moves the pointer to a screen position (X orientation: rows count downwards).
inline void MoveTo(int x, int y) {
    XTestFakeMotionEvent(Input(), 0, x, y, CurrentTime);
    Flush();
}

// Moves the pointer to a GL window position of the regular window.
inline void MoveToGL(int x, int y) {
    MoveTo(x, 1 + (GraphicsMaxY - y));
}

} // namespace displaytest
