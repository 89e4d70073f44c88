// Glyph and string drawing under the test run's X server: what reaches the rasteriser (GL's
// feedback mode) for culling, missing glyphs, the encoding offset, spaces and underlines, and
// the pictures read back against FreeType's rendering of the same font files.
#define GL_GLEXT_PROTOTYPES 1
#include "channel/curve.h"
#include "fonts/enginetest.h"
#include "fonts/gfcache.h"
#include "fonts/gfdraw.h"
#include "fonts/gfread.h"
#include "fonts/rastertest.h"
#include "geometry/gltest.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace rastertest;
using enginetest::EngineState;
using geometrytest::FbPrim;
using geometrytest::Feedback;
using geometrytest::GLContext;

#define NEED_GL(ctx)                                                                               \
    if (!(ctx).ok()) GTEST_SKIP() << "no GL context on the test display"
#define NEED_MINI()                                                                                \
    if (enginetest::MiniPath().empty()) GTEST_SKIP() << "t1asm (t1utils) is not installed"

float MinX(const std::vector<FbPrim>& prims) {
    float m = 1e9f;
    for (const auto& p : prims)
        for (const auto& v : p.v)
            m = std::min(m, v.x);
    return m;
}
float MaxX(const std::vector<FbPrim>& prims) {
    float m = -1e9f;
    for (const auto& p : prims)
        for (const auto& v : p.v)
            m = std::max(m, v.x);
    return m;
}

TEST(GlyphDrawing, CulledLeftOfTheViewDrawnAcrossItsEdgeInEveryStyle) {
    NEED_MINI();
    GLContext gl;
    NEED_GL(gl);
    EngineState state;
    GFont* h = GFontFind(enginetest::MiniPath().c_str(), nullptr, 0);
    ASSERT_NE(h, nullptr);
    GFontSetSize(h, 100, 0); // A spans 62 to 62 + 60 pixels... from its origin
    void (*styles[])(const GFont*, int) = {GFontDraw, GFontDrawOut, GFontRender, GFontRenderOut};
    for (int s = 0; s < 4; ++s) {
        for (float x : {-100.f, -30.f}) {
            auto prims = Feedback([&] {
                glLoadIdentity();
                glTranslatef(x, 100, 0);
                styles[s](h, 'A');
            });
            if (x < -50)
                EXPECT_TRUE(prims.empty()) << "style " << s;
            else
                EXPECT_FALSE(prims.empty()) << "style " << s;
        }
    }
    GFontFree(h);
}

TEST(GlyphDrawing, StringsStopAtAMissingGlyphAndUseTheEncodingOffset) {
    NEED_MINI();
    GLContext gl;
    NEED_GL(gl);
    EngineState state;
    GFont* h = GFontFind(enginetest::MiniPath().c_str(), nullptr, 0);
    ASSERT_NE(h, nullptr);
    GFontSetCur(GFontSetSize(h, 100, 0));
    auto draw = [](const char* text) {
        return Feedback([&] {
            glLoadIdentity();
            glTranslatef(10, 150, 0);
            GFontDrawStr(text);
        });
    };
    GFontSetStyle(GF_STYLE_UNDERLINE);
    const auto ab = draw("AB");
    const auto abcd = draw("ABCD"); // no glyph for C: A and B only, and no underline
    EXPECT_EQ(ab.size(), 6u);       // two squares and the underline, two triangles each
    EXPECT_EQ(abcd.size(), 4u);
    EXPECT_NEAR(MaxX(abcd), 10 + 66.7f + 44, 0.01);

    GFontSetStyle(0);
    GFontSetEncodingOffset(128);
    const auto offset = draw("A"); // code 193: Aacute, a box from 100 to 300 units
    GFontSetEncodingOffset(0);
    ASSERT_FALSE(offset.empty());
    EXPECT_NEAR(MinX(offset), 10 + 10, 0.01);
    EXPECT_NEAR(MaxX(offset), 10 + 30, 0.01);

    for (int style : {0, 2, 4, 6}) {
        GFontSetStyle(style);
        const auto space = draw(" ");
        EXPECT_TRUE(space.empty()) << "style " << style; // no contours: nothing in any style
        EXPECT_FALSE(draw("A").empty()) << "style " << style;
    }
    GFontSetStyle(0);
    EXPECT_TRUE(draw(nullptr).empty());
    GFontSetCur(nullptr);
    EXPECT_TRUE(draw("A").empty());
    GFontFree(h);
}

