// The surface grids over the pool: bilinear and bicubic vertices and normals against the scene's
// own evaluators and against numpy, the same bytes on one, two and all workers, degenerate
// cells, flipped normals, the planar patch's corners, and displacement along the axes and the
// normals by each channel with and without softness, at 8 and 12 bits.
#include "composite3d/layertest.h"
#include "composite3d/surfgrid.h"
#include "frame/colordepth.h"
#include "ip/ipcolour.h"
#include "ip/ipinit.h"
#include "scene/coNodeTestSupport.h"
#include "scene/coPatch.h"
#include "scene/coSurface.h"
#include "scene/coTexture.h"
#include "tasks/mptest.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Evaluator = void (*)(const CoPatchGrid*, int, int, float*, float*, int);

// A patch of control points in [-1, 1]: flat, or with z of a smooth bump, or twisted.
CoPatchGrid Patch(int kind) {
    CoPatchGrid g{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float* p = g.point[4 * i + j];
            p[0] = float(i) / 1.5f - 1, p[1] = float(j) / 1.5f - 1, p[2] = 0;
            if (kind == 1) p[2] = 0.4f * float((i == 1 || i == 2) && (j == 1 || j == 2)) - 0.1f * j;
            if (kind == 2) p[2] = 0.3f * float(i - 1.5) * float(j - 1.5), p[0] += 0.1f * j;
        }
    return g;
}

struct Grid {
    std::vector<float> v, n;
    Grid(int columns, int rows) : v(size_t(columns) * rows * 3), n(v.size()) {}
};

Grid Evaluated(Evaluator f, const CoPatchGrid& g, int w, int h, int flip) {
    Grid out(std::max(w, 2), std::max(h, 2));
    f(&g, w, h, out.v.data(), out.n.data(), flip);
    return out;
}

double MaxDifference(const std::vector<float>& a, const std::vector<float>& b) {
    double d = 0;
    for (size_t i = 0; i < a.size(); ++i)
        d = std::max(d, double(std::fabs(a[i] - b[i])));
    return d;
}

// The largest difference between the directions of two grids of normals. The scene divides by
// a fast approximate root (up to 1.2 % short), so its normals are a little longer than one;
// ours are unit length.
double MaxAngleDifference(const std::vector<float>& a, const std::vector<float>& b) {
    double d = 0;
    for (size_t i = 0; i < a.size(); i += 3) {
        const double la = std::hypot(a[i], a[i + 1], a[i + 2]);
        const double lb = std::hypot(b[i], b[i + 1], b[i + 2]);
        for (int k = 0; k < 3; ++k)
            d = std::max(d, std::fabs(a[i + k] / la - b[i + k] / lb));
    }
    return d;
}

TEST(SurfaceGrid, AgreesWithTheScenesOwnEvaluators) {
    const struct {
        Evaluator ours, scene;
        const char* name;
    } kinds[] = {{ActionBilinear, CoPatchComputeBilinear, "bilinear"},
                 {ActionBicubic, CoPatchComputeBicubic, "bicubic"}};
    const int sizes[][2] = {{37, 23}, {2, 2}, {1, 1}, {1, 9}, {130, 3}};
    for (int workers : {1, 0}) {
        MpSession mp(workers);
        for (const auto& k : kinds)
            for (int shape = 0; shape < 3; ++shape)
                for (const auto& s : sizes)
                    for (int flip : {0, 1}) {
                        const CoPatchGrid g = Patch(shape);
                        const Grid a = Evaluated(k.ours, g, s[0], s[1], flip);
                        const Grid b = Evaluated(k.scene, g, s[0], s[1], flip);
                        EXPECT_LE(MaxDifference(a.v, b.v), 1e-5) << k.name << " " << shape;
                        EXPECT_LE(MaxAngleDifference(a.n, b.n), 1e-5)
                            << k.name << " " << shape << " " << s[0] << "x" << s[1];
                    }
    }
}

