// The login-service recorder's deck and its edit lines (see ddrlogindeck.h).
#include "sim/ddrlogindeck.h"

#include "sim/tapecode.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <vector>

namespace logindeck {

namespace {

Setup setup;
// Stays -1 until Start opens the tape, which is what Active tests.
int tapeFd = -1;
std::mutex lock; // the deck's state and its frames, between the connections' threads
// The position is the one held at the moment in since, not the present one, which Now works out.
// Position, speed and since therefore have to change together.
double position = 0, speed = 0;
std::chrono::steady_clock::time_point since;
bool bypass = false;
// Totals of frames from completed edits; an edit that fails part way adds nothing.
long recorded = 0, laid = 0;

int Rate() {
    return setup.pal ? 25 : 30;
}

// The transport's position now (a tape count), moving at its speed since the last change.
double Now() {
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
    const double first = setup.start, last = setup.start + setup.length - 1;
    // From position 1000 at speed 10 in PAL, two seconds give 1000 + 10 * 25 * 2 = 1500. The clamp
    // leaves a deck that runs off either end standing on the first or last frame.
    return std::clamp(position + speed * Rate() * s, first, last);
}
void SetSpeed(double v) {
    // The position is settled at the old speed before the new one is stored; in the other order
    // the time already passed would be counted at the new speed.
    position = Now();
    since = std::chrono::steady_clock::now();
    speed = v;
}

// "HH:MM:SS:FF" as a count of the standard's (non-drop) frames; -1 when malformed.
int Count(const std::string& text) {
    int h, m, s, f;
    char tail;
    // The extra %c makes sscanf return 5 when anything follows the frames, and the length test
    // turns away short forms such as "1:2:3:4".
    if (std::sscanf(text.c_str(), "%2d:%2d:%2d:%2d%c", &h, &m, &s, &f, &tail) != 4 || h < 0 ||
        m < 0 || m > 59 || s < 0 || s > 59 || f < 0 || f >= Rate() || text.size() != 11)
        return -1;
    // In PAL, 01:00:00:10 is 3600 * 25 + 10 = 90010.
    return ((h * 60 + m) * 60 + s) * Rate() + f;
}
bool Whole(const std::string& text, int* n) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    *n = int(v);
    return !text.empty() && !*end;
}

std::vector<unsigned char> TapeFrame(int count) {
    std::vector<unsigned char> f(size_t(setup.frameBytes), 0);
    const off_t at = off_t(count - setup.start) * setup.frameBytes;
    const ssize_t got = pread(tapeFd, f.data(), f.size(), at);
    // A short read counts as unwritten, as does a frame whose bytes are all zero. The generated
    // picture goes only to the caller and is not stored on the tape.
    const bool written = got == ssize_t(f.size()) &&
                         std::any_of(f.begin(), f.end(), [](unsigned char c) { return c; });
    if (!written)
        sim::TapeGenerate(count, sim::TapeFrameWidth, sim::TapeFrameHeight(setup.pal), f.data());
    return f;
}

// Runs with the lock held by Command. The range checks come before the first frame is moved, so an
// edit they refuse leaves disk, tape and transport as they were.
std::string Edit(const std::vector<std::string>& w) {
    if (w.size() != 5 || w[4] != "780") return "ERROR malformed edit\n";
    int tc, first, n;
    // The direction follows from which argument parses as a timecode: the first means tape to
    // disk, the second disk to tape.
    const bool toDisk = Count(w[1]) >= 0;
    if (toDisk) {
        tc = Count(w[1]);
        if (!Whole(w[2], &first) || !Whole(w[3], &n)) return "ERROR malformed edit\n";
    } else {
        tc = Count(w[2]);
        if (tc < 0 || !Whole(w[1], &first) || !Whole(w[3], &n)) return "ERROR malformed edit\n";
    }
    if (n < 1) return "ERROR no frames to edit\n";
    // The offset moves the tape's side of a record and the disk's side of a lay of several
    // frames; a one-frame lay is not late.
    if (toDisk)
        tc -= setup.editOffset;
    else if (n > 1)
        first += setup.editOffset;
    // These checks see the shifted values: with an offset of 3, a record from the tape's first
    // timecode is refused because it would begin three frames earlier.
    if (first < 0 || first + n > setup.storeFrames) return "ERROR range outside the disk\n";
    if (tc < setup.start) return "ERROR timecode before the tape's start\n";
    if (tc + n > setup.start + setup.length) return "ERROR range beyond the tape's end\n";
    for (int i = 0; i < n; ++i) {
        const off_t disk = off_t(first + i) * setup.frameBytes;
        if (toDisk) {
            const std::vector<unsigned char> f = TapeFrame(tc + i);
            if (pwrite(setup.storeFd, f.data(), f.size(), disk) != ssize_t(f.size()))
                return "ERROR disk write failed\n";
        } else {
            std::vector<unsigned char> f(size_t(setup.frameBytes), 0);
            if (pread(setup.storeFd, f.data(), f.size(), disk) != ssize_t(f.size()) ||
                pwrite(tapeFd, f.data(), f.size(),
                       off_t(tc + i - setup.start) * setup.frameBytes) != ssize_t(f.size()))
                return "ERROR tape write failed\n";
        }
    }
    (toDisk ? recorded : laid) += n;
    // The transport ends where the edit ended, stopped.
    position = tc + n - 1;
    // Set directly, because SetSpeed would first overwrite the position just stored with the one
    // the old speed had reached.
    speed = 0;
    since = std::chrono::steady_clock::now();
    return "OK\n";
}

} // namespace

