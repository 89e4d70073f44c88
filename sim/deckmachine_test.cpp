// The simulated deck's transport locked to house sync: play takes up on a tick, so the head's
// frame at a tick is the one a time reply names anywhere before the next, and the head at a
// moment just before the last change is still where it was; the lock holds on a clock whose
// rate another process says again.
#include "platform/frameclock.h"
#include "sim/deck.h"
#include "video/serialdeck.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>

namespace {

constexpr double Frame = 1.0 / 25;

TEST(DeckMachineSync, PlayTakesUpOnTheTicksOfTheClockItIsLockedTo) {
    for (const double phase : {0.0, 0.25, 0.5, 0.99}) {
        SCOPED_TRACE(phase);
        sim::DeckMachine deck(true, 0, 3000);
        deck.LockTo(2.0, 25);
        deck.CueNow(100);
        const double play = 2.0 + (40 + phase) * Frame; // between ticks 40 and 41
        deck.Advance(play - Frame);
        deck.Handle(deck::Block({0x20, 0x01}), play);
        // Before the command the deck was still; after it, still on 100 until tick 41.
        EXPECT_EQ(deck.PositionAt(play - 0.5 * Frame), 100);
        EXPECT_EQ(deck.PositionAt(play + 0.01 * Frame * (1 - phase)), 100);
        for (int k = 1; k <= 5; ++k) {
            const double tick = 2.0 + (40 + k) * Frame;
            EXPECT_EQ(deck.PositionAt(tick + 0.001 * Frame), 100 + k) << "at tick " << 40 + k;
            // A time reply anywhere before the next tick names the same frame.
            deck.Advance(tick + 0.9 * Frame);
            EXPECT_EQ(deck.Position(), 100 + k) << "late in tick " << 40 + k;
        }
    }
}

// Seconds on the clock's time base (CLOCK_MONOTONIC, as SecondsAt gives them).
double MonotonicNow() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Until the clock is half-way between two ticks (a wait on the clock, however loaded the machine).
void AwaitMidFrame(const platform::FrameClock& clock) {
    for (;;) {
        const double into = (MonotonicNow() - clock.SecondsAt(clock.Count())) / Frame;
        if (into > 0.4 && into < 0.6) return;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

// The deck locks to the clock's ticks as it starts (as the simulated deck does on a real-time
// clock); the program then starts on the same clock and says its standard's rate, which the
// clock has already, half-way through a frame. The ticks must not move: the head then changes
// frame half a frame after each, a time reply just after a tick names the next frame, and a
// board that syncs on such replies sends every frame of a print a place early.
TEST(DeckMachineSync, TheDeckStaysOnTheTicksWhenTheClocksRateIsSaidAgain) {
    platform::FrameClock clock;
    clock.SetRate(25);
    AwaitMidFrame(clock);
    const uint64_t first = clock.Count();
    sim::DeckMachine deck(true, 0, 3000);
    deck.LockTo(clock.SecondsAt(first), clock.Rate());
    const double before = clock.SecondsAt(first + 100);
    AwaitMidFrame(clock);
    clock.SetRate(25);
    EXPECT_NEAR(clock.SecondsAt(first + 100), before, 1e-6) << "the ticks moved";
    // Play taken up in the middle of frame 10 after the lock: the head is on the cue's frame
    // until the clock's next tick and on one more at each tick after it, from just after the
    // tick to just before the next.
    const uint64_t play = first + 10;
    deck.CueNow(100);
    deck.Advance(clock.SecondsAt(play));
    deck.Handle(deck::Block({0x20, 0x01}), clock.SecondsAt(play) + 0.5 * Frame);
    for (int k = 1; k <= 5; ++k) {
        const double tick = clock.SecondsAt(play + uint64_t(k));
        EXPECT_EQ(deck.PositionAt(tick - 0.02 * Frame), 100 + k - 1) << "before tick " << k;
        EXPECT_EQ(deck.PositionAt(tick + 0.02 * Frame), 100 + k) << "after tick " << k;
        deck.Advance(tick + 0.9 * Frame);
        EXPECT_EQ(deck.Position(), 100 + k) << "late in tick " << k;
    }
}

TEST(DeckMachineSync, AnUnlockedDeckKeepsThePhaseItWasStartedAt) {
    sim::DeckMachine deck(true, 0, 3000);
    deck.CueNow(100);
    deck.Advance(1.0);
    deck.Handle(deck::Block({0x20, 0x01}), 1.0 + 0.5 * Frame);
    deck.Advance(1.0 + 1.4 * Frame);
    EXPECT_EQ(deck.Position(), 100) << "nine tenths of a frame since play";
    deck.Advance(1.0 + 1.6 * Frame);
    EXPECT_EQ(deck.Position(), 101);
}

} // namespace
