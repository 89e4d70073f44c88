// The passes on the program's own display, tile by tile: what the final and full passes leave
// in the output against the images they were given, the anti-aliasing and accumulation forms
// against each other, the preparation forms against each other, fields and interruption.
#include "composite/render.h"
#include "composite/rendertest.h"
#include "composite/subpixel.h"

#include "chanedit/camera.h"
#include "display/displaytest.h"
#include "display/graphics.h"
#include "display/pointer.h"
#include "display/tiling.h"
#include "display/xgraphics.h"
#include "frame/colordepth.h"
#include "geometry/gltest.h"
#include "menu/viewing.h"
#include "scene/coSurface.h"
#include "scene/coTexture.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int PassW = 48, PassH = 32;

struct PassScreen : ::testing::Test {
    rendertest::Pool* pool = nullptr;
    ChCameraRecord* camera = nullptr;
    RenderRecord* r = nullptr;
    std::vector<uint8_t> out = std::vector<uint8_t>(size_t(PassW) * PassH * 3, 0);

    void SetUp() override {
        displaytest::StartGraphics();
        pool = new rendertest::Pool(PassW, PassH, 8);
        Rect screen{0, 315, GraphicsMaxX, GraphicsMaxY};
        ASSERT_EQ(TileInitScreen(&screen, PassW, PassH, 1), 1);
        SubPixelInit();
        camera = ChCameraAllocate();
        ChCameraSetProjType(camera, CH_CAMERA_ORTHO);
        // One world unit per pixel, pixel centres on whole positions from the frame's centre.
        ChCameraSetOrtho(camera, 0, -PassW / 2.0f - 0.5f, PassW / 2.0f - 0.5f, -PassH / 2.0f - 0.5f,
                         PassH / 2.0f - 0.5f, 1, 1000);
        const float eye[3] = {0, 0, 100}, poi[3] = {0, 0, 0};
        ChCameraSetLookat(camera, eye, poi, 0);
        r = RenderAllocate();
        r->camera = &camera;
        RenderSetBuffers(r, Buf(0), Buf(1), Buf(2), Buf(3), Buf(4), Buf(5), Buf(6));
        RenderSetInterruptTest([] { return 0; });
        RenderSoftwareOnly = 0;
        glShadeModel(GL_SMOOTH);
        Fill(0, [](int x, int y, int c) { return uint8_t(40 + x * 3 + y * 2 + c * 20); });
        Fill(1, [](int x, int y, int c) { return uint8_t(c == 1 ? 30 + x + y : 90); });
        Fill(2, [](int, int, int) { return uint8_t(255); });
    }
    void TearDown() override {
        RenderSetInterruptTest(nullptr);
        RenderSoftwareOnly = -1;
        RenderDispose(&r);
        ChCameraDispose(&camera);
        delete pool;
        Rect screen{0, 315, GraphicsMaxX, GraphicsMaxY};
        TileInitScreen(&screen, 720, 486, 1);
    }
    void* Buf(int i) { return pool->Buffer(i); }
    template <typename F>
    void Fill(int i, F f) {
        auto* p = static_cast<uint8_t*>(Buf(i));
        for (int y = 0; y < PassH; ++y)
            for (int x = 0; x < PassW; ++x)
                for (int c = 0; c < 3; ++c)
                    p[(size_t(y) * PassW + x) * 3 + c] = f(x, y, c);
        if (i == 0) RenderTouchFront(r);
        if (i == 2) RenderTouchMatte(r);
    }
    // Smooth front, back and matte: two renders of them that round alike differ by a level.
    void SmoothPictures() {
        Fill(0, [](int x, int y, int c) {
            return uint8_t(128 + 60 * std::sin(x / 9.0 + c) * std::cos(y / 7.0) + x);
        });
        Fill(1, [](int x, int y, int c) {
            return uint8_t(110 + 80 * std::cos(x / 8.0 - c) * std::sin(y / 10.0 + 1));
        });
        Fill(2, [](int x, int y, int) {
            return uint8_t(std::clamp(140 + 100 * std::sin(x / 11.0 + y / 13.0), 0.0, 255.0));
        });
    }
    uint8_t In(int i, int x, int y, int c) {
        return static_cast<uint8_t*>(Buf(i))[(size_t(y) * PassW + x) * 3 + c];
    }
    uint8_t Out(int x, int y, int c) const { return out[(size_t(y) * PassW + x) * 3 + c]; }
    std::vector<uint8_t> Final(int field = 3) {
        std::fill(out.begin(), out.end(), 0);
        RenderFinal(r, out.data(), field);
        return out;
    }
    static int Worst(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        int worst = 0;
        for (size_t i = 0; i < a.size(); ++i)
            worst = std::max(worst, std::abs(a[i] - b[i]));
        return worst;
    }
};

