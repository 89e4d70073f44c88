// The play loop of the local audio layer as the play task runs it: it sleeps in poll until a
// whole chunk of one video frame (25 frames a second, 1920 stereo frames) fits, fills the chunk
// from the clip's samples and writes it. It runs over the paced null sink of a private sound
// server for a minute (ZINTH_BENCH_SECONDS to change it), pinned with four busy processes to
// the same two cores. Counters: underruns the port recovered from, and the wake-to-write time
// (median, 99th percentile and worst, in milliseconds).
#include "audio/audioport.h"
#include "testsupport/testsupport.h"
#include "video/videosettings.h"

#include <benchmark/benchmark.h>

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The first two processors this process may run on.
cpu_set_t TwoCores() {
    cpu_set_t allowed, two;
    CPU_ZERO(&two);
    sched_getaffinity(0, sizeof allowed, &allowed);
    for (int c = 0, n = 0; c < CPU_SETSIZE && n < 2; ++c)
        if (CPU_ISSET(c, &allowed)) CPU_SET(c, &two), ++n;
    return two;
}

void BM_PacedPlayLoop(benchmark::State& state) {
    testsupport::TempDir dir;
    const std::string script = (testsupport::SourceDir() / "scripts/pulse-fixture").string();
    if (std::system(("ZINTH_PULSE_OWNER=" + std::to_string(getpid()) + " '" + script + "' start '" +
                     dir.path().string() + "' >/dev/null")
                        .c_str()) != 0) {
        state.SkipWithError("the private sound server did not start");
        return;
    }
    setenv("ALSA_CONFIG_PATH", (dir.path() / "asound.conf").c_str(), 1);
    ALreloadconfig();
    VideoFrameRate = 25.0f;
    const char* s = std::getenv("ZINTH_BENCH_SECONDS");
    const long seconds = s ? std::max(1L, std::atol(s)) : 60;

    // A fresh sound server holds its first stream back a moment before it plays: spent here.
    if (ALport warm = ALopenport("warm", "w", nullptr)) {
        std::vector<int16_t> silence(1920 * 2 * 4, 0);
        ALwritesamps(warm, silence.data(), long(silence.size()));
        ALcloseport(warm);
    }
    const cpu_set_t cores = TwoCores();
    sched_setaffinity(0, sizeof cores, &cores);
    std::vector<pid_t> busy;
    for (int i = 0; i < 4; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            volatile unsigned long spin = 0;
            for (;;)
                spin = spin + 1;
        }
        busy.push_back(pid);
    }

    const long chunk = 1920 * 2;
    std::vector<int16_t> sound(size_t(48000 * 2 * 4)), out(static_cast<size_t>(chunk), 0);
    for (size_t i = 0; i < sound.size(); ++i)
        sound[i] = int16_t(12000 * std::sin(double(i / 2) * 2 * M_PI * 440 / 48000));
    std::vector<double> waits;
    long xruns = 0;
    for (auto _ : state) {
        ALport port = ALopenport("bench", "w", nullptr);
        if (!port) {
            state.SkipWithError("no port on the paced sink");
            break;
        }
        ALsetfillpoint(port, chunk);
        // The queue is filled first, so that every later chunk waits for room.
        std::fill(out.begin(), out.end(), int16_t(0));
        for (int i = 0; i < 3; ++i)
            ALwritesamps(port, out.data(), chunk);
        const long before = ALgetxruns(port);
        const long chunks = seconds * 25;
        size_t at = 0;
        for (long n = 0; n < chunks; ++n) {
            // The sound server holds a fresh stream back a moment before it plays.
            if (ALwaitfillpoint(port, n ? 1000 : 5000) != 1) {
                state.SkipWithError("the port did not wake");
                break;
            }
            const Clock::time_point woke = Clock::now();
            if (at + size_t(chunk) > sound.size()) at = 0;
            std::copy_n(sound.begin() + long(at), chunk, out.begin());
            at += size_t(chunk);
            ALwritesamps(port, out.data(), chunk);
            waits.push_back(std::chrono::duration<double, std::milli>(Clock::now() - woke).count());
        }
        xruns += ALgetxruns(port) - before;
        ALcloseport(port);
    }
    for (pid_t pid : busy) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    std::system(("'" + script + "' stop '" + dir.path().string() + "'").c_str());
    if (waits.empty()) return;
    std::sort(waits.begin(), waits.end());
    auto at = [&](double q) { return waits[std::min(waits.size() - 1, size_t(q * waits.size()))]; };
    state.counters["chunks"] = double(waits.size());
    state.counters["underruns"] = double(xruns);
    state.counters["wake_to_write_median_ms"] = at(0.5);
    state.counters["wake_to_write_p99_ms"] = at(0.99);
    state.counters["wake_to_write_max_ms"] = waits.back();
}
BENCHMARK(BM_PacedPlayLoop)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
