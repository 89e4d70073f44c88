// The simulated deck's machine (see deck.h).
#include "sim/deck.h"

#include "clip/timecode.h"
#include "video/serialdeck.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

constexpr uint8_t NAK_UNKNOWN = 0x01, NAK_CHECKSUM = 0x04;

// The low nibble of the first byte is the data length, here 0, so an acknowledgement is three
// bytes with its checksum.
std::string Ack() {
    return deck::Block({0x10, 0x01});
}

} // namespace

std::string DeckNak(uint8_t errorBits) {
    return deck::Block({0x11, 0x12, errorBits});
}

// A length of at least 1 keeps length_ - 1 from going below 0, which the clamps in Advance and
// ExactAt rely on.
DeckMachine::DeckMachine(bool pal, int start, int length)
    : pal_(pal), start_(start), length_(length > 0 ? length : 1), position_(0) {}

// A head a hair below a frame (a sum of frame times) is on it.
constexpr double kOnFrame = 1e-6;

// The nudge before the floor absorbs rounding in summed frame times: 2.9999999 counts as frame 3,
// not 2.
int DeckMachine::Position() const {
    return start_ + int(std::floor(position_ + kOnFrame));
}

// With both times set to now, the next Advance measures from the new clock and no jump between two
// clocks turns into tape movement. A cue gets an arrival time the next Advance has already
// reached.
void DeckMachine::Rebase(double now) {
    last_ = changedAt_ = now;
    positionBefore_ = position_;
    speedBefore_ = speed_;
    if (mode_ == CUEING) cueArrives_ = now;
}

int DeckMachine::Field() const {
    return position_ - std::floor(position_) >= 0.5 ? 1 : 0;
}

// The flags fit in bits the tens digits leave free: frame tens reach 2 and second tens 5. Frame 29
// in NTSC goes out as 0x29 | 0x40 = 0x69.
void DeckMachine::TimeBytes(int count, int field, uint8_t out[4]) const {
    int h, m, s, f;
    TCFramesToInts(count, &h, &m, &s, &f, pal_ ? FCM_25 : FCM_30_DROP);
    out[0] = uint8_t(deck::Bcd(f) | (pal_ ? 0 : 0x40));
    out[1] = uint8_t(deck::Bcd(s) | (field ? 0x80 : 0));
    out[2] = deck::Bcd(m);
    out[3] = deck::Bcd(h);
}

// The masks keep the flag bits out of the tens digits, so the 0x69 that TimeBytes makes for frame
// 29 reads back as 29.
int DeckMachine::Count(const uint8_t* b) const {
    const int f = deck::FromBcd(b[0], 0x3), s = deck::FromBcd(b[1], 0x7);
    const int m = deck::FromBcd(b[2], 0x7), h = deck::FromBcd(b[3], 0x3);
    return TCIntsToFrames(h, m, s, f, pal_ ? FCM_25 : FCM_30_DROP);
}

// A point of -1 is unset and leaves its side open. With in 100 and out 110 the frames 100 to 109
// are recorded, ten in all.
bool DeckMachine::RecordingAt(int at) const {
    if (!cassette_ || !(edit_ || autoEditing_) || mode_ != PLAYING || inhibit_) return false;
    return (in_ < 0 || at >= in_) && (out_ < 0 || at < out_);
}

void DeckMachine::Advance(double now) {
    if (last_ < 0) last_ = now;
    const double dt = now - last_;
    // Moved on before the cassette test, so time spent without a tape is not played out in one
    // leap when one is loaded.
    last_ = now;
    if (!cassette_) return;
    // During a cue the head stays at its old place and jumps to the target on arrival; no position
    // between the two is reported.
    if (mode_ == CUEING) {
        if (now >= cueArrives_) {
            position_ = cueTarget_ - start_;
            mode_ = STILL;
            speed_ = 0;
            cueComplete_ = true;
        }
        return;
    }
    const double rate = pal_ ? 25.0 : 30000.0 / 1001.0;
    position_ += speed_ * rate * dt;
    if (position_ < 0) {
        position_ = 0;
        mode_ = STOPPED;
        speed_ = 0;
    }
    // The last frame's index is length_ - 1. Stopping exactly there lets the position test in
    // StatusBytes hold at the end of the tape.
    if (position_ > length_ - 1) {
        position_ = length_ - 1;
        mode_ = STOPPED;
        speed_ = 0;
    }
}

