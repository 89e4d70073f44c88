// Tests' PAL frame clock locked to the simulated deck's transport while it plays, as house sync
// locks a real deck: every tick falls half a frame into a tape frame, so a read just after a tick
// sees that frame whatever the load; and the live-video area's frame at a read, the deck's head
// count in its first word. What a capture test hands the video module as its frame clock and
// its board 0 read.
#pragma once

#include "base/videostandard.h"
#include "frames/framesinit.h"
#include "sim/decktest.h"
#include "video/vtrtimecode.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace simtest {

class DeckLockedClock {
public:
    explicit DeckLockedClock(const Deck* deck) : deck_(deck) {}

    static double Now25() {
        using Clock = std::chrono::steady_clock;
        return 25 * std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
    }
    // The count now (never back).
    unsigned Now() {
        if (holding_) return last_;
        unsigned v = unsigned(std::floor(Now25() + offset_)) + extra_;
        if (v < last_) v = last_;
        return last_ = v;
    }
    // Held, the count moves only by a wait, one tick each, at that tick's time or, when the
    // program is behind, at once: no frame is ever read late, and the picture read is the
    // tape's frame of the held count. For a capture that must not miss a frame (pen to pen,
    // which cannot go back for one) in a test whose point is not the machine's pace; the deck
    // and the sound still run in real time, so a program that falls behind only lengthens them.
    void HoldLateTicks() {
        Now();
        holding_ = true;
    }
    // Waits for the next tick, locking the phase to the deck's roll first.
    unsigned Wait() {
        Lock();
        if (holding_) {
            const unsigned next = last_ + 1;
            for (;;) {
                const double at = Now25() + offset_ + extra_;
                if (std::floor(at) >= next) break;
                std::this_thread::sleep_for(std::chrono::duration<double>((next - at) / 25));
            }
            return last_ = next;
        }
        const unsigned from = Now();
        for (;;) {
            const double at = Now25() + offset_;
            const double left = (std::floor(at) + 1 - at) / 25;
            std::this_thread::sleep_for(std::chrono::duration<double>(left));
            if (Now() != from) return last_;
        }
    }
    // The frame the live-video area holds: the one the last tick before the read brought,
    // however late it is read. The tick is the clock's at the read's start; the deck's head
    // count then is the tick plus the roll's offset between the clock and the tape, which one
    // look at the deck gives whatever its answer's delay, or the roll's last sure look when
    // a slow answer leaves it in doubt. A look at the wait for this tick or the one before
    // serves: the read then costs no round trip to the deck, which a loaded machine would
    // otherwise add to every frame the capture takes.
    void Read(void* buffer, size_t bytes) {
        const double begun = Now25();
        readTick_ = holding_ ? int(last_ - extra_) : int(std::floor(begun + offset_));
        double speed, exact, t, spread;
        int count;
        if (tapeKnown_ && rolling_ && readTick_ - lookTick_ <= 2) {
            count = readTick_ + tape_;
        } else if (Look(&speed, &exact, &t, &spread) && speed == 1) {
            TapeOffset(exact, t, spread);
            count = readTick_ + (tapeKnown_ ? tape_ : int(std::lround(exact - 0.5 - t - offset_)));
        } else {
            tapeKnown_ = false;
            count = deck_->Position();
        }
        auto* p = static_cast<uint8_t*>(buffer);
        std::memset(p, uint8_t(count * 7), bytes);
        std::memcpy(p, &count, sizeof count);
    }

    // The clock's count (without jumps) at which the last read began.
    int ReadTick() const { return readTick_; }

    // The clock jumps frames ahead at once, as a retrace missed under load does.
    void Jump(unsigned frames) { extra_ += frames; }

private:
    // One look at the deck: its speed and exact head count at the moment t (frames of the
    // clock); false when the control socket did not answer.
    bool Look(double* speed, double* exact, double* t, double* spread) const {
        const double t1 = Now25();
        std::istringstream in(deck_->Control("position"));
        const double t2 = Now25();
        std::string ok;
        int count = 0, field = 0;
        in >> ok >> count >> field >> *speed >> *exact;
        *t = (t1 + t2) / 2;
        *spread = t2 - t1;
        return ok == "ok";
    }
    // The tape count less the clock's count, from a look at the rolling deck: its answer came
    // somewhere between the request and the reply, so it is sure when one whole number alone
    // fits that span (widened by the phase's own error).
    void TapeOffset(double exact, double t, double spread) {
        const double early = exact - 0.5 - (t + spread / 2) - offset_ - 0.25;
        const double late = exact - 0.5 - (t - spread / 2) - offset_ + 0.25;
        if (std::floor(late) == std::ceil(early)) {
            tape_ = int(std::floor(late));
            tapeKnown_ = true;
        }
    }
    // Locks the phase once per roll from the look with the shortest round trip, so that a loaded
    // machine's slow answers do not move it; a quick look that disagrees is a new roll.
    void Lock() {
        double speed, exact, t, spread;
        rolling_ = false;
        if (!Look(&speed, &exact, &t, &spread)) return;
        if (speed != 1) {
            locked_ = tapeKnown_ = false;
            return;
        }
        double error = exact - 0.5 - t - offset_;
        error -= std::round(error);
        if (locked_ && (std::fabs(error) < 0.25 || spread > 0.4)) {
            TapeOffset(exact, t, spread);
            rolling_ = true;
            lookTick_ = int(std::floor(t + offset_));
            return;
        }
        double best = spread, wanted = exact - 0.5 - t;
        for (int i = 0; i < 20; ++i)
            if (Look(&speed, &exact, &t, &spread) && speed == 1 && spread < best) {
                best = spread;
                wanted = exact - 0.5 - t;
            }
        offset_ = std::floor(offset_) + (wanted - std::floor(wanted));
        locked_ = true;
        tapeKnown_ = false;
        if (Look(&speed, &exact, &t, &spread) && speed == 1) TapeOffset(exact, t, spread);
    }

    const Deck* deck_;
    double offset_ = 0;
    unsigned last_ = 0, extra_ = 0;
    bool locked_ = false, holding_ = false;
    int readTick_ = 0;
    // The last wait's look saw the deck rolling at lookTick_ (the roll's phase kept).
    bool rolling_ = false;
    int lookTick_ = 0;
    int tape_ = 0; // tape count less clock count while the deck rolls, when tapeKnown_
    bool tapeKnown_ = false;
};

// The capture tests' start: the VTR definitions reset under PAL, a PAL deck whose tape holds
// length frames from count 0 with its head at 0, and the frame clock locked to it.
inline void StartLockedPalDeck(int length, std::unique_ptr<Deck>* deck,
                               std::unique_ptr<DeckLockedClock>* clock) {
    VtrResetDefinitions();
    VideoStandard = VIDEO_STANDARD_PAL;
    VtrTimeCodeSetStandard(true);
    *deck = std::make_unique<Deck>(std::vector<std::string>{
        "--standard", "pal", "--start", "0", "--length", std::to_string(length), "--at", "0"});
    ASSERT_TRUE((*deck)->ready());
    *clock = std::make_unique<DeckLockedClock>(deck->get());
}

} // namespace simtest