// A surface laid through the installed callbacks lies where the scene lays it without them, its
// normals pointing the same way.
struct SurfaceOnCallbacks : cotest::SceneTest {
    void SetUp() override {
        cotest::SceneTest::SetUp();
        CoTextureBoard board{};
        CoTextureInitializeBoard(&board, 48, 32, 0);
    }
    void TearDown() override {
        CoSurfaceSetBilinearCallback(nullptr);
        CoSurfaceSetBicubicCallback(nullptr);
        CoSurfaceSetDisplaceCallback(nullptr);
        CoTextureUnInitialize();
        cotest::SceneTest::TearDown();
    }
};

TEST_F(SurfaceOnCallbacks, ASurfaceDoesNotMove) {
    for (int type : {CO_SURFACE_BILINEAR, CO_SURFACE_BICUBIC}) {
        std::vector<float> v(48 * 32 * 3), n(v.size());
        CoSurfaceInitialize(48, 32, 0, v.data(), n.data());
        CoSurfaceUpdateNormals(1);
        CoSurfaceData* d = CoSurfaceGet(CoSurfaceAllocate(db, "S"));
        CoSurfaceSetType(d, type);
        CoSurfaceSetAttribute(d, 8, 12, 0, 0); // a pinned corner: not the flat grid
        coSurfaceComputeVertices(d);
        const std::vector<float> plainV = v, plainN = n;
        ActionInstallGridCallbacks();
        EXPECT_EQ(CoSurfaceGetSettings()->bicubicEvaluator, ActionBicubic);
        std::fill(v.begin(), v.end(), 0.0f);
        CoSurfaceTouchVertices();
        coSurfaceComputeVertices(d);
        EXPECT_LE(MaxDifference(v, plainV), 1e-5) << type;
        EXPECT_LE(MaxAngleDifference(n, plainN), 1e-5) << type;
        CoSurfaceSetBilinearCallback(nullptr);
        CoSurfaceSetBicubicCallback(nullptr);
    }
}

bool HaveNumpy() {
    static const bool have =
        testsupport::RunProgram({"/usr/bin/python3", "-c", "import numpy"}) == 0;
    return have;
}

void WriteFloats(const std::filesystem::path& path, const float* p, size_t n) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(p), std::streamsize(n * sizeof(float)));
}

TEST(SurfaceGrid, AgreesWithNumpy) {
    if (!HaveNumpy()) GTEST_SKIP() << "python3 with numpy is not installed";
    MpSession mp(0);
    testsupport::TempDir dir;
    const struct {
        Evaluator f;
        const char* kind;
        int shape, columns, rows, flip;
    } cases[] = {{ActionBicubic, "bicubic", 1, 41, 29, 0},
                 {ActionBicubic, "bicubic", 2, 33, 47, 1},
                 {ActionBilinear, "bilinear", 2, 41, 29, 0},
                 {ActionBilinear, "bilinear", 1, 5, 3, 1}};
    for (const auto& c : cases) {
        const CoPatchGrid g = Patch(c.shape);
        const Grid out = Evaluated(c.f, g, c.columns, c.rows, c.flip);
        WriteFloats(dir.path() / "patch", &g.point[0][0], 48);
        WriteFloats(dir.path() / "v", out.v.data(), out.v.size());
        WriteFloats(dir.path() / "n", out.n.data(), out.n.size());
        std::string said;
        const int status = testsupport::RunProgram(
            {"/usr/bin/python3", std::string(ZINTH_COMPOSITE3D_SOURCE) + "/testdata/gridcheck.py",
             (dir.path() / "patch").string(), c.kind, std::to_string(c.columns),
             std::to_string(c.rows), std::to_string(c.flip), (dir.path() / "v").string(),
             (dir.path() / "n").string()},
            &said);
        EXPECT_EQ(status, 0) << said;
    }
}

