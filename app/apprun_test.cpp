// Runs the built zinth for the program tests (see apprun.h).
#include "app/apprun.h"

#include "testsupport/testsupport.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

// Starts programs with their output sent to files in a fresh temporary directory, polls them until
// they end, and reads the files back as strings. The process object owns both the child and its
// directory, so output has to be fetched while the object lives. The screen class leaves the X
// server to a script and learns the display's name from a state file that its constructor and
// destructor both pass to it. The shell helpers and the one-shot run build on the same pieces.
ZinthProcess::ZinthProcess(const std::vector<std::string>& args,
                           const std::vector<std::string>& env) {
    char tmpl[] = "/tmp/zinthrunXXXXXX";
    dir_ = mkdtemp(tmpl);
    out_ = dir_ + "/out";
    err_ = dir_ + "/err";
    const std::string program = (testsupport::BinDir() / "zinth").string();
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> envCopy = env;
    // The test's own sanitizer settings (the suppressions of a sanitizer build's test run) go
    // to the program too, unless the test sets them itself.
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        const char* value = std::getenv(name);
        const std::string prefix = std::string(name) + "=";
        bool given = false;
        // The prefix ends in "=", so only an entry for exactly this variable counts:
        // "ASAN_OPTIONS=x" matches, "ASAN_OPTIONS_2=x" does not.
        for (const auto& s : env)
            given = given || s.compare(0, prefix.size(), prefix) == 0;
        if (value && !given) envCopy.push_back(prefix + value);
    }
    // These arrays point into the strings of argv and envCopy, so neither vector may change before
    // the spawn. Each array ends in a null pointer, which is how the child's side finds its end.
    std::vector<char*> a, e;
    for (auto& s : argv)
        a.push_back(s.data());
    a.push_back(nullptr);
    for (auto& s : envCopy)
        e.push_back(s.data());
    e.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid;
    // When the start fails pid_ stays -1, which running() tests first; the destructor then never
    // reaches kill(), where -1 would mean every process it may signal.
    if (posix_spawn(&pid, program.c_str(), &fa, nullptr, a.data(), e.data()) == 0) pid_ = pid;
    posix_spawn_file_actions_destroy(&fa);
}

ZinthProcess::~ZinthProcess() {
    if (running()) {
        kill(pid_, SIGKILL);
        // Collects the killed child, so no zombie stays and it has ended before its directory is
        // removed.
        waitpid(pid_, nullptr, 0);
    }
    std::filesystem::remove_all(dir_);
}

bool ZinthProcess::running() {
    // Once status_ is set the child has been reaped and its pid may be reused, so it is not waited
    // for again.
    if (pid_ < 0 || status_ >= 0) return false;
    int ws = 0;
    if (waitpid(pid_, &ws, WNOHANG) == pid_) {
        // An exit with 3 gives 3; death by SIGKILL (9) gives 137.
        status_ = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
        return false;
    }
    return true;
}

// Polls every 20 ms. Running out of time does not stop the program: it can be waited for again, or
// is killed by the destructor.
int ZinthProcess::wait(int timeoutSeconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (running()) {
        if (std::chrono::steady_clock::now() > until) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status_;
}

std::string ZinthProcess::out() const {
    return testsupport::ReadFile(out_);
}
std::string ZinthProcess::err() const {
    return testsupport::ReadFile(err_);
}

PrivateScreen::PrivateScreen(const std::string& size) {
    char tmpl[] = "/tmp/zinthscreenXXXXXX";
    int fd = mkstemp(tmpl);
    if (fd >= 0) close(fd);
    state_ = tmpl;
    // Only the unique name is kept; the script is handed a path where no file exists yet.
    std::filesystem::remove(state_);
    testsupport::RunProgram(
        {(testsupport::SourceDir() / "scripts/xvfb-fixture").string(), "start", state_, size});
    std::ifstream in(state_);
    in >> display_;
}

PrivateScreen::~PrivateScreen() {
    testsupport::RunProgram(
        {(testsupport::SourceDir() / "scripts/xvfb-fixture").string(), "stop", state_});
    std::filesystem::remove(state_ + ".log");
}

std::string Shell(const std::string& command, int* status) {
    std::string out;
    int s = testsupport::RunProgram({"/bin/sh", "-c", command}, &out);
    if (status) *status = s;
    return out;
}

std::vector<ShellResult> ShellEach(const std::vector<std::string>& commands) {
    std::vector<ShellResult> results(commands.size());
    if (commands.empty()) return results;
    char pattern[] = "/tmp/zinth-shell-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir) return results;
    const std::filesystem::path d(dir);
    std::string script;
    for (size_t i = 0; i < commands.size(); ++i) {
        const std::string n = (d / std::to_string(i)).string();
        script += "( " + commands[i] + " ) > " + n + ".out 2>&1; echo $? > " + n + ".rc &\n";
    }
    script += "wait\n";
    testsupport::RunProgram({"/bin/sh", "-c", script});
    for (size_t i = 0; i < commands.size(); ++i) {
        const std::filesystem::path n = d / std::to_string(i);
        results[i].out = testsupport::ReadFile(n.string() + ".out");
        const std::string rc = testsupport::ReadFile(n.string() + ".rc");
        // Without a status file the result keeps its -1.
        if (!rc.empty()) results[i].status = std::atoi(rc.c_str());
    }
    std::filesystem::remove_all(d);
    return results;
}

AppRun RunZinth(const std::vector<std::string>& args, const std::vector<std::string>& env,
                int timeoutSeconds) {
    ZinthProcess z(args, env);
    AppRun r;
    r.status = z.wait(timeoutSeconds);
    // 128 + 9 = 137, the same value a run killed by SIGKILL reports.
    if (r.status < 0) r.status = 128 + SIGKILL; // out of time: stopped
    // Read before z goes out of scope, since its destructor deletes both files.
    r.out = z.out();
    r.err = z.err();
    return r;
}
