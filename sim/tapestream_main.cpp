// A simulated streaming tape drive on a pseudo-terminal set raw: it stores what a save writes to
// the line in a file, or plays a stored stream back to the line for a load, at a streaming speed
// of its own. Scripted faults stand in for a broken drive or tape.
//
//   sim-tapestream --store FILE | --play FILE
//                  [--speed BYTES_PER_SECOND] [--hangup-after K] [--short-after K]
//                  [--stop-reading]
//
// "ready PATH" on standard output once the line is set raw (PATH its /dev/pts name).
// --hangup-after K hangs the line up once K bytes of a save arrived (the writer's next call
// fails); --short-after K ends a played stream after K bytes; --stop-reading never reads the
// line (a silent drive: the writer blocks once the line's buffer is full). The simulator ends on
// SIGTERM or SIGINT, the stored file complete.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

volatile sig_atomic_t Stop = 0;

void OnSignal(int) {
    Stop = 1;
}

// Until SIGTERM or SIGINT: the signals are held while Stop is looked at and let in only by
// sigsuspend, so one that arrives between the look and the wait still ends it (a pause after
// the look would sleep through it for ever, and the test that sent it would wait for ever).
void AwaitStop() {
    sigset_t ends, before;
    sigemptyset(&ends);
    sigaddset(&ends, SIGTERM);
    sigaddset(&ends, SIGINT);
    sigprocmask(SIG_BLOCK, &ends, &before);
    while (!Stop)
        sigsuspend(&before);
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

// Keeps the line at the drive's speed: sleeps until `moved` bytes are due since the start.
void Pace(long long moved, long long speed, std::chrono::steady_clock::time_point start) {
    if (speed <= 0) return;
    const auto due = start + std::chrono::microseconds(moved * 1000000 / speed);
    std::this_thread::sleep_until(due);
}

int Usage() {
    std::fprintf(stderr, "usage: sim-tapestream --store FILE | --play FILE [--speed N] "
                         "[--hangup-after K] [--short-after K] [--stop-reading]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string store, play;
    long long speed = 0, hangupAfter = -1, shortAfter = -1;
    bool stopReading = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--store" && (v = next()))
            store = v;
        else if (a == "--play" && (v = next()))
            play = v;
        else if (a == "--speed" && (v = next()))
            speed = std::atoll(v);
        else if (a == "--hangup-after" && (v = next()))
            hangupAfter = std::atoll(v);
        else if (a == "--short-after" && (v = next()))
            shortAfter = std::atoll(v);
        else if (a == "--stop-reading")
            stopReading = true;
        else
            return Usage();
    }
    if (store.empty() == play.empty()) return Usage();
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);

    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::perror("sim-tapestream: pseudo-terminal");
        return 1;
    }
    const char* name = ptsname(master);
    // The drive's own hold on the line keeps it up between the program's opens; it is where the
    // line is set raw (every byte passes as it is).
    int slave = open(name, O_RDWR | O_NOCTTY);
    termios t{};
    if (slave < 0 || tcgetattr(slave, &t) != 0) {
        std::perror("sim-tapestream: line");
        return 1;
    }
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    std::printf("ready %s\n", name);
    std::fflush(stdout);

    const auto start = std::chrono::steady_clock::now();
    long long moved = 0;
    static char buffer[65536];
    if (!store.empty()) {
        FILE* out = std::fopen(store.c_str(), "wb");
        if (!out) {
            std::perror(store.c_str());
            return 1;
        }
        while (!Stop) {
            if (stopReading) {
                AwaitStop();
                continue;
            }
            size_t want = sizeof buffer;
            if (hangupAfter >= 0) want = size_t(std::min<long long>(want, hangupAfter - moved));
            const ssize_t n = want ? read(master, buffer, want) : 0;
            if (n < 0 && errno == EINTR) continue;
            if (n > 0) {
                std::fwrite(buffer, 1, size_t(n), out);
                std::fflush(out);
                moved += n;
                Pace(moved, speed, start);
            }
            if (hangupAfter >= 0 && moved >= hangupAfter) {
                // The drive goes away: the line hangs up and every later write fails.
                close(slave);
                close(master);
                slave = -1;
                AwaitStop();
                break;
            }
            if (n <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::fclose(out);
    } else {
        FILE* in = std::fopen(play.c_str(), "rb");
        if (!in) {
            std::perror(play.c_str());
            return 1;
        }
        size_t n;
        while (!Stop && (n = std::fread(buffer, 1, 4096, in)) > 0) {
            if (shortAfter >= 0)
                n = size_t(std::min<long long>(static_cast<long long>(n), shortAfter - moved));
            size_t at = 0;
            while (at < n && !Stop) {
                const ssize_t k = write(master, buffer + at, n - at);
                if (k < 0 && errno == EINTR) continue;
                if (k <= 0) break;
                at += size_t(k);
            }
            moved += static_cast<long long>(at);
            Pace(moved, speed, start);
            if (shortAfter >= 0 && moved >= shortAfter) break;
        }
        std::fclose(in);
        if (shortAfter >= 0) {
            // The tape ends: the line hangs up, the reader's next call gets no more data.
            if (slave >= 0) close(slave);
            close(master);
            slave = -1;
        }
        AwaitStop();
    }
    if (slave >= 0) close(slave);
    return 0;
}