TEST(GlyphDrawing, UnderlineEndingsAndRenderedSpaces) {
    NEED_MINI();
    GLContext gl;
    NEED_GL(gl);
    EngineState state;
    GFont* h = GFontFind(enginetest::MiniPath().c_str(), nullptr, 0);
    ASSERT_NE(h, nullptr);
    GfFont* f = h->font;
    auto under = [&](auto fn, float x0, float x1, int ending) {
        return Feedback([&] {
            glLoadIdentity();
            glTranslatef(10, 200, 0);
            fn(f, x0, x1, ending);
        });
    };
    struct {
        int ending;
        float filledFrom;
        size_t outlinePrims;
    } cases[] = {{0, 0, 2}, {1, 20, 2}, {2, 0, 4}, {3, 20, 2}, {5, 0, 0}};
    for (const auto& c : cases) {
        const auto filled = under(GfDrawUnderline, 0, 100, c.ending);
        ASSERT_FALSE(filled.empty()) << c.ending;
        EXPECT_NEAR(MinX(filled), 10 + c.filledFrom, 0.01) << c.ending;
        EXPECT_NEAR(MaxX(filled), 10 + 100, 0.01) << c.ending;
        EXPECT_EQ(under(GfDrawUnderlineOutline, 0, 100, c.ending).size(), c.outlinePrims)
            << c.ending;
    }
    EXPECT_TRUE(under(GfDrawUnderline, 30, 30, 2).empty());
    EXPECT_TRUE(under(GfDrawUnderlineOutline, 30, 30, 2).empty());
    GFontFree(h);

    // A glyph named "space" with contours: skipped by GfRender, drawn by GfDraw.
    GFont* spacey = GFontFind(enginetest::SpaceyPath().c_str(), nullptr, 0);
    ASSERT_NE(spacey, nullptr);
    GFontSetSize(spacey, 100, 0);
    EXPECT_TRUE(Feedback([&] {
                    glLoadIdentity();
                    glTranslatef(50, 50, 0);
                    GFontRender(spacey, ' ');
                }).empty());
    EXPECT_FALSE(Feedback([&] {
                     glLoadIdentity();
                     glTranslatef(50, 50, 0);
                     GFontDraw(spacey, ' ');
                 }).empty());
    GFontFree(spacey);
}

TEST(GlyphDrawing, AGlyphThatNeverTriangulatesDrawsNothingFilled) {
    GLContext gl;
    NEED_GL(gl);
    EngineState state;
    // Two identical squares: their edges lie on each other, which every attempt refuses.
    GfFont* f = GfFontMake();
    ASSERT_NE(f, nullptr);
    f->glyphs = static_cast<GFontChar*>(std::calloc(1, sizeof(GFontChar)));
    f->glyphCount = 1;
    GFontChar& g = f->glyphs[0];
    g.code = 'A';
    g.width = 500;
    g.box[2] = g.box[3] = 400;
    g.contours = static_cast<CrvRecord**>(std::calloc(2, sizeof(CrvRecord*)));
    for (int i = 0; i < 2; ++i) {
        CrvRecord* c = CrvBeginOpen(BEZLIN, 2);
        const float pts[5][2] = {{0, 0}, {400, 0}, {400, 400}, {0, 400}, {0, 0}};
        for (const auto& p : pts)
            CrvAddPt(c, SEG_LINEAR, p, p, p);
        CrvEnd(c);
        g.contours[g.contourCount++] = c;
    }
    GfFontIndexCodes(f);
    GfCacheChar(f, &g, 40);
    g.cached = 1;
    auto draw = [&](void (*fn)(GfFont*, int)) {
        return Feedback([&] {
            glLoadIdentity();
            glTranslatef(20, 20, 0);
            glScalef(0.1f, 0.1f, 1);
            fn(f, 'A');
        });
    };
    EXPECT_TRUE(draw(GfDraw).empty());
    EXPECT_EQ(g.cached, 0); // not tried again
    EXPECT_EQ(g.mesh, nullptr);
    EXPECT_TRUE(draw(GfRender).empty()); // no cached mesh to fall back on
    EXPECT_FALSE(draw(GfDrawOutline).empty());
    EXPECT_FALSE(draw(GfRenderOutline).empty());
    f->references = 0;
    GfKill(f, nullptr);
}

