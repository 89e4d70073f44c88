// Archive rates: 500 frames of 720x576 written to a Unix-file archive and restored from it
// (every frame written anew), beside fio doing the same transfers on the same bytes in the same
// directory ($ZINTH_BENCH_DIR, default the system's temporary directory): for a write, which
// reads its frames from the framestore past the page cache, fio's direct read then its write;
// for a restore, fio's read then its direct write (the framestore's). The CRC-16 of the check
// trails beside python's binascii.crc_hqx over the same bytes. Ratios are counters, time ratios
// ours/fio (below 1: ours faster); ratio_plain_write the write against fio's write alone.
//
// Dec 2026, 8-core EPYC guest shared with other builds (load 18 to 32), ext4, builds before and
// after the batch buffers went into huge pages alternated in one run, medians of 5 to 6 runs:
// write 360 -> 555 MB/s (ours over fio's write 0.5 -> 1.18, fio itself 150 to 850 MB/s as the
// disk was shared); restore 550 -> 914 MB/s (over fio's read then write 0.6 -> 0.99). perf put a
// third of the write's time in the kernel's copy out of the batch buffer: from small pages the
// guest's nested page walks made that copy ten times dearer than from huge ones.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "archive/archive.h"
#include "archive/archiveseg.h"
#include "archive/filedevice.h"
#include "archive/repositorytest.h"
#include "archive/unixtapedevice.h"
#include "archive/vazedadudevice.h"
#include "devices/tapetest.h"
#include "fioterse.h"
#include "framestore/framerefs.h"
#include "framestore/storage.h"
#include "framestore/volumeheader.h"
#include "testsupport/testsupport.h"

