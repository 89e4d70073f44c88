// Parameter geometry: the clamping and edge cases of spline, edge and side-chain evaluation and
// of the inverse bilinear map, and the whole of it against an independent numpy/scipy
// computation on mesh files the same script writes (morph/tests/meshref.py).
#include "morph/meshgeom.h"
#include "morph/meshtest.h"

#include "testsupport/testsupport.h"

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// A straight horizontal spline from (0, 0) to (10, 0) with handles at thirds, or with the
// handles given.
struct Straight {
    MeshRecord* m = MeshCreateMesh();
    MeshVertexRecord* a = MeshNewGridVertex(m, 0, 0);
    MeshVertexRecord* b = MeshNewGridVertex(m, 1, 0);
    MeshTangentRecord* ta = MeshNewTangent(m);
    MeshTangentRecord* tb = MeshNewTangent(m);
    MeshSplineRecord* s = MeshNewSpline(m);
    Straight() {
        a->Point[2] = 1;
        b->Point[0] = 10;
        b->Point[2] = 3;
        // With the handles at thirds, a cubic Bezier moves evenly along x, so x = 10t and z = 1 +
        // 2t. Expected values can be read off the parameter: t = 0.25 gives x 2.5 and z 1.5.
        ta->Point[0] = 10.f / 3;
        tb->Point[0] = 20.f / 3;
        s->BgnVertex = a, s->EndVertex = b, s->BgnTangent = ta, s->EndTangent = tb;
        a->Spline[MeshRight] = s;
        b->Spline[MeshLeft] = s;
    }
};

TEST_F(MeshTest, SplineEvaluationClampsItsParameter) {
    Straight l;
    struct {
        float t, x, z;
    } cases[] = {{-0.5f, 0, 1}, {0, 0, 1}, {0.25f, 2.5f, 1.5f}, {1, 10, 3}, {2, 10, 3}};
    for (const auto& c : cases) {
        // The -7 matches no expected coordinate, so an output that was never written fails the
        // comparisons.
        float p[3] = {-7, -7, -7};
        MeshEvalSpline(c.t, l.s, p);
        EXPECT_NEAR(p[0], c.x, 1e-5) << c.t;
        EXPECT_NEAR(p[1], 0, 1e-6) << c.t;
        EXPECT_NEAR(p[2], c.z, 1e-6) << c.t;
    }
    float untouched[3] = {-7, -7, -7};
    MeshEvalSpline(0.5f, nullptr, untouched);
    EXPECT_EQ(untouched[0], -7);
}

TEST_F(MeshTest, NearestParameterWalksFromTheBeginVertex) {
    Straight l;
    struct {
        float x, y, u;
    } cases[] = {{15, 0, 1.0f}, {-3, 2, 0}, {5, 1, 0.5f}, {2.5f, -4, 0.25f}};
    // The spline lies on the x axis, so the nearest parameter is x / 10 clamped to 0..1 and y
    // plays no part: (2.5, -4) gives 0.25. The tolerance leaves room for a walk in steps of 0.001.
    for (const auto& c : cases) {
        const float p[2] = {c.x, c.y};
        EXPECT_NEAR(MeshNearestSplineParam(l.s, p), c.u, 0.0015f) << c.x << "," << c.y;
    }
    // The loop above would still accept 0.9985 for this point. Here the end parameter must be 1 to
    // within float rounding.
    const float beyond[2] = {15, 0};
    EXPECT_FLOAT_EQ(MeshNearestSplineParam(l.s, beyond), 1.0f);
}

TEST_F(MeshTest, EdgesTakeTheFirstSplineOnABoundary) {
    // An edge of two splines, 0..0.5 and 0.5..1 of it, seen from tag 2 (left side segments).
    Straight one, two;
    // These handles are not at thirds, so x is uneven along this spline, but they are symmetric
    // and the middle stays at 15: (10 + 3 * 12 + 3 * 18 + 20) / 8. The table therefore samples
    // this spline only at its middle and its end.
    two.a->Point[0] = 10, two.ta->Point[0] = 12, two.tb->Point[0] = 18, two.b->Point[0] = 20;
    // A parameter u on the edge becomes (u - t0) / (t1 - t0) on the spline. For example, u = 0.75
    // falls in 0.5..1 and is 0.5 locally, which gives x 15.
    one.s->LeftSideSegment.t0 = 0, one.s->LeftSideSegment.t1 = 0.5f;
    two.s->LeftSideSegment.t0 = 0.5f, two.s->LeftSideSegment.t1 = 1;
    MeshEdgeRecord* e = MeshNewEdge(one.m);
    MeshEdgeAppendSpline(e, one.s);
    MeshEdgeAppendSpline(e, two.s);
    struct {
        float u, x;
    } cases[] = {{0.5f, 10}, {0.25f, 5}, {0.75f, 15}, {-1, 0}, {3, 20}};
    for (const auto& c : cases) {
        float p[3];
        MeshEvalEdge(c.u, e, 2, p);
        EXPECT_NEAR(p[0], c.x, 1e-4) << c.u;
    }
    // The first spline at its local parameter 1: its z is its end's, not the second's begin.
    two.a->Point[2] = 100;
    // At u = 0.5 both splines give x 10, so the table above cannot tell which one was evaluated.
    // Raising the second one's begin to z 100 makes the choice visible.
    float p[3];
    MeshEvalEdge(0.5f, e, 2, p);
    EXPECT_FLOAT_EQ(p[2], 3);
    // Right side segments (tag 3) that cover nothing: reported, nothing written.
    Debug = 1;
    // MeshReport prints only while Debug is set, so the flag has to be on before the output is
    // captured.
    testing::internal::CaptureStderr();
    float q[3] = {-7, -7, -7};
    // The left side segments still cover 0..1, so an evaluation that read the wrong side for tag 3
    // would write a position instead of the report.
    one.s->RightSideSegment.t0 = one.s->RightSideSegment.t1 = 2;
    two.s->RightSideSegment.t0 = two.s->RightSideSegment.t1 = 2;
    MeshEvalEdge(0.5f, e, 3, q);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can not find spline\n");
    EXPECT_EQ(q[0], -7);
}

