// Topology edits of meshes: the first patch and tiling, deletion, spline split and patch
// division, rejoin and re-split, with the model's rules checked after every step and the lock
// ring kept identical.
#include "morph/meshcheck.h"
#include "morph/meshedit.h"
#include "morph/meshgeom.h"
#include "morph/meshkey.h"
#include "morph/meshtest.h"
#include "morph/meshtopo.h"
#include "morph/meshtopotest.h"
#include "morph/meshundo.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using topotest::At;
using topotest::Files;
using topotest::Messages;
using topotest::Side;
using topotest::UnitSquare;

// Backs up the given mesh and then the other members of its lock ring. The mesh is handled before
// the first step, so one in no ring is backed up too: MeshLockNext gives null for it and the loop
// ends. In a ring the walk stops on coming round to m again.
void BackupRing(MeshRecord* m) {
    MeshRecord* r = m;
    do {
        MeshBackupMesh(r);
        r = MeshLockNext(r);
    } while (r && r != m);
}

// Checks the full content of a mesh after its first patch, then that the mesh is closed to a
// second first patch and to locking. The second mesh is made up front but left empty, so that the
// lock attempts at the end pair a mesh that has a patch with one that has none.
TEST_F(MeshTest, TheFirstPatchIsAUnitOfFourOfEach) {
    MeshRecord* m = MeshCreateMesh();
    MeshRecord* late = MeshCreateMesh();
    MeshPatchRecord* p = UnitSquare(m);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(MeshCheck(m), "");
    EXPECT_EQ(m->patches.count, 1);
    EXPECT_EQ(m->edges.count, 4);
    EXPECT_EQ(m->splines.count, 4);
    EXPECT_EQ(m->vertices.count, 4);
    // Four splines with a tangent at either end give eight. Tangents are not shared between
    // splines, while the four vertices each serve two of them.
    EXPECT_EQ(m->tangents.count, 8);
    EXPECT_EQ(m->undoCount, 1);
    EXPECT_TRUE(m->topology);
    // Corners run counter-clockwise from the bottom left, in grid steps from (10000, 10000) and in
    // parameters from (0, 0). Corner 2, the top right, is therefore one step up and one to the
    // right: (10001, 10001) and (1, 1).
    static const int grid[4][2] = {{10000, 10000}, {10001, 10000}, {10001, 10001}, {10000, 10001}};
    static const float param[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(p->Corner[i]->GridIndex[0], grid[i][0]);
        EXPECT_EQ(p->Corner[i]->GridIndex[1], grid[i][1]);
        EXPECT_EQ(p->CornerParam[i][0], param[i][0]);
        EXPECT_EQ(p->CornerParam[i][1], param[i][1]);
    }
    // A fresh tangent is automatic and unbroken, and with a single patch no spline continues past
    // a corner, so it has no opposite. Its handle lies 0.3 of the way to the far vertex: on the
    // bottom side from (0, 0) to (1, 0) the handles stand at x = 0.3 and x = 0.7.
    for (MeshElement* e = m->tangents.first; e; e = e->next) {
        auto* t = static_cast<MeshTangentRecord*>(e);
        EXPECT_TRUE(t->flags & AutoTangentFlag);
        EXPECT_FALSE(t->flags & BrokenTangentFlag);
        EXPECT_EQ(t->Opposite, nullptr);
        for (int i = 0; i < 2; i++)
            EXPECT_FLOAT_EQ(t->Point[i], t->Vertex->Point[i] +
                                             0.3f * (t->FarVertex->Point[i] - t->Vertex->Point[i]));
    }
    // A second first patch is refused and changes nothing; so is a lock after the first.
    std::string before = topotest::FileText(m);
    // Starts as a real patch, so that the null checked below must come from the refused call.
    MeshPatchRecord* again = p;
    EXPECT_EQ(Messages([&] { again = UnitSquare(m); }),
              "Sorry, for now you can not create a new patch in the same mesh\n");
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(topotest::FileText(m), before);
    EXPECT_EQ(m->undoCount, 1);
    // The lock is refused whichever mesh is named first, and the empty mesh must stay outside any
    // ring, with no next member.
    EXPECT_EQ(MeshLockMesh(m, late), -1);
    EXPECT_EQ(MeshLockMesh(late, m), -1);
    EXPECT_EQ(MeshLockNext(late), nullptr);
}

// The corners of a tiled patch, by point.
std::vector<std::vector<float>> Corners(const MeshPatchRecord* p) {
    // Takes x and y of corners 0 to 3 in their stored order, so comparing two results checks the
    // winding and the starting corner as well as the positions. The third coordinate is left out.
    std::vector<std::vector<float>> out;
    for (MeshVertexRecord* v : p->Corner)
        out.push_back({v->Point[0], v->Point[1]});
    return out;
}

