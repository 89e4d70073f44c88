// Test helper for the screen tests of the reels: the operator's hand (XTest presses on a
// connection of its own) and the running of its script beside the program's part.
#pragma once

#include "display/displaytest.h"
#include "display/xgraphics.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

// The operator's hand: XTest input on a connection of its own, so that it can act from a
// second thread while the program waits inside a modal loop.
class Hand {
public:
    Hand() : d_(XOpenDisplay(nullptr)) {}
    ~Hand() {
        if (d_) XCloseDisplay(d_);
    }
    void Move(int x, int y) { // GL window coordinates
        XTestFakeMotionEvent(d_, 0, x, 1 + (GraphicsMaxY - y), CurrentTime);
        XSync(d_, False);
    }
    void Button(bool down) {
        XTestFakeButtonEvent(d_, 1, down ? True : False, CurrentTime);
        XSync(d_, False);
    }
    void Press(int x, int y, int holdMs = 300) {
        Move(x, y);
        Wait(60);
        Button(true);
        Wait(holdMs);
        Button(false);
        Wait(300);
    }
    // The pen is polled, not event-driven: a press that comes and goes while the program is
    // still drawing is never seen. As an operator would, the hand presses again until the
    // program has taken the press.
    // The input layer keeps every press until a poll takes it, so a press repeated too soon
    // would stay queued and answer the program's next question: repeat only after a long wait
    // (a loaded machine can take seconds to redraw a page of reels).
    void PressUntil(int x, int y, const std::function<bool()>& taken) {
        for (int attempt = 0; attempt < 4 && !taken(); ++attempt) {
            Press(x, y);
            for (int i = 0; i < 300 && !taken(); ++i)
                Wait(20);
        }
    }
    static void Wait(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

private:
    Display* d_;
};

std::atomic<bool> ProgramDone{false};

// Runs the hand's script on a thread while the program does its part (ProgramDone tells the
// hand when it has). Should the program still wait for a press after the script, the hand
// presses on empty screen, which cancels any pick or confirmation, so that a failing test
// ends instead of hanging.
void WithHand(const std::function<void(Hand&)>& script, const std::function<void()>& program) {
    ProgramDone = false;
    std::thread t([&] {
        Hand hand;
        script(hand);
        for (int i = 0; i < 500 && !ProgramDone; ++i)
            Hand::Wait(20);
        while (!ProgramDone) {
            ADD_FAILURE() << "the program still waited for a press after the script";
            hand.Press(900, 60);
        }
    });
    program();
    ProgramDone = true;
    t.join();
}
[[maybe_unused]] bool Done() {
    return ProgramDone;
}

} // namespace
