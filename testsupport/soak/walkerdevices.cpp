// The random-press soak's outside equipment (--devices): the peers, the fault injectors in
// front of them, the faults the walk puts in and the kills; see walker.h.
#include "testsupport/soak/walker.h"

#include "testsupport/peerprocess.h"
#include "testsupport/soak/walkerparts.h"
#include "testsupport/testsupport.h"

#include <termios.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace soak {
namespace {

// How many commands of the operation code the drive's trace shows so far.
long CommandsSeen(const std::string& trace, int op) {
    std::ifstream in(trace);
    char want[8];
    std::snprintf(want, sizeof want, "%02x ", op);
    long n = 0;
    for (std::string line; std::getline(in, line);)
        if (line.rfind(want, 0) == 0) ++n;
    return n;
}

} // namespace

bool Walker::StartDevices() {
    const std::string bin =
        config_.binDir.empty() ? testsupport::BinDir().string() : config_.binDir;
    const std::string at = dir_ + "/deck", run = home_ + "/run";
    std::error_code ec;
    fs::create_directories(at, ec);
    // The serial deck on the recorder's board, cabled to its second input and output; the
    // program reaches its line through the pty proxy.
    deckLink_ = at + "/deck.line";
    deck_ = std::make_unique<testsupport::PeerProcess>(std::vector<std::string>{
        bin + "/sim-deck", "--link", deckLink_, "--standard", "pal", "--at", "250", "--clock",
        run + "/frameclock", "--video-out", run + "/vboard.in2", "--video-in", run + "/vboard.out2",
        "--trace", at + "/trace"});
    if (!deck_->ready()) return false;
    auto deck = Injector::Pty("deck", deckLink_, at + "/line", B38400, true);
    if (!deck) return false;
    injectors_["deck"] = std::move(deck);
    std::ofstream cfg(home_ + "/cfg/default.cfg", std::ios::app);
    cfg << "\nVtr SONY, SoakDeck, , , , , \"" << at << "/line\", LTC, 0, -1, 25, 0\n";
    cfg.close();
    return ProxyNetPorts() && StartTape() && StartAudioServer();
}

// The recorder's network ports are reached through a proxy each.
bool Walker::ProxyNetPorts() {
    std::string rewritten;
    std::stringstream in(netPorts_);
    for (std::string entry; std::getline(in, entry, ',');) {
        const size_t eq = entry.find('=');
        if (eq == std::string::npos) return false;
        const std::string service = entry.substr(0, eq);
        auto proxy = Injector::Tcp("recorder-" + service, std::atoi(entry.c_str() + eq + 1));
        if (!proxy) return false;
        rewritten += (rewritten.empty() ? "" : ",") + service + "=" + std::to_string(proxy->Port());
        injectors_["recorder-" + service] = std::move(proxy);
    }
    netPorts_ = rewritten;
    return !netPorts_.empty();
}

// The SCSI tape drive on a link of its own, named as the Clip library's device; its faults go
// in through its control socket, at the next command of an operation code its trace counts.
bool Walker::StartTape() {
    const std::string bin =
        config_.binDir.empty() ? testsupport::BinDir().string() : config_.binDir;
    const std::string at = dir_ + "/tape";
    std::error_code ec;
    fs::create_directories(at, ec);
    tapeControl_ = at + "/control";
    tapeTrace_ = at + "/trace";
    tape_ = std::make_unique<testsupport::PeerProcess>(std::vector<std::string>{
        bin + "/sim-tapedrive", "--link", at + "/link", "--image", at + "/tape.img", "--trace",
        tapeTrace_, "--control", tapeControl_});
    if (!tape_->ready()) return false;
    std::ofstream cfg(home_ + "/cfg/default.cfg", std::ios::app);
    cfg << "ClipMgtDevice \"Tape\", \"" << at << "/link\"\n";
    return bool(cfg);
}

// The audio server on a loopback port of its own, reached through a proxy as a remote server
// (the program then starts none itself).
bool Walker::StartAudioServer() {
    const std::string bin =
        config_.binDir.empty() ? testsupport::BinDir().string() : config_.binDir;
    const std::string at = dir_ + "/audioserver";
    std::error_code ec;
    fs::create_directories(at + "/store", ec);
    fs::create_directories(home_ + "/audio", ec);
    audio_ = std::make_unique<testsupport::PeerProcess>(std::vector<std::string>{
        bin + "/sim-audioserver", "--port", "0", "--store", at + "/store"});
    if (!audio_->ready()) return false;
    const int port = std::atoi(audio_->readyWords().c_str());
    if (port <= 0) return false;
    auto proxy = Injector::Tcp("audio", port);
    if (!proxy) return false;
    remoteSam_ = "127.0.0.1:" + std::to_string(proxy->Port());
    injectors_["audio"] = std::move(proxy);
    std::ofstream cfg(home_ + "/cfg/default.cfg", std::ios::app);
    cfg << "\nAudioDevice \"Zozuv\", \"48000HZ\"\n";
    return bool(cfg);
}

