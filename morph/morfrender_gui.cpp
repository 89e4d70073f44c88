// The warp renderer on a screen: output frames of the front layer warped through meshes read
// from files. An identity mesh gives the picture back; a curved mesh gives the picture that
// scipy's bilinear sampling makes of the same decimated grids (morph/tests/warpref.py), whether
// the frame is drawn in one tile or several, and a pen press during the first sample ends the
// frame before its first tile is written. Then the composition of the layers against their
// formulas and the dissolve against ImageMagick's, folds drawn nearer first, an affine mesh
// against OpenCV's warpAffine, the GL's accumulation against the one in memory, fields half a
// frame apart, the largest texture's limit and the texture cache while scrubbing.
#include "morph/meshdecimate.h"
#include "morph/meshdrawtest.h"
#include "morph/morfchannels.h"
#include "morph/morfrender.h"
#include "morph/morfsources.h"
#include "morph/morftest.h"
#include "morph/morfview.h"

#include "chanedit/screentest.h"
#include "channel/channel.h"
#include "composite/subpixel.h"
#include "display/glformats.h"
#include "display/graphics.h"
#include "frame/colordepth.h"
#include "ip/ipinterlace.h"
#include "reels/reels.h"
#include "testsupport/screencapture.h"
#include "testsupport/testsupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int W = 96, H = 72;

class WarpScreen : public MorfTest {
protected:
    void SetUp() override {
        chanedittest::ClearScreen();
        SubPixelInit(); // the jitter tables, as the page's start-up fills them
        MorfTest::SetUp();
        FrameWidth = W;
        FrameHeight = H;
        MorfCurrent = r;
        r->ClipSelect = 0;
        r->FrontLayerMode = MorfLayerWarped;
        r->Samples = 1;
        r->KernelWidth = 0;
        r->TextureRender = 1;
        MorfForgetTextures();
        MorfForgetSources();
        std::string out;
        if (testsupport::RunProgram({"/usr/bin/python3", "-c", "import numpy, scipy"}, &out))
            GTEST_SKIP() << "python3 with numpy and scipy is not installed";
        ASSERT_EQ(Python("write"), "");
        std::ifstream in(dir / "front.rgb", std::ios::binary);
        front.resize(size_t(W) * H * 3);
        in.read(reinterpret_cast<char*>(front.data()), std::streamsize(front.size()));
        ASSERT_TRUE(in);
    }
    void TearDown() override {
        MorfOutputInterrupted = nullptr;
        GraphicsAcbuf = savedAcbuf;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        MorfTest::TearDown();
    }
    std::string Python(const char* mode, const char* mesh = "curved") {
        std::string out;
        const int rc = testsupport::RunProgram(
            {"/usr/bin/python3", (testsupport::SourceDir() / "morph/tests/warpref.py"), mode,
             dir.path(), std::to_string(W), std::to_string(H), mesh},
            &out);
        return rc == 0 ? (std::string(mode) == "write" ? "" : out) : "failed: " + out;
    }
    // One mesh of the record from a file.
    void UseMesh(int index, const std::string& name) {
        MeshFreeMesh(&r->Meshes[index]);
        r->Meshes[index] = ReadTestMesh(dir / (name + ".mesh"));
        ASSERT_NE(r->Meshes[index], nullptr);
        MeshDecimateAllPatches(r->Meshes[index]);
    }
    // The front source and destination meshes from the files.
    void UseMeshes(const char* source, const char* destination) {
        UseMesh(MorfFrontSrc, source);
        UseMesh(MorfFrontDst, destination);
    }
    std::vector<uint8_t> ReadPicture(const char* name) {
        std::vector<uint8_t> p(size_t(W) * H * 3);
        std::ifstream in(dir / name, std::ios::binary);
        in.read(reinterpret_cast<char*>(p.data()), std::streamsize(p.size()));
        EXPECT_TRUE(in) << name;
        return p;
    }
    // The destination grid's cells with their source points, as the renderer drew them.
    void DumpGrids() {
        std::ofstream out(dir / "grids.txt");
        MeshRecord* d = r->Meshes[MorfFrontDst];
        MeshRecord* s = r->Meshes[MorfFrontSrc];
        const int S = d->PatchStepS, T = d->PatchStepT;
        for (MeshElement* e = d->patches.first; e; e = e->next) {
            auto* p = static_cast<MeshPatchRecord*>(e);
            auto* q = static_cast<MeshPatchRecord*>(MeshGetLockedGeneric(d, s, p));
            ASSERT_TRUE(q && p->grid && q->grid);
            for (int j = 0; j + 1 < T; ++j)
                for (int i = 0; i + 1 < S; ++i) {
                    out << "cell";
                    for (const MeshPatchRecord* g : {p, q})
                        for (auto [c, row] :
                             {std::pair{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}}) {
                            const float* v = g->grid + (size_t(row) * size_t(S) + size_t(c)) * 3;
                            out << ' ' << v[0] << ' ' << v[1];
                        }
                    out << '\n';
                }
        }
    }
    std::vector<uint8_t> Render(int tile) {
        std::vector<uint8_t> out(size_t(W) * H * 3, 7);
        EXPECT_EQ(
            MorfRenderFrame(r, 0, front.data(), nullptr, nullptr, out.data(), W, H, 8, tile, tile),
            1);
        return out;
    }
    void Save(const std::vector<uint8_t>& picture) {
        std::ofstream(dir / "out.rgb", std::ios::binary)
            .write(reinterpret_cast<const char*>(picture.data()), std::streamsize(picture.size()));
    }
    testsupport::TempDir dir;
    std::vector<uint8_t> front;
    int savedAcbuf = GraphicsAcbuf;
};

// The raster position at window pixel (x, y), whatever the matrices.
void glWindowPosShim(int x, int y) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glOrtho(viewport[0], viewport[0] + viewport[2], viewport[1], viewport[1] + viewport[3], -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glRasterPos2f(float(x) + 0.25f, float(y) + 0.25f);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

// The largest difference of two pictures, and the share of samples within one level.
std::pair<int, double> Compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int worst = 0;
    size_t within = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const int d = std::abs(int(a[i]) - int(b[i]));
        worst = std::max(worst, d);
        within += d <= 1;
    }
    return {worst, a.empty() ? 0.0 : double(within) / double(a.size())};
}

