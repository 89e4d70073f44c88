// Editing the page's meshes: moves, scales and rotations of a selection from the positions at
// the press, nudges of one image pixel under any placement, box selection adding and removing,
// copy and paste with the placement, auto keys, and the F keys.
#include "morph/meshedit.h"
#include "morph/meshtopo.h"
#include "morph/morfpointer.h"
#include "morph/morftest.h"
#include "morph/morfview.h"

#include "channel/channel.h"

#include <cmath>
#include <vector>

namespace {

class MorfPointerTest : public MorfTest {
protected:
    void SetUp() override {
        MorfTest::SetUp();
        MorfCurrent = r;
        // One patch, its top left corner pulled out so that a box can hold three corners.
        const float p0[3] = {100, 100, 0}, p1[3] = {300, 100, 0}, p2[3] = {300, 200, 0},
                    p3[3] = {50, 250, 0};
        ASSERT_NE(MeshNewPatch(r->Meshes[0], p0, p1, p2, p3), nullptr);
        for (MeshElement* e = r->Meshes[0]->vertices.first; e; e = e->next)
            v.push_back(static_cast<MeshVertexRecord*>(e));
        ASSERT_EQ(v.size(), 4u);
    }
    MeshVertexRecord* At(float x, float y) {
        for (MeshVertexRecord* each : v)
            if (std::fabs(each->Point[0] - x) < 1e-3f && std::fabs(each->Point[1] - y) < 1e-3f)
                return each;
        return nullptr;
    }
    void SelectAll() {
        for (MeshVertexRecord* each : v)
            MorfSelectVertex(r, each, 1);
        r->SelectionActive[0] = 1;
        MorfBackup(); // the positions at the press
    }
    std::vector<MeshVertexRecord*> v;
};

const float kImageIsWindow[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Drags measured from the press: mode 1 scales about the move centre, mode 2 turns a degree per
// five units, mode 0 moves with the handles; repeated calls do not add up.
TEST_F(MorfPointerTest, ASelectionScalesAndTurnsAboutTheCentreFromThePress) {
    SelectAll();
    MorfCentreMesh[0] = MorfCentreMesh[1] = 100;
    MorfScaleSelection(r, 20, 0);
    MorfScaleSelection(r, 50, 0);
    EXPECT_NE(At(400, 100), nullptr) << "x scaled by 1.5";
    EXPECT_NE(At(400, 200), nullptr) << "y kept";
    EXPECT_NE(At(100, 100), nullptr) << "the centre stays";
    MorfRotateSelection(r, 450);
    EXPECT_NE(At(100, 300), nullptr) << "(300, 100) turned by 90 degrees";
    EXPECT_NE(At(0, 300), nullptr) << "(300, 200) turned by 90 degrees";
    MorfBackup();
    MeshVertexRecord* corner = At(100, 100);
    ASSERT_NE(corner, nullptr);
    float hx = 0, hy = 0;
    MeshTangentRecord* handle = nullptr;
    for (MeshTangentRecord* t : corner->Tangent)
        if (t) handle = t;
    ASSERT_NE(handle, nullptr);
    MeshGetTangent(handle, &hx, &hy);
    MorfTranslateSelection(r, 10, -5, 0);
    EXPECT_NE(At(110, 95), nullptr);
    float nx, ny;
    MeshGetTangent(handle, &nx, &ny);
    EXPECT_NEAR(nx - hx, 10, 1e-3);
    EXPECT_NEAR(ny - hy, -5, 1e-3);
}

// The arrows move the picks by one image pixel whatever the group's turn and scale.
TEST_F(MorfPointerTest, ANudgeIsOneImagePixelUnderAnyPlacement) {
    ChSetValue(r->Groups[0].rotation, 30);
    ChSetValue(r->Groups[0].scaleX, 200);
    ChSetValue(r->Groups[0].scaleY, 50);
    MeshVertexRecord* corner = At(300, 100);
    MorfSelectVertex(r, corner, 1);
    struct Case {
        int code;
        float dx, dy;
    } cases[] = {{73, -1, 0}, {74, 0, -1}, {80, 1, 0}, {81, 0, 1}};
    for (const Case& c : cases) {
        float x0, y0, x1, y1;
        MorfMeshToImage(0, corner->Point[0], corner->Point[1], &x0, &y0);
        EXPECT_EQ(MorfViewerEvent(c.code), 1);
        MorfMeshToImage(0, corner->Point[0], corner->Point[1], &x1, &y1);
        EXPECT_NEAR(x1 - x0, c.dx, 1e-3) << c.code;
        EXPECT_NEAR(y1 - y0, c.dy, 1e-3) << c.code;
        EXPECT_NEAR(MorfPosition[0], x1, 1e-3) << "the position follows";
    }
    // A singular placement moves nothing.
    ChSetValue(r->Groups[0].scaleX, 0);
    const float before = corner->Point[0];
    MorfNudge(r, 1, 0);
    EXPECT_EQ(corner->Point[0], before);
}

// Control adds what the box holds, the last one current; Shift removes and keeps the selection.
TEST_F(MorfPointerTest, BoxesAddWithControlAndRemoveWithShift) {
    MorfBoxSelect(r, kImageIsWindow, 310, 210, 90, 90, 1);
    int picked = 0;
    for (MeshVertexRecord* each : v)
        picked += (each->flags & MeshVertexPicked) != 0;
    EXPECT_EQ(picked, 3);
    EXPECT_EQ(At(50, 250)->flags & MeshVertexPicked, 0);
    EXPECT_EQ(r->SelectionActive[0], 1);
    MeshVertexRecord* last = nullptr;
    for (MeshVertexRecord* each : v)
        if (each->flags & MeshVertexPicked) last = each;
    EXPECT_EQ(r->CurrentVertex[0], last);
    MorfBoxSelect(r, kImageIsWindow, 290, 190, 310, 210, 0);
    EXPECT_EQ(At(300, 200)->flags & MeshVertexPicked, 0);
    EXPECT_NE(At(100, 100)->flags & MeshVertexPicked, 0);
    EXPECT_NE(At(300, 100)->flags & MeshVertexPicked, 0);
    EXPECT_EQ(r->SelectionActive[0], 1);
    // A vertex under the pen, picked only or any.
    EXPECT_EQ(MorfVertexAt(r, kImageIsWindow, 301, 199, 4, 1), nullptr);
    EXPECT_EQ(MorfVertexAt(r, kImageIsWindow, 301, 199, 4, 0), At(300, 200));
}

// Paste before a copy gives the copy mesh's positions and leaves the placement; copy then paste
// onto another mesh gives it the positions and the seven placement values.
TEST_F(MorfPointerTest, CopyAndPasteCarryPositionsAndPlacement) {
    ChSetValue(r->Groups[0].rotation, 30);
    MorfSelectVertex(r, At(300, 100), 1);
    MorfTranslateSelection(r, 7, 0, 0);
    MorfMeshPaste(r);
    EXPECT_NE(At(300, 100), nullptr) << "the copy mesh's positions";
    EXPECT_FLOAT_EQ(ChGetCurrentValue(r->Groups[0].rotation), 30);
    MorfSelectVertex(r, At(300, 100), 1);
    MorfTranslateSelection(r, 7, 0, 0);
    ChSetValue(r->Groups[0].translateY, -12);
    MorfMeshCopy(r);
    r->CurrentMesh = 1;
    MorfMeshPaste(r);
    bool moved = false;
    for (MeshElement* e = r->Meshes[1]->vertices.first; e; e = e->next)
        moved |= std::fabs(static_cast<MeshVertexRecord*>(e)->Point[0] - 307) < 1e-3f;
    EXPECT_TRUE(moved);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(r->Groups[1].rotation), 30);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(r->Groups[1].translateY), -12);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(r->Groups[1].scaleX), 100);
}

