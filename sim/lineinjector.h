// A fault injector on a serial deck line: a pseudo-terminal linked where the program opens its
// port, relaying every byte to the deck's own line (a simulated deck's link) and the deck's
// replies back, altering replies on request. It frames the replies as the deck protocol does (a
// block's length from the low nibble of its first byte), so that a fault applies to whole
// replies, and to those of one kind only: acknowledgements (and refusals), status replies or
// time replies. What it can do to a reply:
//   flip      one bit of its last data byte flipped, the checksum left as it was
//   checksum  the checksum wrong
//   shift N   a time reply moved by N frames (a deck reading another place), well formed
//   delay MS  held back MS milliseconds (the replies after it wait behind it)
//   cut       only its first half sent
//   drop      not sent at all
//   garbage   as many bytes of noise instead
//   stray     one byte of noise before it
// Frames that stall are the deck's own fault ("stall N" on its control socket). The injector
// lives in the test's process (a thread of its own) or as the program sim-lineproxy.
#pragma once

#include "platform/serial.h"
#include "sim/probeline.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace sim {

class LineInjector {
public:
    enum Kind { FLIP, CHECKSUM, SHIFT, DELAY, CUT, DROP, GARBAGE, STRAY };
    enum Replies { ANY, ACK, STATUS, TIME };

    LineInjector() = default;
    ~LineInjector() { Stop(); }
    LineInjector(const LineInjector&) = delete;
    LineInjector& operator=(const LineInjector&) = delete;

    // Links the program's side at link and opens the deck's line at deviceLink (38400 baud,
    // odd parity, as a deck wants it); pal: the standard a time reply is shifted in.
    bool Start(const std::string& link, const std::string& deviceLink, bool pal,
               const std::string& tracePath, std::string* why);
    void Stop();

    // The next count replies of the kind get the fault (count -1: every one from now on);
    // amount is the shift's frames or the delay's milliseconds.
    void Arm(Kind kind, Replies which, int count, int amount = 0);
    void Clear();
    // Replies altered so far.
    int Injected() const { return injected_; }
    // A request in words: "<kind> <replies> <count> [amount]" (kind as listed above, replies
    // any|ack|status|time), or "clear", or "count" (answered "ok N"); "ok" or "error ...".
    std::string Request(const std::string& line);

private:
    void Up();   // the program's bytes to the deck
    void Down(); // the deck's replies to the program
    void Deliver(std::string reply);

    ProbeLine program_;
    platform::SerialLine deviceLine_;
    int device_ = -1;
    bool pal_ = true;
    std::atomic<bool> stop_{false};
    std::thread up_, down_;
    std::mutex lock_; // the armed fault
    Kind kind_ = FLIP;
    Replies which_ = ANY;
    int count_ = 0, amount_ = 0;
    std::atomic<int> injected_{0};
};

} // namespace sim
