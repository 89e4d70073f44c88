// The redraw after one pen motion while a primitive is created or dragged: 100 strokes
// (rectangles, circles, ellipses, triangles and polygons) drawn over the canvas copy of a 1080p
// frame and swapped, as the creation loop does on every motion; display type 0 (the quick preview
// the drag uses) and 2 (the full drawing through the reveal). The counter "of 60 Hz" is the
// redraw's share of one 60 Hz frame (16.7 ms): below 1 keeps up with the pen. GL runs on the test
// server's display (its own Xvfb when none is given).
#include <benchmark/benchmark.h>

#include "display/graphics.h"
#include "display/xgraphics.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "ip/ipinit.h"
#include "ip/ipsoftacc.h"
#include "menu/viewing.h"
#include "paint/paintbuf.h"
#include "paint/paintbuftest.h"
#include "paint/paintcanvas.h"
#include "paint/paintgl.h"
#include "paint/paintsurface.h"
#include "strokebench.h"
#include "strokes/accumdrawable.h"
#include "strokes/geomcreate.h"
#include "strokes/strokedraw.h"
#include "strokes/strokeedit.h"
#include "strokes/strokeoutline.h"
#include "testsupport/testsupport.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using strokebench::FH;
using strokebench::FW;
using strokebench::SH;
using strokebench::SW;
constexpr int kStrokes = 100;

struct Scene {
    strokebench::Screen screen;
    PaintBuffer* background = nullptr;
    bool ok = false;

    Scene() {
        if (!screen.Open(8, 6, true)) return;
        PaintRevealPBuf = PaintGetLockedBuffer(PAINT_BUF_FRAME);
        PaintDestinationPBuf = PaintGetLockedBuffer(PAINT_BUF_FRAME);
        background = PaintGetLockedBuffer(PAINT_BUF_FRAME);
        if (!PaintRevealPBuf || !PaintDestinationPBuf || !background) return;
        PaintClearBuffer(&PaintRevealPBuf->Fh, PaintColour{255, 0, 0, 255});
        PaintClearBuffer(&PaintDestinationPBuf->Fh, PaintColour{20, 40, 60, 255});
        PaintClearBuffer(&background->Fh, PaintColour{20, 40, 60, 255});
        const StrokeColour c{200, 180, 40, 255};
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> x(100, FW - 100), y(100, FH - 100), r(10, 80);
        const int kinds[] = {STROKE_RECTANGLE, STROKE_CIRCLE, STROKE_ELLIPSE, STROKE_TRIANGLE,
                             STROKE_POLYGON};
        for (int i = 0; i < kStrokes; i++) {
            const int kind = kinds[i % 5];
            const int n = kind == STROKE_POLYGON     ? 8
                          : kind == STROKE_RECTANGLE ? 2
                          : kind == STROKE_CIRCLE    ? 2
                                                     : 3;
            PaintStroke* s = p_addStroke(&paintStrokes, kind, i % 2, n, c, c, c, nullptr, nullptr);
            auto* p = static_cast<float*>(s->dataPoints);
            const float cx = x(rng), cy = y(rng), radius = r(rng);
            for (int k = 0; k < n; k++) {
                const double a = 2 * M_PI * k / n;
                p[k * s->dataPointsSize] = float(cx + radius * std::cos(a));
                p[k * s->dataPointsSize + 1] = float(cy + radius * std::sin(a));
            }
            p_findOneStrokeCenter(s);
            p_findOneStrokeBBox(s);
        }
        paintGeometryMenu = 1;
        ok = true;
    }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

// range(0): the display type; range(1): 0 for the canvas copy alone (no strokes), the floor
// every redraw pays.
void BM_RedrawPerPenMotion(benchmark::State& state) {
    Scene& scene = TheScene();
    if (!scene.ok) {
        state.SkipWithError("no pbuffer with an accumulation buffer, or no frame buffers");
        return;
    }
    paintGeometryDisplayType = int(state.range(0));
    PaintScreen(0, 0);
    double total = 0;
    const long preparedBefore = StrokeRevealPreparations;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        p_drawCreation(state.range(1) ? paintStrokes : nullptr, scene.background);
        glFinish();
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count();
    }
    const double ms = state.iterations() ? total / double(state.iterations()) : 0;
    state.counters["ms"] = ms;
    state.counters["of 60 Hz"] = ms / (1000.0 / 60.0);
    state.counters["strokes"] = double(state.range(1) ? kStrokes : 0);
    state.counters["reveals"] =
        state.iterations()
            ? double(StrokeRevealPreparations - preparedBefore) / double(state.iterations())
            : 0;
}
BENCHMARK(BM_RedrawPerPenMotion)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({2, 1})
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The floor under the redraw: the canvas copy, then the strokes' outlines (filled ones as fans,
// the others as loops) drawn plainly from one vertex array in one call each, swapped. What the
// stroke redraw costs above this is its own per-stroke work; below it is the GL's.
void BM_PlainVertexArrayFloor(benchmark::State& state) {
    Scene& scene = TheScene();
    if (!scene.ok) {
        state.SkipWithError("no pbuffer with an accumulation buffer, or no frame buffers");
        return;
    }
    PaintScreen(0, 0);
    const Rect* canvas = PaintGetCanvas(TILE_DUMMY, 1);
    if (!canvas) {
        state.SkipWithError("no canvas");
        return;
    }
    // Filled strokes as triangles (their outlines fanned from the first point), the others as
    // line segments: two calls for the whole list.
    std::vector<float> triangles, lines;
    for (PaintStroke* s = paintStrokes; s; s = s->next) {
        float* out = nullptr;
        int n = 0;
        if (s->type == STROKE_RECTANGLE)
            n = p_getRectPoints(s, &out, 1);
        else if (s->type == STROKE_CIRCLE || s->type == STROKE_ELLIPSE)
            n = p_getEllipsePoints(s, &out, 1);
        else
            n = p_getPolygonPoints(s, &out, 1, 0);
        auto at = [&](int k, std::vector<float>& to) {
            to.push_back(out[k * s->dataPointsSize] + float(canvas->x1));
            to.push_back(out[k * s->dataPointsSize + 1] + float(canvas->y1));
        };
        for (int k = 1; n >= 3 && s->drawType == 0 && k + 1 < n; k++)
            at(0, triangles), at(k, triangles), at(k + 1, triangles);
        for (int k = 0; n >= 2 && s->drawType != 0 && k < n; k++)
            at(k, lines), at((k + 1) % n, lines);
        std::free(out);
    }
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        PaintDisplayCanvas(scene.background, GL_BACK, TILE_DUMMY, 1);
        glPushAttrib(GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
        glDisable(GL_BLEND);
        glColor4ub(200, 180, 40, 255);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, triangles.data());
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(triangles.size() / 2));
        glVertexPointer(2, GL_FLOAT, 0, lines.data());
        glDrawArrays(GL_LINES, 0, GLsizei(lines.size() / 2));
        glDisableClientState(GL_VERTEX_ARRAY);
        glPopAttrib();
        swapbuffers();
        glFinish();
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count();
    }
    const double ms = state.iterations() ? total / double(state.iterations()) : 0;
    state.counters["ms"] = ms;
    state.counters["of 60 Hz"] = ms / (1000.0 / 60.0);
    state.counters["vertices"] = double((triangles.size() + lines.size()) / 2);
}
BENCHMARK(BM_PlainVertexArrayFloor)->Iterations(30)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
