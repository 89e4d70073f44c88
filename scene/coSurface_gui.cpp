// Surfaces drawn in a GL context: transparency and blend mode, the visibility crop by the view's
// side planes, matte curves drawn textured (through the emulated colour tables) and untextured
// (through the patch alpha table) alike, the skip rule of curves, field rendering, handle picks,
// shape interpolation rendered, shadow nodes finding their caster, and a view of the three kinds
// of surface with their editing aids against a golden picture.
#include "coDraw.h"
#include "coNode.h"
#include "coShadow.h"
#include "coSurface.h"
#include "coTexture.h"

#include "chanedit/camera.h"
#include "channel/channel.h"
#include "channel/vmath.h"
#include "display/pointer.h"
#include "frame/colordepth.h"
#include "geometry/gltest.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kSize = 64; // image width and height

// The callbacks below receive no user pointer, so their data lives at file scope. The matte's
// address is handed out directly, so the vector must not be resized while a drawing uses it.
std::vector<uint8_t> shadowMatte;
// An empty vector stands for a curve that is not set: Curves() then hands out null for it.
std::vector<uint16_t> addCurve, cutCurve;

void* ShadowBuffer(int, int* depth, int* channels) {
    *depth = 8;
    *channels = 1;
    return shadowMatte.data();
}

void Curves(int, uint16_t** add, uint16_t** cut, float) {
    *add = addCurve.empty() ? nullptr : addCurve.data();
    *cut = cutCurve.empty() ? nullptr : cutCurve.data();
}

// Gives each test a 256 x 256 GL context, a fresh database and an orthographic camera. The context
// is the first member, so it is built before the others and destroyed after them. Tests draw into
// the back buffer and read it back, with no swap in between.
struct SurfaceScreen : ::testing::Test {
    geometrytest::GLContext gl{256, 256};
    CoDatabase* db = nullptr;
    ChCameraRecord* camera = nullptr;
    std::vector<float> vertices, normals;
    std::vector<uint8_t> image;
    float identity[16];

