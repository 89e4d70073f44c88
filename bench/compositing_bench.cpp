// The compositing page's process at PAL on the display: frames per minute at AA 1 and AA 2
// against the layer renderer's final pass alone rendering the same frames (page_share is what
// the page adds: evaluation, input reads, the output clip; the goal is under 0.15), alternated
// round by round so the machine's load falls on both alike; and the input reads per processed
// frame when front, back and matte are locked (0 once the first frame is read).
#include "composite/composite.h"
#include "composite/render.h"
#include "composite/subpixel.h"

#include "reels/clipstoretest.h"

#include "channel/channel.h"
#include "display/graphics.h"
#include "display/tiling.h"
#include "display/xgraphics.h"
#include "edit/effect.h"
#include "frame/colordepth.h"
#include "glbench.h"
#include "menu/menu.h"
#include "reels/roles.h"
#include "tasks/mpfork.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr int kFrames = 5;
ClipStoreForTest* Store = nullptr;

bool SetUp() {
    static bool done = false, ok = false;
    if (done) return ok;
    done = true;
    if (!std::getenv("DISPLAY")) return false;
    Store = new ClipStoreForTest(800);
    MpSetFrameSizeFunction([](int* w, int* h) { *w = IP_FrameWidth, *h = IP_FrameHeight; });
    XGraphicsOpenDisplay();
    ClrSetDepth(8, 0);
    GraphicsInit();
    Rect screen{0, 315, GraphicsMaxX, GraphicsMaxY};
    TileInitScreen(&screen, FrameWidth, FrameHeight, 1);
    SubPixelInit();
    CompositeInit();
    RenderSetInterruptTest([] { return 0; });
    MenuDevice.penRead = [] { return 0; };
    short reel, index;
    ClipRecord* clips[3] = {ClipStoreForTest::MakeClip(0, kFrames, 1),
                            ClipStoreForTest::MakeClip(1, kFrames, 40),
                            ClipStoreForTest::MakeClip(2, kFrames, 80)};
    const int roles[3] = {ROLE_FRONT, ROLE_BACK, ROLE_MATTE};
    for (int i = 0; i < 3; ++i) {
        ReelFindClip(clips[i], &reel, &index);
        RoleSet(roles[i], reel, index, 0);
    }
    RoleSet(ROLE_DESTINATION, 3, -1, 0);
    CompEnter();
    // A front turning and shrinking over the back, with its shadow.
    Comp.objectPathMode = 0;
    for (auto [c, a, b] : {std::tuple{CompCh.rotate, 0.0f, 30.0f},
                           {CompCh.scaleX, 90.0f, 60.0f},
                           {CompCh.shadowTransparency, 40.0f, 40.0f}}) {
        ChSetValue(c, a);
        ChKey(c, 1, 1);
        ChSetValue(c, b);
        ChKey(c, kFrames, 1);
    }
    Comp.shadow = 1;
    CompSetRenderModes();
    ok = true;
    return ok;
}

// The process over every frame; its destination clips are dropped again so the store lasts.
double Process() {
    Comp.frame.value = 1;
    const double s = glbench::Seconds([] { CompProcess(); });
    short reel, index;
    if (DestinationClipPtr && ReelFindClip(DestinationClipPtr, &reel, &index))
        ClipDelete(reel, index);
    return s;
}

// The final pass alone: the same frames with the inputs read and the values in place; the
// renderer prepares its layer from the new inputs itself, as it does in the process.
double FinalAlone(std::vector<uint8_t>& out) {
    double total = 0;
    for (int f = 1; f <= kFrames; ++f) {
        Comp.frame.value = f;
        CompSetFrame(float(f), 1);
        CompUpdateInputs();
        RenderTouchFront(CompositeRender);
        RenderTouchMatte(CompositeRender);
        CompSetRenderValues();
        CompCameraUpdate();
        total += glbench::Seconds([&] { RenderFinal(CompositeRender, out.data(), 3); });
    }
    return total;
}

void ProcessAgainstFinalPass(benchmark::State& state) {
    if (!SetUp()) {
        state.SkipWithError("no display");
        return;
    }
    Comp.aaLevel.value = int(state.range(0));
    std::vector<uint8_t> out(FrameBufferSize);
    std::vector<double> page, alone, share;
    for (auto _ : state)
        for (int round = 0; round < 3; ++round) {
            const double p = Process(), a = FinalAlone(out);
            page.push_back(p), alone.push_back(a), share.push_back(p / a - 1);
        }
    state.counters["page_frames_per_min"] = 60.0 * kFrames / glbench::Median(page);
    state.counters["final_frames_per_min"] = 60.0 * kFrames / glbench::Median(alone);
    state.counters["page_share"] = glbench::Median(share);
}
BENCHMARK(ProcessAgainstFinalPass)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

void ReadsWhenNothingChanges(benchmark::State& state) {
    if (!SetUp()) {
        state.SkipWithError("no display");
        return;
    }
    Comp.aaLevel.value = 1;
    Comp.frame.value = 1;
    Comp.frontMode = 2, Comp.backMode = 2;
    CompFrontModeAction();
    CompBackModeAction();
    long reads = 0;
    for (auto _ : state) {
        const long before = CompInputReads;
        Process();
        reads = CompInputReads - before;
    }
    state.counters["reads_per_frame"] = double(reads) / kFrames;
    Comp.frontMode = Comp.backMode = 1;
    CompFrontModeAction();
    CompBackModeAction();
}
BENCHMARK(ReadsWhenNothingChanges)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