TEST_F(WarpScreen, AnIdentityMeshGivesThePictureBack) {
    UseMeshes("identity", "identity");
    for (int tile : {W, 40}) {
        const std::vector<uint8_t> out = Render(tile);
        int worst = 0;
        for (size_t i = 0; i < out.size(); ++i)
            worst = std::max(worst, std::abs(int(out[i]) - int(front[i])));
        EXPECT_LE(worst, 1) << "tiles of " << tile;
    }
}

TEST_F(WarpScreen, ACurvedMeshWarpsAsBilinearSamplingOfItsGrids) {
    UseMeshes("identity", "curved");
    DumpGrids();
    // Textured in one tile and in several (measured: every pixel within one level); patch-
    // rendered, whose fans take the nearest pixel's colour at their corners, looser (measured:
    // 51 % within one level, none off by more than 17).
    struct Case {
        int textured, tile;
        double within;
        int worst;
    };
    for (const Case& c : {Case{1, W, 0.99, 2}, Case{1, 40, 0.99, 2}, Case{0, 40, 0.45, 20}}) {
        r->TextureRender = c.textured;
        Save(Render(c.tile));
        std::istringstream report(Python("check"));
        std::string word;
        int inside = 0, worst = 255;
        double within = 0;
        report >> word >> inside >> word >> within >> word >> worst;
        ASSERT_EQ(word, "worst") << report.str();
        const std::string name = (c.textured ? "textured" : "patches") + std::to_string(c.tile);
        RecordProperty(name, report.str());
        if (std::getenv("ZINTH_MEASURE")) std::printf("%s: %s", name.c_str(), report.str().c_str());
        EXPECT_GT(inside, W * H / 2);
        EXPECT_GE(within, c.within) << name;
        EXPECT_LE(worst, c.worst) << name;
    }
}

// GL is left as the page's other drawing expects it: blending, depth test and texturing off,
// the colour mask on red, green and blue only.
void ExpectGLLeftPlain() {
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[0] && mask[1] && mask[2] && !mask[3]);
}

TEST_F(WarpScreen, JitteredSamplesAverageOnlyWhenTheKernelHasAWidth) {
    UseMeshes("identity", "identity");
    // A sharp vertical edge: left half dark, right half light.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < 3; ++c)
                front[(size_t(y) * W + size_t(x)) * 3 + size_t(c)] = x < W / 2 ? 20 : 230;
    const std::vector<uint8_t> one = Render(40);
    ExpectGLLeftPlain();
    r->Samples = 15;
    r->KernelWidth = 0;
    const std::vector<uint8_t> still = Render(40);
    int worst = 0;
    for (size_t i = 0; i < one.size(); ++i)
        worst = std::max(worst, std::abs(int(one[i]) - int(still[i])));
    EXPECT_LE(worst, 1) << "fifteen samples without jitter";
    r->KernelWidth = 1;
    const std::vector<uint8_t> soft = Render(40);
    ExpectGLLeftPlain();
    int between = 0;
    for (uint8_t v : soft)
        between += v > 25 && v < 225;
    EXPECT_GT(between, 0) << "the jittered edge gains intermediate levels";
    int before = 0;
    for (uint8_t v : one)
        before += v > 25 && v < 225;
    EXPECT_EQ(before, 0);
}

TEST_F(WarpScreen, TwelveBitFramesKeepTheirLevels) {
    UseMeshes("identity", "identity");
    const int saved = _ClrBitPerChnl;
    _ClrBitPerChnl = 12;
    // A ramp over all 4096 levels along the rows.
    std::vector<uint16_t> ramp(size_t(W) * H * 3), out(ramp.size());
    for (size_t p = 0; p < size_t(W) * H; ++p)
        for (int c = 0; c < 3; ++c)
            ramp[p * 3 + size_t(c)] = uint16_t((p * 4095 / (size_t(W) * H - 1)) << 4);
    EXPECT_EQ(MorfRenderFrame(r, 0, ramp.data(), nullptr, nullptr, out.data(), W, H, 12, 40, 40),
              1);
    _ClrBitPerChnl = saved;
    std::set<int> levels;
    int worst = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        levels.insert(out[i] >> 4);
        worst = std::max(worst, std::abs(int(out[i] >> 4) - int(ramp[i] >> 4)));
    }
    EXPECT_GT(levels.size(), 256u);
    EXPECT_LE(worst, 16) << "within one 8-bit level";
    ExpectGLLeftPlain();
}

TEST_F(WarpScreen, APenPressDuringTheFirstSampleLeavesTheOutputUntouched) {
    UseMeshes("identity", "curved");
    r->Samples = 4;
    MorfOutputInterrupted = [] { return 1; };
    std::vector<uint8_t> out(size_t(W) * H * 3, 7);
    EXPECT_EQ(MorfRenderFrame(r, 0, front.data(), nullptr, nullptr, out.data(), W, H, 8, 40, 40),
              0);
    EXPECT_EQ(std::count(out.begin(), out.end(), 7), std::ptrdiff_t(out.size()));
}

