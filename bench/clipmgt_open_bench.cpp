// Opening a partition whose clip directory holds 100 libraries of 50 clips: the rebuild of its
// frame-reference map from the library files, against cat reading the same files.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <fcntl.h>
#include <poll.h>

#include "archive/archive.h"
#include "archive/archiveseg.h"
#include "archive/clipfiles.h"
#include "archive/cliplibdevice.h"
#include "framestore/framerefs.h"
#include "framestore/storage.h"
#include "framestore/volumeheader.h"
#include "platform/spawn.h"

namespace {

// Makes 5,000 clips and 125,000 frame references to count when the map is rebuilt.
constexpr int kLibraries = 100, kClips = 50, kFrames = 25;

// A volume on disk with one partition whose clip directory is full of libraries. The constructor
// leaves the volume closed, so that each benchmark iteration can open it afresh.
struct Partition {
    std::string dir, volume, clips;
    std::vector<std::string> files;

    Partition() {
        const char* base = std::getenv("ZINTH_BENCH_DIR");
        dir = std::string(base ? base : std::filesystem::temp_directory_path().string()) +
              "/zinth-clipmgt-open-bench-" + std::to_string(getpid());
        volume = dir + "/volume";
        clips = dir + "/part";
        std::filesystem::create_directories(clips);
        setenv("ZINTH_RUN_DIR", (dir + "/run").c_str(), 1);
        OpenVolume(volume.c_str(), 16, 1, 1);
        libio::KQVolumeHeader h;
        GetVolumeParameters(&h);
        CreatePartitionL(0, libio::KQ_PTYPE_FRAMES, "Bench", clips.c_str(), h.datablks,
                         uint32_t(GetVolumeHeaderDiskBlockSize()), 64, 48, 130, 1.0f, 1.0f, 130, 0);
        // The volume is closed at the end of the constructor and opened again by the benchmark, so
        // the header describing the new partition is written out first.
        WriteVolumeHeaderL();
        OpenPartition(0);
        // All clips of all libraries share these 25 frames, which makes many references at little
        // cost in disk space.
        std::vector<long> frames;
        for (int i = 0; i < kFrames; ++i)
            frames.push_back(allocFreeFrame());
        for (int l = 0; l < kLibraries; ++l) {
            const std::string path = clips + "/lib" + std::to_string(l) + ".library";
            ClipLibDevice* dev = ClipLibDevice::open(path.c_str(), 1, getCurrentFrameRefMap(), 0);
            Archive* a = Archive::format(*dev, 64, 48, 130, "lib", "Clip Library", "", 0, nullptr);
            for (int c = 0; c < kClips; ++c) {
                auto* seg = new VideoArchiveSeg(PbUId(), ("clip" + std::to_string(c)).c_str(), "",
                                                "", 1000 + c);
                // Each segment is given an array of its own instead of a pointer into the shared
                // list.
                auto* t = new long[kFrames];
                std::copy(frames.begin(), frames.end(), t);
                seg->setFrames(t, kFrames, VideoArchiveSeg::SEQ_CLIP);
                ArchiveSeg* segs[1] = {seg};
                a->add(segs, 1, nullptr);
            }
            // Written once after all 50 clips are added, not after each one. The archive is then
            // deleted before the device it was formatted on.
            a->update();
            delete a;
            delete dev;
            files.push_back(path);
        }
        CloseVolume();
        // Installed only now, so the partition open above ran without it, while those in the timed
        // loop rebuild the map from the finished libraries.
        libio::SetPartitionMapFiller(initPartitionFrameRefMap);
    }
    ~Partition() { std::filesystem::remove_all(dir); }
};

// The libraries are written on first use, outside the timed loops, and both benchmarks read the
// same files.
Partition& Part() {
    static Partition p;
    return p;
}

void BM_PartitionOpenRebuild(benchmark::State& state) {
    Partition& p = Part();
    for (auto _ : state) {
        OpenVolume(p.volume.c_str(), 0, 1, 0);
        if (OpenPartition(0) != 0) state.SkipWithError("partition refused");
        // Closing is left out of the time, but it has to happen in every iteration so that the
        // next open starts from a closed volume.
        state.PauseTiming();
        CloseVolume();
        state.ResumeTiming();
    }
    state.counters["libraries"] = kLibraries;
    state.counters["clips"] = kLibraries * kClips;
}
BENCHMARK(BM_PartitionOpenRebuild)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PeerCatLibraries(benchmark::State& state) {
    Partition& p = Part();
    std::vector<std::string> args = {"/usr/bin/cat"};
    args.insert(args.end(), p.files.begin(), p.files.end());
    // These pointers refer to the strings in args, which must stay unchanged until the last cat
    // has been started.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // cat inherits standard output pointed at /dev/null for its run.
    const int nothing = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Keeps the real standard output, so it can be put back after each start.
    const int saved = dup(1);
    for (auto _ : state) {
        pid_t pid;
        int pidfd = -1;
        // The copy made by dup2 does not inherit the close-on-exec flag, so descriptor 1 stays
        // open in cat although the original would be closed.
        dup2(nothing, 1);
        const int rc = SpawnProgram(argv[0], argv.data(), &pid, &pidfd);
        // Restored as soon as cat is started and before any error is handled, so the benchmark's
        // own report does not go to /dev/null.
        dup2(saved, 1);
        if (rc != 0) {
            state.SkipWithError("cat failed");
            // Without a started process there is no descriptor to wait on. Leaving the loop still
            // reaches the two closes below.
            break;
        }
        siginfo_t info;
        struct pollfd w = {pidfd, POLLIN, 0};
        // Waits for cat to end within the timed iteration, so its whole run is measured.
        while (SpawnReap(pidfd, &info) == 0)
            poll(&w, 1, -1);
        close(pidfd);
    }
    close(saved);
    close(nothing);
}
BENCHMARK(BM_PeerCatLibraries)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
