// The random-press soak: its set-up, the walk and its end; see walker.h.
#include "testsupport/soak/walker.h"

#include "testsupport/peerprocess.h"
#include "testsupport/screensession.h"
#include "testsupport/soak/walkerparts.h"
#include "testsupport/testsupport.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace soak {
namespace {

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
    // The sample plug-ins of the build, for the plug-in pages to load (the faulty one too: a
    // plug-in that fails must cost the program nothing).
    const fs::path samples =
        fs::path(config_.binDir.empty() ? testsupport::BinDir().string() : config_.binDir) /
        "../plugin/samples";
    for (const char* name : {"invert", "blur", "controls", "pair", "faulty"})
        if (fs::exists(samples / (std::string(name) + ".so"))) {
            fs::create_directories(home_ + "/plugins", ec);
            fs::copy_file(samples / (std::string(name) + ".so"), home_ + "/plugins/" + name + ".so",
                          ec);
        }
    if (config_.recorder && !StartRecorder()) {
        std::printf("soak: sim-recorder did not start\n");
        return false;
    }
    if (config_.deck && !StartDeck()) {
        std::printf("soak: sim-deck did not start\n");
        return false;
    }
    if (config_.devices && !StartDevices()) {
        std::printf("soak: the deck, the tape drive or the audio server did not start\n");
        return false;
    }
    if (config_.sound && !MakeSound()) {
        std::printf("soak: the sound files could not be made\n");
        return false;
    }
    return MakeClips();
}

bool Walker::StartRecorder() {
    const std::string bin =
        config_.binDir.empty() ? testsupport::BinDir().string() : config_.binDir;
    // Its files in the soak's directory, which the program may write; its cables and the frame
    // clock in the program's run directory, made as the program wants it (the owner's alone).
    const std::string at = dir_ + "/recorder", run = home_ + "/run";
    std::error_code ec;
    fs::create_directories(at + "/frames", ec);
    fs::create_directories(run, ec);
    fs::permissions(run, fs::perms::owner_all, ec);
    using Options = std::vector<std::pair<const char*, std::string>>;
    // sim-recorder with the options given (and the switches after them), ready to answer.
    const auto recorder = [&](const Options& options, std::vector<std::string> switches = {}) {
        std::vector<std::string> args = {bin + "/sim-recorder"};
        for (const auto& [option, value] : options) {
            args.push_back(option);
            args.push_back(value);
        }
        args.insert(args.end(), switches.begin(), switches.end());
        return std::make_unique<testsupport::PeerProcess>(std::move(args));
    };
    recorder_ = recorder({
        {"--personality", "a60"},
        {"--frames", "749"},
        {"--fill", "20"},
        {"--dir", at + "/frames"},
        {"--control", at + "/control"},
        {"--log", at + "/log"},
        {"--serial", at + "/line"},
        {"--video-out", run + "/vboard.in1"},
        {"--video-in", run + "/vboard.out1"},
        {"--clock", run + "/frameclock"},
        {"--ports", at + "/ports"},
    });
    if (!recorder_->ready()) return false;
    // Its frame directory is also reached over the network (rcp on its shell port), so that the
    // transfer pages have a recorder to load from and save to.
    std::ifstream ports(at + "/ports");
    std::getline(ports, netPorts_);
    // The SCSI and GIO transfer pages reach the login-service recorder's raw SCSI window and its
    // page bus, both on one disk of 50 frames.
    const std::string faces = dir_ + "/faces";
    fs::create_directories(faces, ec);
    faces_ = recorder(
        {
            {"--personality", "wsd"},
            {"--frames", "50"},
            {"--fill", "10"},
            {"--store", faces + "/store"},
            {"--control", faces + "/control"},
            {"--log", faces + "/log"},
            {"--ports", faces + "/ports"},
            {"--window", faces + "/window"},
            {"--gio", faces + "/gio"},
            {"--gio-store", faces + "/gio-store"},
        },
        {"--gio-shared"});
    if (!faces_->ready()) return false;
    std::ofstream cfg(home_ + "/cfg/default.cfg", std::ios::app);
    cfg << "\nVideo IMPACT, SERIAL1\nDdr A60, " << at << "/line, 0, 1, 1, , ON, 100, 10, 601\n"
        << "Ethernet \"A60\", \"127.0.0.1\", 749, 0\n"
        << "Scsi \"WSD\", \"Studio WSD|" << faces << "/window\", 1.0, 50, 0\n"
        << "Gio \"WSD\", \"Studio WSD|" << faces << "/gio\", 50, 0\n";
    return bool(cfg) && !netPorts_.empty();
}

