// Key operations on elements and whole meshes with the global counts, posing at a fractional
// key position (linear and curved, keyed or fixed z, tangents in polar form around their
// vertex), posing between two meshes of a ring, and curved posing against the reference script
// (morph/tests/meshref.py).
#include "morph/meshedit.h"
#include "morph/meshkey.h"
#include "morph/meshpose.h"
#include "morph/meshtest.h"

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace {

// Vertex V at (0, 0, 0) and W at (10, 0, 0), the handle T of V towards W (broken, so moving it
// turns nothing else) and W's handle U back towards V.
struct Spoke {
    MeshRecord* m = MeshCreateMesh();
    MeshVertexRecord* v = Vertex(0, 0);
    MeshVertexRecord* w = Vertex(1, 10);
    MeshTangentRecord* t = Tangent(v, w, MeshRight, 3);
    MeshTangentRecord* u = Tangent(w, v, MeshLeft, 7);
    MeshVertexRecord* Vertex(int column, float x) {
        MeshVertexRecord* x0 = MeshNewGridVertex(m, column, 0);
        const float p[3] = {x, 0, 0};
        MeshPlaceVertex(x0, p);
        return x0;
    }
    MeshTangentRecord* Tangent(MeshVertexRecord* at, MeshVertexRecord* far, int d, float x) {
        MeshTangentRecord* h = MeshNewTangent(m);
        h->Vertex = at;
        h->FarVertex = far;
        h->flags = static_cast<uint8_t>(d) | BrokenTangentFlag;
        h->Point[0] = x;
        at->Tangent[d] = h;
        return h;
    }
};

void SetKeys(MeshKey** list, const std::vector<std::vector<float>>& points) {
    MeshKeyFreeList(list);
    for (const auto& p : points)
        MeshKeyInsertBefore(list, p[0], p[1], p.size() > 2 ? p[2] : 0, 1000);
}

std::vector<float> KeyXs(const MeshKey* k) {
    std::vector<float> xs;
    for (; k; k = k->next)
        xs.push_back(k->Point[0]);
    return xs;
}

void ExpectXY(const float* p, float x, float y, const std::string& what) {
    EXPECT_NEAR(p[0], x, 1e-5) << what;
    EXPECT_NEAR(p[1], y, 1e-5) << what;
}

TEST_F(MeshTest, GlobalKeyOperationsKeepTheCounts) {
    using Op = void (*)(MeshRecord*, int, int);
    struct {
        const char* name;
        Op op;
        int type, k;
        std::vector<float> vertexKeys; // V's key xs afterwards; V sits at x = 9
        int vertexCount, tangentCount;
    } cases[] = {
        {"insert at 0", MeshInsertKeyBeforeGlobal, MeshTypeVertex, 0, {9, 1, 2, 3}, 4, 3},
        {"insert at 7", MeshInsertKeyBeforeGlobal, MeshTypeVertex, 7, {1, 2, 3, 9}, 4, 3},
        {"delete 5", MeshDeleteKeyGlobal, MeshTypeVertex, 5, {1, 2, 3}, 2, 3},
        {"delete 0", MeshDeleteKeyGlobal, MeshTypeVertex, 0, {2, 3}, 2, 3},
        {"replace 1", MeshReplaceKeyGlobal, MeshTypeVertex, 1, {1, 9, 3}, 3, 3},
        {"tangents only", MeshInsertKeyBeforeGlobal, MeshTypeTangent, 0, {1, 2, 3}, 3, 4},
        {"a patch type", MeshInsertKeyBeforeGlobal, MeshTypePatch, 0, {1, 2, 3}, 3, 3},
        {"delete a spline type", MeshDeleteKeyGlobal, MeshTypeSpline, 0, {1, 2, 3}, 3, 3},
    };
    for (const auto& c : cases) {
        Spoke s;
        for (MeshVertexRecord* v : {s.v, s.w})
            SetKeys(&v->KeyList, {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
        for (MeshTangentRecord* t : {s.t, s.u})
            SetKeys(&t->KeyList, {{1, 0}, {2, 0}, {3, 0}});
        s.m->NumGlobalVertexKeys = s.m->NumGlobalTangentKeys = 3;
        const float at[3] = {9, 0, 4};
        MeshSetVertex(s.v, at);
        c.op(s.m, c.type, c.k);
        EXPECT_EQ(KeyXs(s.v->KeyList), c.vertexKeys) << c.name;
        EXPECT_EQ(KeyXs(s.w->KeyList).size(), c.vertexKeys.size()) << c.name;
        int vertexCount = -9, tangentCount = -9;
        MeshNumberOfGlobalMeshKeys(s.m, &vertexCount, &tangentCount);
        EXPECT_EQ(vertexCount, c.vertexCount) << c.name;
        EXPECT_EQ(tangentCount, c.tangentCount) << c.name;
        if (c.type == MeshTypeTangent) {
            // A tangent's key takes its handle (carried along to 12 by V's move) with z 0.
            EXPECT_EQ(KeyXs(s.t->KeyList), (std::vector<float>{12, 1, 2, 3})) << c.name;
            EXPECT_EQ(s.t->KeyList->Point[2], 0) << c.name;
        }
        MeshFreeMesh(&s.m);
    }
}

TEST_F(MeshTest, ElementKeyOperationsLeaveTheCounts) {
    Spoke s;
    const float at[3] = {4, 5, 6};
    MeshSetVertex(s.v, at);
    MeshInsertKeyBeforeGeneric(s.v, 0);
    MeshInsertKeyBeforeGeneric(s.v, 0);
    MeshInsertKeyBeforeGeneric(s.t, 0);
    ASSERT_EQ(MeshKeyCount(s.v->KeyList), 2);
    EXPECT_EQ(s.v->KeyList->Point[2], 6);
    EXPECT_EQ(MeshKeyCount(s.t->KeyList), 1);
    EXPECT_EQ(MeshKeyCount(s.w->KeyList), 0); // the other vertex keeps its list
    const float moved[3] = {7, 5, 6};
    MeshSetVertex(s.v, moved);
    MeshReplaceKeyGeneric(s.v, 1);
    EXPECT_EQ(KeyXs(s.v->KeyList), (std::vector<float>{4, 7}));
    MeshDeleteKeyGeneric(s.v, 0);
    EXPECT_EQ(KeyXs(s.v->KeyList), (std::vector<float>{7}));
    MeshInsertKeyBeforeGeneric(MeshFindElement(s.m, MeshTypeMesh, 1), 0); // not keyed: nothing
    MeshInsertKeyBeforeGeneric(nullptr, 0);
    EXPECT_EQ(s.m->NumGlobalVertexKeys, 0);
    EXPECT_EQ(s.m->NumGlobalTangentKeys, 0);
}

// V's keys run (0, 0) (10, 0) (10, 10) (0, 10) with z 0, 1, 2, 3. In the curved mode the inner
// keys' handles are 0.3 x 10 along the diagonals, the first key's 0.3 of the way to the second,
// so half-way along the middle segment the curve bulges 0.75 x 3 x cos 45 beyond x = 10.
TEST_F(MeshTest, PosingAVertexAtAKeyPosition) {
    const float bulge = 10 + 0.75f * 3 * std::sqrt(0.5f);
    struct {
        float position;
        int mode;
        float x, y, z;
    } cases[] = {
        {2.00005f, 0, 10, 10, 2},
        {2.00005f, 1, 10, 10, 2},
        {-0.5f, 0, 0, 0, 0},
        {-0.5f, 1, 0, 0, 0},
        {7.3f, 0, 0, 10, 3},
        {3, 1, 0, 10, 3},
        {1.5f, 0, 10, 5, 1.5f},
        {1.5f, 1, bulge, 5, 1.5f},
        {0.5f, 0, 5, 0, 0.5f},
        {0.5f, 1, (19 + 3 * (10 - 3 * std::sqrt(0.5f))) / 8, -std::sqrt(0.5f) * 3 * 0.375f, 0.5f},
    };
    for (const auto& c : cases) {
        Spoke s;
        s.v->FixedZ = 8;
        SetKeys(&s.v->KeyList, {{0, 0, 0}, {10, 0, 1}, {10, 10, 2}, {0, 10, 3}});
        std::string what = std::to_string(c.position) + " mode " + std::to_string(c.mode);
        MeshZInterpolation = 1;
        MeshInterpolateKey(s.m, c.position, c.mode);
        ExpectXY(s.v->Point, c.x, c.y, what);
        EXPECT_NEAR(s.v->Point[2], c.z, 1e-5) << what;
        EXPECT_NEAR(s.v->KeyedZ, c.z, 1e-5) << what;
        EXPECT_EQ(s.v->FixedZ, 8) << what; // posing never records z
        // With z interpolation off the vertex keeps its fixed z; the keyed z is still noted.
        MeshZInterpolation = 0;
        s.v->KeyedZ = -1;
        MeshInterpolateKey(s.m, c.position, c.mode);
        ExpectXY(s.v->Point, c.x, c.y, what + " fixed z");
        EXPECT_EQ(s.v->Point[2], 8) << what;
        EXPECT_NEAR(s.v->KeyedZ, c.z, 1e-5) << what;
        MeshZInterpolation = 1;
        // W has no keys: it stays.
        ExpectXY(s.w->Point, 10, 0, what);
        MeshFreeMesh(&s.m);
    }
}

// The handle T of V in polar form around V: its angle turns the shorter way, signed by the
// cross product, and its length changes linearly, while V travels its own key path.
TEST_F(MeshTest, PosingATangentTurnsItAroundItsVertex) {
    const float r = std::sqrt(0.5f);
    const double a225 = std::acos(-1.0) / 8;
    struct {
        const char* name;
        std::vector<std::vector<float>> vertexKeys, tangentKeys;
        float position;
        int mode;
        float x, y;
    } cases[] = {
        {"a quarter turn left, a quarter of the way",
         {},
         {{4, 0}, {0, 2}},
         0.25f,
         0,
         static_cast<float>(3.5 * std::cos(a225)),
         static_cast<float>(3.5 * std::sin(a225))},
        {"a quarter turn right",
         {},
         {{0, 2}, {4, 0}},
         0.25f,
         0,
         static_cast<float>(2.5 * std::sin(a225)),
         static_cast<float>(2.5 * std::cos(a225))},
        {"opposite offsets do not turn", {}, {{3, 0}, {-5, 0}}, 0.5f, 0, 4, 0},
        {"opposite offsets, a quarter of the way", {}, {{3, 0}, {-5, 0}}, 0.25f, 1, 3.5f, 0},
        // From a zero offset the direction is (1, 1), not normalised.
        {"a zero offset turns nothing", {}, {{0, 0}, {0, 4}}, 0.5f, 0, 2, 2},
        {"past the last key", {}, {{3, 0}, {0, 4}}, 5, 1, 0, 4},
        {"the vertex moving linearly",
         {{0, 0}, {10, 0}},
         {{3, 0}, {10, 4}},
         0.5f,
         0,
         5 + 3.5f * r,
         3.5f * r},
        {"the vertex moving on its curve",
         {{0, 0}, {10, 0}},
         {{3, 0}, {13, 0}},
         0.25f,
         1,
         2.40625f + 3,
         0},
        {"the vertex past its last key",
         {{2, 0}},
         {{5, 0}, {2, 4}},
         0.5f,
         0,
         2 + 3.5f * r,
         3.5f * r},
    };
    for (const auto& c : cases) {
        Spoke s;
        SetKeys(&s.v->KeyList, c.vertexKeys);
        SetKeys(&s.t->KeyList, c.tangentKeys);
        MeshInterpolateKey(s.m, c.position, c.mode);
        ExpectXY(s.t->Point, c.x, c.y, c.name);
        EXPECT_EQ(s.t->Point[2], 0) << c.name;
        MeshFreeMesh(&s.m);
    }
}

TEST_F(MeshTest, AnAutomaticTangentIgnoresItsKeys) {
    Spoke s;
    s.t->flags = MeshRight | AutoTangentFlag;
    SetKeys(&s.v->KeyList, {{0, 0, 0}, {0, 6, 0}});
    SetKeys(&s.w->KeyList, {{10, 0, 0}, {20, 0, 0}}); // W moves after V: T follows both
    SetKeys(&s.t->KeyList, {{50, 50}, {60, 60}});
    MeshInterpolateKey(s.m, 0.5f, 1);
    ExpectXY(s.v->Point, 0, 3, "vertex");
    ExpectXY(s.w->Point, 15, 0, "far vertex");
    float expected[2] = {s.t->Point[0], s.t->Point[1]};
    MeshPlaceHandle(s.t); // where V's new place puts it
    ExpectXY(s.t->Point, expected[0], expected[1], "automatic");
    EXPECT_GT(std::hypot(expected[0] - 55, expected[1] - 55), 40) << "not where the keys say";
    EXPECT_NE(std::hypot(expected[0], expected[1] - 3), 0) << "not left at the vertex";
}

// Three meshes of one ring: A the source (Spoke as built), B the destination (V at (10, 0),
// T 4 above it), C posed between them.
struct Ring {
    Spoke a, b, c;
    Ring() {
        const float v[3] = {10, 0, 2};
        MeshSetVertex(b.v, v);
        const float t[2] = {10, 4};
        MeshSetTangent(b.t, t);
        const float w[3] = {20, 6, 0};
        MeshSetVertex(b.w, w);
        EXPECT_EQ(MeshLockMesh(a.m, b.m), 0);
        EXPECT_EQ(MeshLockMesh(a.m, c.m), 0);
        c.t->flags &= ~BrokenTangentFlag;
        c.u->flags &= ~BrokenTangentFlag;
    }
};

TEST_F(MeshTest, PosingBetweenTwoMeshesOfARing) {
    const float r = std::sqrt(0.5f);
    struct {
        float fraction;
        int mode;
        float vx, vz, tx, ty, wx, wy;
    } cases[] = {
        {0, 0, 0, 0, 3, 0, 10, 0},
        {1, 1, 10, 2, 10, 4, 20, 6},
        {0.5f, 0, 5, 1, 5 + 3.5f * r, 3.5f * r, 15, 3},
        {0.5f, 1, 5, 1, 5 + 3.5f * r, 3.5f * r, 15, 3}, // both modes are linear
    };
    for (const auto& k : cases) {
        Ring ring;
        std::string what = std::to_string(k.fraction) + " mode " + std::to_string(k.mode);
        MeshInterpolateMesh(ring.c.m, ring.a.m, ring.b.m, k.fraction, k.mode);
        ExpectXY(ring.c.v->Point, k.vx, 0, what);
        EXPECT_NEAR(ring.c.v->Point[2], k.vz, 1e-6) << what;
        EXPECT_NEAR(ring.c.v->FixedZ, k.vz, 1e-6) << what; // recorded as its fixed z
        ExpectXY(ring.c.w->Point, k.wx, k.wy, what);
        ExpectXY(ring.c.t->Point, k.tx, k.ty, what);
        EXPECT_TRUE(ring.c.t->flags & BrokenTangentFlag) << what;
        EXPECT_TRUE(ring.c.u->flags & BrokenTangentFlag) << what;
        // Source and destination stay as they were.
        ExpectXY(ring.a.v->Point, 0, 0, what);
        ExpectXY(ring.b.t->Point, 10, 4, what);
    }
}

TEST_F(MeshTest, PosingBetweenMeshesOutsideOneRingChangesNothing) {
    Ring ring;
    Spoke outsider;
    const float moved[3] = {30, 30, 30};
    MeshSetVertex(outsider.v, moved);
    struct {
        const char* name;
        MeshRecord *interpolation, *source, *destination;
    } cases[] = {
        {"destination outside", ring.c.m, ring.a.m, outsider.m},
        {"interpolation outside", outsider.m, ring.a.m, ring.b.m},
        {"source outside", ring.c.m, outsider.m, ring.b.m},
    };
    Debug = 1;
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        MeshInterpolateMesh(c.interpolation, c.source, c.destination, 0.5f, 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Source, destination and interpolation meshes are not locked. Can not "
                  "interpolate.\n")
            << c.name;
        ExpectXY(ring.c.v->Point, 0, 0, c.name);
        ExpectXY(ring.c.t->Point, 3, 0, c.name);
        EXPECT_FALSE(ring.c.t->flags & BrokenTangentFlag) << c.name;
        ExpectXY(outsider.v->Point, 30, 30, c.name);
    }
}

TEST_F(MeshTest, CurvedPosingAgreesWithTheReferenceScript) {
    std::string python = Python();
    if (python.empty()) GTEST_SKIP() << "python3 with numpy and scipy is not installed";
    testsupport::TempDir dir;
    std::string out;
    ASSERT_EQ(RunMeshReference(python, "pose", dir.path(), &out), 0) << out;
    std::map<std::string, MeshRecord*> meshes;
    for (const char* name : {"posed", "posed2"}) {
        meshes[name] = ReadMeshFile(dir / (std::string(name) + ".mesh"));
        ASSERT_NE(meshes[name], nullptr) << name;
    }
    EXPECT_EQ(meshes["posed"]->NumGlobalVertexKeys, 4);
    EXPECT_EQ(meshes["posed2"]->NumGlobalTangentKeys, 2);
    std::ifstream ref(dir / "reference.txt");
    std::string line;
    int checked[2] = {0, 0};
    const float tolerance = 30 * 1e-5f; // of the mesh's extent
    while (std::getline(ref, line)) {
        std::istringstream in(line);
        std::string what, name;
        int index;
        float position, want[3];
        in >> what >> name >> index >> position >> want[0] >> want[1];
        bool vertex = what == "vertexpose";
        if (!vertex && what != "tangentpose") continue;
        MeshRecord* m = meshes[name];
        ASSERT_NE(m, nullptr) << line;
        MeshInterpolateKey(m, position, MeshInterpolateCurved);
        const float* got = vertex ? Element<MeshVertexRecord>(m, MeshTypeVertex, index)->Point
                                  : Element<MeshTangentRecord>(m, MeshTypeTangent, index)->Point;
        for (int i = 0; i < 2; i++)
            EXPECT_NEAR(got[i], want[i], tolerance) << line;
        if (vertex) {
            in >> want[2];
            EXPECT_NEAR(got[2], want[2], 1e-5) << line;
        }
        checked[vertex ? 0 : 1]++;
    }
    EXPECT_EQ(checked[0], 2 * 3 * 6);
    EXPECT_EQ(checked[1], 2 * 3 * 14);
}

} // namespace
