// sim-recorder's transport (see ddrdeck.h).
#include "sim/ddrdeck.h"

#include "platform/frameclock.h"
#include "platform/videocable.h"
#include "sim/probeline.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

namespace ddrdeck {

namespace {

// Both ends are inclusive, and speed is in frames per clock frame, negative for reverse.
// DefineSegment lets in only ranges inside the store with first no greater than last.
struct SegmentRange {
    int first, last;
    double speed;
};

// Guards the transport state and the armed faults. It is not recursive, so code that holds it must
// not call another function that takes it.
std::mutex lock;
Setup setup;
double position = 0; // fractional while shuttling
double speed = 0;
// The initial last of -1 lies below first, which Tick reads as no loop defined, so LoopOn before
// any Loop changes nothing.
int loopFirst = 0, loopLast = -1;
bool loopOn = false;
std::map<int, SegmentRange> segments;
bool segmentsOn = false;
int segment = 0;        // the segment chosen
bool inSegment = false; // playing the chosen segment
int recordLeft = 0, recorded = 0;
// Position alone cannot tell this: it is the last frame both before and after that frame is
// recorded.
bool atEnd = false; // the disk's last frame recorded and the recorder not moved since
int input = 0, reference = 0;

std::string fault, said;
int faultAt = 0, commandsSince = 0;

platform::FrameClock clock;
platform::VideoCable out, in;

// Frame n of the store or the frame directory: false when there is none.
bool ReadFrame(int n, std::vector<char>* f) {
    // The frame number is widened before the multiplication. At the default 829440 bytes a frame,
    // the offset of frame 2590 no longer fits a 32-bit int.
    if (setup.storeFd >= 0)
        return pread(setup.storeFd, f->data(), f->size(), off_t(n) * setup.frameBytes) >= 0;
    if (setup.dir.empty()) return false;
    const int fd = open((setup.dir + "/" + std::to_string(n)).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = read(fd, f->data(), f->size()) >= 0;
    close(fd);
    return ok;
}
void WriteFrame(int n, const std::vector<char>& f) {
    if (setup.storeFd >= 0) {
        if (pwrite(setup.storeFd, f.data(), f.size(), off_t(n) * setup.frameBytes) < 0)
            std::perror("sim-recorder: record");
        return;
    }
    if (setup.dir.empty()) return;
    const int fd = open((setup.dir + "/" + std::to_string(n)).c_str(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || write(fd, f.data(), f.size()) != ssize_t(f.size()))
        std::perror("sim-recorder: record");
    if (fd >= 0) close(fd);
}

bool InStore(int frame) {
    return frame >= 0 && frame < setup.frames;
}

// Control calls this with lock held, so the log callback must not call back into the transport.
void Note(const std::string& text) {
    if (setup.log) setup.log(0, ("deck " + text).c_str());
}

// One clock frame: record, show, then move.
void Tick(uint64_t count) {
    // Starts zeroed, so recording with no input cable open stores frames of zeros.
    std::vector<char> frame(size_t(setup.frameBytes), 0);
    std::unique_lock<std::mutex> hold(lock);
    const int at = int(std::lround(std::floor(position)));
    if (recordLeft > 0) {
        if (in.IsOpen()) {
            uint64_t stamp = 0;
            in.ReceiveAtOrBefore(count, frame.data(), &stamp);
        }
        // Written with lock still held, so no command can move the position between the write and
        // the step to the next frame.
        WriteFrame(at, frame);
        ++recorded;
        --recordLeft;
        // As a tape moves on past what it recorded, the recorder stands on the next frame: one
        // record after another lays frames one after another. The disk's last frame recorded,
        // it stays there, and a further record is refused until it is moved.
        if (at + 1 < setup.frames) {
            position = at + 1;
        } else {
            recordLeft = 0;
            atEnd = true;
        }
    } else if (speed != 0) {
        double next = position + speed;
        if (inSegment) {
            const SegmentRange& s = segments[segment];
            // The 0.999 lets slow play finish the last frame: with last 20 at speed 0.5, 20.5 is
            // kept and 21.0 stops it on 20. Fast play may stop short: a segment 10 to 20 at speed
            // 3 goes 10, 13, 16, 19, and as 22 is outside it stays on 19.
            if (next > s.last + 0.999 || next < s.first) {
                next = std::floor(position);
                speed = 0;
                inSegment = false;
            }
        } else if (loopOn && loopLast >= loopFirst) {
            // Forward play carries its overshoot round: in a loop 10 to 19 at speed 3, 18 leads to
            // 21, which becomes 11.
            if (next >= loopLast + 1) next = loopFirst + (next - (loopLast + 1));
            if (next < loopFirst) next = loopLast;
        }
        // Without a loop or segment to turn it, play stops at either end of the disk: of 100
        // frames, 99 plus 1 is held at 99 with speed 0.
        if (next < 0 || next >= setup.frames) {
            next = next < 0 ? 0 : setup.frames - 1;
            speed = 0;
        }
        position = next;
    }
    if (!out.IsOpen()) return;
    // Taken after the move and before the lock is released, so the slow reading and sending below
    // do not hold up commands.
    const int shown = int(std::floor(position));
    hold.unlock();
    // Input 0 shows the disk; another input shows the live cable, or the disk when no input cable
    // is open. A frame that cannot be read is shown as zeros.
    if (input == 0 || !in.IsOpen()) {
        if (!ReadFrame(shown, &frame)) frame.assign(frame.size(), 0);
    } else {
        uint64_t stamp = 0;
        in.ReceiveAtOrBefore(count, frame.data(), &stamp);
    }
    out.Send(count, frame.data());
}

void Run() {
    // Begins at the present count, so earlier clock frames are not replayed. After a late wake
    // none is skipped: with done at 102 and seen at 105, Tick runs for 103, 104 and 105, which
    // keeps record counts and play speed true to the clock.
    uint64_t seen = clock.Count(), done = seen;
    for (;;) {
        seen = clock.WaitAbove(seen, 0.5);
        while (done < seen)
            Tick(++done);
    }
}

} // namespace

bool Start(const Setup& s, std::string* why) {
    // Only Start writes setup, and it does so before the clock thread exists; Tick and Frames rely
    // on that when they read it without the lock.
    setup = s;
    if (!s.clock.empty() && !clock.Open(s.clock, why)) return false;
    // With no clock file, 486-line pictures run at about 29.97 frames a second and other heights
    // at 25.
    if (s.clock.empty()) clock.SetRate(s.height == 486 ? 30000.0 / 1001.0 : 25.0);
    if ((!s.videoOut.empty() && !out.Open(s.videoOut, s.width, s.height, why)) ||
        (!s.videoIn.empty() && !in.Open(s.videoIn, s.width, s.height, why)))
        return false;
    // Comes last, as the thread uses the clock and cables at once. It is never joined.
    std::thread(Run).detach();
    return true;
}

// An accepted move also ends play, a segment or a recording under way. It lifts atEnd even when
// the frame is the one already stood on.
bool GoTo(int frame) {
    std::lock_guard<std::mutex> hold(lock);
    if (!InStore(frame)) return false;
    position = frame;
    speed = 0;
    inSegment = false;
    recordLeft = 0;
    atEnd = false;
    return true;
}
void Play(double v) {
    std::lock_guard<std::mutex> hold(lock);
    // The fraction left by shuttling is dropped, so the new speed counts from the start of the
    // frame shown: 7.6 becomes 7.
    position = std::floor(position);
    speed = v;
    inSegment = false;
    recordLeft = 0;
    if (v != 0) atEnd = false;
}
// Leaves atEnd as it is: stopping does not move the recorder, so a record at the disk's end is
// still refused.
void Stop() {
    std::lock_guard<std::mutex> hold(lock);
    position = std::floor(position);
    speed = 0;
    inSegment = false;
    recordLeft = 0;
}
bool Jog(int steps) {
    std::lock_guard<std::mutex> hold(lock);
    // Steps count from the whole frame: from 7.6, a jog of -1 goes to 6. A jog beyond the store is
    // refused, not shortened.
    const int to = int(std::floor(position)) + steps;
    if (!InStore(to)) return false;
    position = to;
    speed = 0;
    inSegment = false;
    atEnd = false;
    return true;
}
// Only arms the count; Tick does the recording. A count of 0 is accepted and just stops play. A
// count too long for the disk is accepted too: from frame 95 of 100, a count of 10 records five
// frames.
bool Record(int count) {
    std::lock_guard<std::mutex> hold(lock);
    if (count < 0 || atEnd) return false;
    position = std::floor(position);
    speed = 0;
    inSegment = false;
    recordLeft = count;
    return true;
}
bool Loop(int first, int last) {
    std::lock_guard<std::mutex> hold(lock);
    if (!InStore(first) || !InStore(last) || last < first) return false;
    loopFirst = first;
    loopLast = last;
    return true;
}
void LoopOn(bool on) {
    std::lock_guard<std::mutex> hold(lock);
    loopOn = on;
}
bool DefineSegment(int number, int first, int last, double v) {
    std::lock_guard<std::mutex> hold(lock);
    // Numbers start at 1 because 0 stands for no segment chosen.
    if (number < 1 || !InStore(first) || !InStore(last) || last < first) return false;
    segments[number] = {first, last, v};
    return true;
}
bool ClearSegment(int number) {
    std::lock_guard<std::mutex> hold(lock);
    // Play must leave the segment with it, since Tick looks the range up by number and would
    // otherwise create an empty one. The speed stays, so the recorder plays on as in plain play.
    if (segment == number) segment = 0, inSegment = false;
    return segments.erase(number) > 0;
}
bool HasSegment(int number) {
    std::lock_guard<std::mutex> hold(lock);
    return segments.count(number) > 0;
}
bool GoSegment(int number) {
    std::lock_guard<std::mutex> hold(lock);
    const auto s = segments.find(number);
    if (s == segments.end()) return false;
    // The segment stays chosen after its play ends; only inSegment is dropped then.
    segment = number;
    position = s->second.first;
    speed = s->second.speed;
    inSegment = true;
    recordLeft = 0;
    atEnd = false;
    return true;
}
void SegmentsOn(bool on) {
    std::lock_guard<std::mutex> hold(lock);
    segmentsOn = on;
}
int Segment() {
    std::lock_guard<std::mutex> hold(lock);
    return segment;
}
void Input(int i) {
    std::lock_guard<std::mutex> hold(lock);
    input = i;
}
void Reference(int r) {
    std::lock_guard<std::mutex> hold(lock);
    reference = r;
}
int Position() {
    std::lock_guard<std::mutex> hold(lock);
    return int(std::floor(position));
}
int Frames() {
    return setup.frames;
}

std::string NextCommandFault() {
    std::lock_guard<std::mutex> hold(lock);
    // Counting starts at 0: after "cut 2" two command lines pass untouched and the third gets the
    // fault, which is then cleared. Callers must ask once for each command line, or the count
    // slips.
    const int n = commandsSince++;
    if (fault.empty() || n != faultAt) return "";
    std::string f = fault;
    fault.clear();
    return f;
}

std::string TakeSaid() {
    std::lock_guard<std::mutex> hold(lock);
    std::string s;
    s.swap(said);
    return s;
}

std::string Control(const std::string& line) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "state") {
        std::lock_guard<std::mutex> hold(lock);
        char b[200];
        std::snprintf(b, sizeof b,
                      "ok position %d speed %g loop %d %d %s segment %d input %d ref %d "
                      "recorded %d",
                      int(std::floor(position)), speed, loopFirst, loopLast, loopOn ? "on" : "off",
                      segment, input, reference, recorded);
        return b;
    }
    if (word == "mute" || word == "cut" || word == "long" || word == "hangup") {
        std::lock_guard<std::mutex> hold(lock);
        // One fault is held at a time, so a new one replaces the one pending. Without a number it
        // falls on the next command line.
        fault = word;
        faultAt = 0;
        words >> faultAt;
        commandsSince = 0;
        Note("fault " + line);
        return "ok";
    }
    if (word == "say" && line.size() > 4) {
        std::lock_guard<std::mutex> hold(lock);
        said = line.substr(4);
        return "ok";
    }
    if (word == "clear") {
        std::lock_guard<std::mutex> hold(lock);
        fault.clear();
        said.clear();
    }
    return "";
}

namespace {

// Guards the line and hungUp. Where outLock is needed as well, this one is taken first.
std::mutex serialLock;
sim::ProbeLine serial;
bool hungUp = false;
// Log lines made while a byte is taken wait until its reply has gone: the program must not
// wait for the log.
bool holdLog = false;
std::vector<std::string> heldLog;

// The line's other direction: what the recorder sends goes out byte by byte at the line's
// speed while it goes on taking what the program sends.
std::mutex outLock;
std::condition_variable outReady;
std::string outQueue;

void Queue(const std::string& bytes) {
    std::lock_guard<std::mutex> hold(outLock);
    outQueue += bytes;
    outReady.notify_one();
}

// Takes one byte at a time and sleeps with neither lock held, so replies can be queued and the
// line read meanwhile. A byte taken while the line is down is dropped.
void SendLoop(double byteSeconds) {
    const auto byteTime = std::chrono::duration<double>(byteSeconds);
    for (;;) {
        char c;
        {
            std::unique_lock<std::mutex> hold(outLock);
            outReady.wait(hold, [] { return !outQueue.empty(); });
            c = outQueue[0];
            outQueue.erase(0, 1);
        }
        {
            std::lock_guard<std::mutex> hold(serialLock);
            if (!hungUp) serial.Send(std::string(1, c));
        }
        std::this_thread::sleep_for(byteTime);
    }
}

void SerialLoop(double byteSeconds, LineCheck lineOk, ByteTaker take) {
    using Clock = std::chrono::steady_clock;
    const auto byteTime =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(byteSeconds));
    Clock::time_point next = Clock::now();
    for (;;) {
        unsigned char c = 0;
        int got;
        {
            // Never held while waiting: the sending side needs the line too.
            std::lock_guard<std::mutex> hold(serialLock);
            got = hungUp ? 0 : serial.ReadByte(&c, 0);
        }
        if (got <= 0) {
            // Polls every half millisecond while the line is merely idle, and every 20 ms when it
            // is down or reading fails.
            usleep(got < 0 || hungUp ? 20000 : 500);
            continue;
        }
        // The byte has come down the wire only a byte time after the one before it.
        const Clock::time_point now = Clock::now();
        if (next > now) std::this_thread::sleep_until(next);
        // Bytes that arrive together are spread out: at 1 ms a byte, three read at once are taken
        // at 0, 1 and 2 ms. After a pause the count restarts from now, so idle time earns no
        // burst.
        next = std::max(now, next) + byteTime;
        // Checked for each byte, since the program may change the settings at any time.
        if (!lineOk(serial.Settings())) {
            Log("noise " + Escape(std::string(1, char(c))));
            continue;
        }
        holdLog = true;
        // Called without serialLock, because the taker may call HangupSerial, which locks it.
        const std::string reply = take(c);
        holdLog = false;
        {
            std::lock_guard<std::mutex> hold(serialLock);
            // Tested and queued under one hold of serialLock, so a hangup cannot fall between the
            // two and leave a reply behind for the new connection.
            if (!reply.empty() && !hungUp) Queue(reply);
        }
        // holdLog must be false by now, or Log would append to the very list being walked.
        for (const std::string& l : heldLog)
            Log(l);
        heldLog.clear();
    }
}

} // namespace

