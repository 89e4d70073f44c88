// A simulated serial deck on a pseudo-terminal (sim/deck.h): answers the deck protocol only
// while the line is set to 38400 baud, 8 data bits, odd parity and one stop bit (a deck on a
// wrongly set line stays silent), pacing its replies at the line's byte time (11 bits a byte)
// while it follows a real-time clock.
//
//   sim-deck --link PATH [--trace FILE] [--standard pal|ntsc] [--start FRAMES]
//            [--length FRAMES] [--at FRAMES] [--timing FILE]
//            [--clock FILE] [--video-out FILE] [--video-in FILE] [--tape FILE]
//            [--audio-in CABLE] [--audio-out CABLE]
//
// --clock names the frame clock file the deck follows (platform/frameclock.h; without it the
// deck keeps a real-time clock of its own). On a real-time clock the deck is locked to it as to
// house sync: play takes up on a tick, and the head's frame changes at the ticks. On a stepped
// clock the transport moves one frame a count, so a test's edits and captures land on the same
// frames however loaded the machine is. --video-out is
// the cable the deck's output goes on (the tape frame at the head at every frame of the clock, its
// input in EE, black without a cassette), --video-in the cable it records from during an edit.
// --tape is a file of UYVY frames of the standard's size from the tape's first frame; past its end,
// and without it, the tape is generated (sim/tapecode.h: each frame's timecode as a pixel code) and
// what is recorded there is kept in memory; the tape file's audio tracks are kept beside it in
// FILE.sound (read at the start, written at the end). --audio-in is the cable the deck's audio
// input hears (sim/deckaudio.h: "alsa:PCM" or "file:PATH[,CHANNELS]"), recorded onto the tracks an
// insert or assemble edit arms (A1, A2) while it records the picture, each sample at the head's
// frame when it arrives; --audio-out the cable its audio output plays into, the tracks at the
// head while the tape plays at play speed, silence otherwise. Both only on a real-time clock.
//
// --start is the timecode count of the tape's first frame, --at cues the deck there (still)
// before the first command. The control socket PATH.ctl takes one request a line and answers
// "ok" (or "error ..."):
//   eject | load | local 0|1 | inhibit 0|1 | cue FRAMES | position
//   frame FRAMES CODE   (the tape's frame at FRAMES becomes a generated one naming CODE)
//   nak N | stray N | silence N | short N | malformed N   (the next N replies)
//   refuse N   (the next N commands refused, sense requests still answered)
//   drop MS   (the line gone for MS milliseconds, then back at the same link; answered at once)
//   stall N   (the output cable carries no frame for the next N counts of the clock)
//   audio off|on   (the audio cables carry nothing, both ways, until turned on again)
//   sound          ("ok PAIRS": the pairs the tracks have recorded so far)
//   tracks FRAMES N PATH   (the tracks' sound of N frames from the count FRAMES into PATH, raw
//                  16-bit little-endian stereo, A1 left)
// "position" answers "ok FRAMES FIELD SPEED". --timing writes which frame a time reply names
// (the frame at the head when the request has arrived). "ready" on standard output once the
// link is in place; the deck ends on SIGTERM or SIGINT, removing its link and socket.
#include "clip/timecode.h"
#include "platform/frameclock.h"
#include "platform/videocable.h"
#include "sim/deck.h"
#include "sim/deckaudio.h"
#include "sim/probeline.h"
#include "sim/tapecode.h"
#include "video/vtrcapture.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

double Now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

constexpr double ByteSeconds = 11.0 / 38400.0;

// A pseudo-terminal keeps what the program set except the parity switch and the character size,
// which Linux forces to none and 8 bits (a pseudo-terminal has no bits on a wire); the odd-parity
// choice survives beside them, and is what tells a line set for the deck.
bool LineRight(const sim::ProbeLine& line) {
    const termios t = line.Settings();
    return cfgetospeed(&t) == B38400 && cfgetispeed(&t) == B38400 && (t.c_cflag & CSIZE) == CS8 &&
           (t.c_cflag & PARODD) && !(t.c_cflag & CSTOPB) && !(t.c_lflag & (ICANON | ECHO)) &&
           !(t.c_oflag & OPOST);
}

