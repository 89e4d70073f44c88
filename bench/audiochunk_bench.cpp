// The play task's work on one chunk of sound (a PAL frame of stereo 48 kHz: 3840 samples):
// the pairs reversed for backward play, the peaks for the meters and the level applied as the
// port applies it, in the one pass the port makes (and as three passes), against a memcpy of
// the same chunk; and a minute of stereo through the same
// work chunk by chunk, against numpy doing it on the whole minute (np.clip(np.rint(x * g)) and
// np.abs(x).max per channel), run once in a child that reports its best of five.
#include "audio/audiochunk.h"
#include "audio/audioplay.h"
#include "audio/audioport.h"

#include "bench/pythonpeer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr long kChunk = 3840;
constexpr long kMinute = 48000L * 60 * 2;
constexpr long kGain = 200; // of 255

std::vector<int16_t> Sound(long n) {
    std::vector<int16_t> s(static_cast<size_t>(n), 0);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = int16_t((i * 2654435761u) >> 16);
    return s;
}

// What the task and the port do to a chunk played backward at a level below full: one pass
// (the port's buffer written once).
void ChunkWork(const int16_t* from, int16_t* to, long n, int* peaks) {
    ALlevelchunk(from, to, n, 2, kGain, kGain, true, peaks);
}

// The same work as three passes, reverse, peaks and level, for comparison.
void ChunkWorkInPasses(const int16_t* from, int16_t* to, long n, int* peaks) {
    AudioReversePairs(from, n, to);
    AudioChunkPeaks(to, n, &peaks[0], &peaks[1]);
    ALscalesamps(to, n, 2, kGain, kGain);
}

void BM_ChunkWorkInPasses(benchmark::State& state) {
    const std::vector<int16_t> in = Sound(kChunk);
    std::vector<int16_t> out(static_cast<size_t>(kChunk), 0);
    int peaks[2];
    for (auto _ : state) {
        ChunkWorkInPasses(in.data(), out.data(), kChunk, peaks);
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(peaks);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kChunk * 2);
}
BENCHMARK(BM_ChunkWorkInPasses);

void BM_ChunkWork(benchmark::State& state) {
    const std::vector<int16_t> in = Sound(kChunk);
    std::vector<int16_t> out(static_cast<size_t>(kChunk), 0);
    int peaks[2];
    for (auto _ : state) {
        ChunkWork(in.data(), out.data(), kChunk, peaks);
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(peaks);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kChunk * 2);
}
BENCHMARK(BM_ChunkWork);

void BM_ChunkMemcpy(benchmark::State& state) {
    const std::vector<int16_t> in = Sound(kChunk);
    std::vector<int16_t> out(static_cast<size_t>(kChunk), 0);
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), kChunk * 2);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kChunk * 2);
}
BENCHMARK(BM_ChunkMemcpy);

void BM_MinuteThroughChunks(benchmark::State& state) {
    const std::vector<int16_t> in = Sound(kMinute);
    std::vector<int16_t> out(static_cast<size_t>(kChunk), 0);
    int peaks[2];
    for (auto _ : state) {
        for (long at = 0; at < kMinute; at += kChunk) {
            ChunkWork(in.data() + at, out.data(), kChunk, peaks);
            benchmark::DoNotOptimize(out.data());
        }
        benchmark::DoNotOptimize(peaks);
    }
}
BENCHMARK(BM_MinuteThroughChunks)->Unit(benchmark::kMillisecond);

// The peer: numpy over the same minute, its best of five, in seconds timed inside python.
void BM_MinuteNumpy(benchmark::State& state) {
    const char* python = std::getenv("ZINTH_NUMPY_PYTHON");
    const std::string command =
        std::string(python ? python : "/usr/bin/python3") +
        " -c \"import time,numpy as np\n"
        "x=(((np.arange(" +
        std::to_string(kMinute) +
        ",dtype=np.uint64)*2654435761)>>16)&0xffff).astype(np.uint16).view(np.int16)\n"
        "g=" +
        std::to_string(kGain) +
        "/255\nbest=1e9\nfor i in range(5):\n t=time.perf_counter()\n y=x[::-1]\n"
        " p=np.abs(y[0::2].astype(np.int32)).max(),np.abs(y[1::2].astype(np.int32)).max()\n"
        " z=np.clip(np.rint(y*g),-32768,32767).astype(np.int16)\n"
        " best=min(best,time.perf_counter()-t)\nprint(best)\"";
    if (!RunPythonPeer(state, command, "python3-numpy did not run")) return;
}
BENCHMARK(BM_MinuteNumpy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