// With auto key on, a move of the current vertex keys the mesh's shape at the page's frame;
// without a current vertex nothing moves.
TEST_F(MorfPointerTest, AMoveWithAutoKeySetsAShapeKey) {
    MorfMoveCurrent(r, 5, 5, 0);
    EXPECT_NE(At(300, 100), nullptr);
    r->AutoKeyMode = 1;
    morfFrame.value = 7;
    MorfSelectVertex(r, At(300, 100), 1);
    MorfMoveCurrent(r, 5, 5, 0);
    EXPECT_NE(At(305, 105), nullptr);
    ASSERT_EQ(r->Groups[0].shapes->keys.size(), 1u);
    EXPECT_FLOAT_EQ(r->Groups[0].shapes->keys[0].frame, 7);
    EXPECT_EQ(r->Meshes[0]->NumGlobalVertexKeys, 1);
}

// The position rows: without a current vertex they show 0 and move nothing; a typed X or Y puts
// the current vertex there in image coordinates whatever the placement and moves the rest of
// the selection rigidly with it, keyed with auto key on; a typed Z moves the selection in depth,
// keyed only when z is animated.
TEST_F(MorfPointerTest, PositionRowsMoveTheSelectionRigidly) {
    MorfUpdatePosition(r, 0);
    for (const NumericFloatRecord& row : morfPosition) {
        EXPECT_EQ(row.value, 0);
        EXPECT_EQ(row.minimum, 0);
        EXPECT_EQ(row.maximum, 0);
    }
    morfPosition[0].value = 50;
    MorfPositionTyped(r, 0);
    EXPECT_EQ(morfPosition[0].value, 0) << "back to 0";
    EXPECT_NE(At(100, 100), nullptr) << "nothing moved";

    ChSetValue(r->Groups[0].rotation, 90);
    ChSetValue(r->Groups[0].scaleX, 200);
    MeshVertexRecord *a = At(300, 100), *b = At(300, 200), *c = At(100, 100);
    MorfSelectVertex(r, b, 1);
    MorfSelectVertex(r, a, 1); // current
    r->AutoKeyMode = 1;
    morfFrame.value = 4;
    const float bx = b->Point[0] - a->Point[0], by = b->Point[1] - a->Point[1];
    float ix, iy;
    MorfMeshToImage(0, a->Point[0], a->Point[1], &ix, &iy);
    EXPECT_NEAR(morfPosition[0].value, ix, 1e-3);
    EXPECT_EQ(morfPosition[0].minimum, -1e6f);
    EXPECT_EQ(morfPosition[2].maximum, 1000.0f);
    morfPosition[0].value = ix + 40;
    MorfPositionTyped(r, 0);
    float nx, ny;
    MorfMeshToImage(0, a->Point[0], a->Point[1], &nx, &ny);
    EXPECT_NEAR(nx, ix + 40, 1e-2);
    EXPECT_NEAR(ny, iy, 1e-2);
    EXPECT_NEAR(b->Point[0] - a->Point[0], bx, 1e-3) << "rigidly";
    EXPECT_NEAR(b->Point[1] - a->Point[1], by, 1e-3);
    EXPECT_NE(At(100, 100), nullptr) << "an unpicked vertex stays";
    EXPECT_EQ(r->Groups[0].shapes->keys.size(), 1u) << "keyed";

    morfPosition[2].value = 12;
    MorfPositionTyped(r, 2);
    EXPECT_FLOAT_EQ(a->Point[2], 12);
    EXPECT_FLOAT_EQ(b->Point[2], 12);
    EXPECT_FLOAT_EQ(c->Point[2], 0);
    EXPECT_NEAR(morfPosition[0].value, ix + 40, 1e-2) << "x and y kept";
    morfFrame.value = 9;
    MorfPositionTyped(r, 2);
    EXPECT_EQ(r->Groups[0].shapes->keys.size(), 1u) << "z is not animated";
    r->ZAnim = 1;
    morfPosition[2].value = 20;
    MorfPositionTyped(r, 2);
    EXPECT_EQ(r->Groups[0].shapes->keys.size(), 2u);
    EXPECT_FLOAT_EQ(b->Point[2], 20);
}