TEST_F(MeshTest, TilingPlacesNewCornersAcrossTheSide) {
    using C = std::vector<std::vector<float>>;
    // A case is a list of tilings done in turn on a unit square. Patch indices count from 1, the
    // square itself being 1 and the first tile 2, so a later step can start from a patch that an
    // earlier step made.
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> tiles; // patch index to tile from, tag
        C last;                                 // corners of the last patch made
    } cases[] = {
        {"left", {{1, 0}}, C{{-1, 0}, {0, 0}, {0, 1}, {-1, 1}}},
        {"right", {{1, 1}}, C{{1, 0}, {2, 0}, {2, 1}, {1, 1}}},
        {"down", {{1, 2}}, C{{0, -1}, {1, -1}, {1, 0}, {0, 0}}},
        {"up", {{1, 3}}, C{{0, 1}, {1, 1}, {1, 2}, {0, 2}}},
        // Right, up from it, then up from the first: one new corner, by the parallelogram
        // (the mean of the first patch's sides would put it at (0, 2)).
        {"one new corner", {{1, 1}, {2, 3}, {1, 3}}, C{{0, 1}, {1, 1}, {1, 2.25f}, {0, 2.25f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshRecord* m = MeshCreateMesh();
        UnitSquare(m);
        MeshPatchRecord* made = nullptr;
        for (size_t i = 0; i < c.tiles.size(); i++) {
            // The patch is looked up by index at every step, since the later steps of a case refer
            // to patches that did not exist when the case began.
            made = MeshTilePatch(m, At<MeshPatchRecord>(m, c.tiles[i].first), c.tiles[i].second);
            ASSERT_NE(made, nullptr);
            ASSERT_EQ(MeshCheck(m), "");
            if (i == 0 && c.tiles.size() > 1) {
                // Lift the right patch's top corners apart so the parallelogram shows.
                float up[3] = {2, 1.5f, 0};
                // The right patch's top right corner goes from (2, 1) to (2, 1.5), so its upright
                // sides are 1 and 1.5 long. Tiling up from it carries corners by the mean, 1.25,
                // and puts one at (1, 2.25). The last tile finds that corner in place and needs
                // just its top left: (0, 1) + (1, 2.25) - (1, 1) = (0, 2.25).
                MeshSetVertex(made->Corner[2], up);
            }
        }
        EXPECT_EQ(Corners(made), c.last);
        // One record for the first patch and one for each tile. Moving the vertex in between adds
        // none to the count.
        EXPECT_EQ(m->undoCount, static_cast<int>(c.tiles.size()) + 1);
        MeshFreeMesh(&m);
    }
}

// Checks where new corners go when the source patch is no rectangle, how the tangents at the
// shared corners are joined, and that a repeated tiling changes nothing.
TEST_F(MeshTest, TilingTwiceFindsThePatchAndSharedTangentsPair) {
    MeshRecord* m = MeshCreateMesh();
    // The bottom side runs by (1, 0) and the top side by (1, 0.5), so their mean is (1, 0.25).
    // Added to the corners (1, 0) and (1, 1.5) it gives the new ones, (2, 0.25) and (2, 1.75).
    float p0[3] = {0, 0, 0}, p1[3] = {1, 0, 0}, p2[3] = {1, 1.5f, 0}, p3[3] = {0, 1, 0};
    MeshPatchRecord* first = MeshNewPatch(m, p0, p1, p2, p3);
    MeshPatchRecord* right = MeshTilePatch(m, first, 1);
    ASSERT_EQ(MeshCheck(m), "");
    // The mean of the two horizontal sides carries the new corners across.
    EXPECT_EQ(Corners(right),
              (std::vector<std::vector<float>>{{1, 0}, {2, 0.25f}, {2, 1.75f}, {1, 1.5f}}));
    // At the shared corners the left and right tangents became an automatic pair on one line.
    for (MeshVertexRecord* v : {first->Corner[1], first->Corner[2]}) {
        // A vertex holds its tangents by direction. At a corner on the shared side the left one
        // belongs to the first patch's spline and the right one to the new patch's spline.
        MeshTangentRecord* l = v->Tangent[MeshLeft];
        MeshTangentRecord* r = v->Tangent[MeshRight];
        ASSERT_TRUE(l && r);
        EXPECT_EQ(l->Opposite, r);
        EXPECT_TRUE((l->flags & AutoTangentFlag) && (r->flags & AutoTangentFlag));
        EXPECT_FALSE((l->flags | r->flags) & BrokenTangentFlag);
        // The pair lies along the line joining the two far vertices, g on the left and f on the
        // right, while each handle keeps 0.3 of the distance to its own far vertex. At corner (1,
        // 0), g is (0, 0) and f is (2, 0.25): the right handle is about 0.309 long and comes to
        // (1.307, 0.038), the left one is 0.3 long and comes to (0.702, -0.037).
        float gx = l->FarVertex->Point[0], gy = l->FarVertex->Point[1];
        float fx = r->FarVertex->Point[0], fy = r->FarVertex->Point[1];
        float d = std::hypot(fx - gx, fy - gy);
        float rl = 0.3f * std::hypot(fx - v->Point[0], fy - v->Point[1]);
        float ll = 0.3f * std::hypot(v->Point[0] - gx, v->Point[1] - gy);
        EXPECT_NEAR(r->Point[0], v->Point[0] + (fx - gx) / d * rl, 1e-5);
        EXPECT_NEAR(r->Point[1], v->Point[1] + (fy - gy) / d * rl, 1e-5);
        EXPECT_NEAR(l->Point[0], v->Point[0] - (fx - gx) / d * ll, 1e-5);
        EXPECT_NEAR(l->Point[1], v->Point[1] - (fy - gy) / d * ll, 1e-5);
    }
    // Tiling where a patch stands gives it back, unrecorded.
    std::string before = topotest::FileText(m);
    // The result is the patch passed in and not the neighbour found there, so a non-null result
    // alone does not tell a caller that a patch was made.
    EXPECT_EQ(MeshTilePatch(m, first, 1), first);
    EXPECT_EQ(topotest::FileText(m), before);
    // The two records are those of the first patch and of the one tiling that made something.
    EXPECT_EQ(m->undoCount, 2);
}

// Checks that a pull on a border spline tiles from the undivided outline. The spline may belong to
// a child patch, but new patches are placed by grid index, which child corners made by a division
// do not have.
TEST_F(MeshTest, DraggingABorderSplineTilesFromItsTopLevelPatch) {
    MeshRecord* m = MeshCreateMesh();
    MeshPatchRecord* first = UnitSquare(m);
    MeshPatchRecord* right = MeshTilePatch(m, first, 1);
    // The spline between the two is inner.
    EXPECT_EQ(MeshDragPatch(m, Side(first, 1)), nullptr);
    EXPECT_EQ(m->patches.count, 2);
    // The top of the right patch, once divided, belongs to a child: the new patch is tiled up
    // from the right patch itself.
    ASSERT_EQ(MeshDividePatch(right, Side(right, 2), 0.5f, Side(right, 3), 0.5f), 0);
    // The divided patch keeps index 2 and its children follow as 3 and 4. Patch 3 is the left
    // half, so its top spline covers just half of the parent's top side.
    MeshSplineRecord* childTop = Side(At<MeshPatchRecord>(m, 3), 3);
    // Secures the premise of the test: the spline names the child as the patch below it, so the
    // pull has to find the parent from there.
    ASSERT_NE(childTop->RightSideSegment.patch, right);
    MeshPatchRecord* up = MeshDragPatch(m, childTop);
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(MeshCheck(m), "");
    // The new patch stands on both top corners of the parent. Had it been built on the child, its
    // bottom right corner would be the division's end vertex instead.
    EXPECT_EQ(up->Corner[0], right->Corner[3]);
    EXPECT_EQ(up->Corner[1], right->Corner[2]);
    // A child is refused by the tiling itself: its corners have no grid indices.
    std::string before = topotest::FileText(m);
    // Set to a real patch first, so that null afterwards shows the call returned it.
    MeshPatchRecord* got = up;
    EXPECT_EQ(Messages([&] { got = MeshTilePatch(m, At<MeshPatchRecord>(m, 3), 3); }),
              "Can not tile from a subdivision patch.\n");
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(topotest::FileText(m), before);
}

// Edits made on different members of a ring reach all of them, while the undo record stays with
// the member the edit was called on. The counts at the end are 1, 1 and 0 for that reason.
TEST_F(MeshTest, ALockRingTilesTheSamePatchEverywhereWithOneRecord) {
    MeshRecord* ring[3];
    for (MeshRecord*& r : ring)
        r = MeshCreateMesh();
    // The ring has to be closed before there is a patch in it, since a mesh with patches can no
    // longer be locked to an empty one.
    MeshLockMesh(ring[0], ring[1]);
    MeshLockMesh(ring[0], ring[2]);
    // The first patch is made through the second member and the tile through the first, so the
    // tile starts from a patch that reached the first member by repetition.
    UnitSquare(ring[1]);
    MeshPatchRecord* made = MeshTilePatch(
        ring[0], ring[0]->patches.first->index == 1 ? At<MeshPatchRecord>(ring[0], 1) : nullptr, 3);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(MeshCheck(ring[0]), "");
    for (MeshRecord* r : ring) {
        EXPECT_EQ(r->patches.count, 2);
        EXPECT_EQ(static_cast<MeshPatchRecord*>(r->patches.last)->index, made->index);
    }
    EXPECT_EQ(ring[0]->undoCount, 1);
    EXPECT_EQ(ring[1]->undoCount, 1); // its first patch
    EXPECT_EQ(ring[2]->undoCount, 0);
}

// A new vertex gets its keys from its present position, whereas the keys of a new tangent are
// worked out key by key from the keys of its two end vertices.
TEST_F(MeshTest, TiledPatchesGetKeysAlongTheirVertexKeys) {
    MeshRecord* m = MeshCreateMesh();
    // The key counts are set while the mesh is empty, so that the vertices and tangents made from
    // here on are created with that many keys.
    m->NumGlobalVertexKeys = 2;
    m->NumGlobalTangentKeys = 1;
    MeshPatchRecord* first = UnitSquare(m);
    MeshVertexRecord* v1 = first->Corner[1];
    // Moves key 0 of the shared corner to (4, 5) while its present position stays at (1, 0).
    // Values derived from the key and from the position now differ, and the checks below can tell
    // which was used.
    MeshKeyReplace(&v1->KeyList, 4, 5, 0, 0);
    MeshPatchRecord* right = MeshTilePatch(m, first, 1);
    ASSERT_EQ(MeshCheck(m), "");
    MeshVertexRecord* n1 = right->Corner[1];
    ASSERT_EQ(MeshKeyCount(n1->KeyList), 2);
    // Both keys of the new corner stand at its present position, (2, 0). The shift of its
    // neighbour's key 0 is not carried over.
    for (MeshKey* k = n1->KeyList; k; k = k->next) {
        EXPECT_EQ(k->Point[0], 2);
        EXPECT_EQ(k->Point[1], 0);
    }
    MeshSplineRecord* bottom = Side(right, 2);
    // Fixes the direction of the spline: it begins at the corner with the moved key, so the begin
    // tangent is checked from (4, 5) and the end tangent from (2, 0).
    ASSERT_EQ(bottom->BgnVertex, v1);
    ASSERT_EQ(MeshKeyCount(bottom->BgnTangent->KeyList), 1);
    MeshKey* t = bottom->BgnTangent->KeyList;
    // The 0.3 rule applied within key 0: from (4, 5) towards (2, 0) the handle falls at (3.4,
    // 3.5). Seen from the other end, below, it falls at (2.6, 1.5).
    EXPECT_FLOAT_EQ(t->Point[0], 4 + 0.3f * (2 - 4));
    EXPECT_FLOAT_EQ(t->Point[1], 5 + 0.3f * (0 - 5));
    MeshKey* e = bottom->EndTangent->KeyList;
    EXPECT_FLOAT_EQ(e->Point[0], 2 + 0.3f * (4 - 2));
    EXPECT_FLOAT_EQ(e->Point[1], 0 + 0.3f * (5 - 0));
}

// Deleting a patch also removes the edges, splines, vertices and tangents that no other patch
// needs. This checks both extremes: a patch that shares nothing and one that shares a side.
TEST_F(MeshTest, DeletionTakesWhatOnlyThePatchUsed) {
    MeshRecord* m = MeshCreateMesh();
    MeshPatchRecord* first = UnitSquare(m);
    // A grid vertex cannot be deleted.
    MeshVertexRecord* corner = first->Corner[0];
    std::string before = topotest::FileText(m);
    // On refusal the caller's pointer must survive. It is cleared on success, so callers can tell
    // from it whether the element is gone.
    EXPECT_EQ(MeshDeleteVertex(&corner), -1);
    EXPECT_EQ(corner, first->Corner[0]);
    EXPECT_EQ(topotest::FileText(m), before);
    // Deleting the only patch empties every live list.
    MeshPatchRecord* p = first;
    ASSERT_EQ(MeshDeletePatch(&p), 0);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(MeshCheck(m), "");
    for (int kind = MeshTypePatch; kind <= MeshTypeTangent; kind++)
        EXPECT_EQ(MeshListOf(m, kind)->count, 0) << kind;
    // Deleted records are kept on a separate list whose count runs downwards from zero: four
    // removed vertices read as -4. The matching sign on an element's index marks it as deleted.
    EXPECT_EQ(m->vertices.deletedCount, -4);
    EXPECT_EQ(m->tangents.deletedCount, -8);
    EXPECT_EQ(m->undoCount, 2);

    // Of two patches sharing an edge, the other keeps it.
    MeshRecord* two = MeshCreateMesh();
    MeshPatchRecord* a = UnitSquare(two);
    MeshPatchRecord* b = MeshTilePatch(two, a, 1);
    // Held through the patch that stays, so it can still be examined after the deletion has
    // cleared b.
    MeshEdgeRecord* shared = a->Edge[1];
    ASSERT_EQ(MeshDeletePatch(&b), 0);
    EXPECT_EQ(MeshCheck(two), "");
    EXPECT_GT(shared->index, 0);
    // The shared spline stays, with its left side still naming the first patch. Its right side
    // must drop to null, which is what makes it a border again.
    EXPECT_EQ(shared->splines->spline->LeftSideSegment.patch, a);
    EXPECT_EQ(shared->splines->spline->RightSideSegment.patch, nullptr);
    // The pair had seven edges and six vertices. Three edges and two vertices belonged to the
    // deleted patch alone, which leaves four of each.
    EXPECT_EQ(two->edges.count, 4);
    EXPECT_EQ(two->vertices.count, 4);
}

// A patch can be deleted when it is top-level and undivided. The other kinds are refused with a
// message of their own, and a deletion that goes through is repeated on all three members.
TEST_F(MeshTest, DeletionIsRefusedForDividedPatchesAndRepeatedOnTheRing) {
    MeshRecord* ring[3];
    for (MeshRecord*& r : ring)
        r = MeshCreateMesh();
    MeshLockMesh(ring[0], ring[1]);
    MeshLockMesh(ring[0], ring[2]);
    MeshPatchRecord* first = UnitSquare(ring[0]);
    MeshPatchRecord* right = MeshTilePatch(ring[0], first, 1);
    // After this patch 1 is a divided parent, patch 2 the undivided neighbour, and patches 3 and 4
    // are the children.
    ASSERT_EQ(MeshDividePatch(first, Side(first, 0), 0.5f, Side(first, 1), 0.5f), 0);
    ASSERT_EQ(MeshCheck(ring[0]), "");
    std::vector<std::string> before;
    for (MeshRecord* r : ring)
        before.push_back(topotest::FileText(r));
    struct Case {
        MeshPatchRecord* patch;
        const char* message;
    } refused[] = {
        {nullptr, "Trying to delete a null patch\n"},
        {first, "Can not delete subdivided patch before its children.\n"},
        {At<MeshPatchRecord>(ring[0], 3),
         "Deleting subdivision patches is not supported directly.\n"},
    };
    // Each refusal is checked for its message, its result and the caller's pointer, which must
    // keep its value. The files are compared once after the loop, which suffices because a change
    // by one case would still show there.
    for (const Case& c : refused) {
        MeshPatchRecord* p = c.patch;
        int r = 0;
        EXPECT_EQ(Messages([&] { r = MeshDeletePatch(&p); }), c.message);
        EXPECT_EQ(r, -1);
        EXPECT_EQ(p, c.patch);
    }
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(topotest::FileText(ring[i]), before[i]);
    // Taken now because creation, tiling and division have already left records on this mesh. The
    // deletion must add exactly one more.
    int records = ring[0]->undoCount;
    MeshPatchRecord* p = right;
    ASSERT_EQ(MeshDeletePatch(&p), 0);
    EXPECT_EQ(MeshCheck(ring[0]), "");
    for (MeshRecord* r : ring)
        EXPECT_EQ(r->patches.count, 3); // the parent and its two children
    EXPECT_EQ(ring[0]->undoCount, records + 1);
    // Every edit here was called on the first member, so the second has none on record although
    // its topology changed each time.
    EXPECT_EQ(ring[1]->undoCount, 0);
}

// Covers the program-wide mesh list and the lock ring together, since deleting a mesh has to take
// it out of both.
TEST_F(MeshTest, DeletingMeshesKeepsTheListAndRingsWhole) {
    MeshRecord* a = MeshCreateMesh();
    MeshRecord* b = MeshCreateMesh();
    MeshRecord* c = MeshCreateMesh();
    MeshLockMesh(a, b);
    UnitSquare(a);
    MeshDeleteMesh(&c);
    EXPECT_EQ(c, nullptr);
    MeshRecord* d = MeshCreateMesh();
    // The deleted mesh was the third and last, so the next one made gets number 3 again and is
    // linked after b.
    EXPECT_EQ(d->index, 3);
    EXPECT_EQ(MeshList()->first->next, b);
    EXPECT_EQ(b->next, d);
    // Out of a ring of two, the other is in no ring.
    MeshDeleteMesh(&b);
    // A ring needs at least two members: the one left over gets null as its next member, not
    // itself.
    EXPECT_EQ(MeshLockNext(a), nullptr);
    EXPECT_EQ(MeshCheck(a), "");
    // A mesh not in the list is refused.
    MeshRecord stray{};
    MeshRecord* s = &stray;
    EXPECT_EQ(Messages([&] { MeshDeleteMesh(&s); }),
              "Not a valid mesh pointer. Mesh is not in list\n");
    EXPECT_EQ(s, &stray);
    EXPECT_EQ(MeshList()->count, 2);
}

// Follows the records through a division and then a division of one child. The neighbour on the
// right is there to show what happens to an edge whose other patch is not divided.
TEST_F(MeshTest, DivisionMakesTwoChildrenWithTheirCornerParameters) {
    MeshRecord* m = MeshCreateMesh();
    MeshPatchRecord* p = UnitSquare(m);
    MeshPatchRecord* right = MeshTilePatch(m, p, 1);
    MeshEdgeRecord* shared = p->Edge[1];
    ASSERT_EQ(MeshDividePatch(p, Side(p, 0), 0.5f, Side(p, 1), 0.5f), 0);
    ASSERT_EQ(MeshCheck(m), "");
    // A divided top-level patch stays in the live list under its old index and is merely flagged
    // as a parent. A divided child, further down, leaves the list instead.
    EXPECT_EQ(p->index, 1);
    EXPECT_TRUE(p->flags & ParentPatchFlag);
    MeshPatchRecord* a = At<MeshPatchRecord>(m, 3);
    MeshPatchRecord* b = At<MeshPatchRecord>(m, 4);
    using Q = std::vector<std::vector<float>>;
    // Copies the four corner parameters into nested vectors, so that they can be compared in a
    // single expectation.
    auto params = [](const MeshPatchRecord* c) {
        Q out;
        for (const float* q : c->CornerParam)
            out.push_back({q[0], q[1]});
        return out;
    };
    // Parameters are measured in the top-level patch. A cut from 0.5 on the left to 0.5 on the
    // right gives the lower child the range 0 to 0.5 in the second parameter and the upper child
    // 0.5 to 1.
    EXPECT_EQ(params(a), (Q{{0, 0}, {1, 0}, {1, 0.5f}, {0, 0.5f}}));
    EXPECT_EQ(params(b), (Q{{0, 0.5f}, {1, 0.5f}, {1, 1}, {0, 1}}));
    for (MeshPatchRecord* c : {a, b}) {
        EXPECT_TRUE(c->flags & ChildPatchFlag);
        EXPECT_EQ(c->ParentPatch, p);
    }
    // The top side of the lower child is the division itself, running from the left side to the
    // right one.
    MeshSplineRecord* division = Side(a, 3);
    EXPECT_TRUE(division->flags & InteriorFlag);
    EXPECT_TRUE(division->BgnVertex->flags & ParametricFlag);
    // The neighbour keeps its whole side, which now holds both halves.
    EXPECT_GT(shared->index, 0);
    EXPECT_EQ(right->Edge[0], shared);
    // Two splines now make up the one edge, in order from the bottom, and they meet at the
    // division's end vertex. The neighbour can go on treating its left side as a single edge.
    ASSERT_TRUE(shared->splines && shared->splines->next);
    EXPECT_EQ(shared->splines->next->next, nullptr);
    EXPECT_EQ(shared->splines->spline->EndVertex, division->EndVertex);

    // Dividing a child again: the child leaves, the grandchildren name the top-level patch.
    ASSERT_EQ(MeshDividePatch(b, Side(b, 2), 0.5f, Side(b, 3), 0.5f), 0);
    ASSERT_EQ(MeshCheck(m), "");
    EXPECT_LT(b->index, 0);
    // The live patches are the parent, the right neighbour, the lower child and two grandchildren.
    // As the divided child leaves, the numbers close up and the grandchildren take 4 and 5.
    EXPECT_EQ(m->patches.count, 5);
    for (int i = 4; i <= 5; i++)
        EXPECT_EQ(At<MeshPatchRecord>(m, i)->ParentPatch, p);
    // The left grandchild covers 0 to 0.5 across and keeps the 0.5 to 1 upwards of the child it
    // came from, still in terms of the top-level patch.
    EXPECT_EQ(params(At<MeshPatchRecord>(m, 4)), (Q{{0, 0.5f}, {0.5f, 0.5f}, {0.5f, 1}, {0, 1}}));
}

TEST_F(MeshTest, ThePickRulesOfADivision) {
    MeshRecord* m = MeshCreateMesh();
    MeshPatchRecord* p = UnitSquare(m);
    MeshSplineRecord* left = Side(p, 0);
    MeshSplineRecord* right = Side(p, 1);
    MeshSplineRecord* bottom = Side(p, 2);
    // The third point is so near the start of the left side that the split would fall on the
    // corner itself, which is not accepted as the end of a division.
    float mid[2] = {0, 0.5f}, midR[2] = {1, 0.5f}, end[2] = {0, 0.00001f}, midB[2] = {0.5f, 0};
    std::string before = topotest::FileText(m);
    struct Case {
        const char* name;
        // A pick is an element with the point picked on it. The point may be null where the
        // element is a vertex, because a vertex already fixes the place.
        MeshElement *a, *b;
        const float *pa, *pb;
    } refused[] = {
        {"a point at an end", left, right, end, midR},
        {"a patch corner", p->Corner[0], right, nullptr, midR},
        {"adjacent sides", left, bottom, mid, midB},
        {"the same side twice", left, left, mid, mid},
        {"a patch", p, right, mid, midR},
        {"none", nullptr, right, mid, midR},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MeshSubdividePatch(c.a, c.pa, c.b, c.pb), -1);
        // An unchanged file shows that a refusal comes before either side is split. This matters
        // most where one of the two picks is good by itself.
        EXPECT_EQ(topotest::FileText(m), before);
    }
    EXPECT_EQ(MeshSubdividePatchOk(left, right), 1);
    EXPECT_EQ(MeshSubdividePatchOk(right, left), 1);
    EXPECT_EQ(MeshSubdividePatchOk(left, bottom), 0);
    // The vertex an earlier split left on a side is a good end, though it lies at t = 1.
    float third[2] = {0, 0.3f};
    // Must be read before the split: the spline is replaced by its halves, and a parameter on a
    // half would not be one on the whole side.
    float t = MeshNearestSplineParam(left, third);
    ASSERT_EQ(MeshSubdivideSpline(left, third), 0);
    // The patch's left side now begins with the lower half, whose end is the new vertex.
    MeshVertexRecord* split = Side(p, 0)->EndVertex;
    ASSERT_TRUE(split->flags & ParametricFlag);
    EXPECT_EQ(MeshSubdividePatchOk(split, right), 1);
    // Given swapped, right side first, the pair is put in order.
    ASSERT_EQ(MeshSubdividePatch(right, midR, split, nullptr), 0);
    ASSERT_EQ(MeshCheck(m), "");
    MeshPatchRecord* a = At<MeshPatchRecord>(m, 2);
    EXPECT_EQ(a->Corner[3], split);
    // The existing split vertex becomes the lower child's top left corner, and its parameter is
    // the one measured on the unsplit side, about 0.3. The parameter 1 that it has on the lower
    // half must not end up here.
    EXPECT_FLOAT_EQ(a->CornerParam[3][1], t);
    // A vertex where a division ends already has a spline across: it cannot end another.
    EXPECT_EQ(MeshSubdividePatchOk(split, Side(a, 1)), 0);
}

// A split has to cut the spline's shape at every key, not just its present shape. Each key is
// given a polygon of its own, so that mixing up two keys would show.
TEST_F(MeshTest, SplittingASplineSplitsEveryKeyWithIt) {
    MeshRecord* m = MeshCreateMesh();
    m->NumGlobalVertexKeys = 3;
    m->NumGlobalTangentKeys = 3;
    MeshPatchRecord* p = UnitSquare(m);
    MeshSplineRecord* s = Side(p, 2);
    // Give each key its own polygon.
    for (int k = 0; k < 3; k++) {
        // For key k the polygon is (0, k), (1, k + 2), (3, k - 2), (4, 0). The third coordinate is
        // 1 at the begin vertex and 3 at the end vertex, with 0 at both handles.
        MeshKeyReplace(&s->BgnVertex->KeyList, 0, float(k), 1, k);
        MeshKeyReplace(&s->BgnTangent->KeyList, 1, float(k) + 2, 0, k);
        MeshKeyReplace(&s->EndTangent->KeyList, 3, float(k) - 2, 0, k);
        MeshKeyReplace(&s->EndVertex->KeyList, 4, 0, 3, k);
    }
    // The polygons are copied out as plain numbers before the split, so the expected values cannot
    // depend on what the split does to the key lists.
    float q[3][4][3];
    for (int k = 0; k < 3; k++) {
        const MeshKey* from[4] = {
            MeshKeyFind(s->BgnVertex->KeyList, k), MeshKeyFind(s->BgnTangent->KeyList, k),
            MeshKeyFind(s->EndTangent->KeyList, k), MeshKeyFind(s->EndVertex->KeyList, k)};
        for (int i = 0; i < 4; i++)
            for (int c = 0; c < 3; c++)
                q[k][i][c] = from[i]->Point[c];
    }
    MeshVertexRecord* w = MeshSplitSpline(s, 0.25f);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(MeshCheck(m), "");
    ASSERT_EQ(MeshKeyCount(w->KeyList), 3);
    for (int k = 0; k < 3; k++) {
        double t = 0.25, u = 0.75;
        const MeshKey* key = MeshKeyFind(w->KeyList, k);
        // The cubic Bernstein sum of the old polygon. At t = 0.25 the weights are 0.421875,
        // 0.421875, 0.140625 and 0.015625, which for key 0 gives the point (0.90625, 0.5625).
        for (int c = 0; c < 2; c++)
            EXPECT_NEAR(key->Point[c],
                        u * u * u * q[k][0][c] + 3 * t * u * u * q[k][1][c] +
                            3 * t * t * u * q[k][2][c] + t * t * t * q[k][3][c],
                        1e-5);
        // The third coordinate runs straight between the end vertices and ignores the handles: 1 +
        // 0.25 * (3 - 1) = 1.5. The cubic sum, with zeros at the handles, would give about 0.47.
        EXPECT_NEAR(key->Point[2], q[k][0][2] + t * (q[k][3][2] - q[k][0][2]), 1e-6);
    }
}

// Undoing a split and redoing it has to bring back the very same records, not equal copies,
// because other records may still point at them. The test therefore keeps pointers across both
// steps and compares those.
TEST_F(MeshTest, RejoinAndResplitGiveTheSameRecordsBack) {
    MeshRecord* m = MeshCreateMesh();
    MeshPatchRecord* p = UnitSquare(m);
    MeshSplineRecord* s = Side(p, 2);
    float at[2] = {0.4f, 0};
    ASSERT_EQ(MeshSubdivideSpline(s, at), 0);
    ASSERT_EQ(MeshCheck(m), "");
    // The whole spline is now on the deleted list. It keeps its links there, so its end vertices
    // can still be reached through it below.
    EXPECT_LT(s->index, 0);
    // The halves are found through the direction slots of the old end vertices: the first leaves
    // the begin vertex to the right, the second arrives at the end vertex from the left.
    MeshSplineRecord* h1 = s->BgnVertex->Spline[MeshRight];
    MeshSplineRecord* h2 = s->EndVertex->Spline[MeshLeft];
    MeshVertexRecord* w = h1->EndVertex;
    std::string split = topotest::FileText(m);
    ASSERT_EQ(MeshRejoinSpline(s), 0);
    ASSERT_EQ(MeshCheck(m), "");
    EXPECT_GT(s->index, 0);
    // Rejoining swaps the roles: the whole spline is live again, while the middle vertex and the
    // halves go to the deleted list, from where the next step takes them.
    EXPECT_LT(w->index, 0);
    EXPECT_LT(h1->index, 0);
    EXPECT_EQ(Side(p, 2), s);
    // Rejoining a live spline is refused.
    EXPECT_EQ(Messages([&] { EXPECT_EQ(MeshRejoinSpline(s), -1); }),
              "Spline must not be in list before reinstating it.\n");
    ASSERT_EQ(MeshResplitSpline(h1, h2), 0);
    ASSERT_EQ(MeshCheck(m), "");
    EXPECT_EQ(h1->EndVertex, w);
    EXPECT_GT(w->index, 0);
    // Equal text shows that numbering and positions also came back, beyond the pointers checked
    // above.
    EXPECT_EQ(topotest::FileText(m), split);
}

TEST_F(MeshTest, RemovingDivisionsAndSplitVertices) {
    MeshRecord* m = MeshCreateMesh();
    MeshPatchRecord* p = UnitSquare(m);
    ASSERT_EQ(MeshDividePatch(p, Side(p, 0), 0.5f, Side(p, 1), 0.5f), 0);
    MeshPatchRecord* b = At<MeshPatchRecord>(m, 3);
    MeshSplineRecord* division = Side(b, 2);
    // The vertex where a division ends has a third spline: it is no plain split point.
    MeshVertexRecord* end = division->BgnVertex;
    // Joining the halves of the side here would leave the division without an end, so the division
    // has to be removed first.
    EXPECT_EQ(MeshRemoveSplitVertex(end), -1);
    // Removing the only division makes the top-level patch whole again.
    std::string whole;
    {
        MeshRecord* plain = MeshCreateMesh();
        UnitSquare(plain);
        whole = meshcheck::Topology(plain);
        MeshFreeMesh(&plain);
    }
    // The deletion clears the pointer it is given, so it gets a copy.
    MeshSplineRecord* d = division;
    ASSERT_EQ(MeshDeleteSpline(&d), 0);
    EXPECT_EQ(d, nullptr);
    ASSERT_EQ(MeshCheck(m), "");
    EXPECT_EQ(m->patches.count, 1);
    EXPECT_EQ(p->index, 1);
    // With its last division gone the patch is an ordinary top-level one. The vertices where the
    // division ended are removed as well and the side halves joined, which brings the counts back
    // to four.
    EXPECT_FALSE(p->flags & ParentPatchFlag);
    EXPECT_EQ(m->splines.count, 4);
    EXPECT_EQ(m->vertices.count, 4);

    // A division inside a child: its removal makes a new child, not the old one.
    ASSERT_EQ(MeshDividePatch(p, Side(p, 0), 0.5f, Side(p, 1), 0.5f), 0);
    MeshPatchRecord* upper = static_cast<MeshPatchRecord*>(m->patches.last);
    ASSERT_EQ(MeshDividePatch(upper, Side(upper, 2), 0.5f, Side(upper, 3), 0.5f), 0);
    ASSERT_EQ(MeshCheck(m), "");
    // The last patch is the right one of the two new children, so its left side is the spline that
    // separates them.
    MeshSplineRecord* inner = Side(static_cast<MeshPatchRecord*>(m->patches.last), 0);
    ASSERT_TRUE(inner->flags & InteriorFlag);
    ASSERT_EQ(MeshDeleteSpline(&inner), 0);
    ASSERT_EQ(MeshCheck(m), "");
    auto* made = static_cast<MeshPatchRecord*>(m->patches.last);
    // The merged child is a new record, although the old one still exists on the deleted list.
    // Code that holds a pointer to the old child must not expect it to come back this way;
    // MeshRejoinPatch, tested below, does that.
    EXPECT_NE(made, upper);
    EXPECT_TRUE(made->flags & ChildPatchFlag);
    EXPECT_EQ(made->ParentPatch, p);
    EXPECT_EQ(made->CornerParam[0][1], 0.5f);
    // A split vertex on a border: deleting it joins the halves.
    float at[2] = {0.5f, 0};
    MeshSplineRecord* bottom = Side(At<MeshPatchRecord>(m, 2), 2);
    ASSERT_EQ(MeshSubdivideSpline(bottom, at), 0);
    // The bottom side now starts with the first half of the split, and the half ends at the new
    // vertex. Nothing else meets there, so this vertex can be deleted.
    MeshVertexRecord* w = Side(At<MeshPatchRecord>(m, 2), 2)->EndVertex;
    ASSERT_TRUE(w->flags & ParametricFlag);
    ASSERT_EQ(MeshDeleteVertex(&w), 0);
    EXPECT_EQ(w, nullptr);
    EXPECT_EQ(MeshCheck(m), "");
}

// Rejoining works from the inside out: the inner child has to be live again before the top-level
// parent can be made whole from its two children.
TEST_F(MeshTest, RejoiningChildrenBringsTheParentBack) {
    MeshRecord* m = MeshCreateMesh();
    MeshPatchRecord* p = UnitSquare(m);
    // The patch above shares the top side that the division splits, so the rejoin must also mend
    // an edge used from both sides.
    MeshTilePatch(m, p, 3);
    ASSERT_EQ(MeshDividePatch(p, Side(p, 2), 0.5f, Side(p, 3), 0.5f), 0);
    MeshPatchRecord* child = static_cast<MeshPatchRecord*>(m->patches.last);
    int childIndex = child->index;
    ASSERT_EQ(MeshDividePatch(child, Side(child, 0), 0.25f, Side(child, 1), 0.25f), 0);
    ASSERT_EQ(MeshCheck(m), "");
    ASSERT_LT(child->index, 0);
    // The child returns to its place in the list, then the top-level parent is whole again.
    ASSERT_EQ(MeshRejoinPatch(child), 0);
    ASSERT_EQ(MeshCheck(m), "");
    // The child gets its former index back and is not just added at the end. Numbers that refer to
    // it, such as those in a saved mesh, then mean the same patch as before.
    EXPECT_EQ(child->index, childIndex);
    ASSERT_EQ(MeshRejoinPatch(p), 0);
    ASSERT_EQ(MeshCheck(m), "");
    EXPECT_EQ(p->index, 1);
    EXPECT_FALSE(p->flags & ParentPatchFlag);
    EXPECT_EQ(m->patches.count, 2);
    // The side splines the division split are whole again too.
    EXPECT_EQ(m->splines.count, 7);
    EXPECT_EQ(m->vertices.count, 6);
}

// Three locked meshes of two patches side by side, the left one divided across.
std::vector<MeshRecord*> DividedRing() {
    // Patch 1 is the divided parent, 2 the right neighbour, 3 the lower child and 4 the upper
    // child, in all three members. The locks are made while the meshes are still empty, and every
    // edit goes through the first member, which therefore holds all the undo records.
    std::vector<MeshRecord*> ring;
    for (int i = 0; i < 3; i++) {
        ring.push_back(MeshCreateMesh());
        if (i) MeshLockMesh(ring[0], ring[i]);
    }
    MeshPatchRecord* p = UnitSquare(ring[0]);
    MeshTilePatch(ring[0], p, 1);
    MeshDividePatch(p, Side(p, 0), 0.5f, Side(p, 1), 0.5f);
    return ring;
}

// Runs many edits that must be refused on one shared ring. The reference files are taken once, so
// each case is compared with the state before the first of them.
TEST_F(MeshTest, RefusedEditsLeaveEveryMeshOfTheRingAsItWas) {
    std::vector<MeshRecord*> ring = DividedRing();
    ASSERT_EQ(MeshCheck(ring[0]), "");
    MeshRecord* m = ring[0];
    MeshRecord* alone = MeshCreateMesh();
    UnitSquare(alone);
    auto* parent = At<MeshPatchRecord>(m, 1);
    auto* right = At<MeshPatchRecord>(m, 2);
    auto* child = At<MeshPatchRecord>(m, 3);
    MeshSplineRecord* border = Side(right, 2);
    MeshSplineRecord* division = Side(child, 3);
    float mid[2] = {0.5f, 0.5f};
    struct Case {
        const char* name;
        // Yields true when the edit was turned down. Where a case passes the address of a pointer,
        // most also require that the pointer is still set.
        std::function<bool()> refused;
    } cases[] = {
        {"tile from a child", [&] { return !MeshTilePatch(m, child, 0); }},
        {"tile from another mesh's patch",
         [&] { return !MeshTilePatch(m, At<MeshPatchRecord>(alone, 1), 1); }},
        {"tile from nothing", [&] { return !MeshTilePatch(m, nullptr, 1); }},
        {"drag nothing", [&] { return !MeshDragPatch(m, nullptr); }},
        {"delete a grid vertex",
         [&] {
             // A local copy is passed, so a deletion that wrongly succeeded would clear the copy
             // and not a corner of the patch.
             MeshVertexRecord* v = right->Corner[1];
             return MeshDeleteVertex(&v) == -1 && v;
         }},
        {"delete a border spline",
         [&] {
             MeshSplineRecord* s = border;
             return MeshDeleteSpline(&s) == -1 && s;
         }},
        {"delete a parent",
         [&] {
             MeshPatchRecord* p = parent;
             return MeshDeletePatch(&p) == -1;
         }},
        {"split nothing", [&] { return MeshSubdivideSpline(nullptr, mid) == -1; }},
        {"divide across adjacent sides",
         [&] { return MeshDividePatch(right, Side(right, 0), 0.5f, Side(right, 2), 0.5f) == -1; }},
        {"divide another mesh's patch",
         [&] {
             // The patch is from the lone mesh and the splines are from the ring. They are proper
             // opposite sides, but not of this patch, so the refusal has to rest on whether they
             // belong together.
             auto* q = At<MeshPatchRecord>(alone, 1);
             return MeshDividePatch(q, Side(right, 0), 0.5f, Side(right, 1), 0.5f) == -1;
         }},
        {"rejoin a live spline", [&] { return MeshRejoinSpline(border) == -1; }},
        {"re-split live halves", [&] { return MeshResplitSpline(border, division) == -1; }},
        {"rejoin a plain patch", [&] { return MeshRejoinPatch(right) == -1; }},
        {"re-split live children",
         [&] { return MeshResplitPatch(child, At<MeshPatchRecord>(m, 4)) == -1; }},
        {"reattach a live patch", [&] { return MeshReattachPatch(right) == -1; }},
        {"reattach nothing", [&] { return MeshReattachPatch(nullptr) == -1; }},
        {"remove a split vertex that is a corner",
         [&] { return MeshRemoveSplitVertex(division->BgnVertex) == -1; }},
        {"remove a border as a division", [&] { return MeshRemoveDivision(border) == -1; }},
        {"replay a record of another mesh's element",
         [&] {
             BackupRing(m);
             // MeshRecordUndo is not given the element as an argument but finds it in
             // MeshCurrentElement, which must be set just before the call. Here it points at a
             // patch of the lone mesh, so the record cannot be carried out on m.
             MeshCurrentElement = At<MeshPatchRecord>(alone, 1);
             MeshRecordUndo(m, MeshTypePatch, MeshUndoCreatePatch);
             std::string said = Messages([&] { MeshRestoreMesh(m); });
             MeshRestoreMesh(m);
             return said.find("Undo record names an element the mesh does not hold.") !=
                    std::string::npos;
         }},
    };
    std::vector<std::string> before = Files(ring);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.refused());
        EXPECT_EQ(Files(ring), before);
        EXPECT_EQ(MeshCheck(m), "");
    }
    // The stray mesh is untouched too.
    EXPECT_EQ(alone->patches.count, 1);
}

