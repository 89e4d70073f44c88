// The 3D page's solid text and model import against their peers.
//   Offsetting: the contours of a 100-character string of Times-Roman at size 100, each offset at
//   the 25 distances of a bevel profile rising to 3 % of the text height, against GEOS's mitred
//   buffer of the same contours at the same distances (GEOSBufferWithStyle_r, flat ends, mitre
//   joins, a mitre limit above every bisector). The counters give both times and our ratio.
//   Bevel build: the whole bevelled string's polyhedra against the extruded string's, with both
//   polygon counts.
//   Import: a generated 200,000-face OBJ imported through the page (smoothing, fit, a new axis
//   and list) against the geometry library's reader alone.
//
//   build/bench/actiontext_bench
//
// 15-core machine shared with other builds, Dec 2026: offsetting 117 contours of the string at
// 25 distances (133,800 points) ours 6.1 ms, GEOS 39.0 ms (0.16); bevelled string 17.6 ms and
// 127,974 polygons, extruded 7.9 ms and 15,828 polygons (2.24); the 200,000-face OBJ through
// the page 51 to 132 ms against the reader's 54 to 130 ms (0.89 to 1.13), smoothing on or off:
// the smoothing angle only marks the edge flags out of date (smooth_ms about 1 ms), and the edge
// list and its flags are worked out when the model is first drawn in edges, saved or asked about
// a hard edge. Before that change the page took 1.8 to 2.5 times the reader.
//
// The font comes from the reference fonts scripts/fonts makes ($ZINTH_FONTS, else the tests'
// copy in the temporary directory); without it the text benchmarks are skipped.
#include "composite3d/action.h"
#include "composite3d/actionimport.h"
#include "composite3d/actiontext.h"
#include "composite3d/actiontextgeom.h"
#include "composite3d/pagetest.h"

#include "fonts/gfont.h"
#include "fonts/gfpath.h"
#include "fonts/textindirect.h"
#include "frames/framesinit.h"
#include "geometry/edges.h"
#include "geometry/phedron.h"
#include "geometry/wavefront.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string Hundred() {
    const std::string line = "The quick brown fox jumps over the lazy dog; ";
    std::string s;
    while (s.size() < 100)
        s += line;
    return s.substr(0, 100);
}

bool FontLoaded() {
    static const bool loaded = [] {
        const char* env = std::getenv("ZINTH_FONTS");
        const fs::path dir =
            env ? fs::path(env)
                : fs::temp_directory_path() / ("zinth-reference-fonts-" + std::to_string(getuid()));
        const fs::path font = dir / "outline/Times-Roman.pfa", afm = dir / "afm/Times-Roman.afm";
        if (!fs::exists(font)) return false;
        GFont* f = GFontFind(font.c_str(), fs::exists(afm) ? afm.c_str() : nullptr, 0);
        if (!f) return false;
        GFontSetCur(f);
        return true;
    }();
    return loaded;
}

// The string's contours at size 100, as the bevel builder takes them.
std::vector<std::vector<float>> Contours() {
    std::vector<std::vector<float>> out;
    const float previous = TextIndirectSetScreenSize(100);
    TextIndirect* t = TextIndirectGetSegments(Hundred().c_str(), 100, 0, 0, 0);
    TextIndirectSetScreenSize(previous);
    for (int i = 0; t && i < t->count; ++i)
        for (const GfPath* p = t->segments[i] ? t->segments[i]->paths : nullptr; p; p = p->next) {
            std::vector<float> c;
            for (const GfVertex* v = p->first ? p->first->next : nullptr; v; v = v->next)
                c.push_back(v->x), c.push_back(v->y);
            if (c.size() >= 6) out.push_back(std::move(c));
        }
    if (t) TextIndirectFreeSegments(t);
    return out;
}

// The 25 distances of a profile rising to 3 % of a 70-unit height in the middle.
std::vector<float> Distances() {
    std::vector<float> d;
    for (int j = 0; j < 25; ++j)
        d.push_back(2.1f * std::sin(std::numbers::pi_v<float> * j / 24));
    return d;
}

void BM_OffsetAgainstGeos(benchmark::State& state) {
    if (!FontLoaded()) {
        state.SkipWithError("no reference fonts (scripts/fonts)");
        return;
    }
    const auto contours = Contours();
    const auto distances = Distances();
    GEOSContextHandle_t geos = GEOS_init_r();
    std::vector<GEOSGeometry*> polygons;
    for (const auto& c : contours) {
        const unsigned n = unsigned(c.size() / 2);
        GEOSCoordSequence* s = GEOSCoordSeq_create_r(geos, n + 1, 2);
        for (unsigned i = 0; i <= n; ++i)
            GEOSCoordSeq_setXY_r(geos, s, i, c[2 * (i % n)], c[2 * (i % n) + 1]);
        polygons.push_back(
            GEOSGeom_createPolygon_r(geos, GEOSGeom_createLinearRing_r(geos, s), nullptr, 0));
    }
    std::vector<float> out;
    double ours = 0, peer = 0;
    long points = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (const auto& c : contours) {
            out.resize(c.size() / 2 * 3);
            for (float d : distances)
                ActionGeomOffsetContour(c.data(), int(c.size() / 2), 2, out.data(), d, 0);
            points += long(c.size() / 2) * long(distances.size());
        }
        benchmark::DoNotOptimize(out.data());
        auto t1 = Clock::now();
        for (GEOSGeometry* g : polygons)
            for (float d : distances) {
                GEOSGeometry* b =
                    GEOSBufferWithStyle_r(geos, g, d, 8, GEOSBUF_CAP_FLAT, GEOSBUF_JOIN_MITRE, 1e6);
                if (b) GEOSGeom_destroy_r(geos, b);
            }
        auto t2 = Clock::now();
        ours += std::chrono::duration<double, std::milli>(t1 - t0).count();
        peer += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    for (GEOSGeometry* g : polygons)
        GEOSGeom_destroy_r(geos, g);
    GEOS_finish_r(geos);
    const double n = double(state.iterations());
    state.counters["contours"] = double(contours.size());
    state.counters["ours_ms"] = ours / n;
    state.counters["geos_ms"] = peer / n;
    state.counters["ratio"] = peer > 0 ? ours / peer : 0;
    state.counters["points"] = double(points) / n;
}
BENCHMARK(BM_OffsetAgainstGeos)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

