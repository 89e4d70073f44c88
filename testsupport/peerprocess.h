// A simulated peer started by a test as its own process: the program and its arguments, its
// standard output read until a line says "ready" or "ready " and more, such as the port it
// took (10 s at most: a loaded machine), ended with
// SIGTERM and a bounded wait (then SIGKILL) with the handle. The peer also ends if the test
// process dies.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <string>
#include <vector>

namespace testsupport {

class PeerProcess {
public:
    explicit PeerProcess(std::vector<std::string> args) {
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) return;
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(1);
            dup2(out[1], 1);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        std::string said;
        pollfd p = {out[0], POLLIN, 0};
        while (!FindReady(said) && poll(&p, 1, 10000) > 0) {
            char buf[64];
            const long n = read(out[0], buf, sizeof buf);
            if (n <= 0) break;
            said.append(buf, size_t(n));
        }
        close(out[0]);
        ready_ = FindReady(said);
    }
    ~PeerProcess() {
        if (!Stop(10000) && pid_ > 0) {
            kill(pid_, SIGKILL); // a peer deaf to SIGTERM must not hold the test up
            waitpid(pid_, nullptr, 0);
        }
    }
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // Asks the peer to end (SIGTERM) and waits at most timeoutMs for it: true once it has
    // ended by itself.
    bool Stop(int timeoutMs) {
        if (pid_ <= 0) return true;
        kill(pid_, SIGTERM);
        for (int waited = 0; waited <= timeoutMs; waited += 5) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return true;
            }
            usleep(5000);
        }
        return false;
    }
    // Ends the peer at once, as a crash would.
    void Kill() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    bool ready() const { return ready_; }
    // What the ready line said after "ready " ("" for a bare "ready").
    const std::string& readyWords() const { return readyWords_; }
    pid_t pid() const { return pid_; }

private:
    // True once a whole line of said is "ready" or begins with "ready "; keeps the rest.
    bool FindReady(const std::string& said) {
        for (size_t at = 0; at < said.size();) {
            const size_t end = said.find('\n', at);
            if (end == std::string::npos) return false;
            const std::string line = said.substr(at, end - at);
            if (line == "ready" || line.rfind("ready ", 0) == 0) {
                readyWords_ = line.size() > 6 ? line.substr(6) : "";
                return true;
            }
            at = end + 1;
        }
        return false;
    }

    pid_t pid_ = -1;
    bool ready_ = false;
    std::string readyWords_;
};

// Sends one line to a peer's control socket (a Unix stream socket taking a line a connection)
// and reads its answer: true when it says "ok".
inline bool PeerControlLine(const std::string& socketPath, const std::string& line) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, socketPath.c_str(), sizeof a.sun_path - 1);
    bool ok = false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        const std::string sent = line + "\n";
        char reply[8] = {};
        ok = write(fd, sent.data(), sent.size()) == ssize_t(sent.size()) &&
             read(fd, reply, sizeof reply) > 0 && std::strncmp(reply, "ok", 2) == 0;
    }
    close(fd);
    return ok;
}

} // namespace testsupport
