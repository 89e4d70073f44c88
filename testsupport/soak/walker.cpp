// The random-press soak; see walker.h.
#include "testsupport/soak/walker.h"

#include "testsupport/screensession.h"
#include "testsupport/testsupport.h"

#include <sys/stat.h>
#include <sys/syscall.h>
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
namespace {

// The clips every walk starts with: PAL frames, 8 bits, a moving gradient each, imported from
// numbered SGI files onto the reels given (counted from 0; reel 20 only where a page offers it).
struct ClipPlan {
    const char* prefix;
    int frames;
    int reel;
    const char* colours;
};
constexpr ClipPlan kClips[] = {{"dawn_", 5, 0, "navy-orange"},
                               {"noon_", 8, 1, "skyblue-yellow"},
                               {"dusk_", 12, 2, "purple-red"},
                               {"night_", 5, 19, "black-darkblue"}};

// Keys pressed now and then on any page. The function keys are left out: F9 and F10 enter the
// menu editor, which moves the pages' buttons rather than pressing them.
const char* const kKeys[] = {"Return", "BackSpace", "Escape", "space",  "Tab",    "Left",
                             "Right",  "Up",        "Down",   "Delete", "Home",   "End",
                             "plus",   "minus",     "a",      "n",      "y",      "z",
                             "0",      "1",         "5",      "9",      "ctrl+z", "shift+Tab"};

// The menu file's PushMenu on an item: a press enters another page.
constexpr unsigned kPushesPage = 0x1;

// Labels of items that leave a page, preferred when the walk has stayed long on one page.
bool LeavesPage(const DrawnItem& i) {
    for (const char* l : {"Return", "End", "Exit", "Done", "Cancel", "Back", "Close", "Main"})
        if (i.label == l) return true;
    return false;
}

// What the walk leaves alone: the framestore's set-up re-partitions and initialises the volume
// (the day's clips go, by design) and the disk test writes over every free frame for minutes.
// The menu set's Remove takes the shipped menu files from the home, after which the program
// cannot start again on it.
bool LeftAlone(const std::string& page, const DrawnItem& i) {
    return (page == "Main" && (i.label == "Framestore" || i.label == "Disk test")) ||
           i.function == "MenuRemove";
}

std::string Key(const std::string& page, const DrawnItem& i) {
    return page + "\t" + i.function + "\t" + i.label;
}

std::string Seconds(double s) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1f", s);
    return b;
}

bool Shell(const std::string& command) {
    return testsupport::RunProgram({"/bin/sh", "-c", command}) == 0;
}

} // namespace

Walker::Walker(Config config) : config_(std::move(config)), random_(config_.seed), errorLoop_(20) {
    std::sscanf(config_.size.c_str(), "%dx%d", &width_, &height_);
    header_.seed = config_.seed;
    header_.size = config_.size;
}

Walker::~Walker() {
    if (recordFile_) std::fclose(recordFile_);
    if (program_) program_->Kill();
    session_.reset();
    if (!xvfbState_.empty())
        testsupport::RunProgram(
            {(testsupport::SourceDir() / "scripts/xvfb-fixture").string(), "stop", xvfbState_});
    std::error_code ec;
    if (!dir_.empty() && !config_.keep && faults_.empty() && config_.dir.empty())
        fs::remove_all(dir_, ec);
}

double Walker::Elapsed() const {
    return std::chrono::duration<double>(Clock::now() - start_).count();
}

std::string Walker::Screen(int x, int y) const {
    return " mousemove " + std::to_string(std::clamp(x, 0, width_ - 1)) + " " +
           std::to_string(std::clamp(height_ - 1 - y, 0, height_ - 1));
}

// ---- Set-up -------------------------------------------------------------------------------------