// An edit is checked on all members before one of them is changed. The obstacle is put in the
// third member, so a version that changed members while walking would already have altered the
// first two.
TEST_F(MeshTest, AnEditOneMemberWouldRefuseIsRefusedOnAll) {
    std::vector<MeshRecord*> ring = DividedRing();
    std::vector<std::string> before = Files(ring);
    // Tampered so that the third member's counterpart of the right patch is a child.
    At<MeshPatchRecord>(ring[2], 2)->flags |= ChildPatchFlag;
    auto* p = At<MeshPatchRecord>(ring[0], 2);
    // The patch is a proper candidate in the mesh the call is made on; the refusal comes from its
    // counterpart two members further on.
    EXPECT_EQ(Messages([&] { EXPECT_EQ(MeshDeletePatch(&p), -1); }),
              "Error in deleting locked patch\n");
    EXPECT_EQ(MeshTilePatch(ring[0], At<MeshPatchRecord>(ring[0], 2), 1), nullptr);
    // The reference files date from before the flag was set, so it has to be taken off again for a
    // fair comparison.
    At<MeshPatchRecord>(ring[2], 2)->flags &= ~ChildPatchFlag;
    EXPECT_EQ(Files(ring), before);
    EXPECT_EQ(MeshCheck(ring[0]), "");
}