TEST(SurfaceGrid, PlanarBicubicCornersAndFlippedNormals) {
    const CoPatchGrid g = Patch(0);
    const int w = 25, h = 17;
    const Grid a = Evaluated(ActionBicubic, g, w, h, 0);
    const Grid b = Evaluated(ActionBicubic, g, w, h, 1);
    auto at = [&](const Grid& grid, int r, int c) { return &grid.v[(size_t(r) * w + c) * 3]; };
    // The first vertex is P0; the last column and row lie 0.0015 of the extent beyond P12, P3.
    const float extent = 2;
    const struct {
        int r, c;
        float x, y;
    } corners[] = {{0, 0, -1, -1},
                   {0, w - 1, 1 + 0.0015f * extent, -1},
                   {h - 1, 0, -1, 1 + 0.0015f * extent},
                   {h - 1, w - 1, 1 + 0.0015f * extent, 1 + 0.0015f * extent}};
    for (const auto& k : corners) {
        EXPECT_NEAR(at(a, k.r, k.c)[0], k.x, 1e-5) << k.r << "," << k.c;
        EXPECT_NEAR(at(a, k.r, k.c)[1], k.y, 1e-5) << k.r << "," << k.c;
    }
    for (size_t i = 0; i < a.v.size(); i += 3) {
        ASSERT_EQ(a.v[i + 2], 0.0f);
        ASSERT_NEAR(a.n[i + 2], 1.0f, 1e-6);
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(b.n[i + k], -a.n[i + k]) << i / 3;
    }
}

// Cells of zero area take a neighbour's normal in their row, or face the viewer; never a NaN.
TEST(SurfaceGrid, DegenerateCellsHaveNormals) {
    MpSession mp(2);
    const int w = 6, h = 3;
    auto grid = [&](auto place) {
        std::vector<float> v(size_t(w) * h * 3);
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                place(r, c, &v[(size_t(r) * w + c) * 3]);
        return v;
    };
    const struct {
        const char* name;
        std::vector<float> v;
        int flip;
        float nz; // every normal's z; x and y are 0
    } cases[] = {
        {"a point", grid([](int, int, float* p) { p[0] = p[1] = p[2] = 3; }), 0, 1},
        {"a point flipped", grid([](int, int, float* p) { p[0] = p[1] = p[2] = 3; }), 1, -1},
        // Columns 0 to 2 collapsed onto one x: those cells take the first good cell's normal.
        {"collapsed left", grid([](int r, int c, float* p) {
             p[0] = float(std::max(c, 2)), p[1] = float(r), p[2] = 0;
         }),
         0, 1},
        // The middle columns collapsed: their cells repeat the one before them.
        {"collapsed middle", grid([](int r, int c, float* p) {
             p[0] = float(c < 2 ? c : c < 4 ? 2 : c - 2), p[1] = float(r), p[2] = 0;
         }),
         1, -1},
    };
    for (const auto& k : cases) {
        std::vector<float> n(k.v.size(), 7.0f);
        ActionComputeNormals(w, h, k.v.data(), n.data(), k.flip);
        for (size_t i = 0; i < n.size(); i += 3) {
            EXPECT_EQ(n[i], 0.0f) << k.name << " " << i / 3;
            EXPECT_EQ(n[i + 1], 0.0f) << k.name << " " << i / 3;
            EXPECT_EQ(n[i + 2], k.nz) << k.name << " " << i / 3;
        }
    }
}

// A layer image of w x h: red rises along x, green along y, blue is 200, alpha full; at 12 bits
// as the frames hold values (value x 16).
std::vector<uint8_t> Image(int w, int h, int depth) {
    std::vector<uint8_t> img(size_t(w) * h * (depth == 8 ? 4 : 8));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int v[4] = {x * 7 % 256, y * 11 % 256, 200, 255};
            for (int c = 0; c < 4; ++c) {
                const size_t i = (size_t(y) * w + x) * 4 + c;
                if (depth == 8)
                    img[i] = uint8_t(v[c]);
                else
                    reinterpret_cast<uint16_t*>(img.data())[i] = uint16_t(v[c] * 16 * 4095 / 255);
            }
        }
    return img;
}

