// Text outline segments and the glyph cache: layout, slant, spaces, missing glyphs, the box,
// meshes in output units; and every glyph of the reference fonts meshed over exactly the area
// of its cleaned outlines.
#include "fonts/enginetest.h"
#include "fonts/gfcache.h"
#include "fonts/textindirect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using enginetest::EngineState;

#define NEED_MINI()                                                                                \
    if (enginetest::MiniPath().empty()) GTEST_SKIP() << "t1asm (t1utils) is not installed"

struct Segments {
    TextIndirect* r;
    explicit Segments(const char* text, int size = 1000, int tracking = 0, int slant = 0,
                      int triangulate = 0)
        : r(TextIndirectGetSegments(text, size, tracking, slant, triangulate)) {}
    ~Segments() { TextIndirectFreeSegments(r); }
    float MinX(int i) const {
        float m = 1e9f;
        for (GfPath* p = r->segments[i]->paths; p; p = p->next)
            for (GfVertex* v = p->first->next; v; v = v->next)
                m = std::min(m, v->x);
        return m;
    }
};

TEST(TextOutlines, LayoutTable) {
    NEED_MINI();
    EngineState state;
    EXPECT_EQ(TextIndirectGetSegments("A", 10, 0, 0, 0), nullptr); // no current font
    GFont* h = GFontFind(enginetest::MiniPath().c_str(), nullptr, 0);
    ASSERT_NE(h, nullptr);
    GFontSetCur(h);
    {
        Segments s("");
        ASSERT_NE(s.r, nullptr);
        EXPECT_EQ(s.r->count, 0);
        EXPECT_EQ(s.r->xmin, 0);
        EXPECT_EQ(s.r->xmax, 0);
        EXPECT_EQ(s.r->ymin, 0);
        EXPECT_EQ(s.r->ymax, 0);
    }
    {
        const std::string many(150, 'A');
        Segments s(many.c_str());
        EXPECT_EQ(s.r->count, TEXT_INDIRECT_MAX_SEGMENTS);
    }
    {
        // A space without contours: a segment without paths that moves the pen by its width;
        // C has no glyph, so the space stands in for it too. Tracking adds to every advance.
        Segments s("A BC", 1000, 5);
        ASSERT_EQ(s.r->count, 4);
        EXPECT_EQ(s.r->segments[1]->paths, nullptr);
        EXPECT_EQ(s.r->segments[3]->paths, nullptr);
        EXPECT_FLOAT_EQ(s.MinX(0), 20);
        EXPECT_FLOAT_EQ(s.MinX(2), 667 + 5 + 278 + 5 + 40);
        EXPECT_FLOAT_EQ(s.r->xmax, 667 + 5 + 278 + 5 + 440);
        EXPECT_FLOAT_EQ(s.r->ymax, 700);
    }
    {
        // Drawn wholly right of x = 100, the box still starts at the origin.
        Segments s("\xc1"); // Aacute: 100 to 300 units
        ASSERT_EQ(s.r->count, 1);
        EXPECT_FLOAT_EQ(s.MinX(0), 100);
        EXPECT_EQ(s.r->xmin, 0);
        EXPECT_EQ(s.r->ymin, 0);
    }
    for (int slant : {0, 15, -10}) {
        // B: a stem 400 wide and 700 high from x = 40; its top moves by tan(slant) x 700.
        Segments s("B", 1000, 0, slant);
        ASSERT_EQ(s.r->count, 1);
        float top = -1e9f, foot = 1e9f;
        for (GfVertex* v = s.r->segments[0]->paths->first->next; v; v = v->next) {
            if (v->y > 350)
                top = std::min(top == -1e9f ? 1e9f : top, v->x);
            else
                foot = std::min(foot, v->x);
        }
        EXPECT_NEAR(top - foot, std::tan(slant * M_PI / 180) * 700, 0.05) << slant;
    }
    {
        // Meshes come in output units: the B box is 400 x 700 units at size 1000, 40 x 70 at 100.
        Segments big("B", 1000, 0, 0, 1), small("B", 100, 0, 0, 1), none("B", 100, 0, 0, 0);
        EXPECT_EQ(big.r->triangulated, 1);
        ASSERT_NE(big.r->segments[0]->mesh, nullptr);
        EXPECT_NEAR(enginetest::MeshArea(big.r->segments[0]->mesh, big.r->segments[0]->meshRecords),
                    280000, 1);
        EXPECT_NEAR(
            enginetest::MeshArea(small.r->segments[0]->mesh, small.r->segments[0]->meshRecords),
            2800, 0.01);
        EXPECT_EQ(none.r->segments[0]->mesh, nullptr);
        EXPECT_EQ(none.r->segments[0]->meshRecords, 0);
    }
    EXPECT_FLOAT_EQ(TextIndirectSetScreenSize(80), 50);
    EXPECT_FLOAT_EQ(TextIndirectSetScreenSize(50), 80);
    GFontSetCur(nullptr);
    GFontFree(h);
}

