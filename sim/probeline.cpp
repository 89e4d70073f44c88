// The simulated probe's line (see probeline.h).
#include "sim/probeline.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace sim {

namespace {

// Set by the signal handler and read through Stopping. It must stay volatile sig_atomic_t, the
// type a handler may write, and nothing clears it, so a request to end is permanent.
volatile sig_atomic_t stop = 0;

void OnSignal(int) {
    stop = 1;
}

} // namespace

bool Stopping() {
    return stop != 0;
}

int ProbeLine::Start(const char* program, const std::string& link, const std::string& tracePath) {
    if (link.empty()) {
        std::fprintf(stderr, "%s: --link is needed\n", program);
        return 2;
    }
    // The handlers go in before the line is made: with the default action, a signal after the
    // symlink exists would kill the process without the destructor removing the link.
    signal(SIGTERM, OnSignal);
    signal(SIGINT, OnSignal);
    signal(SIGPIPE, SIG_IGN);
    std::string why;
    if (!Open(link, tracePath, &why)) {
        std::fprintf(stderr, "%s: %s\n", program, why.c_str());
        return 1;
    }
    std::printf("ready\n");
    // Into a pipe stdout is fully buffered, so without the flush a parent waiting for this word
    // would not see it.
    std::fflush(stdout);
    return 0;
}

int ListenControl(const std::string& path) {
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return -1;
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // The terminating null must fit too, so a path exactly as long as sun_path is refused; this
    // keeps the strcpy within bounds.
    if (path.size() >= sizeof a.sun_path) {
        close(s);
        return -1;
    }
    std::strcpy(a.sun_path, path.c_str());
    // bind fails with EADDRINUSE when the path already exists, even if nobody listens there.
    unlink(path.c_str());
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 4) != 0) {
        close(s);
        return -1;
    }
    return s;
}

std::string TraceForm(const std::string& bytes) {
    std::string out;
    char item[16];
    // Unsigned matters: a negative char is undefined for isprint, and 0x90 would print as
    // ffffff90.
    for (unsigned char c : bytes) {
        if (std::isprint(c))
            std::snprintf(item, sizeof item, "<%02x=%c>", c, c);
        else
            std::snprintf(item, sizeof item, "<%02x>", c);
        out += item;
    }
    return out;
}

ProbeLine::~ProbeLine() {
    if (!link_.empty()) unlink(link_.c_str());
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
    if (trace_) std::fclose(trace_);
}

bool ProbeLine::Open(const std::string& link, const std::string& tracePath, std::string* why) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 ||
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK) != 0) {
        *why = std::string("no pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    const char* name = ptsname(master_);
    if (!name) {
        *why = "no slave name";
        return false;
    }
    // Held for the line's life: on Linux, reading the master fails with EIO once no slave
    // descriptor is open, and ReadByte would report the line as gone.
    slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) {
        *why = std::string("cannot open ") + name + ": " + std::strerror(errno);
        return false;
    }
    // Until the program sets the line, it is a plain terminal that would echo and translate:
    // raw from the start, as a probe's line is.
    termios t;
    tcgetattr(slave_, &t);
    cfmakeraw(&t);
    tcsetattr(slave_, TCSANOW, &t);
    unlink(link.c_str());
    if (symlink(name, link.c_str()) != 0) {
        *why = "cannot link " + link + ": " + std::strerror(errno);
        return false;
    }
    // Recorded only once the symlink exists, so the destructor removes a link this object made,
    // also when opening the trace fails below.
    link_ = link;
    if (!tracePath.empty()) {
        trace_ = std::fopen(tracePath.c_str(), "w");
        if (!trace_) {
            *why = "cannot write " + tracePath;
            return false;
        }
    }
    return true;
}

int ProbeLine::ReadByte(unsigned char* c, int timeoutMs) {
    pollfd p = {master_, POLLIN, 0};
    const int r = poll(&p, 1, timeoutMs);
    // An interrupted wait counts as silence, which gives the caller the chance to look at
    // Stopping.
    if (r < 0) return errno == EINTR ? 0 : -1;
    if (r == 0) return 0;
    const long n = read(master_, c, 1);
    if (n == 1) return 1;
    return n < 0 && (errno == EINTR || errno == EAGAIN) ? 0 : -1;
}

