// The fault injector on a serial deck line (see lineinjector.h).
#include "sim/lineinjector.h"

#include "clip/timecode.h"
#include "platform/serial.h"
#include "video/serialdeck.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace sim {

namespace {

// Sorts a reply by its first two bytes. The reply must not be empty; Down delivers blocks of at
// least three bytes.
LineInjector::Replies KindOf(const std::string& r) {
    const auto b0 = uint8_t(r[0]);
    if (b0 == 0x10 || b0 == 0x11) return LineInjector::ACK;
    // Tested before the time reply, so 0x74 followed by 0x20 counts as STATUS, not TIME.
    if (r.size() > 1 && (b0 & 0xF0) == 0x70 && uint8_t(r[1]) == 0x20) return LineInjector::STATUS;
    if (b0 == 0x74) return LineInjector::TIME;
    // A reply of no listed kind gets ANY, so only a fault armed for ANY touches it.
    return LineInjector::ANY;
}

void Seal(std::string& r) {
    r.back() = char(deck::Checksum(reinterpret_cast<const uint8_t*>(r.data()), r.size() - 1));
}

// A time reply moved by frames, its flags and checksum kept right.
void Shift(std::string& r, int frames, bool pal) {
    // Two command bytes, four BCD bytes and a checksum; a block of another length goes on
    // unchanged.
    if (r.size() != 7) return;
    auto* b = reinterpret_cast<uint8_t*>(&r[0]);
    const int fcm = pal ? FCM_25 : FCM_30_DROP;
    const int count = TCIntsToFrames(deck::FromBcd(b[5], 0x3), deck::FromBcd(b[4], 0x7),
                                     deck::FromBcd(b[3], 0x7), deck::FromBcd(b[2], 0x3), fcm);
    int h, m, s, f;
    TCFramesToInts(count + frames, &h, &m, &s, &f, fcm);
    // The masks keep the flag bits above the BCD digits. At 25 frames, 00:00:00:23 moved by 3 is
    // count 26, so b[2] goes from 0x23 to 0x01 and b[3] from 0x00 to 0x01.
    b[2] = uint8_t((b[2] & 0xC0) | deck::Bcd(f));
    b[3] = uint8_t((b[3] & 0x80) | deck::Bcd(s));
    b[4] = uint8_t((b[4] & 0x80) | deck::Bcd(m));
    b[5] = uint8_t((b[5] & 0xC0) | deck::Bcd(h));
    Seal(r);
}

} // namespace

bool LineInjector::Start(const std::string& link, const std::string& deviceLink, bool pal,
                         const std::string& tracePath, std::string* why) {
    pal_ = pal;
    if (!program_.Open(link, tracePath, why)) return false;
    platform::SerialSettings s;
    s.baud = 38400;
    s.parity = platform::SerialParity::Odd;
    s.nonBlocking = true;
    if (deviceLine_.Open(deviceLink.c_str(), s) != 0) {
        *why = "cannot open the deck's line " + deviceLink + ": " + std::strerror(errno);
        return false;
    }
    // Set before the threads start, because both use it without the lock.
    device_ = deviceLine_.fd();
    stop_ = false;
    up_ = std::thread([this] { Up(); });
    down_ = std::thread([this] { Down(); });
    return true;
}

// Joins both threads before closing the line, so neither uses a closed descriptor. It can wait out
// a DELAY still sleeping in Down. The joinable tests let the destructor call it again.
void LineInjector::Stop() {
    stop_ = true;
    if (up_.joinable()) up_.join();
    if (down_.joinable()) down_.join();
    deviceLine_.Close();
    device_ = -1;
}

// Replaces the whole fault under the lock, so Deliver never mixes two requests; what was left of
// the old count is lost.
void LineInjector::Arm(Kind kind, Replies which, int count, int amount) {
    std::lock_guard<std::mutex> hold(lock_);
    kind_ = kind;
    which_ = which;
    count_ = count;
    amount_ = amount;
}

void LineInjector::Clear() {
    // The zero count disarms; the kind is then never looked at.
    Arm(FLIP, ANY, 0);
}