// The interactive pass as the viewer shows it: the curved warp of the picture over a flat back,
// the dissolve at 40, drawn at twice its size into the window, against a golden picture of the
// drawn rectangle (morph/testdata/warp_view.png, written with ZINTH_WRITE_GOLDEN=1 and looked
// at).
TEST_F(WarpScreen, TheInteractivePassDrawsTheWarpedViewAsItsGolden) {
    UseMeshes("identity", "curved");
    const std::vector<uint8_t> back = ReadPicture("back.rgb");
    r->ClipSelect = 1;
    r->BackLayerMode = MorfLayerFlat;
    std::vector<uint8_t> flat(front.size());
    MorfComposeFlat(r, 0.4f, front.data(), back.data(), nullptr, flat.data(), W * H, 8);
    const int x0 = 20, y0 = 10, scale = 2;
    GraphicsScreen();
    glColorMask(1, 1, 1, 0);
    glPixelZoom(float(scale), float(scale));
    glWindowPosShim(x0, y0);
    glDrawPixels(W, H, GL_RGB, GL_UNSIGNED_BYTE, flat.data());
    glPixelZoom(1, 1);
    // Image points at pixel centres to the window, as the page's result view places them.
    const float view[16] = {
        float(scale),      0, 0, 0, 0, float(scale), 0, 0, 0, 0, 1, 0, x0 + 0.5f * scale,
        y0 + 0.5f * scale, 0, 1};
    MorfInteractivePass(r, 0.4f, front.data(), back.data(), nullptr, W, H, 8, view);
    ExpectGLLeftPlain();
    auto picture = std::make_shared<testsupport::Picture>();
    picture->width = W * scale;
    picture->height = H * scale;
    std::vector<uint8_t> rows(size_t(picture->width) * size_t(picture->height) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x0, y0, picture->width, picture->height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    const size_t row = size_t(picture->width) * 3;
    for (int y = picture->height - 1; y >= 0; --y)
        picture->rgb.insert(picture->rgb.end(), rows.begin() + long(size_t(y) * row),
                            rows.begin() + long(size_t(y + 1) * row));
    EXPECT_TRUE(testsupport::MatchesGolden(
        testsupport::Shot(picture), testsupport::SourceDir() / "morph/testdata/warp_view.png", 2,
        0.001));
}

// Quad strips go through the GL sink of mesh drawing as the textured warp sends them, and as a
// strip given texture coordinates only after its first vertex (the current one given to the GL
// directly) and one whose colour changes inside it, with colours changed between them and a
// line drawn over them: the window holds exactly what the same strips sent
// vertex by vertex draw. The texture coordinates are not an affine map of the positions, so a
// quad split on the other diagonal, a stale coordinate or a strip drawn after the line shows.
TEST_F(WarpScreen, QuadStripsHeldByTheMeshSinkDrawAsSentVertexByVertex) {
    std::vector<uint8_t> texels(16 * 16 * 3);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = uint8_t((i * 37 + (i / 48) * 91) % 256);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 16, 16, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // One vertex of a strip: position, texture coordinate.
    struct Point {
        float x, y, s, t;
    };
    auto column = [](int i, float y0, float y1) {
        const float x = 4.0f + 14.0f * float(i), bow = float(i % 2) * 5.0f;
        const float s = float(i * i) / 25.0f;
        return std::vector<Point>{{x + bow, y0, s, 0.1f}, {x - bow, y1, s * s, 0.9f}};
    };
    const float pale[4] = {1, 0.8f, 0.6f, 1}, green[4] = {0.3f, 1, 0.5f, 1},
                blue[4] = {0.5f, 0.6f, 1, 1};
    // Each step once through the sink (true) and once straight to the GL (false).
    auto draw = [&](bool sink) {
        MeshDrawSink* k = MeshGLDrawSink();
        auto colour = [&](const float* c) { sink ? k->Colour(c) : glColor4fv(c); };
        auto begin = [&](MeshPrimitive p, GLenum mode) { sink ? k->Begin(p) : glBegin(mode); };
        auto end = [&] { sink ? k->End() : glEnd(); };
        auto tex = [&](float s, float t) { sink ? k->TexCoord(s, t) : glTexCoord2f(s, t); };
        auto vertex = [&](float x, float y) { sink ? k->Vertex(x, y, 0) : glVertex3f(x, y, 0); };
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_TEXTURE_2D);
        colour(pale);
        auto textured = [&](float y0, float y1) {
            begin(MeshPrimitive::QuadStrip, GL_QUAD_STRIP);
            for (int i = 0; i < 6; ++i)
                for (const Point& p : column(i, y0, y1)) {
                    tex(p.s, p.t);
                    vertex(p.x, p.y);
                }
            end();
        };
        textured(2, 22);
        colour(blue);                                   // the strip held before keeps its colour
        glTexCoord2f(0.7f, 0.3f);                       // a coordinate the sink was not given
        begin(MeshPrimitive::QuadStrip, GL_QUAD_STRIP); // coordinates from the second vertex
        for (int i = 0; i < 6; ++i)
            for (const Point& p : column(i, 22, 40)) {
                if (i + p.y > 22) tex(p.t, p.s);
                vertex(p.x, p.y);
            }
        end();
        textured(42, 56);
        begin(MeshPrimitive::QuadStrip, GL_QUAD_STRIP); // the colour changed half way
        for (int i = 0; i < 6; ++i) {
            if (i == 3) colour(green);
            for (const Point& p : column(i, 56, 70)) {
                tex(p.s, p.t);
                vertex(p.x, p.y);
            }
        }
        end();
        colour(green);
        begin(MeshPrimitive::QuadStrip, GL_QUAD_STRIP); // held, then drawn under the line
        for (int i = 0; i < 4; ++i)
            for (const Point& p : column(i, 30, 50)) {
                tex(p.t, p.s);
                vertex(p.x + 10, p.y);
            }
        end();
        begin(MeshPrimitive::LineStrip, GL_LINE_STRIP); // in the last strip's coordinate
        vertex(0, 35);
        vertex(95, 45);
        end();
        if (sink) k->Flush(); // as the mesh drawing does after every patch
        glDisable(GL_TEXTURE_2D);
        glFinish();
        std::vector<uint8_t> rgb(size_t(W) * H * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        return rgb;
    };
    GraphicsScreen();
    glViewport(0, 0, W, H);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, W, 0, H, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const std::vector<uint8_t> sent = draw(false), held = draw(true);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &texture);
    EXPECT_GT(std::count_if(sent.begin(), sent.end(), [](uint8_t v) { return v > 0; }),
              long(sent.size() / 3));
    EXPECT_EQ(Compare(held, sent).first, 0);
}

// The layers' composition, folds, reference warps, accumulation, fields and the cache: a suite
// of its own, so that each runs in a few seconds.
class WarpComposeScreen : public WarpScreen {
protected:
    // Identity meshes with the front's destination moved ten pixels right, and a matte dark on
    // the left half of the frame and full on the right.
    std::vector<uint8_t> EdgeMatteUnderAMovedFront() {
        for (int i = 0; i < 4; ++i)
            UseMesh(i, "identity");
        Channel* x = r->Groups[MorfFrontDst].translateX;
        EXPECT_NE(x, nullptr);
        if (x) {
            ChSetValue(x, 10);
            ChKey(x, 1, 1);
        }
        std::vector<uint8_t> matte(front.size());
        for (size_t p = 0; p < size_t(W) * H; ++p)
            std::fill_n(matte.begin() + long(p * 3), 3, uint8_t(p % W < W / 2 ? 0 : 255));
        return matte;
    }
};
// Accumulation, fields and the spline mapping: another suite.
class WarpSamplingScreen : public WarpScreen {};

