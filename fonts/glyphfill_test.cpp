// The filled shape of every glyph of the reference fonts: the cleaned outlines, filled even-odd
// as the meshes fill them, cover what FreeType fills (the nonzero rule) from the same font file,
// including glyphs whose contours overlap or lie one inside another turning the same way.
#include "fonts/enginetest.h"
#include "fonts/glyph.h"
#include "fonts/rastertest.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using enginetest::EngineState;
using rastertest::Raster;

constexpr int PX = 120, W = 240, H = 240, OX = 60, OY = 60;

// The cleaned outlines filled even-odd at the pixel centres of a W x H picture whose origin
// lies at (OX, OY); k converts glyph units to pixels.
Raster EvenOdd(const GFontChar& g, float k) {
    Raster r{W, H, std::vector<unsigned char>(size_t(W) * H)};
    std::vector<double> xs;
    for (int y = 0; y < H; ++y) {
        const double gy = (y + 0.5 - OY) / k;
        xs.clear();
        for (int i = 0; i < g.outlineCount; ++i) {
            const int n = g.outlineSizes[i];
            const float* p = g.outlinePoints[i];
            for (int j = 0; j < n; ++j) {
                const int m = (j + 1) % n;
                const double x0 = p[2 * j], y0 = p[2 * j + 1], x1 = p[2 * m], y1 = p[2 * m + 1];
                if ((y0 <= gy) != (y1 <= gy)) xs.push_back(x0 + (gy - y0) * (x1 - x0) / (y1 - y0));
            }
        }
        std::sort(xs.begin(), xs.end());
        for (size_t s = 0; s + 1 < xs.size(); s += 2)
            for (int x = 0; x < W; ++x) {
                const double gx = (x + 0.5 - OX) / k;
                if (gx >= xs[s] && gx < xs[s + 1]) r.on[size_t(y) * W + x] = 1;
            }
    }
    return r;
}

TEST(GlyphFill, CleanedOutlinesFillWhatFreeTypeFillsOverTheBaseFonts) {
    const std::string ref = enginetest::ReferenceDir();
    if (ref.empty()) GTEST_SKIP() << "the URW base fonts are not installed (scripts/fonts)";
    EngineState state;
    GFontSetCurrentCharEncoding(1);
    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    int fonts = 0, glyphs = 0, bad = 0;
    for (const auto& e : std::filesystem::directory_iterator(ref + "/outline")) {
        if (e.is_symlink()) continue;
        GFont* h = GFontFind(e.path().c_str(), nullptr, 0);
        ASSERT_NE(h, nullptr) << e.path();
        FT_Face face;
        ASSERT_EQ(FT_New_Face(lib, e.path().c_str(), 0, &face), 0);
        ++fonts;
        const float k = h->font->matrix[0] * PX;
        for (int i = 0; i < h->font->glyphCount; ++i) {
            const GFontChar& g = h->font->glyphs[i];
            if (g.contourCount == 0) continue;
            const Raster ft =
                rastertest::FreeTypeGlyph(face, FT_Get_Name_Index(face, g.name), PX, W, H, OX, OY);
            const Raster ours = EvenOdd(g, k);
            // The cache flattens the curves for size 40: at this size its chords may lie up to
            // 1.5 pixels off the curve.
            const long far =
                rastertest::FartherThan(ours, ft, 2) + rastertest::FartherThan(ft, ours, 2);
            // At most the tips of acute corners, which the half cut of FreeType's picture drops.
            if (far > 2) {
                ++bad;
                std::printf("%s %s: %ld pixels apart\n", e.path().stem().c_str(), g.name, far);
                if (const char* dump = std::getenv("ZINTH_FONTS_DUMP")) {
                    std::string ppm =
                        "P6\n" + std::to_string(W) + " " + std::to_string(H) + "\n255\n";
                    for (int y = H - 1; y >= 0; --y)
                        for (int x = 0; x < W; ++x) {
                            ppm += static_cast<char>(ours.at(x, y) ? 255 : 0);
                            ppm += static_cast<char>(ft.at(x, y) ? 255 : 0);
                            ppm += static_cast<char>(0);
                        }
                    std::ofstream(std::string(dump) + "/" + e.path().stem().string() + "-" +
                                  g.name + ".ppm")
                        << ppm;
                }
            }
            ++glyphs;
        }
        FT_Done_Face(face);
        GFontFree(h);
    }
    FT_Done_FreeType(lib);
    EXPECT_EQ(fonts, 35);
    EXPECT_EQ(bad, 0) << "of " << glyphs << " glyphs";
}

} // namespace