// The sample of channel c (0 red, 1 green) at image pixel (x, y), as the float channel holds it.
float Value(const std::vector<uint8_t>& img, int w, int depth, int x, int y, int c) {
    const size_t i = (size_t(y) * w + x) * 4 + c;
    return depth == 8 ? float(img[i]) : float(reinterpret_cast<const uint16_t*>(img.data())[i]);
}

struct Displaced {
    Grid before, after;
};

// A flat patch of the frame's size displaced by params; the grid one vertex every step pixels.
Displaced Displace(int type, int mode, int direction, const float params[5], int step, int flip,
                   std::vector<uint8_t>& img) {
    const int w = IP_FrameWidth, h = IP_FrameHeight;
    int columns, rows;
    CoPatchComputeSize(w, h, step, &columns, &rows);
    Displaced d{Grid(columns, rows), Grid(columns, rows)};
    CoPatchGrid g = Patch(0);
    CoPatchComputeBilinearQuick(&g, w, h, step, d.before.v.data(), nullptr, flip);
    ActionComputeNormals(columns, rows, d.before.v.data(), d.before.n.data(), flip);
    d.after = d.before;
    ActionDisplace(img.data(), 0, mode, direction, type, params, columns, rows, step,
                   d.after.v.data(), d.after.n.data(), 1, flip);
    return d;
}

TEST(SurfaceDisplacement, AlongTheAxesByEachChannel) {
    const int w = 19, h = 13;
    for (int depth : {8, 12}) {
        layertest::Pool pool(w, h, depth);
        std::vector<uint8_t> img = Image(w, h, depth);
        const float max = depth == 8 ? 255.0f : 65535.0f;
        const struct {
            const char* name;
            int type, mode, direction;
            float x, y, z, offset;
            int step;
            bool sideways;
        } cases[] = {
            {"red in z", CO_SURFACE_SQUARE, CO_DISPL_RED, 0, 0, 0, 2, 0, 1, false},
            {"green, step 4", CO_SURFACE_SQUARE, CO_DISPL_GREEN, 0, 0, 0, 3, 0, 4, false},
            {"0.5 % sideways is z only", CO_SURFACE_SQUARE, CO_DISPL_RED, 0, 0.5f, 0.5f, 2, 0, 1,
             false},
            {"sideways with an offset", CO_SURFACE_SQUARE, CO_DISPL_RED, 0, 2, -3, 1, 40, 1, true},
            // A square surface moves along the axes even when the normals are asked for.
            {"square asked for normals", CO_SURFACE_SQUARE, CO_DISPL_GREEN, 1, 5, 5, 1, 10, 2,
             true},
            // A bilinear surface does too when the direction is not the normals.
            {"bilinear along the axes", CO_SURFACE_BILINEAR, CO_DISPL_RED, 0, 0, 0, 4, 0, 1, false},
        };
        for (const auto& k : cases) {
            const float params[5] = {k.x, k.y, k.z, k.offset, 0};
            const Displaced d = Displace(k.type, k.mode, k.direction, params, k.step, 0, img);
            int columns, rows;
            CoPatchComputeSize(w, h, k.step, &columns, &rows);
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < columns; ++c) {
                    const int x = c == columns - 1 ? w - 1 : std::min(c * k.step, w - 1);
                    const int y = std::min(r * k.step, h - 1);
                    const float v = Value(img, w, depth, x, y, k.mode == CO_DISPL_RED ? 0 : 1);
                    const size_t i = (size_t(r) * columns + c) * 3;
                    const float side = k.sideways ? v - k.offset : 0;
                    const std::string at = std::string(k.name) + " at " + std::to_string(r) + "," +
                                           std::to_string(c) + " " + std::to_string(depth);
                    ASSERT_NEAR(d.after.v[i + 2] - d.before.v[i + 2], v * k.z / max, 1e-5) << at;
                    const float ex = side * k.x / 100, ey = side * k.y / 100;
                    ASSERT_NEAR(d.after.v[i] - d.before.v[i], ex, 1e-4 + 1e-5 * std::fabs(ex))
                        << at;
                    ASSERT_NEAR(d.after.v[i + 1] - d.before.v[i + 1], ey,
                                1e-4 + 1e-5 * std::fabs(ey))
                        << at;
                }
        }
    }
}