bool Walker::MakeHome() {
    if (config_.dir.empty()) {
        std::string tmpl = (fs::temp_directory_path() / "zinth-soak-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) return false;
        dir_ = tmpl;
    } else {
        dir_ = fs::absolute(config_.dir).string();
        fs::create_directories(dir_);
    }
    if (config_.faults.empty()) config_.faults = dir_;
    if (config_.record.empty()) config_.record = dir_ + "/record.soak";
    fs::create_directories(config_.faults);
    home_ = dir_ + "/home";
    drawnFile_ = dir_ + "/drawn";
    std::error_code ec;
    fs::remove_all(home_, ec);
    fs::copy(testsupport::HomeSourceDir(), home_, fs::copy_options::recursive, ec);
    if (ec) return false;
    fs::create_directories(dir_ + "/tmp");
    // The reference fonts the screen tests keep per user, when they are there (the Fonts and
    // Text pages have something to show); the soak does not make them.
    const fs::path fonts =
        fs::temp_directory_path() / ("zinth-reference-fonts-" + std::to_string(getuid()));
    if (fs::exists(fonts / ".made")) {
        fs::create_directories(home_ + "/fonts");
        fs::create_directory_symlink(fonts / "outline", home_ + "/fonts/outline", ec);
        fs::create_directory_symlink(fonts / "afm", home_ + "/fonts/afm", ec);
    }
    return MakeClips();
}

bool Walker::MakeClips() {
    fs::create_directories(home_ + "/images");
    for (const ClipPlan& c : kClips) {
        std::string command = "/usr/bin/convert -size 720x576 gradient:" + std::string(c.colours);
        for (int f = 1; f <= c.frames; ++f) {
            char name[64];
            std::snprintf(name, sizeof name, "%s%04d.sgi", c.prefix, f);
            command += " \\( +clone -roll +" + std::to_string(24 * f) + "+0 -depth 8 -type " +
                       "TrueColor -write '" + home_ + "/images/" + name + "' +delete \\)";
        }
        if (!Shell(command + " null: >/dev/null 2>&1")) {
            std::printf("soak: ImageMagick could not make the %s frames\n", c.prefix);
            return false;
        }
    }
    return true;
}

bool Walker::StartProgram() {
    const std::string bin =
        config_.binDir.empty() ? testsupport::BinDir().string() : config_.binDir;
    Program::Setup s;
    s.binary = bin + "/zinth";
    s.sandbox = config_.sandbox ? dir_ : "";
    s.env = {"ZINTH_HOME=" + home_,
             "DISPLAY=" + display_,
             "ZINTH_NO_REALTIME=1",
             "PATH=/usr/bin:/bin",
             "HOME=" + home_,
             "TMPDIR=" + dir_ + "/tmp",
             "ZINTH_RUN_DIR=" + home_ + "/run",
             "ZINTH_DRAWN_ITEMS=" + drawnFile_};
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* v = std::getenv(name)) s.env.push_back(std::string(name) + "=" + v);
    program_ = std::make_unique<Program>(s);
    ++runs_;
    const std::string out = dir_ + "/out." + std::to_string(runs_);
    const std::string err = dir_ + "/err." + std::to_string(runs_);
    std::string why;
    logEnded_ = false;
    exiting_ = false;
    if (!program_->Start(out, err, &why)) {
        std::printf("soak: zinth did not start: %s\n", why.c_str());
        return false;
    }
    activity_ = Clock::now();
    if (!WaitFor("Start-up complete", 60 * config_.slow)) {
        if (!Stopped()) {
            Report({"start-up", "zinth did not say \"Start-up complete\" within " +
                                    Seconds(60 * config_.slow) + " s:\n" +
                                    testsupport::ReadFile(err)});
        }
        return false;
    }
    Observe(5 * config_.slow);
    return program_->Running();
}

// Presses the item of the function (and label) the page shows, and waits until the program has
// taken it; false when the page does not show it.
bool Walker::PressItem(const std::string& function, const std::string& label,
                       const std::string& why) {
    ReadList();
    const DrawnItem* item = list_.Find(function, label);
    if (!item) {
        std::printf("soak: %s: page %s shows no %s %s\n", why.c_str(), list_.page.c_str(),
                    function.c_str(), label.c_str());
        return false;
    }
    Action a = PressOn(*item);
    a.note = why;
    Perform(a);
    Observe(5 * config_.slow);
    return true;
}

