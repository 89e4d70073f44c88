// The serial deck driver's exchanges a second through the simulated deck, against a plain
// exchange of the same bytes with the same deck through the same pseudo-terminal (the block
// written, its reply read, nothing else); the longest exchange (goal: under one PAL frame,
// 40 ms) and the location task's polls a second.
#include "bench/benchhome.h"
#include "base/videostandard.h"
#include "platform/serial.h"
#include "tasks/mp.h"
#include "video/serialdeck.h"
#include "video/vtr.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

extern char** environ;

namespace {

// The deck, started once for the whole run.
struct DeckProcess {
    std::string dir, link;
    pid_t pid = -1;
    DeckProcess() {
        dir = BenchScratch("video_bench");
        link = dir + "/tty";
        std::string prog = ZINTH_SIM_DECK;
        char* argv[] = {prog.data(), const_cast<char*>("--link"), link.data(), nullptr};
        posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ);
        for (int i = 0; i < 500 && !std::filesystem::exists(link + ".ctl"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (int i = 0; i < 500 && !std::filesystem::exists(link); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~DeckProcess() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        std::filesystem::remove_all(dir);
    }
};

DeckProcess& Deck() {
    static DeckProcess deck;
    return deck;
}

VtrDriver* Driver() {
    static VtrDriver* driver = [] {
        static int arena;
        MpInit(&arena, 2, nullptr, nullptr, 0);
        VideoStandard = VIDEO_STANDARD_PAL;
        VtrDriver* d = SerialDeckInit(Deck().link.c_str(), 0);
        d->Open(d);
        return d;
    }();
    return driver;
}

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

template <class F> void Exchanges(benchmark::State& state, F exchange) {
    double longest = 0;
    const double start = Now();
    for (auto _ : state) {
        const double t = Now();
        if (exchange() != 0) state.SkipWithError("the exchange failed");
        longest = std::max(longest, Now() - t);
    }
    state.counters["exchanges_per_s"] = double(state.iterations()) / (Now() - start);
    state.counters["longest_ms"] = longest * 1000;
}

void BM_DriverCommand(benchmark::State& state) {
    VtrDriver* d = Driver();
    Exchanges(state, [&] { return d->Stop(d); });
}

void BM_DriverStatus(benchmark::State& state) {
    VtrDriver* d = Driver();
    uint32_t s;
    Exchanges(state, [&] { return d->StatusRequest(d, &s); });
}

void BM_DriverTime(benchmark::State& state) {
    VtrDriver* d = Driver();
    int h, m, s, f, field;
    uint32_t st = 0;
    Exchanges(state, [&] { return d->LocationRequest(d, &h, &m, &s, &f, &field, &st, 0); });
}

// The same bytes with no driver: the block written, the reply's bytes read.
void Plain(benchmark::State& state, const std::string& block, size_t replyBytes) {
    Driver(); // the driver's line closed meanwhile would not matter: a second opener is fine
    // A bare terminal: opened, set raw at the deck's speed and parity, nothing more.
    const int fd = open(Deck().link.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios t{};
    if (fd < 0 || tcgetattr(fd, &t) != 0) {
        state.SkipWithError("cannot open the deck's line");
        return;
    }
    cfmakeraw(&t);
    t.c_cflag |= PARENB | PARODD | CLOCAL | CREAD;
    cfsetspeed(&t, B38400);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 10;
    tcsetattr(fd, TCSANOW, &t); // a pseudo-terminal drops the parity switch and says so
    Exchanges(state, [&] {
        if (write(fd, block.data(), block.size()) != long(block.size())) return 1;
        char reply[32];
        size_t got = 0;
        while (got < replyBytes) {
            const long n = read(fd, reply + got, replyBytes - got);
            if (n <= 0) return 1;
            got += size_t(n);
        }
        return 0;
    });
    close(fd);
}

void BM_PlainCommand(benchmark::State& state) {
    Plain(state, deck::Block({0x20, 0x00}), 3);
}
void BM_PlainStatus(benchmark::State& state) {
    Plain(state, deck::Block({0x61, 0x20, 0x0D}), 16);
}
void BM_PlainTime(benchmark::State& state) {
    Plain(state, deck::Block({0x61, 0x0C, 0x03}), 7);
}

// The location task's status-and-time cycles a second, while the deck plays.
void BM_LocationPolls(benchmark::State& state) {
    VtrDriver* d = Driver();
    d->Play(d, 1.0f);
    for (auto _ : state) {
        d->LocationProcess(d, 0);
        const int before = SerialDeckStateOf(d).polls;
        const double t = Now();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const int polls = SerialDeckStateOf(d).polls - before;
        state.counters["polls_per_s"] = polls / (Now() - t);
        d->LocationProcess(d, 2);
    }
    d->Stop(d);
}

BENCHMARK(BM_DriverCommand)->MinTime(1.0);
BENCHMARK(BM_PlainCommand)->MinTime(1.0);
BENCHMARK(BM_DriverStatus)->MinTime(1.0);
BENCHMARK(BM_PlainStatus)->MinTime(1.0);
BENCHMARK(BM_DriverTime)->MinTime(1.0);
BENCHMARK(BM_PlainTime)->MinTime(1.0);
BENCHMARK(BM_LocationPolls)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    VtrDriver* d = Driver();
    d->Close(d);
    d->UnInit(d);
    MpUnInit();
    return 0;
}
