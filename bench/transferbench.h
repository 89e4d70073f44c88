// What the transfer modules' benchmarks share: the framestore and task layer they run on, the
// counters they report, and the runs they time: a foreground load into a new clip or a save of
// one through the module, and the same frames through the driver alone.
#pragma once

#include "base/videostandard.h"
#include "reels/clipstoretest.h"
#include "tasks/mptest.h"
#include "video/transfer.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace transferbench {

constexpr int kFrames = 8;
constexpr size_t kUyvy = 720 * 576 * 2;

inline ClipStoreForTest* Store = nullptr;
inline MpSession* Tasks = nullptr;

inline void Start() {
    if (Store) return;
    Store = new ClipStoreForTest(300);
    Tasks = new MpSession(0);
    VideoStandard = VIDEO_STANDARD_PAL;
}
// The task layer and the framestore end before the program's statics do.
inline void Stop() {
    delete Tasks;
    delete Store;
    Tasks = nullptr;
    Store = nullptr;
}

// Frames a second against real time (25 frames a second).
inline void Report(benchmark::State& state, size_t bytes = kUyvy) {
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * int64_t(bytes));
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
    state.counters["realtime_fps"] = 25;
}

// Through the module: a foreground load into a new clip (reason: the load's message number).
inline void ModuleLoad(benchmark::State& state, TransferModule& m, int reason) {
    for (auto _ : state) {
        state.PauseTiming();
        ClipRecord* clip = ReelAllocateClip(1, kFrames, -1);
        for (int i = 0; i < kFrames; ++i)
            clip->table[i].No = allocFreeFrame();
        state.ResumeTiming();
        if (TransferReadFrames(m, clip, 0, kFrames, kFrames, 0, reason) != 0)
            state.SkipWithError(m.device[0].workerError.c_str());
        state.PauseTiming();
        ReelsClear();
        state.ResumeTiming();
    }
    Report(state);
}

inline void ModuleSave(benchmark::State& state, TransferModule& m, int reason) {
    ClipRecord* clip = ClipStoreForTest::MakeClip(0, kFrames, 3);
    for (auto _ : state)
        if (TransferWriteFrames(m, clip, 0, kFrames, kFrames, 0, reason) != 0)
            state.SkipWithError(m.device[0].workerError.c_str());
    Report(state);
}

// The driver alone with the same device: open, the frames, close; no module, slots or worker.
inline void PlainRun(benchmark::State& state, TransferDriver* d, bool reading, size_t bytes) {
    std::vector<unsigned char> frame(bytes, 128);
    int (*open)(TransferDriver*, int) = reading ? d->OpenRead : d->OpenWrite;
    int (*move)(TransferDriver*, int, void*) = reading ? d->Read : d->Write;
    int (*close)(TransferDriver*) = reading ? d->CloseRead : d->CloseWrite;
    for (auto _ : state) {
        if (open) open(d, 0);
        for (int i = 0; i < kFrames; ++i)
            move(d, i, frame.data());
        if (close) close(d);
    }
    Report(state);
}

} // namespace transferbench