// 8-bit RGB to words holding the 12-bit level x 16.
std::vector<uint16_t> Twelve(const std::vector<uint8_t>& p) {
    std::vector<uint16_t> out(p.size());
    for (size_t i = 0; i < p.size(); ++i)
        out[i] = uint16_t(int(std::lround(p[i] * 4095.0 / 255.0)) << 4);
    return out;
}

// Every composition of the layers against its formula, with identity meshes so that each pixel
// is the formula of its three pictures: at both depths, textured and patch-rendered, the
// dissolve taken from its channel.
TEST_F(WarpComposeScreen, LayersComposeAsTheirFormulas) {
    for (int i = 0; i < 4; ++i)
        UseMesh(i, "identity");
    const std::vector<uint8_t> back = ReadPicture("back.rgb");
    std::vector<uint8_t> matte(front.size());
    for (size_t p = 0; p < size_t(W) * H; ++p)
        for (size_t c = 0; c < 3; ++c)
            matte[p * 3 + c] = uint8_t((p % W) * 255 / (W - 1));
    using Formula = double (*)(double f, double b, double m, double d);
    const Formula frontOnly = [](double f, double, double, double d) { return (1 - d) * f; };
    const Formula dissolve = [](double f, double b, double, double d) {
        return (1 - d) * f + d * b;
    };
    const Formula flatOverFlat = [](double f, double b, double, double d) {
        return d * b + (1 - d) * (1 - d) * f;
    };
    struct Case {
        const char* what;
        int clip, front, back, matte;
        float percent;
        Formula want;
    } cases[] = {
        {"clip mode 0 draws no back", 0, 1, 1, 0, 30, frontOnly},
        {"clip mode 2 draws no back", 2, 1, 2, 0, 30, frontOnly},
        {"a flat front alone", 0, 2, 0, 0, 30, frontOnly},
        {"warped front and back", 1, 1, 1, 0, 30, dissolve},
        {"clip mode 1 has no matte", 1, 1, 1, 1, 30, dissolve},
        {"warped front over a flat back", 1, 1, 2, 0, 30, dissolve},
        {"no front and no back", 3, 0, 0, 0, 30,
         [](double, double, double, double) { return 0.0; }},
        {"flat front and flat back", 1, 2, 2, 0, 30, flatOverFlat},
        {"warped back over a flat front", 1, 2, 1, 0, 30, flatOverFlat},
        {"a flat front through the matte", 2, 2, 0, 1, 25,
         [](double f, double, double m, double d) { return f * m * (1 - d); }},
        {"a warped front through its matte over the back", 3, 1, 1, 1, 30,
         [](double f, double b, double m, double d) {
             const double e = 1 - d;
             return e * m * f + (1 - e * m) * b;
         }},
        {"the matte alone", 2, 0, 0, 1, 30,
         [](double, double, double m, double d) { return (1 - d) * m * 255; }},
        {"a dissolve of -5 is 0", 1, 1, 1, 0, -5, dissolve},
        {"a dissolve of 150 is 1", 1, 1, 1, 0, 150, dissolve},
    };
    // The patch renderer colours its fans from the nearest pixels at their corners, which
    // differs from bilinear sampling on a detailed picture: it composes flat pictures.
    const std::vector<uint8_t> flatFront(front.size(), 200), flatBack(front.size(), 60),
        flatMatte(front.size(), 128);
    const int saved = _ClrBitPerChnl;
    for (const Case& c : cases) {
        r->ClipSelect = c.clip;
        r->FrontLayerMode = c.front;
        r->BackLayerMode = c.back;
        r->MatteLayerMode = c.matte;
        r->Dissolve->keys.clear(); // not the ramp of a fresh record
        r->UseDissolveCurves = 1;  // the channel rules the slider
        ChSetValue(r->Dissolve, c.percent);
        const double d = std::clamp(c.percent / 100.0, 0.0, 1.0);
        for (int depth : {8, 12})
            for (int textured : {1, 0}) {
                r->TextureRender = textured;
                ClrSetDepth(depth == 8 ? CLR_8_BITS : CLR_12_BITS, 0); // the patch renderer's
                const std::vector<uint8_t>& f = textured ? front : flatFront;
                const std::vector<uint8_t>& b = textured ? back : flatBack;
                const std::vector<uint8_t>& m = textured ? matte : flatMatte;
                const double top = depth == 8 ? 1.0 : 4095.0 / 255.0;
                std::vector<uint8_t> out8(front.size());
                std::vector<uint16_t> out12(front.size());
                const int done = depth == 8
                                     ? MorfRenderOutput(r, 1, f.data(), b.data(), m.data(),
                                                        out8.data(), nullptr, W, H, 8, 40, 40)
                                     : MorfRenderOutput(r, 1, Twelve(f).data(), Twelve(b).data(),
                                                        Twelve(m).data(), out12.data(), nullptr, W,
                                                        H, 12, 40, 40);
                EXPECT_EQ(done, 1);
                double worst = 0;
                for (size_t i = 0; i < front.size(); ++i) {
                    const double want = c.want(f[i], b[i], m[i] / 255.0, d) * top;
                    const double got = depth == 8 ? out8[i] : out12[i] >> 4;
                    worst = std::max(worst, std::fabs(got - want));
                }
                // Measured: at most 1.45 levels at 8 bits (a flat picture rounded, then a blend
                // rounded), 1.2 12-bit levels at 12.
                EXPECT_LE(worst, depth == 8 ? 1.6 : 1.6)
                    << c.what << ", " << depth << " bits, " << (textured ? "textured" : "patches");
                if (std::getenv("ZINTH_MEASURE"))
                    std::printf("%s %d %d: %.2f\n", c.what, depth, textured, worst);
            }
    }
    ClrSetDepth(saved == 12 ? CLR_12_BITS : CLR_8_BITS, 0);
    ExpectGLLeftPlain();
}

