// The capture tests' frame clock locked to the simulated deck: a frame read after a tick is the
// tape frame that tick brought, however late the deck's answer to the clock's look comes back
// (a loaded machine leaves the deck's process waiting for a processor).
#include "sim/deckclock.h"
#include "sim/decktest.h"
#include "video/vtr.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

namespace {

int CodeRead(simtest::DeckLockedClock& clock) {
    std::vector<unsigned char> frame(64);
    clock.Read(frame.data(), frame.size());
    int code;
    std::memcpy(&code, frame.data(), sizeof code);
    return code;
}

double Speed(const simtest::Deck& deck) {
    std::istringstream in(deck.Control("position"));
    std::string ok;
    int count, field;
    double speed = 0;
    in >> ok >> count >> field >> speed;
    return speed;
}

TEST(DeckLockedClock, AReadGivesTheFrameOfItsTickHoweverLateTheDeckAnswers) {
    std::unique_ptr<simtest::Deck> deck;
    std::unique_ptr<simtest::DeckLockedClock> clock;
    ASSERT_NO_FATAL_FAILURE(simtest::StartLockedPalDeck(3000, &deck, &clock));
    ASSERT_NE(simtest::OpenVtrOn(*deck, "LTC"), nullptr);
    VtrPlay();
    for (int i = 0; i < 500 && Speed(*deck) != 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(Speed(*deck), 1) << "the deck does not play";
    clock->Wait();
    const int first = CodeRead(*clock), firstTick = clock->ReadTick();
    // How long the deck is held from answering, in frames of the clock; a read just after the
    // wait for its tick, or a few ticks later (then the read itself asks the deck).
    struct Case {
        double held;
        bool afterWait;
    } cases[] = {{0, true},     {0.75, true}, {3, true}, {0, false},
                 {0.75, false}, {1.5, false}, {3, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.held << (k.afterWait ? " after the wait" : " later"));
        unsigned tick = clock->Wait();
        if (!k.afterWait) {
            const unsigned from = tick;
            while ((tick = clock->Now()) < from + 4)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::thread release;
        if (k.held > 0) {
            ASSERT_EQ(kill(deck->pid(), SIGSTOP), 0);
            const double until = simtest::DeckLockedClock::Now25() + k.held;
            release = std::thread([&] {
                while (simtest::DeckLockedClock::Now25() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                kill(deck->pid(), SIGCONT);
            });
        }
        const int code = CodeRead(*clock);
        if (release.joinable()) release.join();
        // The read began at the tick waited for, or at the next one when the test itself was
        // kept waiting between the two; either way its frame is that tick's.
        EXPECT_GE(unsigned(clock->ReadTick()), tick);
        EXPECT_LE(unsigned(clock->ReadTick()), tick + 1);
        EXPECT_EQ(code - first, clock->ReadTick() - firstTick);
    }
    simtest::CloseCaptureVtr();
}

} // namespace
