// updateCatalog of a clip library holding a whole desktop: 18 reels x 50 clips x 250 frames,
// written once into a library file, then its table of contents rewritten per iteration (the
// clip-library device always rewrites it). Also the time of adding the desktop once.
//
// The auto-save's pause for the same desktop (the crash-safe desktop save: temporary file,
// fsync, rename, directory fsync, shield swap) against fio writing and fsyncing a file of the
// desktop file's size, in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <poll.h>
#include <sys/stat.h>

#include "archive/cliplibdevice.h"
#include "clip/MoClip.h"
#include "clip/cliphooks.h"
#include "clipmgt/archivemanager.h"
#include "clipmgt/desktop.h"
#include "frames/framesinit.h"
#include "framestore/framerefs.h"
#include "framestore/storage.h"
#include "framestore/volumeheader.h"
#include "platform/spawn.h"
#include "reels/reels.h"

namespace {

// Makes 900 clips and 225,000 frame references in the catalog.
constexpr int kReels = 18, kClips = 50, kFrames = 250;

// The desktop, the library file and everything they need, built once and shared by the benchmarks
// below. Clips and reels live in process-wide state, so only one of these is meant to exist at a
// time.
struct Library {
    std::string dir;
    MoClipServer server;
    std::vector<MoClip*> clips;
    std::unique_ptr<ClipLibDevice> device;
    std::unique_ptr<ArchiveManager> manager;
    double addSeconds = 0;

