// The play task's 16-tap resampler on a minute of stereo 48 kHz at speeds 0.5, 0.9 and 1.5,
// beside libsamplerate's SRC_SINC_FASTEST and SRC_LINEAR converting the same buffer at the
// same ratio (one output pair per 1/speed input pairs), one thread, wall time, the output in
// chunks of one PAL frame as the play task writes them; and `sox ... speed` on the same samples
// as a raw file in a RAM-backed directory, its time less that of a plain sox copy of the file
// (the time sox spends reading and writing, not converting). Counters: output pairs a second.
// AgainstSincFastest alternates ours and SRC_SINC_FASTEST (the libsamplerate converter whose
// measured signal to noise is nearest ours; SRC_LINEAR's is 30-70 dB lower) minute by minute
// and gives both sides' signal to noise on 5 and 10 kHz tones beside the times.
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
#include <cstdlib>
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

// A minute through ours in chunks as the play task takes them; the output pairs made.
int64_t OursMinute(double speed, std::vector<int16_t>& out) {
    const std::vector<int16_t>& src = Minute();
    audio::Resampler rs;
    int64_t c = 0, pairs = 0;
    const int64_t end = int64_t(src.size()) - 16;
    while (c < end) {
        int consumed = 0;
        const int made = rs.run(src.data() + c, out.data(), speed, &consumed, kChunk);
        c += 2 * int64_t(consumed);
        pairs += made / 2;
        benchmark::DoNotOptimize(out.data());
    }
    return pairs;
}

// The same minute through a libsamplerate converter, its output made 16-bit as the play
// task's is; the output pairs made.
int64_t PeerMinute(int converter, double speed, std::vector<float>& out,
                   std::vector<int16_t>& shorts) {
    const std::vector<float>& in = MinuteFloat();
    int error = 0;
    SRC_STATE* s = src_new(converter, 2, &error);
    SRC_DATA d{};
    d.data_in = in.data();
    d.input_frames = long(in.size() / 2);
    d.src_ratio = 1.0 / speed;
    int64_t pairs = 0;
    while (d.input_frames > 0) {
        d.data_out = out.data();
        d.output_frames = kChunk / 2;
        if (src_process(s, &d) != 0 || (d.input_frames_used == 0 && d.output_frames_gen == 0))
            break;
        src_float_to_short_array(out.data(), shorts.data(), int(d.output_frames_gen * 2));
        benchmark::DoNotOptimize(shorts.data());
        pairs += d.output_frames_gen;
        d.data_in += d.input_frames_used * 2;
        d.input_frames -= d.input_frames_used;
    }
    src_delete(s);
    return pairs;
}

void BM_Resampler(benchmark::State& state) {
    std::vector<int16_t> out(kChunk);
    int64_t pairs = 0;
    for (auto _ : state)
        pairs += OursMinute(Speed(state), out);
    state.counters["pairs/s"] = benchmark::Counter(double(pairs), benchmark::Counter::kIsRate);
}

