// The patch render mode through the recording sink: sampling with its field and wrap modes and
// alpha, the tessellation of cells into fans and its shared sides, culling by the limit, and
// z interpolation.
#include "morph/meshdecimate.h"
#include "morph/meshdraw.h"
#include "morph/meshdrawtest.h"
#include "morph/meshrender.h"

#include "frame/colordepth.h"

#include <cmath>
#include <map>
#include <vector>

namespace {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A 4 x 5 image whose red is 10 x row + column, green 100 and blue 200 (as 8-bit values).
constexpr int kWidth = 4, kHeight = 5;

class MeshRenderTest : public MeshDrawTest {
protected:
    void SetUp() override {
        MeshDrawTest::SetUp();
        MeshResetRenderSettings();
        for (int r = 0; r < kHeight; r++)
            for (int c = 0; c < kWidth; c++) {
                int at = (r * kWidth + c) * 3;
                image8[at] = static_cast<uint8_t>(10 * r + c);
                image8[at + 1] = 100;
                image8[at + 2] = 200;
                for (int k = 0; k < 3; k++)
                    image12[at + k] = static_cast<uint16_t>(image8[at + k] * 16 * 16); // value x 16
            }
    }
    void TearDown() override {
        MeshResetRenderSettings();
        ClrSetDepth(8, 0);
        MeshDrawTest::TearDown();
    }
    void Mode(int depth, const void* matte, float alpha = 0.5f, float colour = 1) {
        ClrSetDepth(depth, 0);
        MeshSetPatchRenderMode(alpha, colour,
                               depth == 8 ? static_cast<const void*>(image8)
                                          : static_cast<const void*>(image12),
                               matte, kWidth, kHeight, kIdentity, kIdentity);
    }
    uint8_t image8[kWidth * kHeight * 3] = {};
    uint16_t image12[kWidth * kHeight * 3] = {};
};

// The red of a sample as the row and column it came from (-1 for the outside colour).
int Pixel(float x, float y) {
    float rgba[4];
    MeshRenderSample(x, y, rgba);
    if (rgba[0] == 0 && rgba[1] == 0) return -1;
    return static_cast<int>(std::lround(rgba[0] * 255));
}

// The fans drawn for one cell of destination corners d (source corners the same).
std::vector<RecordedPrimitive> Cell(RecordingSink& sink, const float d[4][3]) {
    sink = RecordingSink();
    const float* dst[4] = {d[0], d[1], d[2], d[3]};
    MeshRenderCell(dst, dst);
    return sink.primitives;
}

} // namespace

TEST_F(MeshRenderTest, SamplesByFieldAndWrap) {
    Mode(8, nullptr);
    struct Case {
        int wrap, interlaced, parity;
        float x, y;
        int pixel; // 10 x row + column, or -1 outside
    };
    const Case cases[] = {
        {0, 0, 0, 1.4f, 2.5f, 31}, // all rows, halves away from zero
        {0, 1, 0, 1, 1.2f, 21},    // even rows: 1.2 and 2.9 both take row 2
        {0, 1, 0, 1, 2.9f, 21},
        {0, 1, 1, 1, 3.4f, 31},  // odd rows: 3.4 takes row 3
        {0, 1, 1, 1, -0.6f, -1}, // and -0.6 row -1, outside
        {1, 1, 1, 1, -0.6f, 41}, // repeated: row -1 is the last row
        {1, 0, 0, -4, 0, 0},     // columns -(X + 1) and X + 1 are column 0
        {1, 0, 0, 4, 0, 0},
        {0, 0, 0, 4, 0, -1},
        {0, 0, 0, -0.6f, 0, -1},
        {0, 0, 0, 3, 4.4f, 43},
        {0, 0, 0, 3, 4.6f, -1},
        {0, 0, 0, -0.5f, -0.5f, 0}, // the picture's outer edges take the edge pixels
        {0, 0, 0, 3.5f, 4.5f, 43},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.wrap << c.interlaced << c.parity << " " << c.x << ", " << c.y);
        MeshSetPatchRenderOperation(c.wrap, c.interlaced, c.parity);
        EXPECT_EQ(Pixel(c.x, c.y), c.pixel);
    }
    // The outside colour is black, opaque to the alpha scale.
    MeshSetPatchRenderOperation(0, 0, 0);
    float rgba[4];
    MeshRenderSample(-5, 0, rgba);
    EXPECT_EQ(rgba[3], 0.5f);
}

