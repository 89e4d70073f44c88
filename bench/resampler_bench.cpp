// The play task's 8-tap resampler on a minute of stereo 48 kHz at speeds 0.5, 0.9 and 1.5,
// beside libsamplerate's SRC_SINC_FASTEST and SRC_LINEAR converting the same buffer at the
// same ratio (one output pair per 1/speed input pairs), one core, the output in chunks of one
// PAL frame as the play task writes them; and `sox ... speed` on the same samples as a raw file
// in a RAM-backed directory, its time less that of a plain sox copy of the file (the time sox
// spends reading and writing, not converting). Counters: output pairs a second.
#include "audio/resampler.h"

#include <benchmark/benchmark.h>
#include <samplerate.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kPairs = 48000 * 60;
constexpr int kChunk = 3840; // samples: a PAL frame of stereo

const std::vector<int16_t>& Minute() {
    static const std::vector<int16_t> s = [] {
        std::vector<int16_t> v(size_t(kPairs) * 2);
        for (int i = 0; i < kPairs; ++i) {
            const double t = double(i) / 48000.0;
            v[size_t(2 * i)] = int16_t(12000 * std::sin(2 * M_PI * 440 * t) +
                                       6000 * std::sin(2 * M_PI * 5000 * t));
            v[size_t(2 * i + 1)] = int16_t(15000 * std::sin(2 * M_PI * 1000 * t));
        }
        return v;
    }();
    return s;
}

const std::vector<float>& MinuteFloat() {
    static const std::vector<float> f = [] {
        std::vector<float> v(Minute().size());
        src_short_to_float_array(Minute().data(), v.data(), int(v.size()));
        return v;
    }();
    return f;
}

double Speed(const benchmark::State& state) {
    return double(state.range(0)) / 10.0;
}

void BM_Resampler(benchmark::State& state) {
    const double speed = Speed(state);
    const std::vector<int16_t>& src = Minute();
    std::vector<int16_t> out(kChunk);
    int64_t pairs = 0;
    for (auto _ : state) {
        audio::Resampler rs;
        int64_t c = 0;
        const int64_t end = int64_t(src.size()) - 16;
        while (c < end) {
            int consumed = 0;
            const int made = rs.run(src.data() + c, out.data(), speed, &consumed, kChunk);
            c += 2 * int64_t(consumed);
            pairs += made / 2;
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.counters["pairs/s"] = benchmark::Counter(double(pairs), benchmark::Counter::kIsRate);
}

void Samplerate(benchmark::State& state, int converter) {
    const double speed = Speed(state);
    const std::vector<float>& in = MinuteFloat();
    std::vector<float> out(kChunk);
    std::vector<int16_t> shorts(kChunk);
    int64_t pairs = 0;
    for (auto _ : state) {
        int error = 0;
        SRC_STATE* s = src_new(converter, 2, &error);
        SRC_DATA d{};
        d.data_in = in.data();
        d.input_frames = long(in.size() / 2);
        d.src_ratio = 1.0 / speed;
        while (d.input_frames > 0) {
            d.data_out = out.data();
            d.output_frames = kChunk / 2;
            if (src_process(s, &d) != 0 || (d.input_frames_used == 0 && d.output_frames_gen == 0))
                break;
            // The play task writes 16-bit samples: the peer's output made 16-bit too.
            src_float_to_short_array(out.data(), shorts.data(), int(d.output_frames_gen * 2));
            benchmark::DoNotOptimize(shorts.data());
            pairs += d.output_frames_gen;
            d.data_in += d.input_frames_used * 2;
            d.input_frames -= d.input_frames_used;
        }
        src_delete(s);
    }
    state.counters["pairs/s"] = benchmark::Counter(double(pairs), benchmark::Counter::kIsRate);
}

void BM_SincFastest(benchmark::State& state) {
    Samplerate(state, SRC_SINC_FASTEST);
}
void BM_Linear(benchmark::State& state) {
    Samplerate(state, SRC_LINEAR);
}

// The minute as a raw file in /dev/shm (else /tmp), written once.
const std::string& MinuteFile() {
    static const std::string path = [] {
        const char* shm = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        const std::string p = std::string(shm) + "/zinth-resampler-" + std::to_string(getpid());
        FILE* f = std::fopen((p + ".raw").c_str(), "wb");
        if (f) {
            std::fwrite(Minute().data(), 2, Minute().size(), f);
            std::fclose(f);
        }
        std::atexit([] {
            for (const char* end : {".raw", ".out.raw"})
                std::remove((MinuteFile() + end).c_str());
        });
        return p;
    }();
    return path;
}

// Seconds sox took over the minute with the effect's words after the output (none: a copy).
double SoxSeconds(std::vector<std::string> effect) {
    const std::string in = MinuteFile() + ".raw", out = MinuteFile() + ".out.raw";
    std::vector<std::string> words = {"sox", "-t", "raw", "-r", "48000", "-e",  "signed", "-b",
                                      "16",  "-c", "2",   in,   "-t",    "raw", out};
    words.insert(words.end(), effect.begin(), effect.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "sox", nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_SoxSpeed(benchmark::State& state) {
    const double speed = Speed(state);
    char word[32];
    std::snprintf(word, sizeof word, "%.1f", speed);
    for (auto _ : state) {
        const double copy = SoxSeconds({}), converted = SoxSeconds({"speed", word});
        if (copy < 0 || converted < 0) {
            state.SkipWithError("sox did not run");
            return;
        }
        state.SetIterationTime(std::max(converted - copy, 1e-6));
    }
    state.counters["pairs/s"] = benchmark::Counter(
        double(kPairs) / speed * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_Resampler)->Arg(5)->Arg(9)->Arg(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SincFastest)->Arg(5)->Arg(9)->Arg(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Linear)->Arg(5)->Arg(9)->Arg(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoxSpeed)->Arg(5)->Arg(9)->Arg(15)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_MAIN();
