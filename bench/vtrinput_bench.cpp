// The disk side of a capture: the "Input Clip" task writing a clip's frames from the pool's ring
// to the framestore (every slot ready as soon as it is free, as if the grab took no time),
// against fio writing the same slot size sequentially over the same frames of the same volume
// file, past the page cache as the framestore writes. PAL at 8 bits, proxies off (the proxy mode
// that makes none) and on (the program's default mode). The goal: at least 0.9 of fio's rate
// with proxies off. Runs alternate with fio's in one process; the ratio is the median of the
// pairs'.
#include "reels/clipstoretest.h"

#include "bench/fioterse.h"
#include "frames/frameio.h"
#include "framestore/partitionmanager.h"
#include "framestore/storage.h"
#include "tasks/mptest.h"
#include "video/vtrcaptureint.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kFrames = 150;

// The framestore, and the task layer on every processor (its real-time requests recorded, not
// made).
MpSession* Tasks = nullptr;
ClipStoreForTest* TheStore = nullptr;
ClipStoreForTest& Store() {
    if (!TheStore) {
        Tasks = new MpSession(0);
        TheStore = new ClipStoreForTest(600);
    }
    return *TheStore;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// A clip of kFrames frames allocated as a capture allocates them, nothing written yet.
ClipRecord* AllocatedClip() {
    ClipRecord* c = ReelAllocateClip(0, 0, -1);
    for (int i = 0; i < kFrames; ++i) {
        ClipAllocateFrames(c, 1);
        ClipFramePtr->No = allocFreeFrame();
    }
    return c;
}

// fio's sequential write of the clip's slots, direct as the framestore's or through the page
// cache: frames a second.
double FioFramesPerSecond(const ClipRecord* c, bool direct) {
    libio::PartitionManager* pm = getCurrentPartitionManager();
    const libio::KQPartitionTable* pt = pm->getPartitionTable();
    const unsigned long block = pm->GetBlockSize();
    const unsigned long slot = block * pt->frameblocksize;
    const unsigned long offset =
        (pt->framestart + unsigned(c->table[0].No) * pt->frameblocksize) * block;
    std::string out;
    testsupport::RunProgram({"/usr/bin/fio", "--name=peer",
                             "--filename=" + Store().home.path().string() + "/framestore.vol",
                             "--rw=write", "--bs=" + std::to_string(slot),
                             "--offset=" + std::to_string(offset),
                             "--size=" + std::to_string(slot * kFrames), "--ioengine=psync",
                             std::string("--direct=") + (direct ? "1" : "0"), "--end_fsync=0",
                             "--invalidate=0", "--output-format=terse", "--terse-version=3"},
                            &out);
    const std::vector<std::string> f = FioTerseFields(out);
    return f.size() > 47 ? std::atof(f[47].c_str()) * 1024.0 / double(slot) : 0.0;
}

void BM_InputTaskWrite(benchmark::State& state) {
    Store();
    const int was = ProxyType;
    ProxyType = state.range(0) ? was : libio::FS_PROXY_NONE;
    std::vector<double> ours, directs, buffereds, ratios;
    for (auto _ : state) {
        state.PauseTiming();
        ClipRecord* c = AllocatedClip();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        const int written = VtrInputTaskRunAlone(c);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        if (written != kFrames) state.SkipWithError("the input task stopped short");
        ours.push_back(written / seconds);
        // The peer writes past the page cache as the framestore does; fio's buffered write
        // (into memory, nothing flushed) is shown beside it.
        directs.push_back(FioFramesPerSecond(c, true));
        buffereds.push_back(FioFramesPerSecond(c, false));
        ratios.push_back(directs.back() > 0 ? ours.back() / directs.back() : 0.0);
        ReelErase(0);
        state.ResumeTiming();
    }
    ProxyType = was;
    state.counters["fps"] = Median(ours);
    state.counters["fio_direct_fps"] = Median(directs);
    state.counters["fio_buffered_fps"] = Median(buffereds);
    state.counters["ratio"] = Median(ratios);
    double load[1] = {0};
    getloadavg(load, 1);
    state.counters["load"] = load[0];
}
BENCHMARK(BM_InputTaskWrite)
    ->ArgName("proxies")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(7);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete TheStore;
    delete Tasks;
    return 0;
}