bool StartSerial(const std::string& link, double byteSeconds, LineCheck lineOk, ByteTaker take,
                 std::string* why) {
    if (!serial.Open(link, "", why)) return false;
    std::thread(SerialLoop, byteSeconds, std::move(lineOk), std::move(take)).detach();
    std::thread(SendLoop, byteSeconds).detach();
    return true;
}

void HangupSerial() {
    {
        std::lock_guard<std::mutex> hold(serialLock);
        serial.Hangup();
        hungUp = true;
        std::lock_guard<std::mutex> out(outLock);
        // Bytes not yet sent are lost with the line and do not turn up after it returns.
        outQueue.clear();
    }
    Log("line dropped");
    // The wait runs on its own thread, as the caller may be the serial thread in the middle of
    // taking a byte.
    std::thread([] {
        usleep(300000);
        std::lock_guard<std::mutex> hold(serialLock);
        std::string why;
        if (!serial.Reconnect(&why)) std::fprintf(stderr, "sim-recorder: %s\n", why.c_str());
        hungUp = false;
    }).detach();
}

std::string Escape(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        char b[8];
        // The backslash is escaped too, as \x5c, so a literal one cannot be mistaken for the start
        // of an escape.
        if (c >= 32 && c < 127 && c != '\\')
            out += char(c);
        else {
            std::snprintf(b, sizeof b, "\\x%02x", c);
            out += b;
        }
    }
    return out;
}

void Log(const std::string& text) {
    if (holdLog) {
        heldLog.push_back(text);
        return;
    }
    if (setup.log) setup.log(0, ("L " + text).c_str());
}

} // namespace ddrdeck