TEST_F(PassScreen, IdentityGivesTheFrontAndAWholeTranslationMovesIt) {
    Final();
    int worst = 0, edge = 0;
    for (int y = 0; y < PassH; ++y)
        for (int x = 0; x < PassW; ++x)
            for (int c = 0; c < 3; ++c) {
                const int d = std::abs(Out(x, y, c) - In(0, x, y, c));
                int& into = x == PassW - 1 || y == PassH - 1 ? edge : worst;
                into = std::max(into, d);
            }
    EXPECT_EQ(worst, 0);
    EXPECT_LE(edge, 1);
    RenderSetTranslation(r, 3, 2);
    Final();
    worst = 0;
    for (int y = 0; y < PassH; ++y)
        for (int x = 0; x < PassW; ++x)
            for (int c = 0; c < 3; ++c) {
                const bool covered = x >= 3 && y >= 2;
                const int want = covered ? In(0, x - 3, y - 2, c) : In(1, x, y, c);
                worst = std::max(worst, std::abs(Out(x, y, c) - want));
            }
    EXPECT_LE(worst, 1);
}

TEST_F(PassScreen, ThroughAMatteTheFrontMixesWithTheBack) {
    Fill(2, [](int x, int y, int) { return uint8_t((x * 5 + y * 3) % 256); });
    Final();
    int worst = 0;
    for (int y = 0; y < PassH - 1; ++y)
        for (int x = 0; x < PassW - 1; ++x)
            for (int c = 0; c < 3; ++c) {
                const float a = In(2, x, y, 2) / 255.0f;
                const float want = In(0, x, y, c) * a + In(1, x, y, c) * (1 - a);
                worst = std::max(worst, int(std::lround(std::abs(Out(x, y, c) - want))));
            }
    EXPECT_LE(worst, 1);
    // A matte of 0, or a transparency of 100, gives the back exactly.
    Fill(2, [](int, int, int) { return uint8_t(0); });
    Final();
    EXPECT_EQ(std::memcmp(out.data(), Buf(1), out.size()), 0);
    Fill(2, [](int, int, int) { return uint8_t(255); });
    RenderSetTransparency(r, 100);
    Final();
    EXPECT_EQ(std::memcmp(out.data(), Buf(1), out.size()), 0);
}

// A jitter of (jx, jy) moves the layer over the back as a translation of (jx, jy) does.
TEST_F(PassScreen, AntiAliasingAveragesTheJitteredPasses) {
    RenderSetRotation(r, 17);
    RenderSetScaling(r, 0.8f, 0.8f);
    const auto one = Final();
    RenderSoftwareOnly = 2; // accumulation in memory
    for (int16_t level : {2, 3}) {
        RenderSetAA(r, level, 0);
        EXPECT_LE(Worst(Final(), one), 1) << "level " << level << " at scale 0";
        RenderSetAA(r, level, 1);
        const auto memory = Final();
        std::vector<double> average(out.size(), 0);
        RenderSetAA(r, 1, 1);
        for (int k = 0; k < level * level; ++k) {
            const SubPixelOffset j = SubPixelJitter[level - 1][k];
            RenderSetParentTransform(r, j.x, j.y, 0, 1, 1);
            const auto pass = Final();
            for (size_t i = 0; i < pass.size(); ++i)
                average[i] += pass[i] / double(level * level);
        }
        RenderSetParentTransform(r, 0, 0, 0, 1, 1);
        double worst = 0;
        for (size_t i = 0; i < average.size(); ++i)
            worst = std::max(worst, std::abs(average[i] - memory[i]));
        EXPECT_LE(worst, 1.0) << "level " << level;
    }
    RenderSetAA(r, 2, 0);
    RenderSoftwareOnly = 0;
    RenderGraphicsAccumulation = 1;
    EXPECT_EQ(Final(), one) << "graphics accumulation at scale 0";
    RenderGraphicsAccumulation = 0;
}

