// The random-press soak: zinth on a fresh home and a private X server, a few short PAL clips
// imported onto its reels, then presses, drags, keys, typed names and digits, picks on the reels,
// swipes and now and then Exit, Confirm and a restart, each chosen by a seeded generator among
// what the page shows (the list the program writes of what a press can reach), each recorded so
// that the walk can be played back. It stops at the first fault (or, told to keep going, notes
// each and goes on) and says what it did: actions, pages, restarts, faults.
#pragma once

#include "testsupport/soak/drawnlist.h"
#include "testsupport/soak/faults.h"
#include "testsupport/soak/injector.h"
#include "testsupport/soak/program.h"
#include "testsupport/soak/record.h"

#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace testsupport {
class PeerProcess;
class ScreenSession;
} // namespace testsupport

namespace soak {

// A step of the way to a page: on the page, the item labelled so opens the target.
struct PageStep {
    const char* page;
    const char* label;
    const char* target;
};
extern const PageStep kPageSteps[];
extern const size_t kPageStepCount;
bool StepMatches(const PageStep& step, const DrawnItem& item);

struct Config {
    unsigned long long seed = 1;
    double minutes = 10; // the whole soak, set-up and the last exit included
    long actions = 0;    // at most this many actions (0: no limit)
    std::string replay;  // a record to play back instead of choosing
    std::string size = "1280x1024";
    std::string dir;        // the soak's directory (a fresh one when empty)
    std::string faults;     // where the records of faults are kept (the soak's directory if empty)
    std::string record;     // the walk's record as it goes (record.soak in the soak's directory)
    std::string binDir;     // where zinth and fsvol are
    bool keepGoing = false; // note a fault and go on (restarting after a crash)
    bool keep = false;      // keep the soak's directory at the end
    bool sandbox = true;
    bool verbose = false;    // each action as it goes, with the time the program took over it
    double slow = 1;         // every wait longer by this factor (a sanitizer build)
    double hangSeconds = 30; // no log line, no redraw and no change on the screen for this long
    // Steering the walk to one part of the program: items labelled or titled with one of these
    // are pressed far more often (the buttons on the way to a page), and on the page named by
    // stay the items that leave it far less (so that most of the walk is spent there and on its
    // sub-pages, the pages whose names begin with it).
    std::vector<std::string> favour;
    std::string stay;
    // Keeping the walk to a few pages: the pages named here (and the pages whose names begin
    // with one of them), the pages opened from them, and Main and Effects on the way. Only these
    // count as unreached; on any other page the way out is taken first. Empty: every page.
    std::vector<std::string> pages;
    // A packet recorder (sim-recorder on a pseudo-terminal, playing into video board 2's first
    // input and recording its first output on the program's frame clock) configured with board
    // 2, so that the Disk recorder page opens and the effect pages record on it.
    bool recorder = false;
    // A serial deck (sim-deck) named as a VTR on video board 0, cabled to its input and output
    // on the program's real-time frame clock: the VTR page drives it and the Clip library's
    // archive device is the video tape. Not with recorder, which takes board 2.
    bool deck = false;
    // Sound through ALSA's file device over its null device: what the program plays is kept in
    // the home's played.raw, what it records is read from a tone file, and the home's audio
    // folder holds a short AIFF file for the Audio page to load.
    bool sound = false;
    // The outside equipment, each behind a fault injector that spoils a reply now and then
    // (chosen by the seed): the packet recorder of --recorder (board 2) with its network ports
    // through TCP proxies, a serial deck on the same board through a pty proxy, the SCSI tape
    // drive as the Clip library's device (faults through its link) and the audio server over
    // TCP through a proxy. The walk also kills the program now and then and checks that every
    // clip it announced is back after the restart.
    bool devices = false;
};

class Walker {
public:
    explicit Walker(Config config);
    ~Walker();
    // The whole soak; the exit status for the command: 0 no fault, 1 faults, 2 no soak (set-up).
    int Run();

private:
    using Clock = std::chrono::steady_clock;

    // Set-up.
    bool MakeHome();
    bool MakeClips();
    bool StartRecorder();
    bool StartDeck();
    // --devices: the deck, the tape drive, the audio server and the proxies in front of them.
    bool StartDevices();
    bool StartTape();
    bool StartAudioServer();
    bool ProxyNetPorts();
    bool ChooseDeviceAction(Action* a); // a fault to inject or a kill, now and then
    void InjectFault(const Action& a);
    void KillProgram();
    long InjectedFaults() const;
    // Whether the program may still be waiting out the tape drive's silence: the command a
    // silence was armed for has reached the drive less than a tape command's time-out ago.
    bool WaitingOnSilentTape();
    // The pages reached from Main and Effects that the walk has not reached yet.
    std::vector<std::string> PagesMissing() const;
    // --pages: whether the page is one of those named (or begins with one's name).
    bool Named(const std::string& page) const;
    std::string NamedRoot(const std::string& page) const; // the name it begins with, or ""
    std::string LeastWalked() const; // the named page the walk has spent fewest actions in
    // Whether the walk is within the pages --pages keeps it to (always without it): a named
    // page, Main or Effects, or one opened from a named page.
    bool Within(const std::string& page);
    // A processed clip's frames against its source's where the page is an identity.
    void CheckIdentity();
    bool PickOnReel(int reel, int clip, const std::string& why);
    bool MakeSound();
    bool StartProgram();
    bool ImportClip(const std::string& prefix, int frames, int reel);
    bool ShowReel(int reel, const std::string& why);
    bool PressItem(const std::string& function, const std::string& label, const std::string& why);