TEST_F(MeshTest, ADivisionRefusedAtItsEndVertexSplitsNothing) {
    MeshRecord* m = MeshCreateMesh();
    MeshPatchRecord* p = UnitSquare(m);
    // Splits the right side in the middle. Its first spline is then the lower half, and parameter
    // 1 on that half means the split vertex.
    float at[2] = {1, 0.5f};
    ASSERT_EQ(MeshSubdivideSpline(Side(p, 1), at), 0);
    MeshVertexRecord* v = Side(p, 1)->EndVertex;
    std::string before = topotest::FileText(m);
    // The file is compared below too, but the count shows in addition that the refused call left
    // no undo record behind.
    int records = m->undoCount;
    // A split vertex that (by a fault elsewhere) holds a tangent into the patch already cannot
    // end a division; the other side must not be split on the way to that refusal.
    v->Tangent[MeshLeft] = v->Tangent[MeshUp];
    EXPECT_EQ(MeshDividePatch(p, Side(p, 0), 0.5f, Side(p, 1), 1), -1);
    // The slot was made to name a tangent already held in another slot. It is emptied before the
    // mesh is written and checked, or the checks would see the planted state and not the effect of
    // the call.
    v->Tangent[MeshLeft] = nullptr;
    EXPECT_EQ(topotest::FileText(m), before);
    EXPECT_EQ(m->undoCount, records);
    EXPECT_EQ(MeshCheck(m), "");
}

