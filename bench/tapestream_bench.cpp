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
// Dec 2026, the shared 15-processor build machine, /tmp on ext4, 40 frames (49.6 MB), medians
// of 3: save to a file 51.9 ms against fio's write 9.7 ms (0.19), load 55.6 against fio's read
// 24.7 (0.44); through the simulated drive, save 777 ms against a copy 693 (0.89), load 737
// against 494 (0.67). Off the goal on the plain file: the framestore's side alone (SlotReads
// 2.6 ms, SlotWrites 9.3 ms) does not account for it, the per-frame task work in between does;
// fio's time is its job's alone, without its open and the layout of its file.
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
// written as a load of the framestore's own geometry writes them.
void BM_SlotReads(benchmark::State& state) {
    Start();
    std::vector<uint8_t> b(size_t(FrameDataSize) + size_t(FrameByteSizeIO) + 4096);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i)
            ReadDataFrame(b.data(), Source->table[i].No);
        state.SetIterationTime(Seconds(t0));
    }
    Bytes(state);
}

void BM_SlotWrites(benchmark::State& state) {
    Start();
    std::vector<uint8_t> b(size_t(FrameDataSize) + size_t(FrameByteSizeIO) + 4096), proxy(1 << 20);
    ReadDataFrame(b.data(), Source->table[0].No);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i)
            WritePackFrame(b.data(), Source->table[i].No, ProxyType, proxy.data());
        state.SetIterationTime(Seconds(t0));
    }
    Bytes(state);
}

// fio's own time of a sequential job of the stream's bytes in calls of the block size.
double FioSeconds(const std::string& file, const char* rw) {
    const std::string command = "fio --name=tape --filename=" + file + " --rw=" + rw +
                                " --bs=" + std::to_string(kBlock) +
                                " --size=" + std::to_string(StreamBytes()) +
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

void Fio(benchmark::State& state, const char* rw) {
    Start();
    const std::string file = Scratch("tape-fio");
    if (std::string(rw) == "read") FioSeconds(file, "write");
    for (auto _ : state) {
        const double s = FioSeconds(file, rw);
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
    Fio(state, "write");
}
void BM_FioRead(benchmark::State& state) {
    Fio(state, "read");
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
BENCHMARK(BM_SlotReads)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SlotWrites)->UseManualTime()->Unit(benchmark::kMillisecond);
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