    Library() {
        const char* base = std::getenv("ZINTH_BENCH_DIR");
        dir = std::string(base ? base : std::filesystem::temp_directory_path().string()) +
              "/zinth-clipmgt-bench-" + std::to_string(getpid());
        std::filesystem::create_directories(dir);
        setenv("ZINTH_RUN_DIR", (dir + "/run").c_str(), 1);
        OpenVolume((dir + "/volume").c_str(), 16, 1, 1);
        // The header of the volume just opened supplies the data block count that is passed on for
        // the partition.
        libio::KQVolumeHeader h;
        GetVolumeParameters(&h);
        CreatePartitionL(0, libio::KQ_PTYPE_FRAMES, "Bench", (dir + "/part").c_str(), h.datablks,
                         uint32_t(GetVolumeHeaderDiskBlockSize()), 64, 48, 130, 1.0f, 1.0f, 130, 0);
        OpenPartition(0);
        // Only 250 frames are allocated, and every clip refers to the same ones. The catalog grows
        // to full size without the volume having to store 225,000 frames.
        std::vector<int> frames;
        for (int i = 0; i < kFrames; ++i)
            frames.push_back(allocFreeFrame());
        // Classes, reels and clip hooks are set up, and the server's address handed out, before
        // the first clip is created and placed on a reel.
        clipMgtRegisterClasses();
        ReelInit();
        ReelInstallClipHooks();
        MoClip::setServer(&server);
        MoClipPointer::setServer(&server);
        for (int r = 0; r < kReels; ++r)
            for (int c = 0; c < kClips; ++c) {
                auto* clip = new MoVideo;
                // This reference belongs to the clips vector and is given back by unref in the
                // destructor.
                clip->ref();
                clip->rename(("clip " + std::to_string(r) + "/" + std::to_string(c)).c_str(), 0);
                server.registerObject(clip);
                clip->restoreFromSavedFrames(short(r), -1, frames.data(), kFrames);
                clips.push_back(clip);
            }
        // The device takes the current frame-reference map, so the partition must already be open
        // here.
        device.reset(
            ClipLibDevice::open((dir + "/library").c_str(), 1, getCurrentFrameRefMap(), 0));
        manager = std::make_unique<ArchiveManager>(nullptr, *device, 64, 48, 130);
        manager->format("library", "", "", 0);
        // Times the one full add of the desktop together with the catalog update that follows it.
        // The result is reported as add_desktop_s and is no part of the per-iteration time.
        const auto t0 = std::chrono::steady_clock::now();
        manager->add(new DesktopEntry(""));
        manager->updateCatalog();
        addSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    // Tears down in reverse: the manager was built on the device and goes first, the reels are
    // erased before the clips' own references are dropped, and the volume is closed before its
    // directory is removed.
    ~Library() {
        manager.reset();
        device.reset();
        for (int r = 0; r < REEL_MAX; ++r)
            ReelErase(r);
        for (MoClip* c : clips)
            c->unref();
        CloseVolume();
        std::filesystem::remove_all(dir);
    }
};

// Built by the first benchmark that asks for it, before that benchmark's timed loop starts, and
// destroyed at exit.
Library& Lib() {
    static Library l;
    return l;
}

void BM_UpdateCatalog(benchmark::State& state) {
    Library& lib = Lib();
    for (auto _ : state) {
        lib.manager->getCatalog()->touch();
        KqStatus st = lib.manager->updateCatalog();
        if (!st.ok()) state.SkipWithError("updateCatalog failed");
    }
    state.counters["clips"] = double(kReels * kClips);
    state.counters["frames"] = double(kReels * kClips * kFrames);
    state.counters["add_desktop_s"] = lib.addSeconds;
}
BENCHMARK(BM_UpdateCatalog)->Unit(benchmark::kMillisecond)->UseRealTime();

// Returns 0 when the desktop file cannot be examined, which the fio benchmark takes to mean that
// no desktop has been saved yet.
long long DesktopBytes() {
    struct stat st = {};
    return stat(clipMgtDesktopPath(), &st) == 0 ? (long long)st.st_size : 0;
}

void BM_AutoSavePause(benchmark::State& state) {
    Library& lib = Lib();
    std::filesystem::create_directories(lib.dir + "/part");
    // Points the clip directory at the bench partition before the first save.
    std::snprintf(ClipDirectory, sizeof ClipDirectory, "%s/part", lib.dir.c_str());
    for (auto _ : state)
        clipMgtSaveDesktop();
    // Read after the loop, when the file has been written.
    state.counters["desktop_bytes"] = double(DesktopBytes());
}
BENCHMARK(BM_AutoSavePause)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs a program from an argument vector and waits for it; its exit status.
int Run(std::vector<std::string> args) {
    // The pointers refer to the characters of args, which is this function's own copy, so args
    // must not change while argv is in use.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    int pidfd = -1;
    if (SpawnProgram(argv[0], argv.data(), &pid, &pidfd) != 0) return -1;
    siginfo_t info;
    struct pollfd w = {pidfd, POLLIN, 0};
    int r;
    // A result of 0 means the program is still running. The poll then sleeps without a timeout
    // until the process descriptor becomes readable at exit, and an interrupted poll simply goes
    // round again.
    while ((r = SpawnReap(pidfd, &info)) == 0)
        poll(&w, 1, -1);
    close(pidfd);
    // A program ended by a signal gives -1, like one that could not be started, so callers need
    // only compare with 0.
    return r == 1 && info.si_code == CLD_EXITED ? info.si_status : -1;
}

void BM_PeerFioWriteFsync(benchmark::State& state) {
    Library& lib = Lib();
    // With a filter that leaves out the auto-save benchmark there is no desktop file yet, so one
    // is saved here to learn its size.
    if (!DesktopBytes()) {
        std::snprintf(ClipDirectory, sizeof ClipDirectory, "%s/part", lib.dir.c_str());
        std::filesystem::create_directories(ClipDirectory);
        clipMgtSaveDesktop();
    }
    const long long bytes = DesktopBytes();
    const std::string file = lib.dir + "/fio.dat";
    // Each iteration includes starting fio. The end_fsync option puts the final flush inside the
    // measured time, as the desktop save has its own fsync.
    for (auto _ : state)
        if (Run({"/usr/bin/fio", "--name=desktop", "--filename=" + file, "--rw=write", "--bs=64k",
                 "--size=" + std::to_string(bytes), "--end_fsync=1", "--output=/dev/null"}) != 0)
            state.SkipWithError("fio failed");
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_PeerFioWriteFsync)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