TEST_F(MeshRenderTest, ColourAndAlphaAtEitherDepth) {
    uint8_t matte8[kWidth * kHeight * 3];
    uint16_t matte12[kWidth * kHeight * 3];
    for (int k = 0; k < kWidth * kHeight * 3; k++) {
        matte8[k] = k % 3 == 1 ? 255 : 0;        // only the second channel counts at 8 bits
        matte12[k] = k % 3 == 2 ? 4095 * 16 : 0; // the third at 12 bits
    }
    struct Case {
        int depth;
        const void* matte;
        float alpha;
    };
    for (Case c : {Case{8, nullptr, 0.5f}, Case{8, matte8, 0.5f}, Case{12, nullptr, 0.5f},
                   Case{12, matte12, 0.5f}}) {
        SCOPED_TRACE(testing::Message() << c.depth << (c.matte ? " matte" : ""));
        Mode(c.depth, c.matte, c.alpha, 2);
        float rgba[4];
        MeshRenderSample(2, 3, rgba);
        // At 12 bits the words hold the value x 16, and the value is the 8-bit one x 16.
        const float unit = c.depth == 8 ? 1 / 255.f : 16 / 4095.f;
        EXPECT_NEAR(rgba[0], 32 * unit * 2, 1e-5);
        EXPECT_NEAR(rgba[1], 100 * unit * 2, 1e-5);
        EXPECT_NEAR(rgba[2], 200 * unit * 2, 1e-5);
        EXPECT_FLOAT_EQ(rgba[3], c.alpha);
    }
    // A transparent matte gives alpha 0.
    for (auto& v : matte8)
        v = 0;
    Mode(8, matte8);
    float rgba[4];
    MeshRenderSample(2, 3, rgba);
    EXPECT_EQ(rgba[3], 0);
}

#ifndef NDEBUG
TEST_F(MeshRenderTest, DepthMustBeEightOrTwelveBits) {
    EXPECT_DEATH(
        {
            _ClrBitPerChnl = 10;
            MeshSetPatchRenderMode(1, 1, image8, nullptr, kWidth, kHeight, kIdentity, kIdentity);
        },
        "");
}
#endif

TEST_F(MeshRenderTest, CellsSplitByTheirSidesOnScreen) {
    Mode(8, nullptr);
    const float square[4][3] = {{0, 0, 0}, {3.5f, 0, 0}, {3.5f, 3.5f, 0}, {0, 3.5f, 0}};
    struct Case {
        float precision;
        size_t fans;
    };
    for (Case c : {Case{0, 1}, Case{-1, 1}, Case{1, 4}, Case{0.3f, 4}}) {
        SCOPED_TRACE(c.precision);
        MeshSetPatchRenderPrecision(c.precision);
        auto fans = Cell(sink, square);
        ASSERT_EQ(fans.size(), c.fans);
        for (const auto& fan : fans) {
            EXPECT_EQ(fan.kind, MeshPrimitive::TriangleFan);
            ASSERT_EQ(fan.vertices.size(), 6u); // centre, four corners, the first again
            EXPECT_EQ(fan.vertices[1].point, fan.vertices[5].point);
        }
        if (c.fans == 1) {
            EXPECT_EQ(fans[0].vertices[0].point, (std::array<float, 3>{1.75f, 1.75f, 0}));
            EXPECT_EQ(fans[0].vertices[2].point, (std::array<float, 3>{3.5f, 0, 0}));
            // Each vertex coloured from the source point it stands for.
            EXPECT_FLOAT_EQ(fans[0].vertices[0].colour[0], 22 / 255.f);
            // (3.5, 3.5) lies on the picture's far corner: the corner pixel, row 4 column 3.
            EXPECT_FLOAT_EQ(fans[0].vertices[3].colour[0], 43 / 255.f)
                << "a point on the picture's edge takes the edge pixel";
        }
    }
    // A whole patch at precision 0: one fan a cell.
    MeshRecord* m = TwoPatchMesh();
    MeshRecord* source = TwoPatchMesh();
    ASSERT_TRUE(m && source);
    ASSERT_EQ(MeshLockMesh(m, source), 0);
    MeshDecimateAllPatches(source);
    MeshSetPatchRenderPrecision(0);
    std::string messages =
        Draw([&] { MeshDrawPatch(Element<MeshPatchRecord>(m, MeshTypePatch, 1), 32, source); });
    EXPECT_EQ(messages, "");
    EXPECT_EQ(sink.primitives.size(), 100u);
    messages =
        Draw([&] { MeshDrawPatch(Element<MeshPatchRecord>(m, MeshTypePatch, 1), 32, nullptr); });
    EXPECT_NE(messages.find("Render mode display with no texture mesh"), std::string::npos);
    EXPECT_TRUE(sink.primitives.empty());
}

