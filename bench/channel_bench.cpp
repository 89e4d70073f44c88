// Channel evaluation and setup-file reading. Peers: GSL's cubic spline with its search
// accelerator on the same keys, and a bare "%s" word scan of the same file.
#include "channel/channel.h"
#include "channel/channelfile.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#ifdef ZINTH_BENCH_GSL
#include <gsl/gsl_spline.h>
#endif

namespace {

// Keys stand at frames 0 to kKeys - 1, so 9999 is the last keyed frame. The random range and the
// wrap of the sequential walks both stop there, which keeps the evaluations between keys.
constexpr int kKeys = 10000;
// Evaluations per benchmark iteration. The item count is multiplied by it, so the reported rate is
// per evaluation and the loop's own overhead is spread over 1,000 of them.
constexpr int kBatch = 1000;

// Keys a sine of amplitude 100 at every whole frame. ChSetValue comes before ChKey at each step
// because ChKey is given only the frame, not the value. The caller disposes of the channel.
Channel* BigChannel(int interp) {
    Channel* c = ChAllocate("big");
    for (int i = 0; i < kKeys; ++i) {
        ChSetValue(c, std::sin(i * 0.1f) * 100);
        ChKey(c, static_cast<float>(i), 0);
    }
    ChSetInterpType(c, interp);
    return c;
}

// The seed is fixed so that each run, and both the channel and the GSL benchmark, look up the same
// frames in the same order. The count must stay a power of two, because the callers wrap their
// index with & 4095.
std::vector<float> RandomFrames() {
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> frame(0, kKeys - 1);
    std::vector<float> frames(4096);
    for (float& f : frames)
        f = frame(rng);
    return frames;
}

void ChannelSequential(benchmark::State& state) {
    Channel* c = BigChannel(static_cast<int>(state.range(0)));
    // The position carries over from one iteration to the next, so the walk covers the whole
    // channel: a batch advances 250 frames, and the wrap comes after 39,996 evaluations, about
    // every 40 batches.
    float f = 0;
    for (auto _ : state) {
        float sum = 0;
        for (int i = 0; i < kBatch; ++i) {
            sum += ChGetInterpolatedValue(c, f);
            f += 0.25f;
            // Steps of 0.25 are exact in binary, so f lands on 9999 itself and goes back to 0
            // without being evaluated there.
            if (f >= kKeys - 1) f = 0;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    ChDispose(&c);
}
BENCHMARK(ChannelSequential)->Arg(CH_INTERP_HERMITE)->Arg(CH_INTERP_LINEAR);

void ChannelRandom(benchmark::State& state) {
    Channel* c = BigChannel(CH_INTERP_HERMITE);
    std::vector<float> frames = RandomFrames();
    // Runs on across iterations and is masked to the 4,096 frames. Batches therefore start at
    // different places: the fifth takes entries 4000 to 4095 and then 0 to 903.
    size_t j = 0;
    for (auto _ : state) {
        float sum = 0;
        for (int i = 0; i < kBatch; ++i)
            sum += ChGetInterpolatedValue(c, frames[j++ & 4095]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    ChDispose(&c);
}
BENCHMARK(ChannelRandom);

#ifdef ZINTH_BENCH_GSL
// Holds the peer's spline over the same sine and the same whole-number positions, in double as GSL
// requires. It frees both GSL objects when it goes out of scope, so it must not be copied.
struct GslSpline {
    GslSpline() {
        std::vector<double> x(kKeys), y(kKeys);
        for (int i = 0; i < kKeys; ++i) {
            x[i] = i;
            y[i] = std::sin(i * 0.1f) * 100;
        }
        spline = gsl_spline_alloc(gsl_interp_cspline, kKeys);
        // GSL's spline object keeps its own copy of the points, so x and y may go away with the
        // constructor.
        gsl_spline_init(spline, x.data(), y.data(), kKeys);
        // The accelerator remembers the interval of the last lookup. Sequential frames mostly hit
        // it again, while random ones mostly fall back to a binary search.
        acc = gsl_interp_accel_alloc();
    }
    ~GslSpline() {
        gsl_spline_free(spline);
        gsl_interp_accel_free(acc);
    }
    gsl_spline* spline;
    gsl_interp_accel* acc;
};

void GslSequential(benchmark::State& state) {
    GslSpline s;
    double f = 0;
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < kBatch; ++i) {
            sum += gsl_spline_eval(s.spline, f, s.acc);
            f += 0.25;
            if (f >= kKeys - 1) f = 0;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(GslSequential);

void GslRandom(benchmark::State& state) {
    GslSpline s;
    std::vector<float> frames = RandomFrames();
    size_t j = 0;
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < kBatch; ++i)
            sum += gsl_spline_eval(s.spline, frames[j++ & 4095], s.acc);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(GslRandom);
#endif

// A setup file of about 1 MB: 100 channels of 230 keys each.
struct SetupFile {
    SetupFile() {
        // mkstemp writes the chosen name over the X's, so this has to be a writable array. Only
        // the name is needed afterwards, hence the descriptor is closed at once.
        char name[] = "/tmp/zinth-channel-bench-XXXXXX";
        int fd = mkstemp(name);
        close(fd);
        path = name;
        group = ChAllocate("setup");
        for (int l = 0; l < 100; ++l) {
            Channel* leaf = ChAllocate(("channel" + std::to_string(l)).c_str());
            ChSetFather(leaf, group);
            for (int k = 0; k < 230; ++k) {
                // The channel number shifts the phase, so the channels hold different values. Keys
                // lie 2.5 frames apart, the last at 572.5.
                ChSetValue(leaf, std::sin(k * 0.37f + l) * 50);
                ChKey(leaf, k * 2.5f, 0);
            }
        }
        ChSaveAscii(path.c_str(), group);
        // The size is measured from the saved file, so the throughput of both readers rests on its
        // real length.
        FILE* f = fopen(path.c_str(), "r");
        fseek(f, 0, SEEK_END);
        bytes = ftell(f);
        fclose(f);
    }
    ~SetupFile() {
        unlink(path.c_str());
        ChDispose(&group);
    }
    std::string path;
    Channel* group;
    long bytes;
};

void ReadSetupFile(benchmark::State& state) {
    SetupFile file;
    for (auto _ : state) {
        // Reads into the same group that was saved, so the channel names in the file match
        // channels that already exist.
        if (!ChReadAscii(file.path.c_str(), file.group)) state.SkipWithError("read failed");
    }
    state.SetBytesProcessed(state.iterations() * file.bytes);
    state.counters["file_bytes"] = static_cast<double>(file.bytes);
}
BENCHMARK(ReadSetupFile)->Unit(benchmark::kMillisecond);

void ScanWordsOfSetupFile(benchmark::State& state) {
    SetupFile file;
    char word[256];
    for (auto _ : state) {
        FILE* f = fopen(file.path.c_str(), "r");
        long words = 0;
        // The width of 255 leaves room for the terminating null in word. A longer word would be
        // counted in pieces.
        while (fscanf(f, "%255s", word) == 1)
            ++words;
        fclose(f);
        benchmark::DoNotOptimize(words);
    }
    state.SetBytesProcessed(state.iterations() * file.bytes);
}
BENCHMARK(ScanWordsOfSetupFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
