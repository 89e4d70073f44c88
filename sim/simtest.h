// Tests' handle on a simulated probe: started as its own process with the options given, its
// line linked in a scratch directory, waited for until it says it is ready; ended (and its link
// gone) with the handle. The simulator also ends if the test process dies.
#pragma once

#include "testsupport/peerprocess.h"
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
    Probe(const std::string& program, const std::vector<std::string>& options)
        : link_((dir_ / "tty").string()), trace_((dir_ / "probe.trace").string()),
          process_(Arguments(program, options)) {}
    // Asks the simulator to end (SIGTERM) and waits at most timeoutMs for it: true once it has
    // ended by itself.
    bool Stop(int timeoutMs) { return process_.Stop(timeoutMs); }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    bool ready() const { return process_.ready(); }
    const std::string& link() const { return link_; }
    pid_t pid() const { return process_.pid(); }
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
    std::vector<std::string> Arguments(const std::string& program,
                                       const std::vector<std::string>& options) const {
        std::vector<std::string> args = {(testsupport::BinDir() / program).string(), "--link",
                                         link_, "--trace", trace_};
        args.insert(args.end(), options.begin(), options.end());
        return args;
    }
    testsupport::TempDir dir_;
    std::string link_, trace_;
    testsupport::PeerProcess process_;
};

} // namespace simtest