TEST_F(PassScreen, AlphaPlaneAndInMemoryPreparationAgree) {
    if (!GraphicsAlpha) GTEST_SKIP() << "no alpha planes in this visual";
    Fill(2, [](int x, int y, int) { return uint8_t((x * 7 + y * 3) % 256); });
    RenderSetTransparency(r, 30);
    RenderSoftwareOnly = 0;
    RenderTouchFront(r);
    const auto planes = Final();
    std::vector<uint8_t> layerPlanes(static_cast<uint8_t*>(Buf(3)),
                                     static_cast<uint8_t*>(Buf(3)) + size_t(PassW) * PassH * 4);
    RenderSoftwareOnly = 1;
    RenderTouchFront(r);
    const auto memory = Final();
    std::vector<uint8_t> layerMemory(static_cast<uint8_t*>(Buf(3)),
                                     static_cast<uint8_t*>(Buf(3)) + size_t(PassW) * PassH * 4);
    EXPECT_LE(Worst(layerPlanes, layerMemory), 1);
    EXPECT_LE(Worst(planes, memory), 1);
    // The default follows the GL: in memory where it draws on the processors, else the planes.
    const std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const bool software = renderer.find("llvmpipe") != std::string::npos ||
                          renderer.find("softpipe") != std::string::npos;
    RenderSoftwareOnly = -1;
    RenderTouchFront(r);
    const auto automatic = Final();
    EXPECT_EQ(automatic, software ? memory : planes) << renderer;
}

TEST_F(PassScreen, FieldsTakeTheRowsOfTheirParityAndInterlaceIntoTheFrame) {
    Fill(0, [](int x, int y, int c) { return uint8_t(40 + x * 3 + (y & 1) * 100 + c); });
    const auto frame = Final(3);
    std::vector<uint8_t> interlaced(out.size());
    for (int field : {1, 2}) {
        const int parity = VideoFieldParity(short(field)) ? 1 : 0;
        Final(field);
        for (int y = parity; y < PassH; y += 2)
            std::memcpy(&interlaced[size_t(y) * PassW * 3], &out[size_t(y) * PassW * 3],
                        size_t(PassW) * 3);
    }
    EXPECT_EQ(interlaced, frame);
}

