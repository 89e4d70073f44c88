// Playback rates on a file-backed volume of 2048 x 1556 frames in $ZINTH_BENCH_DIR (default: the
// system's temporary directory): frames a second the read-ahead task delivers when the player
// never waits for the display (a 2K clip plays at 24 with room to spare from twice that), the
// latency of a restart from a new frame until its first ring is ready, and the time to load
// 2,000 proxies into memory. The peer is a plain sequential read of the same frame slots with
// pread in the same 20-frame runs, the ceiling of what the volume file gives; scripts can run
// fio beside it on the same file.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/benchhome.h"
#include "edit/play.h"
#include "edit/readahead.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "framestore/framerefs.h"
#include "framestore/fsdevice.h"
#include "reels/roles.h"
#include "tasks/mp.h"

namespace {

constexpr int ClipFrames = 60;

struct Volume {
    std::string dir, volume;
    std::vector<ClipFrameRecord> table;
    int32_t count = 0;
    int arena = 0;
    Volume() {
        dir = BenchScratch("zinth-play");
        volume = dir + "/volume";
        const std::string fsvol = std::string(ZINTH_FSVOL) + " ";
        const std::string run = "ZINTH_RUN_DIR=" + dir + "/run ";
        if (std::system((run + fsvol + "init " + volume + " 1400 --preallocate >/dev/null").c_str()) ||
            std::system((run + fsvol + "mkpart " + volume + " 0 Bench " + dir +
                         "/clips/volume/Bench 2048 1556 --proxy-ratio 0.125 >/dev/null")
                            .c_str())) {
            std::fprintf(stderr, "cannot make the 2K volume\n");
            std::exit(1);
        }
        std::snprintf(FrameStoreName, sizeof FrameStoreName, "%s", volume.c_str());
        std::snprintf(FrameStorePartitionName, sizeof FrameStorePartitionName, "Bench");
        std::snprintf(ClipBaseDirectory, sizeof ClipBaseDirectory, "%s/clips", dir.c_str());
        FramesInit();
        MemoryInit();
        MpInit(&arena, 0, nullptr, nullptr, 0);
        // A clip of 60 frames, each a different grey, with their proxies.
        for (int i = 0; i < ClipFrames; ++i) {
            const int f = allocFreeFrame();
            std::memset(FrameA, i * 4, FrameByteSize);
            WriteFrame(f, FrameA);
            table.push_back({f, 0, {0, 0, 0, 0}, 0, 0});
        }
        count = ClipFrames;
        ViewFrames = &count;
        ViewFramePtr = table.data();
        PlayFrameNumeric = {0, 0, ClipFrames - 1, 1.0f};
        PlayRefreshRate = PlayReadAheadRate = 60;
        std::printf("2K frames: %d x %d, %u bytes; proxies %d x %d; %u pool buffers\n", FrameWidth,
                    FrameHeight, FrameByteSize, ProxyWidth, ProxyHeight, MemoryTotalBuffers);
    }
    ~Volume() {
        PlayFreeReadAhead();
        MpUnInit();
        MemoryUninit();
        FramesUnInit();
        std::filesystem::remove_all(dir);
    }
};

Volume& Vol() {
    static Volume v;
    return v;
}

// Frames a second the read-ahead task delivers at full resolution.
void BM_ReadAhead2K(benchmark::State& state) {
    Vol();
    PlayHires = 1;
    PlayFromMemory = 0;
    InitPlayReadAhead(1);
    PlayFrameNumeric.value = 0;
    StartPlayReadAhead(1);
    int64_t frames = 0;
    for (auto _ : state) {
        if (!PlayConsumerWait()) state.SkipWithError("read-ahead stopped");
        benchmark::DoNotOptimize(PlayConsumerBuffer());
        PlayConsumerAdvance();
        ++frames;
    }
    KillPlayReadAhead();
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(frames * int64_t(FrameByteSize));
}
BENCHMARK(BM_ReadAhead2K)->Iterations(600)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: the volume file read in order with pread, 20 frames' bytes a request.
void BM_PlainRead2K(benchmark::State& state) {
    Volume& v = Vol();
    const int fd = open(v.volume.c_str(), O_RDONLY);
    const size_t run = size_t(FrameByteSize) * 20;
    // As many bytes as the clip's frames, so that both read what the page cache can hold.
    const off_t end = std::min<off_t>(off_t(std::filesystem::file_size(v.volume)),
                                      off_t(ClipFrames) * off_t(FrameByteSize));
    std::vector<char> buffer(run);
    int64_t frames = 0;
    off_t at = 0;
    for (auto _ : state) {
        if (at + off_t(run) > end) at = 0;
        if (pread(fd, buffer.data(), run, at) != ssize_t(run)) state.SkipWithError("pread");
        at += off_t(run);
        frames += 20;
    }
    close(fd);
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainRead2K)->Iterations(30)->Unit(benchmark::kMillisecond)->UseRealTime();

// From a jump to a new frame until the ring that starts with it is ready.
void BM_RestartLatency(benchmark::State& state) {
    Vol();
    PlayHires = 1;
    PlayFromMemory = 0;
    InitPlayReadAhead(1);
    StartPlayReadAhead(1);
    int frame = 0;
    for (auto _ : state) {
        frame = (frame + 17) % ClipFrames;
        PlayFrameNumeric.value = frame;
        StartPlayReadAhead(1);
        PlayConsumerWait();
        if (PlayConsumerFrame() != frame) state.SkipWithError("wrong restart frame");
    }
    KillPlayReadAhead();
}
BENCHMARK(BM_RestartLatency)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// 2,000 proxies of the clip (its 60 frames over and over) into memory buffers.
void BM_LoadProxies2000(benchmark::State& state) {
    Volume& v = Vol();
    PlayFreeReadAhead();
    std::vector<ClipFrameRecord> table(2000);
    for (int i = 0; i < 2000; ++i)
        table[size_t(i)] = v.table[size_t(i % ClipFrames)];
    int32_t count = 2000;
    ViewFrames = &count;
    ViewFramePtr = table.data();
    PlayHires = 0;
    PlaySource = 1;
    for (auto _ : state)
        if (PlayLoadMemory() != 1) state.SkipWithError("memory load refused");
    PlayFreeExtraMemory();
    PlaySource = 0;
    ViewFrames = &v.count;
    ViewFramePtr = v.table.data();
}
BENCHMARK(BM_LoadProxies2000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
