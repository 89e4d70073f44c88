// The batch graph on a file-backed framestore at the store's frame size:
//   NegativeChain     a chain of 20 Negative nodes under an Output over a 50-frame clip, one
//                     processing run (every node's result goes through its framestore frame);
//   NegativesByHand   the same 20 negatives of the same buffers with one plain framestore write
//                     and read per node and frame, and the output clip written alike: the cost
//                     of the work itself. Goal: NegativeChain within 1.2x of it.
//   OneInputChanges   a graph of 200 nodes (100 generators, a tree of 99 Logic Ops, an Output)
//                     with counting process functions: one generator marked stale per frame and
//                     the Output evaluated. Only the nodes above it run ("processed" per frame);
//                     goal: walk and marking under 1 ms a frame.
//
//   bench/batchgraph_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include "batch/batcheval.h"
#include "batch/batchnode.h"
#include "clip/softclip.h"
#include "frame/colordepth.h"
#include "frames/frameio.h"
#include "frames/memory.h"
#include "framestore/framerefs.h"
#include "ip/iponeimg.h"
#include "reels/clipstoretest.h"
#include "scene/coNode.h"

#include <cstdio>
#include <vector>

namespace {

ClipStoreForTest* Store = nullptr;
ClipRecord* Source = nullptr;
constexpr int Frames = 50, Chain = 20;

void Start() {
    if (Store) return;
    Store = new ClipStoreForTest(1200);
    BatchUserInterrupt = [] { return 0; };
    Source = ClipStoreForTest::MakeClip(0, Frames, 5);
}

CoNode* Input(CoNode* n, int kind) {
    CoNode* in = nullptr;
    BNode* b;
    BatchFindInput(n, kind, &in, &b);
    return in;
}

void BM_NegativeChain(benchmark::State& state) {
    Start();
    CoNode* out = BatchAddNode(BATCH_OUTPUT);
    CoNode* top = out;
    for (int i = 0; i < Chain; i++) {
        CoNode* neg = BatchAddNode(BATCH_NEGATIVE);
        BatchLink(Input(top, BATCH_FRONT_CLIP), neg);
        top = neg;
    }
    BNode* in = BatchRecord(Input(top, BATCH_FRONT_CLIP));
    SoftClipGetID(Source->SoftClip, in->u.clip.clipId);
    std::snprintf(in->u.clip.clipName, BATCH_CLIP_NAME_SIZE, "%s", Source->name);
    in->clipLoaded = 1;
    for (auto _ : state) {
        BatchFrame = 1;
        BatchFrames = Frames;
        BatchProcess();
        state.PauseTiming();
        ReelErase(1);
        state.ResumeTiming();
    }
    state.counters["s_per_frame"] =
        benchmark::Counter(double(state.iterations()) * Frames,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    BatchReleaseWorkFrames();
    BatchGraphClear();
}

void BM_NegativesByHand(benchmark::State& state) {
    Start();
    std::vector<uint8_t> a(FrameBufferSize), b(FrameBufferSize);
    std::vector<int> work(Chain);
    for (int& f : work)
        f = allocFreeFrame();
    for (auto _ : state) {
        ClipRecord* made = ReelAllocateClip(1, 0, -1);
        for (int f = 0; f < Frames; f++) {
            ReadFrame(Source->table[f].No, a.data());
            for (int k = 0; k < Chain; k++) {
                IP_Negative_Buffer(a.data(), b.data(), CLR_FMT_RGB);
                WriteFrame(work[size_t(k)], b.data());
                ReadFrame(work[size_t(k)], a.data());
            }
            const int frame = allocFreeFrame();
            WriteFrame(frame, a.data());
            ClipAllocateFrames(made, 1);
            ClipFramePtr->No = frame;
        }
        state.PauseTiming();
        ReelErase(1);
        state.ResumeTiming();
    }
    state.counters["s_per_frame"] =
        benchmark::Counter(double(state.iterations()) * Frames,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    for (int f : work)
        decFrameRef(f);
}

long processed = 0;
int Counting(BNode*, CoNode*, int, int) {
    processed++;
    return 1;
}

void BM_OneInputChanges(benchmark::State& state) {
    Start();
    std::vector<CoNode*> level;
    for (int i = 0; i < 100; i++)
        level.push_back(BatchAddNode(BATCH_COLOURED));
    const std::vector<CoNode*> leaves = level;
    while (level.size() > 1) {
        std::vector<CoNode*> next;
        for (size_t i = 0; i + 1 < level.size(); i += 2) {
            CoNode* op = BatchAddNode(BATCH_LOGIC_OP);
            BatchLink(Input(op, BATCH_FRONT_CLIP), level[i]);
            BatchLink(Input(op, BATCH_BACK_CLIP), level[i + 1]);
            next.push_back(op);
        }
        if (level.size() % 2) next.push_back(level.back());
        level = next;
    }
    CoNode* out = BatchAddNode(BATCH_OUTPUT);
    BatchLink(Input(out, BATCH_FRONT_CLIP), level[0]);
    CoDatabase* db = BatchDatabase();
    for (int i = 0; i < CoDatabaseGetSize(db); i++)
        if (BatchIsProcessing(CoDatabaseGetNode(db, i)))
            BatchRecord(CoDatabaseGetNode(db, i))->fn.process = Counting;
    BatchProcessOne(out, 1, nullptr); // every node once, with its work frame
    processed = 0;
    size_t k = 0;
    for (auto _ : state) {
        BatchMarkConsumers(leaves[k++ % leaves.size()]);
        if (BatchProcessOne(out, 1, nullptr)) state.SkipWithError("the walk stopped");
    }
    state.counters["processed"] = double(processed) / double(state.iterations());
    BatchReleaseWorkFrames();
    BatchGraphClear();
}

} // namespace

BENCHMARK(BM_NegativeChain)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_NegativesByHand)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_OneInputChanges)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
