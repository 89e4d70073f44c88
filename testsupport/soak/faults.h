// What a soak counts as a fault, read from what the program leaves behind: its log, the list of
// what its page offers (messages, the desktop's clips) and the framestore's references. Each
// watch is fed as the walk goes on and answers a fault once it has seen one; none of them
// touches the program, so the tests below drive them with made-up logs and lists.
#pragma once

#include "testsupport/soak/drawnlist.h"

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace soak {

struct Fault {
    std::string kind;   // a word: crash, hang, error-loop, silent-process, clip-name, frames, ...
    std::string detail; // what was seen, in the program's words where it has them
};

// The numbered error texts of the shipped installation (bin/res/error.res), to tell which log
// lines are numbered errors and which number: a text's conversions (%d, %s, %g, ...) match any
// value of their kind.
class ErrorTexts {
public:
    bool Load(const std::string& file);
    void Add(int number, const std::string& text);
    // The number whose text the line is, or -1 (the first of equal texts).
    int Number(const std::string& line) const;

private:
    std::vector<std::pair<int, std::string>> texts_;
};
// Whether text is what the printf format gives for some arguments.
bool MatchesFormat(const std::string& format, const std::string& text);

// The program's log read as it grows: the lines written since the last read, without their
// time stamps. A log started afresh (shorter than before) is read from its start.
class LogReader {
public:
    explicit LogReader(std::string file) : file_(std::move(file)) {}
    std::vector<std::string> NewLines();
    long Size() const { return offset_; }

private:
    std::string file_;
    long offset_ = 0;
    std::string partial_;
};
// A log line without its time stamp ("MM DD HH:MM:SS<tab>").
std::string LogText(const std::string& line);
// Lines the menus write for a press ("<tab>[label]<tab>function") and the log's count of a
// repeated line.
bool IsPickLine(const std::string& text);
bool IsRepeatLine(const std::string& text, int* count);

// The same numbered error over and over without the walker doing anything: more than limit times
// since the last press logged, less one for each action the walker took meanwhile (each may
// raise it once).
class ErrorLoopWatch {
public:
    explicit ErrorLoopWatch(int limit = 20) : limit_(limit) {}
    std::optional<Fault> Line(const std::string& text, int number, long action);

private:
    int limit_;
    int number_ = -1;
    long count_ = 0, firstAction_ = 0;
    std::string text_;
};

// A process that ends without a word: once a page shows a progress message ("Processing 5
// frames: 2 done"), the run must end with a message that is not one (frames written, the clip,
// where it stopped) or a line of its own in the log before the program rests again.
bool IsProgressMessage(const std::string& message);
class ProcessWatch {
public:
    void Message(const std::string& message, const std::string& page, long action);
    // A log line other than a press and the page name it logs.
    void Word() { open_ = false; }
    // The program rests with the message given on the screen.
    std::optional<Fault> Resting(const std::string& message);
    bool Running() const { return open_; }

private:
    bool open_ = false;
    std::string message_, page_;
    long action_ = 0;
};

// Clips on the desktop's reels (0 to 17) without a name, or with a name another of them holds.
// While the page shown is the archive's transfer page, the archive devices' temporary clips
// on reel 18 (unnamed, deleted when the transfer ends) are not the desktop's.
std::optional<Fault> CheckClipNames(const std::vector<DrawnClip>& clips,
                                    const std::string& page = "");

// Frames of clips on the reels that the framestore does not hold as often as the clips name them
// (a frame in two clips with one reference: deleting either frees it under the other). held is
// what `fsvol info` prints after "held:" (frame:references, an "s" for a shielded frame).
std::map<int, int> ParseHeldFrames(const std::string& fsvolInfo);
std::optional<Fault> CheckHeldFrames(const std::vector<DrawnClip>& clips,
                                     const std::map<int, int>& held);

// Clips of the desktop before an exit that are missing after the restart (reel, name, frames).
std::optional<Fault> CheckClipsKept(const std::vector<DrawnClip>& before,
                                    const std::vector<DrawnClip>& after);

// A clip the program says it made: "... into clip NAME on reel N" (an import, a load, a dump, a
// process, a plug-in's or paint's run). False for any other line; reel counted from 0.
bool AnnouncedClip(const std::string& text, std::string* name, int* reel);
// A line that says a clip was made without saying where it went: a capture, a tape load, a
// process that names no clip or no reel or kept part of one ("VTR : Capture finished", "TAPE :
// Load finished", "COLOUR : 5 frames processed", "MORF : processed 3 frames into clip X", "...
// clip X keeps the frames made").
bool AnnouncesUnnamedClip(const std::string& text);
// The clips of after that before holds no clip of (same reel and name): what such a line made.
std::vector<DrawnClip> NewClips(const std::vector<DrawnClip>& before,
                                const std::vector<DrawnClip>& after);
struct ClipAnnounced {
    int reel = 0;
    std::string name;
    long action = 0; // the walk's action count when the log said it
};
// Clips the program announced that were on the desktop when it was killed and are not on it
// after the restart: a clip it said was made must survive a crash.
std::optional<Fault> CheckAnnouncedKept(const std::vector<ClipAnnounced>& announced,
                                        const std::vector<DrawnClip>& beforeKill,
                                        const std::vector<DrawnClip>& after);

// Two frames of the framestore read back raw: where they first differ (the byte and how many
// bytes differ), or nullopt when they are the same.
std::optional<std::string> CompareFrames(const std::string& result, const std::string& source);

// The tape drive's silences the walk has armed, each at the Nth command of an operation code
// counted in the drive's trace. A silence waits in the drive until that command comes, however
// long after (a write armed early may come only with a format an hour on), and later silences
// do not replace it. A program may be waiting one out while the trace has reached its command
// and the tape library's time-out of a command has not passed since it was first seen there.
class TapeSilences {
public:
    using Clock = std::chrono::steady_clock;
    explicit TapeSilences(Clock::duration timeOut) : timeOut_(timeOut) {}
    void Arm(int op, long at) { pending_.push_back({op, at, std::nullopt}); }
    // commandsSeen(op): how many commands of the code the trace shows so far. A silence whose
    // time-out has passed is forgotten.
    bool Waiting(const std::function<long(int)>& commandsSeen, Clock::time_point now);
    size_t Pending() const { return pending_.size(); }

private:
    struct Silence {
        int op;
        long at;
        std::optional<Clock::time_point> since; // when the trace first showed its command
    };
    Clock::duration timeOut_;
    std::vector<Silence> pending_;
};

// A sanitizer's report in a program's standard error; leaks count only after a clean end (LOG
// END written), since a crash or a fatal error leaves what the program held.
std::optional<Fault> SanitizerReport(const std::string& err, bool cleanEnd);

} // namespace soak
