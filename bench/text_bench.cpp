// The text generator with the outline font engine in Helvetica (the reference fonts of
// scripts/fonts): typing one character into a 10,000-character layer, as one paragraph and as a
// hundred (the paragraph laid out again, the layer drawn), against the 16.7 ms of one frame of a
// 60 Hz display, with the plain characters gathered into batches of triangles (second argument
// 1, as the program draws) and glyph by glyph (0); and frames per second of rendering a two-line
// title over a 720 x 486 frame at anti-aliasing levels 1 and 4 (1 and 16 passes).
#include "text/textmodule.h"
#include "text/textpage.h"
#include "text/txedit.h"
#include "text/txgen.h"

#include "composite/subpixel.h"
#include "fonts/fontlist.h"
#include "fonts/gfdraw.h"
#include "fonts/gfont.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"

#include "glbench.h"

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string outline, afm;

bool Fonts() {
    const std::string d = ZINTH_TEXT_BENCH_FONTS;
    if (!std::filesystem::exists(d + "/.made")) {
        const std::string c = std::string(ZINTH_TEXT_SCRIPTS) + "/fonts '" + d +
                              "' >/dev/null 2>&1 && touch '" + d + "/.made'";
        if (std::system(c.c_str()) != 0) return false;
    }
    outline = d + "/outline/Helvetica.pfa";
    afm = d + "/afm/Helvetica.afm";
    return std::filesystem::exists(outline);
}

// Plain characters gathered into batches of triangles (as the program does) or drawn glyph by
// glyph.
bool gathered = true;

void Kit() {
    TxFontKitSet([](void* i, int c) { GFontDraw(static_cast<GFont*>(i), c); },
                 [](void* i, int c) { GFontRender(static_cast<GFont*>(i), c); },
                 [](void* i, int c) { GFontDrawOut(static_cast<GFont*>(i), c); },
                 [](void* i, int c) { GFontRenderOut(static_cast<GFont*>(i), c); },
                 [](void* i, float a, float b) { GFontDrawUnder(static_cast<GFont*>(i), a, b); },
                 [](void* i, float a, float b) { GFontDrawUnderOut(static_cast<GFont*>(i), a, b); },
                 [](void* i, int c, int n, float out[4]) {
                     return FontKitChMetrics(static_cast<GFont*>(i), c, n, out);
                 },
                 [](const char*, float size, float slant) -> void* {
                     GFont* h = GFontFind(outline.c_str(), afm.c_str(), 0);
                     return h ? GFontSetSize(h, size, slant) : nullptr;
                 },
                 [](void* i) { GFontFree(static_cast<GFont*>(i)); }, [] { return 1; });
    txKitTriangles = gathered ? TextKitTriangles : nullptr;
}

bool Ready() {
    static bool ok = glbench::MakeContext(800, 600) && Fonts();
    if (ok) {
        Kit();
        ClrSetDepth(8, 720);
        FrameWidth = 720;
        FrameHeight = 486;
        SubPixelInit();
        if (!theGen) TxgMake(0, 720, 0, 486);
    }
    return ok;
}

TxDocRec* Layer(int paragraphs) {
    const float white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1};
    TxgSetDefaultFont("Helvetica", 20, 0, TX_FILL, white, black, black);
    TxgSetDefaultDocWidth(700);
    TxgSetDefaultRightMargin(700);
    TxDocRec* d = TxgNewLayerAt(0, 200);
    const std::string words = "The quick brown fox jumps over the lazy dog. ";
    const int per = 10000 / paragraphs;
    for (int p = 0; p < paragraphs; ++p) {
        for (int i = 0; i < per; ++i)
            TxCharInsert(d, words[size_t(i) % words.size()]);
        if (p + 1 < paragraphs) TxParaInsert(d);
    }
    TxDocPaginateAll(d);
    return d;
}

void Typing(benchmark::State& state) {
    if (!Ready()) {
        state.SkipWithError("no GL context or reference fonts");
        return;
    }
    gathered = state.range(1) != 0;
    Kit();
    TxDocRec* d = Layer(int(state.range(0)));
    // The caret in the middle of the layer.
    TxTokRec* t = d->firstTok;
    for (int i = 0; i < 5000; ++i)
        t = t->next;
    TxdCurSet(d, t);
    std::vector<double> ms, edit, draw;
    auto redraw = [&] {
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-360, 360, -243, 243, -100, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        TxDocDraw(d, 1, 0, 38);
        glFinish();
    };
    // Untimed draws first: the glyphs' meshes are made on their first drawing.
    for (int i = 0; i < 3; ++i)
        redraw();
    for (auto _ : state) {
        const double e = glbench::Seconds([&] { TxdCharInsert(d, 'x'); });
        const double g = glbench::Seconds(redraw);
        edit.push_back(1e3 * e);
        draw.push_back(1e3 * g);
        ms.push_back(1e3 * (e + g));
    }
    state.counters["median_ms"] = glbench::Median(ms);
    state.counters["insert_layout_ms"] = glbench::Median(edit);
    state.counters["draw_ms"] = glbench::Median(draw);
    state.counters["frames_of_60Hz"] = glbench::Median(ms) / (1000.0 / 60);
    TxgDocDelete(d);
}
BENCHMARK(Typing)->Args({1, 0})->Args({1, 1})->Args({100, 1})->Args({100, 0})->Iterations(30)->Unit(
    benchmark::kMillisecond);

void Render(benchmark::State& state) {
    if (!Ready()) {
        state.SkipWithError("no GL context or reference fonts");
        return;
    }
    const float white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1};
    TxgSetDefaultFont("Helvetica", 60, 0, TX_FILL | TX_OUTLINE, white, black, black);
    TxDocRec* d = TxgNewLayerAt(-200, 100);
    for (const char* c = "Titles over a clip"; *c; ++c)
        TxCharInsert(d, *c);
    TxParaInsert(d);
    for (const char* c = "rendered frame by frame"; *c; ++c)
        TxCharInsert(d, *c);
    TxDocPaginateAll(d);
    std::vector<uint8_t> front(size_t(720) * 486 * 3, 90), out(front.size());
    const int level = int(state.range(0));
    std::vector<double> s;
    for (auto _ : state)
        s.push_back(glbench::Seconds(
            [&] { TextRenderFrame(front.data(), out.data(), 720, 486, 8, level, 1); }));
    state.counters["fps"] = 1.0 / glbench::Median(s);
    TxgDocDelete(d);
}
BENCHMARK(Render)->Arg(1)->Arg(4)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
