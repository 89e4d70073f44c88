// Framestore benchmarks: frame write and read throughput on a volume file (compare with
// scripts/bench-framestore, which runs fio with direct I/O on the same file system), and frame
// allocate/free operations per second with one and eight processes sharing the volume, and
// packed frames (depth code 128: 12-bit frames packed on the way to the device and unpacked on
// the way back) with the packing done by one and by three processors.
// The volume lives in $ZINTH_BENCH_DIR (default: the system's temporary directory).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/fioterse.h"
#include "framestore/framerefmap.h"
#include "framestore/framerefs.h"
#include "framestore/ioerror.h"
#include "framestore/storage.h"
#include "framestore/volumemanager.h"
#include "tasks/mptest.h"

namespace {

constexpr int kVolumeMb = 2048;
constexpr int kFrames = 800;        // about 1 GB of 720 × 576 frames
constexpr int kPackedFrames = 400;  // about 750 MB of packed 12-bit 720 × 576 frames
constexpr uint32_t kPlainMb = 1100; // the 8-bit partition; the packed one takes the rest

struct BenchVolume {
    std::string dir;
    std::string path;
    std::vector<int> frames;
    uint8_t* buffer = nullptr;
    size_t slot = 0;
    // The packed partition, opened beside the current one.
    libio::PartitionManager* packed = nullptr;
    std::vector<int> packedFrames;
    uint8_t* packedFrame = nullptr; // unpacked: 8 bytes a pixel (pad, blue, green, red)
    uint8_t* packBuffer = nullptr;  // the slot image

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
        const uint32_t first = uint32_t(GetVolumeHeaderDiskBlockSize());
        const uint32_t plain = uint32_t(uint64_t(kPlainMb) * 1048576 / GetDiskBlockSize());
        if (CreatePartitionL(0, 0, "Bench", (dir + "/part").c_str(), plain, first, 720, 576, 130,
                             1.333f, 1.0f, 130, 0) != 0 ||
            CreatePartitionL(1, 0, "Packed", (dir + "/part").c_str(), h.datablks - plain,
                             first + plain, 720, 576, 128, 1.333f, 1.0f, 134, 0) != 0 ||
            WriteVolumeHeaderL() != 0 || OpenPartition(0) != 0)
            std::abort();
        packed = getCurrentVolumeManager()->OpenPartition(1);
        if (!packed) std::abort();
        packedFrame =
            static_cast<uint8_t*>(std::aligned_alloc(4096, packed->getFrameBufferByteSize()));
        packBuffer =
            static_cast<uint8_t*>(std::aligned_alloc(4096, packed->getProxyBufferByteSize()));
        auto* words = reinterpret_cast<uint16_t*>(packedFrame);
        for (size_t i = 0; i < packed->getUnpackFrameByteSize() / 2; ++i)
            words[i] = uint16_t((i * 2654435761u) & 0xFFF0);
        for (int i = 0; i < kPackedFrames; ++i)
            packedFrames.push_back(packed->getFrameRefMapSA()->allocFreeFrame());
        slot = getCurrentPartitionManager()->getPackFrameByteSize();
        buffer = static_cast<uint8_t*>(std::aligned_alloc(4096, slot));
        for (size_t i = 0; i < slot; ++i)
            buffer[i] = uint8_t(i * 7);
        for (int i = 0; i < kFrames; ++i)
            frames.push_back(allocFreeFrame());
    }
    ~BenchVolume() {
        delete packed;
        CloseVolume();
        std::free(packedFrame);
        std::free(packBuffer);
        std::free(buffer);
        std::filesystem::remove_all(dir);
    }
};

BenchVolume& Volume() {
    static BenchVolume v;
    return v;
}

// Every frame a read benchmark reads written once first, so that a read run alone reads real
// slots from the disk rather than a file's holes.
BenchVolume& WrittenVolume() {
    static BenchVolume& v = []() -> BenchVolume& {
        BenchVolume& w = Volume();
        for (int f : w.frames)
            if (WriteVideoFrame(w.buffer, f, libio::FS_PROXY_NONE, w.buffer) != 0) std::abort();
        for (int f : w.packedFrames)
            if (w.packed->WriteVideoFrame(w.packedFrame, f, libio::FS_PROXY_NONE, w.packBuffer) !=
                0)
                std::abort();
        return w;
    }();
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
    BenchVolume& v = WrittenVolume();
    size_t i = 0;
    for (auto _ : state) {
        if (ReadVideoFrame(v.buffer, v.frames[i], nullptr) != 0) state.SkipWithError("read failed");
        i = (i + 1) % v.frames.size();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(v.slot));
}
BENCHMARK(BM_FrameRead)->UseRealTime()->MinTime(3.0);

// Our frame reads (or writes) of the 800 frames against fio's direct reads (writes) of the same
// slots of the same volume file, one slot a call, in the same order: pairs back to back, so that
// both see the same disk, the same file layout and the same load. Each side is timed over the
// whole run of slots (ours with the clock, fio by its own bandwidth, less its start); the
// counters are milliseconds a frame and the median of the pairs' ratios (below 1 ours faster).
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// fio over the slots of frames first .. first + count - 1 (consecutive in the volume file):
// milliseconds a slot, 0 when fio failed.
double FioSlotMs(const BenchVolume& v, bool write, int first, int count) {
    libio::PartitionManager* pm = getCurrentPartitionManager();
    const libio::KQPartitionTable* pt = pm->getPartitionTable();
    const unsigned long block = pm->GetBlockSize();
    const unsigned long slot = block * pt->frameblocksize;
    const unsigned long offset = (pt->framestart + unsigned(first) * pt->frameblocksize) * block;
    std::string out;
    testsupport::RunProgram(
        {"/usr/bin/fio", "--name=peer", "--filename=" + v.path, write ? "--rw=write" : "--rw=read",
         "--bs=" + std::to_string(slot), "--offset=" + std::to_string(offset),
         "--size=" + std::to_string(slot * unsigned(count)), "--ioengine=psync", "--direct=1",
         "--end_fsync=0", "--invalidate=0", "--output-format=terse", "--terse-version=3"},
        &out);
    const std::vector<std::string> f = FioTerseFields(out);
    const size_t bw = write ? 47 : 6; // KiB a second
    const double kib = f.size() > bw ? std::atof(f[bw].c_str()) : 0.0;
    return kib > 0 ? 1000.0 * double(slot) / (kib * 1024.0) : 0.0;
}

