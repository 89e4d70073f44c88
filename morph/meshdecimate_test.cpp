// Decimation of patches into their sample grids and the split of a cubic segment; the Coons
// grids of curved, straight and divided meshes are checked against an independent numpy
// evaluation (morph/tests/meshcoons.py).
#include "morph/meshdecimate.h"
#include "morph/meshdrawtest.h"
#include "morph/meshgeom.h"

#include "testsupport/testsupport.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <vector>

namespace {

const float* At(const MeshPatchRecord* p, int row, int column) {
    return p->grid + (static_cast<size_t>(row) * p->mesh->PatchStepS + column) * 3;
}

void FillGrid(MeshPatchRecord* p, float value) {
    size_t n = static_cast<size_t>(p->mesh->PatchStepS) * p->mesh->PatchStepT * 3;
    for (size_t k = 0; k < n; k++)
        p->grid[k] = value;
}

void ExpectPoint(const float* got, const float* want, float tolerance, const std::string& what) {
    for (int k = 0; k < 3; k++)
        EXPECT_NEAR(got[k], want[k], tolerance) << what << " coordinate " << k;
}

// Points of a cubic segment in x and y.
void Bezier(const float q[4][3], float t, float out[2]) {
    float u = 1 - t;
    for (int k = 0; k < 2; k++)
        out[k] = u * u * u * q[0][k] + 3 * t * u * u * q[1][k] + 3 * t * t * u * q[2][k] +
                 t * t * t * q[3][k];
}

} // namespace

TEST_F(MeshTest, OnlyMarkedPatchesAreDecimated) {
    MeshRecord* m = TwoPatchMesh();
    ASSERT_NE(m, nullptr);
    auto* p = Element<MeshPatchRecord>(m, MeshTypePatch, 1);
    ASSERT_TRUE(p->flags & MeshPatchDecimate);
    MeshDecimateAllPatches(m);
    EXPECT_FALSE(p->flags & MeshPatchDecimate);
    ExpectPoint(At(p, 0, 0), p->Corner[0]->Point, 0, "V0");
    ExpectPoint(At(p, 10, 10), p->Corner[2]->Point, 0, "V2");
    // A stale grid stays as it is until the patch is marked again.
    FillGrid(p, 7);
    MeshDecimatePatch(p);
    EXPECT_EQ(At(p, 5, 5)[0], 7);
    MeshMarkVertex(p->Corner[0]);
    ASSERT_TRUE(p->flags & MeshPatchDecimate);
    MeshDecimatePatch(p);
    EXPECT_NE(At(p, 5, 5)[0], 7);
    EXPECT_NE(At(p, 0, 0)[0], 7);
}

TEST_F(MeshTest, GridSizesKeepToTheirGrid) {
    struct Case {
        int s, t;
    };
    for (Case c : {Case{2, 2}, Case{5, 9}, Case{9, 5}, Case{3, 2}, Case{101, 101}}) {
        SCOPED_TRACE(testing::Message() << c.s << " x " << c.t);
        MeshRecord* m = TwoPatchMesh();
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(MeshSetPatchDecimation(m, c.s, c.t), 0);
        auto* p = Element<MeshPatchRecord>(m, MeshTypePatch, 2);
        // A grid of our own with guard words on both sides shows any write past either end.
        size_t n = static_cast<size_t>(c.s) * c.t * 3;
        const float guard = -12345.f;
        std::vector<float> grid(n + 64, guard);
        float* own = p->grid;
        p->grid = grid.data() + 32;
        MeshDecimatePatch(p);
        for (size_t k = 0; k < 32; k++) {
            EXPECT_EQ(grid[k], guard);
            EXPECT_EQ(grid[n + 32 + k], guard);
        }
        for (size_t k = 0; k < n; k++)
            ASSERT_NE(p->grid[k], guard) << "point " << k / 3 << " not written";
        ExpectPoint(At(p, 0, 0), p->Corner[0]->Point, 0, "V0");
        ExpectPoint(At(p, 0, c.s - 1), p->Corner[1]->Point, 0, "V1");
        ExpectPoint(At(p, c.t - 1, c.s - 1), p->Corner[2]->Point, 0, "V2");
        ExpectPoint(At(p, c.t - 1, 0), p->Corner[3]->Point, 0, "V3");
        // The side columns come from the side edges, the border rows from the others.
        for (int i = 1; i < c.t - 1; i++) {
            float b = static_cast<float>(1.0 / (c.t - 1)) * i, want[3];
            MeshEvalEdge(b, p->Edge[0], 0, want);
            ExpectPoint(At(p, i, 0), want, 1e-5f, "left side");
            MeshEvalEdge(b, p->Edge[1], 1, want);
            ExpectPoint(At(p, i, c.s - 1), want, 1e-5f, "right side");
        }
        for (int j = 1; j < c.s - 1; j++) {
            float a = static_cast<float>(1.0 / (c.s - 1)) * j, want[3];
            MeshEvalEdge(a, p->Edge[2], 2, want);
            ExpectPoint(At(p, 0, j), want, 1e-5f, "bottom side");
            MeshEvalEdge(a, p->Edge[3], 3, want);
            ExpectPoint(At(p, c.t - 1, j), want, 1e-5f, "top side");
        }
        p->grid = own;
        MeshFreeMesh(&m);
    }
}