// Deleting a split vertex where divisions end takes those divisions away first. When the second
// one cannot go, the first has already been removed and must be put back, here in both members of
// the ring.
TEST_F(MeshTest, AVertexDeletionThatFailsHalfWayPutsBackWhatItRemoved) {
    std::vector<MeshRecord*> ring;
    for (int i = 0; i < 2; i++) {
        ring.push_back(MeshCreateMesh());
        if (i) MeshLockMesh(ring[0], ring[i]);
    }
    MeshRecord* m = ring[0];
    MeshPatchRecord* a = UnitSquare(m);
    MeshPatchRecord* b = MeshTilePatch(m, a, 1);
    float at[2] = {1, 0.5f};
    ASSERT_EQ(MeshSubdivideSpline(Side(a, 1), at), 0);
    // The end of the lower half of the shared side. Both divisions below reach it with parameter 1
    // on that half.
    MeshVertexRecord* v = Side(a, 1)->EndVertex;
    // Divisions on both sides of the split vertex; the right one split in its middle, so that
    // it is no longer a single division spline and its removal is refused.
    ASSERT_EQ(MeshDividePatch(a, Side(a, 0), 0.5f, Side(a, 1), 1), 0);
    ASSERT_EQ(MeshDividePatch(b, Side(b, 0), 1, Side(b, 1), 0.5f), 0);
    // To the right of the vertex lies the division of the right patch; the one to its left stays
    // in one piece.
    MeshSplineRecord* across = v->Spline[MeshRight];
    float middle[3];
    // The split is asked for by a point, not a parameter, so the middle of the curve is worked out
    // first.
    MeshEvalSpline(0.5f, across, middle);
    ASSERT_EQ(MeshSubdivideSpline(across, middle), 0);
    ASSERT_EQ(MeshCheck(m), "");
    std::vector<std::string> before = Files(ring);
    int records = m->undoCount;
    MeshVertexRecord* gone = v;
    EXPECT_EQ(MeshDeleteVertex(&gone), -1);
    // The pointer is kept and names the same record: putting things back must not replace the
    // vertex by a new one.
    EXPECT_EQ(gone, v);
    EXPECT_EQ(MeshCheck(m), "");
    EXPECT_EQ(Files(ring), before);
    EXPECT_EQ(m->undoCount, records);
}