TEST(SurfaceDisplacement, SoftnessAndTheColourDifferenceChannels) {
    const int w = 16, h = 10;
    layertest::Pool pool(w, h, 8);
    std::vector<uint8_t> img = Image(w, h, 8);
    auto z = [&](int mode, float softness, int r, int c) {
        const float params[5] = {0, 0, 255, 0, softness};
        const Displaced d = Displace(CO_SURFACE_SQUARE, mode, 0, params, 1, 0, img);
        return d.after.v[(size_t(r) * w + c) * 3 + 2];
    };
    // Softness 0.4 takes the channel itself; 0.6 the average of the box of softness 1 (the
    // 3 x 3 window about the pixel).
    const int r = 4, c = 6;
    float box = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            box += Value(img, w, 8, c + dx, r + dy, 0) + Value(img, w, 8, c + dx, r + dy, 1);
    EXPECT_FLOAT_EQ(z(CO_DISPL_RED, 0.4f, r, c), Value(img, w, 8, c, r, 0));
    EXPECT_NEAR(z(CO_DISPL_RED, 0.6f, r, c) + z(CO_DISPL_GREEN, 0.6f, r, c), box / 9, 1e-3);
    // The Y, U and V of the image, as the operator library converts it.
    std::vector<uint8_t> yuv(img.size());
    IP_RGB_to_YUV_Buffer(img.data(), CLR_FMT_RGBA, yuv.data(), CLR_FMT_RGBA);
    const struct {
        int mode, slot;
    } channels[] = {{CO_DISPL_YC, 1}, {CO_DISPL_R_Y, 2}, {CO_DISPL_B_Y, 0}};
    for (const auto& k : channels)
        EXPECT_FLOAT_EQ(z(k.mode, 0, r, c), float(yuv[(size_t(r) * w + c) * 4 + k.slot])) << k.mode;
    // No channel: nothing moves.
    EXPECT_FLOAT_EQ(z(0, 0, r, c), 0.0f);
    EXPECT_FLOAT_EQ(z(9, 3, r, c), 0.0f);
}

TEST(SurfaceDisplacement, AlongTheNormals) {
    const int w = 12, h = 9;
    layertest::Pool pool(w, h, 8);
    std::vector<uint8_t> img = Image(w, h, 8);
    for (int flip : {0, 1}) {
        // A flat patch: its normals are (0, 0, +-1) and its tangents the x and y axes.
        const float params[5] = {300, 200, 255, 5, 0};
        const Displaced d = Displace(CO_SURFACE_BILINEAR, CO_DISPL_RED, 1, params, 1, flip, img);
        const float sign = flip ? -1.0f : 1.0f;
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                const size_t i = (size_t(r) * w + c) * 3;
                const float v = Value(img, w, 8, c, r, 0);
                ASSERT_NEAR(d.after.v[i + 2] - d.before.v[i + 2], sign * v, 1e-4) << r << "," << c;
                ASSERT_NEAR(d.after.v[i] - d.before.v[i], 3 * (v - 5), 1e-3) << r << "," << c;
                ASSERT_NEAR(d.after.v[i + 1] - d.before.v[i + 1], 2 * (v - 5), 1e-3);
            }
        // The normals were made again from the displaced grid.
        std::vector<float> n(d.after.n.size());
        ActionComputeNormals(w, h, d.after.v.data(), n.data(), flip);
        EXPECT_EQ(n, d.after.n);
    }
    // A grid of one point: the tangents of its zero-length edges are (0, 0, 1), never a NaN.
    std::vector<float> v(size_t(w) * h * 3, 1.0f), n(v.size());
    const float params[5] = {100, 100, 0, 0, 0};
    ActionDisplace(img.data(), 0, CO_DISPL_RED, 1, CO_SURFACE_BICUBIC, params, w, h, 1, v.data(),
                   n.data(), 0, 0);
    for (float x : v)
        ASSERT_TRUE(std::isfinite(x));
    EXPECT_FLOAT_EQ(v[3 + 2], 1 + 2 * Value(img, w, 8, 1, 0, 0));
}

