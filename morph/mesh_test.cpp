// The mesh model: numbering of live and deleted records, lock rings, settings and their
// defaults, generic lookup, the handle rules, marking and the point-in-quadrilateral test.
#include "morph/mesh.h"
#include "morph/meshdrawtest.h"
#include "morph/meshedit.h"
#include "morph/meshgeom.h"
#include "morph/meshkey.h"
#include "morph/meshpose.h"
#include "morph/meshtest.h"

#include "testsupport/testsupport.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// Walks from the given head to the end of the chain, so one comparison checks both the order and
// the numbering of a list. A null head, as in an empty list, gives an empty vector.
std::vector<int> Indices(MeshElement* e) {
    std::vector<int> out;
    for (; e; e = e->next)
        out.push_back(e->index);
    return out;
}

// The expected numbers 1 and 2 hold only if the program-wide mesh list is empty when the test
// begins.
TEST_F(MeshTest, NewMeshesAreNumberedAndGetTheDefaults) {
    MeshRecord* a = MeshCreateMesh();
    MeshRecord* b = MeshCreateMesh();
    EXPECT_EQ(a->index, 1);
    EXPECT_EQ(b->index, 2);
    EXPECT_EQ(MeshLockNext(a), nullptr);
    for (int kind = MeshTypePatch; kind <= MeshTypeTangent; kind++) {
        EXPECT_EQ(MeshListOf(a, kind)->count, 0);
        EXPECT_EQ(MeshListOf(a, kind)->first, nullptr);
    }
    // Each row pairs a pointer into the mesh's own colour array with the four values expected
    // there. The last three rows are colours that stay at zero, alpha included.
    struct Colour {
        const float* got;
        float r, g, b, alpha;
    } colours[] = {
        {a->PatchColor, 0.2f, 0.73f, 0, 1},
        {a->PatchPickColor, 1, 0, 0, 1},
        {a->SplineColor, 0.33f, 0.33f, 0.33f, 1},
        {a->SplinePickColor, 1, 0, 0, 1},
        {a->VertexColor, 1, 0.47f, 0.47f, 1},
        {a->VertexPickColor, 1, 0, 0, 1},
        {a->TangentColor, 0, 0.25f, 1, 1},
        {a->TangentPickColor, 1, 0, 0, 1},
        {a->SplineSpecialColor, 0.73f, 0.73f, 0.27f, 1},
        {a->PatchSpecialColor, 0, 0, 0, 0},
        {a->VertexSpecialColor, 0, 0, 0, 0},
        {a->TangentSpecialColor, 0, 0, 0, 0},
    };
    for (const Colour& c : colours) {
        EXPECT_FLOAT_EQ(c.got[0], c.r);
        EXPECT_FLOAT_EQ(c.got[1], c.g);
        EXPECT_FLOAT_EQ(c.got[2], c.b);
        EXPECT_FLOAT_EQ(c.got[3], c.alpha);
    }
    EXPECT_FLOAT_EQ(a->DrawPointWidth, 0.5f);
    EXPECT_FLOAT_EQ(a->DrawPointHeight, 0.5f);
    EXPECT_EQ(a->SplineStep, 10);
    // The first power is h itself, 1 / SplineStep, so 10 steps give 0.1.
    EXPECT_FLOAT_EQ(a->SplineStepPower[0], 0.1f);
    // The patch steps count grid points, not intervals: 11 points leave 10 intervals, a grid step
    // of 1/10.
    EXPECT_EQ(a->PatchStepS, 11);
    EXPECT_EQ(a->PatchStepT, 11);
    // Freeing the first renumbers the second.
    MeshFreeMesh(&a);
    // The function takes the address of the pointer so that it can null it. The record is gone by
    // now, so only the pointer may be looked at.
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b->index, 1);
    EXPECT_EQ(MeshList()->count, 1);
}