bool Walker::ImportClip(const std::string& prefix, int frames, int reel) {
    if (list_.page != "Image" && !PressItem("Box", "Images", "set-up: the Images page"))
        return false;
    if (!PressItem("Sequence", "", "set-up: import a sequence")) return false;
    const DrawnItem* target = nullptr;
    for (const DrawnItem& i : list_.items)
        if (i.function == "Reel" && i.own == reel) target = &i;
    if (!target) {
        std::printf("soak: set-up: the Images page shows no reel %d; %s is not imported\n",
                    reel + 1, prefix.c_str());
        return false;
    }
    const DrawnItem reelItem = *target;
    // Import waits for the destination to be picked on the reel, then for the file's name.
    if (!PressItem("ImageLoad", "", "set-up: import")) return false;
    Perform({Action::Press, reelItem.x + reelItem.width / 2, reelItem.y + reelItem.height / 2, 0, 0,
             120, "", "set-up: onto reel " + std::to_string(reel + 1)});
    WaitForList([](const DrawnList& l) { return l.text; }, 10 * config_.slow);
    std::string rubOut;
    for (int i = 0; i < 16; ++i)
        rubOut += " BackSpace";
    Perform({Action::Key, 0, 0, 0, 0, 0, rubOut.substr(1), "set-up: the name"});
    Perform({Action::Type, 0, 0, 0, 0, 0, prefix + "0001", "set-up: the first file"});
    Perform({Action::Key, 0, 0, 0, 0, 0, "Return", "set-up: import it"});
    const std::string done = std::to_string(frames) + " frames imported into clip " + prefix +
                             " on reel " + std::to_string(reel + 1);
    if (!WaitFor(done, 30 * config_.slow)) {
        std::printf("soak: set-up: the log does not say \"%s\"\n", done.c_str());
        return false;
    }
    Observe(5 * config_.slow);
    return true;
}

// ---- Watching -----------------------------------------------------------------------------------