int DeckMachine::PositionAt(double t) const {
    return int(std::floor(ExactAt(t) + kOnFrame));
}

// Works forward from the last advance, back from it at the present speed, or back from the last
// speed change at the speed before. In PAL, play from frame 5 at 10.00 s, last advanced at 10.04 s
// to 6, gives 5.5 for 10.02 s and 5 for 9.99 s. One change is remembered, so t should lie close to
// last_.
double DeckMachine::ExactAt(double t) const {
    const double rate = pal_ ? 25.0 : 30000.0 / 1001.0;
    double p;
    if (!cassette_ || mode_ == CUEING || last_ < 0 || t >= last_)
        p = position_ + (mode_ == CUEING || last_ < 0 ? 0 : speed_ * rate * (t - last_));
    else if (t >= changedAt_)
        p = position_ - speed_ * rate * (last_ - t);
    else
        p = positionBefore_ - speedBefore_ * rate * (changedAt_ - t);
    // The sums above know nothing of the tape's ends, where Advance would have stopped the head.
    p = std::clamp(p, 0.0, double(length_ - 1));
    return start_ + p;
}

// Advancing first charges the time up to now to the old speed; the position and speed kept for
// ExactAt must be taken after that and before the new speed is set.
void DeckMachine::SetSpeed(double speed, double now, int mode) {
    Advance(now);
    changedAt_ = now;
    autoEditing_ = false;
    positionBefore_ = position_;
    speedBefore_ = speed_;
    // From a halt, a locked deck takes up play on the reference: the head stays on its frame
    // until the next tick and moves on at each tick after.
    if (syncRate_ > 0 && speed_ == 0 && speed == 1 && now >= syncOrigin_) {
        // At 25 ticks a second from origin 0, play at 10.01 s has phase 250.25, so the head starts
        // 0.25 into its frame and reaches the next one at 10.04 s, which is tick 251.
        const double phase = (now - syncOrigin_) * syncRate_;
        // A phase a hair below a tick counts as that tick and leaves a tiny negative remainder,
        // which the max below turns into 0; otherwise the head would change frame at once.
        const double into = phase - std::floor(phase + kOnFrame);
        position_ = std::floor(position_ + kOnFrame) + std::max(into, 0.0);
    }
    speed_ = speed;
    mode_ = Mode(mode);
    forward_ = speed >= 0;
    cueComplete_ = false;
}

void DeckMachine::SetCassette(bool in) {
    cassette_ = in;
    if (!in) {
        mode_ = STOPPED;
        speed_ = 0;
    }
}

// Clearing last_ makes the next Advance start timing from its own now, so this can be called
// before any clock time is known.
void DeckMachine::CueNow(int count) {
    position_ = count - start_;
    mode_ = STILL;
    speed_ = 0;
    cueComplete_ = true;
    last_ = -1;
}

void DeckMachine::StatusBytes(uint8_t d[13]) const {
    for (int i = 0; i < 13; ++i)
        d[i] = 0;
    if (local_) d[0] |= 0x01;
    if (!cassette_) d[0] |= 0x20;
    const bool moving = mode_ == PLAYING || mode_ == JOGGING || mode_ == VARIABLE ||
                        mode_ == SHUTTLING || mode_ == FAST;
    if (mode_ == PLAYING) d[1] |= 0x01;
    if (edit_ && mode_ == PLAYING) d[1] |= 0x02;
    if (mode_ == FAST && forward_) d[1] |= 0x04;
    if (mode_ == FAST && !forward_) d[1] |= 0x08;
    if (mode_ == STOPPED) d[1] |= 0x20;
    if (standby_ && cassette_) d[1] |= 0x80;
    if (cueComplete_) d[2] |= 0x01;
    if (mode_ == STILL) d[2] |= 0x02;
    // A wind back that runs into the tape's start stops with forward_ still false, so direction is
    // reported just for the moving modes.
    if (moving && !forward_) d[2] |= 0x04;
    if (mode_ == VARIABLE) d[2] |= 0x08;
    if (mode_ == JOGGING) d[2] |= 0x10;
    if (mode_ == SHUTTLING) d[2] |= 0x20;
    if (autoMode_) d[3] |= 0x80;
    if (edit_) d[4] |= 0x10;
    if (ee_) d[4] |= 0x40;
    if (editPreset_ & 0x50) d[5] |= 0x10 | 0x40; // insert, video
    if (inhibit_) d[8] |= 0x01;
    if (cassette_ && position_ >= length_ - 1) d[8] |= 0x10;
}

