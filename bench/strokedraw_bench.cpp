// Stroke drawing rates: strokes per second of an antialias-4 (16-pass) polygon through the
// reveal on a 1080p frame, its passes summed in the graphics accumulation buffer of a pbuffer
// and in the software accumulation on 2 processors and on all; and the text layouts built per
// redraw of an unchanged text stroke (0 once the first drawing made it). GL runs on the test
// server's display (its own Xvfb when none is given).
#include <benchmark/benchmark.h>

#include "fonts/enginetest.h" // first: it brings GoogleTest, whose names clash with X macros

#include "display/graphics.h"
#include "display/xgraphics.h"
#include "fonts/gfont.h"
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
#include "strokes/strokedraw.h"
#include "strokes/strokeedit.h"
#include "tasks/mptest.h"
#include "testsupport/testsupport.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace {

using strokebench::FH;
using strokebench::FW;

// The canvas: the pbuffer's own buffers, the viewer on a 1080p frame, the buffer types, the
// software accumulation store and a red reveal.
struct Scene {
    strokebench::Screen screen;
    PaintBuffer* reveal = nullptr;
    PaintStroke* list = nullptr;
    PaintStroke* polygon = nullptr;
    PaintDrawTarget back{GL_BACK, 0, 0, 0, 1};
    PaintRevealSource source{0, nullptr, &PaintRevealPBuf};
    bool ok = false;
    const char* why = "no pbuffer with an accumulation buffer";

    Scene() {
        const bool open = screen.Open(6, 4, true);
        if (!screen.drawable->ok) return;
        reveal = PaintGetLockedBuffer(PAINT_BUF_FRAME);
        why = "no viewer or no frame buffer";
        if (!open || !reveal) return;
        PaintClearBuffer(&reveal->Fh, PaintColour{255, 0, 0, 255});
        PaintRevealPBuf = reveal;
        const StrokeColour white{255, 255, 255, 255};
        // A concave star of 10 points over most of the frame.
        polygon = p_addStroke(&list, STROKE_POLYGON, 0, 10, white, white, white, nullptr, nullptr);
        auto* p = static_cast<float*>(polygon->dataPoints);
        for (int i = 0; i < 10; i++) {
            const double a = i * M_PI / 5, r = i % 2 ? 200 : 500;
            p[2 * i] = float(960 + r * std::cos(a)), p[2 * i + 1] = float(540 + r * std::sin(a));
        }
        p_findOneStrokeBBox(polygon);
        ok = true;
    }

    PaintStrokeStrategy Strategy() const { return RevealStrategy(&source, &back, 16); }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

// range(0): 1 graphics accumulation, 0 software; range(1): processors (0 all).
void BM_PolygonAntialias4(benchmark::State& state) {
    Scene& scene = TheScene();
    if (!scene.ok) {
        state.SkipWithError(scene.why);
        return;
    }
    MpSession pool(int(state.range(1)));
    const int saved = GraphicsAcbuf;
    GraphicsAcbuf = int(state.range(0));
    PaintScreen(0, 0);
    for (auto _ : state) {
        PaintStrokeStrategy st = scene.Strategy();
        float a = 0, b = 0, c = 0, d = 0;
        PaintDrawStroke(scene.polygon, TILE_DUMMY, &st, &a, &b, &c, &d, 0);
        glFinish();
    }
    GraphicsAcbuf = saved;
    state.counters["strokes/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["processors"] = MpProcessors();
}
BENCHMARK(BM_PolygonAntialias4)
    ->Args({1, 2})
    ->Args({0, 2})
    ->Args({1, 0})
    ->Args({0, 0})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Layouts built per redraw of an unchanged text stroke.
void BM_TextRedrawRebuilds(benchmark::State& state) {
    Scene& scene = TheScene();
    if (!scene.ok || enginetest::MiniPath().empty()) {
        state.SkipWithError("no pbuffer or no fixture font (t1asm)");
        return;
    }
    enginetest::EngineState engine;
    GFontSetCur(GFontFind(enginetest::MiniPath().c_str(), nullptr, 0));
    const StrokeColour white{255, 255, 255, 255};
    PaintStroke* text =
        p_addStroke(&scene.list, STROKE_TEXT, 0, 1, white, white, white, nullptr, nullptr);
    static_cast<float*>(text->dataPoints)[0] = 960;
    static_cast<float*>(text->dataPoints)[1] = 540;
    std::strcpy(text->textString, "ABBA");
    p_findOneStrokeBBox(text);
    PaintScreen(0, 0);
    PaintStrokeStrategy st = scene.Strategy();
    st.samples[0] = 1;
    float a = 0, b = 0, c = 0, d = 0;
    PaintDrawStroke(text, TILE_DUMMY, &st, &a, &b, &c, &d, 0); // builds the layout once
    const long before = StrokeTextLayoutBuilds;
    for (auto _ : state) {
        PaintDrawStroke(text, TILE_DUMMY, &st, &a, &b, &c, &d, 0);
        glFinish();
    }
    state.counters["rebuilds/redraw"] =
        double(StrokeTextLayoutBuilds - before) / double(state.iterations());
    p_unlinkStroke(&scene.list, text);
    p_disposeStroke(&text);
}
BENCHMARK(BM_TextRedrawRebuilds)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
