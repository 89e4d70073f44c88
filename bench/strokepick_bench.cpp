// Picking and dragging strokes: p_pickStroke over 1,000 rectangles with the hit on the first
// stroke, on the last one (every stroke drawn under select mode) and on none; beside it the
// peer, a colour-id pick (every rectangle drawn once in a colour of its number, scissored to
// the pointer's pixel, the pixel read back); and the redraw of one pen movement while a point
// of one of 100 strokes is dragged (the list drawn in the quick display, then finished), against
// the 16.7 ms of one 60 Hz frame. GL runs on the test server's display (its own Xvfb when none
// is given).
#include <benchmark/benchmark.h>

#include "display/graphics.h"
#include "display/xgraphics.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "menu/viewing.h"
#include "paint/paintbuf.h"
#include "paint/paintbuftest.h"
#include "paint/paintgl.h"
#include "paint/painttransform.h"
#include "strokebench.h"
#include "strokes/accumdrawable.h"
#include "strokes/geomedit.h"
#include "strokes/strokedraw.h"
#include "strokes/strokeedit.h"
#include "testsupport/testsupport.h"

#include <memory>
#include <random>
#include <vector>

namespace {

using strokebench::FH;
using strokebench::FW;
using strokebench::SH;
using strokebench::SW;

struct Scene {
    strokebench::Screen screen;
    PaintStroke* list = nullptr;
    std::vector<PaintStroke*> strokes;
    bool ok = false;

    Scene() {
        if (!screen.Open(2, 0, false)) return;
        // 1,000 rectangles of 20 to 60 pixels, none over the corner (8, 8) where the last one
        // alone is put.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> x(100, FW - 100), y(100, FH - 100), side(20, 60);
        const StrokeColour white{255, 255, 255, 255};
        for (int i = 0; i < 1000; i++) {
            PaintStroke* s =
                p_addStroke(&list, STROKE_RECTANGLE, 0, 2, white, white, white, nullptr, nullptr);
            auto* p = static_cast<float*>(s->dataPoints);
            const bool last = i == 999;
            p[0] = last ? 2 : x(rng), p[1] = last ? 2 : y(rng);
            const float d = last ? 12 : side(rng);
            p[2] = p[0] + d, p[3] = p[1] + d;
            p_findOneStrokeBBox(s);
            strokes.push_back(s);
        }
        ok = true;
    }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

float penX, penY;

void PenAt(float imageX, float imageY) {
    p_worldToScreen(TILE_DUMMY, imageX, imageY, &penX, &penY);
    GeomIo.pen = [](float* x, float* y) {
        *x = penX, *y = penY;
        return 1;
    };
}

// range(0): 0 the hit on the first stroke, 1 on the last, 2 on none.
void BM_PickStroke(benchmark::State& state) {
    Scene& scene = TheScene();
    if (!scene.ok) return state.SkipWithError("no pbuffer or no viewer");
    const float* first = p_strokePoint(scene.strokes.front(), 0);
    const int where = int(state.range(0));
    if (where == 0) PenAt(first[0] + 5, first[1] + 5);
    if (where == 1) PenAt(8, 8);
    if (where == 2) PenAt(FW - 20, 20);
    PaintScreen(0, 0);
    PaintStroke* want = where == 0   ? scene.strokes.front()
                        : where == 1 ? scene.strokes.back()
                                     : nullptr;
    for (auto _ : state) {
        PaintStroke* hit = p_pickStroke(scene.list, nullptr, nullptr, 2, 0);
        if (hit != want) return state.SkipWithError("picked the wrong stroke");
        benchmark::DoNotOptimize(hit);
    }
    state.counters["strokes"] = double(scene.strokes.size());
}
BENCHMARK(BM_PickStroke)->Arg(0)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);

// The peer: every rectangle in a colour of its number (the first drawn last, so on top), only
// the pointer's pixel written, that pixel read back.
void BM_ColourIdPickPeer(benchmark::State& state) {
    Scene& scene = TheScene();
    if (!scene.ok) return state.SkipWithError("no pbuffer or no viewer");
    const int where = int(state.range(0));
    const float* first = p_strokePoint(scene.strokes.front(), 0);
    if (where == 0) PenAt(first[0] + 5, first[1] + 5);
    if (where == 1) PenAt(8, 8);
    if (where == 2) PenAt(FW - 20, 20);
    PaintScreen(0, 0);
    const int want = where == 0 ? 1 : where == 1 ? 1000 : 0;
    for (auto _ : state) {
        glPushAttrib(GL_ENABLE_BIT | GL_SCISSOR_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
        glDisable(GL_BLEND), glDisable(GL_DITHER), glDisable(GL_TEXTURE_2D);
        glEnable(GL_SCISSOR_TEST);
        glScissor(int(penX), int(penY), 1, 1);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        for (int i = int(scene.strokes.size()) - 1; i >= 0; i--) {
            const PaintStroke* s = scene.strokes[size_t(i)];
            float x0, y0, x1, y1;
            p_worldToScreen(TILE_DUMMY, p_strokePoint(s, 0)[0], p_strokePoint(s, 0)[1], &x0, &y0);
            p_worldToScreen(TILE_DUMMY, p_strokePoint(s, 1)[0], p_strokePoint(s, 1)[1], &x1, &y1);
            const unsigned id = unsigned(i + 1);
            glColor3ub(GLubyte(id & 255), GLubyte(id >> 8 & 255), GLubyte(id >> 16));
            glRectf(x0, y0, x1, y1);
        }
        GLubyte px[4] = {};
        glReadPixels(int(penX), int(penY), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        glPopAttrib();
        const int id = px[0] | px[1] << 8 | px[2] << 16;
        if (id != want) return state.SkipWithError("the peer picked the wrong stroke");
    }
}
BENCHMARK(BM_ColourIdPickPeer)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// One pen movement of a point drag among 100 strokes: the point moved, the box found, the list
// drawn in the quick display over the whole viewer, finished. A 60 Hz frame is 16.7 ms.
void BM_DragRedraw100(benchmark::State& state) {
    Scene& scene = TheScene();
    if (!scene.ok) return state.SkipWithError("no pbuffer or no viewer");
    PaintStroke* hundred = nullptr;
    for (int i = 0; i < 100; i++)
        p_appendStrokeCopy(&hundred, scene.strokes[size_t(i)], nullptr, 0);
    PaintScreen(0, 0);
    PaintStroke* s = hundred;
    auto* p = static_cast<float*>(s->dataPoints);
    float step = 1;
    for (auto _ : state) {
        p[2] += step, step = -step;
        p_findOneStrokeBBox(s);
        PaintDrawStrokeList(hundred, TILE_DUMMY, 0, nullptr, 0, 1, 1);
        glFinish();
    }
    p_disposeAllStrokes(&hundred, 0);
}
BENCHMARK(BM_DragRedraw100)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
