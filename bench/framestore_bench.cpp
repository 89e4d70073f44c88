// Framestore benchmarks: frame write and read throughput on a volume file (compare with
// scripts/bench-framestore, which runs fio with direct I/O on the same file system), and frame
// allocate/free operations per second with one and eight processes sharing the volume, and
// packed frames (depth code 128: 12-bit frames packed on the way to the device and unpacked on
// the way back) with the packing done by one and by three processors.
// The volume lives in $ZINTH_BENCH_DIR (default: the system's temporary directory).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/fioterse.h"
#include "bench/hugepages.h"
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
    // A frame buffer as the program's frame area gives them (huge pages, where the system has
    // them), and one of small pages as a caller's own allocation may be: a direct transfer over
    // small pages that lie apart in memory takes a disk request for every so many pages (254 on
    // a virtio disk), over a huge page one request for the slot.
    uint8_t* buffer = nullptr;
    uint8_t* smallBuffer = nullptr;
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
        constexpr size_t kHuge = size_t(2) << 20;
        const size_t hugeBytes = (slot + kHuge - 1) / kHuge * kHuge;
        buffer = static_cast<uint8_t*>(std::aligned_alloc(kHuge, hugeBytes));
        if (buffer) madvise(buffer, hugeBytes, MADV_HUGEPAGE);
        smallBuffer = static_cast<uint8_t*>(std::aligned_alloc(4096, slot));
        if (!buffer || !smallBuffer) std::abort();
        for (size_t i = 0; i < slot; ++i)
            buffer[i] = smallBuffer[i] = uint8_t(i * 7);
        for (int i = 0; i < kFrames; ++i)
            frames.push_back(allocFreeFrame());
    }
    ~BenchVolume() {
        delete packed;
        CloseVolume();
        std::free(packedFrame);
        std::free(packBuffer);
        std::free(buffer);
        std::free(smallBuffer);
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
// slots of the same volume file, one slot a call, in the same order, back to back, so that all
// see the same disk, the same file layout and the same load. Ours run twice, from a frame
// buffer of huge pages as the program's are and from one of small pages; beside them a bare
// pread (pwrite) loop from the same huge-page buffer, what the transfer costs without the
// framestore's steps. fio uses its own buffer (small pages: it can take huge pages only from a
// reserved pool, none here). Each side is timed over the whole run of slots (ours with the
// clock, fio by its own bandwidth, less its start); the counters are milliseconds a frame, the
// medians of the rounds' ratios (below 1 ours faster; against the bare loop over three pairs a
// round) and the disk requests a frame.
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

// Requests completed by the disk under path, reads or writes (/sys/dev/block/M:m/stat): what
// each side's transfers became at the device. 0 when unknown. Other programs' requests count
// too, so the figure is only a guide on a busy machine.
double DiskRequests(const std::string& path, bool write) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return 0;
    char name[64];
    std::snprintf(name, sizeof name, "/sys/dev/block/%u:%u/stat", major(st.st_dev),
                  minor(st.st_dev));
    FILE* f = std::fopen(name, "r");
    if (!f) return 0;
    double v[5] = {0, 0, 0, 0, 0};
    const int n = std::fscanf(f, "%lf %lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3], &v[4]);
    std::fclose(f);
    return n == 5 ? v[write ? 4 : 0] : 0;
}

void FramesAgainstFio(benchmark::State& state, bool write) {
    BenchVolume& v = WrittenVolume();
    // The frames' slots must follow one another for fio's one sequential run to be the same.
    for (size_t i = 1; i < v.frames.size(); ++i)
        if (v.frames[i] != v.frames[0] + int(i)) {
            state.SkipWithError("the frames' slots are not consecutive");
            return;
        }
    std::vector<double> ours, small, theirs, ratios, smallRatios;
    auto framestore = [&](uint8_t* buffer) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int f : v.frames) {
            const int rc = write ? WriteVideoFrame(buffer, f, libio::FS_PROXY_NONE, buffer)
                                 : ReadVideoFrame(buffer, f, nullptr);
            if (rc != 0) state.SkipWithError("transfer failed");
        }
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                   .count() /
               double(v.frames.size());
    };
    auto run = [&] { return framestore(v.buffer); };
    auto runSmall = [&] { return framestore(v.smallBuffer); };
    // The bare pread (or pwrite) loop over the same slots from this process, with the huge-page
    // buffer and a direct descriptor of its own.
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
    std::vector<double> bares, oursRequests, smallRequests, bareRequests, fioRequests;
    std::vector<double> oursCpu, bareCpu;
    const double frames = double(v.frames.size());
    // Disk requests a frame of one side's run, and the processor time a frame this thread
    // spent on it (in the program and the kernel): what the framestore's own steps add to a
    // transfer shows there, apart from the disk's waits.
    auto threadCpuUs = [] {
        timespec t;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
    };
    auto counted = [&](std::vector<double>& requests, auto&& side,
                       std::vector<double>* cpu = nullptr) {
        const double before = DiskRequests(v.path, write);
        const double cpu0 = threadCpuUs();
        const double ms = side();
        if (cpu) cpu->push_back((threadCpuUs() - cpu0) / frames);
        requests.push_back((DiskRequests(v.path, write) - before) / frames);
        return ms;
    };
    auto fio = [&] { return FioSlotMs(v, write, v.frames[0], int(v.frames.size())); };
    // Ours and the bare loop run next to each other, each first in every other round, and the
    // run before the two is fio's in two rounds of four and ours from small pages' in the
    // other two: a run
    // right after another over the same slots may find them in the caches below the file
    // system (a virtual disk's host), or that host still writing the last run back (after the
    // small pages' two requests a frame above all), so each of the two must follow each other
    // side as often as the other does. (The order before, ours, fio, the bare loop and ours
    // from small pages each taking every place in turn, had ours follow the small pages in
    // three rounds of four and the bare loop in none: 1.2-1.3 times the bare loop's time from
    // that alone, with the same one call a frame and as many disk requests.)
    static constexpr int kOrders[4][4] = {
        {1, 0, 2, 3}, // fio, ours, bare, small
        {3, 2, 0, 1}, // small, bare, ours, fio
        {3, 0, 2, 1}, // small, ours, bare, fio
        {1, 2, 0, 3}, // fio, bare, ours, small
    };
    std::vector<double> bareRatios;
    for (auto _ : state) {
        const size_t turn = ours.size() % 4;
        double o = 0, p = 0, b = 0, m = 0;
        for (int side : kOrders[turn]) {
            switch (side) {
            case 0:
                o = counted(oursRequests, run, &oursCpu);
                break;
            case 1:
                p = counted(fioRequests, fio);
                break;
            case 2:
                b = counted(bareRequests, bare, &bareCpu);
                break;
            default:
                m = counted(smallRequests, runSmall);
            }
        }
        if (p <= 0) state.SkipWithError("fio failed");
        ours.push_back(o);
        small.push_back(m);
        theirs.push_back(p);
        bares.push_back(b);
        ratios.push_back(p > 0 ? o / p : 0.0);
        smallRatios.push_back(p > 0 ? m / p : 0.0);
        bareRatios.push_back(b > 0 ? o / b : 0.0);
        // Two more pairs of ours and the bare loop alone, one in either order: the ratio is the
        // median of every pair's, which the others' work on a shared machine spreads widely.
        for (int k = 0; k < 2; ++k) {
            const bool oursFirst = (k + int(turn)) % 2 == 0;
            const double first = oursFirst ? run() : bare();
            const double second = oursFirst ? bare() : run();
            const double o2 = oursFirst ? first : second, b2 = oursFirst ? second : first;
            if (b2 > 0) bareRatios.push_back(o2 / b2);
        }
    }
    if (fd >= 0) close(fd);
    state.counters["ours_ms"] = Median(ours);
    state.counters["ours_small_pages_ms"] = Median(small);
    state.counters["small_pages_ratio"] = Median(smallRatios);
    state.counters["ours_small_pages_requests"] = Median(smallRequests);
    state.counters["bare_ms"] = Median(bares);
    state.counters["peer_ms"] = Median(theirs);
    state.counters["ratio"] = Median(ratios);
    state.counters["bare_ratio"] = Median(bareRatios);
    state.counters["ours_requests"] = Median(oursRequests);
    state.counters["bare_requests"] = Median(bareRequests);
    state.counters["ours_cpu_us"] = Median(oursCpu);
    state.counters["bare_cpu_us"] = Median(bareCpu);
    state.counters["fio_requests"] = Median(fioRequests);
    state.counters["buffer_huge_share"] = HugeShare(v.buffer);
    state.counters["small_buffer_huge_share"] = HugeShare(v.smallBuffer);
    double load[1] = {0};
    getloadavg(load, 1);
    state.counters["load"] = load[0];
}

void BM_FrameReadAgainstFio(benchmark::State& state) {
    FramesAgainstFio(state, false);
}
BENCHMARK(BM_FrameReadAgainstFio)->Iterations(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FrameWriteAgainstFio(benchmark::State& state) {
    FramesAgainstFio(state, true);
}
BENCHMARK(BM_FrameWriteAgainstFio)->Iterations(8)->Unit(benchmark::kMillisecond)->UseRealTime();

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