// Follows four vertices through the live and deleted lists, checking that both stay numbered
// without gaps after each move.
TEST_F(MeshTest, MovingOutAndBackKeepsTheNumberingDense) {
    MeshRecord* m = MeshCreateMesh();
    MeshVertexRecord* v[4];
    for (int i = 0; i < 4; i++)
        v[i] = MeshNewGridVertex(m, i, 0);
    MeshElementList* list = &m->vertices;
    // Taking out number 2 closes the gap: the vertices that were 3 and 4 become 2 and 3. The same
    // pointers therefore carry new indices, and an index must not be kept across a deletion.
    ASSERT_EQ(MeshListMoveToDeleted(list, v[1]), 0);
    EXPECT_EQ(Indices(list->first), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(v[1]->index, -1);
    // This vertex was created fourth but is live number 3 by now. As the second deletion it gets
    // -2, while the earlier one keeps -1.
    ASSERT_EQ(MeshListMoveToDeleted(list, v[3]), 0);
    EXPECT_EQ(v[3]->index, -2);
    EXPECT_EQ(list->count, 2);
    // deletedCount holds the lowest index in use, so two deleted records read as -2 and not as 2.
    EXPECT_EQ(list->deletedCount, -2);
    // Bringing the older one back lifts the newer deleted one to -1 and appends it live.
    ASSERT_EQ(MeshListRestore(list, v[1]), 0);
    EXPECT_EQ(v[3]->index, -1);
    // Restoring appends: with two live records left, the vertex becomes number 3 instead of
    // returning to its old place as number 2. MeshListPutBack is the operation that goes by
    // creation order.
    EXPECT_EQ(v[1]->index, 3);
    EXPECT_EQ(list->last, v[1]);
    EXPECT_EQ(Indices(list->first), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Indices(list->deletedFirst), (std::vector<int>{-1}));
    // The locked-mesh lookup reaches the deleted list by a negative index.
    MeshRecord* other = MeshCreateMesh();
    // The second mesh gets four vertices and loses its second one, so it too has three live
    // records and one deleted, though not the matching one. The lookup goes by index alone, and it
    // works here without the two meshes being locked together.
    for (int i = 0; i < 4; i++)
        MeshNewGridVertex(other, i, 0);
    MeshListMoveToDeleted(&other->vertices, other->vertices.first->next);
    EXPECT_EQ(MeshGetLockedGeneric(m, other, v[3]), other->vertices.deletedFirst);
    EXPECT_EQ(MeshGetLockedGeneric(m, other, v[1])->index, 3);
    // A record of an unknown type with an otherwise valid index: the type selects the list, so
    // there is nothing to search and the result is null.
    MeshElement fake{nullptr, 7, 1, m, 0};
    EXPECT_EQ(MeshGetLockedGeneric(m, other, &fake), nullptr);

    // A record that is not in the list is reported whatever the debug switch.
    testing::internal::CaptureStderr();
    // The vertex is already in the deleted list, so the search of the live list fails. Its type 4
    // and its current index -1 are what the report prints.
    EXPECT_EQ(MeshListMoveToDeleted(list, v[3]), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Type : 4 Index : -1\n");
    Debug = 1;
    testing::internal::CaptureStderr();
    // The opposite mistake: a live vertex, number 1, is looked for among the deleted ones. With
    // Debug on, the explanatory line comes before the type and index.
    EXPECT_EQ(MeshListRestore(list, v[0]), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Not in linked list\nType : 4 Index : 1\n");
}

// Builds a ring of three, uses it to spread a setting, then takes it apart one mesh at a time.
TEST_F(MeshTest, LockRingsAndTheirRefusal) {
    MeshRecord* a = MeshCreateMesh();
    MeshRecord* b = MeshCreateMesh();
    MeshRecord* c = MeshCreateMesh();
    ASSERT_EQ(MeshLockMesh(a, b), 0);
    // The newcomer is linked in directly after the first argument: a to b to a becomes a to c to b
    // to a.
    ASSERT_EQ(MeshLockMesh(a, c), 0);
    EXPECT_EQ(MeshLockNext(a), c);
    EXPECT_EQ(MeshLockNext(c), b);
    EXPECT_EQ(MeshLockNext(b), a);
    // The grid size is repeated on the ring, once per mesh.
    MeshNewPatchRecord(b);
    b->topology = 1; // as the first new patch sets it
    // The call goes to c, but a and b must change as well. A member with topology does not stop
    // the setting, since the flag only bars new locks.
    EXPECT_EQ(MeshSetPatchDecimation(c, 5, 9), 0);
    for (MeshRecord* m : {a, b, c}) {
        EXPECT_EQ(m->PatchStepS, 5);
        EXPECT_EQ(m->PatchStepT, 9);
    }
    // A mesh with patches can no longer be locked.
    MeshRecord* d = MeshCreateMesh();
    // The refusal is tried with the patched mesh as first and as second argument, since either one
    // having topology is enough. The existing ring and the unlocked mesh must both come out
    // unchanged.
    EXPECT_EQ(MeshLockMesh(b, d), -1);
    EXPECT_EQ(MeshLockMesh(d, b), -1);
    EXPECT_EQ(MeshLockNext(d), nullptr);
    EXPECT_EQ(MeshLockNext(a), c);
    // Freeing a ring member closes the ring; a ring of one is no ring.
    MeshFreeMesh(&c);
    EXPECT_EQ(MeshLockNext(a), b);
    EXPECT_EQ(MeshLockNext(b), a);
    // The last remaining member would now point to itself. The link is cleared to null instead, so
    // a null link is the one sign of an unlocked mesh.
    MeshFreeMesh(&b);
    EXPECT_EQ(MeshLockNext(a), nullptr);
}

TEST_F(MeshTest, DecimationSizesAndSplineSteps) {
    MeshRecord* m = MeshCreateMesh();
    MeshPatchRecord* p = MeshNewPatchRecord(m);
    MeshPatchRecord* gone = MeshNewPatchRecord(m);
    MeshListMoveToDeleted(&m->patches, gone);
    // New patch records start out marked for decimation. The marks are cleared so that a mark seen
    // later must come from the call under test.
    p->flags = gone->flags = 0;
    float* grid = p->grid;
    // 11 by 11 is the size the mesh already has, so the call succeeds without reallocating the
    // grid or marking the patch.
    EXPECT_EQ(MeshSetPatchDecimation(m, 11, 11), 0);
    EXPECT_EQ(p->grid, grid);
    EXPECT_EQ(p->flags, 0);
    // Sizes below 2 are clamped; deleted patches are re-sized too.
    MeshSetPatchDecimation(m, 1, -3);
    EXPECT_EQ(m->PatchStepS, 2);
    EXPECT_EQ(m->PatchStepT, 2);
    EXPECT_TRUE(p->flags & MeshPatchDecimate);
    // A deleted patch can come back into the live list, where its grid has to match the size the
    // mesh has by then.
    EXPECT_TRUE(gone->flags & MeshPatchDecimate);

    MeshSplineRecord* s = MeshNewSpline(m);
    s->flags = 0;
    // Each row gives the steps asked for, the steps stored and the powers of h. For 4 steps h is
    // 0.25, its square 0.0625 and its cube 0.015625; 0 and -5 are stored as 1, which makes all
    // three powers 1.
    struct {
        int steps, stored;
        float h, h2, h3;
    } cases[] = {{4, 4, 0.25f, 0.0625f, 0.015625f},
                 {1, 1, 1, 1, 1},
                 {0, 1, 1, 1, 1},
                 {-5, 1, 1, 1, 1},
                 {100, 100, 0.01f, 0.0001f, 0.000001f}};
    for (const auto& c : cases) {
        // Cleared for each row, because the redraw mark is expected even when the stored value
        // stays the same, as from 1 to 0 to -5. Patch decimation differs here: an unchanged size
        // leaves its marks alone.
        s->flags = 0;
        MeshSetSplineDrawing(m, c.steps);
        EXPECT_EQ(m->SplineStep, c.stored) << c.steps;
        EXPECT_FLOAT_EQ(m->SplineStepPower[0], c.h);
        EXPECT_FLOAT_EQ(m->SplineStepPower[1], c.h2);
        EXPECT_FLOAT_EQ(m->SplineStepPower[2], c.h3);
        EXPECT_TRUE(s->flags & MeshSplineRedraw);
    }
}

// MeshLoop takes a plain function pointer, which cannot carry captured state, so the tally lives
// outside the callback and must be zeroed before each loop.
int visited;
void Count(MeshElement*) {
    visited++;
}

TEST_F(MeshTest, CountsLoopsAndInvalidKinds) {
    MeshRecord* m = MeshCreateMesh();
    MeshVertexRecord* a = MeshNewGridVertex(m, 0, 0);
    MeshVertexRecord* b = MeshNewGridVertex(m, 1, 0);
    // Makes two edges between the same vertices, one in each direction. The ends are filled in
    // here because the finder compares them; the lookup after the loop returns number 1 because
    // direction counts.
    for (auto [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
        MeshEdgeRecord* e = MeshFindOrCreateEdge(m, from, to);
        e->BgnVertex = from;
        e->EndVertex = to;
    }
    EXPECT_EQ(MeshFindOrCreateEdge(m, a, b)->index, 1);
    MeshNewTangent(m);
    Debug = 1;
    // The mesh does hold two edges, yet counting them gives 0 and the same report as a kind that
    // does not exist. Patches and splines also give 0, but silently, since they are valid kinds
    // with empty lists.
    struct {
        int kind, count;
        const char* report;
    } cases[] = {{MeshTypeVertex, 2, ""},
                 {MeshTypeTangent, 1, ""},
                 {MeshTypePatch, 0, ""},
                 {MeshTypeSpline, 0, ""},
                 {MeshTypeEdge, 0, "Internal Error : Invalid Mesh Element type\n"},
                 {MeshTypeMesh, 0, "Internal Error : Invalid Mesh Element type\n"},
                 {9, 0, "Internal Error : Invalid Mesh Element type\n"}};
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(MeshNumberOfEntries(m, c.kind), c.count) << c.kind;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.report) << c.kind;
    }
    // Unlike counting, looping accepts edges and visits both. The mesh kind and an unknown kind
    // visit nothing.
    struct {
        int kind, visits;
    } loops[] = {{MeshTypeEdge, 2}, {MeshTypeVertex, 2}, {MeshTypeTangent, 1}, {0, 0}, {6, 0}};
    for (const auto& l : loops) {
        visited = 0;
        MeshLoop(m, l.kind, Count);
        EXPECT_EQ(visited, l.visits) << l.kind;
    }
    // Without the debug switch nothing is written.
    Debug = 0;
    // The edge kind is used again because it is known to produce a report while Debug is on.
    testing::internal::CaptureStderr();
    MeshNumberOfEntries(m, MeshTypeEdge);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(MeshTest, EdgeTagRulesAndTheirFallbacks) {
    // No mesh is needed: the side lookup only selects one of the two segments inside this record,
    // and the expected values are the addresses of those segments.
    MeshSplineRecord s{};
    // Tags 0 and 1 are opposite each other and vertical, 2 and 3 opposite and horizontal. The
    // fallbacks for a bad tag do not describe any single tag: the side is the left segment, as for
    // 1 and 2, while validation gives 3, whose side is the right one.
    struct {
        int tag;
        MeshSplineSide* side;
        int orientation, opposite, valid;
        bool report;
    } cases[] = {
        {0, &s.RightSideSegment, MeshVertical, 1, 0, false},
        {1, &s.LeftSideSegment, MeshVertical, 0, 1, false},
        {2, &s.LeftSideSegment, MeshHorizontal, 3, 2, false},
        {3, &s.RightSideSegment, MeshHorizontal, 2, 3, false},
        {4, &s.LeftSideSegment, MeshHorizontal, 2, 3, true},
        {-1, &s.LeftSideSegment, MeshHorizontal, 2, 3, true},
        {5, &s.LeftSideSegment, MeshHorizontal, 2, 3, true},
        {99, &s.LeftSideSegment, MeshHorizontal, 2, 3, true},
    };
    Debug = 1;
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(MeshTagSide(&s, c.tag), c.side) << c.tag;
        EXPECT_EQ(MeshTagOrientation(c.tag), c.orientation) << c.tag;
        EXPECT_EQ(MeshTagOpposite(c.tag), c.opposite) << c.tag;
        EXPECT_EQ(MeshTagValidate(c.tag), c.valid) << c.tag;
        // Four functions are called with the same tag and each reports once, so a bad tag leaves
        // four identical lines.
        std::string four;
        for (int i = 0; i < 4; i++)
            four += "Internal error: Invalid edge tag\n";
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.report ? four : "") << c.tag;
    }
}

TEST_F(MeshTest, FindersAndPlacing) {
    MeshRecord* m = MeshCreateMesh();
    // Placing a vertex gives it as many keys as the mesh has global vertex keys, so this must be
    // set first. With 2, the key list checked below has exactly two entries.
    m->NumGlobalVertexKeys = 2;
    MeshVertexRecord* a = MeshFindOrCreateGridVertex(m, 3, 4);
    EXPECT_TRUE(a->flags & MeshVertexUnplaced);
    EXPECT_EQ(MeshFindOrCreateGridVertex(m, 3, 4), a);
    // Column and row swapped: the plain finder returns null and creates nothing.
    EXPECT_EQ(MeshFindGridVertex(m, 4, 3), nullptr);
    const float at[3] = {1, 2, 3};
    MeshPlaceVertex(a, at);
    EXPECT_FALSE(a->flags & MeshVertexUnplaced);
    EXPECT_FLOAT_EQ(a->KeyedZ, 3);
    ASSERT_NE(a->KeyList, nullptr);
    ASSERT_NE(a->KeyList->next, nullptr);
    EXPECT_EQ(a->KeyList->next->next, nullptr);
    EXPECT_FLOAT_EQ(a->KeyList->next->Point[1], 2);
    // A placed vertex stays where it is.
    const float elsewhere[3] = {9, 9, 9};
    // Placing works only while the unplaced flag is set, and the first call cleared it. Shared
    // corners can therefore be placed repeatedly, and the first position stands.
    MeshPlaceVertex(a, elsewhere);
    EXPECT_FLOAT_EQ(a->Point[0], 1);

    MeshVertexRecord* b = MeshFindOrCreateGridVertex(m, 4, 4);
    MeshSplineRecord* s = MeshFindOrCreateSpline(m, a, b);
    EXPECT_TRUE(s->flags & MeshSplineNew);
    EXPECT_TRUE(s->flags & MeshSplineRedraw);
    // The ends are assigned by the caller. The finder matches on them, so the same pair of
    // vertices finds this spline from now on.
    s->BgnVertex = a;
    s->EndVertex = b;
    EXPECT_EQ(MeshFindOrCreateSpline(m, a, b), s);
    // A deleted spline is found with its negative index.
    MeshListMoveToDeleted(&m->splines, s);
    EXPECT_EQ(MeshFindOrCreateSpline(m, a, b)->index, -1);
    MeshSplineRecord *ending, *beginning;
    // The spline is still in the deleted list and is found all the same, so callers must check the
    // sign of its index. It counts as vertical because its horizontal bit is not set.
    EXPECT_EQ(MeshFindSplinesAtVertex(m, b, MeshVertical, &ending, &beginning), 0);
    EXPECT_EQ(ending, s);
    EXPECT_EQ(beginning, nullptr);
    EXPECT_EQ(MeshFindSplinesAtVertex(m, b, MeshHorizontal, &ending, &beginning), 1);

    MeshEdgeRecord* e = MeshFindOrCreateEdge(m, a, b);
    EXPECT_TRUE(e->flags & MeshEdgeNotSetUp);
    e->BgnVertex = a;
    e->EndVertex = b;
    EXPECT_EQ(MeshFindOrCreateEdge(m, a, b), e);
    // Edges are directed, so the reversed pair creates a second edge. The lookup of edge number 2
    // near the end depends on it.
    EXPECT_NE(MeshFindOrCreateEdge(m, b, a), e);
    EXPECT_EQ(MeshEdgeHoldsSpline(e, s), 0);
    MeshEdgeAppendSpline(e, s);
    EXPECT_EQ(MeshEdgeHoldsSpline(e, s), 1);

    MeshVertexRecord* c = MeshFindOrCreateGridVertex(m, 4, 5);
    // The fourth vertex of the mesh, after a, b and c, which is why it is later found as vertex 4.
    // The flags are compared exactly: parametric, unplaced and nothing else.
    MeshVertexRecord* d = MeshNewParametricVertex(m, nullptr, 0.5f);
    EXPECT_EQ(d->flags, ParametricFlag | MeshVertexUnplaced);
    MeshPatchRecord* p = MeshNewPatchRecord(m);
    p->Corner[0] = a, p->Corner[1] = b, p->Corner[2] = c, p->Corner[3] = d;
    EXPECT_EQ(MeshFindPatchByCorners(m, a, b, c, d), nullptr); // d is not placed
    MeshPlaceVertex(b, at);
    MeshPlaceVertex(c, at);
    MeshPlaceVertex(d, at);
    EXPECT_EQ(MeshFindPatchByCorners(m, a, b, c, d), p);
    // The same corners starting from another one do not match: the order V0 to V3 is part of the
    // identity.
    EXPECT_EQ(MeshFindPatchByCorners(m, b, c, d, a), nullptr);
    EXPECT_EQ(MeshFindElement(m, MeshTypePatch, 1), p);
    EXPECT_EQ(MeshFindElement(m, MeshTypePatch, 2), nullptr);
    EXPECT_EQ(MeshFindElement(m, MeshTypeVertex, 4), d);
    EXPECT_EQ(MeshFindElement(m, MeshTypeEdge, 2)->index, 2);
    EXPECT_EQ(MeshFindElement(m, 8, 1), nullptr);
    // Even with a patch record present the flag is unset, so this mesh could still be locked.
    EXPECT_EQ(m->topology, 0);
}

TEST_F(MeshTest, HandlesAreReplacedByTheDefaultAndAutomaticRules) {
    MeshRecord* m = MeshCreateMesh();
    // Makes a new vertex on every call without looking for an existing one, so two far vertices at
    // the same position are still two records.
    auto vertex = [&](float x, float y) {
        MeshVertexRecord* v = MeshNewGridVertex(m, static_cast<int>(x), static_cast<int>(y));
        const float p[3] = {x, y, 0};
        MeshPlaceVertex(v, p);
        return v;
    };
    MeshVertexRecord* v = vertex(0, 0);
    MeshTangentRecord* t = MeshNewTangent(m);
    MeshTangentRecord* o = MeshNewTangent(m);
    // Both tangents start at the origin, so a handle's coordinates are also its offset from the
    // vertex.
    t->Vertex = o->Vertex = v;
    t->Opposite = o;
    o->Opposite = t;
    // Each row holds the far vertex F of the tangent, the far vertex G of its opposite, the flags
    // and the expected handles. With F (10, 0) and G (-4, 0) the direction is (1, 0), so the
    // handles lie at 0.3 * 10 = 3 and -0.3 * 4 = -1.2. With F and G both at (5, 5) the distance is
    // 7.071 and the direction (1, 1) keeps its length, giving about 2.121 in each coordinate.
    struct {
        float fx, fy, gx, gy;
        uint8_t flags;
        float tx, ty, ox, oy; // expected handles; o untouched (9, 9) by the default rule
    } cases[] = {
        // Default: 0.3 of the way to the far vertex.
        {10, 0, -4, 0, 0, 3, 0, 9, 9},
        {10, 0, -4, 0, AutoTangentFlag | BrokenTangentFlag, 3, 0, 9, 9},
        // Automatic: along F - G, 0.3 of each distance, both handles written.
        {10, 0, -4, 0, AutoTangentFlag, 3, 0, -1.2f, 0},
        {0, 10, 10, 0, AutoTangentFlag, -3 * 0.70710678f, 3 * 0.70710678f, 3 * 0.70710678f,
         -3 * 0.70710678f},
        // Far vertices that coincide: the unnormalised direction (1, 1).
        {5, 5, 5, 5, AutoTangentFlag, 0.3f * 7.0710678f, 0.3f * 7.0710678f, -0.3f * 7.0710678f,
         -0.3f * 7.0710678f},
    };
    for (const auto& c : cases) {
        t->FarVertex = vertex(c.fx, c.fy);
        o->FarVertex = vertex(c.gx, c.gy);
        t->flags = c.flags;
        // A value no rule produces here, so an opposite handle still at 9 proves that it was not
        // written.
        o->Point[0] = o->Point[1] = 9;
        MeshPlaceHandle(t);
        EXPECT_NEAR(t->Point[0], c.tx, 1e-5) << int(c.flags);
        EXPECT_NEAR(t->Point[1], c.ty, 1e-5);
        EXPECT_NEAR(o->Point[0], c.ox, 1e-5);
        EXPECT_NEAR(o->Point[1], c.oy, 1e-5);
    }
    // No opposite: the default rule even for an automatic tangent.
    t->Opposite = nullptr;
    // The flags are still automatic from the last row, so only the missing opposite selects the
    // default rule: 0.3 * 10 = 3.
    t->FarVertex = vertex(0, 10);
    MeshPlaceHandle(t);
    EXPECT_NEAR(t->Point[1], 3, 1e-6);
}

TEST_F(MeshTest, MarkingReachesSplinesPatchesAndParents) {
    MeshRecord* m = MeshCreateMesh();
    MeshVertexRecord* v = MeshNewGridVertex(m, 0, 0);
    MeshSplineRecord* right = MeshNewSpline(m);
    MeshSplineRecord* left = MeshNewSpline(m);
    MeshPatchRecord* parent = MeshNewPatchRecord(m);
    MeshPatchRecord* child = MeshNewPatchRecord(m);
    MeshPatchRecord* other = MeshNewPatchRecord(m);
    // The child needs both the flag and the pointer to its parent, since marking has to travel up
    // to the patch it was divided from.
    child->flags = ChildPatchFlag;
    child->ParentPatch = parent;
    right->LeftSideSegment.patch = child;
    left->RightSideSegment.patch = other;
    // Marking starts from the vertex's spline slots: the tangent's direction picks one slot and
    // the opposite direction the other.
    v->Spline[MeshRight] = right;
    v->Spline[MeshLeft] = left;
    MeshTangentRecord* t = MeshNewTangent(m);
    t->Vertex = v;
    t->flags = MeshRight;
    // New splines and patches carry marks already, so they are wiped before each case. The child
    // keeps its child flag, as that is structure and not a mark.
    auto clear = [&] {
        right->flags = left->flags = 0;
        parent->flags = 0;
        child->flags = ChildPatchFlag;
        other->flags = 0;
    };
    // An unbroken tangent moves its opposite handle too, so both splines are affected; a broken
    // one affects only its own. Suppression removes the tangent's own side, which leaves nothing
    // at all for a broken tangent.
    struct {
        uint8_t flags;
        int suppress;
        bool right, left;
    } cases[] = {{MeshRight, 0, true, true},
                 {MeshRight | BrokenTangentFlag, 0, true, false},
                 {MeshRight, 1, false, true},
                 {MeshRight | BrokenTangentFlag, 1, false, false}};
    for (const auto& c : cases) {
        clear();
        t->flags = c.flags;
        MeshSuppressTangentMark = c.suppress;
        MeshMarkTangent(t);
        EXPECT_EQ(bool(right->flags & MeshSplineRedraw), c.right);
        EXPECT_EQ(bool(child->flags & MeshPatchDecimate), c.right);
        EXPECT_EQ(bool(parent->flags & MeshPatchDecimate), c.right);
        EXPECT_EQ(bool(left->flags & MeshSplineRedraw), c.left);
        EXPECT_EQ(bool(other->flags & MeshPatchDecimate), c.left);
    }
    // The switch is global and would otherwise carry over into whatever runs next.
    MeshSuppressTangentMark = 0;
    clear();
    MeshMarkVertex(v);
    // The flags are combined with a bitwise and, so the check holds only if both splines carry the
    // mark.
    EXPECT_TRUE(right->flags & left->flags & MeshSplineRedraw);
    EXPECT_TRUE(parent->flags & other->flags & MeshPatchDecimate);
}

TEST(MeshGeometry, PointInQuadrilateral) {
    // A 4 by 3 rectangle with its corners given counter-clockwise, the order the test function
    // expects.
    const float a[2] = {0, 0}, b[2] = {4, 0}, c[2] = {4, 3}, d[2] = {0, 3};
    // The points are one inside, two on sides and one on a corner, all counted as inside, then a
    // pair that brackets the tolerance: 0.00002 below the lower side still passes, 0.01 does not.
    // The last two lie well outside.
    struct {
        float x, y;
    } points[] = {{2, 1}, {0, 1.5f}, {4, 3}, {2, 0}, {2, -0.00002f}, {2, -0.01f}, {5, 1}, {-1, -1}};
    int expected[] = {1, 1, 1, 1, 1, 0, 0, 0};
    for (size_t i = 0; i < std::size(points); i++) {
        const float p[2] = {points[i].x, points[i].y};
        EXPECT_EQ(MeshPointInQuad(p, a, b, c, d), expected[i]) << i;
        // Given clockwise, no point is inside.
        EXPECT_EQ(MeshPointInQuad(p, a, d, c, b), 0) << i;
    }
}

// The saved text of a mesh without its date line: everything a stray call could have changed
// (indices, flags, colours, keys, points, global key counts).
std::string MeshState(MeshRecord* m) {
    std::string text = SaveMeshText(m), out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // Includes the newline in the line, or stops at the end of the text when the last line has
        // none. The position advances each time, so the loop ends.
        end = end == std::string::npos ? text.size() : end + 1;
        if (text.compare(at, 12, "CreationDate") != 0) out.append(text, at, end - at);
        at = end;
    }
    return out;
}

