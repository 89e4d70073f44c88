// The zinth a soak walks: started on the soak's own home and X server, inside a private mount
// namespace in which every file system but the soak's own directory is read-only (a walker that
// presses anything reaches the file browser's Remove and Export too, and must not reach the
// machine's files through them), with standard output and error kept in files; and the looks at
// it the walker paces itself by (is its main thread resting between two polls, how much processor
// time has it used).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace soak {

// A soak stopped by SIGINT, SIGTERM or SIGHUP ends the program it runs (with its plug-in
// runners) before it goes; its X server follows it by itself.
void EndRunningProgramOnSignal();

class Program {
public:
    struct Setup {
        std::string binary;  // the zinth to run
        std::string sandbox; // the one directory left writable ("" : no sandbox)
        std::vector<std::string> env;
    };
    explicit Program(Setup setup) : setup_(std::move(setup)) {}
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Starts a run; out and err are the files its standard output and error go to. False (with
    // what failed in *why) when it could not be started.
    bool Start(const std::string& out, const std::string& err, std::string* why);
    bool Running();
    // The exit status of the run that ended (128 + signal), -1 while it runs.
    int Status() const { return status_; }
    // Waits for the end; false when it still runs after the time given.
    bool Wait(double seconds);
    void Kill();
    pid_t Pid() const { return pid_; }

    // Whether the main thread sleeps in the rest between two polls (nanosleep), and the processor
    // time of all its threads so far; false when it is gone.
    bool Look(bool* resting, uint64_t* ns) const;

private:
    Setup setup_;
    pid_t pid_ = -1;
    int status_ = -1;
};

// The mount points of this process's mount namespace, as the sandbox remounts them.
std::vector<std::string> MountPoints();

} // namespace soak
