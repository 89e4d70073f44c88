// The packet recorder's commands a second through its controller against sim-recorder's deck
// side, beside what the line allows: a go-to is 5 bytes out and a 2-byte reply back, a location
// request 5 out and 6 back, each byte 12 bits (start, 8 data, even parity, 2 stop) at 9600
// baud, which the deck side keeps to. The counter "of_wire" is the rate reached over the rate
// the wire time allows (goal: at least 0.9).
#include "base/error.h"
#include "base/videostandard.h"
#include "bench/benchhome.h"
#include "video/ddrcontrol.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

extern char** environ;

namespace {

struct RecorderProcess {
    std::string dir, link;
    pid_t pid = -1;
    RecorderProcess() {
        dir = BenchScratch("ddr_bench");
        link = dir + "/line";
        std::string prog = ZINTH_SIM_RECORDER;
        const std::string frames = dir + "/frames";
        char* argv[] = {prog.data(),
                        const_cast<char*>("--personality"),
                        const_cast<char*>("a60"),
                        const_cast<char*>("--frames"),
                        const_cast<char*>("749"),
                        const_cast<char*>("--dir"),
                        const_cast<char*>(frames.c_str()),
                        const_cast<char*>("--serial"),
                        link.data(),
                        nullptr};
        posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ);
        for (int i = 0; i < 500 && !std::filesystem::exists(link); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~RecorderProcess() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        std::filesystem::remove_all(dir);
    }
};

DdrController* Controller() {
    static RecorderProcess recorder;
    static DdrController* c = [] {
        ErrorInit();
        DdrController* made = nullptr;
        A60Init(recorder.link.c_str(), 1.0f, 0, &made);
        return made;
    }();
    return c;
}

template <class F>
void Commands(benchmark::State& state, int bytesOnTheWire, F command) {
    DdrController* c = Controller();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        command(c);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double rate = double(state.iterations()) / seconds;
    const double wire = 1.0 / (bytesOnTheWire * 12.0 / 9600.0);
    state.counters["commands_per_s"] = rate;
    state.counters["wire_per_s"] = wire;
    state.counters["of_wire"] = rate / wire;
}

void BM_PacketGoTo(benchmark::State& state) {
    int frame = 0;
    Commands(state, 5 + 2, [&](DdrController* c) { c->GoTo(c, frame++ % 700); });
}

void BM_PacketLocation(benchmark::State& state) {
    int where = 0;
    Commands(state, 5 + 6, [&](DdrController* c) { c->LocationRequest(c, &where); });
}

BENCHMARK(BM_PacketGoTo)->MinTime(1.0);
BENCHMARK(BM_PacketLocation)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