// Break and smooth modes act on a picked handle under the pen and its opposite; without one
// under the pen nothing changes.
TEST_F(MorfPointerTest, BreakAndSmoothSetTheFlagsOfAPickedHandle) {
    MeshVertexRecord* corner = At(300, 100);
    MeshTangentRecord* handle = nullptr;
    for (MeshTangentRecord* t : corner->Tangent)
        if (t) handle = t;
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(MorfTangentModeAt(r, kImageIsWindow, handle->Point[0], handle->Point[1], 5), 0)
        << "not picked";
    MorfSelectVertex(r, corner, 1);
    EXPECT_EQ(MorfTangentModeAt(r, kImageIsWindow, 600, 400, 5), 0) << "nothing under the pen";
    EXPECT_EQ(handle->flags & BrokenTangentFlag, 0);
    ASSERT_EQ(MorfTangentModeAt(r, kImageIsWindow, handle->Point[0], handle->Point[1], 5), 1);
    EXPECT_NE(handle->flags & BrokenTangentFlag, 0);
    if (handle->Opposite) {
        EXPECT_NE(handle->Opposite->flags & BrokenTangentFlag, 0);
    }
    MorfSelectVertex(r, corner, 1);
    ASSERT_EQ(MorfTangentModeAt(r, kImageIsWindow, handle->Point[0], handle->Point[1], 6), 1);
    EXPECT_NE(handle->flags & AutoTangentFlag, 0);
    EXPECT_EQ(handle->flags & BrokenTangentFlag, 0);
}