int loopVisits = 0;
void CountVisit(MeshElement*) {
    loopVisits++;
}

// Kinds outside the element kinds, and the mesh and edge kinds where only patches, splines,
// vertices and tangents count, given to every generic operation of a real mesh: each gives its
// report and fallback, and the mesh is exactly as it was. Edges are listed (loops, lookup and
// the locked counterpart reach them) but not counted, picked or coloured.
TEST_F(MeshTest, InvalidKindsChangeNothing) {
    MeshRecord* m = TwoPatchMesh();
    ASSERT_NE(m, nullptr);
    MeshRecord* other = TwoPatchMesh();
    ASSERT_NE(other, nullptr);
    // The pick is made before the snapshot, so it belongs to the state that must be preserved.
    MeshSetPickGeneric(MeshFindElement(m, MeshTypeVertex, 2), 1);
    const std::string before = MeshState(m), otherBefore = MeshState(other);
    const std::string invalid = "Internal Error : Invalid Mesh Element type\n";
    Debug = 1;
    for (int kind : {-1, MeshTypeMesh, MeshTypeEdge, 6, 99}) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        // A record of that kind: the mesh itself, a real edge, or a stray one in the mesh.
        MeshElement stray{nullptr, kind, 1, m, 0};
        const bool edge = kind == MeshTypeEdge;
        MeshElement* e = kind == MeshTypeMesh   ? static_cast<MeshElement*>(m)
                         : kind == MeshTypeEdge ? MeshFindElement(m, MeshTypeEdge, 1)
                                                : &stray;
        ASSERT_NE(e, nullptr);
        // Each entry holds a name for messages, the call and the exact report expected. The
        // lambdas capture by reference and run within the same pass, while the kind and the record
        // still exist.
        struct Call {
            const char* name;
            std::function<void()> call;
            std::string report;
        } calls[] = {
            {"MeshNumberOfEntries", [&] { EXPECT_EQ(MeshNumberOfEntries(m, kind), 0); }, invalid},
            {"MeshLoop",
             [&] {
                 loopVisits = 0;
                 MeshLoop(m, kind, CountVisit);
                 EXPECT_EQ(loopVisits, edge ? m->edges.count : 0);
             },
             ""},
            {"MeshInquirePickGeneric", [&] { EXPECT_EQ(MeshInquirePickGeneric(e), 0); }, invalid},
            {"MeshSetPickGeneric", [&] { EXPECT_EQ(MeshSetPickGeneric(e, 1), kind); }, ""},
            {"MeshSetPickAll", [&] { MeshSetPickAll(m, kind, 1); }, invalid},
            {"MeshSetColor", [&] { MeshSetColor(m, kind, 9, 9, 9, 9, 9, 9, 9, 9); }, ""},
            {"MeshSetSpecialColor", [&] { MeshSetSpecialColor(m, kind, 9, 9, 9, 9); }, ""},
            {"MeshInsertKeyBeforeGeneric", [&] { MeshInsertKeyBeforeGeneric(e, 0); }, ""},
            {"MeshDeleteKeyGeneric", [&] { MeshDeleteKeyGeneric(e, 0); }, ""},
            {"MeshReplaceKeyGeneric", [&] { MeshReplaceKeyGeneric(e, 0); }, ""},
            {"MeshInsertKeyBeforeGlobal", [&] { MeshInsertKeyBeforeGlobal(m, kind, 0); }, ""},
            {"MeshDeleteKeyGlobal", [&] { MeshDeleteKeyGlobal(m, kind, 0); }, ""},
        };
        for (const Call& c : calls) {
            testing::internal::CaptureStderr();
            c.call();
            EXPECT_EQ(testing::internal::GetCapturedStderr(), c.report) << c.name;
            // Checked after each call and fatal, so the message names the operation that changed
            // the mesh and later entries are not compared with a state already altered.
            ASSERT_EQ(MeshState(m), before) << c.name;
        }
        EXPECT_EQ(MeshFindElement(m, kind, 1) != nullptr, edge);
        // The locked counterpart of a record of no list kind is none.
        EXPECT_EQ(MeshGetLockedGeneric(m, other, e),
                  edge ? MeshFindElement(other, MeshTypeEdge, 1) : nullptr);
        EXPECT_EQ(MeshState(other), otherBefore);
    }
    // Only the two meshes built at the start exist: no call added one to the program-wide list or
    // removed one.
    EXPECT_EQ(MeshList()->count, 2);
}

