// Timewarp rendering on a framestore volume in $ZINTH_BENCH_DIR (default: the system's temporary
// directory): a 60-frame PAL source rendered at mix 2, 1:1 and stretched to twice its length,
// reporting output frames per second and the source cache's hit rate; and the sharing path. With
// a display ($DISPLAY), the 1:1 render again with the blend in the graphics accumulation buffer.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <thread>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/benchhome.h"
#include "display/graphics.h"
#include "display/tiling.h"
#include "display/xgraphics.h"
#include "edit/timewarp.h"
#include "frame/colordepth.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "framestore/framerefs.h"
#include "ip/ipinit.h"
#include "reels/reels.h"
#include "tasks/mptest.h"

namespace {

constexpr int kSource = 60;

bool PlentyOfMemory(MemoryStats* s) {
    s->physical = 8192;
    s->availReal = 6000;
    s->free = 5000;
    s->procSize = 200;
    s->resident = 100;
    return true;
}

struct Volume {
    std::string dir;
    ClipRecord* source = nullptr;
    Volume() {
        dir = BenchScratch("zinth-timewarp");
        std::snprintf(FrameStoreName, sizeof FrameStoreName, "%s/volume", dir.c_str());
        std::snprintf(FrameStorePartitionName, sizeof FrameStorePartitionName, "Bench");
        std::snprintf(ClipBaseDirectory, sizeof ClipBaseDirectory, "%s/clips", dir.c_str());
        FrameStoreSizeMb = 1200;
        MemoryStatsSource = PlentyOfMemory;
        FramesInit();
        MemoryInit();
        IP_Init(IP_Buffer, IP_AcbufBuffer, FrameWidth, FrameHeight, int32_t(FramePixelSize), 0, 0,
                0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        ReelInit();
        TimewarpInit();
        TimewarpUserInterrupt = [] { return 0; };
        source = ReelAllocateClip(0, kSource, -1);
        std::vector<uint8_t> pixels(FrameBufferSize);
        for (int i = 0; i < kSource; ++i) {
            for (size_t b = 0; b < pixels.size(); ++b)
                pixels[b] = uint8_t(b * 7 + i * 13);
            source->table[i].No = allocFreeFrame();
            WriteFrame(source->table[i].No, pixels.data());
        }
    }
    ~Volume() {
        ReelsClear();
        MemoryUninit();
        FramesUnInit();
        std::filesystem::remove_all(dir);
    }
};

Volume& Vol() {
    static Volume v;
    return v;
}

// Renders the source into a clip of `length` frames at the mix; frees the clip after each run.
void Render(benchmark::State& state, int length, float mix) {
    Volume& v = Vol();
    // All the processors this run may use, as the workstation's pool would: a run pinned with
    // taskset gets as many as it names.
    cpu_set_t set;
    const int all = sched_getaffinity(0, sizeof(set), &set) == 0
                        ? std::max(1, CPU_COUNT(&set))
                        : int(std::thread::hardware_concurrency());
    MpSession pool(all);
    long frames = 0;
    TimewarpCacheCounters = {};
    for (auto _ : state) {
        ClipRecord* out = ReelAllocateClip(1, length, -1);
        TimewarpDoProcess(v.source, out, length, mix, 0, nullptr, 0);
        frames += length;
        state.PauseTiming();
        ReelErase(1);
        state.ResumeTiming();
    }
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["cache_hits_%"] =
        TimewarpCacheCounters.lookups
            ? 100.0 * double(TimewarpCacheCounters.hits) / double(TimewarpCacheCounters.lookups)
            : 0;
    state.counters["width"] = FrameWidth;
    state.counters["height"] = FrameHeight;
}

// The frames of a clip, a frame's bytes each, one after another into the file path names.
void DumpClip(const ClipRecord* clip, const char* path) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return;
    std::vector<uint8_t> one(FrameBufferSize);
    for (int i = 0; i < clip->Frames; ++i) {
        ReadFrame(clip->table[i].No, one.data());
        std::fwrite(one.data(), 1, FrameByteSize, f);
    }
    std::fclose(f);
}

// For the peer's check (bench/timewarp-vs-ffmpeg.sh): ZINTH_BENCH_SRC names a file for the
// source clip's frames, ZINTH_BENCH_OUT one for those of one more render, untimed.
void DumpForCheck(int length, float mix) {
    const char* src = std::getenv("ZINTH_BENCH_SRC");
    const char* out = std::getenv("ZINTH_BENCH_OUT");
    if (src) DumpClip(Vol().source, src);
    if (!out) return;
    ClipRecord* made = ReelAllocateClip(1, length, -1);
    TimewarpDoProcess(Vol().source, made, length, mix, 0, nullptr, 0);
    DumpClip(made, out);
    ReelErase(1);
}

void BM_TimewarpMix2SameSpeed(benchmark::State& state) {
    Render(state, kSource, 2.0f);
    DumpForCheck(kSource, 2.0f);
}
void BM_TimewarpMix2HalfSpeed(benchmark::State& state) {
    Render(state, 2 * kSource, 2.0f);
}
void BM_TimewarpShared(benchmark::State& state) {
    Render(state, kSource, 0.0f);
}

// The graphics come up at the first run (after the software runs above, which they would turn
// into board runs).
void BM_TimewarpMix2SameSpeedBoard(benchmark::State& state) {
    static bool up = false;
    if (!up && std::getenv("DISPLAY")) {
        Vol();
        XGraphicsOpenDisplay();
        ClrSetDepth(8, 0);
        GraphicsInit();
        const Rect screen{0, 0, GraphicsMaxX, GraphicsMaxY};
        up = TileInitScreen(&screen, FrameWidth, FrameHeight, 0) == 1;
    }
    if (!up || !GraphicsAcbuf) {
        state.SkipWithError("no display with an accumulation buffer");
        return;
    }
    Render(state, kSource, 2.0f);
}

BENCHMARK(BM_TimewarpMix2SameSpeed)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_TimewarpMix2HalfSpeed)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_TimewarpShared)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_TimewarpMix2SameSpeedBoard)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

} // namespace
BENCHMARK_MAIN();
