// The random-press soak: watching the program, and what it counts as a fault; see walker.h.
#include "testsupport/soak/walker.h"

#include "testsupport/screensession.h"
#include "testsupport/soak/walkerparts.h"
#include "testsupport/testsupport.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace soak {

// ---- Watching -----------------------------------------------------------------------------------

void Walker::ReadList() {
    const std::string text = testsupport::ReadFile(drawnFile_);
    if (text == listText_) return;
    DrawnList l;
    if (!ParseDrawnList(text, &l)) return;
    listText_ = text;
    activity_ = Clock::now();
    if (l.message != list_.message) {
        process_.Message(l.message, l.page, actions_);
        answers_ = 0;
        picksAsked_ = 0;
    }
    list_ = std::move(l);
    if (!list_.page.empty()) pages_.insert(list_.page);
}

void Walker::ReadLog() {
    if (!log_) return;
    for (const std::string& line : log_->NewLines()) {
        activity_ = Clock::now();
        lastLines_ += line + "\n";
        if (std::count(lastLines_.begin(), lastLines_.end(), '\n') > 4)
            lastLines_.erase(0, lastLines_.find('\n') + 1);
        if (line.rfind("LOG END at", 0) == 0) logEnded_ = true;
        const int number = errors_.Number(line);
        if (number >= 0) ++errorsShown_;
        if (auto f = errorLoop_.Line(line, number, actions_)) Report(*f);
        std::string clip;
        int reel = 0;
        if (AnnouncedClip(line, &clip, &reel)) {
            announced_.push_back({reel, clip, actions_});
            lastAnnounced_ = actions_;
        } else if (AnnouncesUnnamedClip(line)) {
            unnamedPending_ = true;
            lastAnnounced_ = actions_;
        }
        int repeats = 0;
        // A line of the program's own (not a press, the page it logs or a count of repeats)
        // is a word about what it did.
        if (!line.empty() && !IsPickLine(line) && !IsRepeatLine(line, &repeats) &&
            !pages_.count(line))
            process_.Word();
    }
}

// Waits until the program rests or the time given has passed (longer while a process runs),
// reading its list and log as they change; a hang, an end or a fault stops the wait.
void Walker::Observe(double seconds) {
    const auto began = Clock::now();
    struct Trace {
        const Walker* w;
        Clock::time_point began;
        const char* how = "timed out";
        ~Trace() {
            if (w->config_.verbose)
                std::printf("soak: %6ld %5.2f s %-9s %s\n", w->actions_,
                            std::chrono::duration<double>(Clock::now() - began).count(), how,
                            w->record_.empty() ? "" : w->record_.back().c_str());
        }
    } trace{this, began};
    const auto until =
        began + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    // A process shows its progress for as long as it runs: waited for, up to a minute.
    const auto processUntil = began + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(60 * config_.slow));
    struct Sample {
        Clock::time_point at;
        bool resting;
        uint64_t ns;
    };
    std::deque<Sample> samples;
    auto lastActivity = activity_;
    long readsAtActivity = session_->PointerReads();
    const auto since = [](Clock::time_point t) {
        return std::chrono::duration<double>(Clock::now() - t).count();
    };
    for (;;) {
        ReadList();
        ReadLog();
        if (Ended() || Stopped()) return;
        if (Clock::now() - lastLook_ > std::chrono::milliseconds(400)) {
            lastLook_ = Clock::now();
            const testsupport::Shot shot = session_->Look();
            if (shot.get() != lastShot_) activity_ = Clock::now();
            lastShot_ = shot.get();
        }
        // A program waiting for the pen reads it on and on; a hung one neither reads it nor
        // writes, draws or changes anything on the screen.
        const long reads = session_->PointerReads();
        if (reads != lastReads_) {
            lastReads_ = reads;
            readsAt_ = Clock::now();
        }
        if (activity_ != lastActivity) {
            lastActivity = activity_;
            readsAtActivity = reads;
        }
        // A question the keyboard answers is the walk's to answer (twice at most, then a
        // program that goes on asking is watched as any other).
        if (AsksYesOrNo(list_.message) && answers_ < 2) return;
        const double quiet = std::min(since(activity_), since(readsAt_));
        // A program waiting out a silent tape drive is not hung until the tape's time-out.
        if (quiet > config_.hangSeconds * config_.slow && !WaitingOnSilentTape()) {
            Report({"hang", "no log line, no redraw, no change on the screen and no look at the "
                            "pen for " +
                                Seconds(quiet) + " s on page " + list_.page + " (message \"" +
                                list_.message + "\")"});
            if (config_.keepGoing) {
                program_->Kill();
                Restart();
            }
            return;
        }
        // A program that rests without reading the pen waits for a key: after a fatal error, for
        // Escape held, before it ends. Held once, to see.
        if (since(readsAt_) > 3 * config_.slow && !escapeHeld_ && reads >= 0) {
            bool resting = false;
            uint64_t ns = 0;
            if (program_->Look(&resting, &ns) && resting) {
                escapeHeld_ = true;
                SaveStacks(dir_ + "/stacks");
                Perform({Action::Key, 0, 0, 0, 0, 600, "Escape",
                         "the pen is not read: Escape held, as a fatal error asks"});
                program_->Wait(5 * config_.slow);
                continue;
            }
        }
        if (since(readsAt_) < 1 && escapeHeld_) {
            escapeHeld_ = false;
            std::error_code ec;
            fs::remove(dir_ + "/stacks", ec); // it was not waiting for Escape after all
        }
        // At rest: for 60 ms and more its main thread slept between two polls in most looks, and
        // all its threads together used under half a processor.
        Sample now{Clock::now(), false, 0};
        program_->Look(&now.resting, &now.ns);
        samples.push_back(now);
        if (samples.size() > 16) samples.pop_front();
        if (samples.size() == 16) {
            const double span =
                std::chrono::duration<double>(samples.back().at - samples.front().at).count();
            int resting = 0;
            for (const Sample& k : samples)
                resting += k.resting;
            if (span >= 0.06 && resting >= 8 &&
                double(samples.back().ns - samples.front().ns) < 0.5e9 * span) {
                // A process also rests in its own pauses (the disk recorder given a third of a
                // second to take the last frame before the result is told, two seconds when the
                // recorder is full): its silence counts once the screen has stood still longer.
                if (process_.Running() && since(activity_) < 3 * config_.slow &&
                    Clock::now() < processUntil) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(4));
                    continue;
                }
                trace.how = "at rest";
                AtRest();
                return;
            }
        }
        // Waiting inside a press for the next one (a pick on the reels, a confirmation): it
        // polls the pen without a rest, and nothing has changed for a while since the action.
        const double still = std::min(since(activity_), since(began));
        if (!process_.Running() && still > 0.3 && reads >= 0 && reads - readsAtActivity >= 10) {
            trace.how = "waiting";
            return;
        }
        if (Clock::now() >= (process_.Running() ? processUntil : until)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
}