// The dissolve of a warped front into a warped back, through identity textured meshes, is
// ImageMagick's dissolve of the back over the front at the same percentage, within one level.
// (The patch renderer shades its fans from the pixels at their corners, which differs from
// bilinear sampling on this detailed picture: the table above composes it on flat pictures.)
TEST_F(WarpComposeScreen, TheDissolveIsImageMagicksDissolve) {
    for (int i = 0; i < 4; ++i)
        UseMesh(i, "identity");
    const std::vector<uint8_t> back = ReadPicture("back.rgb");
    r->ClipSelect = 1;
    r->FrontLayerMode = r->BackLayerMode = MorfLayerWarped;
    r->MatteLayerMode = 0;
    r->Dissolve->keys.clear();
    r->UseDissolveCurves = 1;
    const std::string size = std::to_string(W) + "x" + std::to_string(H);
    for (int percent : {0, 30, 50, 100}) {
        const std::filesystem::path want = dir / ("dissolve" + std::to_string(percent) + ".rgb");
        std::string out;
        ASSERT_EQ(testsupport::RunProgram(
                      {"/usr/bin/composite", "-dissolve", std::to_string(percent), "-size", size,
                       "-depth", "8", "rgb:" + (dir / "back.rgb").string(),
                       "rgb:" + (dir / "front.rgb").string(), "rgb:" + want.string()},
                      &out),
                  0)
            << out;
        const std::vector<uint8_t> expected = ReadPicture(want.filename().c_str());
        ASSERT_EQ(expected.size(), front.size());
        ChSetValue(r->Dissolve, float(percent));
        r->TextureRender = 1;
        std::vector<uint8_t> got(front.size());
        ASSERT_EQ(MorfRenderOutput(r, 1, front.data(), back.data(), nullptr, got.data(), nullptr, W,
                                   H, 8, 40, 40),
                  1);
        int worst = 0;
        for (size_t i = 0; i < got.size(); ++i)
            worst = std::max(worst, std::abs(int(got[i]) - int(expected[i])));
        EXPECT_LE(worst, 1) << percent << "%";
    }
    ExpectGLLeftPlain();
}

// A mesh folded over itself: the right patch lies mirrored over the left one. The left half of
// the picture is dark and the right half light, so the overlap shows which patch won: the one
// with the nearer z, whichever is drawn last, on both paths.
TEST_F(WarpComposeScreen, WhereAMeshFoldsTheNearerPatchIsDrawn) {
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < 3; ++c)
                front[(size_t(y) * W + size_t(x)) * 3 + size_t(c)] = x < W / 2 ? 40 : 210;
    struct Case {
        const char* mesh;
        int level; // of the overlap
    } cases[] = {{"foldnear", 210}, {"foldfar", 40}};
    for (const Case& c : cases)
        for (int textured : {1, 0}) {
            UseMeshes("halves", c.mesh);
            r->TextureRender = textured;
            const std::vector<uint8_t> out = Render(W);
            // Columns well inside the overlap (from W / 2 to 3 W / 4), away from the fold line.
            int wrong = 0;
            for (int y = 4; y < H - 4; ++y)
                for (int x = W / 2 + 4; x < 3 * W / 4 - 4; ++x)
                    wrong += std::abs(int(out[(size_t(y) * W + size_t(x)) * 3]) - c.level) > 2;
            EXPECT_EQ(wrong, 0) << c.mesh << (textured ? " textured" : " patches");
        }
}

// The identity mesh's destination mapped by an affine matrix gives OpenCV's warpAffine of the
// picture by the same matrix.
TEST_F(WarpComposeScreen, AnAffineMeshWarpsAsWarpAffine) {
    std::string out;
    if (testsupport::RunProgram({"/usr/bin/python3", "-c", "import cv2"}, &out))
        GTEST_SKIP() << "python3-opencv is not installed";
    UseMeshes("identity", "affine");
    // Measured: 54.8 dB textured, 39.0 dB patch-rendered.
    for (auto [textured, least] : {std::pair{1, 50.0}, {0, 37.0}}) {
        r->TextureRender = textured;
        Save(Render(40));
        std::istringstream report(Python("affine"));
        std::string word;
        double psnr = 0;
        report >> word >> psnr;
        ASSERT_EQ(word, "psnr") << report.str();
        if (std::getenv("ZINTH_MEASURE")) std::printf("affine %d: %.2f dB\n", textured, psnr);
        EXPECT_GE(psnr, least) << (textured ? "textured" : "patches");
    }
}

// A bent warp against the exact spline mapping (the Coons patches of both meshes, the
// destination's inverted at every pixel centre): finer grids come nearer, from 10 to 20 to 40
// steps a patch side.
TEST_F(WarpSamplingScreen, FinerGridsComeNearerTheSplineMapping) {
    UseMeshes("identity", "bent");
    std::vector<double> psnr;
    for (int steps : {10, 20, 40}) {
        for (int i : {int(MorfFrontSrc), int(MorfFrontDst)}) {
            MeshSetPatchDecimation(r->Meshes[i], steps + 1, steps + 1);
            MeshDecimateAllPatches(r->Meshes[i]);
        }
        Save(Render(W));
        std::istringstream report(Python("spline", "bent"));
        std::string word;
        double value = 0;
        int pixels = 0;
        report >> word >> value >> word >> pixels;
        ASSERT_EQ(word, "pixels") << report.str();
        EXPECT_GT(pixels, W * H / 2);
        if (std::getenv("ZINTH_MEASURE")) std::printf("spline %d: %.2f dB\n", steps, value);
        psnr.push_back(value);
    }
    // Measured: 50.5, 56.0 and 56.8 dB (the last near the 8-bit picture's own rounding).
    EXPECT_GE(psnr[0], 47.0);
    EXPECT_GE(psnr[2], 54.0);
    EXPECT_LT(psnr[0], psnr[1]);
    EXPECT_LT(psnr[1], psnr[2]);
}