TEST_F(MeshTest, SideChainsFollowTheSpans) {
    Straight one, two;
    // Two splines of one split side: 0..0.4 and 0.4..1 of it; the second begins at one's end.
    MeshVertexRecord* last = MeshNewGridVertex(one.m, 2, 0);
    last->Point[0] = 20;
    // The two splines are joined at one.b: it is the end vertex of the first, the begin vertex of
    // the second, and its right slot leads on to the second. two.a takes no further part.
    two.s->BgnVertex = one.b;
    two.s->EndVertex = last;
    one.b->Spline[MeshRight] = two.s;
    two.a->Point[0] = 10, two.ta->Point[0] = 40.f / 3, two.tb->Point[0] = 50.f / 3;
    // The spans are uneven so that local parameters differ from plain halves of the side. u = 0.7
    // lies in 0.4..1 and is (0.7 - 0.4) / 0.6 = 0.5 locally, which gives x 15.
    one.s->span[0] = 0, one.s->span[1] = 0.4f;
    two.s->span[0] = 0.4f, two.s->span[1] = 1;
    struct {
        float u, x;
    } cases[] = {{0, 0}, {0.2f, 5}, {0.4f, 10}, {0.7f, 15}, {1, 20}, {-2, 0}, {5, 20}};
    for (const auto& c : cases) {
        float p[3] = {-7, -7, -7};
        MeshEvalSideChain(c.u, one.a, last, 2, p);
        EXPECT_NEAR(p[0], c.x, 1e-4) << c.u;
    }
    Debug = 1;
    // Neither start offers a spline to evaluate: one is null, the other is already the last
    // vertex. The cast gives both list entries the same type.
    for (const MeshVertexRecord* first : {static_cast<MeshVertexRecord*>(nullptr), last}) {
        testing::internal::CaptureStderr();
        float p[3] = {-7, -7, -7};
        MeshEvalSideChain(0.5f, first, last, 2, p);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can not find spline\n");
        EXPECT_EQ(p[0], -7);
    }
    // A chain that turns back on itself ends in the report, not in a loop.
    two.s->EndVertex = one.a;
    // The second spline now ends at one.a, whose right slot holds the first spline again, so
    // following end vertices never reaches last. The spans stop at 0.5, so 0.99 lies in neither of
    // them.
    two.s->span[1] = 0.5f;
    testing::internal::CaptureStderr();
    float p[3];
    MeshEvalSideChain(0.99f, one.a, last, 2, p);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can not find spline\n");
}