// Now and then a fault for one of the devices; a kill now and then, more likely soon after the
// program said it made a clip (the moment a clip not yet safe would be lost).
bool Walker::ChooseDeviceAction(Action* a) {
    if (!config_.devices || !program_ || !program_->Running()) return false;
    const long since = actions_ - lastRestart_;
    const bool fresh = actions_ - lastAnnounced_ <= 3;
    if (since > 30 && random_.Chance(fresh ? 0.3 : 0.004)) {
        *a = {Action::Kill,
              0,
              0,
              0,
              0,
              0,
              "",
              fresh ? "kill -9 just after a clip was made" : "kill -9"};
        return true;
    }
    if (!random_.Chance(0.04)) return false;
    std::vector<std::string> devices;
    for (const auto& [name, injector] : injectors_)
        devices.push_back(name);
    devices.push_back("tape");
    const std::string device = devices[size_t(random_.Index(int(devices.size())))];
    const FaultKind kind = kFaultKinds[random_.Index(int(std::size(kFaultKinds)))];
    // The fault's own seed goes into the record, so that a replay spoils the reply the same way.
    *a = {Action::Fault,
          0,
          0,
          0,
          0,
          0,
          device + " " + FaultKindName(kind) + " " + std::to_string(random_.Next() % 1000000),
          "the " + device + "'s next reply spoiled"};
    return true;
}

void Walker::InjectFault(const Action& a) {
    std::stringstream words(a.text);
    std::string device, word;
    unsigned long long seed = 1;
    words >> device >> word >> seed;
    FaultKind kind;
    if (!ParseFaultKind(word, &kind)) return;
    Random random(seed);
    if (device == "tape") {
        // The next command of a kind the library sends: a read, a write or a test for ready.
        static const int ops[] = {0x08, 0x0a, 0x00};
        const int op = ops[random.Index(3)];
        char rule[64];
        const long at = CommandsSeen(tapeTrace_, op) + 1;
        std::snprintf(rule, sizeof rule, "fault %02x@%ld:%s", op, at, TapeFaultRule(kind));
        if (testsupport::PeerControlLine(tapeControl_, rule)) {
            ++tapeFaults_;
            if (kind == FaultKind::Stall) tapeSilences_.Arm(op, at);
        }
        return;
    }
    if (device == "deck" && kind == FaultKind::Stall) {
        // The deck's input stalls: its output cable carries no frame for a while.
        if (testsupport::PeerControlLine(deckLink_ + ".ctl", "stall 10")) ++deckStalls_;
        return;
    }
    const auto it = injectors_.find(device);
    if (it != injectors_.end()) it->second->Arm(kind, random.Next());
}

bool Walker::WaitingOnSilentTape() {
    if (!tapeSilences_.Pending()) return false;
    return tapeSilences_.Waiting([this](int op) { return CommandsSeen(tapeTrace_, op); },
                                 Clock::now());
}

long Walker::InjectedFaults() const {
    long n = tapeFaults_ + deckStalls_;
    for (const auto& [name, injector] : injectors_)
        n += long(injector->Injected().size());
    return n;
}

// kill -9, then a start on the same home: what the program announced and still showed must
// come back.
void Walker::KillProgram() {
    if (!program_ || !program_->Running()) return;
    ReadLog();
    ReadList();
    TakeUnnamed();
    clipsAtKill_ = list_.clips;
    announcedAtKill_ = announced_;
    program_->Kill();
    ++kills_;
    ++restarts_;
    lastRestart_ = actions_;
    announced_.clear();
    checkKill_ = true;
    checkKept_ = false;
    if (!StartProgram()) std::printf("soak: the start after the kill failed\n");
}

std::vector<std::string> Walker::PagesMissing() const {
    // The Disk recorder page opens only with a recorder's board.
    const bool recorder = config_.recorder || config_.devices;
    std::vector<std::string> missing;
    for (size_t i = 0; i < kPageStepCount; ++i) {
        const std::string target = kPageSteps[i].target;
        if (pages_.count(target) || (target == "DiskRecorder" && !recorder)) continue;
        if (!config_.pages.empty() && !Named(target)) continue;
        if (std::find(missing.begin(), missing.end(), target) == missing.end())
            missing.push_back(target);
    }
    return missing;
}

bool Walker::Named(const std::string& page) const {
    return !NamedRoot(page).empty();
}

std::string Walker::NamedRoot(const std::string& page) const {
    for (const std::string& p : config_.pages)
        if (page.rfind(p, 0) == 0) return p;
    return "";
}

bool Walker::Within(const std::string& page) {
    if (config_.pages.empty()) return true;
    if (page != withinPage_) {
        // A page opened from a named page (a browser, the keyer of a layer) is part of it; one
        // opened from Main, Effects or a page outside is not.
        const bool route = page == "Main" || page == "Effects";
        const bool fromNamed = withinNamed_ && !withinPage_.empty();
        const std::string root = NamedRoot(page);
        withinNamed_ = !root.empty() || (!route && fromNamed);
        within_ = route || withinNamed_;
        // The named page the walk is in (with the pages it opened): its own count of actions.
        if (!root.empty()) {
            if (root != withinRoot_) treeActions_ = 0;
            withinRoot_ = root;
        } else if (!withinNamed_) {
            withinRoot_.clear();
        }
        withinPage_ = page;
    }
    if (!withinRoot_.empty()) {
        ++treeActions_;
        ++namedActions_[withinRoot_];
    }
    return within_;
}

} // namespace soak
