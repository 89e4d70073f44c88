// Support for the project's tests: the run's private X server, the source tree's paths and
// scratch directories that clean up after themselves.
#pragma once

#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

typedef struct _XDisplay Display;

namespace testsupport {

// The display name of the test run's private Xvfb (":N"). Sets DISPLAY for this process and its
// children. When the test runs outside CTest, an Xvfb is started for this process alone.
std::string TestDisplay();

// Opens a connection to the private display; fails the calling test when it cannot.
Display* OpenTestDisplay();

// The top of the source tree, the shipped installation directory and the built programs.
std::filesystem::path SourceDir();
std::filesystem::path HomeSourceDir();
std::filesystem::path BinDir();

// A fresh directory under the system's temporary directory, removed with its contents.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Whole-file helpers.
std::string ReadFile(const std::filesystem::path& p);
void WriteFile(const std::filesystem::path& p, const std::string& bytes);

// Runs a program with an argument vector (no shell), returns its exit status (or 128+signal);
// its standard output and error are captured into *out when given.
int RunProgram(const std::vector<std::string>& argv, std::string* out = nullptr);

// One look at a running process: the processor time of all its threads so far (ns), and whether
// its main thread sleeps in nanosleep or clock_nanosleep (a program's rest between two polls of
// its main loop); false when it is gone.
bool LookAtProcess(int pid, uint64_t* ns, bool* resting);

// A file-size limit for this process while the object lives, standing in for a full disk: a
// write past it fails with EFBIG instead of raising SIGXFSZ. The old limit and handler come back
// at the end of the scope.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved_;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*handler_)(int) = nullptr;
};

// Watches a FIFO while a reader is given it: a reader that waits for a writer is let go by one
// after a few seconds (so the test fails rather than hangs), and Waited() says whether any was.
class FifoWatch {
public:
    explicit FifoWatch(std::string fifo);
    ~FifoWatch() { Waited(); }
    bool Waited(); // stops the watch
    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;

private:
    std::string fifo_;
    std::atomic<bool> done_{false}, waited_{false};
    std::thread watch_;
};

} // namespace testsupport
