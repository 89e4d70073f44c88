// Tests' handle on a disk recorder's deck side: sim-recorder with a personality and its serial
// line linked in a directory of its own, its byte log, its state and faults on the control
// socket, and a recorder defined on it with the Ddr keyword and opened as start-up opens it.
#pragma once

#include "base/error.h"
#include "testsupport/peerprocess.h"
#include "testsupport/testsupport.h"
#include "video/ddr.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace simtest {

class DeckSide {
public:
    explicit DeckSide(const std::string& personality, int frames = 749,
                      std::vector<std::string> more = {})
        : process_(Arguments(personality, frames, std::move(more))) {}
    bool ready() const { return process_.ready(); }
    std::string link() const { return (dir_.path() / "line").string(); }
    std::string log() const { return testsupport::ReadFile(dir_.path() / "log"); }
    const testsupport::TempDir& dir() const { return dir_; }
    // The control socket's answer to line, without its newline ("" when none came).
    std::string Ask(const std::string& line) const {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, (dir_.path() / "control").c_str(), sizeof a.sun_path - 1);
        std::string reply;
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            const std::string sent = line + "\n";
            if (write(fd, sent.data(), sent.size()) == ssize_t(sent.size())) {
                char b[256];
                long n;
                while ((n = read(fd, b, sizeof b)) > 0)
                    reply.append(b, size_t(n));
            }
        }
        close(fd);
        while (!reply.empty() && reply.back() == '\n')
            reply.pop_back();
        return reply;
    }
    // The recorder's state: "state" answered "ok POSITION PLAYING SPEED LOOP FIRST LAST INPUT
    // RECORDED".
    struct State {
        int position = -1, playing = 0;
        double speed = 0;
        int loop = 0, first = 0, last = 0, input = 0, recorded = 0;
    };
    State state() const {
        std::istringstream in(Ask("state"));
        std::string ok;
        State s;
        in >> ok >> s.position >> s.playing >> s.speed >> s.loop >> s.first >> s.last >> s.input >>
            s.recorded;
        return s;
    }
    // The packets logged since the log held mark characters ("< 05 12 C8 00 00" lines).
    std::vector<std::string> Received(size_t from) const {
        std::vector<std::string> out;
        std::istringstream in(log().substr(from));
        std::string l;
        while (std::getline(in, l))
            if (l.rfind("C0 < ", 0) == 0) out.push_back(l.substr(5));
        return out;
    }

private:
    std::vector<std::string> Arguments(const std::string& personality, int frames,
                                       std::vector<std::string> more) {
        std::vector<std::string> a = {(testsupport::BinDir() / "sim-recorder").string(),
                                      "--personality",
                                      personality,
                                      "--frames",
                                      std::to_string(frames),
                                      "--control",
                                      (dir_.path() / "control").string(),
                                      "--log",
                                      (dir_.path() / "log").string(),
                                      "--serial",
                                      (dir_.path() / "line").string()};
        if (personality == "a60" || personality == "a66") {
            a.push_back("--dir");
            a.push_back((dir_.path() / "frames").string());
        } else {
            a.push_back("--store");
            a.push_back((dir_.path() / "store").string());
        }
        for (std::string& m : more)
            a.push_back(std::move(m));
        return a;
    }
    testsupport::TempDir dir_;
    testsupport::PeerProcess process_;
};

// Configuration lines: board 0 and the login-service recorder on 127.0.0.1 (with its network
// transfer device of 200 frames), recording processed frames over the network into the window
// of 10 frames from 100.
inline const char kLoginRecorderOverTheNetwork[] =
    "\nVideo SIRIUS\nEthernet \"WSD\", \"127.0.0.1\", 200, 0\n"
    "Ddr WSD, 127.0.0.1, 0, 1, 1, 200, ON, 100, 10, ETHER\n";

// Defines the recorders of the lines and opens them as start-up does.
inline void DdrConfigure(const std::vector<std::string>& lines) {
    DdrResetDefinitions();
    for (const std::string& l : lines)
        DdrConfig(l.c_str());
    DdrInit();
}

} // namespace simtest