// The GL's accumulation buffer and the one in memory average the same jittered samples of the
// band-limited picture. Mesa's window is sRGB-encoded and its accumulation averages in linear
// light: there the renderer accumulates in memory unless told otherwise, and the GL's sum, asked
// for, agrees within one level on nearly every sample (measured: 99.1 % at 4 samples, 98.6 % at
// 15, up to 52 levels brighter where a jittered edge meets black). Without an accumulation
// visual the one in memory is used.
TEST_F(WarpSamplingScreen, TheGLAccumulationAndTheSoftwareOneAgree) {
    UseMeshes("identity", "curved");
    GLint bits = 0;
    glGetIntegerv(GL_ACCUM_RED_BITS, &bits);
    if (bits == 0) GTEST_SKIP() << "the test window's visual has no accumulation buffer";
    const bool encoded = ColourBufferIsSrgb();
    r->KernelWidth = 1;
    for (int samples : {4, 15}) {
        r->Samples = samples;
        GraphicsAcbuf = 0;
        const std::vector<uint8_t> software = Render(40);
        EXPECT_EQ(MorfAccumulationUsed, 1);
        GraphicsAcbuf = 1;
        const std::vector<uint8_t> chosen = Render(40);
        EXPECT_EQ(MorfAccumulationUsed, encoded ? 1 : 2);
        EXPECT_LE(Compare(chosen, software).first, 1) << samples << " samples";
        MorfAccumulateEncoded = 1;
        const std::vector<uint8_t> hardware = Render(40);
        MorfAccumulateEncoded = 0;
        EXPECT_EQ(MorfAccumulationUsed, 2);
        ExpectGLLeftPlain();
        const auto [worst, within] = Compare(hardware, software);
        if (std::getenv("ZINTH_MEASURE"))
            std::printf("accumulation %d: worst %d within1 %.4f\n", samples, worst, within);
        EXPECT_GE(within, encoded ? 0.98 : 1.0) << samples << " samples";
    }
}

// Field mode: the rows of the second field show the mesh half a frame later (the destination
// keyed to move 10 pixels a frame), the dominant field's rows the frame itself.
TEST_F(WarpSamplingScreen, FieldsAreRenderedHalfAFrameApartAndInterlaced) {
    UseMeshes("identity", "identity");
    r->UpdateMode = 1;
    Channel* x = r->Groups[MorfFrontDst].translateX;
    ASSERT_NE(x, nullptr);
    ChSetValue(x, 0);
    ChKey(x, 1, 1);
    ChSetValue(x, 10);
    ChKey(x, 2, 1);
    EXPECT_NEAR(ChGetInterpolatedValue(x, 1.5f), 5, 1);
    auto frameAt = [&](float frame) {
        std::vector<uint8_t> out(front.size());
        EXPECT_EQ(MorfRenderOutput(r, frame, front.data(), nullptr, nullptr, out.data(), nullptr, W,
                                   H, 8, 40, 40),
                  1);
        return out;
    };
    const std::vector<uint8_t> first = frameAt(1), later = frameAt(1.5f);
    EXPECT_GT(Compare(first, later).first, 20) << "the mesh moves";
    r->FieldMode = 1;
    const std::vector<uint8_t> fields = frameAt(1);
    const int dominant = IP_DominantField();
    const size_t row = size_t(W) * 3;
    for (int y = 0; y < H; ++y) {
        const int field = (H - 1 - y) % 2 == 0 ? 1 : 2;
        const std::vector<uint8_t>& want = field == dominant ? first : later;
        EXPECT_TRUE(std::equal(fields.begin() + long(y * row), fields.begin() + long((y + 1) * row),
                               want.begin() + long(y * row)))
            << "row " << y << " of field " << field;
    }
    EXPECT_NEAR(ChGetCurrentValue(x), 0, 1e-4) << "the page is left at its frame";

    // From a framestore frame each field's texture is built once and reused by the frames after
    // it (the same source), the picture unchanged.
    const int32_t savedFront = MorfFrameFront;
    MorfFrameFront = 7;
    MorfForgetTextures();
    const int builds = MorfTextureBuilds;
    EXPECT_EQ(Compare(frameAt(1), fields).first, 0);
    EXPECT_EQ(MorfTextureBuilds, builds + 2) << "one texture a field";
    EXPECT_EQ(Compare(frameAt(1), fields).first, 0);
    frameAt(1.25f);
    EXPECT_EQ(MorfTextureBuilds, builds + 2) << "both fields' textures kept";
    MorfFrameFront = savedFront;
    MorfForgetTextures();
}

// A frame beyond the largest texture is patch-rendered whatever TextureRender says.
TEST_F(WarpComposeScreen, AFrameBeyondTheLargestTextureIsPatchRendered) {
    const int savedWidth = MorfMaxTextureWidth;
    r->TextureRender = 1;
    EXPECT_EQ(MorfOutputTextured(r, W, H), 1);
    MorfMaxTextureWidth = W / 2;
    EXPECT_EQ(MorfOutputTextured(r, W, H), 0);
    UseMeshes("identity", "curved");
    const std::vector<uint8_t> limited = Render(40);
    MorfMaxTextureWidth = savedWidth;
    r->TextureRender = 0;
    EXPECT_EQ(Compare(limited, Render(40)).first, 0);
}

// Scrubbing the textured result back to a frame already seen loads its texture from the cache:
// no framestore read and no texture image built.
TEST_F(WarpComposeScreen, ScrubbingBackLoadsTexturesFromTheCache) {
    UseMeshes("identity", "curved");
    const MorfFrameReader savedReader = MorfReadFrame;
    std::vector<uint8_t> memory(size_t(8) << 20);
    MorfSetTextureCacheMemory(memory.data(), memory.size());
    static int reads;
    reads = 0;
    static const std::vector<uint8_t>* picture;
    picture = &front;
    MorfReadFrame = [](int32_t, void* buffer) {
        ++reads;
        std::memcpy(buffer, picture->data(), picture->size());
    };
    std::vector<ClipFrameRecord> table(3);
    for (int i = 0; i < 3; ++i)
        table[size_t(i)].No = 500 + i;
    ClipRecord clip{};
    clip.Frames = 3;
    clip.table = table.data();
    r->DisplayMode = MorfShowResultMode;
    r->TextureInteract = 1;
    std::vector<uint8_t> buffer(front.size());
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    MorfTexParam p{};
    MorfPassTextureSize(r, W, H, 0, &p);
    MorfPrepareTextureCache(p, 8);
    auto show = [&](int frame) {
        MorfReadPlanned(r, MorfPlanSources(r, frame, &clip, nullptr, nullptr, 0), buffer.data(),
                        nullptr, nullptr, 1);
        MorfInteractivePass(r, 0, buffer.data(), nullptr, nullptr, W, H, 8, identity);
    };
    show(1);
    show(2);
    const int builds = MorfTextureBuilds, loads = MorfTextureCacheLoads;
    EXPECT_EQ(reads, 2);
    show(1);
    EXPECT_EQ(reads, 2) << "no framestore read";
    EXPECT_EQ(MorfTextureBuilds, builds) << "no texture image built";
    EXPECT_EQ(MorfTextureCacheLoads, loads + 1);
    // A new texture size lays the cache out again: the frame is read and built once more.
    MorfTexParam half = p;
    half.TexWidth /= 2;
    EXPECT_EQ(MorfPrepareTextureCache(half, 8), 1);
    EXPECT_EQ(MorfPrepareTextureCache(half, 8), 0);
    MorfSetTextureCacheMemory(nullptr, 0);
    MorfReadFrame = savedReader;
    ExpectGLLeftPlain();
}

} // namespace

