// Tests' handle on the simulated motion-JPEG recorder: sim-jpegrecorder started on a link in a
// scratch directory with the settings given, waited for until it is ready, ended with the
// handle. The test reads the recorder's log of blocks, atoms, rewinds and data, and changes its
// settings while it runs through its control socket.
#pragma once

#include "devices/mjrec.h"
#include "platform/devclock.h"
#include "testsupport/peerprocess.h"
#include "testsupport/testsupport.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace mjrtest {

class Recorder {
public:
    explicit Recorder(const std::vector<std::string>& settings = {}) {
        // A hundred times real time: the library's naps of a second take 10 ms, and a command's
        // time-out on the tape device (180 s) still leaves the recorder 1.8 s to answer, which a
        // loaded machine needs when it codes or stores a frame (at a thousand times, 180 ms
        // failed recordings). A test of a silent recorder runs the clock faster while it waits.
        DevClockSetSpeed(100);
        link_ = (dir_ / "mjr.link").string();
        control_ = (dir_ / "mjr.control").string();
        std::vector<std::string> args = {(testsupport::BinDir() / "sim-jpegrecorder").string(),
                                         "--link",
                                         link_,
                                         "--trace",
                                         (dir_ / "recorder.log").string(),
                                         "--control",
                                         control_,
                                         "--pages",
                                         (dir_ / "pages.store").string(),
                                         "--shown",
                                         (dir_ / "shown.raw").string(),
                                         "--received",
                                         (dir_ / "received.raw").string()};
        for (const std::string& s : settings) {
            args.push_back("--set");
            args.push_back(s);
        }
        peer_ = std::make_unique<testsupport::PeerProcess>(args);
    }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    bool ready() const { return peer_ && peer_->ready(); }
    const testsupport::TempDir& dir() const { return dir_; }
    // The device string that reaches this recorder, with further options.
    std::string Setup(const std::string& more = "") const {
        return "SCSI,dev=" + link_ + (more.empty() ? "" : "," + more);
    }
    mjr::Handle* Open(const std::string& more = "") const {
        return mjr::sv_open(Setup(more).c_str());
    }

    // The frames the recorder showed from display streams, UYVY one after the other.
    std::string Shown() const { return testsupport::ReadFile(dir_ / "shown.raw"); }
    // The data blocks of the motion-JPEG display streams the recorder received, as they came.
    std::string Received() const { return testsupport::ReadFile(dir_ / "received.raw"); }
    // The recorder's page store: its frame pages in its own layout.
    std::string Pages() const { return testsupport::ReadFile(dir_ / "pages.store"); }

    std::vector<std::string> Log() const {
        std::vector<std::string> lines;
        std::istringstream in(testsupport::ReadFile(dir_ / "recorder.log"));
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        return lines;
    }
    // Where the log stands now: Since(mark) gives what came after.
    size_t Mark() const { return Log().size(); }
    std::vector<std::string> Since(size_t mark, const std::string& prefix = "") const {
        std::vector<std::string> all = Log(), out;
        for (size_t i = mark; i < all.size(); ++i)
            if (all[i].compare(0, prefix.size(), prefix) == 0) out.push_back(all[i]);
        return out;
    }
    // A VTR edit's steps in the log since mark: the autoedit's lines and the starts ("record IN
    // OUT", "display IN OUT"), not a stream's own lines.
    std::vector<std::string> EditSteps(size_t mark) const {
        std::vector<std::string> steps;
        for (const std::string& l : Since(mark)) {
            const size_t space = l.find(' ');
            const bool start = (l.rfind("record ", 0) == 0 || l.rfind("display ", 0) == 0) &&
                               space + 1 < l.size() && std::isdigit(uint8_t(l[space + 1]));
            if (start || l.rfind("autoedit", 0) == 0) steps.push_back(l);
        }
        return steps;
    }
    const std::string& ControlPath() const { return control_; }
    const std::string& LinkPath() const { return link_; }
    // Changes a setting while the recorder runs; true once taken.
    bool Set(const std::string& kv) const {
        return testsupport::PeerControlLine(control_, "set " + kv);
    }

private:
    testsupport::TempDir dir_;
    std::string link_, control_;
    std::unique_ptr<testsupport::PeerProcess> peer_;
};

// Sets or clears an environment variable for one test.
class EnvSetting {
public:
    EnvSetting(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvSetting() {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }
    EnvSetting(const EnvSetting&) = delete;
    EnvSetting& operator=(const EnvSetting&) = delete;

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

// A handle closed when the test ends.
struct Closer {
    void operator()(mjr::Handle* h) const {
        if (h) mjr::sv_close(h);
    }
};
using HandlePtr = std::unique_ptr<mjr::Handle, Closer>;

} // namespace mjrtest