// The back and the flat layer come from textures loaded once a render; the strips stay for
// what a quad cannot draw. On a smooth picture both give the same pixels within a level, under
// any transformation, through a matte with a shadow, in fields and anti-aliased.
TEST_F(PassScreen, TexturedLayersAgreeWithTheStrips) {
    SmoothPictures();
    const uint16_t black[3] = {0, 0, 0};
    struct Case {
        const char* name;
        float tx, ty, degrees, sx, sy, shear;
        int field, aa, shadow;
    } cases[] = {
        {"identity", 0, 0, 0, 1, 1, 0, 3, 1, 0},
        {"a sub-pixel translation", 0.3f, -0.7f, 0, 1, 1, 0, 3, 1, 0},
        {"a whole translation", -5, 3, 0, 1, 1, 0, 3, 1, 1},
        {"a turn and a shrink", 1.5f, 0.25f, 17, 0.8f, 0.8f, 0, 3, 1, 1},
        {"a turn, a stretch and a shear", -2, 1, -33, 1.3f, 0.9f, 0.2f, 3, 1, 0},
        {"an enlargement", 0, 0, 0, 2.5f, 2.5f, 0, 3, 1, 0},
        {"field 1", 0.4f, 0.2f, 10, 0.9f, 1.1f, 0, 1, 1, 1},
        {"field 2", 0.4f, 0.2f, 10, 0.9f, 1.1f, 0, 2, 1, 0},
        {"anti-aliased", 0.5f, 0.5f, 25, 0.7f, 0.7f, 0, 3, 3, 1},
    };
    RenderSoftwareOnly = 2;
    RenderSetShadowColour(r, black);
    RenderSetShadowTranslation(r, 3, -2);
    RenderSetShadowTransparency(r, 40);
    for (const Case& c : cases) {
        RenderSetTranslation(r, c.tx, c.ty);
        RenderSetRotation(r, c.degrees);
        RenderSetScaling(r, c.sx, c.sy);
        RenderSetShear(r, c.shear, 0);
        RenderSetAA(r, int16_t(c.aa), 1);
        RenderSetModes(r, 1, 1, 1, 0, c.shadow, 0);
        RenderTextures = 0;
        const auto strips = Final(c.field);
        RenderTextures = 1;
        const auto textured = Final(c.field);
        const int parity = c.field == 3 ? -1 : VideoFieldParity(short(c.field)) ? 1 : 0;
        // Each path rounds the colour and the alpha it blends to 8 bits on its own, so a
        // sample may land a level either side of the exact mix: two levels apart at worst,
        // and seldom more than one.
        int worst = 0, offByTwo = 0, samples = 0;
        for (int y = 0; y < PassH; ++y) {
            if (parity >= 0 && (y & 1) != parity) continue;
            for (int x = 0; x < PassW * 3; ++x) {
                const int d = std::abs(strips[size_t(y) * PassW * 3 + x] -
                                       textured[size_t(y) * PassW * 3 + x]);
                worst = std::max(worst, d);
                offByTwo += d > 1 ? 1 : 0;
                ++samples;
            }
        }
        EXPECT_LE(worst, 2) << c.name;
        EXPECT_LE(offByTwo * 100, samples) << c.name;
    }
    // A uniform layer leaves no rounding to differ: the pixels either path covers, its edges
    // included, are the same, so the two renders are equal, turned or square to the window.
    Fill(0, [](int, int, int c) { return uint8_t(200 - c * 70); });
    Fill(2, [](int, int, int) { return uint8_t(255); });
    RenderSoftwareOnly = 0; // the passes of a render averaged on the GL, read back once
    RenderGraphicsAccumulation = 1;
    for (float turn : {0.0f, 23.0f})
        for (const Case& c : cases) {
            RenderSetAA(r, turn == 0 ? 1 : 3, 1); // turned: nine edge positions a render
            RenderSetTranslation(r, c.tx + 0.37f, c.ty);
            RenderSetRotation(r, c.degrees + turn);
            RenderSetScaling(r, c.sx * 0.77f, c.sy * 0.77f);
            RenderSetShear(r, c.shear, 0);
            RenderSetModes(r, 1, 1, 1, 0, c.shadow, 0);
            RenderTextures = 0;
            const auto strips = Final(c.field);
            RenderTextures = 1;
            EXPECT_EQ(Final(c.field), strips) << "uniform, " << c.name << ", turned " << turn;
        }
    RenderGraphicsAccumulation = 0;
    // The textured layer is a handful of triangles, not a strip a row with a quad a pixel: its
    // rim follows the strips' border vertices only where the layer is turned.
    RenderSetModes(r, 1, 1, 1, 0, 1, 0);
    RenderSetShear(r, 0, 0);
    RenderSetAA(r, 1, 1);
    auto polygons = [&] {
        int n = 0;
        for (const geometrytest::FbPrim& p : geometrytest::Feedback([&] { Final(); }))
            n += p.token == GL_POLYGON_TOKEN ? 1 : 0;
        return n;
    };
    RenderSetRotation(r, 23);
    RenderTextures = 0;
    EXPECT_GT(polygons(),
              2 * 2 * (PassW - 1) * (PassH - 1)); // layer and shadow, two triangles a quad
    RenderTextures = 1;
    EXPECT_LT(polygons(), 2 * 2 * (PassW + PassH + 4)); // two rims of single-pixel triangles
    RenderSetRotation(r, 0);
    EXPECT_LE(polygons(), 2 * 4 * 2); // two layers of two cells, two triangles each
}

