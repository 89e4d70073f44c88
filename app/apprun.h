// Test helper: runs the built zinth with a given environment, standard output and error kept
// apart, and waits for it (or stops it after a time limit).
#pragma once

#include <string>
#include <vector>

struct AppRun {
    int status = -1; // exit status, or 128 + signal
    std::string out, err;
};

// env entries "NAME=value"; the program is build/bin/zinth unless argv[0] names another.
AppRun RunZinth(const std::vector<std::string>& args, const std::vector<std::string>& env,
                int timeoutSeconds = 20);

// A zinth started in the background, for the tests that drive it on a screen.
class ZinthProcess {
public:
    ZinthProcess(const std::vector<std::string>& args, const std::vector<std::string>& env);
    ~ZinthProcess(); // kills it if it still runs
    bool running();
    // Waits for the end: the exit status (or 128 + signal), -1 when the time ran out.
    int wait(int timeoutSeconds);
    std::string out() const;
    std::string err() const;
    int pid() const { return pid_; }

private:
    int pid_ = -1;
    int status_ = -1;
    std::string dir_, out_, err_;
};

// A private X server for one test: started on a free display, stopped at the end; the screen is
// 1280x1024 unless a size ("1920x1200") is given.
class PrivateScreen {
public:
    explicit PrivateScreen(const std::string& size = "1280x1024");
    ~PrivateScreen();
    const std::string& display() const { return display_; }

private:
    std::string state_, display_;
};

// Runs a shell command line of the test itself (tools such as xdotool and xwd); its output.
std::string Shell(const std::string& command, int* status = nullptr);
// Runs several such command lines side by side (pictures made or compared by ImageMagick, one
// process each) and waits for all; each one's output (standard output and error) and status,
// in the order given.
struct ShellResult {
    std::string out;
    int status = -1;
};
std::vector<ShellResult> ShellEach(const std::vector<std::string>& commands);