// Forced refusals and silence return before Reply, so the command has no effect. The other faults
// damage the answer after the command has been carried out.
std::string DeckMachine::Handle(const std::string& block, double now) {
    Advance(now);
    const auto* b = reinterpret_cast<const uint8_t*>(block.data());
    if (block.size() < 3 || deck::Checksum(b, block.size() - 1) != b[block.size() - 1])
        return Fault(DeckNak(NAK_CHECKSUM));
    const bool sense = (b[0] & 0xF0) == 0x60; // the 6X sense requests
    if (((fault_ == NAK) || (fault_ == REFUSE && !sense)) && faultCount_ > 0) {
        --faultCount_;
        return DeckNak(NAK_UNKNOWN);
    }
    if (fault_ == SILENCE && faultCount_ > 0) {
        --faultCount_;
        return "";
    }
    return Fault(Reply(block, now));
}

// A fault the test asked for, on a reply the deck would have sent.
std::string DeckMachine::Fault(const std::string& reply) {
    if (faultCount_ <= 0 || reply.empty()) return reply;
    switch (fault_) {
    case STRAY:
        --faultCount_;
        return std::string(1, char(0x55)) + reply;
    case SHORT:
        --faultCount_;
        // A three-byte acknowledgement is cut to one byte, a seven-byte time reply to three.
        return reply.substr(0, reply.size() / 2);
    case MALFORMED: {
        --faultCount_;
        std::string r = reply;
        // The low nibble is the length, so a changed acknowledgement announces two data bytes that
        // do not follow; the checksum is left as it was.
        r[0] = char(uint8_t(r[0]) ^ 0x02); // 10 -> 12, 7D -> 7F, 74 -> 76
        return r;
    }
    default:
        return reply;
    }
}

