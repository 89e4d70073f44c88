// The tape page's transfers of a 40-frame clip at the framestore's 720x576 (records of the slot
// data rounded up to 1024 bytes, the page's block size 131072), wall time a transfer:
//   TapeSaveFile / TapeLoadFile  a save task writing the clip to a plain file and a load task
//                   reading it back into a new clip, beside fio's sequential write and read of
//                   the same bytes in calls of the same block size on the same file system
//                   (FioWrite / FioRead, the time fio reports for its job);
//   TapeSaveSim / TapeLoadSim    the same through sim-tapestream's pseudo-terminal, beside a
//                   plain copy of the same bytes in the same calls through the same line
//                   (CopyToSim / CopyFromSim).
// Files live in $ZINTH_BENCH_DIR (default the system's temporary directory). A peer's time over
// ours is the ratio to read (goal at least 0.9).
//
// The framestore's side: SlotReads / SlotWrites move the clip's slots from a buffer aligned to
// the framestore's blocks, as the tape page's are, which the framestore moves around the page
// cache (argument 0), and from an unaligned one, which it moves through the cache (argument 1);
// FioReadDirect / FioWriteDirect are fio's direct jobs of the same slots, the disk's own figure.
//
// Dec 2026, the shared 15-processor build machine, /tmp on ext4 on a virtio disk, 40 frames
// (49.6 MB), medians of 5, load average 7-9. A transfer's two sides overlap: the task moves one
// record on the stream while its helper thread moves the next (or the one before) on the
// framestore, so a transfer's peer is fio doing both sides' work one after the other. A save is
// the slots' direct reads (fio's direct read 27.4 ms) and the file's writes (fio's write 9.5):
// 32.6 ms against 36.9, 1.13; a load is the file's reads (fio's read 21.7) and the slots' direct
// writes with their proxies (fio's direct write 36.3): 51.0 ms against 58.0, 1.14. The same
// build with one record in flight (each side waiting for the other, as before the overlap) took
// 51.6 and 81.4 ms (0.72 and 0.71); three in flight gain nothing over two (32.3 and 50.5). The
// task's own work besides the two (open, header, buffers, task start, progress messages, idle
// check) is under 1 ms. Cached slot moves (argument 1 of SlotReads and SlotWrites) are not the
// path a transfer takes. Through the simulated drive, save 771 ms against a copy 738 (0.96),
// load 808 against 762 (0.94).
//
//   bench/tapestream_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include "edit/tapepage.h"
#include "edit/tapestream.h"
#include "framestore/storage.h"
#include "reels/clipstoretest.h"
#include "tasks/mptest.h"
#include "testsupport/tapesimdrive.h"
#include "testsupport/testsupport.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kFrames = 40, kBlock = 131072;

ClipStoreForTest* Store = nullptr;
MpSession* Session = nullptr;
ClipRecord* Source = nullptr;

std::string Scratch(const char* name) {
    const char* base = std::getenv("ZINTH_BENCH_DIR");
    return std::string(base ? base : std::filesystem::temp_directory_path().string()) + "/" + name +
           std::to_string(getpid());
}

void Start() {
    if (Store) return;
    Session = new MpSession(2);
    Store = new ClipStoreForTest(400);
    Source = ClipStoreForTest::MakeClip(1, kFrames, 3);
    std::snprintf(Source->name, sizeof Source->name, "bench");
}

size_t StreamBytes() {
    return TAPE_HEADER_SIZE + size_t(kFrames) * size_t((FrameDataSize + 1023) / 1024 * 1024);
}

// One device at path, the current one.
void Device(const std::string& path) {
    TapeResetDevices();
    const std::string line =
        "Tape \"PYREL\", \"Bench\", \"" + path + "\", " + std::to_string(kBlock);
    TapeConfig(line.c_str());
    tapeCurDev = 0;
    TapeInit();
}

void Finish() {
    while (Tape[0].saveFd >= 0 || Tape[0].loadFd >= 0) {
        TapeCheckIdle();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

double Seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double Save(const std::string& path) {
    Device(path);
    const auto t0 = std::chrono::steady_clock::now();
    TapeSaveClip(Source);
    Finish();
    return Seconds(t0);
}

double Load(const std::string& path) {
    Device(path);
    const auto t0 = std::chrono::steady_clock::now();
    TapeLoadAt(2, -1);
    Finish();
    const double s = Seconds(t0);
    ReelErase(2);
    return s;
}

void Bytes(benchmark::State& state) {
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(StreamBytes()));
}

void BM_TapeSaveFile(benchmark::State& state) {
    Start();
    // Over a stream already there, as fio writes over the file it laid out before its job.
    const std::string file = Scratch("tape-save");
    Save(file);
    for (auto _ : state)
        state.SetIterationTime(Save(file));
    std::filesystem::remove(file);
    Bytes(state);
}

void BM_TapeLoadFile(benchmark::State& state) {
    Start();
    const std::string file = Scratch("tape-load");
    Save(file);
    for (auto _ : state)
        state.SetIterationTime(Load(file));
    std::filesystem::remove(file);
    Bytes(state);
}

// The framestore's side of a transfer alone: the clip's slots read as a save reads them, and
// written as a load of the framestore's own geometry writes them. The framestore moves a slot
// around the page cache when the buffer is aligned to its blocks, as the tape page's buffers
// are (argument 0), and through the cache from any other buffer (argument 1).
struct SlotBuffer {
    explicit SlotBuffer(size_t bytes, bool cached)
        : base(static_cast<uint8_t*>(std::aligned_alloc(4096, (bytes + 8192) / 4096 * 4096))),
          data(base + (cached ? 64 : 0)) {}
    ~SlotBuffer() { std::free(base); }
    uint8_t* base;
    uint8_t* data;
};

size_t SlotBytes() {
    return size_t(FrameDataSize) + size_t(FrameByteSizeIO) + 4096;
}

void BM_SlotReads(benchmark::State& state) {
    Start();
    SlotBuffer b(SlotBytes(), state.range(0) != 0);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i)
            ReadDataFrame(b.data, Source->table[i].No);
        state.SetIterationTime(Seconds(t0));
    }
    Bytes(state);
}

