// Framestore benchmarks: frame write and read throughput on a volume file (compare with
// scripts/bench-framestore, which runs fio with direct I/O on the same file system), and frame
// allocate/free operations per second with one and eight processes sharing the volume.
// The volume lives in $ZINTH_BENCH_DIR (default: the system's temporary directory).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "libframemgt/framerefs.h"
#include "libframemgt/storage.h"
#include "libio/ioerror.h"

namespace {

constexpr int kVolumeMb = 2048;
constexpr int kFrames = 800; // about 1 GB of 720 × 576 frames

struct BenchVolume {
    std::string dir;
    std::string path;
    std::vector<int> frames;
    uint8_t* buffer = nullptr;
    size_t slot = 0;

    BenchVolume() {
        const char* base = std::getenv("ZINTH_BENCH_DIR");
        dir = std::string(base ? base : std::filesystem::temp_directory_path().string()) +
              "/zinth-bench-" + std::to_string(getpid());
        std::filesystem::create_directories(dir + "/run");
        std::filesystem::permissions(dir + "/run", std::filesystem::perms::owner_all);
        setenv("ZINTH_RUN_DIR", (dir + "/run").c_str(), 1);
        path = dir + "/volume";
        if (OpenVolume(path.c_str(), kVolumeMb, 1, 1) != 0) std::abort();
        libio::KQVolumeHeader h;
        GetVolumeParameters(&h);
        if (CreatePartitionL(0, 0, "Bench", (dir + "/part").c_str(), h.datablks,
                             uint32_t(GetVolumeHeaderDiskBlockSize()), 720, 576, 130, 1.333f,
                             1.0f, 130, 0) != 0 ||
            WriteVolumeHeaderL() != 0 || OpenPartition(0) != 0)
            std::abort();
        slot = getCurrentPartitionManager()->getPackFrameByteSize();
        buffer = static_cast<uint8_t*>(std::aligned_alloc(4096, slot));
        for (size_t i = 0; i < slot; ++i) buffer[i] = uint8_t(i * 7);
        for (int i = 0; i < kFrames; ++i) frames.push_back(allocFreeFrame());
    }
    ~BenchVolume() {
        CloseVolume();
        std::free(buffer);
        std::filesystem::remove_all(dir);
    }
};

BenchVolume& Volume() {
    static BenchVolume v;
    return v;
}

void BM_FrameWrite(benchmark::State& state) {
    BenchVolume& v = Volume();
    size_t i = 0;
    for (auto _ : state) {
        if (WriteVideoFrame(v.buffer, v.frames[i], libio::FS_PROXY_NONE, v.buffer) != 0)
            state.SkipWithError("write failed");
        i = (i + 1) % v.frames.size();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(v.slot));
}
BENCHMARK(BM_FrameWrite)->UseRealTime()->MinTime(3.0);

void BM_FrameRead(benchmark::State& state) {
    BenchVolume& v = Volume();
    size_t i = 0;
    for (auto _ : state) {
        if (ReadVideoFrame(v.buffer, v.frames[i], nullptr) != 0) state.SkipWithError("read failed");
        i = (i + 1) % v.frames.size();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(v.slot));
}
BENCHMARK(BM_FrameRead)->UseRealTime()->MinTime(3.0);

// Each of state.range(0) processes attaches as a slave and allocates and frees frames.
void BM_AllocFree(benchmark::State& state) {
    BenchVolume& v = Volume();
    const int processes = int(state.range(0));
    constexpr int kPairs = 50000;
    for (auto _ : state) {
        std::vector<pid_t> kids;
        for (int p = 0; p < processes; ++p) {
            pid_t pid = fork();
            if (pid == 0) {
                // The inherited attachment stays the parent's; this process attaches itself.
                if (OpenVolume(v.path.c_str(), 0, 0, 0) != 0 || OpenPartition(0) != 0) _exit(1);
                for (int k = 0; k < kPairs; ++k) {
                    int f = allocFreeFrame();
                    if (f < 0) _exit(2);
                    decFrameRef(f);
                }
                CloseVolume();
                _exit(0);
            }
            kids.push_back(pid);
        }
        for (pid_t k : kids) {
            int status = 0;
            waitpid(k, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("child failed");
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * processes * kPairs * 2);
}
BENCHMARK(BM_AllocFree)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