// The axis glyph picks along its arms, which turn with the placement; the move centre never
// picks while the move mode is translate; a placement drag moves the translation unless the
// channel editor has only axis channels selected.
TEST_F(MorfPointerTest, TheAxisGlyphAndTheMoveCentrePick) {
    const float cx = 360, cy = 243; // the frame's centre: the axis at (0, 0)
    EXPECT_TRUE(MorfPickAxisAt(r, kImageIsWindow, cx + 40, cy + 2));
    EXPECT_TRUE(MorfPickAxisAt(r, kImageIsWindow, cx - 1, cy + 60));
    EXPECT_FALSE(MorfPickAxisAt(r, kImageIsWindow, cx + 40, cy + 40));
    ChSetValue(r->Groups[0].rotation, 90);
    EXPECT_FALSE(MorfPickAxisAt(r, kImageIsWindow, cx + 40, cy + 2)) << "turned away";
    EXPECT_TRUE(MorfPickAxisAt(r, kImageIsWindow, cx - 40, cy)) << "the Y arm turned";
    r->MoveCentre[0] = 100, r->MoveCentre[1] = 100;
    r->MoveMode = 0;
    EXPECT_FALSE(MorfPickMovingAt(r, kImageIsWindow, 101, 101));
    r->MoveMode = 1;
    EXPECT_TRUE(MorfPickMovingAt(r, kImageIsWindow, 101, 101));
    EXPECT_FALSE(MorfPickMovingAt(r, kImageIsWindow, 110, 101));

    struct Case {
        const char* what;
        bool translate, axis;
        bool movesAxis;
    } cases[] = {{"nothing selected", false, false, false},
                 {"an axis channel", false, true, true},
                 {"both", true, true, false},
                 {"a translation channel", true, false, false}};
    const MorfGroup& g = r->Groups[0];
    for (const Case& c : cases) {
        ChSetSelected(g.translateX, c.translate);
        ChSetSelected(g.axisY, c.axis);
        Channel* out[2];
        MorfPlacementChannels(r, 0, out);
        EXPECT_EQ(out[0], c.movesAxis ? g.axisX : g.translateX) << c.what;
        EXPECT_EQ(out[1], c.movesAxis ? g.axisY : g.translateY) << c.what;
    }
}

TEST_F(MorfPointerTest, FunctionKeysChooseTheFirstFourDisplayModes) {
    for (int mode = 0; mode < 4; ++mode) {
        EXPECT_EQ(MorfViewerEvent(146 + mode), 1);
        EXPECT_EQ(morfDisplayMode, mode);
        EXPECT_EQ(r->DisplayMode, mode);
    }
    EXPECT_EQ(MorfViewerEvent(150), 0);
    EXPECT_EQ(MorfViewerEvent('m'), 0);
}

} // namespace