TEST(MeshGeometry, SideSpansAndTheInverseMap) {
    MeshPatchRecord p{};
    const float q[4][2] = {{0.1f, 0.2f}, {0.6f, 0.25f}, {0.7f, 0.9f}, {0.05f, 0.8f}};
    for (int i = 0; i < 4; i++)
        p.CornerParam[i][0] = q[i][0], p.CornerParam[i][1] = q[i][1];
    // Tags 0 and 1 read the second coordinate, of V0 and V3 and of V1 and V2. Tags 2 and 3 read
    // the first coordinate, of V0 and V1 and of V3 and V2.
    struct {
        int tag;
        float a, b;
    } spans[] = {{0, 0.2f, 0.8f}, {1, 0.25f, 0.9f}, {2, 0.1f, 0.6f}, {3, 0.05f, 0.7f}};
    for (const auto& c : spans) {
        float a = -1, b = -1;
        MeshSideSpan(&p, c.tag, &a, &b);
        EXPECT_FLOAT_EQ(a, c.a) << c.tag;
        EXPECT_FLOAT_EQ(b, c.b) << c.tag;
    }
    // Tag 4 names no side, so the preset -1 must survive.
    float a = -1, b = -1;
    MeshSideSpan(&p, 4, &a, &b);
    EXPECT_EQ(a, -1);

    // The unit square is the identity; a parallelogram is solved by the linear formula.
    const float square[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const float slanted[4][2] = {{1, 1}, {5, 2}, {7, 6}, {3, 5}};
    MeshPatchMap map;
    MeshPatchMapSetup(square, &map);
    float st[2];
    const float inside[2] = {0.3f, 0.7f};
    MeshPatchMapInvert(inside, &map, st);
    EXPECT_NEAR(st[0], 0.3f, 1e-6);
    EXPECT_NEAR(st[1], 0.7f, 1e-6);
    MeshPatchMapSetup(slanted, &map);
    // Opposite sides of this shape are equal, (4, 1) and (2, 4), so the quadratic terms cancel.
    // They are required to be exactly 0, not just small.
    EXPECT_EQ(map.q[0].A, 0);
    EXPECT_EQ(map.q[1].A, 0);
    // The point is the first corner plus 0.25 of side (4, 1) plus 0.5 of side (2, 4), that is (3,
    // 3.25), so the inverse has to return (0.25, 0.5).
    const float point[2] = {1 + 0.25f * 4 + 0.5f * 2, 1 + 0.25f * 1 + 0.5f * 4};
    MeshPatchMapInvert(point, &map, st);
    EXPECT_NEAR(st[0], 0.25f, 1e-5);
    EXPECT_NEAR(st[1], 0.5f, 1e-5);
    // Far outside a curved quadrilateral the discriminant is negative: a defined point, no NaN.
    const float kite[4][2] = {{0, 0}, {4, 0}, {1, 1}, {0, 4}};
    MeshPatchMapSetup(kite, &map);
    const float far[2] = {40, 40};
    MeshPatchMapInvert(far, &map, st);
    EXPECT_TRUE(std::isfinite(st[0]) && std::isfinite(st[1]));
}

TEST_F(MeshTest, GeometryAgreesWithNumpyAndScipy) {
    std::string python = Python();
    if (python.empty()) GTEST_SKIP() << "python3 with numpy and scipy is not installed";
    testsupport::TempDir dir;
    std::string out;
    ASSERT_EQ(RunMeshReference(python, "write", dir.path(), &out), 0) << out;
    std::map<std::string, MeshRecord*> meshes;
    for (const char* name : {"curved", "straight", "keyed", "sshape"}) {
        meshes[name] = ReadMeshFile(dir / (std::string(name) + ".mesh"));
        ASSERT_NE(meshes[name], nullptr) << name;
    }
    EXPECT_EQ(meshes["curved"]->patches.count, 9);
    EXPECT_EQ(meshes["keyed"]->NumGlobalVertexKeys, 2);
    std::ifstream ref(dir / "reference.txt");
    std::string line;
    // Counts of the lines compared, in the order spline, edge, nearest, invert.
    int checked[4] = {0, 0, 0, 0};
    while (std::getline(ref, line)) {
        std::istringstream in(line);
        std::string what, name;
        in >> what;
        // An invert line names no mesh or element. It holds four corners, the point and the
        // expected result, so it is handled before a name and index are read.
        if (what == "invert") {
            float c[4][2], p[2], want[2], st[2];
            for (auto& corner : c)
                in >> corner[0] >> corner[1];
            in >> p[0] >> p[1] >> want[0] >> want[1];
            MeshPatchMap map;
            MeshPatchMapSetup(c, &map);
            MeshPatchMapInvert(p, &map, st);
            EXPECT_NEAR(st[0], want[0], 1e-5) << line;
            EXPECT_NEAR(st[1], want[1], 1e-5) << line;
            checked[3]++;
            continue;
        }
        if (what != "spline" && what != "edge" && what != "nearest") continue; // posing's
        int index;
        in >> name >> index;
        MeshRecord* m = meshes[name];
        // Looking up an unknown name in the map adds a null entry, which this check catches.
        ASSERT_NE(m, nullptr) << line;
        // Edge lines pass through this lookup as well, so their index must also be that of a
        // spline in the mesh.
        auto* s = Element<MeshSplineRecord>(m, MeshTypeSpline, index);
        ASSERT_NE(s, nullptr) << line;
        // Agreement within 1e-5 of the mesh's extent (30 by 24 units at most).
        const float tolerance = 30 * 1e-5f;
        if (what == "spline" || what == "edge") {
            int tag = 0;
            if (what == "edge") in >> tag;
            float t, want[3], got[3];
            in >> t >> want[0] >> want[1] >> want[2];
            if (what == "spline") {
                MeshEvalSpline(t, s, got);
            } else {
                MeshEvalEdge(t, Element<MeshEdgeRecord>(m, MeshTypeEdge, index), tag, got);
            }
            for (int i = 0; i < 3; i++)
                EXPECT_NEAR(got[i], want[i], tolerance) << line;
            checked[what == "spline" ? 0 : 1]++;
        } else if (what == "nearest") {
            float p[2], want;
            in >> p[0] >> p[1] >> want;
            EXPECT_NEAR(MeshNearestSplineParam(s, p), want, 0.001f + 1e-6f) << line;
            checked[2]++;
        }
    }
    // A reference file that is missing or empty would skip the loop and compare nothing. Requiring
    // at least three lines of each kind turns that into a failure.
    for (int n : checked)
        EXPECT_GT(n, 2);
}

} // namespace