TEST(TextOutlines, AByteWithoutGlyphOrSpaceIsDropped) {
    if (!fonttest::HaveTool("t1asm")) GTEST_SKIP() << "t1asm (t1utils) is not installed";
    EngineState state;
    fonttest::MiniFont f;
    f.glyphs = {{".notdef", "0 500 hsbw\nendchar"}, {"A", enginetest::Box(600, 0, 0, 500, 500)}};
    f.encoding = "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n"
                 "dup 65 /A put\nreadonly def";
    const std::string path = fonttest::Assemble("NoSpace", f.Raw());
    ASSERT_FALSE(path.empty());
    GFont* h = GFontFind(path.c_str(), nullptr, 0);
    ASSERT_NE(h, nullptr);
    GFontSetCur(h);
    Segments s("AZA");
    ASSERT_EQ(s.r->count, 2);
    EXPECT_FLOAT_EQ(s.MinX(1), 600);
    GFontSetCur(nullptr);
    GFontFree(h);
}

// The area inside an odd number of outlines, integrated slab by slab between the outlines'
// y values (inside a slab the covered length is linear in y: the midpoint gives it exactly).
double EvenOddArea(const GFontChar& g) {
    std::vector<double> ys;
    for (int i = 0; i < g.outlineCount; ++i)
        for (int k = 0; k < g.outlineSizes[i]; ++k)
            ys.push_back(g.outlinePoints[i][2 * k + 1]);
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    double area = 0;
    std::vector<double> xs;
    for (size_t s = 0; s + 1 < ys.size(); ++s) {
        const double y = (ys[s] + ys[s + 1]) / 2;
        xs.clear();
        for (int i = 0; i < g.outlineCount; ++i) {
            const int n = g.outlineSizes[i];
            const float* p = g.outlinePoints[i];
            for (int k = 0; k < n; ++k) {
                const double x0 = p[2 * k], y0 = p[2 * k + 1];
                const double x1 = p[2 * ((k + 1) % n)], y1 = p[2 * ((k + 1) % n) + 1];
                if ((y0 < y) != (y1 < y)) xs.push_back(x0 + (y - y0) * (x1 - x0) / (y1 - y0));
            }
        }
        std::sort(xs.begin(), xs.end());
        double length = 0;
        for (size_t k = 0; k + 1 < xs.size(); k += 2)
            length += xs[k + 1] - xs[k];
        area += length * (ys[s + 1] - ys[s]);
    }
    return area;
}

TEST(GlyphCache, EveryReferenceGlyphMeshesOverItsCleanedArea) {
    const std::string ref = enginetest::ReferenceDir();
    if (ref.empty()) GTEST_SKIP() << "the URW base fonts are not installed (scripts/fonts)";
    EngineState state;
    GFontSetCurrentCharEncoding(1);
    int fonts = 0, glyphs = 0;
    double worst = 0;
    for (const auto& e : std::filesystem::directory_iterator(ref + "/outline")) {
        if (e.is_symlink()) continue;
        GFont* h = GFontFind(e.path().c_str(), nullptr, 0);
        ASSERT_NE(h, nullptr) << e.path();
        ++fonts;
        for (int i = 0; i < h->font->glyphCount; ++i) {
            GFontChar& g = h->font->glyphs[i];
            if (g.contourCount == 0) continue;
            GfTrigCacheChar(&g);
            ASSERT_EQ(g.cached, 1) << e.path().stem() << " " << g.name;
            ASSERT_NE(g.mesh, nullptr) << e.path().stem() << " " << g.name;
            const double want = EvenOddArea(g);
            const double got = enginetest::MeshArea(g.mesh, g.meshRecords);
            const double rel = std::fabs(got - want) / want;
            worst = std::max(worst, rel);
            EXPECT_LT(rel, 1e-4) << e.path().stem() << " " << g.name << ": " << got << " vs "
                                 << want;
            ++glyphs;
        }
        GFontFree(h);
    }
    EXPECT_EQ(fonts, 35);
    RecordProperty("glyphs", glyphs);
    std::printf("%d glyphs meshed, worst relative area difference %.2e\n", glyphs, worst);
}

} // namespace

#undef NEED_MINI
