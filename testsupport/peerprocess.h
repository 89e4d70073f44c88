// A simulated peer started by a test as its own process: the program and its arguments, its
// standard output read until it says "ready" (10 s at most: a loaded machine), ended with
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
        while (said.find("ready\n") == std::string::npos && poll(&p, 1, 10000) > 0) {
            char buf[64];
            const long n = read(out[0], buf, sizeof buf);
            if (n <= 0) break;
            said.append(buf, size_t(n));
        }
        close(out[0]);
        ready_ = said.find("ready\n") != std::string::npos;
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
    bool ready() const { return ready_; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    bool ready_ = false;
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