// The triangles of a feedback, each with its corners in order and rounded to a thousandth of
// a pixel, sorted: what two draws cover, whatever order they draw it in.
std::vector<std::array<long, 6>> Triangles(const std::vector<FbPrim>& prims) {
    std::vector<std::array<long, 6>> out;
    for (const auto& p : prims) {
        if (p.v.size() != 3) continue;
        std::array<std::pair<long, long>, 3> c;
        for (int i = 0; i < 3; ++i)
            c[i] = {std::lround(p.v[i].x * 1000), std::lround(p.v[i].y * 1000)};
        std::sort(c.begin(), c.end());
        out.push_back({c[0].first, c[0].second, c[1].first, c[1].second, c[2].first, c[2].second});
    }
    std::sort(out.begin(), out.end());
    return out;
}

// How many corners of two sorted triangle lists lie more than 2/1000 pixel apart.
int Apart(const std::vector<std::array<long, 6>>& a, const std::vector<std::array<long, 6>>& b) {
    int apart = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        for (int k = 0; k < 6; ++k)
            apart += std::abs(a[i][k] - b[i][k]) > 2;
    return apart;
}

// Helvetica of the reference fonts; with its AFM the glyphs have their own boxes.
GFont* Helvetica(const std::string& ref, bool afm = false) {
    return GFontFind((ref + "/outline/Helvetica.pfa").c_str(),
                     afm ? (ref + "/afm/Helvetica.afm").c_str() : nullptr, 0);
}

TEST(GlyphDrawing, FilledStringsDrawTheTrianglesOfTheMeshStrips) {
    const std::string ref = enginetest::ReferenceDir();
    if (ref.empty()) GTEST_SKIP() << "the URW base fonts are not installed (scripts/fonts)";
    GLContext gl;
    NEED_GL(gl);
    EngineState state;
    GFont* h = Helvetica(ref);
    ASSERT_NE(h, nullptr);
    GFontSetCur(GFontSetSize(h, 60, 0));
    const char* text = "Q&g@%8B";
    const auto drawn = Feedback([&] {
        glLoadIdentity();
        glTranslatef(5, 100, 0);
        GFontDrawStr(text);
    });
    // The strips replayed glyph by glyph through the font's matrix.
    const auto strips = Feedback([&] {
        glLoadIdentity();
        glTranslatef(5, 100, 0);
        glScalef(60, 60, 60);
        for (const char* p = text; *p; ++p) {
            GFontChar* g = GfCharFindByID(h->font, *p);
            glPushMatrix();
            glMultMatrixf(h->font->matrix);
            GfDrawMesh(g->mesh, g->meshRecords);
            glPopMatrix();
            glTranslatef(h->font->matrix[0] * g->width, 0, 0);
        }
    });
    const auto a = Triangles(drawn), b = Triangles(strips);
    EXPECT_GT(b.size(), 100u);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(Apart(a, b), 0);
    // One glyph by its code draws its mesh's triangles too.
    GFontChar* q = GfCharFindByID(h->font, 'Q');
    auto one = [&](bool mesh) {
        return Triangles(Feedback([&] {
            glLoadIdentity();
            glTranslatef(5, 100, 0);
            glScalef(0.1f, 0.1f, 1);
            if (mesh)
                GfDrawMesh(q->mesh, q->meshRecords);
            else
                GfDraw(h->font, 'Q');
        }));
    };
    EXPECT_EQ(one(false), one(true));
    GFontSetCur(nullptr);
    GFontFree(h);
}

