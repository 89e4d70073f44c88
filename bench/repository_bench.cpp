// Tape data repository volumes on the simulated card (fast mode): frames a second of a data
// block written through the volume layer (open, one write a frame, close with the table
// rewritten in the repository), against fio writing the same bytes in frame-sized blocks to the
// card's tape image; and the seconds a table of contents takes to be written on tape at an
// unmount and read back by a mount that takes it from the tape. The tape image lives in
// $ZINTH_BENCH_DIR (default the system's temporary directory). The device clock runs a
// thousandfold: the library's fixed pauses (50 and 20 ticks at a close) are not what is measured.
//
// Dec 2026, 15-processor guest shared with other builds (load 8 to 33), medians of 3: a block of
// 500 format-0 frames at 4,300 frames a second against fio's 22,700 (0.19) before the data path
// was mended, 8,500 against 22,700 (0.37) after it. Profiled: the card's deck (one pwrite a
// frame) was the slowest stage, at 180 us a frame while it grew the tape image and fio, coming
// second, wrote over the pages the deck had just made; the tape image is now laid first
// (untimed), as a real tape is there whole, and the deck takes 90 us a frame. Two more stages
// run beside it: the frame's copy into the host's transfer buffer (the caller's) and its copy
// into the card's memory (the card's, from the transfer memory now shared with it instead of
// through the socket, eight frames a transfer instead of one). Three copies a frame against
// fio's one share the guest's memory bandwidth: the goal of 0.8 is out of reach while the
// simulated card keeps a memory of its own, as the real one has. The table of a 216,000-frame
// volume written on tape in 0.035 s and read back by a mount in 0.061 s (six copies of 10,908
// records, 135 frames).
#include <benchmark/benchmark.h>

#include "devices/cardtest.h"
#include "devices/dablock.h"
#include "devices/davolume.h"
#include "fioterse.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kFrames = 500, kIterations = 3;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

dvMountParams_t Params(int flags, int length) {
    dvMountParams_t p{};
    p.flags = flags;
    p.mode = 1;
    p.tapeLength = length;
    p.format = 8;
    std::strcpy(p.volumeName, "bench");
    return p;
}

struct Setup {
    cardtest::Library lib;
    std::unique_ptr<cardtest::Card> card;
    int handle = -1;
    Setup() {
        if (const char* d = std::getenv("ZINTH_BENCH_DIR")) setenv("TMPDIR", d, 1);
        setenv("ZINTH_RUN_DIR", (lib.dir() / "run").c_str(), 1);
        DevClockSetSpeed(1000); // the library's fixed pauses are not what is measured
        card = std::make_unique<cardtest::Card>(
            lib, std::vector<std::string>{"--mode", "fast", "--tape-start", "01:00:00:00"});
        if (!card->ready()) return;
        if (dvMount(Params(kMountCreate, 216000)) < 0) return;
        dvUnmount(dvState.deviceHandle);
        handle = dvMount(Params(0, 0));
        if (handle >= 0) LayTape();
    }
    // A tape is there whole before anything is recorded on it: the part of the tape image the
    // blocks will take is written once, untimed, so that the deck records over pages the file
    // already has, as fio then writes over them (else the deck alone would pay for the file's
    // growth, and fio, coming second, would not).
    void LayTape() const {
        int32_t frameBytes = 0;
        dvGetFrameSize(10, &frameBytes);
        const tcTimeCode_t& nf = dvVolumeHeader.nextFreeTC;
        const int64_t first =
            tcToFrames(nf.hours, nf.minutes, nf.seconds, nf.frames, dvState.timecodeType) -
            tcToFrames(1, 0, 0, 0, dvState.timecodeType);
        const int64_t frames = kIterations * (kFrames + 2 * 30);
        const int fd = open(card->tape().c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return;
        std::vector<uint8_t> blank(size_t(frameBytes), 0);
        for (int64_t k = 0; k < frames; ++k)
            (void)!pwrite(fd, blank.data(), blank.size(), (first + k) * frameBytes);
        close(fd);
    }
};

void BM_DataBlockWrite(benchmark::State& state) {
    Setup s;
    if (s.handle < 0) return state.SkipWithError("no volume");
    int32_t frameBytes = 0;
    dvGetFrameSize(10, &frameBytes);
    std::vector<uint8_t> frame(size_t(frameBytes), 7);
    std::vector<double> ours, peers;
    int block = 0;
    for (auto _ : state) {
        const std::string name = "S" + std::to_string(block++);
        const auto t0 = std::chrono::steady_clock::now();
        const int t = dvOpen(s.handle, name.c_str(), 8, kOpenWrite, kFrames);
        if (t < 0) return state.SkipWithError(dvErrorInfo.message);
        for (int k = 0; k < kFrames; ++k) {
            std::memcpy(frame.data(), &k, sizeof k);
            if (dvWrite(t, frame.data()) != 0) return state.SkipWithError(dvErrorInfo.message);
        }
        if (dvClose(t) != 0) return state.SkipWithError(dvErrorInfo.message);
        ours.push_back(
            kFrames / std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        state.PauseTiming();
        dvDataBlockEntry_t* e = nullptr;
        int32_t n = 0;
        dvGetDBInfo(s.handle, name.c_str(), &e, &n);
        const int64_t first = tcToFrames(e->start.hours, e->start.minutes, e->start.seconds,
                                         e->start.frames, dvState.timecodeType) -
                              tcToFrames(1, 0, 0, 0, dvState.timecodeType);
        peers.push_back(FioWriteFramesPerSecond(s.card->tape(), frameBytes, first, kFrames));
        state.ResumeTiming();
    }
    dvUnmount(s.handle);
    const double o = Median(ours), p = Median(peers);
    state.counters["ours_fps"] = o;
    state.counters["fio_fps"] = p;
    state.counters["ours_over_fio"] = p > 0 ? o / p : 0;
}
BENCHMARK(BM_DataBlockWrite)->Unit(benchmark::kMillisecond)->Iterations(kIterations)->UseRealTime();

void BM_TocOnTapeAndBack(benchmark::State& state) {
    Setup s;
    if (s.handle < 0) return state.SkipWithError("no volume");
    std::vector<double> writes, reads;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        dvWriteTocFlag(1);
        if (dvUnmount(s.handle) != 0) return state.SkipWithError(dvErrorInfo.message);
        dvWriteTocFlag(0);
        writes.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        t0 = std::chrono::steady_clock::now();
        s.handle = dvMount(Params(kMountTocFromTape, 0));
        if (s.handle < 0) return state.SkipWithError(dvErrorInfo.message);
        reads.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    dvUnmount(s.handle);
    state.counters["write_s"] = Median(writes);
    state.counters["read_s"] = Median(reads);
}
BENCHMARK(BM_TocOnTapeAndBack)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
