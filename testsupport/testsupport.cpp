// The test harness's helpers; see testsupport.h.
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <vector>

extern char** environ;

namespace testsupport {
namespace {

std::string OwnXvfb() {
    // Outside CTest: start a server for this process and stop it at exit.
    static std::string state;
    // A failed start leaves state empty and is not tried again; later calls return the empty
    // string at once.
    static std::once_flag once;
    std::call_once(once, [] {
        state = (std::filesystem::temp_directory_path() /
                 ("zinth-xvfb-" + std::to_string(getpid()) + ".state"))
                    .string();
        std::string fixture = (SourceDir() / "scripts/xvfb-fixture").string();
        if (RunProgram({fixture, "start", state}) != 0) {
            state.clear();
            return;
        }
        // Registered only after a successful start. The handler can still read state, since a
        // static built before the registration is destroyed after the handler has run.
        std::atexit([] {
            RunProgram({(SourceDir() / "scripts/xvfb-fixture").string(), "stop", state});
        });
    });
    return state;
}

// A missing or empty file gives an empty string, which the callers take as no display.
std::string DisplayFromState(const std::string& path) {
    std::ifstream in(path);
    std::string disp;
    in >> disp;
    return disp;
}

} // namespace

// The state file named in the environment comes first, a server of our own second. Only a name
// that was found is kept, so an empty result is looked up again on the next call. DISPLAY is set
// on every successful call, which undoes a change made by a test in between.
std::string TestDisplay() {
    static std::string display;
    static std::mutex m;
    std::lock_guard lock(m);
    if (display.empty()) {
        const char* state = std::getenv("ZINTH_XVFB_STATE");
        if (state) display = DisplayFromState(state);
        if (display.empty()) {
            std::string own = OwnXvfb();
            if (!own.empty()) display = DisplayFromState(own);
        }
    }
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    return display;
}

Display* OpenTestDisplay() {
    std::string name = TestDisplay();
    // XOpenDisplay falls back to DISPLAY when given an empty name, which could open the user's own
    // screen, so an empty name never reaches it.
    Display* d = name.empty() ? nullptr : XOpenDisplay(name.c_str());
    if (!d) ADD_FAILURE() << "cannot open the test display '" << name << "'";
    return d;
}

std::filesystem::path SourceDir() {
    return ZINTH_SOURCE_DIR;
}
std::filesystem::path HomeSourceDir() {
    return SourceDir() / "home";
}
std::filesystem::path BinDir() {
    const char* bin = std::getenv("ZINTH_TEST_BIN");
    return bin ? std::filesystem::path(bin) : std::filesystem::path(ZINTH_BINARY_DIR) / "bin";
}

// Directories still alive when the process exits: a death test's child runs the test's set-up,
// then leaves through exit() without unwinding, which would leave its directories behind.
std::mutex liveDirsLock;
// Allocated once and never deleted, so exit handlers and late destructors can use the set whatever
// order statics are destroyed in.
std::set<std::string>& LiveDirs() {
    static auto* dirs = new std::set<std::string>;
    return *dirs;
}
void RemoveLiveDirs() {
    std::lock_guard lock(liveDirsLock);
    for (const auto& d : LiveDirs()) {
        // The error_code form does not report failures by throwing; an exception leaving an exit
        // handler would terminate the process.
        std::error_code ec;
        std::filesystem::remove_all(d, ec);
    }
    LiveDirs().clear();
}

TempDir::TempDir() {
    // mkdtemp overwrites the six X's in place, so tmpl holds the real path afterwards.
    std::string tmpl = (std::filesystem::temp_directory_path() / "zinth-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
    static std::once_flag once;
    std::call_once(once, [] { std::atexit(RemoveLiveDirs); });
    std::lock_guard lock(liveDirsLock);
    LiveDirs().insert(tmpl);
}
TempDir::~TempDir() {
    {
        // The lock covers only the set, so a slow removal of a large tree does not hold up other
        // threads.
        std::lock_guard lock(liveDirsLock);
        LiveDirs().erase(path_.string());
    }
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Returns -1 when the program could not be started; one killed by signal 9 gives 137. Without out,
// the child writes to this process's own output.
int RunProgram(const std::vector<std::string>& argv, std::string* out) {
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    int pipefd[2] = {-1, -1};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (out) {
        // O_CLOEXEC keeps the original pipe ends out of the child, while the copies made on 1 and
        // 2 stay open across the exec.
        if (pipe2(pipefd, O_CLOEXEC) != 0) return -1;
        posix_spawn_file_actions_adddup2(&fa, pipefd[1], 1);
        posix_spawn_file_actions_adddup2(&fa, pipefd[1], 2);
    }
    pid_t pid;
    int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // Our copy of the write end has to go before the reading starts, or the loop below would never
    // see end of file.
    if (out) close(pipefd[1]);
    if (rc != 0) {
        if (out) close(pipefd[0]);
        return -1;
    }
    if (out) {
        out->clear();
        char buf[4096];
        ssize_t n;
        // The output is drained before waitpid, because a child blocked on a full pipe would never
        // exit. Reading ends when the last holder of the write end closes it, which may be a
        // process the child left behind.
        while ((n = read(pipefd[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0) out->append(buf, size_t(n));
        close(pipefd[0]);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

bool LookAtProcess(int pid, uint64_t* ns, bool* resting) {
    *ns = 0;
    *resting = false;
    const std::string proc = "/proc/" + std::to_string(pid);
    std::error_code ec;
    std::filesystem::directory_iterator tasks(proc + "/task", ec);
    if (ec) return false;
    for (const auto& t : tasks) {
        // The first field of schedstat is the thread's time on the processor in nanoseconds. A
        // thread that ends between the listing and the read adds nothing.
        std::ifstream sched(t.path() / "schedstat");
        uint64_t run = 0;
        if (sched >> run) *ns += run;
    }
    std::ifstream call(proc + "/syscall");
    std::string number;
    // The first word is a call number only while the thread is blocked in a system call, and
    // "running" otherwise, hence the comparison as text. The numbers are those of x86-64.
    if (call >> number) *resting = number == "35" || number == "230"; // nanosleep, clock_nanosleep
    return true;
}

FifoWatch::FifoWatch(std::string fifo) : fifo_(std::move(fifo)) {
    watch_ = std::thread([this] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Sleeping in 10 ms steps lets Waited() end the watch early without sitting out the five
        // seconds.
        while (!done_ && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        while (!done_) {
            // A non-blocking open for writing fails while nobody has the FIFO open for reading, so
            // success means a reader is there. Closing at once lets a waiting reader go on to end
            // of file.
            const int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) waited_ = true, ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
}

// A second call skips the join and gives the same answer, so the destructor may follow a test's
// own call.
bool FifoWatch::Waited() {
    done_ = true;
    if (watch_.joinable()) watch_.join();
    return waited_;
}

} // namespace testsupport