// Every side of a fan that another fan shares is emitted by both with bit-equal points, in
// opposite directions, so the tessellation has no cracks; only the mesh's outer border is
// unshared.
TEST_F(MeshRenderTest, SharedSidesAreEmittedAlike) {
    MeshRecord* m = TwoPatchMesh();
    MeshRecord* source = TwoPatchMesh();
    ASSERT_TRUE(m && source);
    ASSERT_EQ(MeshLockMesh(m, source), 0);
    MeshDecimateAllPatches(source);
    // Destination pixels 6 to the unit, so cells of a few units split to different depths.
    float scale[16] = {6, 0, 0, 0, 0, 6, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Mode(8, nullptr);
    MeshSetPatchRenderMode(1, 1, image8, nullptr, kWidth, kHeight, kIdentity, scale);
    MeshSetPatchRenderPrecision(1);
    Draw([&] { MeshDrawAllPatches(m, MeshDrawEvery | MeshDrawRender, source); });
    using P = std::array<float, 3>;
    std::map<std::pair<P, P>, int> sides;
    size_t deepest = 0;
    for (const auto& fan : sink.primitives) {
        deepest = std::max(deepest, fan.vertices.size());
        for (size_t k = 1; k + 1 < fan.vertices.size(); k++)
            sides[{fan.vertices[k].point, fan.vertices[k + 1].point}]++;
    }
    EXPECT_GT(sink.primitives.size(), 200u) << "cells split";
    EXPECT_GT(deepest, 6u) << "some fans carry more than one segment a side";
    // The outer border: rows 0 and 10 of both patches, column 0 of the first and 10 of the
    // second, as polylines of grid points; an unshared side must lie on one of their segments.
    std::vector<std::pair<P, P>> border;
    auto point = [](MeshPatchRecord* p, int row, int col) {
        const float* g = p->grid + (row * 11 + col) * 3;
        return P{g[0], g[1], g[2]};
    };
    auto* p1 = Element<MeshPatchRecord>(m, MeshTypePatch, 1);
    auto* p2 = Element<MeshPatchRecord>(m, MeshTypePatch, 2);
    for (auto* p : {p1, p2})
        for (int k = 0; k < 10; k++) {
            border.push_back({point(p, 0, k), point(p, 0, k + 1)});
            border.push_back({point(p, 10, k), point(p, 10, k + 1)});
        }
    for (int k = 0; k < 10; k++) {
        border.push_back({point(p1, k, 0), point(p1, k + 1, 0)});
        border.push_back({point(p2, k, 10), point(p2, k + 1, 10)});
    }
    auto onBorder = [&](const P& q) {
        for (const auto& [a, b] : border) {
            float ex = b[0] - a[0], ey = b[1] - a[1];
            float len = std::hypot(ex, ey);
            float cross = (q[0] - a[0]) * ey - (q[1] - a[1]) * ex;
            float along = ((q[0] - a[0]) * ex + (q[1] - a[1]) * ey) / (len * len);
            if (std::fabs(cross) <= 1e-4f * len && along >= -1e-4f && along <= 1 + 1e-4f)
                return true;
        }
        return false;
    };
    int unshared = 0;
    for (const auto& [side, count] : sides) {
        if (sides.count({side.second, side.first})) continue;
        unshared++;
        EXPECT_TRUE(onBorder(side.first) && onBorder(side.second))
            << "a crack at (" << side.first[0] << ", " << side.first[1] << ") - (" << side.second[0]
            << ", " << side.second[1] << ")";
    }
    EXPECT_GT(unshared, 0);
}

TEST_F(MeshRenderTest, TheLimitCullsCellsOfEitherWinding) {
    Mode(8, nullptr);
    // A limit well inside the middle cell of a 3 x 3 block of unit cells.
    const float limit[4][2] = {{1.2f, 1.2f}, {1.8f, 1.2f}, {1.8f, 1.8f}, {1.2f, 1.8f}};
    const float turned[4][2] = {{1.2f, 1.2f}, {1.2f, 1.8f}, {1.8f, 1.8f}, {1.8f, 1.2f}};
    for (bool clockwiseCells : {false, true})
        for (const auto* l : {limit, turned}) {
            SCOPED_TRACE(testing::Message() << (clockwiseCells ? "clockwise cells" : "cells")
                                            << (l == turned ? ", turned limit" : ""));
            MeshSetPatchRenderLimit(1, l);
            for (int r = 0; r < 3; r++)
                for (int c = 0; c < 3; c++) {
                    float d[4][3] = {{float(c), float(r), 0},
                                     {float(c + 1), float(r), 0},
                                     {float(c + 1), float(r + 1), 0},
                                     {float(c), float(r + 1), 0}};
                    if (clockwiseCells) std::swap(d[1], d[3]);
                    const float* dst[4] = {d[0], d[1], d[2], d[3]};
                    EXPECT_EQ(MeshRenderCulled(dst), !(r == 1 && c == 1)) << r << " " << c;
                }
        }
    // A corner of a cell inside the limit draws it; the limit off draws everything.
    const float wide[4][2] = {{0.5f, 0.5f}, {2.5f, 0.5f}, {2.5f, 2.5f}, {0.5f, 2.5f}};
    MeshSetPatchRenderLimit(1, wide);
    const float d[4][3] = {{2, 2, 0}, {3, 2, 0}, {3, 3, 0}, {2, 3, 0}};
    const float* dst[4] = {d[0], d[1], d[2], d[3]};
    EXPECT_FALSE(MeshRenderCulled(dst));
    const float far[4][3] = {{5, 5, 0}, {6, 5, 0}, {6, 6, 0}, {5, 6, 0}};
    const float* away[4] = {far[0], far[1], far[2], far[3]};
    EXPECT_TRUE(MeshRenderCulled(away));
    EXPECT_TRUE(Cell(sink, far).empty());
    MeshSetPatchRenderLimit(0, wide);
    EXPECT_FALSE(MeshRenderCulled(away));
}

TEST_F(MeshRenderTest, ZInterpolationMovesVerticesToTheirKeyedZ) {
    MeshRecord* m = TwoPatchMesh();
    ASSERT_NE(m, nullptr);
    MeshDecimateAllPatches(m);
    int n = 0;
    for (MeshElement* e = m->vertices.first; e; e = e->next, n++) {
        auto* v = static_cast<MeshVertexRecord*>(e);
        v->KeyedZ = 5.f + n;
        v->FixedZ = -1;
    }
    MeshSetZInterpolation(m, 0);
    EXPECT_EQ(MeshZInterpolation, 0);
    EXPECT_NE(Element<MeshVertexRecord>(m, MeshTypeVertex, 1)->Point[2], 5.f);
    MeshSetZInterpolation(m, 1);
    EXPECT_EQ(MeshZInterpolation, 1);
    n = 0;
    for (MeshElement* e = m->vertices.first; e; e = e->next, n++) {
        auto* v = static_cast<MeshVertexRecord*>(e);
        EXPECT_EQ(v->Point[2], 5.f + n);
        EXPECT_EQ(v->FixedZ, -1) << "the move records no fixed z";
    }
    for (MeshElement* e = m->patches.first; e; e = e->next)
        EXPECT_TRUE(static_cast<MeshPatchRecord*>(e)->flags & MeshPatchDecimate);
}