namespace {

using MorfTopologyTest = MorfTest;

const float kWindow[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The rubber band makes the first patch on all six meshes with the corners it spans; a band
// without area, or a second band, makes none.
TEST_F(MorfTopologyTest, TheRubberBandMakesTheFirstPatchOnEveryMesh) {
    MorfCurrent = r;
    EXPECT_EQ(MorfNewPatchFromBand(r, 100, 100, 100.2f, 300), 0) << "no area";
    ASSERT_EQ(MorfNewPatchFromBand(r, 100, 100, 300, 200), 1);
    for (MeshRecord* m : r->Meshes)
        EXPECT_EQ(MeshNumberOfEntries(m, MeshTypePatch), 1);
    auto* p = static_cast<MeshPatchRecord*>(r->Meshes[0]->patches.first);
    const float want[4][2] = {{100, 200}, {300, 200}, {300, 100}, {100, 100}};
    for (int k = 0; k < 4; ++k) {
        ASSERT_NE(p->Corner[k], nullptr);
        EXPECT_FLOAT_EQ(p->Corner[k]->Point[0], want[k][0]) << k;
        EXPECT_FLOAT_EQ(p->Corner[k]->Point[1], want[k][1]) << k;
    }
    EXPECT_EQ(MorfNewPatchFromBand(r, 0, 0, 50, 50), 0) << "the mesh has a patch";
}

// Over a boundary spline a patch grows beyond it; over an inner one, or nothing, none does.
// Deleting under the pen takes the vertex, spline or patch there.
TEST_F(MorfTopologyTest, PatchesGrowOverBoundarySplinesAndDeleteUnderThePen) {
    MorfCurrent = r;
    ASSERT_EQ(MorfNewPatchFromBand(r, 100, 100, 300, 200), 1);
    EXPECT_EQ(MorfGrowAt(r, kWindow, 200, 150), nullptr) << "inside the patch, no spline";
    ASSERT_NE(MorfGrowAt(r, kWindow, 301, 150), nullptr) << "the right boundary";
    EXPECT_EQ(MeshNumberOfEntries(r->Meshes[3], MeshTypePatch), 2);
    EXPECT_EQ(MorfGrowAt(r, kWindow, 300, 150), nullptr) << "now an inner spline";
    EXPECT_EQ(MorfDeleteAt(r, kWindow, 600, 400), 0) << "nothing there";
    EXPECT_EQ(MorfPatchAt(r, kWindow, 200, 150), r->Meshes[0]->patches.first);
    EXPECT_EQ(MorfDeleteAt(r, kWindow, 200, 150), 1);
    EXPECT_EQ(MeshNumberOfEntries(r->Meshes[5], MeshTypePatch), 1) << "through the ring";
}

// A split cuts the spline under the pen at its point nearest the pen, on every mesh; over a
// vertex or nothing it cuts nothing.
TEST_F(MorfTopologyTest, ASplitCutsTheSplineNearestThePen) {
    MorfCurrent = r;
    ASSERT_EQ(MorfNewPatchFromBand(r, 100, 100, 300, 200), 1);
    const int splines = MeshNumberOfEntries(r->Meshes[0], MeshTypeSpline);
    EXPECT_EQ(MorfSplitAt(r, kWindow, 100, 100), 0) << "a vertex";
    EXPECT_EQ(MorfSplitAt(r, kWindow, 200, 150), 0) << "nothing";
    ASSERT_EQ(MorfSplitAt(r, kWindow, 160, 101), 1);
    for (MeshRecord* m : r->Meshes)
        EXPECT_EQ(MeshNumberOfEntries(m, MeshTypeSpline), splines + 1);
    bool cut = false;
    for (MeshElement* e = r->Meshes[0]->vertices.first; e; e = e->next) {
        const float* p = static_cast<MeshVertexRecord*>(e)->Point;
        cut |= std::fabs(p[1] - 100) < 0.5f && std::fabs(p[0] - 160) < 1.0f;
    }
    EXPECT_TRUE(cut) << "a new vertex on the spline, nearest the pen";
}

// A subdivision from one side to the opposite one divides the patch; between neighbouring sides
// nothing is divided and nothing stays picked.
TEST_F(MorfTopologyTest, ASubdivisionBetweenOppositeSidesDividesThePatch) {
    MorfCurrent = r;
    ASSERT_EQ(MorfNewPatchFromBand(r, 100, 100, 300, 200), 1);
    const int splines = MeshNumberOfEntries(r->Meshes[0], MeshTypeSpline);
    EXPECT_EQ(MorfSubdivideBetween(r, kWindow, 150, 100, 101, 150), 0) << "neighbouring sides";
    for (MeshElement* e = r->Meshes[0]->splines.first; e; e = e->next)
        EXPECT_EQ(MeshInquirePickGeneric(e), 0);
    EXPECT_EQ(MeshNumberOfEntries(r->Meshes[0], MeshTypeSpline), splines);
    ASSERT_EQ(MorfSubdivideBetween(r, kWindow, 200, 100, 200, 200), 1);
    for (MeshRecord* m : r->Meshes)
        EXPECT_GT(MeshNumberOfEntries(m, MeshTypeSpline), splines);
}

} // namespace