// A deleted patch keeps its record, and its grid is sized by the mesh's decimation. If that
// changes in the meantime, the patch must get a grid of the new size on its return, which
// MeshCheck verifies.
TEST_F(MeshTest, APatchBroughtBackHasAGridOfTheCurrentSize) {
    MeshRecord* m = MeshCreateMesh();
    MeshPatchRecord* p = UnitSquare(m);
    MeshPatchRecord* q = MeshTilePatch(m, p, 1);
    // Marks the state that MeshRestoreMesh returns to, so it has to come before the deletion.
    MeshBackupMesh(m);
    MeshPatchRecord* gone = q;
    ASSERT_EQ(MeshDeletePatch(&gone), 0);
    // Changed while the patch is on the deleted list, so that its grid no longer fits when it
    // comes back.
    MeshSetPatchDecimation(m, 23, 5);
    MeshRestoreMesh(m);
    EXPECT_GT(q->index, 0);
    EXPECT_EQ(MeshCheck(m), "");
}

// The control polygon of a spline (x, y of its vertices and handles), now or at a key.
std::string Polygon(const float* p0, const float* t0, const float* t1, const float* p1) {
    // One line of eight numbers: x and y of the begin vertex, the begin handle, the end handle and
    // the end vertex, in that order.
    std::string out;
    for (const float* p : {p0, t0, t1, p1})
        out += std::to_string(p[0]) + " " + std::to_string(p[1]) + " ";
    return out + "\n";
}