void Walker::ReadList() {
    const std::string text = testsupport::ReadFile(drawnFile_);
    if (text == listText_) return;
    DrawnList l;
    if (!ParseDrawnList(text, &l)) return;
    listText_ = text;
    activity_ = Clock::now();
    if (l.message != list_.message) process_.Message(l.message, l.page, actions_);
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
        if (auto f = errorLoop_.Line(line, number, actions_)) Report(*f);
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
        const double quiet = std::min(since(activity_), since(readsAt_));
        if (quiet > config_.hangSeconds * config_.slow) {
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
    if (auto f = CheckClipNames(list_.clips)) Report(*f);
    if (checkKept_) {
        checkKept_ = false;
        if (auto f = CheckClipsKept(clipsBeforeExit_, list_.clips)) Report(*f);
    }
    if (actions_ - lastFramesCheck_ >= 40) CheckFrames("now and then");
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
    const std::optional<Fault> sanitizer = SanitizerReport(err);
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

// ---- Acting -------------------------------------------------------------------------------------

// A point that a press reaches the item at: its middle, else one of a few others inside it.
bool Walker::PointOf(const DrawnItem& item, int* x, int* y) {
    size_t at = 0;
    while (at < list_.items.size() && list_.items[at].index != item.index)
        ++at;
    for (int attempt = 0; attempt < 8; ++attempt) {
        *x = attempt == 0 ? item.x + item.width / 2
                          : item.x + 1 + random_.Index(std::max(1, item.width - 2));
        *y = attempt == 0 ? item.y + item.height / 2
                          : item.y + 1 + random_.Index(std::max(1, item.height - 2));
        if (list_.Reaches(at, *x, *y)) return true;
    }
    return false;
}

Action Walker::PressOn(const DrawnItem& item) {
    Action a;
    a.kind = Action::Press;
    PointOf(item, &a.x, &a.y);
    a.ms = random_.Between(80, 200);
    a.note =
        list_.page + ": " + item.function + (item.label.empty() ? "" : " \"" + item.label + "\"");
    return a;
}

Action Walker::Choose() {
    std::vector<const DrawnItem*> items;
    std::vector<double> weights;
    const bool stuck = samePage_ > 25;
    for (const DrawnItem& i : list_.items) {
        int x, y;
        if (!i.shown || i.width < 4 || i.height < 4 || LeftAlone(list_.page, i) ||
            !PointOf(i, &x, &y))
            continue;
        double w = 1;
        const std::string key = Key(list_.page, i);
        if (navigation_.count(key)) w *= stuck ? 12 : 2;
        if (stuck && LeavesPage(i)) w *= 12;
        if (!pressed_.count(key)) w *= 2;
        if (i.flags & kPushesPage) w *= 3;            // another page: the walk goes on to it
        if (i.function == "Exit" && !stuck) w *= 0.2; // the exits come on their own schedule
        items.push_back(&i);
        weights.push_back(w);
    }
    const DrawnItem* confirm = list_.Find("Confirm");
    if (pendingConfirm_ && list_.confirm && confirm) {
        pendingConfirm_ = false;
        CheckFrames("before the exit");
        Action a = PressOn(*confirm);
        a.note += " (to leave)";
        return a;
    }
    pendingConfirm_ = false;
    // Now and then the program is left and started again: more likely the longer it has run.
    const DrawnItem* exitItem = list_.Find("Exit");
    const long since = actions_ - lastRestart_;
    if (exitItem && !list_.confirm && random_.Chance(since > 120 ? 0.25 : 0.01)) {
        pendingConfirm_ = true;
        Action a = PressOn(*exitItem);
        a.note += " (to leave, then Confirm)";
        return a;
    }
    if (list_.confirm && confirm && random_.Chance(0.4)) return PressOn(*confirm);
    // Keys go where the program sends them; a field that stays open whatever is typed gets a
    // few and then the pen again.
    const bool typing = typed_ < 4;
    if (list_.keypad && typing && random_.Chance(0.45)) {
        ++typed_;
        Action a{Action::Type, 0, 0, 0, 0, 0, std::to_string(random_.Index(2000)), "keypad digits"};
        if (random_.Chance(0.5)) a = {Action::Key, 0, 0, 0, 0, 0, "Return", "keypad Enter"};
        return a;
    }
    if (list_.text && typing && random_.Chance(0.5)) {
        ++typed_;
        if (random_.Chance(0.4)) return {Action::Key, 0, 0, 0, 0, 0, "Return", "text entry ends"};
        if (random_.Chance(0.2)) return {Action::Key, 0, 0, 0, 0, 0, "BackSpace", "text entry"};
        static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789_";
        std::string name;
        // Sometimes a name of the walk's own pictures, so that an entry finds a file.
        if (random_.Chance(0.3)) {
            const ClipPlan& c = kClips[random_.Index(3)];
            name = std::string(c.prefix) + "0001";
        } else {
            for (int n = random_.Between(1, 8); n > 0; --n)
                name += letters[random_.Index(int(sizeof letters) - 1)];
        }
        return {Action::Type, 0, 0, 0, 0, 0, name, "text entry"};
    }
    if ((list_.swipeX || list_.swipeY) && random_.Chance(0.04)) {
        if (list_.swipeX && (!list_.swipeY || random_.Chance(0.5)))
            return {Action::Move,
                    width_ - 1,
                    random_.Between(100, height_ - 100),
                    0,
                    0,
                    0,
                    "",
                    list_.page + ": swipe at the right edge"};
        return {Action::Move, random_.Between(100, width_ - 100), 1, 0, 0, 0,
                "",           list_.page + ": swipe at the edge"};
    }
    // Picks on the reels the page places (a press on a clip's picture).
    std::vector<const DrawnPicture*> pictures;
    for (const DrawnPicture& p : list_.pictures)
        for (size_t at = 0; at < list_.items.size(); ++at)
            if (list_.items[at].function == "Reel" && list_.items[at].own == p.reel &&
                list_.Reaches(at, p.x, p.y))
                pictures.push_back(&p);
    if (!pictures.empty() && random_.Chance(0.12)) {
        const DrawnPicture& p = *pictures[size_t(random_.Index(int(pictures.size())))];
        const DrawnClip* c = list_.ClipAt(p.reel, p.clip);
        return {Action::Press,
                p.x,
                p.y,
                0,
                0,
                random_.Between(80, 200),
                "",
                list_.page + ": reel " + std::to_string(p.reel + 1) + " clip \"" +
                    (c ? c->name : "?") + "\" frame " + std::to_string(p.frame + 1)};
    }
    if (random_.Chance(0.05)) {
        const char* k = kKeys[random_.Index(int(sizeof kKeys / sizeof kKeys[0]))];
        return {Action::Key, 0, 0, 0, 0, 0, k, list_.page + ": key"};
    }
    if (items.empty())
        return {Action::Key, 0, 0, 0, 0, 0, "Escape", list_.page + ": nothing to press"};
    double total = 0;
    for (double w : weights)
        total += w;
    double pick = double(random_.Next() % 1000000) / 1000000.0 * total;
    size_t chosen = 0;
    while (chosen + 1 < items.size() && pick >= weights[chosen])
        pick -= weights[chosen++];
    const DrawnItem& item = *items[chosen];
    pressed_.insert(Key(list_.page, item));
    chosenKey_ = Key(list_.page, item);
    Action a = PressOn(item);
    // A drag from the item: a value stepped, a reel scrolled, a viewer panned, a pop-up list's
    // other label chosen.
    const bool popup = item.labels > 1 && !item.Cycles();
    if (random_.Chance(popup ? 0.6 : 0.08)) {
        a.kind = Action::Drag;
        if (popup) {
            a.x2 = a.x;
            a.y2 = a.y + item.height * random_.Between(-(item.labels - 1), item.labels - 1);
            a.note += " (pop-up list)";
        } else {
            a.x2 = a.x + random_.Between(-300, 300);
            a.y2 = a.y + random_.Between(-150, 150);
            a.note += " (drag)";
        }
        a.x2 = std::clamp(a.x2, 0, width_ - 1);
        a.y2 = std::clamp(a.y2, 0, height_ - 1);
    }
    return a;
}

void Walker::Note(const Action& a) {
    char number[16];
    std::snprintf(number, sizeof number, "%6ld ", actions_);
    record_.push_back(number + FormatAction(a));
    // The record grows as the walk goes: a soak stopped from outside can be played back too.
    if (!recordFile_) {
        recordFile_ = std::fopen(config_.record.c_str(), "w");
        if (recordFile_) std::fputs(FormatHeader(header_).c_str(), recordFile_);
    }
    if (recordFile_) {
        std::fprintf(recordFile_, "%s\n", record_.back().c_str());
        std::fflush(recordFile_);
    }
}

void Walker::Perform(const Action& a) {
    ++actions_;
    if (a.kind == Action::Press || a.kind == Action::Drag) typed_ = 0;
    Note(a);
    switch (a.kind) {
    case Action::Press:
        session_->Xdotool(Screen(a.x, a.y) + " mousedown 1 sleep " + std::to_string(a.ms / 1000.0) +
                          " mouseup 1");
        break;
    case Action::Drag: {
        std::string line = Screen(a.x, a.y) + " mousedown 1";
        for (int step = 1; step <= 4; ++step)
            line += " seen" + Screen(a.x + (a.x2 - a.x) * step / 4, a.y + (a.y2 - a.y) * step / 4);
        session_->Xdotool(line + " seen mouseup 1");
        break;
    }
    case Action::Key:
        if (a.ms > 0)
            session_->Xdotool(" keydown " + a.text + " sleep " + std::to_string(a.ms / 1000.0) +
                              " keyup " + a.text);
        else
            session_->Xdotool(" key --delay 10 " + a.text);
        break;
    case Action::Type:
        session_->Xdotool(" type --delay 15 " + a.text);
        break;
    case Action::Move:
        session_->Xdotool(Screen(a.x, a.y));
        break;
    case Action::Restart:
        break;
    }
}

bool Walker::GoToMain(int presses, const std::string& why) {
    for (int i = 0; i < presses && !Stopped(); ++i) {
        ReadList();
        if (list_.page == "Main" && !list_.confirm) return true;
        if (!program_->Running()) return false;
        const DrawnItem* leave = nullptr;
        for (const DrawnItem& item : list_.items)
            if (item.shown && LeavesPage(item) && item.label != "Exit") leave = &item;
        if (!leave || (i % 3 == 2 && (list_.text || list_.keypad))) {
            Perform({Action::Key, 0, 0, 0, 0, 0, i % 2 ? "Escape" : "Return", why});
        } else {
            Action a = PressOn(*leave);
            a.note = why + " (" + a.note + ")";
            Perform(a);
        }
        Observe(5 * config_.slow);
    }
    return list_.page == "Main";
}

void Walker::Restart() {
    const bool clean = !program_->Running() && program_->Status() == 0 && logEnded_;
    restartedByFault_ = !faults_.empty() && !clean;
    // What the desktop held when the program left it cleanly comes back with the restart (the
    // list is the last the program wrote); after a crash, what it had not saved may be gone.
    checkKept_ = clean;
    if (clean) clipsBeforeExit_ = list_.clips;
    ++restarts_;
    lastRestart_ = actions_;
    ++actions_;
    Note({Action::Restart, 0, 0, 0, 0, 0, "", ""});
    if (program_) program_->Kill(); // nothing when it has ended
    if (!StartProgram()) std::printf("soak: the restart failed\n");
}

bool Walker::ExitProgram() {
    if (!program_->Running()) return true;
    GoToMain(30, "the end: on the way to Main");
    ReadList();
    if (!PressItem("Exit", "", "the end: Exit")) return false;
    if (!WaitForList([](const DrawnList& l) { return l.confirm; }, 10 * config_.slow)) return false;
    CheckFrames("before the last exit");
    const DrawnItem* confirm = list_.Find("Confirm");
    if (!confirm) return false;
    Action a = PressOn(*confirm);
    a.note = "the end: Confirm";
    Perform(a);
    exiting_ = false;
    const auto until = Clock::now() + std::chrono::duration<double>(30 * config_.slow);
    while (program_->Running() && Clock::now() < until) {
        ReadLog();
        if (logEnded_ && !exiting_) {
            exiting_ = true;
            if (!program_->Wait(20 * config_.slow)) {
                Report({"exit", "the log says LOG END but zinth still runs " +
                                    Seconds(20 * config_.slow) + " s later"});
                program_->Kill();
                return false;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (program_->Running()) {
        Report({"exit",
                "Exit and Confirm did not end zinth within " + Seconds(30 * config_.slow) + " s"});
        program_->Kill();
        return false;
    }
    ReadLog();
    const std::string err = testsupport::ReadFile(dir_ + "/err." + std::to_string(runs_));
    const std::optional<Fault> sanitizer = SanitizerReport(err);
    if (sanitizer) Report(*sanitizer);
    if (program_->Status() != 0 && !sanitizer)
        Report({"crash", "zinth ended its last exit with status " +
                             std::to_string(program_->Status()) + "; its standard error ends:\n" +
                             err.substr(err.size() > 3000 ? err.size() - 3000 : 0)});
    return true;
}

int Walker::Run() {
    if (!config_.replay.empty()) {
        std::vector<Action> actions;
        if (!ReadRecord(testsupport::ReadFile(config_.replay), &header_, &actions)) {
            std::printf("soak: %s is not a soak record\n", config_.replay.c_str());
            return 2;
        }
        config_.seed = header_.seed;
        config_.size = header_.size;
        std::sscanf(config_.size.c_str(), "%dx%d", &width_, &height_);
        // The set-up's own actions come again from the set-up; the walk's from the record.
        bool walking = false;
        for (const Action& a : actions) {
            if (a.note.rfind("set-up", 0) != 0) walking = true;
            if (walking) replay_.push_back(a);
        }
        if (replay_.empty()) replay_.push_back({Action::Key, 0, 0, 0, 0, 0, "Escape", ""});
    }
    if (!MakeHome()) {
        std::printf("soak: the home could not be made in %s\n", dir_.c_str());
        return 2;
    }
    xvfbState_ = dir_ + "/xvfb.state";
    if (testsupport::RunProgram({(testsupport::SourceDir() / "scripts/xvfb-fixture").string(),
                                 "start", xvfbState_, config_.size}) != 0) {
        std::printf("soak: no X server\n");
        xvfbState_.clear();
        return 2;
    }
    std::ifstream(xvfbState_) >> display_;
    session_ = std::make_unique<testsupport::ScreenSession>(display_);
    // Each pointer action waits until the program has read the pointer since the last one and
    // rests between two polls, as the screen tests pace theirs.
    session_->PaceByPointerReads([this] {
        if (!program_ || program_->Pid() < 0) return true;
        bool resting = false;
        uint64_t ns = 0;
        return !program_->Look(&resting, &ns) || resting;
    });
    errors_.Load(home_ + "/bin/res/error.res");
    log_ = std::make_unique<LogReader>(home_ + "/.log");
    std::printf("soak: seed %llu, %s, %s minutes, in %s\n", config_.seed, config_.size.c_str(),
                Seconds(config_.minutes).c_str(), dir_.c_str());
    std::fflush(stdout);
    if (!StartProgram()) return faults_.empty() ? 2 : 1;
    for (const ClipPlan& c : kClips)
        if (!ImportClip(c.prefix, c.frames, c.reel) && c.reel < 3) {
            if (!faults_.empty()) break;
            std::printf("soak: the set-up's import of %s failed\n", c.prefix);
            return 2;
        }
    GoToMain(10, "set-up: back to Main");
    const double budget = config_.minutes * 60 - 15 * config_.slow; // the last exit's time
    size_t next = 0;
    while (!Stopped()) {
        if (config_.replay.empty() ? Elapsed() >= budget : next >= replay_.size()) break;
        if (config_.actions > 0 && actions_ >= config_.actions) break;
        if (!program_ || !program_->Running()) {
            if (!Ended()) break;
            if (!program_->Running()) break;
        }
        ReadList();
        const std::string page = list_.page;
        samePage_ = page == lastPage_ ? samePage_ + 1 : 0;
        Action a;
        if (config_.replay.empty()) {
            a = Choose();
        } else {
            a = replay_[next++];
            if (a.kind == Action::Restart) {
                // A restart the walk made after a crash has been made again by the crash.
                if (restartedByFault_) {
                    restartedByFault_ = false;
                    continue;
                }
                if (!program_->Wait(30 * config_.slow)) {
                    Report({"exit", "Exit and Confirm did not end zinth within " +
                                        Seconds(30 * config_.slow) + " s"});
                    program_->Kill();
                }
                Ended();
                continue;
            }
        }
        Perform(a);
        Observe(5 * config_.slow);
        ReadList();
        // A press that left the page is preferred when the walk has stayed long on one page.
        if (!chosenKey_.empty() && list_.page != page && !page.empty()) ++navigation_[chosenKey_];
        chosenKey_.clear();
        lastPage_ = page;
    }
    if (!Stopped() && program_ && program_->Running()) ExitProgram();
    std::string pages;
    for (const std::string& p : pages_)
        pages += (pages.empty() ? "" : ", ") + p;
    std::printf("soak: the walk's record: %s%s\n", config_.record.c_str(),
                faults_.empty() && !config_.keep && config_.dir.empty() &&
                        config_.record.rfind(dir_, 0) == 0
                    ? " (removed with the soak's directory: --record FILE keeps it)"
                    : "");
    std::printf("soak: seed %llu: %ld actions in %s s, %zu pages visited (%s), %d restarts, %zu "
                "fault(s)\n",
                config_.seed, actions_, Seconds(Elapsed()).c_str(), pages_.size(), pages.c_str(),
                restarts_, faults_.size());
    for (const Fault& f : faults_)
        std::printf("  %s: %s\n", f.kind.c_str(), f.detail.substr(0, 300).c_str());
    std::fflush(stdout);
    return faults_.empty() ? 0 : 1;
}

} // namespace soak