bool Walker::StartDeck() {
    const std::string bin =
        config_.binDir.empty() ? testsupport::BinDir().string() : config_.binDir;
    // As for the recorder: the deck's files in the soak's directory, its cables and the clock
    // in the program's run directory. The tape is the deck's own (each frame's timecode drawn).
    const std::string at = dir_ + "/deck", run = home_ + "/run";
    std::error_code ec;
    fs::create_directories(at, ec);
    fs::create_directories(run, ec);
    fs::permissions(run, fs::perms::owner_all, ec);
    deck_ = std::make_unique<testsupport::PeerProcess>(std::vector<std::string>{
        bin + "/sim-deck", "--link", at + "/line", "--standard", "pal", "--at", "250", "--clock",
        run + "/frameclock", "--video-out", run + "/board0.in", "--video-in", run + "/board0.out",
        "--trace", at + "/trace"});
    if (!deck_->ready()) return false;
    std::ofstream cfg(home_ + "/cfg/default.cfg", std::ios::app);
    // The Clip library's archive is the tape in the deck.
    cfg << "\nVideo SIRIUS\nVtr SONY, SoakDeck, , , , , \"" << at << "/line\", LTC, 0, -1, 25, 0\n"
        << "ClipMgtDevice \"VTR\", \"\"\n";
    return bool(cfg);
}