// The two patches of the fixture become the children of a third that spans both: the parent's
// grid is their two surfaces side by side.
class DividedPatch : public MeshTest {
protected:
    void SetUp() override {
        m = TwoPatchMesh();
        ASSERT_NE(m, nullptr);
        left = Element<MeshPatchRecord>(m, MeshTypePatch, 1);
        right = Element<MeshPatchRecord>(m, MeshTypePatch, 2);
        parent = MeshNewPatchRecord(m);
        parent->Corner[0] = left->Corner[0];
        parent->Corner[1] = right->Corner[1];
        parent->Corner[2] = right->Corner[2];
        parent->Corner[3] = left->Corner[3];
        parent->flags |= ParentPatchFlag;
        const float params[2][4][2] = {{{0, 0}, {0.5f, 0}, {0.5f, 1}, {0, 1}},
                                       {{0.5f, 0}, {1, 0}, {1, 1}, {0.5f, 1}}};
        MeshPatchRecord* children[2] = {left, right};
        for (int c = 0; c < 2; c++) {
            MeshPatchRecord* child = children[c];
            child->flags |= ChildPatchFlag;
            child->ParentPatch = parent;
            for (int k = 0; k < 4; k++) {
                child->CornerParam[k][0] = params[c][k][0];
                child->CornerParam[k][1] = params[c][k][1];
            }
            MeshPatchMapSetup(params[c], &child->map);
            // The bottom and top splines each cover half of the parent's side.
            for (int tag : {2, 3}) {
                MeshSplineRecord* s = child->Edge[tag]->splines->spline;
                s->span[0] = params[c][0][0];
                s->span[1] = params[c][1][0];
            }
        }
        MeshDecimatePatch(left);
        MeshDecimatePatch(right);
    }
    MeshRecord* m = nullptr;
    MeshPatchRecord *left = nullptr, *right = nullptr, *parent = nullptr;
};

TEST_F(DividedPatch, ParentGridIsItsChildrensSurfaces) {
    FillGrid(parent, std::numeric_limits<float>::quiet_NaN());
    MeshDecimatePatch(parent);
    EXPECT_FALSE(parent->flags & MeshPatchDecimate);
    // Parent column j is column 2j of the left child (j <= 5) or 2(j - 5) of the right one;
    // the rows are the same.
    for (int i = 0; i < 11; i++)
        for (int j = 0; j < 11; j++) {
            const float* want = j <= 5 ? At(left, i, 2 * j) : At(right, i, 2 * (j - 5));
            ExpectPoint(At(parent, i, j), want, 1e-4f,
                        "row " + std::to_string(i) + " column " + std::to_string(j));
        }
}

TEST_F(DividedPatch, PointsNoChildCoversComeFromTheParentsOwnSurface) {
    right->ParentPatch = nullptr; // the right half has no child now
    FillGrid(parent, std::numeric_limits<float>::quiet_NaN());
    MeshDecimatePatch(parent);
    float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
    for (MeshVertexRecord* v : parent->Corner)
        for (int k = 0; k < 2; k++) {
            lo[k] = std::fmin(lo[k], v->Point[k]);
            hi[k] = std::fmax(hi[k], v->Point[k]);
        }
    for (int i = 0; i < 11; i++)
        for (int j = 0; j < 11; j++)
            for (int k = 0; k < 3; k++) {
                float v = At(parent, i, j)[k];
                ASSERT_TRUE(std::isfinite(v)) << i << " " << j;
                if (k < 2) {
                    EXPECT_GT(v, lo[k] - 5);
                    EXPECT_LT(v, hi[k] + 5);
                }
            }
    // The left child still shapes its half.
    ExpectPoint(At(parent, 5, 3), At(left, 5, 6), 1e-4f, "left half");
}