    void SetUp() override {
        if (!gl.ok()) GTEST_SKIP() << "no GL context on the test display";
        ClrSetDepth(8, 0);
        // Removed so that the result does not depend on the environment the tests are started
        // from.
        unsetenv("KQ_NO_SURFACE_OPTIMIZATION");
        // Three floats per pixel. The surface code is given these buffers directly, so they belong
        // to the fixture and are not resized during a test.
        vertices.assign(size_t(kSize) * kSize * 3, 0);
        normals.assign(size_t(kSize) * kSize * 3, 0);
        CoSurfaceInitialize(kSize, kSize, 0, vertices.data(), normals.data());
        CoSurfaceSetAspectRatio(1, 1);
        CoSurfaceSetQuickStep(1);
        CoPatchSetTransparency(0, 8, nullptr);
        // The curves outlive a test; emptied here, they make a Curves callback that is still
        // registered report no curves.
        addCurve.clear();
        cutCurve.clear();
        CoDatabaseInit();
        db = CoDatabaseAllocate();
        camera = ChCameraAllocate();
        ChCameraSetViewport(camera, 0, 255, 0, 255);
        ChCameraSetProjType(camera, CH_CAMERA_ORTHO);
        // 80 scene units over 256 pixels make 3.2 pixels per unit. The 64-unit image spans -32 to
        // 32 and leaves a margin of 8 units, about 25 pixels, on each side.
        ChCameraSetOrtho(camera, 0, -40, 40, -40, 40, 1, 1000);
        const float eye[3] = {0, 0, 100}, poi[3] = {0, 0, 0};
        ChCameraSetLookat(camera, eye, poi, 0);
        CoDatabaseSetCamera(db, camera);
        MathMatrixIdentity(identity);
        // The default picture is one opaque colour; several tests look for its red of 200.
        Image([](int, int) { return std::array<uint8_t, 4>{200, 60, 30, 255}; });
    }
    void TearDown() override {
        // The test framework runs TearDown after a skipped SetUp as well, and then neither
        // database nor camera exists.
        if (!gl.ok()) return;
        CoDatabaseDispose(&db);
        ChCameraDispose(&camera);
        CoTextureUnInitialize();
        CoPatchSetTransparency(0, 8, nullptr);
    }
    // Fills the image from pixel(x, y), which returns red, green, blue and matte. Row 0 ends up at
    // the bottom of the surface. Call it before Surface(), which stores a raw pointer into this
    // vector.
    template <typename F>
    void Image(F pixel) {
        image.assign(size_t(kSize) * kSize * 4, 0);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                auto p = pixel(x, y);
                for (int c = 0; c < 4; ++c)
                    image[size_t(y * kSize + x) * 4 + size_t(c)] = p[size_t(c)];
            }
    }
    // Allocates a node in the test database, showing the fixture's image as 8-bit RGBA. The given
    // flags are added to those the allocation has set.
    CoNode* Surface(int type, uint32_t flags = 0) {
        CoNode* n = CoSurfaceAllocate(db, "S");
        CoSurfaceData* d = CoSurfaceGet(n);
        CoSurfaceSetType(d, type);
        d->image = image.data();
        d->depth = 8;
        d->format = CLR_FMT_RGBA;
        d->layer = 0;
        n->flags |= flags;
        return n;
    }
    // Also sets the viewport and camera matrices, so a node can be rendered directly afterwards.
    // Depth is cleared with the colour, since depth left by an earlier picture could hide the next
    // one.
    void Clear(float grey = 0) {
        glDrawBuffer(GL_BACK);
        glClearColor(grey, grey, grey, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ChCameraViewport(camera);
        ChCameraSetup(camera);
    }
    // Renders on black, which Lit() relies on. Tests that need another background call Clear() and
    // CoNodeRender() themselves.
    int Render(CoNode* n, int quick = 0, int parity = -1) {
        Clear();
        return CoNodeRender(camera, n, identity, quick, parity);
    }
    // Rows come bottom first, as GL delivers them, which matches the upward y of Win().
    static std::vector<uint8_t> Read() {
        glFinish();
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        std::vector<uint8_t> p(256 * 256 * 4);
        glReadPixels(0, 0, 256, 256, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return p;
    }
    // The pointer goes into p, so a picture passed as a temporary may be used only within the same
    // expression.
    static const uint8_t* At(const std::vector<uint8_t>& p, int x, int y) {
        return &p[size_t(y * 256 + x) * 4];
    }
    // Counts pixels with some colour in them. Alpha is left out because Clear() sets it to 1
    // everywhere.
    static int Lit(const std::vector<uint8_t>& p) {
        int n = 0;
        for (size_t i = 0; i < p.size(); i += 4)
            n += p[i] || p[i + 1] || p[i + 2];
        return n;
    }
};

// Window pixel of scene point (x, y): the view shows -40..40 over 256 pixels.
int Win(float v) { return int((v + 40) / 80 * 256); }

TEST_F(SurfaceScreen, FullTransparencyRendersOnlyWithPremultipliedBlending) {
    for (int type : {CO_SURFACE_SQUARE, CO_SURFACE_BILINEAR}) {
        CoNode* n = Surface(type);
        CoSurfaceData* d = CoSurfaceGet(n);
        Render(n);
        // Establishes that the surface is visible first, so the black picture below must come from
        // the attribute.
        EXPECT_EQ(At(Read(), 128, 128)[0], 200) << type;
        // Attribute 7 is the transparency in percent. At 100 plain blending has nothing to show
        // and the render returns 0; in mode 1 the colour is still added, so the surface has to be
        // drawn.
        CoSurfaceSetAttribute(d, 7, 100, 0, 0);
        EXPECT_EQ(Render(n), 0);
        EXPECT_EQ(Lit(Read()), 0) << type;
        CoSurfaceSetBlendMode(d, 1);
        EXPECT_EQ(Render(n), 1);
        // The image covers about 205 x 205 pixels, roughly 42000, so the bound leaves ample room
        // and just rules out a few stray pixels.
        EXPECT_GT(Lit(Read()), 10000) << type;
        CoNodeDispose(&n);
    }
}

TEST_F(SurfaceScreen, TheVisibilityCropFollowsTheSidePlanes) {
    CoNode* n = Surface(CO_SURFACE_BILINEAR);
    CoSurfaceData* d = CoSurfaceGet(n);
    // drawn tells whether pixels arrive on screen, which is separate from the crop: at offset 150
    // the image spans 118 to 182, outside the view's 40, so it stays dark even when the whole crop
    // is kept. At offset 40 it spans 8 to 72 and is partly seen.
    struct Case {
        float offsetX;
        int optimisation;
        int x2; // -1: empty crop
        bool drawn;
    } cases[] = {
        {0, 1, 63, true},     // wholly in view
        {150, 1, -1, false},  // beyond the right side plane
        {-150, 1, -1, false}, // beyond the left one
        {150, 0, 63, false},  // the optimisation off keeps the whole crop
        {40, 0, 63, true},
    };
    for (const Case& c : cases) {
        CoSurfaceGetSettings()->optimisation = c.optimisation;
        CoSurfaceSetAttribute(d, 16, c.offsetX, 0, 0);
        // The crop is worked out while rendering, so it can be checked only after this call.
        Render(n);
        if (c.x2 < 0)
            EXPECT_LT(d->crop[2], d->crop[0]) << c.offsetX;
        else
            EXPECT_EQ(d->crop[2], c.x2) << c.offsetX << " " << c.optimisation;
        EXPECT_EQ(Lit(Read()) > 0, c.drawn) << c.offsetX << " " << c.optimisation;
    }
    // Half outside on the right: only the columns in view are kept (the image's left part).
    CoSurfaceGetSettings()->optimisation = 1;
    // The image now spans 8 to 72 and the view ends at 40, so about 32 of its 64 columns remain.
    // The bounds 30 and 63 allow some slack around that; the rows are not affected.
    CoSurfaceSetAttribute(d, 16, 40, 0, 0);
    Render(n);
    EXPECT_EQ(d->crop[0], 0);
    EXPECT_GT(d->crop[2], 30);
    EXPECT_LT(d->crop[2], 63);
    EXPECT_EQ(d->crop[3], 63);
    CoNodeDispose(&n);
}

TEST_F(SurfaceScreen, MatteCurvesDrawTheSameTexturedAndUntextured) {
    // The textured path needs the texture manager and its colour tables; the assertions stop the
    // test if these are missing, since the comparison would then not exercise them.
    CoTextureInitialize(kSize, kSize, 0);
    ASSERT_EQ(CoTextureLookupTablesSupported, 1);
    // At depth 8 coSurfaceColourTable() lowers this to 256, which is why curves of 256 entries are
    // enough below.
    ASSERT_EQ(CoTextureGetLUTSize(), 4096);
    // Four quadrants of their own colour and matte.
    Image([](int x, int y) {
        // Quadrants count from the lower left: 0 and 1 at the bottom, 2 and 3 at the top, with
        // mattes 40, 100, 160 and 230.
        const int q = (x >= 32) + 2 * (y >= 32);
        static const uint8_t c[4][4] = {
            {220, 40, 40, 40}, {40, 220, 40, 100}, {40, 40, 220, 160}, {200, 200, 60, 230}};
        return std::array<uint8_t, 4>{c[q][0], c[q][1], c[q][2], c[q][3]};
    });
    CoSurfaceSetLayerMatteCurvesCallback(Curves);
    addCurve.resize(256);
    cutCurve.resize(256);
    for (int i = 0; i < 256; ++i) {
        // Matte 40 gives 1600 / 128 = 12 here and 80 in the cut curve. Matte 230 exceeds 255 in
        // both formulas and is held there.
        addCurve[size_t(i)] = uint16_t(std::min(255, i * i / 128)); // darker mattes
        cutCurve[size_t(i)] = uint16_t(std::min(255, i + 40));      // a wider cut
    }
    // The loop left 40 here. An empty matte must stay empty, otherwise the curve would lift zero,
    // the case the next test covers.
    cutCurve[0] = 0;
    CoNode* n = Surface(CO_SURFACE_BILINEAR);
    std::vector<uint8_t> pictures[2];
    // The untextured picture comes first because the flag, once set, stays on the node.
    for (int textured = 0; textured < 2; ++textured) {
        if (textured) n->flags |= CO_DISPLAY_OPTION;
        // Grey rather than black: on a black background the cut pass would have nothing to darken
        // and could fail unnoticed.
        Clear(0.5f);
        CoNodeRender(camera, n, identity, 1, -1);
        pictures[textured] = Read();
    }
    // Compare well inside each quadrant: the two paths lay their meshes a little differently
    // at the edges.
    for (int qy : {0, 1})
        for (int qx : {0, 1})
            for (int dy = -6; dy <= 6; dy += 3)
                for (int dx = -6; dx <= 6; dx += 3) {
                    // A quadrant is 32 units or about 102 pixels wide, so samples up to 6 pixels
                    // from its centre stay well away from the edges.
                    const int x = Win(-16 + 32 * float(qx)) + dx, y = Win(-16 + 32 * float(qy)) + dy;
                    for (int c = 0; c < 3; ++c)
                        EXPECT_NEAR(At(pictures[0], x, y)[c], At(pictures[1], x, y)[c], 1)
                            << x << "," << y << " channel " << c;
                }
    // And both passes took effect: lower left, matte 40, cut at 80 and added at 12 over grey
    // 128: 128 (1 - 80/255) + 220 * 12/255.
    const uint8_t* c = At(pictures[1], Win(-16), Win(-16));
    // Red comes to 87.8 + 10.4 = 98.2 and green to 87.8 + 1.9 = 89.7. A missing cut would leave
    // the full 128 in the sum, a missing add would lower red by 10.
    EXPECT_NEAR(c[0], 128 * (1 - 80.0 / 255) + 220 * 12.0 / 255, 2);
    EXPECT_NEAR(c[1], 128 * (1 - 80.0 / 255) + 40 * 12.0 / 255, 2);
    CoNodeDispose(&n);
}

TEST_F(SurfaceScreen, ACurveThatLiftsZeroTurnsSkippingOff) {
    // Left half without matte (green), right half opaque (red).
    Image([](int x, int) {
        // The left half carries colour but a matte of zero, so it shows up only if the renderer
        // does not skip such pixels.
        return x < 32 ? std::array<uint8_t, 4>{0, 200, 0, 0} : std::array<uint8_t, 4>{200, 0, 0, 255};
    });
    CoSurfaceSetLayerMatteCurvesCallback(Curves);
    addCurve.resize(256);
    cutCurve.resize(256);
    for (int i = 0; i < 256; ++i)
        addCurve[size_t(i)] = cutCurve[size_t(i)] = uint16_t(i);
    // Set after the loop, which makes both curves the identity. The cut curve keeps 0 at 0, so
    // just the add pass changes: the left half should come out as black plus the full green of
    // 200.
    addCurve[0] = 255; // an empty matte becomes opaque in the add pass
    CoNode* n = Surface(CO_SURFACE_SQUARE, CO_LAYER_PROPERTY);
    Render(n, 0);
    auto p = Read();
    EXPECT_GT(At(p, Win(-16), 128)[1], 150); // the left half is drawn
    EXPECT_GT(At(p, Win(16), 128)[0], 150);
    CoNodeDispose(&n);
}

TEST_F(SurfaceScreen, FieldParityHalvesTheRowsAndUsesItsReloadBit) {
    CoTextureInitialize(kSize, kSize, 0);
    CoNode* n = Surface(CO_SURFACE_SQUARE, CO_DISPLAY_OPTION);
    CoSurfaceData* d = CoSurfaceGet(n);
    // Starts with no reload bit set, so the bits checked below were raised by the render itself.
    d->imageReloadMask = 0;
    // Asks for rows 10 to 50, both even, so the odd crop rows expected below show that the render
    // moved them to the field's lines.
    CoSurfaceGetCropLayerCallback(
        [](int, int, int, int* x1, int* y1, int* x2, int* y2) {
            *x1 = 0, *y1 = 10, *x2 = 63, *y2 = 50;
            return 1;
        },
        nullptr);
    Render(n, 0, 0);
    EXPECT_EQ(d->rowStep, 2);
    // Both ends must have the same parity, so that stepping by two from the first row lands on the
    // last.
    EXPECT_EQ(d->crop[1] % 2, 1);
    EXPECT_EQ(d->crop[3] % 2, 1);
    // After raising the whole mask the render spends bit parity + 1 = 1. The frame's bit 0 and the
    // other field's bit 2 must survive, as their textures are loaded separately.
    EXPECT_EQ(d->imageReloadMask, ~0u & ~(1u << 1));
    EXPECT_GT(Lit(Read()), 0);
    CoNodeDispose(&n);
}

// The interrupt function takes no arguments, so the counter is global and has to be reset before
// it is used.
int polls = 0;
// Answers 0 at the first poll and 1 at the second. The renderer polls ahead of each tile, so
// exactly one tile is drawn.
int StopAtSecondTile() { return ++polls >= 2; }

TEST_F(SurfaceScreen, TheLayerRendererDrawsTileByTileUntilInterrupted) {
    // Banks of 32 x 32 texels: the 64 x 64 image needs several tiles.
    CoTextureBoard board{};
    board.fastDefine = 1;
    board.banks = 1;
    // Limits each entry of the size table to 32 x 32, so that the 64 x 64 image cannot fit in one
    // tile.
    for (auto& row : board.maxSize)
        for (auto& size : row)
            size[0] = size[1] = 32;
    CoTextureInitializeBoard(&board, kSize, kSize, 0);
    // Made without a node or database, as for a direct call by the layer renderer. No database
    // frees it, hence the disposal at the end.
    CoSurfaceData* d = CoSurfaceAllocateData(nullptr, 0, 0);
    ASSERT_NE(d, nullptr);
    // A zero offset centres the square: 64 pixels are moved by -32, so it spans -32 to 32.
    CoSurfaceSetSquareOffset(d, 0, 0);
    Clear();
    uint32_t mask = ~0u;
    // The counter is cumulative, so the upload of this draw is the difference between two
    // readings.
    const uint64_t before = CoTextureUploadedTexels;
    polls = 0;
    EXPECT_EQ(CoSurfaceDrawTextureExtern(d, 0, 1, -1, 0, image.data(), 4, &mask, -1, 8,
                                         CLR_FMT_RGBA, 0, nullptr, nullptr, 1, 1, 1, 1, 0,
                                         StopAtSecondTile),
              0);
    EXPECT_EQ(polls, 2);
    const uint64_t oneTile = CoTextureUploadedTexels - before;
    EXPECT_GT(oneTile, 0u);
    // A bank holds 32 x 32 = 1024 of the image's 4096 texels; reaching the full number would mean
    // that the interruption came too late.
    EXPECT_LT(oneTile, uint64_t(kSize) * kSize);
    EXPECT_EQ(mask & 1u, 0u); // the frame's reload bit is spent
    // Without an interruption every tile is drawn: the image covers its square.
    Clear();
    // The interrupted draw has spent bit 0, so the mask is raised again to let this one start
    // afresh.
    mask = ~0u;
    EXPECT_EQ(CoSurfaceDrawTextureExtern(d, 0, 1, -1, 0, image.data(), 4, &mask, -1, 8,
                                         CLR_FMT_RGBA, 0, nullptr, nullptr, 1, 1, 1, 1, 0, nullptr),
              1);
    auto p = Read();
    // The samples lie at pixels 32, 128 and 224, while the square covers about 26 to 230, so a
    // missing tile leaves at least one of them black.
    for (int x : {Win(-30), Win(0), Win(30)})
        for (int y : {Win(-30), Win(0), Win(30)})
            EXPECT_EQ(At(p, x, y)[0], 200) << x << "," << y;
    CoSurfaceDisposeData(d);
}

// A handle is named by its place in a 4 x 4 grid, row * 4 + column, counted from the lower left. A
// bilinear surface uses the same names for its corners, hence 0, 3, 12 and 15.
TEST_F(SurfaceScreen, HandlePicksNameTheCorners) {
    CoNode* n = Surface(CO_SURFACE_BILINEAR);
    struct Case {
        float x, y;
        int name;
    } cases[] = {{-32, -32, 0}, {32, -32, 3}, {-32, 32, 12}, {32, 32, 15}};
    for (const Case& c : cases) {
        PointerX = short(Win(c.x));
        PointerY = short(Win(c.y));
        // Filled with -1, so the name checked below must have been written by the pick.
        CoPickPart part{{-1, -1, -1, -1, -1}};
        ASSERT_EQ(CoNodePick(camera, n, identity, 1, &part), 1) << c.name;
        EXPECT_EQ(part.word[0], c.name);
    }
    // Away from every handle and the outline: no hit.
    PointerX = PointerY = 128;
    CoPickPart part{{-1, -1, -1, -1, -1}};
    EXPECT_EQ(CoNodePick(camera, n, identity, 1, &part), 0);
    CoNodeDispose(&n);
}

TEST_F(SurfaceScreen, ShapeMidpointRendersAsTheMidpointGridDrawnDirectly) {
    // Colour varies with both x and y, up to 252, so a texel laid in the wrong place changes the
    // picture.
    Image([](int x, int y) {
        return std::array<uint8_t, 4>{uint8_t(x * 4), uint8_t(y * 4), 128, 255};
    });
    CoNode* n = Surface(CO_SURFACE_BICUBIC);
    CoSurfaceData* d = CoSurfaceGet(n);
    // A copy, because the current grid is edited in place below.
    const CoPatchGrid flat = d->shapeSet.current.grid;
    CoSurfaceAddShape(d, 0, 0, 0);
    // Halves the width and lifts the grid by 4. A point at (-32, -32) goes to (-16, -28), so the
    // midpoint expected at time 5 is (-24, -30).
    for (auto& p : d->shapeSet.current.grid.point)
        p[0] *= 0.5f, p[1] += 4;
    coSurfaceCompleteGrid(&d->shapeSet.current.grid);
    const CoPatchGrid second = d->shapeSet.current.grid;
    CoSurfaceAddShape(d, 10, 0, 0);
    // Linear interpolation between the shapes at 0 and 10 gives each a weight of one half at time
    // 5; another curve type need not.
    ChSetInterpType(d->channels[CO_SURF_SHAPE], CH_INTERP_LINEAR);
    ChCallUpdateCallback(n->channel, 5);
    Render(n);
    auto animated = Read();
    // The same grid laid directly on a surface without shapes.
    CoNode* m = Surface(CO_SURFACE_BICUBIC);
    CoPatchGrid& g = CoSurfaceGet(m)->shapeSet.current.grid;
    for (int p = 0; p < 16; ++p)
        for (int k = 0; k < 3; ++k)
            g.point[p][k] = (flat.point[p][k] + second.point[p][k]) / 2;
    // The second node has its own grid by now, so the first can go before the direct picture is
    // rendered.
    CoNodeDispose(&n);
    Render(m);
    auto direct = Read();
    // Compared byte for byte, with no tolerance: an interpolated grid must take the same drawing
    // path as one set by hand. The count below keeps two black pictures from passing.
    EXPECT_EQ(animated, direct);
    EXPECT_GT(Lit(direct), 5000);
    CoNodeDispose(&m);
}

TEST_F(SurfaceScreen, AShadowNodeUnderAGroupDrawsItsCastersShadow) {
    shadowMatte.assign(size_t(kSize) * kSize, 255);
    CoSurfaceSetShadowBufferCallback(ShadowBuffer);
    CoNode* surface = Surface(CO_SURFACE_SQUARE);
    CoSurfaceSetAttribute(CoSurfaceGet(surface), 7, 100, 0, 0); // the image itself is not drawn
    CoNode* group = CoNodeAllocate(db, "G", CO_GROUP, 0);
    CoNode* shadow = CoShadowAllocate(db, "Shadow");
    CoNode* root = CoDatabaseGetRoot(db);
    // Builds surface, group, shadow as a chain. Nodes start out under the root; each is linked to
    // its new parent before it leaves the root, so it does not stand without one in between.
    CoNodeAddChild(surface, group);
    CoNodeRemoveChild(root, CoNodeFindChild(root, group));
    CoNodeAddChild(group, shadow);
    CoNodeRemoveChild(root, CoNodeFindChild(root, shadow));
    CoShadowData* s = CoShadowGet(shadow);
    // Red 100, green 50 and opacity 50 percent, with blue left alone; the colours and the material
    // below follow from these.
    CoShadowSetAttribute(s, 0, 100, 0, 0);
    CoShadowSetAttribute(s, 1, 50, 0, 0);
    CoShadowSetAttribute(s, 3, 50, 0, 0);
    Clear();
    // Draws the whole tree, since the shadow node finds its caster from the surface passed on the
    // way down.
    CoDrawAll(db, 1, 0, 0, 0, -1);
    auto p = Read();
    const uint8_t* c = At(p, 128, 128);
    // The white background plays no part here, as Clear() left black: red is 255 * 1 * 0.5 = 127.5
    // and green 255 * 0.5 * 0.5 = 63.75.
    EXPECT_NEAR(c[0], 128, 2);
    EXPECT_NEAR(c[1], 64, 2);
    EXPECT_EQ(c[2], 0);
    // Outside any walk the shadow node finds no caster and draws nothing.
    Clear();
    EXPECT_EQ(CoNodeRender(camera, shadow, identity, 0, -1), 0);
    EXPECT_EQ(Lit(Read()), 0);
    // Its material carries the opacity casters receive.
    CoShadowDefineMaterial(s);
    float diffuse[4];
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    EXPECT_FLOAT_EQ(diffuse[0], 1.0f);
    EXPECT_FLOAT_EQ(diffuse[1], 0.5f);
    EXPECT_FLOAT_EQ(diffuse[3], 0.5f);
}

TEST_F(SurfaceScreen, MaterialFromTheChannels) {
    CoNode* n = Surface(CO_SURFACE_SQUARE);
    CoSurfaceData* d = CoSurfaceGet(n);
    CoSurfaceSetAttribute(d, 1, 50, 0, 0); // specular red
    CoSurfaceSetAttribute(d, 5, 25, 0, 0); // ambient green
    float specular[4], ambient[4], shininess;
    // With shininess 0 the specular colour must vanish entirely, alpha included. At 50 the red set
    // above shows as 0.5 and the untouched channels as 1.
    struct Case {
        float shininess;
        float specular[4];
    } cases[] = {{0, {0, 0, 0, 0}}, {50, {0.5f, 1, 1, 1}}};
    for (const Case& c : cases) {
        CoSurfaceSetAttribute(d, 0, c.shininess, 0, 0);
        CoSurfaceDefineMaterial(d);
        // Specular is read from the back face and the rest from the front, so a material defined
        // for one face alone would be noticed.
        glGetMaterialfv(GL_BACK, GL_SPECULAR, specular);
        glGetMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
        glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
        // Maps percent to GL's exponent range, whose limit is 128: 50 gives 64 and 100 gives 128.
        EXPECT_FLOAT_EQ(shininess, c.shininess * 1.28f);
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(specular[k], c.specular[k]) << c.shininess << " " << k;
        EXPECT_FLOAT_EQ(ambient[1], 0.25f);
        EXPECT_FLOAT_EQ(ambient[3], 1.0f);
    }
    // Lit, the image colours both ambient and diffuse ("DIFFUSE"), or the diffuse alone.
    n->flags |= CO_LIT;
    GLint mode = 0;
    for (int shading : {0, 1}) {
        CoSurfaceSetShadingMode(d, shading);
        CoNodeDraw(camera, n, identity, 0);
        EXPECT_EQ(CoSurfaceGetSettings()->updateNormals, 1);
        // The parameter remains readable after the draw, even though lighting has been switched
        // off again.
        glGetIntegerv(GL_COLOR_MATERIAL_PARAMETER, &mode);
        EXPECT_EQ(mode, shading == 0 ? GL_AMBIENT_AND_DIFFUSE : GL_DIFFUSE);
        EXPECT_FALSE(glIsEnabled(GL_LIGHTING)); // every drawing ends with lighting off
    }
    // Normals are needed for lighting alone, so an unlit draw must clear updateNormals again in
    // the shared settings.
    n->flags &= ~CO_LIT;
    CoNodeDraw(camera, n, identity, 0);
    EXPECT_EQ(CoSurfaceGetSettings()->updateNormals, 0);
    CoNodeDispose(&n);
}

TEST_F(SurfaceScreen, MissingImagesAndMattesDrawLinesOrNothing) {
    CoNode* n = Surface(CO_SURFACE_BICUBIC, CO_SELECTED);
    CoSurfaceData* d = CoSurfaceGet(n);
    d->image = nullptr;
    Clear();
    EXPECT_EQ(CoNodeDraw(camera, n, identity, 0), 1); // the mesh lines stand in
    EXPECT_GT(Lit(Read()), 0);
    // A missing image is no failure for the render: it reports 1 although nothing appears. The
    // interactive draw above shows the lines instead.
    EXPECT_EQ(Render(n), 1);
    EXPECT_EQ(Lit(Read()), 0);
    CoShadowParams p{0, 1, 1, 1, 1, {0, 0, 0, 0}, -1};
    Clear();
    EXPECT_EQ(CoNodeRenderShadow(camera, n, identity, 0, -1, &p), 1); // no shadow matte
    EXPECT_EQ(Lit(Read()), 0);
    CoNodeDispose(&n);
    // A surface without data draws nothing.
    CoNode* empty = CoNodeAllocate(db, "E", CO_SURFACE, 1);
    EXPECT_EQ(CoSurfaceGet(empty), nullptr);
    EXPECT_EQ(CoNodeDraw(camera, empty, identity, 0), 0);
    CoNodeDispose(&empty);
    // The null surface is caught by the guard at the top of the function. It answers 1, since 0
    // would tell the caller that the drawing was interrupted.
    EXPECT_EQ(CoSurfaceDrawTextureExtern(nullptr, 0, 1, -1, 0, image.data(), 4, nullptr, -1, 8,
                                         CLR_FMT_RGBA, 0, nullptr, nullptr, 1, 1, 1, 1, 0, nullptr),
              1);
}

TEST_F(SurfaceScreen, ThreeKindsOfSurfaceWithTheirEditingAids) {
    CoTextureInitialize(kSize, kSize, 0);
    // A checkerboard with squares of 8 texels, so that bends and shifts of the surfaces show in
    // the picture.
    Image([](int x, int y) {
        const bool a = (x / 8 + y / 8) % 2;
        return a ? std::array<uint8_t, 4>{220, 90, 40, 255} : std::array<uint8_t, 4>{40, 160, 220, 255};
    });
    CoSurfaceSetQuickStep(4);
    // 240 units over 256 pixels. Columns stand 75 units apart and images are 64 wide, which leaves
    // about 11 units between undeformed neighbours.
    ChCameraSetOrtho(camera, 0, -120, 120, -120, 120, 1, 1000);
    // Cleared once, before the loop, because the six surfaces build up one picture.
    Clear(0.2f);
    // The upper row is drawn untextured and the lower row, with CO_DISPLAY_OPTION, textured; the
    // three types stand in the same order in both.
    struct Placement {
        int type;
        uint32_t flags;
        float x, y;
    } placements[] = {
        {CO_SURFACE_SQUARE, 0, -75, 40},  {CO_SURFACE_BILINEAR, CO_HANDLES, 0, 40},
        {CO_SURFACE_BICUBIC, CO_HANDLES, 75, 40},
        {CO_SURFACE_SQUARE, CO_DISPLAY_OPTION, -75, -40},
        {CO_SURFACE_BILINEAR, CO_DISPLAY_OPTION | CO_HANDLES | CO_SELECTED, 0, -40},
        {CO_SURFACE_BICUBIC, CO_DISPLAY_OPTION | CO_HANDLES | CO_CURRENT, 75, -40},
    };
    for (const Placement& p : placements) {
        CoNode* n = Surface(p.type, p.flags);
        CoSurfaceData* d = CoSurfaceGet(n);
        if (p.type == CO_SURFACE_BILINEAR) {
            // 6.4 and 57.6 are a tenth and nine tenths of the 64-pixel image, so both pins are
            // moved in by the same share.
            CoSurfaceSetOffset(d, 2, 6.4f, 6.4f, 0, 0); // lower-left pin
            CoSurfaceSetOffset(d, 1, 57.6f, 57.6f, 0, 0);
        }
        if (p.type == CO_SURFACE_BICUBIC) {
            // Handle 15 is a corner and 5, in row 1 and column 1, an inner point. Positions are
            // read first and moved by a difference, so the test does not depend on where the
            // default grid lies.
            CoPickPart part{{15, -1, -1, -1, -1}};
            float x, y, z;
            CoNodeGetPositionPart(n, &x, &y, &z, &part);
            CoNodeSetPositionPart(n, x + 10, y + 8, z, &part, 0, 0);
            part.word[0] = 5;
            CoNodeGetPositionPart(n, &x, &y, &z, &part);
            CoNodeSetPositionPart(n, x - 6, y + 6, z, &part, 0, 0);
        }
        float m[16];
        MathMatrixIdentity(m);
        // Elements 12 and 13 hold the x and y translation in GL's column-major layout.
        m[12] = p.x;
        m[13] = p.y;
        // Set again for each surface, so that its drawing starts from the camera's own viewport
        // and matrices whatever the one before left behind.
        ChCameraViewport(camera);
        ChCameraSetup(camera);
        CoNodeDraw(camera, n, m, 0);
    }
    gl.ExpectGolden("../../scene/testdata/coSurface_views.ppm");
}

} // namespace
