// The zinth a soak walks; see program.h.
#include "testsupport/soak/program.h"

#include "testsupport/testsupport.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace soak {
namespace {

// /proc/self/mounts writes blanks and a few other characters of a path as octal escapes.
std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && std::isdigit(uint8_t(s[i + 1]))) {
            out += char((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

bool Under(const std::string& path, const std::string& dir) {
    return path == dir || (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
                           path[dir.size()] == '/');
}

// Writes a whole small file with plain system calls (in the child, between fork and exec).
bool Put(const char* file, const char* text) {
    const int fd = open(file, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const ssize_t n = write(fd, text, strlen(text));
    close(fd);
    return n == ssize_t(strlen(text));
}

// The locked flags a remount must keep (inside a user namespace they cannot be dropped).
unsigned long KeptFlags(const char* point) {
    struct statvfs s;
    if (statvfs(point, &s) != 0) return 0;
    unsigned long flags = 0;
    if (s.f_flag & ST_NOSUID) flags |= MS_NOSUID;
    if (s.f_flag & ST_NODEV) flags |= MS_NODEV;
    if (s.f_flag & ST_NOEXEC) flags |= MS_NOEXEC;
    if (s.f_flag & ST_NOATIME) flags |= MS_NOATIME;
    if (s.f_flag & ST_NODIRATIME) flags |= MS_NODIRATIME;
    if (s.f_flag & ST_RELATIME) flags |= MS_RELATIME;
    return flags;
}

[[noreturn]] void Fail(const char* what) {
    const char* head = "soak: the sandbox could not be made: ";
    ssize_t ignored = write(2, head, strlen(head));
    ignored = write(2, what, strlen(what));
    ignored = write(2, "\n", 1);
    (void)ignored;
    _exit(126);
}

// In the child: a mount namespace of its own (with a user namespace of its own when not run as
// root, its user mapped to itself), the writable directory bound onto itself, every other file
// system remounted read-only. Only system calls: the parent made every string.
[[noreturn]] void EnterSandboxAndRun(const char* keep, const std::vector<const char*>& points,
                                     const char* uidMap, const char* gidMap, char* const argv[],
                                     char* const envp[]) {
    const bool root = geteuid() == 0;
    if (unshare(root ? CLONE_NEWNS : (CLONE_NEWUSER | CLONE_NEWNS)) != 0) Fail("unshare");
    if (!root) {
        Put("/proc/self/setgroups", "deny");
        if (!Put("/proc/self/uid_map", uidMap) || !Put("/proc/self/gid_map", gidMap))
            Fail("user map");
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) Fail("private mounts");
    if (mount(keep, keep, nullptr, MS_BIND | MS_REC, nullptr) != 0) Fail(keep);
    for (const char* p : points)
        if (mount(nullptr, p, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY | KeptFlags(p), nullptr) !=
                0 &&
            std::strcmp(p, "/") == 0)
            Fail("read-only /");
    execve(argv[0], argv, envp);
    Fail(argv[0]);
}

} // namespace

std::atomic<pid_t> runningGroup{-1};

void EndRunningProgramOnSignal() {
    struct sigaction sa {};
    sa.sa_handler = [](int sig) {
        const pid_t g = runningGroup.load();
        if (g > 0) kill(-g, SIGKILL);
        signal(sig, SIG_DFL);
        raise(sig);
    };
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}

std::vector<std::string> MountPoints() {
    std::vector<std::string> points;
    std::ifstream in("/proc/self/mounts");
    for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        std::string device, point;
        f >> device >> point;
        points.push_back(Unescape(point));
    }
    return points;
}

Program::~Program() {
    Kill();
}

bool Program::Start(const std::string& out, const std::string& err, std::string* why) {
    status_ = -1;
    std::vector<std::string> args{setup_.binary, "-m"};
    std::vector<char*> argv, envp;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = setup_.env;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // What stays writable: the sandbox directory, the shared memory of the X server's images,
    // and the kernel's own file systems.
    std::vector<std::string> points;
    for (const std::string& p : MountPoints())
        if (!Under(p, setup_.sandbox) && !Under(p, "/proc") && !Under(p, "/sys") &&
            !Under(p, "/dev"))
            points.push_back(p);
    std::vector<const char*> pointers;
    for (const std::string& p : points)
        pointers.push_back(p.c_str());
    const std::string uidMap = std::to_string(geteuid()) + " " + std::to_string(geteuid()) + " 1";
    const std::string gidMap = std::to_string(getegid()) + " " + std::to_string(getegid()) + " 1";
    const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int nullFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (outFd < 0 || errFd < 0 || nullFd < 0) {
        *why = "cannot open " + out + " or " + err;
        return false;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(nullFd, 0);
        dup2(outFd, 1);
        dup2(errFd, 2);
        setpgid(0, 0); // a group of its own: ended whole, plug-in runners with it
        // A soak that is itself killed takes the program with it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);
        if (setup_.sandbox.empty()) {
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        EnterSandboxAndRun(setup_.sandbox.c_str(), pointers, uidMap.c_str(), gidMap.c_str(),
                           argv.data(), envp.data());
    }
    close(outFd);
    close(errFd);
    close(nullFd);
    if (pid < 0) {
        *why = std::string("fork: ") + std::strerror(errno);
        return false;
    }
    pid_ = pid;
    runningGroup.store(pid);
    return true;
}

bool Program::Running() {
    if (pid_ < 0) return false;
    int ws = 0;
    const pid_t r = waitpid(pid_, &ws, WNOHANG);
    if (r == pid_) {
        status_ = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
        pid_ = -1;
        return false;
    }
    return r == 0;
}

bool Program::Wait(double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (Running()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void Program::Kill() {
    if (pid_ < 0) return;
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    int ws = 0;
    waitpid(pid_, &ws, 0);
    runningGroup.store(-1);
    status_ = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
    pid_ = -1;
}

bool Program::Look(bool* resting, uint64_t* ns) const {
    *resting = false;
    *ns = 0;
    return pid_ >= 0 && testsupport::LookAtProcess(pid_, ns, resting);
}

} // namespace soak