// The checks of a program at rest: a process that ended without a word, the clips' names, the
// clips kept across a restart and, now and then, the frames the framestore holds for them.
void Walker::AtRest() {
    if (auto f = process_.Resting(list_.message)) Report(*f);
    if (process_.Running()) return;
    TakeUnnamed();
    if (auto f = CheckClipNames(list_.clips, list_.page)) Report(*f);
    if (checkKept_) {
        checkKept_ = false;
        if (auto f = CheckClipsKept(clipsBeforeExit_, list_.clips)) Report(*f);
    }
    if (checkKill_) {
        checkKill_ = false;
        if (auto f = CheckAnnouncedKept(announcedAtKill_, clipsAtKill_, list_.clips)) Report(*f);
    }
    if (actions_ - lastFramesCheck_ >= 40) CheckFrames("now and then");
}

void Walker::TakeUnnamed() {
    if (unnamedPending_ && restSeen_)
        for (const DrawnClip& c : NewClips(clipsAtRest_, list_.clips))
            announced_.push_back({c.reel, c.name, actions_});
    unnamedPending_ = false;
    clipsAtRest_ = list_.clips;
    restSeen_ = true;
}

void Walker::CheckFrames(const char* when) {
    lastFramesCheck_ = actions_;
    const std::string bin =
        config_.binDir.empty() ? testsupport::BinDir().string() : config_.binDir;
    std::string out;
    const int status = testsupport::RunProgram({"/usr/bin/env", "ZINTH_HOME=" + home_,
                                                "HOME=" + home_, "ZINTH_RUN_DIR=" + home_ + "/run",
                                                bin + "/fsvol", "info", home_ + "/framestore.vol"},
                                               &out);
    if (config_.verbose)
        std::printf("soak: frames %s: %s\n", when,
                    out.substr(out.find("references"),
                               out.find('\n', out.find("held:")) - out.find("references"))
                        .c_str());
    if (status != 0 || out.find("held:") == std::string::npos) return; // not opened yet
    if (auto f = CheckHeldFrames(list_.clips, ParseHeldFrames(out))) {
        f->detail += std::string(" (") + when + ")";
        Report(*f);
    }
}

