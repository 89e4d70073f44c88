// Tests' handle on a simulated probe: started as its own process with the options given, its
// line linked in a scratch directory, waited for until it says it is ready; ended (and its link
// gone) with the handle. The simulator also ends if the test process dies.
#pragma once

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace simtest {

class Probe {
public:
    Probe(const std::string& program, const std::vector<std::string>& options) {
        link_ = (dir_ / "tty").string();
        trace_ = (dir_ / "probe.trace").string();
        std::vector<std::string> args = {(testsupport::BinDir() / program).string(), "--link",
                                         link_, "--trace", trace_};
        args.insert(args.end(), options.begin(), options.end());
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
        // "ready" once the link is in place (10 s at most: a loaded machine).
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
    ~Probe() {
        if (!Stop(10000) && pid_ > 0) {
            kill(pid_, SIGKILL); // a simulator deaf to SIGTERM must not hold the test up
            waitpid(pid_, nullptr, 0);
        }
    }
    // Asks the simulator to end (SIGTERM) and waits at most timeoutMs for it: true once it has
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
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    bool ready() const { return ready_; }
    const std::string& link() const { return link_; }
    // What the probe received and sent, one "recv ..." or "send ..." line per burst.
    std::string trace() const { return testsupport::ReadFile(trace_); }
    // The bytes it received, in the trace's form, all bursts joined.
    std::string received() const {
        std::string all, t = trace();
        for (size_t at = 0; (at = t.find("recv ", at)) != std::string::npos;) {
            const size_t end = t.find('\n', at);
            all += t.substr(at + 5, end - at - 5);
            at = end;
        }
        return all;
    }
    // received(), once it holds what (the probe traces a burst after it has arrived, which can
    // be after the program's call has returned); waits at most 5 s.
    std::string received(const std::string& what) const {
        for (int i = 0; i < 1000; ++i) {
            const std::string r = received();
            if (r.find(what) != std::string::npos) return r;
            usleep(5000);
        }
        return received();
    }
    const testsupport::TempDir& dir() const { return dir_; }

private:
    testsupport::TempDir dir_;
    std::string link_, trace_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

} // namespace simtest
