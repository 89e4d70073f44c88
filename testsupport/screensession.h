// A screen test's own connection to its private X server, kept for the whole test: looks at a
// top-level window and input in xdotool's words. A screen test polls the screen while the
// program works (is the item drawn yet, has the picture changed, does it hold still), and a
// capture written and read back as a file, or a process per press, cost more processor time
// than the program itself on a small machine. Here a look reads the window through shared
// memory, and only when the server has reported drawing in it since the last look (the Damage
// extension): until then the last picture stands, so polling a still screen costs next to
// nothing. Input goes through XTest on the same connection, in order, as xdotool sends it.
#pragma once

#include "testsupport/screencapture.h"

#include <functional>
#include <memory>
#include <string>

namespace testsupport {

class ScreenSession {
public:
    // The connection is opened at the first look or action, once the server is up.
    explicit ScreenSession(std::string display);
    ~ScreenSession();
    ScreenSession(const ScreenSession&) = delete;
    ScreenSession& operator=(const ScreenSession&) = delete;

    // The top-level window called name with its children and overlay as the server shows them
    // (the part off the screen left out); empty when no such window is mapped. Looks that find
    // the window as it was share one picture.
    // With ZINTH_CHECK_LOOKS set in the environment every look also reads the window afresh and
    // fails the test when the picture kept differs from it (a drawing the server did not report).
    Shot Look(const std::string& name = "Zinth");

    // The cursor the server shows where the pointer is (the XFixes extension): its size, whether
    // anything of it is drawn, and the server's number for the shape (the same number while the
    // same cursor is shown: a busy shape and the one before it differ). A program that hides the
    // cursor defines a shape with no pixel drawn, which the server still reports with its size:
    // shown is false for it. Empty (width 0) when the server cannot say.
    struct Cursor {
        int width = 0, height = 0;
        bool shown = false;
        unsigned long serial = 0;
    };
    Cursor PointerCursor();

    // Runs xdotool's commands in order, with xdotool's timing: mousemove X Y; mousedown, mouseup
    // and click BUTTON; key, keydown and keyup [--delay MS] KEY... (keysym names, the aliases
    // ctrl, alt, shift, super and meta, chords such as ctrl+z); type [--delay MS] TEXT...; sleep
    // SECONDS; and this session's own seen, which waits until the program has read the pointer
    // a few times since the steps before it (at most two seconds; 0.2 s when input is not
    // paced): a drag's step seen where it went before the next. Words are quoted as a shell
    // quotes them. A line holding anything else (another
    // command or option, a character the keyboard map lacks) is run by xdotool itself. False
    // when a command fails.
    bool Xdotool(const std::string& commands);

    // Paces pointer input by the reads of the pointer a program on the server makes (the RECORD
    // extension): a line that moves the pointer or presses a button first goes once the pointer
    // has been read a few times since the last line of pointer commands was sent (at most two
    // seconds), as an operator's pen moves on only after the program has seen it where it was. A
    // program that reads the pointer when it polls, rather than where the X events put a press,
    // would otherwise take a press for a drag, pick at the place the pen went next, or report the
    // last release to the next press.
    // When ready is given, a paced line then waits until ready() holds as well (polled, for at
    // most 50 ms): a program's own rest between two polls, so that a press reaches it between
    // polls rather than in the middle of one.
    void PaceByPointerReads(std::function<bool()> ready = {});
    // Waits until the pointer has been read n times since the last line of pointer commands was
    // sent, or since the count given (PointerReads), for at most two seconds; at once when input
    // is not paced.
    void AwaitPointerReads(int n, long since = -1);
    // How often the pointer has been read so far (a count that only grows; -1 when input is not
    // paced).
    long PointerReads();

private:
    struct State;
    std::unique_ptr<State> s_;
};

} // namespace testsupport