TEST(MeshSplit, SegmentsSplitByDeCasteljau) {
    const float q[4][3] = {{0, 0, 1}, {2, 5, 9}, {7, 6, 9}, {10, 1, 3}};
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
        SCOPED_TRACE(t);
        float first[4][3], second[4][3];
        for (auto* seg : {first, second})
            for (int k = 0; k < 4; k++)
                seg[k][2] = -99; // the control points' z must stay as it was
        MeshSplitSegment(q, t, first, second);
        float mid[2];
        Bezier(q, t, mid);
        EXPECT_NEAR(first[3][0], mid[0], 1e-5);
        EXPECT_NEAR(first[3][1], mid[1], 1e-5);
        EXPECT_EQ(first[3][0], second[0][0]);
        EXPECT_EQ(first[0][2], 1);
        EXPECT_EQ(second[3][2], 3);
        EXPECT_FLOAT_EQ(first[3][2], 1 + t * 2);
        EXPECT_EQ(second[0][2], first[3][2]);
        EXPECT_EQ(first[1][2], -99);
        EXPECT_EQ(second[2][2], -99);
        // Each half retraces its part of the curve.
        for (float u : {0.1f, 0.5f, 0.9f}) {
            float a[2], b[2], wa[2], wb[2];
            Bezier(first, u, a);
            Bezier(q, t * u, wa);
            Bezier(second, u, b);
            Bezier(q, t + (1 - t) * u, wb);
            for (int k = 0; k < 2; k++) {
                EXPECT_NEAR(a[k], wa[k], 1e-5);
                EXPECT_NEAR(b[k], wb[k], 1e-5);
            }
        }
    }
    // At 0 the first half is collapsed to the begin point and the second is the whole segment.
    float first[4][3], second[4][3];
    MeshSplitSegment(q, 0, first, second);
    for (int k = 0; k < 4; k++)
        for (int c = 0; c < 2; c++) {
            EXPECT_EQ(first[k][c], q[0][c]);
            EXPECT_EQ(second[k][c], q[k][c]);
        }
}

TEST_F(MeshTest, CoonsGridsAgreeWithNumpy) {
    std::string out;
    if (testsupport::RunProgram({"/usr/bin/python3", "-c", "import numpy"}, &out) != 0)
        GTEST_SKIP() << "python3 with numpy is not installed";
    testsupport::TempDir dir;
    ASSERT_EQ(testsupport::RunProgram({"/usr/bin/python3",
                                       (testsupport::SourceDir() / "morph/tests/meshcoons.py"),
                                       "write", dir.path()},
                                      &out),
              0)
        << out;
    std::map<std::string, MeshRecord*> meshes;
    for (const char* name : {"curved", "straight", "divided"}) {
        meshes[name] = ReadTestMesh(dir / (std::string(name) + ".mesh"));
        ASSERT_NE(meshes[name], nullptr) << name;
        MeshDecimateAllPatches(meshes[name]);
    }
    // The divided mesh: a parent, its undivided child and the two children of its other child
    // (which is no longer live), all with the parent as theirs.
    MeshRecord* divided = meshes["divided"];
    ASSERT_EQ(divided->patches.count, 4);
    EXPECT_TRUE(Element<MeshPatchRecord>(divided, MeshTypePatch, 1)->flags & ParentPatchFlag);
    for (int i = 2; i <= 4; i++) {
        auto* child = Element<MeshPatchRecord>(divided, MeshTypePatch, i);
        EXPECT_TRUE(child->flags & ChildPatchFlag) << i;
        EXPECT_EQ(child->ParentPatch, Element<MeshPatchRecord>(divided, MeshTypePatch, 1)) << i;
    }
    std::ifstream ref(dir / "grids.txt");
    std::map<std::string, float> extent;
    std::string line;
    int checked = 0;
    while (std::getline(ref, line)) {
        std::istringstream in(line);
        std::string what, name;
        in >> what >> name;
        if (what == "extent") {
            in >> extent[name];
            continue;
        }
        int index, row, column;
        float want[3];
        in >> index >> row >> column >> want[0] >> want[1] >> want[2];
        auto* p = Element<MeshPatchRecord>(meshes[name], MeshTypePatch, index);
        ASSERT_NE(p, nullptr) << line;
        ExpectPoint(At(p, row, column), want, 1e-5f * extent[name], line);
        checked++;
    }
    EXPECT_EQ(checked, (9 + 1 + 4) * 121);
    // Straight sides with their handles at thirds: the bilinear interpolation of the corners.
    auto* p = Element<MeshPatchRecord>(meshes["straight"], MeshTypePatch, 1);
    for (int i = 0; i < 11; i++)
        for (int j = 0; j < 11; j++) {
            float s = j / 10.f, t = i / 10.f;
            for (int k = 0; k < 2; k++) {
                float want = (1 - s) * (1 - t) * p->Corner[0]->Point[k] +
                             s * (1 - t) * p->Corner[1]->Point[k] + s * t * p->Corner[2]->Point[k] +
                             (1 - s) * t * p->Corner[3]->Point[k];
                EXPECT_NEAR(At(p, i, j)[k], want, 1e-4f);
            }
        }
}