namespace {

// A picture whose two fields differ: rows of parity 0 at 200, rows of parity 1 at 40.
std::vector<uint8_t> FieldPicture() {
    std::vector<uint8_t> p(size_t(W) * H * 3);
    for (int y = 0; y < H; ++y)
        std::fill(p.begin() + long(size_t(y) * W * 3), p.begin() + long(size_t(y + 1) * W * 3),
                  uint8_t(y % 2 == 0 ? 200 : 40));
    return p;
}

// The rows of out (inside the frame by two rows and columns) that differ from want.
int RowsDiffering(const std::vector<uint8_t>& out, const std::vector<uint8_t>& want) {
    int rows = 0;
    for (int y = 2; y < H - 2; ++y) {
        int worst = 0;
        for (int x = 2 * 3; x < (W - 2) * 3; ++x) {
            const size_t i = size_t(y) * W * 3 + size_t(x);
            worst = std::max(worst, std::abs(int(out[i]) - int(want[i])));
        }
        rows += worst > 1;
    }
    return rows;
}

} // namespace

// In field mode each field is warped from its own rows: a mesh moved up by one row keeps every
// row of the output on its own field's picture (the rows of the other field are a frame line
// away), textured and patch-rendered; drawn as whole frames the fields trade places.
TEST_F(WarpSamplingScreen, EachFieldIsWarpedFromItsOwnRows) {
    UseMeshes("identity", "identity");
    const std::vector<uint8_t> picture = FieldPicture();
    Channel* y = r->Groups[MorfFrontDst].translateY;
    ASSERT_NE(y, nullptr);
    ChSetValue(y, 1);
    ChKey(y, 1, 1);
    for (int textured : {1, 0}) {
        r->TextureRender = textured;
        for (int fields : {0, 1}) {
            r->FieldMode = fields;
            std::vector<uint8_t> out(picture.size());
            ASSERT_EQ(MorfRenderOutput(r, 1, picture.data(), nullptr, nullptr, out.data(), nullptr,
                                       W, H, 8, 40, 40),
                      1);
            const int differing = RowsDiffering(out, picture);
            if (fields)
                EXPECT_EQ(differing, 0) << (textured ? "textured" : "patches");
            else
                EXPECT_EQ(differing, H - 4) << (textured ? "textured" : "patches");
        }
    }
    EXPECT_EQ(MorfRenderField, -1) << "outside an output frame";
    ExpectGLLeftPlain();
}