// Rendered glyphs keep the triangles of their fresh triangulation: a redraw at the same size
// draws those, and a new size subdivides the curves again and triangulates afresh.
TEST(GlyphDrawing, RenderedGlyphsRedrawTheirTrianglesUntilTheSizeChanges) {
    const std::string ref = enginetest::ReferenceDir();
    if (ref.empty()) GTEST_SKIP() << "the URW base fonts are not installed (scripts/fonts)";
    GLContext gl;
    NEED_GL(gl);
    EngineState state;
    GFont* h = Helvetica(ref);
    ASSERT_NE(h, nullptr);
    GFontSetStyle(4);
    GFontChar* g = GfCharFindByID(h->font, '@');
    ASSERT_NE(g, nullptr);
    auto place = [&](float size) {
        glLoadIdentity();
        glTranslatef(20, 60, 0);
        glScalef(size, size, size);
        glMultMatrixf(h->font->matrix);
    };
    auto drawn = [&](float size) {
        GFontSetCur(GFontSetSize(h, size, 0));
        return Triangles(Feedback([&] {
            glLoadIdentity();
            glTranslatef(20, 60, 0);
            GFontDrawStr("@");
        }));
    };
    // What a fresh triangulation of the contours as they are now draws.
    auto fresh = [&](float size) {
        EXPECT_TRUE(GfTriangulateChar(g, 50));
        return Triangles(Feedback([&] {
            place(size);
            GfDrawMesh(GfMeshBytes(), GfMeshRecords());
        }));
    };
    const auto small = drawn(30);
    ASSERT_NE(g->renderTriangles, nullptr);
    EXPECT_EQ(small, fresh(30));
    const float* kept = g->renderTriangles;
    EXPECT_EQ(drawn(30), small); // from the kept triangles
    EXPECT_EQ(g->renderTriangles, kept);
    // Larger on screen: finer polylines, more triangles, none of the old ones drawn.
    const auto large = drawn(300);
    EXPECT_GT(large.size(), small.size() + 20);
    EXPECT_EQ(large, fresh(300));
    EXPECT_EQ(drawn(300), large);
    // The cached mesh made for the filled style leaves the rendered triangles right.
    GFontSetStyle(0);
    drawn(300);
    GFontSetStyle(4);
    EXPECT_EQ(drawn(300), large);
    GFontSetCur(nullptr);
    GFontFree(h);
}

// A rendered string is drawn at once: each glyph sized on screen where it stands, so the
// triangles are those of every glyph rendered alone under its own matrix, and a glyph wholly
// outside the view is left out.
TEST(GlyphDrawing, RenderedStringsDrawWhatEachGlyphRendersAlone) {
    const std::string ref = enginetest::ReferenceDir();
    if (ref.empty()) GTEST_SKIP() << "the URW base fonts are not installed (scripts/fonts)";
    GLContext gl(800, 256);
    NEED_GL(gl);
    EngineState state;
    GFont* h = Helvetica(ref, true);
    ASSERT_NE(h, nullptr);
    const char* text = "WQ&g@%8B";
    for (float size : {25.f, 90.f}) {
        GFontSetCur(GFontSetSize(h, size, 0));
        GFontSetStyle(4);
        const float x0 = -1.2f * size; // the W lies wholly left of the view
        const auto drawn = Triangles(Feedback([&] {
            glLoadIdentity();
            glTranslatef(x0, 100, 0);
            GFontDrawStr(text);
        }));
        std::vector<FbPrim> alone;
        glLoadIdentity();
        glTranslatef(x0, 100, 0);
        glScalef(size, size, size);
        int culled = 0;
        for (const char* p = text; *p; ++p) {
            GFontChar* g = GfCharFindByID(h->font, *p);
            glPushMatrix();
            glMultMatrixf(h->font->matrix);
            culled += !(GfCharScreenSize(g) > 0);
            const auto one = Feedback([&] { GfCharRender(h->font, g); });
            alone.insert(alone.end(), one.begin(), one.end());
            glPopMatrix();
            glTranslatef(h->font->matrix[0] * g->width, 0, 0);
        }
        EXPECT_EQ(culled, 1) << size;
        const auto a = Triangles(alone);
        EXPECT_GT(a.size(), 100u);
        ASSERT_EQ(drawn.size(), a.size()) << size;
        EXPECT_EQ(Apart(drawn, a), 0) << size;
    }
    GFontSetCur(nullptr);
    GFontFree(h);
}