struct Options {
    std::string link, trace, timing, clock, videoOut, videoIn, tape, audioIn, audioOut;
    bool pal = true;
    int start = 0, length = 90000, at = -1;
};

// The tape's frames by their index from the tape's first frame: the tape file's while it
// lasts, then what was recorded, else generated.
class Tape {
public:
    Tape(int start, int width, int height) : start_(start), width_(width), height_(height) {}
    ~Tape() {
        if (map_) munmap(map_, mapped_);
    }
    bool Open(const std::string& path) {
        const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
        struct stat st;
        if (fd < 0 || fstat(fd, &st) != 0 || st.st_size < off_t(Bytes())) {
            if (fd >= 0) close(fd);
            return false;
        }
        mapped_ = size_t(st.st_size);
        void* m = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        if (m == MAP_FAILED) return false;
        map_ = static_cast<unsigned char*>(m);
        fileFrames_ = long(mapped_ / Bytes());
        return true;
    }
    size_t Bytes() const { return size_t(width_) * size_t(height_) * 2; }
    // Frames are read by the video thread and written by it (recording) and by the control
    // socket's requests.
    void Get(long index, unsigned char* uyvy) const {
        std::lock_guard<std::mutex> hold(lock_);
        std::memcpy(uyvy, Frame(index), Bytes());
    }
    // Sends the frame at index on the cable straight from where the tape keeps it: a head that
    // plays sends a frame a count, and a copy of each on the way was as much work as the send.
    // The frame goes with its timecode's label, as a deck's output carries it.
    void SendTo(long index, platform::VideoCable& cable, uint64_t count, int label) const {
        std::lock_guard<std::mutex> hold(lock_);
        cable.Send(count, Frame(index), label);
    }
    void Put(long index, const unsigned char* uyvy) {
        std::lock_guard<std::mutex> hold(lock_);
        if (index < 0) return;
        if (index < fileFrames_) {
            std::memcpy(map_ + size_t(index) * Bytes(), uyvy, Bytes());
            return;
        }
        // A recording repeats its pictures (a held frame, the black after a clip, the blank runs
        // of coded data): a frame equal to the one recorded last shares its bytes.
        if (!last_ || std::memcmp(last_->data(), uyvy, Bytes()) != 0)
            last_ = std::make_shared<const std::vector<unsigned char>>(uyvy, uyvy + Bytes());
        recorded_[index] = last_;
    }

private:
    // The frame's bytes, under lock_.
    const unsigned char* Frame(long index) const {
        if (index >= 0 && index < fileFrames_) return map_ + size_t(index) * Bytes();
        const auto r = recorded_.find(index);
        if (r != recorded_.end()) return r->second->data();
        // A still head sends the same generated frame at every count: it is made once.
        if (generatedAt_ != index || generated_.size() != Bytes()) {
            generated_.resize(Bytes());
            sim::TapeGenerate(int(start_ + index), width_, height_, generated_.data());
            generatedAt_ = index;
        }
        return generated_.data();
    }

    int start_, width_, height_;
    unsigned char* map_ = nullptr;
    size_t mapped_ = 0;
    long fileFrames_ = 0;
    std::map<long, std::shared_ptr<const std::vector<unsigned char>>> recorded_;
    std::shared_ptr<const std::vector<unsigned char>> last_;
    mutable std::vector<unsigned char> generated_;
    mutable long generatedAt_ = -1;
    mutable std::mutex lock_;
};

// The label of the tape's timecode at a count, as the output carries it with the frame.
int Label(int count, bool pal) {
    int h, m, s, f;
    TCFramesToInts(count, &h, &m, &s, &f, pal ? FCM_25 : FCM_30_DROP);
    return VtrTimeCodeLabel(h, m, s, f);
}

// A UYVY frame of black: what the output carries without a picture.
void Black(std::vector<unsigned char>& frame) {
    for (size_t i = 0; i < frame.size(); i += 2) {
        frame[i] = 128;
        frame[i + 1] = 16;
    }
}

