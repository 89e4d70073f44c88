// Tests' handle on the simulated data-archive card: a scratch directory with the library's
// directory laid out in it (from home/dataarchive, with the settings the test gives), the card
// bus directory, and sim-archivecard started there on its window file, tape image and trace.
// The library's state is put back as at the start of a process, its clock runs fast.
#pragma once

#include "devices/dacard.h"
#include "devices/daerror.h"
#include "devices/dalogic.h"
#include "devices/dastate.h"
#include "devices/davolume.h"
#include "platform/devclock.h"
#include "testsupport/peerprocess.h"
#include "testsupport/testsupport.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace cardtest {

namespace fs = std::filesystem;

// The shipped configuration with some keys replaced ("KEY value"), removed ("KEY") or added.
inline std::string Config(const std::vector<std::string>& changes) {
    std::string shipped =
        testsupport::ReadFile(testsupport::HomeSourceDir() / "dataarchive/lib/zuzConfigFile");
    std::string out;
    size_t at = 0;
    while (at < shipped.size()) {
        const size_t end = shipped.find('\n', at);
        const std::string line = shipped.substr(at, end - at);
        at = end == std::string::npos ? shipped.size() : end + 1;
        const std::string key = line.substr(0, line.find(' '));
        bool changed = false;
        for (const std::string& c : changes)
            if (c.substr(0, c.find(' ')) == key) changed = true;
        if (!changed) out += line + "\n";
    }
    for (const std::string& c : changes)
        if (c.find(' ') != std::string::npos) out += c + "\n";
    return out;
}

class Library {
public:
    // Lays out the library's directory and points ZUZ_HOME and the card bus at the scratch.
    explicit Library(const std::string& config = Config({})) {
        home_ = dir_ / "zuz";
        fs::create_directories(home_ / "lib");
        fs::create_directories(home_ / "repository");
        fs::copy(testsupport::HomeSourceDir() / "dataarchive/sup", home_ / "sup",
                 fs::copy_options::recursive);
        testsupport::WriteFile(home_ / "lib/zuzConfigFile", config);
        fs::create_directories(dir_ / "bus");
        setenv("ZUZ_HOME", home_.c_str(), 1);
        setenv("ZINTH_CARDBUS_DIR", (dir_ / "bus").c_str(), 1);
        dvStateReset();
        hlXlxResetTablesForTest();
        dvAbortResetForTest();
        dvVolumeResetForTest();
        closeErrorLog();
        clearErrorInfo();
        dvLogLimit(0, 0);
        hlSetTimeOut(200);
        DevClockSetSpeed(1000);
        DevClockResetPauses();
    }
    ~Library() {
        dvVolumeResetForTest();
        dvStateReset();
        closeErrorLog();
    }
    const fs::path& home() const { return home_; }
    const testsupport::TempDir& dir() const { return dir_; }

private:
    testsupport::TempDir dir_;
    fs::path home_;
};

class Card {
public:
    // Starts the card on the library's bus; options as sim-archivecard takes them.
    Card(const Library& lib, const std::vector<std::string>& options,
         const std::string& name = "vme0a32s")
        : trace_((lib.dir() / "card.trace").string()), tape_((lib.dir() / "tape.img").string()),
          process_(Arguments(lib, options, name)) {}
    Card(const Card&) = delete;
    Card& operator=(const Card&) = delete;
    bool ready() const { return process_.ready(); }
    pid_t pid() const { return process_.pid(); }
    std::string trace() const { return testsupport::ReadFile(trace_); }
    // The trace's lines that begin with prefix, joined by newlines.
    std::string lines(const std::string& prefix) const {
        std::string t = trace(), out;
        size_t at = 0;
        while (at < t.size()) {
            const size_t end = t.find('\n', at);
            const std::string line = t.substr(at, end - at);
            if (line.rfind(prefix, 0) == 0) out += line + "\n";
            if (end == std::string::npos) break;
            at = end + 1;
        }
        return out;
    }
    // Waits (at most 10 s) until the trace holds what.
    bool awaitTrace(const std::string& what) const {
        for (int i = 0; i < 2000; ++i) {
            if (trace().find(what) != std::string::npos) return true;
            usleep(5000);
        }
        return false;
    }
    const std::string& tape() const { return tape_; }

private:
    std::vector<std::string> Arguments(const Library& lib, const std::vector<std::string>& options,
                                       const std::string& name) const {
        std::vector<std::string> args = {(testsupport::BinDir() / "sim-archivecard").string(),
                                         "--dir",
                                         (lib.dir() / "bus").string(),
                                         "--name",
                                         name,
                                         "--trace",
                                         trace_,
                                         "--tape",
                                         tape_};
        args.insert(args.end(), options.begin(), options.end());
        return args;
    }
    std::string trace_, tape_;
    testsupport::PeerProcess process_;
};

} // namespace cardtest