void FramesAgainstFio(benchmark::State& state, bool write) {
    BenchVolume& v = WrittenVolume();
    // The frames' slots must follow one another for fio's one sequential run to be the same.
    for (size_t i = 1; i < v.frames.size(); ++i)
        if (v.frames[i] != v.frames[0] + int(i)) {
            state.SkipWithError("the frames' slots are not consecutive");
            return;
        }
    std::vector<double> ours, theirs, ratios;
    auto run = [&] {
        const auto t0 = std::chrono::steady_clock::now();
        for (int f : v.frames) {
            const int rc = write ? WriteVideoFrame(v.buffer, f, libio::FS_PROXY_NONE, v.buffer)
                                 : ReadVideoFrame(v.buffer, f, nullptr);
            if (rc != 0) state.SkipWithError("transfer failed");
        }
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                   .count() /
               double(v.frames.size());
    };
    // A bare pread (or pwrite) loop over the same slots from this process, with the buffer and
    // the direct descriptor of our own: what a transfer costs without the framestore's steps.
    libio::PartitionManager* pm = getCurrentPartitionManager();
    const libio::KQPartitionTable* pt = pm->getPartitionTable();
    const size_t block = pm->GetBlockSize(), bytes = block * pt->frameblocksize;
    const int fd = open(v.path.c_str(), O_RDWR | O_DIRECT);
    auto bare = [&] {
        const auto t0 = std::chrono::steady_clock::now();
        for (int f : v.frames) {
            const off_t at = off_t((pt->framestart + size_t(f) * pt->frameblocksize) * block);
            const ssize_t n =
                write ? pwrite(fd, v.buffer, bytes, at) : pread(fd, v.buffer, bytes, at);
            if (n != ssize_t(bytes)) state.SkipWithError("bare transfer failed");
        }
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                   .count() /
               double(v.frames.size());
    };
    std::vector<double> bares;
    bool oursFirst = true;
    for (auto _ : state) {
        bares.push_back(bare());
        // Each side goes first in every other pair: the second to read slots just read may find
        // them in the caches below the file system (a virtual disk's host).
        double o = 0, p = 0;
        if (oursFirst) {
            o = run();
            p = FioSlotMs(v, write, v.frames[0], int(v.frames.size()));
        } else {
            p = FioSlotMs(v, write, v.frames[0], int(v.frames.size()));
            o = run();
        }
        oursFirst = !oursFirst;
        if (p <= 0) state.SkipWithError("fio failed");
        ours.push_back(o);
        theirs.push_back(p);
        ratios.push_back(p > 0 ? o / p : 0.0);
    }
    if (fd >= 0) close(fd);
    state.counters["ours_ms"] = Median(ours);
    state.counters["bare_ms"] = Median(bares);
    state.counters["peer_ms"] = Median(theirs);
    state.counters["ratio"] = Median(ratios);
    double load[1] = {0};
    getloadavg(load, 1);
    state.counters["load"] = load[0];
}

void BM_FrameReadAgainstFio(benchmark::State& state) {
    FramesAgainstFio(state, false);
}
BENCHMARK(BM_FrameReadAgainstFio)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FrameWriteAgainstFio(benchmark::State& state) {
    FramesAgainstFio(state, true);
}
BENCHMARK(BM_FrameWriteAgainstFio)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();

// Packed frames written from their own buffer (the slot image is made in the proxy buffer, as
// the main program does) and read back through a pack buffer; state.range(0) processors pack.
// Bytes counted are those of the unpacked frames.
void BM_PackedFrameWrite(benchmark::State& state) {
    BenchVolume& v = Volume();
    MpSession pool(int(state.range(0)));
    size_t i = 0;
    for (auto _ : state) {
        if (v.packed->WriteVideoFrame(v.packedFrame, v.packedFrames[i], libio::FS_PROXY_NONE,
                                      v.packBuffer) != 0)
            state.SkipWithError("write failed");
        i = (i + 1) % v.packedFrames.size();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * v.packed->getUnpackFrameByteSize());
}
BENCHMARK(BM_PackedFrameWrite)->Arg(1)->Arg(3)->UseRealTime()->MinTime(3.0);

void BM_PackedFrameRead(benchmark::State& state) {
    BenchVolume& v = WrittenVolume();
    MpSession pool(int(state.range(0)));
    size_t i = 0;
    for (auto _ : state) {
        if (v.packed->ReadVideoFrame(v.packedFrame, v.packedFrames[i], v.packBuffer) != 0)
            state.SkipWithError("read failed");
        i = (i + 1) % v.packedFrames.size();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * v.packed->getUnpackFrameByteSize());
}
BENCHMARK(BM_PackedFrameRead)->Arg(1)->Arg(3)->UseRealTime()->MinTime(3.0);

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