// The filled and rendered strings draw from a client array of their own: a caller's vertex
// arrays (its pointer, a colour array that is on, a buffer bound for arrays) neither change the
// picture nor come back changed.
TEST(GlyphDrawing, StringsLeaveTheCallersVertexArraysAsTheyWere) {
    const std::string ref = enginetest::ReferenceDir();
    if (ref.empty()) GTEST_SKIP() << "the URW base fonts are not installed (scripts/fonts)";
    GLContext gl(256, 128);
    NEED_GL(gl);
    EngineState state;
    GFont* h = Helvetica(ref);
    ASSERT_NE(h, nullptr);
    GFontSetCur(GFontSetSize(h, 60, 0));
    auto draw = [&](int style) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor3f(1, 1, 1);
        glLoadIdentity();
        glTranslatef(10.3f, 30.6f, 0);
        GFontSetStyle(style);
        GFontDrawStr("Qg@");
        return ReadBack(256, 128);
    };
    const Raster plain[2] = {draw(0), draw(4)};
    // The caller's arrays: a vertex pointer of its own, colours on, and a buffer whose bytes would
    // be read as vertices if the string's pointer were taken as an offset into it.
    const std::vector<float> callerVertices(30, 7.0f), callerColours(40, 0.5f);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 12, callerVertices.data());
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_FLOAT, 0, callerColours.data());
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const std::vector<float> junk(4096, 1e6f);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(junk.size() * sizeof(float)), junk.data(),
                 GL_STATIC_DRAW);
    for (int style : {0, 4}) {
        const Raster r = draw(style);
        EXPECT_EQ(r.on, plain[style / 4].on) << style;
        EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
        EXPECT_TRUE(glIsEnabled(GL_COLOR_ARRAY));
        GLint size = 0, stride = 0, bound = 0, vertexBound = -1;
        GLvoid* pointer = nullptr;
        glGetIntegerv(GL_VERTEX_ARRAY_SIZE, &size);
        glGetIntegerv(GL_VERTEX_ARRAY_STRIDE, &stride);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
        glGetIntegerv(GL_VERTEX_ARRAY_BUFFER_BINDING, &vertexBound);
        glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
        EXPECT_EQ(size, 3);
        EXPECT_EQ(stride, 12);
        EXPECT_EQ(pointer, callerVertices.data());
        EXPECT_EQ(vertexBound, 0);
        EXPECT_EQ(bound, GLint(buffer));
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &buffer);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    GFontSetStyle(0);
    GFontSetCur(nullptr);
    GFontFree(h);
}

TEST(GlyphDrawing, SlantShearsTheGlyph) {
    NEED_MINI();
    GLContext gl;
    NEED_GL(gl);
    EngineState state;
    GFont* h = GFontFind(enginetest::MiniPath().c_str(), nullptr, 0);
    ASSERT_NE(h, nullptr);
    for (float slant : {0.f, 15.f}) {
        GFontSetSize(h, 100, slant);
        const auto prims = Feedback([&] {
            glLoadIdentity();
            glTranslatef(50, 50, 0);
            GFontDraw(h, 'B'); // a box from 40 to 440 units wide and 700 high
        });
        EXPECT_NEAR(MaxX(prims), 50 + 44 + std::tan(slant * M_PI / 180) * 70, 0.05) << slant;
        EXPECT_NEAR(MinX(prims), 54, 0.05) << slant;
    }
    GFontFree(h);
}

constexpr int W = 320, H = 320, OX = 60, OY = 80, PX = 200;

Raster DrawGL(int code, int style) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 1, 1);
    glLoadIdentity();
    glTranslatef(OX, OY, 0);
    GFontSetStyle(style);
    const char text[2] = {static_cast<char>(code), 0};
    GFontDrawStr(text);
    GFontSetStyle(0);
    return ReadBack(W, H);
}