bool ProbeLine::Send(const std::string& bytes) {
    // The master side does not block: a program that stops reading fills the line, and the
    // simulator must still hear that it is to end.
    size_t done = 0;
    while (done < bytes.size()) {
        if (Stopping()) return false;
        const long n = write(master_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EAGAIN) {
                // The wait is short, so a stop request arriving just before poll is still noticed
                // within about 20 ms.
                pollfd p = {master_, POLLOUT, 0};
                poll(&p, 1, 20);
            } else if (errno != EINTR) {
                return false;
            }
            continue;
        }
        done += size_t(n);
    }
    // Reached only when the whole burst is written; a send that fails partway leaves no trace
    // line.
    TraceSent(bytes);
    return true;
}

bool ProbeLine::SendPaced(const std::string& bytes, double byteSeconds) {
    FILE* trace = trace_;
    trace_ = nullptr; // one trace line for the whole reply
    bool ok = true;
    // Each byte goes at its own moment from the first: a sleep a byte would add its wake-up's
    // lateness to every byte after it, and a reply would take longer than the line's time.
    timespec at;
    clock_gettime(CLOCK_MONOTONIC, &at);
    // For 10 bits at 9600 baud, byteSeconds is about 0.00104167 and step 1041666 ns. The wait also
    // follows the last byte, so 100 bytes return after about 104.17 ms.
    const long step = long(byteSeconds * 1e9);
    for (size_t i = 0; i < bytes.size() && ok; ++i) {
        ok = Send(bytes.substr(i, 1));
        if (ok && step > 0) {
            at.tv_nsec += step;
            // Nanoseconds must stay below one second or clock_nanosleep rejects the time:
            // 999500000 + 1041666 becomes one more second and 541666 ns.
            at.tv_sec += at.tv_nsec / 1000000000L;
            at.tv_nsec %= 1000000000L;
            // The deadline is absolute, so repeating after a signal does not lengthen the wait. On
            // a stop request the loop ends, and Send refuses the next byte.
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR &&
                   !Stopping()) {
            }
        }
    }
    trace_ = trace;
    if (ok) TraceSent(bytes);
    return ok;
}

void ProbeLine::Hangup() {
    if (!link_.empty()) unlink(link_.c_str());
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
    // Keeps the destructor from closing the descriptors again; link_ stays set because Reconnect
    // needs it.
    slave_ = master_ = -1;
}

bool ProbeLine::Reconnect(std::string* why) {
    Hangup();
    FILE* trace = trace_;
    trace_ = nullptr;
    const std::string link = link_;
    // The empty trace path keeps Open from reopening the trace file with "w", which would erase
    // what it holds.
    const bool ok = Open(link, "", why);
    trace_ = trace;
    return ok;
}

termios ProbeLine::Settings() const {
    // Zeroed so that a failed tcgetattr, as after Hangup, yields settings without CS8, for which
    // RawAt is false at every speed.
    termios t{};
    tcgetattr(slave_, &t);
    return t;
}

bool ProbeLine::RawAt(speed_t speed) const {
    const termios t = Settings();
    return cfgetospeed(&t) == speed && cfgetispeed(&t) == speed && (t.c_cflag & CSIZE) == CS8 &&
           !(t.c_cflag & PARENB) && !(t.c_cflag & CSTOPB) && !(t.c_lflag & (ICANON | ECHO)) &&
           !(t.c_oflag & OPOST);
}

void ProbeLine::TraceBytes(const char* what, const std::string& bytes) {
    if (!trace_) return;
    std::fprintf(trace_, "%s %s\n", what, TraceForm(bytes).c_str());
    // Flushed per line so that the trace can be followed while the simulator runs.
    std::fflush(trace_);
}

void ProbeLine::TraceReceived(const std::string& bytes) {
    TraceBytes("recv", bytes);
}

void ProbeLine::TraceSent(const std::string& bytes) {
    TraceBytes("send", bytes);
}

} // namespace sim
