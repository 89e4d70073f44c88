// Data-archive card: frames a second from the caller through the double buffer, across the
// card bus into the simulated card's memory (fast mode) and on to its tape image, at format 0
// (896 x 486, 435,456 bytes) and format 6 (1440 x 576, 829,440 bytes), against fio writing the
// same bytes in frame-sized blocks to that image file. Counters: ours and fio's frames a
// second, their ratio (ours/fio, goal at least 0.8), and the processor time this process spent
// per frame (the caller's and the transfer thread's polling and copying; the card's own work is
// in the simulator's process). The tape image lives in $ZINTH_BENCH_DIR (default the system's
// temporary directory).
//
// Dec 2026, 15-processor guest shared with other builds (load 8 to 20), ext4, medians of 5:
// format 0 4,100 to 6,000 frames a second (0.19 to 0.25 of fio's 21,000 to 24,000), format 6
// 3,000 to 4,000 (0.27 to 0.35 of fio's 11,000 to 12,000); 90 to 230 us of this process's
// processor time a frame, nearly all of it the data port's send (the polls are futex waits
// that a hand-over ends). The goal of 0.8 of fio is not reached: fio writes each block once
// over pages already in the cache (about 10 GB/s here), while a frame crosses the card bus's
// socket (a copy in, a copy out), the card's memory and then the tape image's page cache, one
// transfer at a time as the double buffer has it; the deck's 25 or 30 frames a second are
// passed a hundredfold. Before the hand-over woke the waiting side, the one-tick polls held
// it to 160 frames a second. With the transfer memory shared with the card (the frame no longer
// crosses the socket, load 8): format 0 6,800 frames a second (0.30 of fio), format 6 5,600
// (0.43), 58 to 64 us of this process's processor time a frame.
#include <benchmark/benchmark.h>

#include "devices/cardtest.h"
#include "devices/dadeck.h"
#include "devices/dadma.h"
#include "devices/daopen.h"
#include "devices/datimecode.h"
#include "fioterse.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

constexpr int kFrames = 1000;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

double CpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_CardRecord(benchmark::State& state) {
    const int format = int(state.range(0));
    if (const char* d = std::getenv("ZINTH_BENCH_DIR")) setenv("TMPDIR", d, 1);
    cardtest::Library lib;
    DevClockSetSpeed(1); // the real clock: the polls' sleeps are part of the cost
    cardtest::Card card(lib, {"--mode", "fast"});
    if (!card.ready()) return state.SkipWithError("no simulated card");
    dvState.format = format;
    if (host_To_Card_Open_Hardware(format == 0 ? 1 : 0, 0) != 0 || hlDmaGetBuffer() != 0)
        return state.SkipWithError(dvErrorInfo.message);
    const int frameBytes = dvState.frameSize;
    std::vector<uint8_t> frame(static_cast<size_t>(frameBytes));
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = uint8_t(i * 7 + 3);
    std::vector<double> ours, peers, cpu;
    for (auto _ : state) {
        const double cpu0 = CpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        hlDmaStartWrite();
        hl422WriteDataFramesRequest(1, 0, 0, 0, 1, 0, 0, 0, kFrames, 1, 59, 0, 0);
        for (int k = 0; k < kFrames; ++k) {
            void* b = nullptr;
            if (hlDmaGetDwnldBuffer(&b) != 0) return state.SkipWithError("transfer failed");
            // Both buffers hold the frame from the first pass; each frame gets its number, as
            // fio's scrambled buffers do, rather than a whole fresh copy.
            if (k < 2) std::memcpy(b, frame.data(), frame.size());
            std::memcpy(b, &k, sizeof k);
            hlDmaWriteDwnldBuffer();
        }
        hl422WriteDataFramesEnd();
        hlDmaEndWrite();
        while (CardWord(kDeckParameterBlock + 108) != 1)
            DevClockSleepTicks(0);
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ours.push_back(kFrames / s);
        cpu.push_back((CpuSeconds() - cpu0) / kFrames);
        state.PauseTiming();
        peers.push_back(FioWriteFramesPerSecond(
            card.tape(), frameBytes, tcToFrames(1, 0, 0, 0, dvState.timecodeType), kFrames));
        state.ResumeTiming();
    }
    hlDmaFreeBuffer();
    const double o = Median(ours), p = Median(peers);
    state.counters["ours_fps"] = o;
    state.counters["fio_fps"] = p;
    state.counters["ours_over_fio"] = p > 0 ? o / p : 0;
    state.counters["cpu_us_per_frame"] = Median(cpu) * 1e6;
}
BENCHMARK(BM_CardRecord)
    ->Arg(0)
    ->Arg(6)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