TEST(GlyphRasters, HelveticaAndTimesAgainstFreeType) {
    const std::string ref = enginetest::ReferenceDir();
    if (ref.empty()) GTEST_SKIP() << "the URW base fonts are not installed (scripts/fonts)";
    GLContext gl(W, H);
    NEED_GL(gl);
    EngineState state;
    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    GFontSetCurrentCharEncoding(1); // ISO Latin-1: the accented letters too
    for (const char* name : {"Helvetica", "Times-Roman"}) {
        const std::string path = ref + "/outline/" + name + ".pfa";
        GFont* h = GFontFind(path.c_str(), (ref + "/afm/" + name + ".afm").c_str(), 0);
        ASSERT_NE(h, nullptr);
        GFontSetCur(GFontSetSize(h, PX, 0));
        FT_Face face;
        ASSERT_EQ(FT_New_Face(lib, path.c_str(), 0, &face), 0);
        Overlap filled, rendered;
        int worstFilled = 0, worstRendered = 0, worstOutline = 0, glyphs = 0;
        long outlineFar = 0, outlinePixels = 0;
        for (int i = 0; i < h->font->glyphCount; ++i) {
            const GFontChar& g = h->font->glyphs[i];
            if (g.contourCount == 0) continue;
            const Raster ft =
                FreeTypeGlyph(face, FT_Get_Name_Index(face, g.name), PX, W, H, OX, OY);
            const Raster s0 = DrawGL(g.code, 0);
            const Raster s4 = DrawGL(g.code, 4);
            const Raster s6 = DrawGL(g.code, 6);
            const int d0 = std::max(Farthest(s0, ft, 3), Farthest(ft, s0, 3));
            const int d4 = std::max(Farthest(s4, ft, 3), Farthest(ft, s4, 3));
            // Outlines: within 1 pixel of FreeType's edge but at the tips of acute corners, which
            // the half cut of the anti-aliased picture shortens.
            const Raster edge = Edge(ft);
            const int d6 = Farthest(s6, edge, 3);
            outlineFar += FartherThan(s6, edge, 1);
            outlinePixels += static_cast<long>(std::count(s6.on.begin(), s6.on.end(), 1));
            EXPECT_LE(d0, 2) << name << " " << g.name << " style 0";
            EXPECT_LE(d4, 1) << name << " " << g.name << " style 4";
            EXPECT_LE(d6, 3) << name << " " << g.name << " style 6";
            if (d6 > 1 && std::getenv("ZINTH_FONTS_DUMP")) {
                const Raster e = Edge(ft);
                std::string ppm = "P6\n" + std::to_string(W) + " " + std::to_string(H) + "\n255\n";
                for (int y = H - 1; y >= 0; --y)
                    for (int x = 0; x < W; ++x) {
                        ppm += static_cast<char>(s6.at(x, y) ? 255 : 0);
                        ppm += static_cast<char>(e.at(x, y) ? 255 : 0);
                        ppm += static_cast<char>(0);
                    }
                std::ofstream(std::string(std::getenv("ZINTH_FONTS_DUMP")) + "/" + name + "-" +
                              g.name + ".ppm")
                    << ppm;
            }
            worstFilled = std::max(worstFilled, d0);
            worstRendered = std::max(worstRendered, d4);
            worstOutline = std::max(worstOutline, d6);
            filled.Add(s0, ft);
            rendered.Add(s4, ft);
            ++glyphs;
        }
        EXPECT_GT(glyphs, 180);
        EXPECT_LT(outlineFar, outlinePixels / 2000) << name;
        RecordProperty(std::string(name) + "_overlap_style0", std::to_string(filled.Ratio()));
        RecordProperty(std::string(name) + "_overlap_style4", std::to_string(rendered.Ratio()));
        std::printf("%s: %d glyphs, overlap style 0 %.4f, style 4 %.4f; farthest 0:%d 4:%d 6:%d, "
                    "outline pixels "
                    "past 1: %ld of %ld\n",
                    name, glyphs, filled.Ratio(), rendered.Ratio(), worstFilled, worstRendered,
                    worstOutline, outlineFar, outlinePixels);
        FT_Done_Face(face);
        GFontSetCur(nullptr);
        GFontFree(h);
    }
    FT_Done_FreeType(lib);
}