std::string DeckMachine::Reply(const std::string& block, double now) {
    const auto* b = reinterpret_cast<const uint8_t*>(block.data());
    const uint8_t c1 = b[0], c2 = b[1];
    const uint8_t* data = b + 2;
    // Sense requests answer whatever the deck's state.
    if (c1 == 0x61 && c2 == 0x20) {
        // A request byte of 0x23 asks for three bytes from D2 and is answered 73 22 D2 D3 D4 and
        // the checksum.
        const int first = data[0] >> 4, n = data[0] & 0x0f;
        uint8_t d[13];
        StatusBytes(d);
        std::string r;
        r.push_back(char(0x70 | n));
        r.push_back(char(0x20 | first));
        for (int i = first; i < first + n && i < 13; ++i)
            r.push_back(char(d[i]));
        const std::string out(r);
        return out + char(deck::Checksum(reinterpret_cast<const uint8_t*>(out.data()), out.size()));
    }
    if (c1 == 0x61 && c2 == 0x0C) {
        const uint8_t kind = data[0];
        if (kind < 1 || kind > 3) return DeckNak(NAK_UNKNOWN);
        uint8_t t[4];
        TimeBytes(Position(), Field(), t);
        const uint8_t answer = kind == 2 ? 0x06 : 0x04; // VITC, else LTC
        return deck::Block({0x74, answer, t[0], t[1], t[2], t[3]});
    }
    // Local control or no tape: commands are acknowledged and ignored, as a deck does.
    const bool ignore = local_ || !cassette_;
    auto go = [&](double speed, Mode mode) {
        if (!ignore) SetSpeed(speed, now, mode);
        return Ack();
    };
    const uint16_t cmd = uint16_t(c1 << 8 | c2);
    switch (cmd) {
    case 0x2000:
        return go(0, STOPPED);
    case 0x2001:
        return go(1, PLAYING);
    case 0x2010:
        return go(50, FAST);
    case 0x2020:
        return go(-50, FAST);
    case 0x2004:
    case 0x2005:
        if (!ignore) standby_ = c2 == 0x05;
        return Ack();
    case 0x2060:
    case 0x2061:
        ee_ = c2 == 0x61;
        return Ack();
    case 0x2064:
    case 0x2065:
        // Record inhibit blocks turning edit on but not turning it off; the acknowledgement is the
        // same either way.
        if (!ignore && (!inhibit_ || c2 == 0x64)) edit_ = c2 == 0x65;
        return Ack();
    case 0x2042: // auto edit: preroll before the in point, then play through it
        if (!ignore && in_ >= 0) {
            position_ = in_ - preroll_ - start_;
            SetSpeed(1, now, PLAYING);
            // Set after SetSpeed, which clears it.
            autoEditing_ = true;
        }
        return Ack();
    case 0x2030: // preroll
        // Winds to the preroll point as a cue does and reports the cue complete there.
        if (!ignore && in_ >= 0) {
            Advance(now);
            // A preroll reaching back past the tape's first frame stops there: start 0, in 50 and
            // preroll 125 give 0, not -75.
            cueTarget_ = std::max(in_ - preroll_, start_);
            mode_ = CUEING;
            speed_ = 0;
            cueComplete_ = false;
            const double rate = pal_ ? 25.0 : 29.97;
            cueArrives_ = now + 0.1 + std::fabs(cueTarget_ - Position()) / (50 * rate);
        }
        return Ack();
    case 0x2040:
        return Ack();
    case 0x2111:
    case 0x2121:
    case 0x2112:
    case 0x2122:
    case 0x2113:
    case 0x2123: {
        const bool fwd = (c2 & 0xF0) == 0x10;
        const double speed = deck::ShuttleSpeed(data[0]);
        const int kind = c2 & 0x0F; // 1 jog, 2 variable, 3 shuttle
        // Zero speed in either direction halts as STILL, where the stop command gives STOPPED; the
        // status bytes tell them apart.
        if (speed == 0) return go(0, STILL);
        return go(fwd ? speed : -speed, kind == 1 ? JOGGING : kind == 2 ? VARIABLE : SHUTTLING);
    }
    case 0x2431:
        if (!ignore) {
            cueTarget_ = Count(data);
            if (cueTarget_ < start_) cueTarget_ = start_;
            if (cueTarget_ > start_ + length_ - 1) cueTarget_ = start_ + length_ - 1;
            Advance(now);
            mode_ = CUEING;
            speed_ = 0;
            cueComplete_ = false;
            // A cue winds at 50 times play speed, a tenth of a second at least.
            const double rate = pal_ ? 25.0 : 29.97;
            // A PAL cue over 1250 frames takes 0.1 + 1250 / (50 * 25) = 1.1 seconds.
            cueArrives_ = now + 0.1 + std::fabs(cueTarget_ - Position()) / (50 * rate);
        }
        return Ack();
    case 0x4404:
        return Ack();
    case 0x4414:
        // Edit points and preroll are taken under local control and without a tape too, since
        // ignore is not tested here.
        in_ = Count(data);
        return Ack();
    case 0x4415:
        out_ = Count(data);
        return Ack();
    case 0x4431:
        // A duration sent as a timecode: five seconds in PAL is stored as 125 frames.
        preroll_ = Count(data);
        return Ack();
    case 0x4020:
        // Besides opening the edit's start, -1 makes the preroll and auto edit commands
        // acknowledge without moving the tape.
        in_ = -1;
        return Ack();
    case 0x4021:
        out_ = -1;
        return Ack();
    case 0x4040:
    case 0x4041:
        autoMode_ = c2 == 0x41;
        return Ack();
    case 0x4130:
        editPreset_ = data[0];
        return Ack();
    default:
        return DeckNak(NAK_UNKNOWN);
    }
}

} // namespace sim
