// The packet recorder's deck side (see ddrpacket.h).
#include "sim/ddrpacket.h"

#include "platform/frameclock.h"
#include "platform/videocable.h"
#include "sim/probeline.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace deckside {

namespace {

Recorder R;
sim::ProbeLine Line;
std::mutex Lock; // the transport state below
bool Playing = false, LoopOn = false;
double Speed = 0, Exact = 0; // play speed; the position between frames
int LoopFirst = 0, LoopLast = 0, Input = 0, RecordCount = 0, Recorded = 0;
int Trigger = -1, RecordLength = 0;

std::mutex FaultLock;
std::string Fault;
int FaultAt = -1;

// The fault due for this packet, counted once a packet.
std::string DueFault() {
    std::lock_guard<std::mutex> g(FaultLock);
    if (FaultAt < 0) return "";
    if (FaultAt-- == 0) {
        std::string f = Fault;
        Fault.clear();
        return f;
    }
    return "";
}

void Log(const std::string& text) {
    if (R.log) R.log(0, text.c_str());
}

std::string Hex(const std::string& b) {
    std::string out;
    char h[4];
    for (unsigned char c : b) {
        std::snprintf(h, sizeof h, "%s%02X", out.empty() ? "" : " ", c);
        out += h;
    }
    return out;
}

// The recorder's line: 9600 baud, 8 bits, even parity, 2 stop bits, raw. A pseudo-terminal
// keeps neither the character size nor the parity switch (Linux forces CS8 and clears PARENB),
// so parity shows by what stays: parity errors ignored (IGNPAR, set only with parity on) and
// odd parity (PARODD) off.
bool LineRight() {
    const termios t = Line.Settings();
    return cfgetospeed(&t) == B9600 && cfgetispeed(&t) == B9600 && (t.c_iflag & IGNPAR) &&
           !(t.c_cflag & PARODD) && (t.c_cflag & CSTOPB) && !(t.c_lflag & (ICANON | ECHO)) &&
           !(t.c_oflag & OPOST);
}

int Value(const unsigned char* b) {
    int v = b[0] | (b[1] << 8) | (b[2] << 16);
    if (v & 0x800000) v -= 0x1000000;
    return v;
}

std::string Record24(int op, int v) {
    std::string r(1, char(op));
    r += char(v & 0xff);
    r += char((v >> 8) & 0xff);
    r += char((v >> 16) & 0xff);
    return r;
}

// The cables, opened once: the output carries the disk's frame at the position (or, with an
// input selected, that input), the input is what a recording takes.
platform::VideoCable Out, In;
std::mutex OutLock;
uint64_t OutCount = 0;

platform::FrameClock Clock;
bool ClockOpen = false;

// The output cable's next frame: the input passed through while one is selected, else the
// disk's frame at. Stamped with the frame clock's count when the disk is locked to one (a board
// takes the frame of the count before its own; a frame sent again within a count replaces the
// one sent before it), else with a count of its own.
void SendOutput(int at, int input) {
    std::lock_guard<std::mutex> g(OutLock);
    if (!Out.IsOpen()) return;
    std::string f;
    if (input != 0 && In.IsOpen()) {
        f.assign(In.FrameBytes(), '\0');
        uint64_t stamp = 0;
        if (!In.ReceiveAtOrBefore(~uint64_t(0) >> 1, f.data(), &stamp)) f.clear();
    } else if (R.load) {
        f = R.load(at);
    }
    if (f.size() == Out.FrameBytes()) Out.Send(ClockOpen ? Clock.Count() : ++OutCount, f.data());
}

// A recording in progress is ended by a new one, a stop or a go-to.
std::atomic<int> RecordGeneration{0};
// The frame clock the recorder's disk is locked to, when it is given (Clock, above): a recording
// starts with the input's frame of the count at the command, however late the input's sender is
// with it.

std::string LatestInput(uint64_t* stamp) {
    std::string frame(In.FrameBytes(), '\0');
    if (!In.ReceiveAtOrBefore(~uint64_t(0) >> 1, frame.data(), stamp)) frame.clear();
    return frame;
}

// Puts frame at the position and moves on a frame. Under Lock.
void RecordAtPosition(const std::string& frame) {
    const int at = R.position->load();
    if (!frame.empty() && R.store) R.store(at, frame);
    ++Recorded;
    if (at + 1 < R.frames) *R.position = at + 1;
}

// The recording whose hold the input has (0: none); HoldLock orders the holds of a recording
// and the one that ends it. The last count it takes, and the last it has taken.
std::atomic<int> HeldBy{0};
std::mutex HoldLock;
std::atomic<uint64_t> HeldUpTo{0}, HeldTaken{0};

// On a stepped clock, before a command is acted on: the held recording has taken its input's
// frames up to the clock's count (at most two seconds), as a recorder's disk in real time
// would have by the time the command came. A go-to or stop that followed the clock's jump at
// once would else cut the recording short of frames the program has already let pass.
void CatchUpRecording() {
    if (!ClockOpen || !Clock.Stepped() || !HeldBy) return;
    const uint64_t want = std::min(Clock.Count(), HeldUpTo.load());
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (HeldBy && HeldTaken < want && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A recording of count frames as they come in: the input's frame at the command first, then
// each next one the input carries, at its own time, as the recorder's disk takes its input.
// On a stepped clock (held) the input's frames of a clock jump come at once: the recording
// holds the input from the count at the command, so that its sender keeps in step and no frame
// it records is overwritten before it is taken.
void RecordFollowing(int count, int generation, uint64_t at, bool held) {
    uint64_t stamp = 0;
    std::string frame = LatestInput(&stamp);
    for (int i = 0; i < count && RecordGeneration == generation; ++i) {
        if (i == 0 && ClockOpen) {
            stamp = at - 1; // the frame of the count at the command, once it has come
        }
        if (i > 0 || ClockOpen) {
            using Clock = std::chrono::steady_clock;
            const auto giveUp = Clock::now() + std::chrono::seconds(2);
            uint64_t last = 0;
            while ((!In.LastStamp(&last) || last <= stamp) && Clock::now() < giveUp &&
                   RecordGeneration == generation)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (RecordGeneration != generation || last <= stamp) break;
            ++stamp;
            if (!In.Receive(stamp, frame.data())) frame = LatestInput(&stamp);
        }
        if (held) {
            std::lock_guard<std::mutex> h(HoldLock);
            if (HeldBy == generation) In.Took(stamp);
        }
        std::lock_guard<std::mutex> g(Lock);
        if (RecordGeneration != generation) break;
        RecordAtPosition(frame);
        if (held && HeldBy == generation) HeldTaken = stamp;
    }
    if (held) {
        std::lock_guard<std::mutex> h(HoldLock);
        if (HeldBy == generation) {
            In.Release();
            HeldBy = 0;
        }
    }
    char line[80];
    std::snprintf(line, sizeof line, "recorded %d frames from input frame %llu", count,
                  static_cast<unsigned long long>(stamp));
    Log(line);
}

void RecordFromInput(int count) {
    const int generation = ++RecordGeneration;
    if (count > 1 && In.IsOpen()) {
        const uint64_t at = ClockOpen ? Clock.Count() : 0;
        const bool held = ClockOpen && Clock.Stepped();
        if (held) {
            std::lock_guard<std::mutex> h(HoldLock);
            In.HoldFrom(at);
            HeldUpTo = at + uint64_t(count) - 1;
            HeldTaken = at - 1;
            HeldBy = generation;
        }
        std::thread(RecordFollowing, count, generation, at, held).detach();
        return;
    }
    // One frame: the next frame that reaches the input is the one recorded (a board starts
    // putting its frame out as it asks for the recording); an input that stays quiet for two
    // frames gives the last frame it carried (a cable that never carried one, nothing).
    uint64_t stamp = 0;
    std::string frame;
    if (In.IsOpen()) {
        uint64_t before = 0;
        const bool had = In.LastStamp(&before);
        for (int ms = 0; ms < 80 && !(In.LastStamp(&stamp) && (!had || stamp > before)); ++ms)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        frame = LatestInput(&stamp);
    }
    for (int i = 0; i < count; ++i)
        RecordAtPosition(frame);
}

// Acts on the packet's commands; false when one of them is not known (nothing acted on).
bool Act(const std::vector<unsigned char>& p, std::string* records) {
    const int n = (int(p.size()) - 1) / 4;
    for (int i = 0; i < n; ++i) {
        const int op = p[size_t(1 + 4 * i)];
        switch (op) {
        case 0x00:
        case 0x10:
        case 0x12:
        case 0x13:
        case 0x14:
        case 0x17:
        case 0x2C:
        case 0x30:
        case 0x50:
        case 0x52:
        case 0x57:
        case 0x58:
        case 0x5B:
        case 0x92:
            break;
        default:
            return false;
        }
    }
    std::lock_guard<std::mutex> g(Lock);
    for (int i = 0; i < n; ++i) {
        const int op = p[size_t(1 + 4 * i)];
        const int v = Value(&p[size_t(2 + 4 * i)]);
        switch (op) {
        case 0x00:
            *records += Record24(0x08, 2 * R.position->load());
            break;
        case 0x10:
            Playing = false;
            Speed = 0;
            ++RecordGeneration;
            break;
        case 0x12:
            ++RecordGeneration;
            *R.position = std::min(std::max(v / 2, 0), R.frames - 1);
            Exact = *R.position;
            Playing = false;
            SendOutput(*R.position, Input);
            break;
        case 0x13:
            RecordCount = 0;
            break;
        case 0x14:
            RecordCount = v / 2;
            RecordFromInput(RecordCount);
            break;
        case 0x17:
            Speed = v / 1000.0;
            Playing = true;
            Exact = *R.position;
            break;
        case 0x2C:
            Input = v == 0x20 ? 1 : v == 0xA0 ? 2 : Input;
            break;
        case 0x30:
            if (v == 0) Input = 0;
            break;
        case 0x50:
            Trigger = v;
            break;
        case 0x52:
            RecordLength = v / 2;
            break;
        case 0x57:
            LoopFirst = v / 2;
            break;
        case 0x5B:
            LoopLast = v / 2;
            break;
        case 0x58:
            LoopOn = v != 0;
            break;
        case 0x92: {
            const int to = *R.position + v / 2;
            *R.position = std::min(std::max(to, 0), R.frames - 1);
            Exact = *R.position;
            // Stepped, the output has the new frame before the recorder answers.
            SendOutput(*R.position, Input);
            break;
        }
        default:
            break;
        }
    }
    return true;
}

// The line at 9600 baud, 12 bits a byte (start, 8 data, parity, 2 stop bits): the request
// reached the recorder at once over the pseudo-terminal, but a real line would have taken its
// bytes' time to bring it, so the reply starts after that, and each of its bytes goes out at
// its own moment; deadlines, not sleeps, so a late wake-up does not add up over a reply.
// Stray bytes after a reply (a line fault) go out with its last byte: on a real line they
// follow it without a pause, but paced here, one wake-up late left the program a gap longer
// than the quiet it waits for after a reply, and the rest of them came in as the next reply.
void SendAtLineSpeed(size_t requestBytes, const std::string& reply, const std::string& stray) {
    using Clock = std::chrono::steady_clock;
    static Clock::time_point lineFree = Clock::now();
    const auto byte = std::chrono::nanoseconds(1250000); // 12 / 9600 s
    Clock::time_point at = std::max(Clock::now(), lineFree) + byte * int(requestBytes);
    for (size_t i = 0; i < reply.size(); ++i) {
        std::this_thread::sleep_until(at);
        const bool last = i + 1 == reply.size();
        if (!Line.Send(last ? reply.substr(i) + stray : reply.substr(i, 1))) return;
        at += byte;
    }
    lineFree = at + byte * int(stray.size());
}

void Serve() {
    for (;;) {
        unsigned char first;
        const int r = Line.ReadByte(&first, 200);
        if (r < 0) {
            std::string why;
            if (!Line.Reconnect(&why)) return;
            continue;
        }
        if (r == 0) continue;
        std::vector<unsigned char> p(1, first);
        bool whole = true;
        while (p.size() < first) {
            unsigned char c;
            if (Line.ReadByte(&c, 200) != 1) {
                whole = false;
                break;
            }
            p.push_back(c);
        }
        const std::string bytes(p.begin(), p.end());
        Line.TraceReceived(bytes);
        Log("< " + Hex(bytes));
        if (!LineRight()) {
            Log("line settings refused");
            continue;
        }
        const std::string fault = DueFault();
        if (fault == "drop") {
            Log("drop");
            std::string why;
            Line.Reconnect(&why);
            continue;
        }
        CatchUpRecording();
        std::string records;
        const bool shaped = whole && first >= 1 && (first - 1) % 4 == 0;
        if (!shaped || fault == "refuse" || !Act(p, &records)) records.clear();
        if (fault == "silence") {
            Log("silence");
            continue;
        }
        // The length byte counts the whole reply, the carriage return (when there is one)
        // included.
        const bool cr = fault != "no-cr";
        std::string reply(1, char(records.size() + (cr ? 2 : 1)));
        reply += records;
        if (cr) reply += '\r';
        if (fault == "short") reply.resize(std::max<size_t>(1, reply.size() / 2));
        const std::string stray =
            fault == "long" ? std::string("\x08\x01\x02\x03\x04\x05\x06", 7) : "";
        Log("> " + Hex(reply + stray));
        SendAtLineSpeed(p.size(), reply, stray);
    }
}

// The output cable: the frame at the position at each count of the frame clock the disk is
// locked to (else 25 frames a second); play moves the position a frame a count.
void Transport() {
    uint64_t count = ClockOpen ? Clock.Count() : 0;
    for (;;) {
        uint64_t moves = 1;
        if (ClockOpen) {
            const uint64_t now = Clock.WaitAbove(count, 0.5);
            if (now <= count) continue;
            moves = now - count;
            count = now;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
        int at = 0, input = 0;
        for (uint64_t m = 0; m < moves; ++m) {
            std::lock_guard<std::mutex> g(Lock);
            if (Playing && Speed != 0) {
                Exact += Speed;
                if (LoopOn && LoopLast >= LoopFirst) {
                    const double span = LoopLast - LoopFirst + 1;
                    while (Exact > LoopLast + 0.999)
                        Exact -= span;
                    while (Exact < LoopFirst)
                        Exact += span;
                }
                Exact = std::min(std::max(Exact, 0.0), double(R.frames - 1));
                *R.position = int(std::floor(Exact));
            }
            at = *R.position;
            input = Input;
        }
        SendOutput(at, input);
    }
}

} // namespace

bool StartPacket(const Recorder& r, const std::string& link) {
    R = r;
    std::string why;
    if (!Line.Open(link, "", &why)) {
        std::fprintf(stderr, "sim-recorder: %s\n", why.c_str());
        return false;
    }
    if (!R.videoOut.empty() && !Out.Open(R.videoOut, R.width, R.height, &why))
        std::fprintf(stderr, "sim-recorder: video cable %s\n", why.c_str());
    if (!R.videoIn.empty() && !In.Open(R.videoIn, R.width, R.height, &why))
        std::fprintf(stderr, "sim-recorder: video cable %s\n", why.c_str());
    if (!R.clock.empty()) {
        ClockOpen = Clock.Open(R.clock, &why);
        if (!ClockOpen) std::fprintf(stderr, "sim-recorder: frame clock %s\n", why.c_str());
    }
    std::thread(Serve).detach();
    std::thread(Transport).detach();
    return true;
}

std::string Control(const std::string& line) {
    const size_t sp = line.find(' ');
    const std::string word = line.substr(0, sp);
    const int n = sp == std::string::npos ? 0 : std::atoi(line.c_str() + sp + 1);
    if (word == "state") {
        std::lock_guard<std::mutex> g(Lock);
        char b[200];
        std::snprintf(b, sizeof b, "ok %d %d %g %d %d %d %d %d",
                      R.position ? R.position->load() : 0, Playing ? 1 : 0, Speed, LoopOn ? 1 : 0,
                      LoopFirst, LoopLast, Input, Recorded);
        return b;
    }
    if (word == "line-silence" || word == "line-no-cr" || word == "line-long" ||
        word == "line-drop" || word == "line-short" || word == "line-refuse") {
        std::lock_guard<std::mutex> g(FaultLock);
        Fault = word.substr(5);
        FaultAt = n;
        return "ok";
    }
    if (word == "clear") {
        std::lock_guard<std::mutex> g(FaultLock);
        Fault.clear();
        FaultAt = -1;
    }
    return "";
}

} // namespace deckside