// Whether the program has ended; a clean end (Exit and Confirm) is followed by a restart, any
// other by a fault.
bool Walker::Ended() {
    if (!program_ || program_->Running()) {
        if (program_ && logEnded_ && !exiting_) {
            // LOG END written: the program must end soon after.
            exiting_ = true;
            if (!program_->Wait(20 * config_.slow)) {
                Report({"exit", "the log says LOG END but zinth still runs " +
                                    Seconds(20 * config_.slow) + " s later"});
                program_->Kill();
                if (config_.keepGoing) Restart();
                return true;
            }
        } else {
            return false;
        }
    }
    ReadLog();
    const std::string err = testsupport::ReadFile(dir_ + "/err." + std::to_string(runs_));
    const int status = program_->Status();
    const std::optional<Fault> sanitizer = SanitizerReport(err, logEnded_);
    if (sanitizer) Report(*sanitizer);
    // A leak the sanitizer found at a clean end gives the end its status: said once, as a leak.
    if ((status != 0 && !(sanitizer && logEnded_)) || !logEnded_) {
        // A fatal signal's report, or a fatal error's, waits for Escape before the end.
        const bool signal = err.find("abnormal termination") != std::string::npos;
        Report({escapeHeld_ && !signal ? "fatal-error" : "crash",
                "zinth ended with status " + std::to_string(status) +
                    (logEnded_ ? "" : " without LOG END") + " on page " + list_.page +
                    (escapeHeld_ ? " (its report waited for Escape held)" : "") +
                    "; the log ends:\n" + lastLines_ + "its standard error ends:\n" +
                    err.substr(err.size() > 3000 ? err.size() - 3000 : 0)});
        if (!config_.keepGoing) return true;
    }
    if (replay_.empty() || status != 0 || !logEnded_) Restart();
    return true;
}

void Walker::Report(const Fault& f) {
    // One record per kind and detail: a fault seen again as the walk goes on is not news.
    if (!faultKeys_.insert(f.kind + "\n" + f.detail.substr(0, 200)).second) return;
    faults_.push_back(f);
    const std::string base = config_.faults + "/seed" + std::to_string(config_.seed) + "-action" +
                             std::to_string(actions_) + "-" + f.kind;
    std::string record = FormatHeader(header_) + "# fault at action " + std::to_string(actions_) +
                         " (" + f.kind + "): ";
    for (char c : f.detail)
        record += c == '\n' ? std::string("\n#   ") : std::string(1, c);
    record += "\n";
    for (const std::string& r : record_)
        record += r + "\n";
    testsupport::WriteFile(base + ".soak", record);
    std::error_code ec;
    fs::copy_file(home_ + "/.log", base + ".log", fs::copy_options::overwrite_existing, ec);
    fs::copy_file(dir_ + "/err." + std::to_string(runs_), base + ".err",
                  fs::copy_options::overwrite_existing, ec);
    // A program that hangs or does not end is looked into before it is stopped: where each of
    // its threads is (for a crash, where its report waited for Escape).
    if (program_ && program_->Running()) SaveStacks(dir_ + "/stacks");
    if (fs::exists(dir_ + "/stacks")) fs::rename(dir_ + "/stacks", base + ".stacks", ec);
    std::printf("\nsoak: FAULT (%s) at action %ld, seed %llu: %s\n  the last actions:\n",
                f.kind.c_str(), actions_, config_.seed, f.detail.c_str());
    for (size_t i = record_.size() > 20 ? record_.size() - 20 : 0; i < record_.size(); ++i)
        std::printf("    %s\n", record_[i].c_str());
    std::printf("  replay: %s.soak (the log, standard error and any stacks beside it)\n\n",
                base.c_str());
    std::fflush(stdout);
}

void Walker::SaveStacks(const std::string& file) {
    if (!fs::exists("/usr/bin/gdb") || !program_ || !program_->Running()) return;
    std::string stacks;
    testsupport::RunProgram({"/usr/bin/gdb", "-p", std::to_string(program_->Pid()), "-batch", "-ex",
                             "thread apply all bt 25"},
                            &stacks);
    testsupport::WriteFile(file, stacks);
}

// Waits for a line of the log that holds the text, written since the walk last read the log.
bool Walker::WaitFor(const std::string& text, double seconds) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    size_t from = log_ ? size_t(log_->Size()) : 0;
    for (;;) {
        const std::string log = testsupport::ReadFile(home_ + "/.log");
        if (log.size() < from) from = 0; // a log started afresh
        if (log.find(text, from) != std::string::npos) return true;
        ReadList();
        if (!program_->Running() || Clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool Walker::WaitForList(bool (*done)(const DrawnList&), double seconds) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        ReadList();
        if (done(list_)) return true;
        if (!program_->Running() || Clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace soak
