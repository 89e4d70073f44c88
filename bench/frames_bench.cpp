// The disk test's rates: sequential runs of 10 frame slots written and read on a volume file in
// $ZINTH_BENCH_DIR (default: the system's temporary directory), as the operator's disk test
// runs them. scripts/bench-disktest runs fio with the same transfers beside it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/benchhome.h"
#include "frames/disktest.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "framestore/fsdevice.h"

namespace {

struct Volume {
    std::string dir;
    Volume() {
        dir = BenchScratch("zinth-disktest");
        std::snprintf(FrameStoreName, sizeof FrameStoreName, "%s/volume", dir.c_str());
        std::snprintf(FrameStorePartitionName, sizeof FrameStorePartitionName, "Bench");
        std::snprintf(ClipBaseDirectory, sizeof ClipBaseDirectory, "%s/clips", dir.c_str());
        FrameStoreSizeMb = 1200;
        libio::FSDeviceFile::Preallocate = true;
        FramesInit();
        MemoryInit();
    }
    ~Volume() {
        MemoryUninit();
        FramesUnInit();
        std::filesystem::remove_all(dir);
    }
};

Volume& Vol() {
    static Volume v;
    return v;
}

void Run(benchmark::State& state, int write) {
    Vol();
    double mb = 0, seconds = 0;
    for (auto _ : state) {
        DiskTestResult r = DiskTestRun(60, 10, DISK_TEST_SEQUENTIAL, write, 0, nullptr);
        mb += r.megabytes;
        seconds += r.seconds;
        state.SetIterationTime(r.seconds);
    }
    state.SetBytesProcessed(int64_t(mb * 1048576));
    state.counters["MB/s"] = seconds > 0 ? mb / seconds : 0;
}

void BM_DiskTestWrite(benchmark::State& state) {
    Run(state, 1);
}
void BM_DiskTestRead(benchmark::State& state) {
    Run(state, 0);
}
BENCHMARK(BM_DiskTestWrite)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiskTestRead)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