// Every grid and displacement is the same bytes whatever the number of workers.
std::vector<float> AllGrids(int workers, int depth) {
    MpSession mp(workers);
    const int w = 61, h = 47;
    layertest::Pool pool(w, h, depth);
    std::vector<uint8_t> img = Image(w, h, depth);
    std::vector<float> out;
    for (Evaluator f : {ActionBilinear, ActionBicubic})
        for (int flip : {0, 1}) {
            const Grid g = Evaluated(f, Patch(2), w, h, flip);
            out.insert(out.end(), g.v.begin(), g.v.end());
            out.insert(out.end(), g.n.begin(), g.n.end());
        }
    for (int type : {CO_SURFACE_SQUARE, CO_SURFACE_BICUBIC}) {
        Grid g(w, h);
        CoPatchGrid p = Patch(1);
        ActionBicubic(&p, w, h, g.v.data(), g.n.data(), 0);
        const float params[5] = {30, -20, 40, 3, 2.5f};
        ActionDisplace(img.data(), 1, CO_DISPL_GREEN, 1, type, params, w, h, 1, g.v.data(),
                       g.n.data(), 1, 0);
        out.insert(out.end(), g.v.begin(), g.v.end());
        out.insert(out.end(), g.n.begin(), g.n.end());
    }
    return out;
}

TEST(SurfaceGrid, SameBytesOnAnyNumberOfWorkers) {
    for (int depth : {8, 12}) {
        const std::vector<float> one = AllGrids(1, depth);
        for (int workers : {2, 0}) {
            const std::vector<float> many = AllGrids(workers, depth);
            ASSERT_EQ(many.size(), one.size());
            EXPECT_EQ(std::memcmp(many.data(), one.data(), one.size() * sizeof(float)), 0)
                << workers << " workers at " << depth;
        }
    }
}

} // namespace

namespace {

// The surface module hands its displacement to the installed callback with the surface's five
// values in order: the grid it draws is the evaluated patch displaced by ActionDisplace itself.
TEST_F(SurfaceOnCallbacks, DisplacementReachesTheCallbackInOrder) {
    layertest::Pool pool(48, 32, 8);
    std::vector<uint8_t> img = Image(48, 32, 8);
    for (int dir : {0, 1}) {
        std::vector<float> v(48 * 32 * 3), n(v.size());
        CoSurfaceInitialize(48, 32, 0, v.data(), n.data());
        CoSurfaceUpdateNormals(1);
        ActionInstallGridCallbacks();
        CoSurfaceData* d = CoSurfaceGet(CoSurfaceAllocate(db, "D"));
        CoSurfaceSetType(d, CO_SURFACE_BICUBIC);
        d->image = img.data();
        CoSurfaceSetDisplacementMode(d, CO_DISPL_GREEN);
        CoSurfaceSetDisplacementDir(d, dir);
        const float values[5] = {3, -2, 40, 6, 1.6f}; // x %, y %, z, offset, softness
        for (int k = 0; k < 4; ++k)
            CoSurfaceSetAttribute(d, 19 + k, values[k], 0, 0);
        CoSurfaceSetAttribute(d, 18, values[4], 0, 0);
        coSurfaceComputeVertices(d);
        CoPatchGrid g;
        coSurfaceWorkingGrid(d, &g);
        Grid want = Evaluated(ActionBicubic, g, 48, 32, 0);
        ActionDisplace(img.data(), d->displacementMatteFlag, CO_DISPL_GREEN, dir,
                       CO_SURFACE_BICUBIC, values, 48, 32, 1, want.v.data(), want.n.data(), 1, 0);
        EXPECT_EQ(v, want.v) << dir;
        EXPECT_EQ(n, want.n) << dir;
        EXPECT_NE(v, Evaluated(ActionBicubic, g, 48, 32, 0).v) << dir; // it did move
    }
}

} // namespace