bool Walker::MakeSound() {
    // Half a minute of a 440 Hz tone, stereo at 48 kHz, for the recordings.
    std::string input(48000 * 30 * 4, '\0');
    for (size_t i = 0; i < input.size() / 4; ++i) {
        const int v = int(std::lround(8000 * std::sin(2 * M_PI * 440 * double(i) / 48000)));
        for (size_t c = 0; c < 2; ++c) {
            input[4 * i + 2 * c] = char(v & 0xff);
            input[4 * i + 2 * c + 1] = char((v >> 8) & 0xff);
        }
    }
    std::error_code ec;
    fs::create_directories(home_ + "/audio", ec);
    std::ofstream(home_ + "/input.raw", std::ios::binary) << input;
    std::ofstream conf(home_ + "/asound.conf");
    conf << "pcm.nullpcm { type null; }\npcm.!default { type file; slave.pcm \"nullpcm\"; file \""
         << home_ << "/played.raw\"; infile \"" << home_ << "/input.raw\"; format \"raw\"; }\n";
    if (!conf) return false;
    // A file for the Audio page's Load: two seconds of a 1 kHz tone.
    return Shell("/usr/bin/sox -n -r 48000 -c 2 -b 16 '" + home_ +
                 "/audio/tone.aiff' synth 2 sine 1000 vol 0.25 >/dev/null 2>&1");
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
    if (config_.recorder || config_.deck)
        s.env.push_back("ZINTH_FRAME_CLOCK=" + home_ + "/run/frameclock");
    if (!netPorts_.empty()) s.env.push_back("ZINTH_NET_PORTS=" + netPorts_);
    if (!remoteSam_.empty()) s.env.push_back("REMOTE_SAM=" + remoteSam_);
    if (config_.sound) s.env.push_back("ALSA_CONFIG_PATH=" + home_ + "/asound.conf");
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* v = std::getenv(name)) s.env.push_back(std::string(name) + "=" + v);
    program_ = std::make_unique<Program>(s);
    ++runs_;
    const std::string out = dir_ + "/out." + std::to_string(runs_);
    const std::string err = dir_ + "/err." + std::to_string(runs_);
    std::string why;
    logEnded_ = false;
    exiting_ = false;
    announced_.clear();
    restSeen_ = unnamedPending_ = false;
    // A fault armed for the program that went is not for the start of the next: a server that
    // cannot be reached at the start is a fatal error by design.
    for (auto& [name, injector] : injectors_)
        injector->Disarm();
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
    // Import waits for the destination to be picked on a reel, then for the file's name. A reel
    // the page does not show is brought into its places by a reel's number tab, one reel a press.
    if (!PressItem("ImageLoad", "", "set-up: import")) return false;
    if (!ShowReel(reel, "set-up: reel " + std::to_string(reel + 1) + " shown")) {
        std::printf("soak: set-up: the Images page shows no reel %d; %s is not imported\n",
                    reel + 1, prefix.c_str());
        return false;
    }
    const DrawnReel reelShown = *list_.ReelShown(reel);
    Perform({Action::Press, reelShown.x + reelShown.width / 2, reelShown.y + reelShown.height / 2,
             0, 0, 120, "", "set-up: onto reel " + std::to_string(reel + 1)});
    WaitForList([](const DrawnList& l) { return l.text; }, 10 * config_.slow);
    std::string rubOut;
    for (int i = 0; i < 16; ++i)
        rubOut += " BackSpace";
    Perform({Action::Key, 0, 0, 0, 0, 0, rubOut.substr(1), "set-up: the name"});
    Perform({Action::Type, 0, 0, 0, 0, 0, prefix + "0001", "set-up: the first file"});
    Perform({Action::Key, 0, 0, 0, 0, 0, "Return", "set-up: import it"});
    // The clip takes the files' name without the separator before their numbers.
    std::string clip = prefix;
    while (!clip.empty() && (clip.back() == '.' || clip.back() == '_' || clip.back() == '-'))
        clip.pop_back();
    const std::string done = std::to_string(frames) + (frames == 1 ? " frame" : " frames") +
                             " imported into clip " + clip + " on reel " + std::to_string(reel + 1);
    if (!WaitFor(done, 30 * config_.slow)) {
        std::printf("soak: set-up: the log does not say \"%s\"\n", done.c_str());
        return false;
    }
    Observe(5 * config_.slow);
    // The walk starts with the reels every start shows.
    return ShowReel(0, "set-up: the first reels shown again");
}

// Steps the reels the page shows with the number tab of its first reel place until the reel is
// in one of them (the tab's lower half shows the next reel, its upper half the one before);
// false when the page has no reel places or the reel never comes.
bool Walker::ShowReel(int reel, const std::string& why) {
    for (int press = 0; press <= 20; ++press) {
        ReadList();
        if (list_.ReelShown(reel)) return true;
        const DrawnReel* place = nullptr;
        for (const DrawnReel& r : list_.reels)
            if (r.reel < kFollowingReels && (!place || r.reel < place->reel)) place = &r;
        if (!place || press == 20) return false;
        const bool later = reel > place->reel;
        const int x = place->x + kReelTabWidth / 2,
                  y = place->y + (later ? place->height / 4 : place->height * 3 / 4);
        const long draws = list_.draws;
        Perform({Action::Press, x, y, 0, 0, 120, "",
                 why + (later ? " (the next reel)" : " (the reel before)")});
        const auto until = Clock::now() + std::chrono::duration<double>(5 * config_.slow);
        while (list_.draws == draws && program_->Running() && Clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ReadList();
        }
        Observe(2 * config_.slow);
    }
    return false;
}

