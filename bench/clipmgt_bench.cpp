// updateCatalog of a clip library holding a whole desktop: 18 reels x 50 clips x 250 frames,
// written once into a library file, then its table of contents rewritten per iteration (the
// clip-library device always rewrites it). Also the time of adding the desktop once.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "archive/cliplibdevice.h"
#include "clip/MoClip.h"
#include "clip/cliphooks.h"
#include "clipmgt/archivemanager.h"
#include "framestore/framerefs.h"
#include "framestore/storage.h"
#include "framestore/volumeheader.h"
#include "reels/reels.h"

namespace {

constexpr int kReels = 18, kClips = 50, kFrames = 250;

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
        libio::KQVolumeHeader h;
        GetVolumeParameters(&h);
        CreatePartitionL(0, libio::KQ_PTYPE_FRAMES, "Bench", (dir + "/part").c_str(), h.datablks,
                         uint32_t(GetVolumeHeaderDiskBlockSize()), 64, 48, 130, 1.0f, 1.0f, 130,
                         0);
        OpenPartition(0);
        std::vector<int> frames;
        for (int i = 0; i < kFrames; ++i)
            frames.push_back(allocFreeFrame());
        clipMgtRegisterClasses();
        ReelInit();
        ReelInstallClipHooks();
        MoClip::setServer(&server);
        MoClipPointer::setServer(&server);
        for (int r = 0; r < kReels; ++r)
            for (int c = 0; c < kClips; ++c) {
                auto* clip = new MoVideo;
                clip->ref();
                clip->rename(("clip " + std::to_string(r) + "/" + std::to_string(c)).c_str(), 0);
                server.registerObject(clip);
                clip->restoreFromSavedFrames(short(r), -1, frames.data(), kFrames);
                clips.push_back(clip);
            }
        device.reset(ClipLibDevice::open((dir + "/library").c_str(), 1, getCurrentFrameRefMap(),
                                         0));
        manager = std::make_unique<ArchiveManager>(nullptr, *device, 64, 48, 130);
        manager->format("library", "", "", 0);
        const auto t0 = std::chrono::steady_clock::now();
        manager->add(new DesktopEntry(""));
        manager->updateCatalog();
        addSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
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

} // namespace

BENCHMARK_MAIN();
