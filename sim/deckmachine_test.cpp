// The simulated deck's transport locked to house sync: play takes up on a tick, so the head's
// frame at a tick is the one a time reply names anywhere before the next, and the head at a
// moment just before the last change is still where it was.
#include "sim/deck.h"
#include "video/serialdeck.h"

#include <gtest/gtest.h>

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