void Samplerate(benchmark::State& state, int converter) {
    std::vector<float> out(kChunk);
    std::vector<int16_t> shorts(kChunk);
    int64_t pairs = 0;
    for (auto _ : state)
        pairs += PeerMinute(converter, Speed(state), out, shorts);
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

// Signal-to-noise ratio of a stereo tone of f Hz (both channels, amplitude 16000) played at
// `speed`, against the exact tone at each output pair's source position (in doubles): output
// pair k of every peer lies at source frame k x speed, found to the nearest pair among small
// shifts so that no peer loses for a delay of its own; the ends are left out.
constexpr int kTonePairs = 48000 * 4;
std::vector<int16_t> Tone(double f) {
    std::vector<int16_t> v(size_t(kTonePairs) * 2);
    for (int i = 0; i < kTonePairs; ++i)
        v[size_t(2 * i)] = v[size_t(2 * i + 1)] =
            int16_t(std::lround(16000 * std::sin(2 * M_PI * f * i / 48000.0)));
    return v;
}

double Snr(const std::vector<int16_t>& out, double f, double speed) {
    const int64_t pairs = int64_t(out.size() / 2), skip = 2000;
    double best = -1e9;
    for (int64_t shift = -40; shift <= 40; ++shift) {
        double signal = 0, noise = 0;
        for (int64_t k = skip; k + skip < pairs; ++k) {
            const double exact =
                16000 * std::sin(2 * M_PI * f * double(k + shift) * speed / 48000.0);
            const double e = out[size_t(2 * k)] - exact;
            signal += exact * exact;
            noise += e * e;
        }
        if (noise > 0) best = std::max(best, 10 * std::log10(signal / noise));
    }
    return best;
}

std::vector<int16_t> Ours(const std::vector<int16_t>& src, double speed) {
    std::vector<int16_t> out, chunk(kChunk);
    audio::Resampler rs;
    int64_t c = 0;
    while (c < int64_t(src.size()) - 16) {
        int consumed = 0;
        const int made = rs.run(src.data() + c, chunk.data(), speed, &consumed, kChunk);
        c += 2 * int64_t(consumed);
        out.insert(out.end(), chunk.begin(), chunk.begin() + made);
    }
    return out;
}

std::vector<int16_t> Converted(const std::vector<int16_t>& src, double speed, int converter) {
    std::vector<float> in(src.size()), out(size_t(double(src.size()) / speed) + 64);
    src_short_to_float_array(src.data(), in.data(), int(in.size()));
    SRC_DATA d{};
    d.data_in = in.data();
    d.input_frames = long(in.size() / 2);
    d.data_out = out.data();
    d.output_frames = long(out.size() / 2);
    d.src_ratio = 1.0 / speed;
    d.end_of_input = 1;
    if (src_simple(&d, converter, 2) != 0) return {};
    std::vector<int16_t> shorts(size_t(d.output_frames_gen) * 2);
    src_float_to_short_array(out.data(), shorts.data(), int(shorts.size()));
    return shorts;
}

std::vector<int16_t> SoxSpeeded(const std::vector<int16_t>& src, double speed) {
    const std::string base = MinuteFile() + "-tone";
    if (FILE* f = std::fopen((base + ".raw").c_str(), "wb")) {
        std::fwrite(src.data(), 2, src.size(), f);
        std::fclose(f);
    }
    char word[32];
    std::snprintf(word, sizeof word, "%.2f", speed);
    const std::string command = "sox -t raw -r 48000 -e signed -b 16 -c 2 '" + base +
                                ".raw' -t raw '" + base + ".out.raw' speed " + word;
    std::vector<int16_t> out;
    if (std::system(command.c_str()) == 0)
        if (FILE* f = std::fopen((base + ".out.raw").c_str(), "rb")) {
            int16_t b[4096];
            size_t n;
            while ((n = std::fread(b, 2, 4096, f)) > 0)
                out.insert(out.end(), b, b + n);
            std::fclose(f);
        }
    std::remove((base + ".raw").c_str());
    std::remove((base + ".out.raw").c_str());
    return out;
}

// Arguments: the peer (0 ours, 1 SRC_SINC_FASTEST, 2 SRC_LINEAR, 3 sox speed), the tone in
// kHz, the speed in tenths. The counter dB is the ratio; the time means nothing.
void BM_ToneSnr(benchmark::State& state) {
    const double f = double(state.range(1)) * 1000, speed = double(state.range(2)) / 10;
    const std::vector<int16_t> tone = Tone(f);
    std::vector<int16_t> out;
    for (auto _ : state) {
        switch (state.range(0)) {
        case 0:
            out = Ours(tone, speed);
            break;
        case 1:
            out = Converted(tone, speed, SRC_SINC_FASTEST);
            break;
        case 2:
            out = Converted(tone, speed, SRC_LINEAR);
            break;
        default:
            out = SoxSpeeded(tone, speed);
            break;
        }
    }
    if (out.size() < 20000) {
        state.SkipWithError("no output");
        return;
    }
    state.counters["dB"] = Snr(out, f, speed);
}

// Seconds of wall time a job takes.
template <class Job>
double Seconds(Job job) {
    const auto start = std::chrono::steady_clock::now();
    job();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double MedianOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_AgainstSincFastest(benchmark::State& state) {
    const double speed = Speed(state);
    std::vector<int16_t> ours(kChunk), shorts(kChunk);
    std::vector<float> floats(kChunk);
    auto ourMinute = [&] { OursMinute(speed, ours); };
    auto peerMinute = [&] { PeerMinute(SRC_SINC_FASTEST, speed, floats, shorts); };
    ourMinute(); // both warm: the tables made, the minute converted
    peerMinute();
    std::vector<double> o, p, r;
    int turn = 0;
    for (auto _ : state) {
        double a, b;
        if (turn++ & 1) {
            b = Seconds(peerMinute);
            a = Seconds(ourMinute);
        } else {
            a = Seconds(ourMinute);
            b = Seconds(peerMinute);
        }
        o.push_back(a);
        p.push_back(b);
        r.push_back(a / b);
    }
    state.counters["ours_ms"] = 1000 * MedianOf(o);
    state.counters["peer_ms"] = 1000 * MedianOf(p);
    state.counters["ratio"] = MedianOf(r);
    for (int khz : {1, 5, 10}) {
        const std::vector<int16_t> tone = Tone(khz * 1000.0);
        const std::string k = std::to_string(khz);
        state.counters["ours_db_" + k] = Snr(Ours(tone, speed), khz * 1000.0, speed);
        state.counters["peer_db_" + k] =
            Snr(Converted(tone, speed, SRC_SINC_FASTEST), khz * 1000.0, speed);
    }
    double load[1] = {0};
    getloadavg(load, 1);
    state.counters["load"] = load[0];
}

} // namespace

BENCHMARK(BM_Resampler)->Arg(5)->Arg(9)->Arg(15)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SincFastest)->Arg(5)->Arg(9)->Arg(15)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Linear)->Arg(5)->Arg(9)->Arg(15)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AgainstSincFastest)
    ->Arg(5)
    ->Arg(9)
    ->Arg(15)
    ->Iterations(9)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoxSpeed)->Arg(5)->Arg(9)->Arg(15)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ToneSnr)
    ->ArgsProduct({{0, 1, 2, 3}, {1, 5, 10}, {5, 9, 15}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