// A texture image built through the window (the GL's pixel zoom, the matte routed into alpha,
// the edges repeated) holds the texels the build in memory makes: whole frames and fields, with
// and without a matte, at the frame's size and reduced, at both depths. The window's pixels
// there are given back.
TEST_F(WarpSamplingScreen, TexturesBuiltThroughTheWindowMatchThoseBuiltInMemory) {
    std::vector<uint8_t> matte(front.size());
    for (size_t p = 0; p < size_t(W) * H; ++p)
        for (size_t c = 0; c < 3; ++c)
            matte[p * 3 + c] = uint8_t((p % W) * 255 / (W - 1));
    GLint alphaBits = 0;
    glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
    struct Case {
        int depth, withMatte, parity;
        float precision;
        int clampToBorder;
    } cases[] = {
        // Reduced to 64 texels of a 96 x 72 frame: no texel centre falls on a boundary between
        // zoomed pixels, where the GL and the build in memory could each pick either pixel.
        {8, 0, -1, 1, 1},  {8, 1, -1, 1, 1},    {8, 0, 0, 1, 1},     {8, 1, 1, 1, 1},
        {8, 0, -1, 1, 0},  {8, 1, 1, 1, 0},     {8, 0, -1, 0.6f, 1}, {8, 1, 1, 0.6f, 1},
        {12, 0, -1, 1, 1}, {12, 1, 0, 0.6f, 1}, {12, 1, -1, 1, 0},
    };
    const int savedBorder = MorfClampToBorder;
    GraphicsScreen();
    for (const Case& c : cases) {
        if (c.withMatte && alphaBits == 0 && c.depth == 8) continue; // no alpha to route into
        MorfClampToBorder = c.clampToBorder;
        r->TexturePrecision = c.precision;
        MorfTexParam p{};
        MorfPassTextureSize(r, W, H, 0, &p);
        const std::vector<uint16_t> f12 = Twelve(front), m12 = Twelve(matte);
        const void* rgb = c.depth == 8 ? static_cast<const void*>(front.data()) : f12.data();
        const void* m = !c.withMatte   ? nullptr
                        : c.depth == 8 ? static_cast<const void*>(matte.data())
                                       : static_cast<const void*>(m12.data());
        const size_t texels = size_t(p.TexWidth) * size_t(p.TexHeight) * 4;
        std::vector<uint16_t> memory(texels), window(texels);
        std::vector<uint8_t> memory8(texels);
        if (c.depth == 8)
            MorfBuildTextureImage(rgb, m, W, H, 8, p, memory8.data(), c.parity);
        else
            MorfBuildTextureImage(rgb, m, W, H, 12, p, memory.data(), c.parity);
        if (c.depth == 8)
            for (size_t i = 0; i < texels; ++i)
                memory[i] = uint16_t(memory8[i] * 257);
        // What the window holds where the image is staged.
        std::vector<uint8_t> before(size_t(p.TexWidth) * size_t(p.TexHeight) * 3, 0);
        for (size_t i = 0; i < before.size(); ++i)
            before[i] = uint8_t(i * 7);
        glDrawBuffer(GL_BACK);
        glReadBuffer(GL_BACK);
        glColorMask(1, 1, 1, 1);
        glWindowPosShim(0, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glDrawPixels(p.TexWidth, p.TexHeight, GL_RGB, GL_UNSIGNED_BYTE, before.data());
        MorfTexture texture;
        MorfTextureThroughWindow = 1;
        const int windowBuilds = MorfTextureWindowBuilds, savedBits = _ClrBitPerChnl;
        _ClrBitPerChnl = c.depth; // 12 bits staged in the 16-bit off-screen buffer
        MorfLoadTexture(&texture, p, 1, 1, rgb, m, W, H, c.depth, 0, c.parity);
        _ClrBitPerChnl = savedBits;
        MorfTextureThroughWindow = 0;
        const std::string what =
            std::to_string(c.depth) + " bits, matte " + std::to_string(c.withMatte) + ", parity " +
            std::to_string(c.parity) + ", precision " + std::to_string(c.precision);
        EXPECT_EQ(MorfTextureWindowBuilds, windowBuilds + 1) << what;
        glBindTexture(GL_TEXTURE_2D, texture.Name);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_SHORT, window.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &texture.Name);
        const double level = c.depth == 8 ? 257.0 : 16.0;
        int worst = 0;
        for (size_t i = 0; i < texels; ++i)
            worst =
                std::max(worst, int(std::lround(std::fabs(double(window[i]) - memory[i]) / level)));
        EXPECT_LE(worst, 1) << what;
        std::vector<uint8_t> after(before.size());
        glReadPixels(0, 0, p.TexWidth, p.TexHeight, GL_RGB, GL_UNSIGNED_BYTE, after.data());
        EXPECT_TRUE(after == before) << "the window given back, " << what;
    }
    MorfClampToBorder = savedBorder;
    r->TexturePrecision = 1;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A flat front through the matte takes the matte warped by the front's meshes (here moved ten
// pixels right): front x warped matte x (1 - d), a flat back over it by d; textured and
// patch-rendered.
TEST_F(WarpComposeScreen, AFlatFrontGoesThroughItsWarpedMatte) {
    const std::vector<uint8_t> matte = EdgeMatteUnderAMovedFront();
    const std::vector<uint8_t> flatFront(front.size(), 200), flatBack(front.size(), 60);
    r->FrontLayerMode = MorfLayerFlat;
    r->MatteLayerMode = 1;
    r->Dissolve->keys.clear();
    r->UseDissolveCurves = 1;
    ChSetValue(r->Dissolve, 25);
    const double d = 0.25;
    for (int clip : {2, 3})
        for (int textured : {1, 0}) {
            r->ClipSelect = clip;
            r->BackLayerMode = clip == 3 ? MorfLayerFlat : MorfLayerOff;
            r->TextureRender = textured;
            std::vector<uint8_t> out(front.size());
            ASSERT_EQ(MorfRenderOutput(r, 1, flatFront.data(), flatBack.data(), matte.data(),
                                       out.data(), nullptr, W, H, 8, 40, 40),
                      1);
            double worst = 0;
            for (int y = 0; y < H; ++y)
                for (int c = 0; c < W; ++c) {
                    // Away from the moved mesh's left edge and the moved matte's edge.
                    if (std::abs(c - 10) <= 1 || std::abs(c - (W / 2 + 10)) <= 1) continue;
                    const double m =
                        c < 10 ? 0 : matte[(size_t(y) * W + size_t(c - 10)) * 3] / 255.0;
                    double want = 200 * m * (1 - d);
                    if (clip == 3) want = d * 60 + (1 - d) * want;
                    worst = std::max(worst, std::fabs(out[(size_t(y) * W + size_t(c)) * 3] - want));
                }
            EXPECT_LE(worst, 1.6) << "clip mode " << clip << (textured ? " textured" : " patches");
        }
    ExpectGLLeftPlain();
}

namespace {

// The interactive pass of a flat front through its warped matte (the front's meshes moved ten
// pixels right), drawn at twice its size into the window at an offset, replaces the flat layers
// the viewer was given: front x warped matte x (1 - d), read back from the window.
TEST_F(WarpComposeScreen, TheInteractivePassDrawsAFlatFrontThroughItsWarpedMatte) {
    const std::vector<uint8_t> matte = EdgeMatteUnderAMovedFront();
    const std::vector<uint8_t> flatFront(front.size(), 200);
    r->ClipSelect = 2;
    r->FrontLayerMode = MorfLayerFlat;
    r->MatteLayerMode = 1;
    r->TextureInteract = 1;
    const int x0 = 30, y0 = 20, scale = 2;
    GraphicsScreen();
    glColorMask(1, 1, 1, 0);
    glClearColor(0.5f, 0.5f, 0.5f, 0); // what the viewer was given: to be replaced
    glClear(GL_COLOR_BUFFER_BIT);
    const float view[16] = {
        float(scale),      0, 0, 0, 0, float(scale), 0, 0, 0, 0, 1, 0, x0 + 0.5f * scale,
        y0 + 0.5f * scale, 0, 1};
    MorfInteractivePass(r, 0.25f, flatFront.data(), nullptr, matte.data(), W, H, 8, view);
    ExpectGLLeftPlain();
    std::vector<uint8_t> shown(size_t(W) * H * scale * scale * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x0, y0, W * scale, H * scale, GL_RGB, GL_UNSIGNED_BYTE, shown.data());
    double worst = 0;
    for (int y = 0; y < H * scale; ++y)
        for (int c = 0; c < W * scale; ++c) {
            const int ix = c / scale; // the image pixel under the window pixel
            if (std::abs(ix - 10) <= 1 || std::abs(ix - (W / 2 + 10)) <= 1) continue;
            const double m = ix < 10 ? 0 : (ix - 10 < W / 2 ? 0 : 1);
            const double want = 200 * m * 0.75;
            worst =
                std::max(worst, std::fabs(shown[(size_t(y) * W * scale + size_t(c)) * 3] - want));
        }
    EXPECT_LE(worst, 1.6);
}

} // namespace