// The textured surface path draws the layer and its shadow as the strips do, each as one
// textured polygon: the renderer lights nothing, so the surface's normals (and the quad strip a
// quick-step row they would bring) are left out while it draws, and given back after. A frame
// that has not been drawn before loads its textures as its layers are drawn, with no pass of
// its own, and renders as it renders again.
TEST_F(PassScreen, TheTexturedSurfaceDrawsEachLayerAsOnePolygonAsTheStripsWould) {
    CoSurfaceInitialize(PassW, PassH, 0, static_cast<float*>(FrameVertice),
                        static_cast<float*>(FrameNormal));
    ASSERT_EQ(CoTextureFrameBufferStaging(), 0);
    ASSERT_EQ(CoSurfaceGetSettings()->updateNormals, 1);
    SmoothPictures();
    const uint16_t black[3] = {0, 0, 0};
    RenderSoftwareOnly = 1;
    RenderSetShadowColour(r, black);
    RenderSetShadowTranslation(r, 3, -2);
    RenderSetShadowTransparency(r, 40);
    // The surface turns and scales about its own centre, not through the image transformation
    // the strips take: the pictures are compared where the layer is not turned.
    const struct {
        const char* name;
        float tx, ty, degrees, scale;
        int shadow;
    } cases[] = {{"identity", 0, 0, 0, 1, 0},
                 {"a sub-pixel translation", 0.3f, -0.7f, 0, 1, 1},
                 {"a turn and a shrink", 1.5f, 0.25f, 17, 0.8f, 1}};
    for (const auto& c : cases) {
        RenderSetTranslation(r, c.tx, c.ty);
        RenderSetRotation(r, c.degrees);
        RenderSetScaling(r, c.scale, c.scale);
        RenderSetModes(r, 1, 1, 1, 0, c.shadow, 0);
        RenderTextures = 0;
        const auto strips = Final();
        RenderTextures = 1;
        RenderSetModes(r, 1, 1, 1, 0, c.shadow, 1);
        RenderTouchFront(r); // a new frame: its textures load as the layers are drawn
        const auto first = Final();
        EXPECT_EQ(Final(), first) << c.name;
        int worst = 0;
        for (int y = 1; y < PassH - 1; ++y)
            for (int x = 3; x < PassW * 3 - 3; ++x)
                worst = std::max(worst, std::abs(strips[size_t(y) * PassW * 3 + x] -
                                                 first[size_t(y) * PassW * 3 + x]));
        if (c.degrees == 0) {
            EXPECT_LE(worst, 2) << c.name;
        }
        EXPECT_EQ(CoSurfaceGetSettings()->updateNormals, 1) << c.name;
    }
    // Turned, the clipped layers come to a few triangles, fewer than the front's quick-step
    // strips alone would give.
    int polygons = 0;
    for (const geometrytest::FbPrim& p : geometrytest::Feedback([&] { Final(); }))
        polygons += p.token == GL_POLYGON_TOKEN ? 1 : 0;
    const int step = CoSurfaceGetSettings()->quickStep;
    EXPECT_LT(polygons, 2 * ((PassW - 2) / step + 1) * ((PassH - 2) / step + 1));
    RenderSetModes(r, 1, 1, 1, 0, 0, 0);
    CoTextureUnInitialize();
}

TEST_F(PassScreen, AnInterruptedFullPassReturnsZeroWithTheTilesReadSoFar) {
    std::vector<uint8_t> full(out.size(), 0);
    EXPECT_EQ(RenderFull(r, full.data()), 1);
    static int calls;
    calls = 0;
    RenderSetInterruptTest([] { return ++calls > 3 ? 1 : 0; });
    std::vector<uint8_t> part(out.size(), 0);
    EXPECT_EQ(RenderFull(r, part.data()), 0);
    EXPECT_EQ(r->frontDirty, 0);
    // Nothing after the interruption was read; the front, at least one tile, is not there.
    EXPECT_NE(part, full);
}

