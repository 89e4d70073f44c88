// Plug-ins against the program's own operator, on a file-backed framestore at 720x576 8-bit:
//   PlugInNegative  100 frames of a clip through the negative plug-in in its runner into a new
//                   clip (frames read into the shared buffers, one call each to start and to
//                   process, the result written from the shared mapping);
//   OperatorNegative  the same 100 frames read, negated by the image operator and written into
//                   a new clip in the program itself;
//   CallCrossing    one call into the runner and its answer (a start call), alone.
// The plug-in's time over the operator's should stay within 1.2; a crossing well under 50 us.
//
// Dec 2026, 8-core EPYC guest shared with other builds (load 17 to 25), the builds before and
// after the results went to a writer thread alternated, ten runs each: plug-in 120 -> 118 ms a
// 100 frames (median), ratio 1.43 -> 1.42, a crossing 20 to 22 us. On a machine that busy the
// writer gains nothing: it ran 0.56 ms a frame, waited 0.37 ms a frame for a processor, and
// about 1 ms a frame in the framestore's writes beside the program's reads.
//
//   bench/plugin-vs-operator.sh
#include <benchmark/benchmark.h>

#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "framestore/framerefs.h"
#include "ip/iponeimg.h"
#include "plugin/sprel.h"
#include "reels/clipstoretest.h"
#include "reels/reels.h"
#include "reels/roles.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kFrames = 100;

ClipStoreForTest* Store = nullptr;
ClipRecord* Source = nullptr;

void Start() {
    if (Store) return;
    Store = new ClipStoreForTest(800);
    Source = ClipStoreForTest::MakeClip(0, kFrames, 1);
    std::snprintf(SprelDirectory, sizeof SprelDirectory, "%s", Store->home.path().c_str());
    SprelInit();
    std::snprintf(SprelPaths[0], sizeof SprelPaths[0], "%s/invert.so", SPREL_SAMPLES);
    SprelMakeLabel(SprelPaths[0], SprelLabels[0]);
    SprelLoad(SprelPaths[0]);
    SprelAskClips();
    SprelSetInputs(&Source, 1);
}

// The program's own way: each frame read, negated by the operator and written into a new clip.
void OperatorRun(std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
    ClipRecord* made = ReelAllocateClip(DestinationReel, 0, DestinationClip);
    for (int i = 0; i < kFrames; i++) {
        ReadFrame(Source->table[i].No, in.data());
        IP_Negative_Buffer(in.data(), out.data(), 3);
        const int frame = allocFreeFrame();
        WriteFrame(frame, out.data());
        ClipAllocateFrames(made, 1);
        ClipFramePtr->No = frame;
    }
}

// The new clip goes again, its frames freed for the next run.
void Clear() {
    ReelErase(2);
    RoleSet(ROLE_DESTINATION, 2, -1, 0);
}

void BM_PlugInNegative(benchmark::State& state) {
    Start();
    for (auto _ : state) {
        state.PauseTiming();
        Clear();
        for (int i = 0; i < SprelMaxClips; i++)
            SprelCurrentFrame[i] = -1;
        state.ResumeTiming();
        try {
            SprelProcessClips();
        } catch (const ErrorJump& j) {
            state.SkipWithError(ERROR_Buffer);
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_OperatorNegative(benchmark::State& state) {
    Start();
    std::vector<uint8_t> in(FrameBufferSize), out(FrameBufferSize);
    for (auto _ : state) {
        state.PauseTiming();
        Clear();
        state.ResumeTiming();
        OperatorRun(in, out);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_CallCrossing(benchmark::State& state) {
    Start();
    SprelMakeCallRecord();
    for (auto _ : state)
        benchmark::DoNotOptimize(SprelCallProcessStart());
}

// The frames of the destination reel's clip, one after another (a frame's bytes each).
std::vector<uint8_t> MadeFrames() {
    std::vector<uint8_t> all, one(FrameBufferSize);
    if (Clip[2].empty()) return all;
    const ClipRecord* made = Clip[2].back();
    for (int i = 0; i < made->Frames; i++) {
        ReadFrame(made->table[i].No, one.data());
        all.insert(all.end(), one.begin(), one.begin() + FrameByteSize);
    }
    return all;
}

// Plug-in and operator runs alternate, so that the machine's load falls on both alike: the
// medians of each and of the ratio per pair.
void BM_Interleaved(benchmark::State& state) {
    Start();
    std::vector<double> plug, op, ratio;
    std::vector<uint8_t> in(FrameBufferSize), out(FrameBufferSize);
    auto now = [] {
        return std::chrono::duration<double, std::milli>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    for (auto _ : state) {
        Clear();
        for (int i = 0; i < SprelMaxClips; i++)
            SprelCurrentFrame[i] = -1;
        double t = now();
        SprelProcessClips();
        const double p = now() - t;
        Clear();
        t = now();
        OperatorRun(in, out);
        const double o = now() - t;
        plug.push_back(p);
        op.push_back(o);
        ratio.push_back(p / o);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["plugin_ms"] = median(plug);
    state.counters["operator_ms"] = median(op);
    state.counters["ratio"] = median(ratio);
    // The check: the operator's clip of the last pair against the plug-in's of one more run,
    // sample by sample (differ_samples -1: a clip missing or of another length).
    const std::vector<uint8_t> ours = MadeFrames();
    Clear();
    for (int i = 0; i < SprelMaxClips; i++)
        SprelCurrentFrame[i] = -1;
    SprelProcessClips();
    const std::vector<uint8_t> plugin = MadeFrames();
    long differ = ours.size() == plugin.size() && !ours.empty() ? 0 : -1;
    int most = 0;
    for (size_t i = 0; differ >= 0 && i < ours.size(); i++)
        if (ours[i] != plugin[i]) {
            differ++;
            most = std::max(most, std::abs(int(ours[i]) - int(plugin[i])));
        }
    state.counters["differ_samples"] = double(differ);
    state.counters["differ_most"] = most;
    state.counters["samples"] = double(ours.size());
}

BENCHMARK(BM_Interleaved)->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlugInNegative)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OperatorNegative)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CallCrossing)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
