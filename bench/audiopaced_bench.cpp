// The play loop of the local audio layer as the play task runs it: it sleeps in poll until a
// whole chunk of one video frame (25 frames a second, 1920 stereo frames) fits, fills the chunk
// from the clip's samples and writes it. It runs over the paced null sink of a private sound
// server for a minute (ZINTH_BENCH_SECONDS to change it), pinned with four busy processes to
// the same two cores. Counters: underruns the port recovered from, and the wake-to-write time
// (median, 99th percentile and worst, in milliseconds).
#include "audio/audioconfig.h"
#include "audio/audioparams.h"
#include "audio/audioplay.h"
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
#include <ctime>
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

// Starts a private sound server with its paced null sink in dir and points ALSA at it; false
// when it did not start. The fresh server's first stream is held back a moment: spent here.
bool StartPacedSink(const testsupport::TempDir& dir, std::string* script) {
    *script = (testsupport::SourceDir() / "scripts/pulse-fixture").string();
    if (std::system(("ZINTH_PULSE_OWNER=" + std::to_string(getpid()) + " '" + *script +
                     "' start '" + dir.path().string() + "' >/dev/null")
                        .c_str()) != 0)
        return false;
    setenv("ALSA_CONFIG_PATH", (dir.path() / "asound.conf").c_str(), 1);
    ALreloadconfig();
    VideoFrameRate = 25.0f;
    if (ALport warm = ALopenport("warm", "w", nullptr)) {
        std::vector<int16_t> silence(1920 * 2 * 4, 0);
        ALwritesamps(warm, silence.data(), long(silence.size()));
        ALcloseport(warm);
    }
    return true;
}

void StopPacedSink(const testsupport::TempDir& dir, const std::string& script) {
    std::system(("'" + script + "' stop '" + dir.path().string() + "'").c_str());
}

void BM_PacedPlayLoop(benchmark::State& state) {
    testsupport::TempDir dir;
    std::string script;
    if (!StartPacedSink(dir, &script)) {
        state.SkipWithError("the private sound server did not start");
        return;
    }
    const char* s = std::getenv("ZINTH_BENCH_SECONDS");
    const long seconds = s ? std::max(1L, std::atol(s)) : 60;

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
    StopPacedSink(dir, script);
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

// A step as the timeline's Step button gives it: AudioPlayStep writes the frame's sound to an
// idle port from the caller. From the press to the time the port's status says the frame's first
// sample is heard, and of that the port's own latency (the delay the status reports before that
// sample); the excess is what the program adds. Each step waits until the last has been heard.
void BM_StepHeard(benchmark::State& state) {
    testsupport::TempDir dir;
    std::string script;
    if (!StartPacedSink(dir, &script)) {
        state.SkipWithError("the private sound server did not start");
        return;
    }
    std::vector<int16_t> sound(size_t(3840 * 50));
    for (size_t i = 0; i < sound.size(); ++i)
        sound[i] = int16_t(12000 * std::sin(double(i / 2) * 2 * M_PI * 440 / 48000));
    audioParams.channels = 2;
    audioParams.outputRate = 48000;
    AudioEnable = 1;
    AudioSlip = 0;
    AudioState.AudioBuffer = sound.data();
    AudioState.AudioNumSamples = int64_t(sound.size());
    AudioState.SamplesPerFrame = 3840;
    AudioState.outputPort = ALopenport("step", "w", nullptr);
    ALport port = AudioState.outputPort;
    if (!port) {
        state.SkipWithError("no port on the paced sink");
        StopPacedSink(dir, script);
        return;
    }
    auto ns = [] {
        timespec t;
        clock_gettime(CLOCK_MONOTONIC, &t);
        return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
    };
    std::vector<double> heard, latency;
    int frame = 1;
    for (auto _ : state) {
        // Idle: what the last step wrote has been heard.
        const int64_t idle = ALgetheardtime(port);
        while (ns() < idle)
            sched_yield();
        const int64_t press = ns();
        AudioPlayStep(frame = frame % 40 + 2);
        const int64_t first = ALgetheardtime(port) - int64_t(1920) * 1000000000 / 48000;
        const int64_t stamp = ns();
        heard.push_back(double(first - press) / 1e6);
        latency.push_back(double(first - stamp) / 1e6);
    }
    ALcloseport(port);
    AudioState = AudioBufferRecord{};
    AudioEnable = 0;
    StopPacedSink(dir, script);
    if (heard.empty()) return;
    std::vector<double> excess(heard.size());
    for (size_t i = 0; i < heard.size(); ++i)
        excess[i] = heard[i] - latency[i];
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["press_to_heard_median_ms"] = median(heard);
    state.counters["port_latency_median_ms"] = median(latency);
    state.counters["excess_median_ms"] = median(excess);
    state.counters["excess_max_ms"] = *std::max_element(excess.begin(), excess.end());
}
BENCHMARK(BM_StepHeard)->Iterations(40)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
