// Channel-editor redraw with 100 channels of 1,000 keys: the spline view over the whole range
// and zoomed to 100 frames, the track view, the whole editor and a press's pick; the peer is the
// bare GL cost of drawing the same curve vertices from a precomputed array, the floor any spline
// view pays.
#include <benchmark/benchmark.h>

#include "chanedit/canvas.h"
#include "chanedit/chdisplay.h"
#include "chanedit/editor.h"
#include "chanedit/interact.h"
#include "channel/channel.h"
#include "display/graphics.h"
#include "display/xgraphics.h"
#include "frame/colordepth.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kChannels = 100;
constexpr int kKeys = 1000;

struct Scene {
    Channel* root = nullptr;
    ChCanvasRecord* canvas = nullptr;
};

Scene& Setup() {
    static Scene scene;
    if (scene.root) return scene;
    if (!getenv("DISPLAY")) {
        std::fprintf(stderr, "chanedit_bench: no X server (run under xvfb-run)\n");
        std::exit(1);
    }
    XGraphicsOpenDisplay();
    ClrSetDepth(8, 0);
    GraphicsInit();
    GraphicsScreen();
    scene.root = ChAllocate("root");
    for (int c = 0; c < kChannels; ++c) {
        Channel* leaf = ChAllocate(("channel" + std::to_string(c)).c_str());
        ChSetFather(leaf, scene.root);
        for (int k = 0; k < kKeys; ++k) {
            ChSetValue(leaf, static_cast<float>((k * 37 + c * 11) % 100));
            ChKey(leaf, static_cast<float>(k * 3), 1);
        }
        ChUpdateSlopes(leaf);
    }
    scene.canvas = CcAllocate();
    CcSetViewport(scene.canvas, 0, 1199, 0, 599);
    return scene;
}

void Draw(benchmark::State& state, float right, bool track) {
    Scene& s = Setup();
    CcSetOrtho(s.canvas, 0, right, track ? -kChannels * 20.0f : -10, track ? 10 : 110);
    CcViewport(s.canvas);
    for (auto _ : state) {
        CcDraw(s.canvas, nullptr);
        if (track)
            ChTrackDraw(s.root, s.canvas, nullptr, 0, 20);
        else
            ChSplineDraw(s.root, s.canvas);
        glFinish();
    }
    glDisable(GL_SCISSOR_TEST);
}

void BM_SplineViewAll(benchmark::State& state) {
    Draw(state, kKeys * 3, false);
}
void BM_SplineViewZoomed(benchmark::State& state) {
    Draw(state, 100, false);
}
void BM_TrackView(benchmark::State& state) {
    Draw(state, kKeys * 3, true);
}

ChannelEditorRecord* Editor() {
    Scene& s = Setup();
    static ChannelEditorRecord* editor = nullptr;
    if (!editor) {
        editor = CeAllocate();
        CeAddChannel(editor, ChCopy(s.root)); // a copy: the editor owns what hangs below it
        CeSetViewport(editor, 0, 1199, 0, 599);
        CeSetOrtho(editor, 0, kKeys * 3, -10, 110);
    }
    return editor;
}

// The whole editor: hierarchy panel, grid, cursor and the spline view of the same channels.
void BM_EditorRedraw(benchmark::State& state) {
    ChannelEditorRecord* editor = Editor();
    for (auto _ : state) {
        CeDraw(editor);
        glFinish();
    }
    glDisable(GL_SCISSOR_TEST);
}

// A press's pick: the same curves drawn under selection names about one pixel in the middle.
void BM_EditorSplinePick(benchmark::State& state) {
    ChannelEditorRecord* editor = Editor();
    for (auto _ : state)
        benchmark::DoNotOptimize(CeSplinePick(editor, 700, 300));
    glDisable(GL_SCISSOR_TEST);
}

// The floor: the curve vertices of the whole-range view, already evaluated, as line strips.
void BM_BareLineStrips(benchmark::State& state) {
    Scene& s = Setup();
    CcSetOrtho(s.canvas, 0, kKeys * 3, -10, 110);
    CcViewport(s.canvas);
    CcOrtho(s.canvas);
    float step, dummy;
    CcScreenToWorldDistance(s.canvas, 4, 0, &step, &dummy);
    std::vector<std::vector<float>> strips;
    int depth = 0;
    for (Channel* c = ChGetChild(s.root); c; c = ChGetNext(s.root, c, &depth)) {
        std::vector<float> v;
        for (float f = 0; f <= kKeys * 3; f += step) {
            v.push_back(f);
            v.push_back(ChGetInterpolatedValue(c, f));
        }
        strips.push_back(std::move(v));
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        for (const auto& v : strips) {
            glVertexPointer(2, GL_FLOAT, 0, v.data());
            glDrawArrays(GL_LINE_STRIP, 0, static_cast<GLsizei>(v.size() / 2));
        }
        glFinish();
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_SCISSOR_TEST);
}

} // namespace

BENCHMARK(BM_SplineViewAll)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SplineViewZoomed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TrackView)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EditorRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EditorSplinePick)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareLineStrips)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