// Takes no lock, so it has to finish before other threads call Command or Control.
bool Start(const Setup& s, std::string* why) {
    setup = s;
    // Without O_TRUNC an existing tape keeps its frames; ftruncate then sizes the file, and any
    // part it adds reads as zeros, which TapeFrame treats as unwritten.
    tapeFd = open(s.tape.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (tapeFd < 0 || s.length <= 0 || ftruncate(tapeFd, off_t(s.length) * s.frameBytes) != 0) {
        *why = "the deck's tape " + s.tape + " cannot be made";
        return false;
    }
    position = s.start;
    since = std::chrono::steady_clock::now();
    return true;
}

bool Active() {
    return tapeFd >= 0;
}

std::string Command(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string s; in >> s;)
        w.push_back(s);
    // Lines for other handlers leave here with "" before the lock is taken.
    if (w.empty() || w[0] != "edit") return "";
    std::lock_guard<std::mutex> g(lock);
    if (w.size() == 2) {
        const std::string& c = w[1];
        if (c == "play") return SetSpeed(1), "OK\n";
        if (c == "stop") return SetSpeed(0), "OK\n";
        if (c == "fstfwd") return SetSpeed(10), "OK\n";
        if (c == "rewind") return SetSpeed(-10), "OK\n";
        if (c == "bypass") return bypass = !bypass, "OK\n";
        if (c == "record") return "OK\n";
        return "ERROR unknown edit command\n";
    }
    if (w.size() == 3 && (w[1] == "jog" || w[1] == "shuttle") && (w[2] == "+" || w[2] == "-")) {
        const int step = w[2] == "+" ? 1 : -1;
        if (w[1] == "shuttle") return SetSpeed(step * 2), "OK\n";
        // Stopping first fixes the position at the present frame, so the step counts from where a
        // moving deck has got to.
        SetSpeed(0);
        position = std::clamp(position + step, double(setup.start),
                              double(setup.start + setup.length - 1));
        return "OK\n";
    }
    // Anything else starting with "edit" lands here, so a wrong word count is answered as a
    // malformed edit.
    return Edit(w);
}

std::string Control(const std::string& line) {
    if (line != "tape" || !Active()) return "";
    std::lock_guard<std::mutex> g(lock);
    char text[160];
    // The cast drops the fraction of a moving deck: 100.9 is reported as 100.
    std::snprintf(text, sizeof text, "ok position %d speed %g bypass %d recorded %ld laid %ld",
                  int(Now()), speed, bypass ? 1 : 0, recorded, laid);
    return text;
}

} // namespace logindeck
