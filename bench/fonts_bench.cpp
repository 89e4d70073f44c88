// Type 1 fonts. Per font of the 35 URW base fonts that scripts/fonts makes: AdobeType1Open, 223
// AdobeType1NextGlyphs (codes 32 to 254) and AdobeType1Close, against FreeType opening the same
// file (FT_New_Face, the font's Adobe charmap) and loading the same codes unscaled and unhinted
// (FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), then FT_Done_Face. The runs alternate, ours then
// FreeType, font by font, so the load of other programs falls on both alike; each font's
// figure is the median of its pairs. The counters give the sums of those medians over the 35
// fonts, the median and the worst of the per-font ratios, the pool bytes (after the 223
// requests, the pool never shrinks) of the median and the largest font with sixteen times the
// largest (the pool's cap), and the load average. With -v the per-font table goes to stderr.
//
//   build/bench/fonts_bench [-v]
//
// 8-core EPYC shared with other builds (load average 9, Dec 2026): ours 191 ms over the 35
// fonts, FreeType 80 ms (ours over FreeType 2.40; per font, median 2.36, worst 2.81 for
// Z003-MediumItalic, best 1.54 for StandardSymbolsPS); 7,805 glyphs on both sides. Pool bytes per
// font: median 909,520, largest 1,083,152 (Z003-MediumItalic), the cap sixteen times that.
// Before the dictionaries kept a name index (each def of the 855 CharStrings scanned those
// before it), ours over FreeType was 7.1 at load average 37.
#include "fonts/glyph.h"
#include "fonts/t1pool.h"
#include "fonts/type1.h"

#include "bench/referencefonts.h"

#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kRounds = 7;
bool verbose = false;

// The 35 fonts in printable form, made once (scripts/fonts) into the build tree.
std::vector<std::string> Fonts() {
    const std::string dir = ReferenceFontDir();
    std::vector<std::string> v;
    if (dir.empty()) return v;
    for (const auto& e : fs::directory_iterator(dir + "/outline"))
        if (e.is_regular_file() && !e.is_symlink()) v.push_back(e.path().string());
    std::sort(v.begin(), v.end());
    return v;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

template <class F>
double TimeMs(F&& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Ours: open, 223 requests, close; the glyphs made and the pool bytes before the close.
int Ours(const std::string& path, unsigned long* poolBytes) {
    Type1FontHandle* h = AdobeType1Open(path.c_str(), ENCODING_STANDARD);
    if (!h) return -1;
    int made = 0;
    while (h->nextCode < 255) {
        GFontChar* g = AdobeType1NextGlyphs(h);
        if (!g) continue;
        ++made;
        GfCharEmpty(g);
        std::free(g);
    }
    *poolBytes = AdobeType1PoolBytes();
    AdobeType1Close(h);
    return made;
}

// FreeType: the same file opened, its Adobe charmap chosen, the same codes loaded unscaled.
int FreeType(FT_Library lib, const std::string& path) {
    FT_Face face;
    if (FT_New_Face(lib, path.c_str(), 0, &face)) return -1;
    if (FT_Select_Charmap(face, FT_ENCODING_ADOBE_CUSTOM))
        FT_Select_Charmap(face, FT_ENCODING_ADOBE_STANDARD);
    int made = 0;
    for (int code = 32; code < 255; ++code) {
        const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(code));
        if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0) ++made;
    }
    FT_Done_Face(face);
    return made;
}

void OpenGlyphsCloseVsFreeType(benchmark::State& state) {
    const std::vector<std::string> fonts = Fonts();
    if (fonts.size() != 35) {
        state.SkipWithError("the 35 URW base fonts are missing (scripts/fonts, fonts-urw-base35)");
        return;
    }
    FT_Library lib;
    if (FT_Init_FreeType(&lib)) {
        state.SkipWithError("FreeType does not start");
        return;
    }
    for (auto _ : state) {
        std::vector<double> oursMs, ftMs, ratios, pools;
        double worst = 0;
        std::string worstFont;
        int oursGlyphs = 0, ftGlyphs = 0;
        for (const std::string& font : fonts) {
            std::vector<double> a, b, r;
            unsigned long pool = 0;
            int made = 0, ftMade = 0;
            for (int k = 0; k < kRounds; ++k) {
                const double x = TimeMs([&] { made = Ours(font, &pool); });
                const double y = TimeMs([&] { ftMade = FreeType(lib, font); });
                a.push_back(x);
                b.push_back(y);
                r.push_back(x / y);
            }
            oursGlyphs += made;
            ftGlyphs += ftMade;
            oursMs.push_back(Median(a));
            ftMs.push_back(Median(b));
            ratios.push_back(Median(r));
            pools.push_back(double(pool));
            if (ratios.back() > worst) {
                worst = ratios.back();
                worstFont = fs::path(font).filename().string();
            }
            if (verbose)
                std::fprintf(stderr, "%-36s %8.2f ms %8.2f ms %6.2f %9lu pool bytes %d/%d glyphs\n",
                             fs::path(font).filename().c_str(), oursMs.back(), ftMs.back(),
                             ratios.back(), pool, made, ftMade);
        }
        double sumOurs = 0, sumFt = 0;
        for (size_t i = 0; i < fonts.size(); ++i)
            sumOurs += oursMs[i], sumFt += ftMs[i];
        const double poolMax = *std::max_element(pools.begin(), pools.end());
        state.counters["ours_ms"] = sumOurs;
        state.counters["freetype_ms"] = sumFt;
        state.counters["ours_over_freetype"] = sumOurs / sumFt;
        state.counters["median_font_ratio"] = Median(ratios);
        state.counters["worst_font_ratio"] = worst;
        state.counters["ours_glyphs"] = oursGlyphs;
        state.counters["freetype_glyphs"] = ftGlyphs;
        state.counters["pool_median_bytes"] = Median(pools);
        state.counters["pool_max_bytes"] = poolMax;
        state.counters["pool_cap_16x"] = 16 * poolMax;
        state.counters["pool_default_cap"] = double(AllocPool::DefaultCap);
        double load[1] = {0};
        getloadavg(load, 1);
        state.counters["load_average"] = load[0];
        if (verbose) std::fprintf(stderr, "worst ratio: %s\n", worstFont.c_str());
    }
    FT_Done_FreeType(lib);
}
BENCHMARK(OpenGlyphsCloseVsFreeType)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-v") == 0) {
            verbose = true;
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            break;
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
