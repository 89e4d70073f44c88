// Editing without topology changes: vertex moves with their handles, scale and rotation from
// the backups, handle drags turning the unbroken opposite, the automatic and broken switches,
// picked marks, copying within a ring and scaling a whole mesh.
#include "morph/meshedit.h"
#include "morph/meshkey.h"
#include "morph/meshtest.h"

#include <cmath>

namespace {

// A vertex V at (0, 0) with neighbours left, right, down and up at distance 10; every vertex
// has a tangent towards each neighbour it has, opposite pairs linked.
struct Cross {
    MeshRecord* m = MeshCreateMesh();
    MeshVertexRecord* v;
    MeshVertexRecord* n[4];
    MeshTangentRecord* t[4];    // V's tangents by direction
    MeshTangentRecord* back[4]; // each neighbour's tangent pointing at V
    Cross() {
        v = Vertex(0, 0, 0);
        static const float at[4][2] = {{-10, 0}, {10, 0}, {0, -10}, {0, 10}};
        for (int d = 0; d < 4; d++) {
            n[d] = Vertex(d + 1, at[d][0], at[d][1]);
            t[d] = Tangent(v, n[d], d);
            back[d] = Tangent(n[d], v, d ^ 1);
            MeshSplineRecord* s = MeshNewSpline(m);
            v->Spline[d] = s;
            n[d]->Spline[d ^ 1] = s;
        }
        for (int d : {MeshLeft, MeshDown}) {
            t[d]->Opposite = t[d + 1];
            t[d + 1]->Opposite = t[d];
        }
        for (int d = 0; d < 4; d++)
            MeshPlaceHandle(t[d]), MeshPlaceHandle(back[d]);
    }
    MeshVertexRecord* Vertex(int column, float x, float y) {
        MeshVertexRecord* x0 = MeshNewGridVertex(m, column, 0);
        const float p[3] = {x, y, 0};
        MeshPlaceVertex(x0, p);
        return x0;
    }
    MeshTangentRecord* Tangent(MeshVertexRecord* at, MeshVertexRecord* far, int d) {
        MeshTangentRecord* x = MeshNewTangent(m);
        x->Vertex = at;
        x->FarVertex = far;
        x->flags = static_cast<uint8_t>(d);
        at->Tangent[d] = x;
        return x;
    }
};

void ExpectAt(const float* p, float x, float y, const char* what) {
    EXPECT_NEAR(p[0], x, 1e-5) << what;
    EXPECT_NEAR(p[1], y, 1e-5) << what;
}

TEST_F(MeshTest, AVertexMoveCarriesItsHandles) {
    Cross c;
    c.t[MeshDown]->flags |= AutoTangentFlag;
    c.t[MeshUp]->flags |= AutoTangentFlag;
    c.back[MeshLeft]->flags |= AutoTangentFlag; // far ends: one automatic, one manual
    MeshPlaceHandle(c.t[MeshDown]);
    const float right[2] = {c.t[MeshRight]->Point[0], c.t[MeshRight]->Point[1]};
    const float farRight[2] = {c.back[MeshRight]->Point[0], c.back[MeshRight]->Point[1]};
    const float to[3] = {2, 3, 5};
    MeshSetVertex(c.v, to);
    ExpectAt(c.v->Point, 2, 3, "vertex");
    EXPECT_FLOAT_EQ(c.v->FixedZ, 5);
    // Manual handles move by the displacement.
    ExpectAt(c.t[MeshLeft]->Point, -3 + 2, 0 + 3, "left");
    ExpectAt(c.t[MeshRight]->Point, right[0] + 2, right[1] + 3, "right");
    // The automatic pair along down-to-up neighbours: F - G = (0, -20), 0.3 of each distance.
    float toDown = 0.3f * std::hypot(2.f, 13.f), toUp = 0.3f * std::hypot(2.f, 7.f);
    ExpectAt(c.t[MeshDown]->Point, 2, 3 - toDown, "down");
    ExpectAt(c.t[MeshUp]->Point, 2, 3 + toUp, "up");
    // The automatic far handle is re-placed (default rule: it has no opposite); the manual stays.
    ExpectAt(c.back[MeshLeft]->Point, -10 + 0.3f * 12, 0.3f * 3, "far left");
    ExpectAt(c.back[MeshRight]->Point, farRight[0], farRight[1], "far right");
    // Every spline at the vertex needs drawing again.
    for (MeshSplineRecord* s : c.v->Spline)
        EXPECT_TRUE(s->flags & MeshSplineRedraw);
    // Without z recording the fixed z stays.
    MeshZRecording = 0;
    const float again[3] = {2, 3, 9};
    MeshSetVertex(c.v, again);
    MeshZRecording = 1;
    EXPECT_FLOAT_EQ(c.v->FixedZ, 5);
}

TEST_F(MeshTest, ScaleAndRotationWorkFromTheBackups) {
    Cross c;
    c.v->BackupPoint[0] = 1, c.v->BackupPoint[1] = 0;
    c.t[MeshLeft]->BackupPoint[0] = 1, c.t[MeshLeft]->BackupPoint[1] = 2;
    struct {
        const char* name;
        int rotate;
        float a, b, cx, cy;
        float vx, vy, hx, hy; // the vertex and its left handle afterwards
    } cases[] = {
        {"scale 1", 0, 1, 1, 0, 0, 1, 0, 1, 2},
        {"scale 2 about itself", 0, 2, 2, 1, 0, 1, 0, 1, 4},
        {"scale 3, 0.5 about the origin", 0, 3, 0.5f, 0, 0, 3, 0, 3, 1},
        {"rotate 90", 1, 90, 0, 0, 0, 0, 1, -2, 1},
        {"rotate -90 about (1, 1)", 1, -90, 0, 1, 1, 0, 1, 2, 1},
    };
    for (const auto& k : cases) {
        for (int twice = 0; twice < 2; twice++) { // repeated calls do not accumulate
            if (k.rotate)
                MeshRotateVertex(c.v, k.a, k.cx, k.cy);
            else
                MeshScaleVertex(c.v, k.a, k.b, k.cx, k.cy);
        }
        ExpectAt(c.v->Point, k.vx, k.vy, k.name);
        ExpectAt(c.t[MeshLeft]->Point, k.hx, k.hy, k.name);
    }
}

TEST_F(MeshTest, DraggingAHandleTurnsItsUnbrokenOpposite) {
    struct {
        const char* name;
        bool broken;
        float px, py;
        float ox, oy; // the opposite (left) handle afterwards, from (-3, 0)
    } cases[] = {
        {"unbroken, a quarter turn", false, 0, 4, 0, -3},
        {"unbroken, exactly reversed: no turn", false, -5, 0, -3, 0},
        {"unbroken, same direction", false, 7, 0, -3, 0},
        {"broken", true, 0, 4, -3, 0},
        {"through the vertex", false, 0, 0, -3, 0},
    };
    for (const auto& k : cases) {
        Cross c;
        MeshTangentRecord* t = c.t[MeshRight];
        MeshTangentRecord* o = c.t[MeshLeft];
        if (k.broken) MeshSetBreakTangent(t, 1);
        o->flags |= k.broken ? 0 : AutoTangentFlag;
        t->flags |= k.broken ? 0 : AutoTangentFlag;
        c.v->Spline[MeshRight]->flags = c.v->Spline[MeshLeft]->flags = 0;
        const float p[2] = {k.px, k.py};
        MeshSetTangent(t, p);
        ExpectAt(t->Point, k.px, k.py, k.name);
        ExpectAt(o->Point, k.ox, k.oy, k.name);
        EXPECT_FALSE(t->flags & AutoTangentFlag) << k.name;
        EXPECT_FALSE(o->flags & AutoTangentFlag) << k.name;
        EXPECT_TRUE(c.v->Spline[MeshRight]->flags & MeshSplineRedraw) << k.name;
        EXPECT_EQ(bool(c.v->Spline[MeshLeft]->flags & MeshSplineRedraw), !k.broken) << k.name;
        MeshFreeMesh(&c.m);
    }
}

TEST_F(MeshTest, AutomaticAndBrokenSwitchesExcludeEachOther) {
    Cross c;
    MeshTangentRecord* t = c.t[MeshDown];
    MeshTangentRecord* o = c.t[MeshUp];
    const float off[2] = {4, -4};
    MeshSetTangent(t, off);
    MeshSetBreakTangent(o, 1);
    EXPECT_EQ(t->flags & (AutoTangentFlag | BrokenTangentFlag), BrokenTangentFlag);
    MeshSetAutoTangent(o, 1);
    for (MeshTangentRecord* x : {t, o})
        EXPECT_EQ(x->flags & (AutoTangentFlag | BrokenTangentFlag), AutoTangentFlag);
    // Re-placed by the automatic rule: straight along the up-down neighbours again.
    ExpectAt(t->Point, 0, -3, "down");
    ExpectAt(o->Point, 0, 3, "up");
    // 2 has a lowest bit of 0: the automatic flag goes, nothing else changes.
    MeshSetAutoTangent(t, 2);
    EXPECT_EQ(t->flags & (AutoTangentFlag | BrokenTangentFlag), 0);
    EXPECT_EQ(o->flags & (AutoTangentFlag | BrokenTangentFlag), 0);
    ExpectAt(t->Point, 0, -3, "down kept");
    MeshSetAutoTangent(t, 1);
    MeshSetBreakTangent(t, 2); // any non-zero clears automatic; the broken bit is the lowest
    EXPECT_EQ(t->flags & (AutoTangentFlag | BrokenTangentFlag), 0);
}

TEST_F(MeshTest, PickMarks) {
    Cross c;
    Debug = 1;
    MeshEdgeRecord* e = MeshNewEdge(c.m);
    MeshPatchRecord* p = MeshNewPatchRecord(c.m);
    MeshElement* elements[] = {p, c.v->Spline[0], c.v, c.t[0]};
    for (MeshElement* x : elements) {
        EXPECT_EQ(MeshSetPickGeneric(x, 3), x->type);
        EXPECT_EQ(MeshInquirePickGeneric(x), 1);
        MeshSetPickGeneric(x, 2);
        EXPECT_EQ(MeshInquirePickGeneric(x), 0);
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(MeshSetPickGeneric(e, 1), MeshTypeEdge);
    EXPECT_EQ(MeshInquirePickGeneric(e), 0);
    MeshSetPickAll(c.m, MeshTypeEdge, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Internal Error : Invalid Mesh Element type\n"
              "Internal Error : Invalid Mesh Element type\n");
    EXPECT_EQ(e->flags, MeshEdgeNotSetUp);
    MeshSetPickAll(c.m, MeshTypeVertex, 1);
    for (MeshElement* x = c.m->vertices.first; x; x = x->next)
        EXPECT_EQ(MeshInquirePickGeneric(x), 1);
    EXPECT_EQ(MeshInquirePickGeneric(c.t[1]), 0);
}

TEST_F(MeshTest, CopyingWithinARingAndScalingAMesh) {
    Cross a, b;
    MeshRecord* loose = MeshCreateMesh();
    // Lock before any patch; the crosses have none.
    ASSERT_EQ(MeshLockMesh(a.m, b.m), 0);
    const float moved[3] = {4, 5, 6};
    MeshSetVertex(a.v, moved);
    MeshSetBreakTangent(a.t[MeshLeft], 1);
    b.t[MeshUp]->flags |= MeshTangentPicked;
    Debug = 1;
    for (auto [d, s] : {std::pair{a.m, a.m}, std::pair{loose, a.m}}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(MeshCopyMesh(d, s), -1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Source and destination meshes are not locked. Can not copy.\n");
    }
    ASSERT_EQ(MeshCopyMesh(b.m, a.m), 0);
    ExpectAt(b.v->Point, 4, 5, "copied vertex");
    EXPECT_FLOAT_EQ(b.v->Point[2], 6);
    EXPECT_FLOAT_EQ(b.v->FixedZ, 0); // not copied
    ExpectAt(b.t[MeshLeft]->Point, a.t[MeshLeft]->Point[0], a.t[MeshLeft]->Point[1], "handle");
    EXPECT_TRUE(b.t[MeshRight]->flags & BrokenTangentFlag);
    EXPECT_TRUE(b.t[MeshUp]->flags & MeshTangentPicked);

    MeshKeyInsertBefore(&a.v->KeyList, 1, 1, 7, 0);
    MeshKeyInsertBefore(&a.v->KeyList, 3, 5, 7, 1);
    MeshKeyInsertBefore(&a.t[0]->KeyList, -2, 4, 0, 0);
    MeshKey* k = a.v->KeyList->next;
    const float left[2] = {k->Left[0], k->Left[1]};
    MeshScaleValues(a.m, 2, -1);
    ExpectAt(a.v->Point, 8, -5, "scaled vertex");
    EXPECT_FLOAT_EQ(a.v->Point[2], 6);
    ExpectAt(a.v->KeyList->Point, 2, -1, "vertex key");
    EXPECT_FLOAT_EQ(a.v->KeyList->Point[2], 7);
    ExpectAt(k->Left, left[0] * 2, -left[1], "key handle");
    ExpectAt(a.t[0]->KeyList->Point, -4, -4, "tangent key");
}

} // namespace