// An edge evaluated with a tag outside 0..3 reports it and falls back to the side of tag 1
// and 2 (the left segment), as the tag rules do.
TEST_F(MeshTest, EdgeEvaluationWithAnInvalidTagFallsBack) {
    MeshRecord* m = TwoPatchMesh();
    ASSERT_NE(m, nullptr);
    auto* p = Element<MeshPatchRecord>(m, MeshTypePatch, 1);
    const std::string before = MeshState(m);
    float want[3];
    // The reference value comes from the edge with its own valid tag 2, whose side is the left
    // segment, the same one the fallback chooses.
    MeshEvalEdge(0.3f, p->Edge[2], 2, want);
    Debug = 1;
    for (int tag : {-1, 4, 5, 99}) {
        SCOPED_TRACE(tag);
        // Starting values that show whether the output was written at all.
        float got[3] = {-7, -7, -7};
        testing::internal::CaptureStderr();
        MeshEvalEdge(0.3f, p->Edge[2], tag, got);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Internal error: Invalid edge tag\n");
        // Compared exactly, without a tolerance, because the fallback must run the same
        // computation on the same segment.
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(got[k], want[k]);
        float a = -7, b = -7;
        // The span lookup has no fallback side: for an invalid tag both outputs keep the values
        // the caller put there, so a caller must initialise them.
        MeshSideSpan(p, tag, &a, &b);
        EXPECT_EQ(a, -7);
        EXPECT_EQ(b, -7);
        EXPECT_EQ(MeshState(m), before);
    }
}

} // namespace
