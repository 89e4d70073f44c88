// Tests' handle on a simulated network recorder: sim-recorder with a personality, its store (a
// file, or the rcp recorders' frame directory), its byte log and control socket, its ports put
// where the program looks them up. Ended with the handle.
#pragma once

#include "platform/netlink.h"
#include "testsupport/peerprocess.h"
#include "testsupport/testsupport.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace simtest {

// The SCSI and page-bus faces a recorder is started with (their sockets in its directory).
struct Faces {
    bool scsi = false, window = false, gio = false;
    int blockLength = 512;
    bool ntsc = false;
};
// The deck side a recorder is started with: its serial face (line(), with --baud and --version
// when given) and further options as they stand ("--clock", PATH ...).
struct DeckOptions {
    bool serial = false;
    unsigned baud = 0;
    double version = 0;
    std::vector<std::string> options;
};

class Recorder {
public:
    // personality: a66, a60, a65, accom, wsd, qf.
    Recorder(const std::string& personality, int frames, int fill = 0, const Faces& more = {},
             const DeckOptions& deck = {})
        : personality_(personality), rcp_(personality == "a66" || personality == "a60"),
          process_(Arguments(personality, frames, fill, more, deck)) {
        ports_ = testsupport::ReadFile(dir_.path() / "ports");
        while (!ports_.empty() && ports_.back() == '\n')
            ports_.pop_back();
        setenv("ZINTH_NET_PORTS", ports_.c_str(), 1);
        platform::NetReloadPorts();
    }
    ~Recorder() {
        unsetenv("ZINTH_NET_PORTS");
        platform::NetReloadPorts();
    }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    bool ready() const { return process_.ready(); }
    const std::string& ports() const { return ports_; }
    std::string log() const { return testsupport::ReadFile(dir_.path() / "log"); }
    // The log once it holds what (the recorder logs a burst after it has arrived, which can be
    // after the program's call has returned); waits at most 30 s: on a loaded machine a load of
    // a few hundred frames can take several seconds to reach its last one.
    std::string LogWhen(const std::string& what) const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            const std::string l = log();
            if (l.find(what) != std::string::npos) return l;
            usleep(5000);
        }
        return log();
    }
    bool Control(const std::string& line) const {
        return testsupport::PeerControlLine((dir_.path() / "control").string(), line);
    }
    // The deck's state line ("ok position P speed S loop F L on|off segment N input I ref R
    // recorded N", and " panel ..." for the key panel), or "" without an answer.
    std::string State() const {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, (dir_.path() / "control").c_str(), sizeof a.sun_path - 1);
        std::string answer;
        if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            write(fd, "state\n", 6) == 6) {
            char c;
            while (read(fd, &c, 1) == 1 && c != '\n')
                answer += c;
        }
        if (fd >= 0) close(fd);
        return answer;
    }
    // One number of the state line: the word after name.
    double StateValue(const std::string& name) const {
        const std::string s = State();
        const size_t at = s.find(" " + name + " ");
        return at == std::string::npos ? -1e9 : std::atof(s.c_str() + at + name.size() + 2);
    }
    // The serial face's link: a path with "/dev/tty" in it, as a serial port is named.
    std::string line() const { return (dir_.path() / "dev" / "ttyd2").string(); }
    // Frame n as the wire carries it (qf: field by field), empty when the recorder has none.
    std::string Frame(int n, int bytes) const {
        if (rcp_) return testsupport::ReadFile(dir_.path() / "frames" / std::to_string(n));
        std::ifstream in(dir_.path() / "store", std::ios::binary);
        std::string f(size_t(bytes), '\0');
        in.seekg(std::streamoff(n) * bytes);
        in.read(f.data(), bytes);
        return in.gcount() == bytes ? f : std::string();
    }
    void SetFrame(int n, const std::string& bytes) const {
        if (rcp_) {
            testsupport::WriteFile(dir_.path() / "frames" / std::to_string(n), bytes);
            return;
        }
        std::fstream out(dir_.path() / "store", std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(std::streamoff(n) * std::streamoff(bytes.size()));
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    const testsupport::TempDir& dir() const { return dir_; }
    // Where the faces listen when asked for.
    std::string scsi() const { return (dir_.path() / "scsi").string(); }
    std::string window() const { return (dir_.path() / "window").string(); }
    std::string gio() const { return (dir_.path() / "gio").string(); }
    std::string disk() const { return (dir_.path() / "disk").string(); }
    std::string gioStore() const { return (dir_.path() / "gio-store").string(); }

private:
    std::vector<std::string> Arguments(const std::string& personality, int frames, int fill,
                                       const Faces& more, const DeckOptions& deck) {
        std::vector<std::string> a = {(testsupport::BinDir() / "sim-recorder").string(),
                                      "--personality",
                                      personality,
                                      "--frames",
                                      std::to_string(frames),
                                      "--ports",
                                      (dir_.path() / "ports").string(),
                                      "--control",
                                      (dir_.path() / "control").string(),
                                      "--log",
                                      (dir_.path() / "log").string(),
                                      "--fill",
                                      std::to_string(fill)};
        if (rcp_) {
            a.push_back("--dir");
            a.push_back((dir_.path() / "frames").string());
        } else {
            a.push_back("--store");
            a.push_back((dir_.path() / "store").string());
        }
        const auto put = [&](const char* option, const std::string& value) {
            a.push_back(option);
            a.push_back(value);
        };
        if (more.scsi) put("--scsi", scsi());
        if (more.scsi && personality == "a66") {
            put("--disk", disk());
            put("--block-length", std::to_string(more.blockLength));
        }
        if (more.window) put("--window", window());
        if (more.gio) {
            put("--gio", gio());
            put("--gio-store", gioStore());
        }
        if (more.ntsc) a.push_back("--ntsc");
        if (deck.serial) {
            std::filesystem::create_directories(dir_.path() / "dev");
            put("--serial", line());
        }
        if (deck.baud) put("--baud", std::to_string(deck.baud));
        if (deck.version > 0) put("--version", std::to_string(deck.version));
        a.insert(a.end(), deck.options.begin(), deck.options.end());
        return a;
    }
    testsupport::TempDir dir_;
    std::string personality_;
    bool rcp_;
    testsupport::PeerProcess process_;
    std::string ports_;
};

} // namespace simtest
