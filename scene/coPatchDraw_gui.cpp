// Patch drawing in a GL context: an image drawn as vertex colours and as a texture reads back
// alike; GL's feedback mode shows the vertex stream (skipped clear quads, crops widened to the
// step, the pushed last column, field strips, the alpha table); handles pick by their names and
// keep their size on screen; outlines draw the strips they should.
#include "coPatch.h"
#include "coTexture.h"

#include "chanedit/camera.h"
#include "frame/colordepth.h"
#include "geometry/gltest.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

namespace {

using geometrytest::FbPrim;
using geometrytest::Feedback;

// Each test gets its own context of 256 x 256 pixels and starts at 8 bits with no transparency.
// TearDown puts the module-wide texture and transparency settings back, because these outlive the
// fixture and would carry over into the next test.
struct PatchScreen : ::testing::Test {
    geometrytest::GLContext gl{256, 256};
    void SetUp() override {
        // GTEST_SKIP returns from SetUp, so the GL calls below are not reached without a context.
        if (!gl.ok()) GTEST_SKIP() << "no GL context on the test display";
        ClrSetDepth(8, 0);
        CoPatchSetTransparency(0, 8, nullptr);
        geometrytest::GLContext::Ortho(256, 256);
        // Smooth shading is needed for the tests that compare blended vertex colours. With
        // blending off, a pixel's alpha does not affect the colour that is read back.
        glShadeModel(GL_SMOOTH);
        glDisable(GL_BLEND);
    }
    void TearDown() override {
        CoTextureUnInitialize();
        CoTextureNoFastDefine = 0;
        CoPatchSetTransparency(0, 8, nullptr);
    }
    // Object units: four per window pixel, so images up to 1024 pixels stay in view.
    static void Wide() { geometrytest::GLContext::Ortho(1024, 1024); }
};

// The shoelace sum in square window pixels. The absolute value makes the winding irrelevant, so
// the areas of triangles and quads can be added up whatever way GL splits them.
double Area(const FbPrim& p) {
    double a = 0;
    for (size_t i = 0; i < p.v.size(); ++i) {
        const auto& u = p.v[i];
        const auto& w = p.v[(i + 1) % p.v.size()];
        a += double(u.x) * w.y - double(w.x) * u.y;
    }
    return std::abs(a) / 2;
}

// Leaves out line, point and other tokens. GL may hand one quad back as two triangles, so the
// tests measure area and extent, or gather values in sets, rather than count the quads.
std::vector<FbPrim> Polygons(const std::vector<FbPrim>& all) {
    std::vector<FbPrim> out;
    for (const FbPrim& p : all)
        if (p.token == GL_POLYGON_TOKEN) out.push_back(p);
    return out;
}

// A 64 x 64 checker of 8-pixel squares, RGBA at the depth (12-bit values in the top bits).
std::vector<uint16_t> Checker(int depth, std::vector<uint8_t>* bytes) {
    const uint8_t a[4] = {200, 40, 90, 255}, b[4] = {30, 180, 220, 255};
    std::vector<uint16_t> words(64 * 64 * 4);
    bytes->assign(64 * 64 * 4, 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            for (int c = 0; c < 4; ++c) {
                // Squares whose indices add up to an odd number get a, the others b, so pixel (0,
                // 0) is b and pixel (8, 0) is a.
                const uint8_t v = ((x / 8 + y / 8) % 2 ? a : b)[c];
                (*bytes)[size_t(y * 64 + x) * 4 + size_t(c)] = v;
                // Scales a byte to 12 bits, rounded by the 127, then shifts it to the top of the
                // word. A byte of 200 gives 819127 / 255 = 3212, stored as 51392, which reads back
                // as 200 of 255.
                words[size_t(y * 64 + x) * 4 + size_t(c)] = uint16_t((v * 4095 + 127) / 255 << 4);
            }
    (void)depth;
    return words;
}

// Reads the lower left corner of the back buffer, where the tests draw at one unit a pixel. GL
// returns the bottom row first, so row y of the result is row y of the image. Rows of 256 bytes
// need no padding at alignment 4.
std::vector<uint8_t> Read64() {
    glFinish();
    std::vector<uint8_t> p(64 * 64 * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
}

TEST_F(PatchScreen, ColoursAndTextureOfACheckerReadBackAlike) {
    for (int fast : {1, 0})
        for (int depth : {8, 12}) {
            SCOPED_TRACE(testing::Message() << "fast " << fast << " depth " << depth);
            // The texture module is shut down first and started again after the flag and the depth
            // are set, so each of the four combinations begins afresh.
            CoTextureUnInitialize();
            CoTextureNoFastDefine = !fast;
            ClrSetDepth(depth, 0);
            CoTextureInitialize(720, 576, 0);
            std::vector<uint8_t> bytes;
            std::vector<uint16_t> words = Checker(depth, &bytes);
            const void* pixels = depth == 8 ? static_cast<const void*>(bytes.data()) : words.data();
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
            // There is no half-pixel shift here, so the vertices stand on pixel corners and each
            // pixel shows a blend of four image pixels. That makes the comparison one of
            // interpolation, not just of plain colours.
            CoPatchDrawSquareNew(64, 64, 0, 0, 63, 63, 1, 1, 0, pixels, depth, 0, 0, 0);
            std::vector<uint8_t> colours = Read64();
            glClear(GL_COLOR_BUFFER_BIT);
            CoTextureSlot* s = CoTextureLoadOne(const_cast<void*>(pixels), depth, CLR_FMT_RGBA, 4,
                                                64, 64, 0, -1, -1, -1, -1, 0);
            ASSERT_NE(s, nullptr);
            float s0, ds, t0, dt;
            // The coordinates come from the loaded slot, since the image need not fill the texture
            // that holds it.
            CoTextureGetCoords(s, &s0, &ds, &t0, &dt);
            CoTextureBind(s);
            CoPatchDrawSquareTextureNew(64, 64, 0, 0, 63, 63, 1, s0, ds, t0, dt, 1, 0, 0, 1, 1, 1,
                                        1, 1, 1);
            CoTextureUnBind(s);
            std::vector<uint8_t> textured = Read64();
            int differing = 0, compared = 0;
            // The last column and row are left out, as there is no vertex interval beyond pixel 63
            // to cover them.
            for (int y = 0; y < 63; ++y)
                for (int x = 0; x < 63; ++x) {
                    // Where four squares meet, the two triangles of a quad cannot follow the
                    // bilinear blend of the texture: those cells are left out.
                    if (x % 8 == 7 && y % 8 == 7) continue;
                    ++compared;
                    for (int c = 0; c < 3; ++c) {
                        const size_t i = size_t(y * 64 + x) * 4 + size_t(c);
                        // A difference of one level is allowed for rounding in the two
                        // interpolations.
                        if (std::abs(int(colours[i]) - int(textured[i])) > 1) {
                            ++differing;
                            ADD_FAILURE() << x << "," << y << " channel " << c << ": "
                                          << int(colours[i]) << " " << int(textured[i]);
                            break;
                        }
                    }
                    // Ends the test after the sixth bad pixel, so that a general failure does not
                    // fill the log with thousands of lines.
                    if (differing > 5) return;
                }
            EXPECT_EQ(differing, 0) << "of " << compared;
            // The edge cells show both colours of the checker, so they were blended alike.
            EXPECT_NE(colours[size_t(3 * 64 + 7) * 4], colours[size_t(3 * 64 + 6) * 4]);
        }
    ClrSetDepth(8, 0);
}

// The flat grid as one textured quad, pixel centres on the vertices: every pixel of the image
// comes back, the last column and row too, where the strips give the same colours but leave
// those two uncovered; clear pixels, skipped, keep what was under them.
TEST_F(PatchScreen, TheQuadGivesEveryPixelTheStripsGiveAllButTheLastColumnAndRow) {
    for (int depth : {8, 12}) {
        SCOPED_TRACE(testing::Message() << "depth " << depth);
        ClrSetDepth(depth, 0);
        std::vector<uint8_t> bytes;
        std::vector<uint16_t> words = Checker(depth, &bytes);
        for (int y = 20; y < 30; ++y) // a clear band
            for (int x = 0; x < 64; ++x)
                bytes[size_t(y * 64 + x) * 4 + 3] = 0, words[size_t(y * 64 + x) * 4 + 3] = 0;
        const void* pixels = depth == 8 ? static_cast<const void*>(bytes.data()) : words.data();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        // Moves the vertices from the pixel corners to the pixel centres, so each pixel should
        // show exactly one image pixel's colour.
        glTranslatef(0.5f, 0.5f, 0);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        // Clear pixels are skipped here, so the band must keep the black of the cleared buffer.
        ASSERT_TRUE(CoPatchDrawSquareQuad(64, 64, 0, 0, 63, 63, pixels, depth, 1));
        const std::vector<uint8_t> quad = Read64();
        glClear(GL_COLOR_BUFFER_BIT);
        // Here clear pixels are not skipped, so the strips paint the band's colours as well. The
        // strip comparison below leaves the band out for that reason.
        CoPatchDrawSquareNew(64, 64, 0, 0, 63, 63, 1, 1, 0, pixels, depth, 0, 0, 0);
        const std::vector<uint8_t> strips = Read64();
        glPopMatrix();
        int off = 0, stripsOff = 0, uncovered = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const size_t i = size_t(y * 64 + x) * 4;
                const bool clear = y >= 20 && y < 30;
                for (int c = 0; c < 3; ++c) {
                    // The bytes serve as the expected values at both depths, since the 12-bit
                    // words are made from them and come back within one level.
                    const int want = clear ? 0 : bytes[i + size_t(c)];
                    off += std::abs(int(quad[i + size_t(c)]) - want) > 1;
                    if (x < 63 && y < 63 && !clear)
                        stripsOff += std::abs(int(strips[i + size_t(c)]) - want) > 1;
                }
                // The last column and row together have 64 + 64 - 1 = 127 pixels, the shared
                // corner counted once. No checker colour is black, so a sum of 0 means the pixel
                // was not drawn.
                uncovered += (x == 63 || y == 63) && strips[i] + strips[i + 1] + strips[i + 2] == 0;
            }
        EXPECT_EQ(off, 0);
        EXPECT_EQ(stripsOff, 0);
        EXPECT_EQ(uncovered, 127) << "the strips covered the last column and row";
    }
    ClrSetDepth(8, 0);
    // Lighting needs normals at the vertices, and the quad gives none.
    glEnable(GL_LIGHTING);
    std::vector<uint8_t> lit(64 * 64 * 4, 255);
    EXPECT_FALSE(CoPatchDrawSquareQuad(64, 64, 0, 0, 63, 63, lit.data(), 8, 0))
        << "a lit grid is the strips'";
    glDisable(GL_LIGHTING);
}

TEST_F(PatchScreen, SkippingClearQuadsLeavesTheFourAroundOnePixel) {
    std::vector<uint8_t> image(16 * 16 * 4, 0);
    // With each pixel clear, skipping must leave no polygon at all.
    auto prims = Polygons(Feedback(
        [&] { CoPatchDrawSquareNew(16, 16, 0, 0, 15, 15, 1, 1, 0, image.data(), 8, 1, 0, 0); }));
    EXPECT_TRUE(prims.empty());
    for (int depth : {8, 12}) {
        std::vector<uint16_t> words(16 * 16 * 4, 0);
        // Pixel (7, 7) is the one visible pixel at either depth. The 12-bit image also holds a
        // value just under the limit at (2, 2), which would widen the measured extent if it were
        // taken as visible.
        image[(7 * 16 + 7) * 4 + 3] = 255;
        words[(7 * 16 + 7) * 4 + 3] = 16; // the least 12-bit value that is not zero
        words[(2 * 16 + 2) * 4 + 3] = 15; // below it: clear
        const void* pixels = depth == 8 ? static_cast<const void*>(image.data()) : words.data();
        prims = Polygons(Feedback(
            [&] { CoPatchDrawSquareNew(16, 16, 0, 0, 15, 15, 1, 1, 0, pixels, depth, 1, 0, 0); }));
        double area = 0;
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (const FbPrim& p : prims) {
            area += Area(p);
            for (const auto& v : p.v) {
                minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
                minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
            }
        }
        // The four quads around the pixel cover columns 6 to 8 and rows 6 to 8, which makes 2 x 2
        // = 4.
        EXPECT_NEAR(area, 4.0, 1e-3) << depth;
        EXPECT_EQ(minX, 6.0f);
        EXPECT_EQ(maxX, 8.0f);
        EXPECT_EQ(minY, 6.0f);
        EXPECT_EQ(maxY, 8.0f);
        // Without skipping: every quad of the image.
        area = 0;
        for (const FbPrim& p : Polygons(Feedback([&] {
                 CoPatchDrawSquareNew(16, 16, 0, 0, 15, 15, 1, 1, 0, pixels, depth, 0, 0, 0);
             })))
            area += Area(p);
        // Sixteen vertices span 15 intervals each way. The pushed last column and row add two
        // slivers of 15 by 0.0015, and their tiny common corner falls within the tolerance.
        EXPECT_NEAR(area, 15 * 15 + 15 * 0.0015 * 2, 0.01);
    }
}

// The distinct vertex coordinates, sorted, so that a test can count columns and look at the last
// two.
struct Extent {
    std::vector<float> xs, ys;
};

// Vertex positions in object units of the wide view.
Extent Positions(const std::vector<FbPrim>& prims) {
    Extent e;
    for (const FbPrim& p : prims)
        for (const auto& v : p.v) {
            // Feedback gives window pixels, and the wide view maps 1024 units onto 256 of them.
            e.xs.push_back(v.x * 4);
            e.ys.push_back(v.y * 4);
        }
    std::sort(e.xs.begin(), e.xs.end());
    e.xs.erase(std::unique(e.xs.begin(), e.xs.end()), e.xs.end());
    std::sort(e.ys.begin(), e.ys.end());
    e.ys.erase(std::unique(e.ys.begin(), e.ys.end()), e.ys.end());
    return e;
}

TEST_F(PatchScreen, CropsFollowTheStepAndTheLastIntervalEndsJustBeyondTheImage) {
    Wide();
    std::vector<uint8_t> image(720 * 40 * 4, 255);
    Extent e = Positions(Polygons(Feedback([&] {
        // The crop starts and ends between steps and is widened both ways: columns 5 to 95 become
        // 0 to 100, which is 11 vertex columns, and rows 5 to 15 become 0 to 20.
        CoPatchDrawSquareNew(720, 40, 5, 5, 95, 15, 10, 10, 0, image.data(), 8, 0, 0, 0);
    })));
    ASSERT_FALSE(e.xs.empty());
    EXPECT_EQ(e.xs.front(), 0.0f);
    EXPECT_NEAR(e.xs.back(), 100.0015f, 2e-4);
    EXPECT_EQ(e.xs.size(), 11u);
    EXPECT_EQ(e.ys.front(), 0.0f);
    EXPECT_NEAR(e.ys.back(), 20.0015f, 2e-4); // the last strip's far row is pushed too
    e = Positions(Polygons(Feedback([&] {
        // This crop ends at the image's edge, where no whole step is left. The columns are 700,
        // 710 and 719, so the last interval is 9 wide.
        CoPatchDrawSquareNew(720, 40, 700, 0, 719, 39, 10, 10, 0, image.data(), 8, 0, 0, 0);
    })));
    ASSERT_GE(e.xs.size(), 3u);
    EXPECT_NEAR(e.xs.back(), 719.0015f, 2e-4);
    EXPECT_EQ(e.xs[e.xs.size() - 2], 710.0f);
    EXPECT_NEAR(e.ys.back(), 39.0015f, 2e-4); // the last strip spans the remainder of 9 rows
    EXPECT_EQ(e.ys[e.ys.size() - 2], 30.0f);
}

TEST_F(PatchScreen, FieldRowsDrawStripsOfTwoRowsColouredFromThem) {
    Wide();
    std::vector<uint8_t> image(4 * 576 * 4);
    for (int y = 0; y < 576; ++y)
        for (int x = 0; x < 4; ++x) {
            uint8_t* p = &image[size_t(y * 4 + x) * 4];
            // Writes the row number into the colour, red for the low part and green for the
            // multiples of 256. Row 300 becomes red 44 and green 1, so a vertex in the feedback
            // tells which row it was coloured from.
            p[0] = uint8_t(y % 256), p[1] = uint8_t(y / 256), p[2] = 0, p[3] = 255;
        }
    std::set<std::pair<int, int>> strips;
    auto all = Feedback(
        [&] { CoPatchDrawSquareNew(4, 576, 0, 1, 3, 575, 1, 2, 1, image.data(), 8, 0, 0, 0); });
    for (const FbPrim& p : Polygons(all)) {
        float lo = 1e9f, hi = -1e9f;
        for (const auto& v : p.v)
            lo = std::min(lo, v.y * 4), hi = std::max(hi, v.y * 4);
        // The last strip's far edge lies at about 575.0015, and the floor brings it back to row
        // 575. The small allowance keeps an edge that arrives slightly under a whole number from
        // losing a row.
        const int a = int(std::lround(lo)), b = int(std::floor(hi + 1e-3f));
        // A strip arrives as several polygons, and the set keeps each pair of rows once.
        strips.insert({a, b});
        for (const auto& v : p.v) {
            const int row =
                int(std::lround(v.rgba[0] * 255)) + 256 * int(std::lround(v.rgba[1] * 255));
            // Both rows of a strip are drawn from their own pixels. A colour from the row between
            // them would mean that the other field was mixed in.
            EXPECT_TRUE(row == a || row == b) << row << " in strip " << a << "-" << b;
        }
    }
    // Rows 1 to 575 are 574 apart, which makes 287 strips of two rows.
    ASSERT_EQ(strips.size(), 287u);
    int k = 0;
    // The set is ordered by first row, so k follows the strips upwards and a gap or an overlap
    // shows at once.
    for (auto [a, b] : strips) {
        EXPECT_EQ(a, 1 + 2 * k);
        EXPECT_EQ(b, 3 + 2 * k);
        ++k;
    }
}

TEST_F(PatchScreen, AlphaTableScalesTheDrawnAlpha) {
    std::vector<uint8_t> image(2 * 2 * 4, 255);
    // One pixel gets the least alpha. Halved and rounded it stays 1, while 255 becomes 128.
    image[3] = 1;
    CoPatchSetTransparency(0.5f, 8, nullptr);
    std::set<int> alphas;
    for (const FbPrim& p : Polygons(Feedback(
             [&] { CoPatchDrawSquareNew(2, 2, 0, 0, 1, 1, 1, 1, 0, image.data(), 8, 0, 0, 0); })))
        for (const auto& v : p.v)
            alphas.insert(int(std::lround(v.rgba[3] * 255)));
    EXPECT_EQ(alphas, (std::set<int>{1, 128}));
    // The curve lifts each alpha to full coverage. The pixels hold 100 in all four channels, so
    // the colour shows whether the curve was wrongly applied there too.
    std::vector<uint16_t> curve(4096, 4095), deep(2 * 2 * 4, 100 << 4);
    // The transparency is 0 here, so the table is in use because of the curve alone.
    CoPatchSetTransparency(0, 12, curve.data());
    for (const FbPrim& p : Polygons(Feedback(
             [&] { CoPatchDrawSquareNew(2, 2, 0, 0, 1, 1, 1, 1, 0, deep.data(), 12, 0, 0, 0); })))
        for (const auto& v : p.v) {
            EXPECT_FLOAT_EQ(v.rgba[3], 1.0f);
            EXPECT_NEAR(v.rgba[0], 100.0 * 16 / 65535, 1e-4);
        }
    // The quick textured mesh takes full coverage through the table of either depth: half
    // transparent at 12 bits is half, not a byte of the deep table read as an 8-bit one.
    std::vector<float> mesh = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    for (int depth : {8, 12}) {
        CoPatchSetTransparency(0.5f, depth, nullptr);
        std::set<int> quick;
        for (const FbPrim& p : Polygons(Feedback([&] {
                 // The smallest mesh that draws: two columns and one strip at step 1.
                 CoPatchDrawMeshQuickTexture(mesh.data(), nullptr, 2, 2, 1, 0, 1, 0, 1, nullptr);
             })))
            for (const auto& v : p.v)
                quick.insert(int(std::lround(v.rgba[3] * 255)));
        EXPECT_EQ(quick, std::set<int>{128}) << depth << " bits";
    }
    // A shadow takes its alpha from the matte under the given colour.
    std::vector<uint8_t> matte = {0, 64, 128, 255};
    // Turns the table off again after the loop left it at half transparency, so that the matte's
    // values come through unchanged.
    CoPatchSetTransparency(0, 8, nullptr);
    std::set<int> shadow;
    for (const FbPrim& p : Polygons(Feedback([&] {
             CoPatchDrawSquareShadowNew(2, 2, 0, 0, 1, 1, 1, 1, 0, matte.data(), 8, 1, 0, 1.0f,
                                        0.5f, 0, 0.25f);
         })))
        for (const auto& v : p.v) {
            shadow.insert(int(std::lround(v.rgba[3] * 255)));
            // The green of 0.5 is cut to 127 of 255 when it is made a byte.
            EXPECT_NEAR(v.rgba[1], 127.0 / 255, 1e-3);
        }
    EXPECT_EQ(shadow, (std::set<int>{0, 64, 128, 255}));
}

TEST_F(PatchScreen, MeshDrawingFollowsTheVertexArray) {
    // A bilinear mesh over a trapezoid: the drawn corners are the mesh's.
    CoPatchGrid g{};
    // The corners are listed along u first and then v: (0, 0), (1, 0), (0, 1), (1, 1).
    const float corners[4][3] = {{10, 10, 0}, {200, 20, 0}, {30, 150, 0}, {180, 190, 0}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 3; ++k) {
                const float u = float(i) / 3, v = float(j) / 3;
                // The sixteen control points are spread evenly between the corners, so the whole
                // grid describes the same trapezoid.
                g.point[4 * i + j][k] = corners[0][k] * (1 - u) * (1 - v) +
                                        corners[1][k] * u * (1 - v) + corners[2][k] * (1 - u) * v +
                                        corners[3][k] * u * v;
            }
    const int nx = 21, ny = 11;
    int cx, cy;
    CoPatchComputeSize(nx, ny, 1, &cx, &cy);
    std::vector<float> vertices(size_t(cx * cy * 3)), normals(vertices.size());
    CoPatchComputeBilinear(&g, nx, ny, vertices.data(), normals.data(), 0);
    std::vector<uint8_t> image(size_t(nx * ny * 4), 255);
    double area = 0;
    float maxX = 0;
    for (const FbPrim& p : Polygons(Feedback([&] {
             CoPatchDrawMeshNew(vertices.data(), normals.data(), nx, ny, 0, 0, nx - 1, ny - 1, 1, 1,
                                0, image.data(), 8, 0);
         }))) {
        area += Area(p);
        for (const auto& v : p.v)
            maxX = std::max(maxX, v.x);
    }
    // The quadrilateral's own area (the mesh's last row and column lie a little beyond it).
    const float quad[4][2] = {{10, 10}, {200, 20}, {180, 190}, {30, 150}};
    double shoelace = 0;
    for (int i = 0; i < 4; ++i)
        shoelace +=
            double(quad[i][0]) * quad[(i + 1) % 4][1] - double(quad[(i + 1) % 4][0]) * quad[i][1];
    shoelace = std::abs(shoelace) / 2;
    // The mesh must be a little larger than the trapezoid. It overshoots by 0.0015 of the extent
    // in each direction, about 0.3 percent of the area, which the upper limit of 0.4 percent
    // allows.
    EXPECT_GT(area, shoelace);
    EXPECT_LT(area, shoelace * 1.004);
    // The corner at x = 200 ends an edge that is 190 wide, so the overshoot there is 0.285.
    EXPECT_NEAR(maxX, 200 + 0.0015 * 190, 0.05);
    // A single column at step 1 draws nothing.
    EXPECT_TRUE(Polygons(Feedback([&] {
                    CoPatchDrawMeshNew(vertices.data(), nullptr, nx, ny, 4, 0, 4, ny - 1, 1, 1, 0,
                                       image.data(), 8, 0);
                })).empty());
    // Textured: one coordinate per vertex, the texture's width across the mesh's columns.
    float sMin = 1e9f, sMax = -1e9f;
    for (const FbPrim& p : Polygons(Feedback([&] {
             // ds is one pixel's share of the texture width, and the drawing stretches it over the
             // 20 intervals between the 21 columns. That is why the largest s should be 1 and not
             // 20/21.
             CoPatchDrawMeshTextureNew(vertices.data(), normals.data(), nx, ny, 0, 0, nx - 1,
                                       ny - 1, 1, 0, 1.0f / nx, 0, 1.0f / ny, 1, 0, 0, 1, 1, 1, 1);
         })))
        for (const auto& v : p.v)
            sMin = std::min(sMin, v.st[0]), sMax = std::max(sMax, v.st[0]);
    EXPECT_NEAR(sMin, 0, 1e-5);
    EXPECT_NEAR(sMax, 1, 1e-5);
}

TEST_F(PatchScreen, CropsOutsideTheImageAndDegenerateMeshesDrawSafely) {
    std::vector<uint8_t> image(16 * 16 * 4, 255);
    // A crop reaching past the image is drawn over the image's part of it.
    float maxX = 0;
    for (const FbPrim& p : Polygons(Feedback([&] {
             // Both ends of the crop lie outside the image. Reading pixels at those positions
             // would leave the array, so the crop has to be clamped to 0 to 15 first.
             CoPatchDrawSquareNew(16, 16, -5, -5, 1000, 1000, 1, 1, 0, image.data(), 8, 1, 0, 0);
         })))
        for (const auto& v : p.v)
            maxX = std::max(maxX, v.x);
    EXPECT_NEAR(maxX, 15.0015f, 1e-4);
    // Room for the two columns that a mesh has at the least, even when the image is one pixel
    // wide.
    std::vector<float> vertices(2 * 16 * 3, 1.0f), normals(vertices.size(), 0.0f);
    auto nothing = [&](auto draw) { return Polygons(Feedback(draw)).empty(); };
    // This crop begins to the right of the image, so nothing is left of it after clamping. The
    // next one is reversed, from column 5 to column 4.
    EXPECT_TRUE(nothing(
        [&] { CoPatchDrawSquareNew(16, 16, 20, 0, 30, 15, 1, 1, 0, image.data(), 8, 0, 0, 0); }));
    EXPECT_TRUE(nothing(
        [&] { CoPatchDrawSquareNew(16, 16, 5, 5, 4, 9, 1, 1, 0, image.data(), 8, 0, 0, 0); }));
    EXPECT_TRUE(nothing([&] {
        // An image one pixel wide leaves a single pixel column, and no quad can be made from it.
        CoPatchDrawMeshNew(vertices.data(), normals.data(), 1, 16, 0, 0, 0, 15, 1, 1, 0,
                           image.data(), 8, 0);
    }));
    EXPECT_TRUE(nothing([&] {
        CoPatchDrawMeshTextureNew(vertices.data(), normals.data(), 1, 16, 0, 0, 0, 15, 1, 0, 1, 0,
                                  1, 1, 0, 0, 1, 1, 1, 1);
    }));
    EXPECT_TRUE(nothing([&] {
        // A step larger than the image leaves one vertex column.
        CoPatchDrawMeshQuickTexture(vertices.data(), normals.data(), 16, 16, 20, 0, 1, 0, 1,
                                    nullptr);
    }));
    EXPECT_TRUE(nothing([&] {
        // A null vertex array is given with an otherwise valid crop, so the null test alone
        // decides.
        CoPatchDrawMeshShadowNew(nullptr, 16, 16, 0, 0, 15, 15, 1, 1, 0, image.data(), 8, 1, 0, 1,
                                 1, 1, 1);
    }));
}

// Draws the handles in GL's selection mode and returns the names that were hit. The current
// matrices are the view volume, so a handle is reported when it lies within them.
std::set<unsigned> PickNames(ChCameraRecord* camera, const CoPatchGrid& g, int type) {
    static GLuint hits[512];
    // GL needs the buffer before it enters selection mode and writes to it until the mode is left,
    // so the array has to stay valid between the two glRenderMode calls.
    glSelectBuffer(512, hits);
    glRenderMode(GL_SELECT);
    glInitNames();
    // Puts one entry on the name stack, because glLoadName is an error while the stack is empty.
    glPushName(0);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    CoPatchDrawHandles(camera, identity, &g, type, -1);
    // Leaving selection mode returns the number of hits, or -1 when the buffer overflowed. In that
    // case the loop does not run and the set comes back empty.
    const int n = glRenderMode(GL_RENDER);
    std::set<unsigned> names;
    for (int i = 0, at = 0; i < n; ++i) {
        const GLuint count = hits[at];
        // A hit record is the number of names, the smallest and largest depth, then the names.
        // These so start three places in, and the next record follows after them.
        for (GLuint k = 0; k < count; ++k)
            names.insert(hits[at + 3 + int(k)]);
        at += 3 + int(count);
    }
    return names;
}

TEST_F(PatchScreen, HandlesPickByNameAndKeepTheirSizeOnScreen) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    ChCameraRecord* camera = ChCameraAllocate();
    // The handle size is worked out from the camera's viewport, here 255 pixels across.
    camera->vpLeft = camera->vpBottom = 0;
    camera->vpRight = camera->vpTop = 255;
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::copy(identity, identity + 16, camera->matrix);
    CoPatchGrid g{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // The points stand at -0.75, -0.25, 0.25 and 0.75 on both axes, all inside the view,
            // so a missing name means that the handle was not drawn.
            g.point[4 * i + j][0] = -0.75f + 0.5f * float(i);
            g.point[4 * i + j][1] = -0.75f + 0.5f * float(j);
        }
    // Names are 4 j + i, so the bilinear patch offers its four corners. The bicubic one below adds
    // the tangent points and leaves out the inner four: 5, 6, 9 and 10.
    EXPECT_EQ(PickNames(camera, g, 2), (std::set<unsigned>{0, 3, 12, 15}));
    EXPECT_EQ(PickNames(camera, g, 4),
              (std::set<unsigned>{0, 1, 2, 3, 4, 7, 8, 11, 12, 13, 14, 15}));
    // Handle 5 alone: the inner point (1, 1), about five pixels across at any zoom.
    for (float zoom : {1.0f, 3.0f}) {
        camera->matrix[0] = camera->matrix[5] = zoom;
        auto prims = Polygons(Feedback([&] { CoPatchDrawHandles(camera, identity, &g, 4, 5); }));
        ASSERT_EQ(prims.size(), 2u) << zoom; // one rectangle, as two triangles
        float lo = 1e9f, hi = -1e9f, cy = 0;
        for (const FbPrim& p : prims)
            for (const auto& v : p.v)
                lo = std::min(lo, v.x), hi = std::max(hi, v.x), cy += v.y / 6;
        // The width is 10/255 of a view that runs from -1 to 1 over 256 pixels, so 128 pixels a
        // unit give about 5. The zoom does not enter into it.
        EXPECT_NEAR(hi - lo, 10.0f / 255 * 128, 1e-3) << zoom;
        // The centre does move with the zoom: the point at -0.25 lands at pixel 96 at zoom 1 and
        // at pixel 32 at zoom 3.
        EXPECT_NEAR((lo + hi) / 2, (1 - 0.25f * zoom) * 128, 1e-2) << zoom;
    }
    // 16 is just past the last point, and nothing may be drawn for it.
    EXPECT_TRUE(
        Polygons(Feedback([&] { CoPatchDrawHandles(camera, identity, &g, 4, 16); })).empty());
    ChCameraDispose(&camera);
}

// GL marks the first segment of a line with the reset token and the later ones with the plain
// token, so both have to be counted.
int Segments(const std::vector<FbPrim>& all) {
    int n = 0;
    for (const FbPrim& p : all)
        n += p.token == GL_LINE_RESET_TOKEN || p.token == GL_LINE_TOKEN;
    return n;
}

TEST_F(PatchScreen, OutlinesTangentsAndGridsDrawTheirLines) {
    CoPatchGrid g{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            g.point[4 * i + j][0] = 20 + 60.0f * float(i),
                            g.point[4 * i + j][1] = 20 + 50.0f * float(j);
    // The four edges of the outline, and no other token.
    EXPECT_EQ(Feedback([&] { CoPatchDrawWireFrame(&g, 2); }).size(), 4u);
    EXPECT_EQ(Segments(Feedback([&] { CoPatchDrawWireFrame(&g, 4); })), 8); // four corners
    for (int type : {1, 3})
        EXPECT_TRUE(Feedback([&] { CoPatchDrawWireFrame(&g, type); }).empty());
    EXPECT_TRUE(Feedback([&] { CoPatchDrawBicubic(&g, 0); }).empty());
    auto thirds = Feedback([&] { CoPatchDrawBilinear(&g); });
    ASSERT_EQ(thirds.size(), 4u);
    // The first line starts at 0.33 of the patch's width of 180, which is 20 + 59.4.
    EXPECT_NEAR(thirds[0].v[0].x, 20 + 0.33 * 180, 1e-3);
    const int nx = 50, ny = 30, step = 7;
    int cx, cy;
    // ceil(49 / 7) + 1 = 8 columns and ceil(29 / 7) + 1 = 6 rows. The rows do not divide evenly,
    // so the short last interval is tested too.
    CoPatchComputeSize(nx, ny, step, &cx, &cy);
    std::vector<float> v(size_t(cx * cy * 3)), n(v.size());
    CoPatchComputeSquareQuick(&g, nx, ny, step, v.data(), n.data(), 0);
    // Outline: two rows and two columns; grid: every row and column.
    EXPECT_EQ(Segments(Feedback([&] { CoPatchDrawWireFrameQuick(v.data(), nx, ny, step, 1); })),
              2 * (cx - 1) + 2 * (cy - 1));
    EXPECT_EQ(Segments(Feedback([&] { CoPatchDrawWireFrameQuick(v.data(), nx, ny, step, 0); })),
              cy * (cx - 1) + cx * (cy - 1));
    // One line for each vertex, 48 in all, so the last column and row get their normals as well.
    auto normals = Feedback([&] { CoPatchDrawNormals(v.data(), n.data(), nx, ny, step); });
    EXPECT_EQ(normals.size(), size_t(cx * cy));
}

} // namespace