// Key numbers count from 0, which leaves any negative number free to mean the present shape. The
// key must exist on all four points, because the result of the search is used directly.
std::string Polygon(MeshSplineRecord* s, int key) {
    if (key < 0)
        return Polygon(s->BgnVertex->Point, s->BgnTangent->Point, s->EndTangent->Point,
                       s->EndVertex->Point);
    return Polygon(MeshKeyFind(s->BgnVertex->KeyList, key)->Point,
                   MeshKeyFind(s->BgnTangent->KeyList, key)->Point,
                   MeshKeyFind(s->EndTangent->KeyList, key)->Point,
                   MeshKeyFind(s->EndVertex->KeyList, key)->Point);
}

// The split is judged by a separate script and not by the library's own evaluation, so an error
// common to both splitting and evaluating would still be found. Without numpy the test is skipped.
TEST_F(MeshTest, SplitHalvesLieOnTheCurveTheyWereSplitFrom) {
    std::string out;
    if (testsupport::RunProgram({"/usr/bin/python3", "-c", "import numpy"}, &out) != 0)
        GTEST_SKIP() << "python3 with numpy is not installed";
    std::string polygons;
    // The middle, two uneven places and one very near the start. Even at 0.001 a real split is
    // needed, since the halves on both sides of the vertex are read below.
    for (float t : {0.5f, 0.13f, 0.77f, 0.001f}) {
        MeshRecord* m = MeshCreateMesh();
        m->NumGlobalVertexKeys = 3;
        m->NumGlobalTangentKeys = 3;
        MeshPatchRecord* p = UnitSquare(m);
        MeshSplineRecord* s = Side(p, 2);
        // An S-shaped curve now, and a different one at each key.
        const float h0[2] = {0.6f, 0.9f}, h1[2] = {0.3f, -0.8f};
        // Handles above the chord at one end and below it at the other make the curve bend both
        // ways, so halves that merely join the right points would not pass.
        MeshSetTangent(s->BgnTangent, h0);
        MeshSetTangent(s->EndTangent, h1);
        for (int k = 0; k < 3; k++) {
            MeshKeyReplace(&s->BgnVertex->KeyList, -1.f * k, 0.5f * k, 0, k);
            MeshKeyReplace(&s->BgnTangent->KeyList, 2.f + k, 3.f - k, 0, k);
            MeshKeyReplace(&s->EndTangent->KeyList, -1.f - k, 2.f * k, 0, k);
            MeshKeyReplace(&s->EndVertex->KeyList, 4.f, -1.f * k, 0, k);
        }
        // Holds the present shape first and then keys 0 to 2, which is why key is used below as
        // before[key + 1].
        std::vector<std::string> before;
        for (int key = -1; key < 3; key++)
            before.push_back(Polygon(s, key));
        MeshVertexRecord* w = MeshSplitSpline(s, t);
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(MeshCheck(m), "");
        // The halves are reached through the new vertex: the one on its left ends there and the
        // one on its right begins there.
        MeshSplineRecord* h1s = w->Spline[MeshLeft];
        MeshSplineRecord* h2s = w->Spline[MeshRight];
        // The script gets groups of three lines: the curve before the split, its first half and
        // its second half. Four parameters with four shapes each make 16 groups.
        for (int key = -1; key < 3; key++)
            polygons += before[key + 1] + Polygon(h1s, key) + Polygon(h2s, key);
        MeshFreeMesh(&m);
    }
    testsupport::TempDir dir;
    std::string file = dir / "polygons.txt";
    testsupport::WriteFile(file, polygons);
    EXPECT_EQ(
        testsupport::RunProgram(
            {"/usr/bin/python3", (testsupport::SourceDir() / "morph/tests/meshsplit.py"), file},
            &out),
        0)
        << out;
}