    // Watching the program.
    void Observe(double seconds);
    void ReadList();
    void ReadLog();
    void AtRest();
    void CheckFrames(const char* when);
    bool Ended();
    void Report(const Fault& f);
    bool Stopped() const { return !faults_.empty() && !config_.keepGoing; }

    // Acting.
    Action Choose();
    std::optional<Action> PickAsked();
    int StepWeight(const std::string& page, const DrawnItem& item) const;
    int StepTries(const DrawnItem& item) const;
    bool PointOf(const DrawnItem& item, int* x, int* y);
    Action PressOn(const DrawnItem& item);
    void Perform(const Action& a);
    void Note(const Action& a);
    bool WaitFor(const std::string& logText, double seconds);
    bool WaitForList(bool (*done)(const DrawnList&), double seconds);
    bool GoToMain(int presses, const std::string& why);
    void Restart();
    bool ExitProgram();
    void SaveStacks(const std::string& file); // where the program's threads are, by gdb

    std::string Screen(int x, int y) const; // xdotool's mousemove words for a program position
    double Elapsed() const;

    Config config_;
    Random random_;
    std::string dir_, home_, display_, xvfbState_, drawnFile_, netPorts_;
    int width_ = 1280, height_ = 1024;
    std::unique_ptr<testsupport::ScreenSession> session_;
    std::unique_ptr<testsupport::PeerProcess> recorder_, faces_, deck_;
    std::unique_ptr<Program> program_;
    std::unique_ptr<LogReader> log_;
    ErrorTexts errors_;
    ErrorLoopWatch errorLoop_;
    ProcessWatch process_;
    Clock::time_point start_ = Clock::now(), activity_ = Clock::now(), lastLook_ = Clock::now();
    const void* lastShot_ = nullptr;

    std::string listText_;
    DrawnList list_;
    std::vector<DrawnClip> clipsBeforeExit_;
    bool checkKept_ = false, exiting_ = false, logEnded_ = false;
    int runs_ = 0, restarts_ = 0;
    long actions_ = 0, lastFramesCheck_ = 0, samePage_ = 0, lastRestart_ = 0;
    std::string chosenKey_; // the item the last action pressed, when it was one
    std::string lastPage_;
    std::set<std::string> pages_;
    std::map<std::string, int> navigation_; // page, function and label of presses that left a page
    std::set<std::string> pressed_;         // page, function and label of items pressed so far
    RecordHeader header_;
    std::vector<std::string> record_; // every action so far, numbered
    std::vector<Action> replay_;
    std::vector<Fault> faults_;
    std::set<std::string> faultKeys_;
    bool pendingConfirm_ = false;
    FILE* recordFile_ = nullptr;
    bool escapeHeld_ = false;       // Escape was held for a program that did not read the pen
    std::string lastLines_;         // the log's last few lines
    bool restartedByFault_ = false; // the last restart followed a crash, not Exit and Confirm
    int typed_ = 0;                 // keys and names typed since the last press
    int answers_ = 0;               // Y or N pressed for the question on the message line
    long lastReads_ = -1;

    // --devices.
    std::map<std::string, std::unique_ptr<Injector>> injectors_;
    std::unique_ptr<testsupport::PeerProcess> tape_, audio_;
    std::string deckLink_, tapeControl_, tapeTrace_, remoteSam_;
    // The tape library gives a command three minutes (a tape may take that long repositioning).
    TapeSilences tapeSilences_{std::chrono::seconds(190)};
    long tapeFaults_ = 0, deckStalls_ = 0, kills_ = 0, errorsShown_ = 0, lastAnnounced_ = -1000;
    std::vector<ClipAnnounced> announced_;       // since the program last started
    std::vector<ClipAnnounced> announcedAtKill_; // what the last kill must not have lost
    std::vector<DrawnClip> clipsAtKill_;
    bool checkKill_ = false;
    // A clip made by a line that named no clip (a capture, a tape load): the clips new since the
    // program last rested are what it made, taken as announced when it rests again.
    std::vector<DrawnClip> clipsAtRest_;
    bool restSeen_ = false, unnamedPending_ = false;
    void TakeUnnamed();
    int identityChecks_ = 0;
    int picksAsked_ = 0;    // picks made for the message shown
    long lastOnRoute_ = 0;  // the last action on a page of the way to the pages of Main and Effects
    std::string triedPage_; // the page of this visit and the steps pressed on it
    std::set<std::string> triedHere_;
    std::map<std::string, int> stepTries_; // steps by function: page, function, title
    std::string withinPage_;               // --pages: the page last seen and whether it was within
    bool within_ = true, withinNamed_ = false;
    // The named page the walk is in (empty on Main, Effects and outside), the actions since it
    // entered it, and the actions spent in each named page so far: after a while in one the walk
    // makes for another, the one it has spent least on first.
    std::string withinRoot_;
    long treeActions_ = 0;
    std::map<std::string, long> namedActions_;
    Clock::time_point readsAt_ = Clock::now();
};

} // namespace soak