void BM_SlotWrites(benchmark::State& state) {
    Start();
    SlotBuffer b(SlotBytes(), state.range(0) != 0);
    std::vector<uint8_t> proxy(1 << 20);
    ReadDataFrame(b.data, Source->table[0].No);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i)
            WritePackFrame(b.data, Source->table[i].No, ProxyType, proxy.data());
        state.SetIterationTime(Seconds(t0));
    }
    Bytes(state);
}

// fio's own time of a sequential job of bytes in calls of block bytes, through the page cache or
// around it (direct).
double FioSeconds(const std::string& file, const char* rw, size_t bytes, size_t block,
                  bool direct = false) {
    const std::string command = "fio --name=tape --filename=" + file + " --rw=" + rw +
                                " --bs=" + std::to_string(block) +
                                " --size=" + std::to_string(bytes) + (direct ? " --direct=1" : "") +
                                " --ioengine=psync --output-format=json 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    std::string out;
    char b[4096];
    size_t n;
    while ((n = std::fread(b, 1, sizeof b, p)) > 0)
        out.append(b, n);
    pclose(p);
    const size_t at = out.find("\"job_runtime\"");
    if (at == std::string::npos) return -1;
    return std::atof(out.c_str() + out.find(':', at) + 1) / 1000.0;
}

void Fio(benchmark::State& state, const char* rw, size_t bytes, size_t block, bool direct) {
    Start();
    const std::string file = Scratch("tape-fio");
    if (std::string(rw) == "read") FioSeconds(file, "write", bytes, block, direct);
    for (auto _ : state) {
        const double s = FioSeconds(file, rw, bytes, block, direct);
        if (s < 0) {
            state.SkipWithError("fio did not run");
            break;
        }
        state.SetIterationTime(s);
    }
    std::filesystem::remove(file);
    Bytes(state);
}
void BM_FioWrite(benchmark::State& state) {
    Fio(state, "write", StreamBytes(), kBlock, false);
}
void BM_FioRead(benchmark::State& state) {
    Fio(state, "read", StreamBytes(), kBlock, false);
}

// The framestore moves its slots around the page cache: fio's direct job of the clip's slots,
// one call a slot, is the peer of SlotReads and SlotWrites on this machine's disk.
size_t SlotBlock() {
    return (size_t(FrameByteSizeIO) + 4095) / 4096 * 4096;
}
void BM_FioReadDirect(benchmark::State& state) {
    Fio(state, "read", SlotBlock() * kFrames, SlotBlock(), true);
}
void BM_FioWriteDirect(benchmark::State& state) {
    Fio(state, "write", SlotBlock() * kFrames, SlotBlock(), true);
}

void BM_TapeSaveSim(benchmark::State& state) {
    Start();
    const std::string stored = Scratch("tape-sim-store");
    for (auto _ : state) {
        state.PauseTiming();
        SimDrive sim({"--store", stored});
        state.ResumeTiming();
        state.SetIterationTime(Save(sim.path()));
    }
    std::filesystem::remove(stored);
    Bytes(state);
}

void BM_TapeLoadSim(benchmark::State& state) {
    Start();
    const std::string file = Scratch("tape-sim-play");
    Save(file);
    for (auto _ : state) {
        state.PauseTiming();
        SimDrive sim({"--play", file});
        state.ResumeTiming();
        state.SetIterationTime(Load(sim.path()));
    }
    std::filesystem::remove(file);
    Bytes(state);
}

// The same bytes written to or read from the simulator's line in calls of the block size.
void Copy(benchmark::State& state, bool toDrive) {
    const std::string file = Scratch("tape-sim-copy");
    std::vector<uint8_t> bytes(StreamBytes(), 0x5a);
    testsupport::WriteFile(file, std::string(bytes.begin(), bytes.end()));
    for (auto _ : state) {
        state.PauseTiming();
        SimDrive sim({toDrive ? "--store" : "--play", toDrive ? Scratch("tape-sim-copied") : file});
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        const int fd = open(sim.path().c_str(), toDrive ? O_RDWR : O_RDONLY);
        const int failed = toDrive ? TapeWriteBlocks(fd, bytes.data(), bytes.size(), kBlock)
                                   : TapeReadBlocks(fd, bytes.data(), bytes.size(), kBlock);
        close(fd);
        state.SetIterationTime(Seconds(t0));
        if (failed) state.SkipWithError("the line failed");
    }
    std::filesystem::remove(file);
    std::filesystem::remove(Scratch("tape-sim-copied"));
    Bytes(state);
}
void BM_CopyToSim(benchmark::State& state) {
    Copy(state, true);
}
void BM_CopyFromSim(benchmark::State& state) {
    Copy(state, false);
}

BENCHMARK(BM_TapeSaveFile)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FioWrite)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TapeLoadFile)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FioRead)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SlotReads)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SlotWrites)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FioReadDirect)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FioWriteDirect)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TapeSaveSim)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyToSim)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TapeLoadSim)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyFromSim)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The framestore and the task layer go down before the program ends, their tasks gone.
    TapeResetDevices();
    delete Store;
    delete Session;
    return 0;
}