namespace {

constexpr int kW = 720, kH = 576, kFrames = 500;

struct Scratch {
    std::string dir;
    Scratch() {
        const char* base = std::getenv("ZINTH_BENCH_DIR");
        dir = std::string(base ? base : std::filesystem::temp_directory_path().string()) +
              "/zinth-archive-bench-" + std::to_string(getpid());
        std::filesystem::create_directories(dir);
        setenv("ZINTH_RUN_DIR", (dir + "/run").c_str(), 1);
    }
    ~Scratch() {
        CloseVolume();
        std::filesystem::remove_all(dir);
    }
};

Scratch& Dir() {
    static Scratch s;
    return s;
}

size_t FrameBytes() {
    return libio::VolumeHeader::ComputeFrameDataSize(kW, kH, 130);
}

// A volume with kFrames frames of a pattern, written once.
std::vector<long>& Frames() {
    static std::vector<long> frames = [] {
        const std::string volume = Dir().dir + "/volume";
        const int mb = int(FrameBytes() * (kFrames * 2 + 40) / 1048576) + 64;
        OpenVolume(volume.c_str(), mb, 1, 1);
        libio::KQVolumeHeader h;
        GetVolumeParameters(&h);
        CreatePartitionL(0, libio::KQ_PTYPE_FRAMES, "Bench", (Dir().dir + "/part").c_str(),
                         h.datablks, uint32_t(GetVolumeHeaderDiskBlockSize()), kW, kH, 130, 1.0f,
                         1.0f, 130, 0);
        OpenPartition(0);
        libio::PartitionManager* pm = getCurrentPartitionManager();
        std::vector<uint8_t> buf(pm->getFrameBufferByteSize() + 4096);
        std::vector<long> out;
        for (int i = 0; i < kFrames; ++i) {
            for (size_t k = 0; k < FrameBytes(); ++k)
                buf[k] = uint8_t(k * 7 + size_t(i));
            const int f = allocFreeFrame();
            pm->WritePackFrame(buf.data(), f, libio::FS_PROXY_NONE, nullptr);
            out.push_back(f);
        }
        return out;
    }();
    return frames;
}

std::string ArchivePath() {
    return Dir().dir + "/bench.arc";
}

// An archive of the first n frames as one clip, formatted afresh on the device.
void WriteArchiveOn(ArchivingDevice& dev, int n, long megabytes) {
    Archive* a = Archive::format(dev, kW, kH, 130, "bench", "", "", megabytes, nullptr);
    auto* seg = new VideoArchiveSeg(PbUId(), "bench", "", "", 0);
    auto* t = new long[size_t(n)];
    std::copy(Frames().begin(), Frames().begin() + n, t);
    seg->setFrames(t, n, VideoArchiveSeg::SEQ_CLIP);
    ArchiveSeg* segs[1] = {seg};
    if (!a || !a->add(segs, 1, nullptr).ok() || !a->update().ok()) std::abort();
    delete a;
}

void WriteArchive() {
    std::unique_ptr<FileDevice> dev(FileDevice::open(ArchivePath().c_str()));
    WriteArchiveOn(*dev, kFrames, 0);
}

// The archive's clip restored from the device (every frame written anew); its frames go again.
void RestoreFrom(ArchivingDevice& dev) {
    Archive* a = Archive::open(dev, kW, kH, 130, 1);
    ArchiveSeg* segs[1] = {a ? a->getTOC()->getSegmentAt(0) : nullptr};
    if (!a || !a->load(segs, 1, nullptr).ok()) std::abort();
    delete a;
}

// The check of both rows: the archive's clip restored once more, untimed, and each restored
// frame read back against the frame it was archived from. Counters: frames_differ (-1: the
// restore failed or gave another count), frames_reused (restored frames that are the source's
// own slots, not written anew).
void CheckRestore(benchmark::State& state) {
    std::unique_ptr<FileDevice> dev(FileDevice::open(ArchivePath().c_str()));
    Archive* a = Archive::open(*dev, kW, kH, 130, 1);
    auto* seg = a ? static_cast<VideoArchiveSeg*>(a->getTOC()->getSegmentAt(0)) : nullptr;
    ArchiveSeg* segs[1] = {seg};
    long differ = -1, reused = 0;
    if (seg && a->load(segs, 1, nullptr).ok() && seg->getFrameCount() == kFrames) {
        libio::PartitionManager* pm = getCurrentPartitionManager();
        const size_t n = pm->getFrameBufferByteSize(), bytes = FrameBytes();
        auto* want = static_cast<uint8_t*>(std::aligned_alloc(4096, (n + 4095) / 4096 * 4096));
        auto* got = static_cast<uint8_t*>(std::aligned_alloc(4096, (n + 4095) / 4096 * 4096));
        differ = 0;
        for (int i = 0; i < kFrames; ++i) {
            const int f = int(seg->frames()[i]);
            reused += f == int(Frames()[size_t(i)]);
            if (pm->ReadVideoFrame(want, int(Frames()[size_t(i)]), nullptr) != 0 ||
                pm->ReadVideoFrame(got, f, nullptr) != 0 || std::memcmp(want, got, bytes) != 0)
                differ++;
        }
        std::free(want);
        std::free(got);
    }
    delete a;
    state.counters["frames_differ"] = double(differ);
    state.counters["frames_reused"] = double(reused);
    state.counters["bytes"] = double(FrameBytes()) * kFrames;
}

// fio's rate in MB/s of one sequential pass over the same bytes ("write" or "read"); direct
// transfers pass the page cache as the framestore's do. A fresh write makes a new file, as an
// archive write does; otherwise it writes over the blocks of the last pass, as a restore writes
// over the framestore's.
double FioMBps(const char* rw, bool direct = false, bool fresh = true) {
    const std::string file = Dir().dir + "/fio.dat";
    if (std::string(rw) == "write" && fresh) {
        std::filesystem::remove(file);
        sync();
    }
    std::string out;
    const std::string size = std::to_string(FrameBytes() * kFrames);
    testsupport::RunProgram({"/usr/bin/fio", "--name=peer", "--filename=" + file,
                             std::string("--rw=") + rw, "--bs=" + std::to_string(FrameBytes()),
                             "--size=" + size, "--ioengine=psync", "--end_fsync=1",
                             "--invalidate=0", std::string("--direct=") + (direct ? "1" : "0"),
                             "--output-format=terse", "--terse-version=3"},
                            &out);
    // Terse v3: read bandwidth (KiB/s) is field 7, write bandwidth field 48.
    const std::vector<std::string> f = FioTerseFields(out);
    const size_t field = std::string(rw) == "read" ? 6 : 47;
    return f.size() > field ? std::atof(f[field].c_str()) * 1024.0 / 1e6 : 0.0;
}

double Seconds(const std::chrono::steady_clock::time_point& t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Each iteration writes the archive and runs fio's write of the same bytes right after it, so
// that both see the same load; the ratio is the median of the pairs' ratios. Both write new
// files: the old archive and fio's file are removed first, untimed, so neither pays for
// freeing the last run's blocks nor skips allocating its own.
void BM_ArchiveWrite500(benchmark::State& state) {
    Frames();
    const double mb = double(FrameBytes()) * kFrames / 1e6;
    std::vector<double> ours, peers, ratios, plainRatios, readWrites;
    for (auto _ : state) {
        state.PauseTiming();
        for (const char* ext : {"", ".seg"})
            std::filesystem::remove(ArchivePath() + ext);
        sync();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        WriteArchive();
        ours.push_back(mb / Seconds(t0));
        state.PauseTiming();
        peers.push_back(FioMBps("write"));
        plainRatios.push_back(peers.back() / ours.back());
        // An archive write first reads its frames from the framestore, past the page cache:
        // fio's direct read of the same bytes followed by its write is the like-for-like peer.
        const double read = FioMBps("read", true);
        readWrites.push_back(read > 0 && peers.back() > 0 ? 1.0 / (1.0 / read + 1.0 / peers.back())
                                                          : 0.0);
        ratios.push_back(readWrites.back() / ours.back());
        state.ResumeTiming();
    }
    state.counters["MBps"] = Median(ours);
    state.counters["fio_MBps"] = Median(peers);
    state.counters["ratio"] = Median(ratios);
    state.counters["ratio_plain_write"] = Median(plainRatios);
    state.counters["fio_direct_read_then_write_MBps"] = Median(readWrites);
    CheckRestore(state);
    double load[1] = {0};
    getloadavg(load, 1);
    state.counters["load"] = load[0];
}
BENCHMARK(BM_ArchiveWrite500)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ArchiveRestore500(benchmark::State& state) {
    Frames();
    WriteArchive();
    // A restore reads the archive and writes the framestore past the page cache: fio's read
    // followed by its direct write of the same bytes, run after each restore so that both see
    // the same load.
    const double mb = double(FrameBytes()) * kFrames / 1e6;
    std::vector<double> ours, peers, ratios;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        std::unique_ptr<FileDevice> dev(FileDevice::open(ArchivePath().c_str()));
        RestoreFrom(*dev);
        ours.push_back(mb / Seconds(t0));
        state.PauseTiming();
        const double read = FioMBps("read"), write = FioMBps("write", true, false);
        peers.push_back(read > 0 && write > 0 ? 1.0 / (1.0 / read + 1.0 / write) : 0.0);
        ratios.push_back(peers.back() / ours.back());
        state.ResumeTiming();
    }
    state.counters["MBps"] = Median(ours);
    state.counters["fio_read_direct_write_MBps"] = Median(peers);
    state.counters["ratio"] = Median(ratios);
    CheckRestore(state);
    double load[1] = {0};
    getloadavg(load, 1);
    state.counters["load"] = load[0];
}
BENCHMARK(BM_ArchiveRestore500)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// A clip of frames archived on a device (open(writing) gives it) and on the file device, then
// restored from each, back to back in each iteration; counters ours_MBps under the name given,
// file_MBps, and the median of the pairs' ratios.
template <class Open>
void AgainstFile(benchmark::State& state, bool restore, int clip, const char* name, Open open) {
    Frames();
    const double mb = double(FrameBytes()) * clip / 1e6;
    const std::string file = Dir().dir + "/pair.arc";
    auto timed = [&](auto&& opened, bool writing) {
        std::unique_ptr<ArchivingDevice> dev(opened(writing));
        if (!dev) std::abort();
        const auto t0 = std::chrono::steady_clock::now();
        if (writing)
            WriteArchiveOn(*dev, clip, 2000);
        else
            RestoreFrom(*dev);
        return mb / Seconds(t0);
    };
    auto onFile = [&](bool) { return FileDevice::open(file.c_str()); };
    if (restore) {
        timed(open, true);
        timed(onFile, true);
    }
    std::vector<double> ours, files, ratios;
    for (auto _ : state) {
        ours.push_back(timed(open, !restore));
        state.PauseTiming();
        files.push_back(timed(onFile, !restore));
        ratios.push_back(ours.back() / files.back());
        state.ResumeTiming();
    }
    state.counters[name] = Median(ours);
    state.counters["file_MBps"] = Median(files);
    state.counters["ratio"] = Median(ratios);
    double load[1] = {0};
    getloadavg(load, 1);
    state.counters["load"] = load[0];
}

// 200 PAL frames archived on the tape device (sim-tapedrive, blocks of half a frame) and on the
// file device, then restored from each, back to back in each iteration; the ratio is the median
// of the pairs' ratios, the tape's rate over the file's (above 1: the tape faster). Dec 2026,
// load 30 to 38: write 886 MB/s against the file's 775 (1.22); restore 1.25 GB/s against 1.52
// (0.80) once the tape was read ahead of the framestore writes (0.74 before).
void TapeAgainstFile(benchmark::State& state, bool restore) {
    tapetest::Drive drive;
    DevClockSetSpeed(1);
    AgainstFile(state, restore, 200, "tape_MBps",
                [&](bool) { return UnixTapeDevice::open(drive.link().c_str()); });
}
void BM_TapeArchiveWrite200(benchmark::State& state) {
    TapeAgainstFile(state, false);
}
void BM_TapeArchiveRestore200(benchmark::State& state) {
    TapeAgainstFile(state, true);
}
BENCHMARK(BM_TapeArchiveWrite200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_TapeArchiveRestore200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// 100 PAL frames archived on the tape data repository (sim-archivecard in fast mode, the device
// clock a thousandfold so that the library's fixed pauses at each block are not what is
// measured) and on the file device, then restored from each, back to back in each iteration;
// the ratio is the repository's rate over the file's (goal: at least 0.8). Dec 2026, load 9 to
// 12, medians of 5: write 858 MB/s against the file's 703 (1.06; 1.04 with the frames through
// the card bus's socket); restore 992 MB/s against 1,270 (0.82; 0.79 through the socket).
void RepositoryAgainstFile(benchmark::State& state, bool restore) {
    Frames();
    const std::string runDir = std::getenv("ZINTH_RUN_DIR") ? std::getenv("ZINTH_RUN_DIR") : "";
    repositorytest::Repository repo;
    setenv("ZINTH_RUN_DIR", runDir.c_str(), 1); // the framestore's; the card lock lies there too
    if (!repo.start({"--mode", "fast"})) return state.SkipWithError("no card");
    DevClockSetSpeed(1000);
    AgainstFile(state, restore, 100, "repository_MBps",
                [](bool writing) { return VazedaduDevice::open("bench", writing, 10); });
    DevClockSetSpeed(1);
}
void BM_RepositoryArchiveWrite100(benchmark::State& state) {
    RepositoryAgainstFile(state, false);
}
void BM_RepositoryArchiveRestore100(benchmark::State& state) {
    RepositoryAgainstFile(state, true);
}
BENCHMARK(BM_RepositoryArchiveWrite100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(BM_RepositoryArchiveRestore100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// python's crc_hqx over the same 64 MB, timed inside python.
double PythonCrcMBps(size_t bytes) {
    std::string out;
    const std::string script =
        "import binascii,time\nd=bytes(range(256))*(" + std::to_string(bytes / 256) +
        ")\nt=time.perf_counter()\nfor i in range(3): binascii.crc_hqx(d,0xFFFF)\n"
        "print(3*len(d)/1e6/(time.perf_counter()-t))\n";
    testsupport::RunProgram({"/usr/bin/python3", "-c", script}, &out);
    return std::atof(out.c_str());
}

void BM_Crc16(benchmark::State& state) {
    const size_t bytes = 64u << 20;
    std::vector<uint8_t> data(bytes);
    for (size_t i = 0; i < bytes; ++i)
        data[i] = uint8_t(i);
    const double peer = PythonCrcMBps(bytes);
    uint16_t crc = 0;
    for (auto _ : state) {
        crc ^= ArchivingDevice::computeCrc16(data.data(), unsigned(bytes));
        benchmark::DoNotOptimize(crc);
    }
    state.counters["MBps"] = benchmark::Counter(double(bytes) / 1e6 * double(state.iterations()),
                                                benchmark::Counter::kIsRate);
    state.counters["python_MBps"] = peer;
}
BENCHMARK(BM_Crc16)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