TEST_F(MeshTest, TheOtherDivisionEntriesAndTheCandidatePoint) {
    // The two heights differ, so that a pair of points mixed up with the wrong sides would show in
    // the children's corner parameters.
    float left[2] = {0, 0.5f}, right[2] = {1, 0.25f};
    struct Case {
        const char* name;
        std::function<int(MeshPatchRecord*, MeshSplineRecord*, MeshSplineRecord*)> divide;
        int result;
    } cases[] = {
        {"two splines",
         [&](auto*, auto* l, auto* r) { return MeshSubdividePatch2(l, left, r, right); }, 0},
        {"two splines swapped",
         [&](auto*, auto* l, auto* r) { return MeshSubdividePatch2(r, right, l, left); }, 0},
        {"with the patch",
         [&](auto* p, auto* l, auto* r) { return MeshSubdividePatch3(p, l, left, r, right); }, 0},
        {"with the patch, swapped",
         [&](auto* p, auto* l, auto* r) { return MeshSubdividePatch3(p, r, right, l, left); }, 0},
        {"with the patch, one side twice",
         [&](auto* p, auto* l, auto*) { return MeshSubdividePatch3(p, l, left, l, left); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshRecord* m = MeshCreateMesh();
        MeshPatchRecord* p = UnitSquare(m);
        MeshSplineRecord* l = Side(p, 0);
        MeshSplineRecord* r = Side(p, 1);
        // Measured while the sides are whole. The division splits them, after which l and r are no
        // longer the patch's sides.
        float lt = MeshNearestSplineParam(l, left), rt = MeshNearestSplineParam(r, right);
        ASSERT_EQ(c.divide(p, l, r), c.result);
        EXPECT_EQ(MeshCheck(m), "");
        if (c.result == 0) {
            // The left pick always ends up on the left: the lower child's top corners.
            MeshPatchRecord* a = At<MeshPatchRecord>(m, 2);
            // The cut runs from the lower child's corner 3 on the left to corner 2 on the right.
            // The parameters must therefore match the left and right pick, in whichever order they
            // were given.
            EXPECT_FLOAT_EQ(a->CornerParam[3][1], lt);
            EXPECT_FLOAT_EQ(a->CornerParam[2][1], rt);
        }
        MeshFreeMesh(&m);
    }
    // The candidate point on a spline is the curve point nearest the pen.
    MeshRecord* m = MeshCreateMesh();
    MeshSplineRecord* s = Side(UnitSquare(m), 2);
    // The pen is off the curve, and the output starts with values that lie nowhere on it, so a
    // result that was not written cannot pass.
    float pen[2] = {0.4f, 0.2f}, out[3] = {9, 9, 9}, expect[3];
    ASSERT_EQ(MeshSplineVector(s, pen, out), 0);
    MeshEvalSpline(MeshNearestSplineParam(s, pen), s, expect);
    EXPECT_EQ(std::vector<float>(out, out + 3), std::vector<float>(expect, expect + 3));
    float untouched[3] = {9, 9, 9};
    EXPECT_EQ(MeshSplineVector(nullptr, pen, untouched), -1);
    // With no spline there is no point to give, and the caller's array is left as it was.
    EXPECT_EQ(untouched[0], 9);
}

// The checker itself: each fault planted in a good ring is found.
TEST_F(MeshTest, TheCheckerFindsPlantedFaults) {
    // The first field is both the case's name and a piece of the message that MeshCheck must give,
    // so a fault reported for some other reason does not count.
    struct Case {
        const char* fault;
        std::function<void(std::vector<MeshRecord*>&)> plant;
    } cases[] = {
        {"opposite tangents do not name each other",
         [](auto& r) {
             auto* v = At<MeshPatchRecord>(r[0], 1)->Corner[1];
             // One half of a pair forgets the other, which still names it. The corner lies on the
             // shared side, where such pairs exist.
             v->Tangent[MeshLeft]->Opposite = nullptr;
         }},
        {"live numbering not dense", [](auto& r) { r[0]->vertices.first->next->index = 7; }},
        {"edge chain not contiguous",
         [](auto& r) {
             MeshEdgeRecord* d = At<MeshPatchRecord>(r[0], 1)->Edge[2];
             // The bottom side of the left patch is made to hold the top spline of the right one,
             // whose ends are not the corners the edge runs between.
             d->splines->spline = Side(At<MeshPatchRecord>(r[0], 2), 3);
         }},
        {"patch grid not of the mesh's size",
         [](auto& r) {
             auto* p = At<MeshPatchRecord>(r[0], 1);
             // The old grid is freed and the new one comes from calloc, so the mesh can dispose of
             // it like any other. Just its size is wrong.
             free(p->grid);
             p->grid = static_cast<float*>(calloc(3, sizeof(float)));
         }},
        {"differs in topology",
         [](auto& r) { MeshListMoveToDeleted(&r[2]->tangents, r[2]->tangents.last); }},
        {"record on two lists or twice",
         [](auto& r) { r[0]->splines.deletedFirst = r[0]->splines.first; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        std::vector<MeshRecord*> ring = DividedRing();
        ASSERT_EQ(MeshCheck(ring[0]), "");
        // The last case points the deleted list at live records. The true head is kept here,
        // because by then nothing else in the list refers to it.
        MeshElement* keep = ring[0]->splines.deletedFirst;
        int count = ring[0]->splines.deletedCount;
        c.plant(ring);
        // The check is called on the first member even where the fault is in the third, so it must
        // cover the whole ring.
        EXPECT_NE(MeshCheck(ring[0]).find(c.fault), std::string::npos) << MeshCheck(ring[0]);
        // Put back what would be freed twice.
        ring[0]->splines.deletedFirst = keep;
        ring[0]->splines.deletedCount = count;
        // Every case gets a ring of its own, so no planted fault carries over into the next.
        for (MeshRecord* m : ring)
            MeshFreeMesh(&m);
    }
}

} // namespace