// The pen read through the pointer layer, pressed with XTest.
TEST_F(PassScreen, APenPressStopsTheFullPassAndHoldsTheQuickPassGrid) {
    RenderSetInterruptTest(nullptr);
    PointerSettleMicroseconds = 0;
    PointerDevice = 0;
    PointerInit();
    displaytest::MoveToGL(300, 400);
    displaytest::Button(1, true);
    std::fill(out.begin(), out.end(), 7);
    EXPECT_EQ(RenderFull(r, out.data()), 0);
    EXPECT_EQ(r->frontDirty + r->matteDirty, 0); // preparation had completed
    EXPECT_EQ(out[0], 7);                        // no tile was read
    // A disc asked for while the pen is held in the quick pass with the whole frame: the old
    // flat grid stays until the pen is released.
    ViewingRecord* viewer = ViewingOpen(PassW, PassH, 0);
    ASSERT_NE(viewer, nullptr);
    RenderSetShape(r, 1, 100);
    RenderTouchPolygons(r);
    RenderQuick(r);
    EXPECT_EQ(r->polygonsDirty, 1);
    EXPECT_EQ(pool->Vertex(0, 5)[1], 5.0f);
    displaytest::Button(1, false);
    PointerRead();
    RenderQuick(r);
    EXPECT_EQ(r->polygonsDirty, 0);
    EXPECT_EQ(pool->Vertex(0, 5)[1], PassH / 2.0f); // the edge column collapsed to the centre
    ViewingClose(viewer);
}

TEST_F(PassScreen, ARecordWithoutBuffersDrawsNothingAndReadsNothing) {
    RenderRecord* bare = RenderAllocate();
    bare->camera = &camera;
    std::fill(out.begin(), out.end(), 7);
    RenderFinal(bare, out.data(), 3);
    EXPECT_EQ(RenderFull(bare, out.data()), 1);
    RenderQuick(bare);
    EXPECT_EQ(out[0], 7);
    RenderDispose(&bare);
    EXPECT_EQ(RenderFull(nullptr, out.data()), 0);
}

} // namespace

namespace {

// At 12 bits the final pass keeps every level of a smooth front: the window holds 8 bits a
// channel, the off-screen buffer 16.
TEST_F(PassScreen, TwelveBitFramesKeepTheirLevelsOffScreen) {
    delete pool;
    pool = new rendertest::Pool(PassW, PassH, 12);
    RenderSetBuffers(r, Buf(0), Buf(1), Buf(2), Buf(3), Buf(4), Buf(5), Buf(6));
    RenderTouchPolygons(r); // the new pool's vertex grid
    auto* front = static_cast<uint16_t*>(Buf(0));
    auto* matte = static_cast<uint16_t*>(Buf(2));
    for (int i = 0; i < PassW * PassH; ++i)
        for (int c = 0; c < 3; ++c) {
            front[i * 3 + c] = uint16_t(((i * 2 + c * 700) % 4096) << 4);
            matte[i * 3 + c] = uint16_t(4095 << 4);
        }
    std::vector<uint16_t> got(size_t(PassW) * PassH * 3);
    auto render = [&] {
        RenderTouchFront(r);
        RenderTouchMatte(r);
        std::fill(got.begin(), got.end(), 0);
        RenderFinal(r, got.data(), 3);
        int worst = 0;
        for (int y = 0; y < PassH - 1; ++y)
            for (int x = 0; x < PassW - 1; ++x)
                for (int c = 0; c < 3; ++c) {
                    const size_t k = (size_t(y) * PassW + x) * 3 + c;
                    worst = std::max(worst, std::abs((got[k] >> 4) - (front[k] >> 4)));
                }
        return worst;
    };
    auto levels = [&] {
        std::set<int> seen;
        for (uint16_t v : got)
            seen.insert(v >> 4);
        return seen.size();
    };
    const int offscreen = render();
    const size_t offscreenLevels = levels();
    RenderOffscreenDisabled = 1;
    const int window = render();
    EXPECT_LE(offscreen, 2) << "12-bit levels through the off-screen buffer";
    EXPECT_GT(offscreenLevels, 1000u);
    // The window's 8 bits lose levels (else this test would prove nothing).
    EXPECT_GT(window, 4);
    EXPECT_LE(levels(), 256u);
    RenderOffscreenDisabled = 0;
    delete pool;
    pool = new rendertest::Pool(PassW, PassH, 8);
    RenderTouchPolygons(r);
}

} // namespace
