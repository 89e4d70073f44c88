// Playback rates on a file-backed volume of 2048 x 1556 frames in $ZINTH_BENCH_DIR (default: the
// system's temporary directory): frames a second the read-ahead task delivers when the player
// never waits for the display (a 2K clip plays at 24 with room to spare from twice that), the
// latency of a restart from a new frame until its first ring is ready, and the time to load
// 2,000 proxies into memory. The peer reads as the read-ahead does, past the page cache: the
// same frame slots of the volume file in order with direct pread, one frame a call (as fio's
// direct read one frame a call); alternated with the read-ahead 40 frames at a time, the ratio
// is the median of ours over the peer's time (below 1: ours faster).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/mman.h>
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
#include "bench/hugepages.h"
#include "edit/play.h"
#include "edit/readahead.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "framestore/framerefs.h"
#include "framestore/fsdevice.h"
#include "framestore/partitionmanager.h"
#include "framestore/storage.h"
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
        if (std::system(
                (run + fsvol + "init " + volume + " 1400 --preallocate >/dev/null").c_str()) ||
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

// The peer: the clip's frame slots read in the clip's order with direct pread, one slot (its
// whole 4096-byte blocks, as the read-ahead reads it) a call; buffered where the file system
// refuses direct I/O (counter direct 0). The slots are the clip's own, written: the start of
// the volume file, read before, is mostly never written, and a direct read of unwritten
// blocks is the kernel zeroing the buffer, no disk read at all. Its buffer is of small pages
// as malloc gives them, or (huge) in huge pages as the program's frame area is: a direct read
// pins its buffer's pages one by one, so the page size is much of a direct read's own cost.
struct DirectReader {
    int fd = -1;
    bool direct = true;
    size_t slot = 0;
    std::vector<off_t> slots; // byte offsets of the clip's frames in the volume file
    size_t at = 0;            // the next of them
    char* buffer = nullptr;
    std::vector<char*> cycle; // buffers taken in turn instead of the one buffer, when given
    DirectReader(const std::string& path, const std::vector<ClipFrameRecord>& clip,
                 bool huge = false, int buffers = 1) {
        fd = open(path.c_str(), O_RDONLY | O_DIRECT);
        if (fd < 0) {
            direct = false;
            fd = open(path.c_str(), O_RDONLY);
        }
        const libio::KQPartitionTable* pt = getCurrentPartitionManager()->getPartitionTable();
        constexpr off_t kBlock = off_t(libio::FSDeviceFile::kBlockSize);
        slot = size_t(pt->frameblocksize) * size_t(kBlock);
        for (const ClipFrameRecord& f : clip)
            slots.push_back((off_t(pt->framestart) + off_t(f.No) * off_t(pt->frameblocksize)) *
                            kBlock);
        if (huge) {
            constexpr size_t kHuge = size_t(2) << 20;
            const size_t bytes = (slot * size_t(buffers) + kHuge - 1) / kHuge * kHuge;
            buffer = static_cast<char*>(std::aligned_alloc(kHuge, bytes));
            if (buffer) {
                madvise(buffer, bytes, MADV_HUGEPAGE);
                std::memset(buffer, 0, bytes); // faulted in before the runs, as the frame area
            }
            for (int b = 0; buffer && buffers > 1 && b < buffers; ++b)
                cycle.push_back(buffer + size_t(b) * slot);
        } else {
            buffer = static_cast<char*>(std::aligned_alloc(4096, slot));
        }
    }
    ~DirectReader() {
        if (fd >= 0) close(fd);
        std::free(buffer);
    }
    bool Frame() {
        if (at >= slots.size()) at = 0;
        char* into = cycle.empty() ? buffer : cycle[at % cycle.size()];
        return pread(fd, into, slot, slots[at++]) == ssize_t(slot);
    }
};

void BM_DirectRead2K(benchmark::State& state) {
    DirectReader peer(Vol().volume, Vol().table);
    int64_t frames = 0;
    for (auto _ : state) {
        if (!peer.Frame()) state.SkipWithError("pread");
        ++frames;
    }
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["direct"] = peer.direct;
}
BENCHMARK(BM_DirectRead2K)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The read-ahead's first 40 frames of the clip (from its start, the ring's filling counted)
// and the same 40 frame slots read directly, into small pages and into huge ones (one buffer,
// and a huge-page area of as many buffers as the rings hold, taken in turn), back to
// back, so that all see the same load; and read directly into the read-ahead's own ring
// buffers in turn, as it reads them (the one buffer of the other two peers stays in the
// caches and the translation buffers as the frame area's many do not). Ours is timed until the 40th
// frame is in the player's hands, as the peer's until its 40th read returns: the stop that follows
// waits for the read of the frame after them, already under way (the read-ahead reads on while the
// player shows), which is a 41st read the peer does not make; the time with the stop is shown
// beside it.
void BM_ReadAheadAlternatingDirectRead(benchmark::State& state) {
    Vol();
    PlayHires = 1;
    PlayFromMemory = 0;
    InitPlayReadAhead(1);
    DirectReader peer(Vol().volume, Vol().table), hugePeer(Vol().volume, Vol().table, true),
        ringPeer(Vol().volume, Vol().table);
    for (int r = 0; r < FrameList[0]->rings; ++r)
        for (int j = 0; j < FrameList[r]->count; ++j)
            ringPeer.cycle.push_back(static_cast<char*>(FrameList[r]->first) +
                                     size_t(j) * size_t(FrameList[r]->bytes));
    // The like-for-like peer: a huge-page area of its own with as many frame buffers as the
    // read-ahead's rings hold, read into in turn (the one buffer of hugePeer stays in the
    // last-level cache, which buffers a read-ahead must keep apart cannot).
    DirectReader hugeRing(Vol().volume, Vol().table, true, int(ringPeer.cycle.size()));
    // The same reads into the first 1, 2 and 4 of the ring buffers in turn: how the time grows
    // with the memory the reads land in (one 2K frame fits the processor's last-level cache,
    // the 40 the read-ahead fills do not).
    DirectReader few[3] = {{Vol().volume, Vol().table},
                           {Vol().volume, Vol().table},
                           {Vol().volume, Vol().table}};
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < (1 << k) && j < int(ringPeer.cycle.size()); ++j)
            few[k].cycle.push_back(ringPeer.cycle[size_t(j)]);
    std::vector<double> fewMs[3];
    std::vector<double> ours, theirs, ratios, huge, hugeRatios, withStop, rings, ringRatios,
        hugeRings, hugeRingRatios;
    constexpr int kRun = 40;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        PlayFrameNumeric.value = 0;
        StartPlayReadAhead(1);
        // The last frame is not stepped past: a step onto a new ring waits for it to be read,
        // a 41st frame the peer does not read.
        for (int i = 0; i < kRun; ++i) {
            if (!PlayConsumerWait()) state.SkipWithError("read-ahead stopped");
            benchmark::DoNotOptimize(PlayConsumerBuffer());
            if (i + 1 < kRun) PlayConsumerAdvance();
        }
        const double o =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count();
        KillPlayReadAhead();
        withStop.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
        auto read = [&](DirectReader& r) { // the peer's 40 frames, in milliseconds
            const auto start = std::chrono::steady_clock::now();
            r.at = 0;
            for (int i = 0; i < kRun; ++i)
                if (!r.Frame()) state.SkipWithError("pread");
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                             start)
                .count();
        };
        const double p = read(peer), h = read(hugePeer), g = read(ringPeer), hr = read(hugeRing);
        hugeRings.push_back(hr);
        hugeRingRatios.push_back(o / hr);
        for (int k = 0; k < 3; ++k)
            fewMs[k].push_back(read(few[k]));
        rings.push_back(g);
        ringRatios.push_back(o / g);
        ours.push_back(o);
        theirs.push_back(p);
        ratios.push_back(o / p);
        huge.push_back(h);
        hugeRatios.push_back(o / h);
    }
    state.counters["ours_ms"] = Median(ours);
    state.counters["ours_with_stop_ms"] = Median(withStop);
    state.counters["peer_ms"] = Median(theirs);
    state.counters["ratio"] = Median(ratios);
    state.counters["huge_peer_ms"] = Median(huge);
    state.counters["huge_ratio"] = Median(hugeRatios);
    state.counters["huge_ring_peer_ms"] = Median(hugeRings);
    state.counters["huge_ring_ratio"] = Median(hugeRingRatios);
    state.counters["huge_ring_share"] = HugeShare(hugeRing.buffer);
    state.counters["ring_peer_ms"] = Median(rings);
    state.counters["ring_ratio"] = Median(ringRatios);
    for (int k = 0; k < 3; ++k)
        state.counters["ring_first_" + std::to_string(1 << k) + "_ms"] = Median(fewMs[k]);
    state.counters["ring_buffers"] = double(ringPeer.cycle.size());
    state.counters["direct"] = peer.direct;
    // The read-ahead reads into the frame area, which asks for huge pages as the huge peer does.
    state.counters["ours_huge_share"] = HugeShare(FrameA);
    state.counters["peer_huge_share"] = HugeShare(hugePeer.buffer);
    double load[1] = {0};
    getloadavg(load, 1);
    state.counters["load"] = load[0];
}
BENCHMARK(BM_ReadAheadAlternatingDirectRead)
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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