long Polygons(PHedronRecord** list, int count) {
    long n = 0;
    for (int i = 0; i < count; ++i)
        n += list[i]->npolygons;
    return n;
}
void Free(PHedronRecord** list, int count) {
    for (int i = 0; i < count; ++i)
        gePHedronDispose(list[i]);
    std::free(list);
}

void BM_BevelAgainstExtrusion(benchmark::State& state) {
    if (!FontLoaded()) {
        state.SkipWithError("no reference fonts (scripts/fonts)");
        return;
    }
    const std::string text = Hundred();
    double bevel = 0, extrude = 0;
    long bevelPolygons = 0, extrudePolygons = 0;
    for (auto _ : state) {
        float profile[25][2];
        const auto d = Distances();
        for (int j = 0; j < 25; ++j)
            profile[j][0] = 40.0f * j / 24, profile[j][1] = d[j];
        int count = 0;
        auto t0 = Clock::now();
        PHedronRecord** b = ActionGeomBeveledText(text.c_str(), 100, 0, 0, profile, 25, &count);
        auto t1 = Clock::now();
        bevelPolygons = b ? Polygons(b, count) : 0;
        if (b) Free(b, count);
        PHedronRecord** e = ActionGeomExtrudeText(text.c_str(), 100, 0, 0, 40, &count);
        auto t2 = Clock::now();
        extrudePolygons = e ? Polygons(e, count) : 0;
        if (e) Free(e, count);
        bevel += std::chrono::duration<double, std::milli>(t1 - t0).count();
        extrude += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    const double n = double(state.iterations());
    state.counters["bevel_ms"] = bevel / n;
    state.counters["extrude_ms"] = extrude / n;
    state.counters["ratio"] = extrude > 0 ? bevel / extrude : 0;
    state.counters["bevel_polygons"] = double(bevelPolygons);
    state.counters["extrude_polygons"] = double(extrudePolygons);
}
BENCHMARK(BM_BevelAgainstExtrusion)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// A grid of 100,000 quads split into 200,000 triangles.
fs::path Model() {
    static const fs::path path = [] {
        const fs::path p = fs::temp_directory_path() / "zinth-bench-200k.obj";
        if (fs::exists(p)) return p;
        std::ofstream o(p);
        const int n = 317; // 316 x 316 quads, near 100,000
        for (int y = 0; y <= n; ++y)
            for (int x = 0; x <= n; ++x)
                o << "v " << x << ' ' << y << ' ' << std::sin(x * 0.1) * std::cos(y * 0.1) << '\n';
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const int a = y * (n + 1) + x + 1, b = a + 1, c = a + n + 1, d = c + 1;
                o << "f " << a << ' ' << b << ' ' << d << "\nf " << a << ' ' << d << ' ' << c
                  << '\n';
            }
        return p;
    }();
    return path;
}

void BM_ImportAgainstReader(benchmark::State& state) {
    const fs::path model = Model();
    pagetest::SetupHome home;
    pagetest::Page page;
    std::snprintf(ActionImportDirectory, sizeof ActionImportDirectory, "%s",
                  model.parent_path().c_str());
    ActionGeomFormat = 1;
    ActionGeomFormatAction();
    // Argument 1: smoothing on (the page sets the smoothing angle), 0 off.
    ActionPolySmoothMode = int(state.range(0));
    ActionPolyFitMode = 1;
    FrameHeight = 486;
    double ours = 0, reader = 0, smoothing = 0, fitting = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        ActionImportPoly(model.stem().c_str());
        auto t1 = Clock::now();
        FILE* f = std::fopen(model.c_str(), "r");
        int count = 0;
        PHedronRecord** list = gePHedronReadWavefront(f, &count);
        std::fclose(f);
        auto t2 = Clock::now();
        // The page's own steps after the read, on the reader's polyhedra.
        for (int i = 0; i < count; ++i) {
            gePHedronSetSingleMaterial(list[i], 1);
            gePHedronSetSmoothAngle(list[i], ActionPolySmoothMode ? 0.712389f : 0.0f);
        }
        auto t3 = Clock::now();
        gePHedronScaleToMax(list, count, 218.7f);
        auto t4 = Clock::now();
        if (list) Free(list, count);
        ours += std::chrono::duration<double, std::milli>(t1 - t0).count();
        reader += std::chrono::duration<double, std::milli>(t2 - t1).count();
        smoothing += std::chrono::duration<double, std::milli>(t3 - t2).count();
        fitting += std::chrono::duration<double, std::milli>(t4 - t3).count();
    }
    state.counters["smooth_ms"] = smoothing / double(state.iterations());
    state.counters["fit_ms"] = fitting / double(state.iterations());
    const double n = double(state.iterations());
    state.counters["page_ms"] = ours / n;
    state.counters["reader_ms"] = reader / n;
    state.counters["ratio"] = reader > 0 ? ours / reader : 0;
}
BENCHMARK(BM_ImportAgainstReader)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

} // namespace

BENCHMARK_MAIN();