// When a dropped line comes back (0: it is not dropped).
double LineBackAt = 0;

// Counts of the clock for which the output cable is left without a frame, as a cable that stalls.
std::atomic<long> outputStall{0};

// The audio cables carry nothing while this is set (a test's "audio off").
std::atomic<bool> audioCablesOff{false};
// The pairs the tracks hold, for the "sound" request.
std::atomic<long> soundRecorded{0};

// How long a frame of a stepped clock waits for the board to take the one it would overwrite.
constexpr double kStepWaitSeconds = 1.0;
// In real time: the ticks a late video thread records on waking (the cable keeps eight frames),
// and how long it waits for the frame of a sender that kept up until the tick before.
constexpr int kRecordCatchUp = 6;
constexpr double kRecordWaitSeconds = 0.3;

// Whether the output sends at this count (false while a stall lasts).
bool OutputSends() {
    long left = outputStall.load();
    while (left > 0 && !outputStall.compare_exchange_weak(left, left - 1)) {
    }
    return left <= 0;
}

struct Control {
    std::vector<int> clients;
    std::vector<std::string> pending;
};

// The tracks, for the "tracks" request (set once they exist).
sim::DeckAudioTracks* soundTracks = nullptr;

std::string Request(const std::string& line, sim::DeckMachine& deck, sim::ProbeLine& probe,
                    Tape& tape, const Options& o, double now) {
    char word[32] = "";
    long n = 0, m = 0;
    const int got = std::sscanf(line.c_str(), "%31s %ld %ld", word, &n, &m);
    if (got < 1) return "error empty";
    const std::string w = word;
    deck.Advance(now);
    if (w == "eject")
        deck.SetCassette(false);
    else if (w == "load")
        deck.SetCassette(true);
    else if (w == "local")
        deck.SetLocal(n != 0);
    else if (w == "inhibit")
        deck.SetRecordInhibit(n != 0);
    else if (w == "cue")
        deck.CueNow(int(n));
    else if (w == "frame") {
        if (got < 3 || n < o.start) return "error frame wants a count on the tape and a code";
        std::vector<unsigned char> f(tape.Bytes());
        sim::TapeGenerate(int(m), sim::TapeFrameWidth, sim::TapeFrameHeight(o.pal), f.data());
        tape.Put(n - o.start, f.data());
    } else if (w == "position") {
        char text[96];
        std::snprintf(text, sizeof text, "ok %d %d %g %.4f", deck.Position(), deck.Field(),
                      deck.Speed(), deck.Exact());
        return text;
    } else if (w == "stall")
        outputStall = n > 0 ? n : 0;
    else if (w == "audio") {
        char state[8] = "";
        if (std::sscanf(line.c_str(), "%*s %7s", state) != 1 ||
            (std::strcmp(state, "off") != 0 && std::strcmp(state, "on") != 0))
            return "error audio wants off or on";
        audioCablesOff = std::strcmp(state, "off") == 0;
    } else if (w == "sound")
        return "ok " + std::to_string(soundRecorded.load());
    else if (w == "tracks") {
        char path[512] = "";
        if (got < 3 || m <= 0 || m > 9000 ||
            std::sscanf(line.c_str(), "%*s %*d %*d %511s", path) != 1)
            return "error tracks wants a count, a number of frames and a file";
        const int64_t from = sim::DeckAudioPair(double(n - o.start), o.pal);
        const int64_t pairs = sim::DeckAudioPair(double(n - o.start + m), o.pal) - from;
        std::vector<int16_t> sound(size_t(pairs) * 2, 0);
        if (soundTracks) soundTracks->Get(from, sound.data(), pairs);
        FILE* f = std::fopen(path, "wb");
        if (!f) return "error cannot write " + std::string(path);
        std::fwrite(sound.data(), 2, sound.size(), f);
        std::fclose(f);
    } else if (w == "nak")
        deck.InjectFault(sim::DeckMachine::NAK, int(n));
    else if (w == "refuse")
        deck.InjectFault(sim::DeckMachine::REFUSE, int(n));
    else if (w == "stray")
        deck.InjectFault(sim::DeckMachine::STRAY, int(n));
    else if (w == "silence")
        deck.InjectFault(sim::DeckMachine::SILENCE, int(n));
    else if (w == "short")
        deck.InjectFault(sim::DeckMachine::SHORT, int(n));
    else if (w == "malformed")
        deck.InjectFault(sim::DeckMachine::MALFORMED, int(n));
    else if (w == "drop") {
        // Answered at once: the deck goes on (its clock, its control socket) while the line is
        // gone, and the main loop brings the line back when the time is up.
        probe.Hangup();
        LineBackAt = Now() + double(n > 0 ? n : 100) / 1000;
    } else
        return "error unknown request " + w;
    (void)o;
    return "ok";
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--link")
            o.link = next();
        else if (a == "--trace")
            o.trace = next();
        else if (a == "--timing")
            o.timing = next();
        else if (a == "--standard")
            o.pal = next() != "ntsc";
        else if (a == "--start")
            o.start = std::atoi(next().c_str());
        else if (a == "--length")
            o.length = std::atoi(next().c_str());
        else if (a == "--clock")
            o.clock = next();
        else if (a == "--video-out")
            o.videoOut = next();
        else if (a == "--video-in")
            o.videoIn = next();
        else if (a == "--tape")
            o.tape = next();
        else if (a == "--at")
            o.at = std::atoi(next().c_str());
        else if (a == "--audio-in")
            o.audioIn = next();
        else if (a == "--audio-out")
            o.audioOut = next();
        else {
            std::fprintf(stderr, "sim-deck: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    sim::ProbeLine line;
    const std::string controlPath = o.link + ".ctl";
    const int listener = o.link.empty() ? -1 : sim::ListenControl(controlPath);
    if (!o.link.empty() && listener < 0) {
        std::fprintf(stderr, "sim-deck: cannot listen on %s\n", controlPath.c_str());
        return 1;
    }
    if (!o.timing.empty())
        if (FILE* t = std::fopen(o.timing.c_str(), "w")) {
            // Which frame a time reply names: the one at the head when the request has
            // arrived whole. Nothing is recorded yet, so no record delay is known.
            std::fprintf(t, "time-reply-frame 0\n");
            // The output cable's frame at clock count n is the tape frame at the head at n; an
            // input frame stamped n is recorded at the head's frame at n.
            std::fprintf(t, "output-frame 0\nrecord-frame 0\n");
            std::fclose(t);
        }
    sim::DeckMachine deck(o.pal, o.start, o.length);
    if (o.at >= 0) deck.CueNow(o.at);
    std::mutex deckLock; // the line's loop and the video thread share the machine

    // The video side: at every frame of the clock the head's frame goes out, and during an edit
    // the input is recorded at the head.
    platform::FrameClock clock;
    std::string why;
    if (!o.clock.empty() && !clock.Open(o.clock, &why)) {
        std::fprintf(stderr, "sim-deck: frame clock %s\n", why.c_str());
        return 1;
    }
    if (o.clock.empty()) clock.SetRate(o.pal ? 25.0 : 30000.0 / 1001.0);
    const int width = sim::TapeFrameWidth, height = sim::TapeFrameHeight(o.pal);
    Tape tape(o.start, width, height);
    if (!o.tape.empty() && !tape.Open(o.tape)) {
        std::fprintf(stderr, "sim-deck: %s is no tape of %dx%d UYVY frames\n", o.tape.c_str(),
                     width, height);
        return 1;
    }
    platform::VideoCable output, input;
    if ((!o.videoOut.empty() && !output.Open(o.videoOut, width, height, &why)) ||
        (!o.videoIn.empty() && !input.Open(o.videoIn, width, height, &why))) {
        std::fprintf(stderr, "sim-deck: video cable %s\n", why.c_str());
        return 1;
    }
    // The count is taken before the deck says it is ready (only once the clock and the cables
    // are open), so a frame the clock moves to while the video thread is starting is sent.
    const uint64_t firstCount = clock.Count();
    // A deck on a real-time clock is locked to it as to house sync.
    if (clock.SecondsAt(firstCount) >= 0) deck.LockTo(clock.SecondsAt(firstCount), clock.Rate());
    std::unique_ptr<sim::DeckAudioIn> audioIn;
    std::unique_ptr<sim::DeckAudioOut> audioOut;
    if ((!o.audioIn.empty() && !(audioIn = sim::OpenDeckAudioIn(o.audioIn, &why))) ||
        (!o.audioOut.empty() && !(audioOut = sim::OpenDeckAudioOut(o.audioOut, &why)))) {
        std::fprintf(stderr, "sim-deck: audio cable %s\n", why.c_str());
        return 1;
    }
    if (const int status = line.Start("sim-deck", o.link, o.trace)) return status;
    std::atomic<bool> videoEnds{false};
    std::thread video;
    std::vector<unsigned char> black(tape.Bytes()), steppedIn(tape.Bytes());
    Black(black);
    // On a stepped clock the transport follows the count (its time is the count over the rate),
    // and every count is dealt with in turn, by whichever thread comes first: the video thread
    // when the count moves, the line and the control socket before they act on a request. What
    // the head sends at a count is the tape at its frame then; while it records, the latest input
    // frame is put at the head's frame before each request and before the head moves on, so the
    // frame the program sent during a count is the one left there, however late a thread wakes.
    uint64_t steppedDone = firstCount;
    bool wasStepped = clock.Stepped();
    const double rate = o.pal ? 25.0 : 30000.0 / 1001.0; // one count, one frame of the tape
    auto steppedTime = [&](uint64_t c) { return double(c) / rate; };
    auto record = [&](uint64_t c) {
        uint64_t stamp = 0;
        if (deck.Recording() && input.IsOpen() &&
            input.ReceiveAtOrBefore(c, steppedIn.data(), &stamp))
            tape.Put(deck.Position() - o.start, steppedIn.data());
    };
    // Under deckLock: the counts up to c on a stepped clock; the deck's time (the count's time
    // on a stepped clock, the monotonic time else).
    auto catchUp = [&](uint64_t c) -> double {
        const bool stepped = clock.Stepped();
        if (stepped != wasStepped) {
            // A clock changing mode starts the transport's time again from where it is.
            wasStepped = stepped;
            steppedDone = c;
            deck.Rebase(stepped ? steppedTime(c) : Now());
            if (stepped)
                deck.LockTo(0, rate);
            else
                deck.LockTo(clock.SecondsAt(c), rate);
        }
        if (!stepped) {
            // In real time the transport stays locked to the clock's ticks as they are now, as a
            // deck on house sync follows the reference: a clock whose rate changed after the
            // deck started ticks at other moments, and play taken up on the old ones would
            // change frame part of a frame after each tick, a time reply just after a tick then
            // naming a frame the deck does not record there.
            deck.LockTo(clock.SecondsAt(c), clock.Rate());
            return Now();
        }
        for (uint64_t k = steppedDone + 1; k <= c; ++k) {
            record(k - 1);
            deck.Advance(steppedTime(k));
            if (!output.IsOpen()) continue;
            uint64_t stamp = 0;
            // What goes out: the input or black in EE and without a cassette, else the tape at
            // the head, sent from where it is kept.
            const unsigned char* picture = nullptr;
            if (deck.Ee() || !deck.CassetteIn())
                picture = deck.Ee() && input.IsOpen() &&
                                  input.ReceiveAtOrBefore(k, steppedIn.data(), &stamp)
                              ? steppedIn.data()
                              : black.data();
            // The frames of a clock jump come at once: each waits for the receiver to take the
            // one it would overwrite, so a board that deals with every count misses none.
            // One that stays behind for longer than kStepWaitSeconds loses it, as in real time.
            if (OutputSends()) {
                (void)output.WaitForReceiver(k, kStepWaitSeconds);
                if (picture)
                    output.Send(k, picture);
                else
                    tape.SendTo(deck.Position() - o.start, output, k,
                                Label(deck.Position(), o.pal));
            }
        }
        if (c > steppedDone) steppedDone = c;
        return steppedTime(steppedDone);
    };
    // In real time, under deckLock: tick k's recording (the input stamped k - 1 at the head's
    // frame then), once, for the ticks after the last recorded up to c; a tick whose input has
    // not come yet stops it when mustHave is set (it is left to the video thread, which waits).
    uint64_t recordedTo = firstCount;
    const double recordNudge = 0.01 / (clock.Rate() > 0 ? clock.Rate() : rate);
    std::vector<unsigned char> recordIn(tape.Bytes());
    auto recordTicks = [&](uint64_t c, bool mustHave) {
        if (c > recordedTo + uint64_t(kRecordCatchUp)) recordedTo = c - uint64_t(kRecordCatchUp);
        for (uint64_t k = recordedTo + 1; k <= c; ++k) {
            const double before = k > 0 ? clock.SecondsAt(k - 1) : -1;
            if (before >= 0 && input.IsOpen()) {
                const int recordAt = deck.PositionAt(before + recordNudge);
                if (deck.RecordingAt(recordAt)) {
                    uint64_t lastIn = 0, stamp = 0;
                    if (mustHave && (!input.LastStamp(&lastIn) || lastIn + 1 < k)) return;
                    if (input.ReceiveAtOrBefore(k - 1, recordIn.data(), &stamp))
                        tape.Put(recordAt - o.start, recordIn.data());
                }
            }
            recordedTo = k;
        }
    };
    // Before a request: the counts up to now, and what the head records until then (in real
    // time the ticks whose input has come: an edit ended at once after its last frame still
    // records it).
    auto beforeRequest = [&]() -> double {
        const uint64_t c = clock.Count();
        const double t = catchUp(c);
        if (clock.Stepped()) {
            record(c);
            recordedTo = c;
        } else
            recordTicks(c, true);
        return t;
    };
    if (wasStepped) {
        deck.LockTo(0, rate);
        deck.Rebase(steppedTime(firstCount));
    }
    if (output.IsOpen() || input.IsOpen())
        video = std::thread([&] {
            std::vector<unsigned char> frame(tape.Bytes()), in(tape.Bytes());
            uint64_t last = firstCount;
            while (!videoEnds && !sim::Stopping()) {
                const uint64_t c = clock.WaitAbove(last, 0.2);
                if (c <= last) continue;
                last = c;
                if (clock.Stepped()) {
                    std::lock_guard<std::mutex> hold(deckLock);
                    catchUp(c);
                    recordedTo = c; // a stepped clock records as it steps
                    continue;
                }
                int at = 0;
                bool ee, cassette;
                // In real time the head is placed at the tick itself, not at the moment this
                // thread wakes for it, so a loaded machine sends the same frames; the input is
                // recorded a tick late, from the frame stamped at the tick before, at the head's
                // frame of that tick. Every tick is recorded, however late this thread wakes (a
                // tick passed over would leave its tape frame as it was), as long as the cable
                // still holds its frame.
                const double tick = clock.SecondsAt(c);
                const double nudge = 0.01 / clock.Rate();
                {
                    std::lock_guard<std::mutex> hold(deckLock);
                    catchUp(c);
                    deck.Advance(Now());
                    at = tick >= 0 ? deck.PositionAt(tick + nudge) : deck.Position();
                    ee = deck.Ee();
                    cassette = deck.CassetteIn();
                }
                // A sender that kept up until the tick before is waited for a while: a board
                // sends every tick's frame on time, and a frame that is late here only because
                // the machine is loaded is recorded rather than the one before it (a frame
                // doubled, then one lost). One that has stopped is not waited on.
                uint64_t lastIn = 0;
                if (tick >= 0 && input.IsOpen() && input.LastStamp(&lastIn) && lastIn + 1 < c &&
                    lastIn + 2 >= c)
                    (void)input.WaitForStamp(c - 1, kRecordWaitSeconds);
                if (tick >= 0) {
                    std::lock_guard<std::mutex> hold(deckLock);
                    recordTicks(c, false);
                }
                uint64_t stamp = 0;
                const bool fed = input.IsOpen() && input.ReceiveAtOrBefore(c, in.data(), &stamp);
                if (!output.IsOpen()) continue;
                if (ee || !cassette) {
                    if (ee && fed)
                        frame = in;
                    else
                        Black(frame);
                } else {
                    tape.Get(at - o.start, frame.data());
                }
                // A tape frame goes with its timecode; the input (EE) and black with none.
                if (OutputSends())
                    output.Send(c, frame.data(), ee || !cassette ? -1 : Label(at, o.pal));
            }
        });
    // The sound: what the input brings is put on the armed tracks at the head's place as it
    // arrives while the edit records; what the output takes is the tracks at the head's place
    // when it will be heard, while the tape plays. Pieces run on without a gap within 20 ms of
    // the head (a thread that wakes late does not move the sound), and a stream that strays
    // further is put back at the head.
    sim::DeckAudioTracks tracks;
    soundTracks = &tracks;
    // A tape file keeps its tracks beside it, in PATH.sound.
    const std::string soundFile = o.tape.empty() ? "" : o.tape + ".sound";
    if (!soundFile.empty() && !tracks.Load(soundFile))
        std::fprintf(stderr, "sim-deck: cannot read the tracks in %s\n", soundFile.c_str());
    std::atomic<bool> audioEnds{false};
    std::thread soundIn, soundOut;
    constexpr int64_t kSlack = sim::kDeckAudioRate / 50;
    // The tape's count whose sound a pair of the tracks is.
    auto frameOf = [&](int64_t pair) {
        return o.start + int(std::floor(double(pair) * rate / sim::kDeckAudioRate + 1e-9));
    };
    if (audioIn)
        soundIn = std::thread([&] {
            // Pieces of 20 ms at most: no piece spans more than two frames.
            std::vector<int16_t> piece(size_t(sim::kDeckAudioRate / 50) * 2);
            sim::DeckAudioLock placed(kSlack);
            while (!audioEnds && !sim::Stopping()) {
                double arrived = 0;
                const int n = audioIn->Read(piece.data(), int(piece.size() / 2), &arrived);
                if (n <= 0) continue;
                if (audioCablesOff) {
                    placed.Break();
                    continue;
                }
                double head;
                int armed;
                bool stepped;
                bool records[3];
                int64_t at;
                int firstFrame;
                {
                    std::lock_guard<std::mutex> hold(deckLock);
                    stepped = clock.Stepped();
                    head = deck.ExactAt(arrived);
                    armed = deck.AudioTracksArmed();
                    at = placed.Place(sim::DeckAudioPair(head - o.start, o.pal), n);
                    // The frames the piece spans (two at most).
                    firstFrame = frameOf(at);
                    for (int k = 0; k < 3; ++k)
                        records[k] = deck.RecordingAt(firstFrame + k);
                }
                if (stepped || !armed || !(records[0] || records[1] || records[2])) {
                    placed.Break();
                    continue;
                }
                for (int i = 0; i < n;) {
                    // A run of pairs of one frame, recorded when its frame is.
                    const int frame = frameOf(at + i);
                    int j = i + 1;
                    while (j < n && sim::DeckAudioPair(frame - o.start + 1, o.pal) > at + j)
                        ++j;
                    const int k = std::clamp(frame - firstFrame, 0, 2);
                    if (records[k]) tracks.Put(at + i, piece.data() + 2 * i, j - i, armed);
                    i = j;
                }
                soundRecorded = long(tracks.Recorded());
            }
        });
    if (audioOut)
        soundOut = std::thread([&] {
            std::vector<int16_t> piece;
            sim::DeckAudioLock placed(kSlack);
            while (!audioEnds && !sim::Stopping()) {
                double heard = 0;
                const int n = audioOut->Room(&heard);
                if (n <= 0) continue;
                piece.assign(size_t(n) * 2, 0);
                bool plays;
                int64_t at = 0;
                {
                    std::lock_guard<std::mutex> hold(deckLock);
                    plays = !clock.Stepped() && deck.PlayingAtSpeed();
                    if (plays)
                        at = placed.Place(sim::DeckAudioPair(deck.ExactAt(heard) - o.start, o.pal),
                                          n);
                }
                if (plays)
                    tracks.Get(at, piece.data(), n);
                else
                    placed.Break();
                audioOut->Write(piece.data(), n, audioCablesOff);
            }
        });
    Control control;
    std::string block;
    double blockStarted = 0;
    while (!sim::Stopping()) {
        // The control socket: new clients and their requests.
        std::vector<pollfd> fds;
        fds.push_back({listener, POLLIN, 0});
        for (int c : control.clients)
            fds.push_back({c, POLLIN, 0});
        if (LineBackAt > 0 && Now() >= LineBackAt) {
            LineBackAt = 0;
            std::string why;
            if (!line.Reconnect(&why))
                std::fprintf(stderr, "sim-deck: the line does not come back: %s\n", why.c_str());
        }
        // While the line is gone nothing paces the loop but this wait.
        if (poll(fds.data(), fds.size(), LineBackAt > 0 ? 5 : 0) > 0) {
            if (fds[0].revents & POLLIN) {
                const int c = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (c >= 0) {
                    control.clients.push_back(c);
                    control.pending.emplace_back();
                }
            }
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
                char buf[256];
                const long n = read(fds[i].fd, buf, sizeof buf);
                if (n <= 0) {
                    close(fds[i].fd);
                    control.clients[i - 1] = -1;
                    continue;
                }
                std::string& p = control.pending[i - 1];
                p.append(buf, size_t(n));
                for (size_t nl; (nl = p.find('\n')) != std::string::npos;) {
                    std::unique_lock<std::mutex> hold(deckLock);
                    const double at = beforeRequest();
                    const std::string answer =
                        Request(p.substr(0, nl), deck, line, tape, o, at) + "\n";
                    hold.unlock();
                    p.erase(0, nl + 1);
                    if (write(fds[i].fd, answer.data(), answer.size()) < 0) break;
                }
            }
            for (size_t i = control.clients.size(); i-- > 0;)
                if (control.clients[i] < 0) {
                    control.clients.erase(control.clients.begin() + long(i));
                    control.pending.erase(control.pending.begin() + long(i));
                }
        }
        unsigned char c;
        const int r = line.ReadByte(&c, 5);
        if (r < 0) continue; // the line is gone for now (dropped): wait for it to come back
        const double now = Now();
        if (r == 0) {
            // A block that stops half-way is forgotten, as a deck's receive time-out does.
            if (!block.empty() && now - blockStarted > 0.05) {
                line.TraceReceived(block);
                block.clear();
            }
            continue;
        }
        if (block.empty()) blockStarted = now;
        block.push_back(char(c));
        const size_t want = 3 + (uint8_t(block[0]) & 0x0f);
        if (block.size() < want) continue;
        line.TraceReceived(block);
        if (!LineRight(line)) {
            block.clear();
            continue;
        }
        std::unique_lock<std::mutex> hold(deckLock);
        const std::string reply = deck.Handle(block, beforeRequest());
        hold.unlock();
        block.clear();
        // On a stepped clock the deck's time is the clock's count, which only the program moves:
        // a reply takes a fraction of a frame on the line, no count at all, and goes at once.
        if (!reply.empty()) line.SendPaced(reply, clock.Stepped() ? 0 : ByteSeconds);
    }
    videoEnds = true;
    audioEnds = true;
    soundTracks = nullptr;
    if (video.joinable()) video.join();
    if (soundIn.joinable()) soundIn.join();
    if (soundOut.joinable()) soundOut.join();
    if (!soundFile.empty() && tracks.Recorded() > 0 && !tracks.Save(soundFile))
        std::fprintf(stderr, "sim-deck: cannot keep the tracks in %s\n", soundFile.c_str());
    for (int c : control.clients)
        close(c);
    if (listener >= 0) close(listener);
    unlink(controlPath.c_str());
    return 0;
}
