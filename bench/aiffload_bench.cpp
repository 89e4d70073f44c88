// A ten-minute stereo 16-bit AIFF at 48 kHz loaded whole (AiffRead, as the audio page's Load reads
// a file) beside soundfile.read(dtype='int16') of the same warm file in python3-soundfile, which
// runs once in a child and reports its best of five. Counters: sample frames a second.
#include "audio/aiff.h"
#include "testsupport/testsupport.h"

#include "bench/pythonpeer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr long kFrames = 48000L * 600;

const std::string& TenMinutes() {
    static testsupport::TempDir dir;
    static const std::string path = [] {
        const std::string p = (dir.path() / "ten-minutes.aiff").string();
        AiffSound sound;
        sound.channels = 2;
        sound.rate = 48000;
        sound.frames = kFrames;
        sound.samples.resize(size_t(kFrames) * 2);
        for (size_t i = 0; i < sound.samples.size(); ++i)
            sound.samples[i] = int16_t((i * 2654435761u) >> 16);
        if (AiffWrite(p.c_str(), sound) != AIFF_OK) std::abort();
        return p;
    }();
    return path;
}

void BM_AiffLoad(benchmark::State& state) {
    const std::string& path = TenMinutes();
    for (auto _ : state) {
        AiffSound sound;
        if (AiffRead(path.c_str(), &sound) != AIFF_OK) state.SkipWithError("unreadable");
        benchmark::DoNotOptimize(sound.samples.data());
    }
    state.counters["frames/s"] = benchmark::Counter(double(kFrames) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AiffLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: its own best of five reads, in seconds, timed inside python.
void BM_SoundfileRead(benchmark::State& state) {
    const std::string& path = TenMinutes();
    const char* python = std::getenv("ZINTH_SOUNDFILE_PYTHON");
    const std::string command =
        std::string(python ? python : "/usr/bin/python3") +
        " -c \"import sys,time,soundfile\nbest=1e9\nfor i in range(5):\n t=time.perf_counter();"
        " soundfile.read(sys.argv[1], dtype='int16'); best=min(best,time.perf_counter()-t)\n"
        "print(best)\" '" +
        path + "'";
    if (!RunPythonPeer(state, command, "python3-soundfile did not run")) return;
    state.counters["frames/s"] = benchmark::Counter(double(kFrames) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SoundfileRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