void Walker::Restart() {
    const bool clean = !program_->Running() && program_->Status() == 0 && logEnded_;
    restartedByFault_ = !faults_.empty() && !clean;
    // What the desktop held when the program left it cleanly comes back with the restart (the
    // list is the last the program wrote); after a crash, what it had not saved may be gone,
    // but not a clip it said it had made: that must be back as after a kill.
    checkKept_ = clean;
    if (clean) clipsBeforeExit_ = list_.clips;
    if (!clean) {
        TakeUnnamed();
        clipsAtKill_ = list_.clips;
        announcedAtKill_ = announced_;
        checkKill_ = true;
    }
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
    const std::optional<Fault> sanitizer = SanitizerReport(err, logEnded_);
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
        if (!ImportClip(c.prefix, c.frames, c.reel)) {
            if (!faults_.empty()) break;
            std::printf("soak: the set-up's import of %s failed\n", c.prefix);
            return 2;
        }
    if (faults_.empty()) CheckIdentity();
    GoToMain(10, "set-up: back to Main");
    const double budget = config_.minutes * 60 - 15 * config_.slow; // the last exit's time
    size_t next = 0;
    while (!Stopped()) {
        if (config_.replay.empty() ? Elapsed() >= budget : next >= replay_.size()) break;
        if (config_.actions > 0 && actions_ >= config_.actions) break;
        if (!program_ || !program_->Running()) {
            if (!Ended()) break;
            // After Exit and Confirm a replay starts the program again where its record says.
            const bool restartNext = !config_.replay.empty() && next < replay_.size() &&
                                     replay_[next].kind == Action::Restart;
            if (!program_->Running() && !restartNext) break;
        }
        ReadList();
        const std::string page = list_.page;
        samePage_ = page == lastPage_ ? samePage_ + 1 : 0;
        Action a;
        if (config_.replay.empty()) {
            if (!ChooseDeviceAction(&a)) a = Choose();
        } else {
            a = replay_[next++];
            if (a.kind == Action::Restart) {
                // A restart the walk made after a crash has been made again by the crash.
                if (restartedByFault_) {
                    restartedByFault_ = false;
                    continue;
                }
                if (program_->Running()) {
                    if (!program_->Wait(30 * config_.slow)) {
                        Report({"exit", "Exit and Confirm did not end zinth within " +
                                            Seconds(30 * config_.slow) + " s"});
                        program_->Kill();
                    }
                    Ended(); // a crash restarts it there: this is that restart
                    restartedByFault_ = false;
                }
                // A clean end: the walk started the program again, and so does the replay.
                if (!program_->Running()) Restart();
                continue;
            }
        }
        if (a.kind == Action::Fault || a.kind == Action::Kill) {
            ++actions_;
            Note(a);
            if (a.kind == Action::Fault)
                InjectFault(a);
            else
                KillProgram();
            continue;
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
    std::string missing;
    for (const std::string& p : PagesMissing())
        missing += (missing.empty() ? "" : ", ") + p;
    std::printf("soak: pages of Main and Effects not reached: %s\n",
                missing.empty() ? "none" : missing.c_str());
    if (!config_.pages.empty()) {
        std::string spent;
        for (const std::string& p : config_.pages) {
            const auto at = namedActions_.find(p);
            spent += (spent.empty() ? "" : ", ") + p + " " +
                     std::to_string(at == namedActions_.end() ? 0 : at->second);
        }
        std::printf("soak: actions on the pages named (and the pages they open): %s\n",
                    spent.c_str());
    }
    if (config_.devices) {
        std::string by;
        for (const auto& [name, injector] : injectors_)
            by += name + " " + std::to_string(injector->Injected().size()) + ", ";
        std::printf("soak: faults injected: %sdeck input stalls %ld, tape %ld\n", by.c_str(),
                    deckStalls_, tapeFaults_);
    }
    std::printf("soak: seed | actions | pages | restarts | kills | injected faults | errors "
                "shown | identity checks | faults\n");
    std::printf("soak: %llu | %ld | %zu | %d | %ld | %ld | %ld | %d | %zu\n", config_.seed,
                actions_, pages_.size(), restarts_, kills_, InjectedFaults(), errorsShown_,
                identityChecks_, faults_.size());
    std::fflush(stdout);
    return faults_.empty() ? 0 : 1;
}

} // namespace soak