// Rendered text painted from the kept triangles, placed on the CPU and drawn a string at once,
// against every glyph subdivided, triangulated afresh and replayed as strips under its own
// matrix: the same pixels, at an origin between pixels.
TEST(GlyphRasters, RenderedStringsPaintWhatFreshStripsPaint) {
    const std::string ref = enginetest::ReferenceDir();
    if (ref.empty()) GTEST_SKIP() << "the URW base fonts are not installed (scripts/fonts)";
    constexpr int w = 1024, h = 320, px = 200;
    GLContext gl(w, h);
    NEED_GL(gl);
    EngineState state;
    GFontSetCurrentCharEncoding(1);
    GFont* font = Helvetica(ref, true);
    ASSERT_NE(font, nullptr);
    GFontSetCur(GFontSetSize(font, px, 0));
    GFontSetStyle(4);
    GfFont* f = font->font;
    auto start = [] {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor3f(1, 1, 1);
        glLoadIdentity();
        glTranslatef(100.37f, 80.61f, 0);
    };
    long differ = 0, set = 0;
    for (int i = 0; i < f->glyphCount; i += 4) {
        std::string text;
        for (int k = i; k < std::min(i + 4, f->glyphCount); ++k)
            text += static_cast<char>(f->glyphs[k].code);
        start();
        GFontDrawStr(text.c_str());
        const Raster drawn = ReadBack(w, h);
        start();
        glScalef(px, px, px);
        for (char c : text) {
            GFontChar* g = GfCharFindByID(f, static_cast<unsigned char>(c));
            glPushMatrix();
            glMultMatrixf(f->matrix);
            const float size = GfCharScreenSize(g);
            if (size > 0 && g->contourCount > 0) {
                GfCharSetSize(f, g, size);
                ASSERT_TRUE(GfTriangulateChar(g, 50)) << g->name;
                GfDrawMesh(GfMeshBytes(), GfMeshRecords());
            }
            glPopMatrix();
            glTranslatef(f->matrix[0] * g->width, 0, 0);
        }
        const Raster fresh = ReadBack(w, h);
        for (size_t p = 0; p < drawn.on.size(); ++p) {
            differ += drawn.on[p] != fresh.on[p];
            set += fresh.on[p];
        }
    }
    EXPECT_GT(set, 500000);
    EXPECT_EQ(differ, 0);
    GFontSetCur(nullptr);
    GFontFree(font);
}

TEST(GlyphRasters, CidGlyphAgainstFreeType) {
    const float m[2][2] = {{1000, 0}, {0, 1000}};
    int probe = flCreateFont("IPAGothic", m, 0, nullptr);
    if (!probe) GTEST_SKIP() << "IPA Gothic is not installed (fonts-ipafont-gothic)";
    flDestroyFont(probe);
    GLContext gl(W, H);
    NEED_GL(gl);
    EngineState state;
    GFont* h = GFontFind(fonttest::WriteFile("IPAGothic.cid", "").c_str(), nullptr, 1);
    ASSERT_NE(h, nullptr);
    GFontSetCur(GFontSetSize(h, PX, 0));
    ASSERT_NE(GfCharFindByID(h->font, 0x2422), nullptr);
    // GFontDrawStr reads bytes: the glyph of a two-byte code is drawn through its handle.
    auto draw = [&](int style) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor3f(1, 1, 1);
        glLoadIdentity();
        glTranslatef(OX, OY, 0);
        (style == 0 ? GFontDraw : GFontRender)(h, 0x2422);
        return ReadBack(W, H);
    };
    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face face = nullptr;
    for (const char* file : {"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
                             "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf"})
        if (!face && FT_New_Face(lib, file, 0, &face) != 0) face = nullptr;
    if (!face) GTEST_SKIP() << "the IPA Gothic file is not where Debian puts it";
    const Raster ft = FreeTypeGlyph(face, FT_Get_Char_Index(face, 0x3042), PX, W, H, OX, OY);
    const Raster s0 = draw(0), s4 = draw(4);
    EXPECT_LE(std::max(Farthest(s0, ft, 3), Farthest(ft, s0, 3)), 2);
    EXPECT_LE(std::max(Farthest(s4, ft, 3), Farthest(ft, s4, 3)), 1);
    Overlap o;
    o.Add(s4, ft);
    EXPECT_GT(o.Ratio(), 0.95);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    GFontSetCur(nullptr);
    GFontFree(h);
}

} // namespace