std::string LineInjector::Request(const std::string& line) {
    char kind[16] = "", which[16] = "";
    int count = 0, amount = 0;
    const int got = std::sscanf(line.c_str(), "%15s %15s %d %d", kind, which, &count, &amount);
    const std::string k = kind, w = which;
    if (k == "clear") {
        Clear();
        return "ok";
    }
    if (k == "count") return "ok " + std::to_string(Injected());
    // Both tables follow the order of their enums, since the index is cast: "shift time 2 -5"
    // gives ki 2 (SHIFT) and wi 3 (TIME).
    static const char* const kinds[] = {"flip", "checksum", "shift",   "delay",
                                        "cut",  "drop",     "garbage", "stray"};
    static const char* const replies[] = {"any", "ack", "status", "time"};
    int ki = -1, wi = -1;
    for (int i = 0; i < 8; ++i)
        if (k == kinds[i]) ki = i;
    for (int i = 0; i < 4; ++i)
        if (w == replies[i]) wi = i;
    if (got < 3 || ki < 0 || wi < 0)
        return "error want <kind> any|ack|status|time <count> [amount]";
    Arm(Kind(ki), Replies(wi), count, amount);
    return "ok";
}

void LineInjector::Up() {
    while (!stop_) {
        unsigned char c;
        const int r = program_.ReadByte(&c, 5);
        if (r <= 0) continue;
        // The line is non-blocking, so a byte it refuses is tried again until taken, keeping the
        // order; the 5 ms wait lets stop_ be seen.
        while (!stop_ && write(device_, &c, 1) < 0) {
            pollfd p{device_, POLLOUT, 0};
            poll(&p, 1, 5);
        }
    }
}

void LineInjector::Deliver(std::string r) {
    Kind kind;
    int amount;
    {
        std::lock_guard<std::mutex> hold(lock_);
        const Replies which = KindOf(r);
        if (count_ == 0 || (which_ != ANY && which_ != which)) {
            program_.Send(r);
            return;
        }
        // A count of -1 is never lowered, so that fault stays until the next Arm.
        if (count_ > 0) --count_;
        kind = kind_;
        amount = amount_;
    }
    ++injected_;
    switch (kind) {
    case FLIP:
        // The byte before the checksum: index 1 of a three-byte block.
        r[r.size() > 1 ? r.size() - 2 : 0] ^= 0x01;
        break;
    case CHECKSUM:
        r.back() = char(r.back() ^ 0x5A);
        break;
    case SHIFT:
        Shift(r, amount, pal_);
        break;
    case DELAY:
        std::this_thread::sleep_for(std::chrono::milliseconds(amount));
        break;
    case CUT:
        // Rounds down: seven bytes become three, three become one.
        r.resize(r.size() > 1 ? r.size() / 2 : 1);
        break;
    case DROP:
        return;
    case GARBAGE:
        // The same noise each time, beginning A5 80 EF.
        for (size_t i = 0; i < r.size(); ++i)
            r[i] = char(0xA5 ^ (i * 37));
        break;
    case STRAY:
        r.insert(r.begin(), char(0x55));
        break;
    }
    program_.Send(r);
}

void LineInjector::Down() {
    using Clock = std::chrono::steady_clock;
    std::string block;
    Clock::time_point last = Clock::now();
    while (!stop_) {
        pollfd p{device_, POLLIN, 0};
        if (poll(&p, 1, 5) <= 0) {
            // A block that stops half-way goes on as it came, as the deck sent it.
            if (!block.empty() && Clock::now() - last > std::chrono::milliseconds(20)) {
                program_.Send(block);
                block.clear();
            }
            continue;
        }
        unsigned char c;
        if (read(device_, &c, 1) != 1) continue;
        last = Clock::now();
        block.push_back(char(c));
        // Two command bytes, the data counted by the low nibble, and a checksum: 0x74 makes 3 + 4
        // = 7.
        if (block.size() >= 3u + (uint8_t(block[0]) & 0x0f)) {
            Deliver(block);
            block.clear();
        }
    }
}

} // namespace sim
