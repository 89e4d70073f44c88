// The page record: what allocation and reset give, the clip modes' masks and fresh layer modes,
// clamping of fields from outside, and an undo that exchanges so that a second one redoes.
#include "morph/morftest.h"

#include "channel/channel.h"
#include "morph/meshundo.h"

#include <climits>
#include <cmath>
#include <set>

namespace {

using MorfRecordTest = MorfTest;

// The fixture's record is already the current one here, so these values are what allocation
// followed by reset leaves behind.
TEST_F(MorfRecordTest, AllocationLocksSixColouredMeshesInOneRingWithTheDefaultMaps) {
    EXPECT_EQ(MorfCurrent, r);
    EXPECT_EQ(r->Samples, 1);
    EXPECT_EQ(r->DisplayMode, 3);
    EXPECT_EQ(r->SubMenuMode, 1);
    EXPECT_FLOAT_EQ(r->KernelWidth, 1.0f);
    EXPECT_EQ(r->Fresh, 1);
    EXPECT_EQ(r->MeshMode, 2);
    EXPECT_EQ(r->Resolution, 10);
    EXPECT_EQ(r->TextureRender, 1);
    // 360 and 243 are half of 720 and 486, so the move centre starts in the middle of a frame of
    // that size.
    EXPECT_FLOAT_EQ(r->MoveCentre[0], 360.0f);
    EXPECT_FLOAT_EQ(r->MoveCentre[1], 243.0f);
    // The maps are indices into Meshes and Groups alike: MorfDrawWarp uses one index for both the
    // mesh and its placement, so by default the front warps from 0 to 1 and the back from 2 to 3.
    EXPECT_EQ(r->MapFrontSrc, 0);
    EXPECT_EQ(r->MapFrontDst, 1);
    EXPECT_EQ(r->MapBackSrc, 2);
    EXPECT_EQ(r->MapBackDst, 3);
    // One ring through all six: a patch made on one is made on every other.
    MeshRecord* m = r->Meshes[0];
    // The loop takes six steps, one more than there are other meshes. Steps 1 to 5 must not come
    // back to mesh 0 and step 6 must, so a ring that closes early fails as surely as one that
    // leaves a mesh out.
    for (int i = 1; i <= MorfMeshCount; ++i) {
        m = MeshLockNext(m);
        ASSERT_NE(m, nullptr);
        if (i < MorfMeshCount) {
            EXPECT_NE(m, r->Meshes[0]) << i;
        }
    }
    EXPECT_EQ(m, r->Meshes[0]);
    // The patch is made on mesh 2 rather than mesh 0, which shows that a lock does not depend on
    // starting at the first member.
    ASSERT_NE(topotest::UnitSquare(r->Meshes[2]), nullptr);
    for (MeshRecord* each : r->Meshes)
        EXPECT_EQ(MeshNumberOfEntries(each, MeshTypePatch), 1);
    // The current mesh wears the brighter spline colour.
    EXPECT_FLOAT_EQ(r->Meshes[0]->SplineColor[2], MorfLightYellow[2]);
    EXPECT_FLOAT_EQ(r->Meshes[1]->SplineColor[2], MorfGrey[2]);
    EXPECT_FLOAT_EQ(r->Meshes[3]->TangentColor[2], MorfSlime[2]);
    // Channels: the tree's groups, the scales at 100, the ramps from 0 to 100.
    EXPECT_EQ(ChGetName(r->Anim), std::string("Warper"));
    // The copy buffer's group has no father, so it stands outside the tree under Anim and a walk
    // from that root does not meet it.
    EXPECT_EQ(ChGetFather(r->Groups[MorfCopy].group), nullptr);
    // The auto mesh has no shapes channel, so code that loops over Groups has to test this pointer
    // before using it.
    EXPECT_EQ(r->Groups[MorfAuto].shapes, nullptr);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(r->Groups[3].scaleY), 100.0f);
    EXPECT_FLOAT_EQ(ChGetInterpolatedValue(r->Dissolve, 100), 100.0f);
}

TEST_F(MorfRecordTest, TextureRenderFollowsWhetherTheFrameFitsTheLargestTexture) {
    struct Case {
        int width, height, limit, render;
    } cases[] = {{720, 486, 1024, 1},
                 {1024, 1024, 1024, 1},
                 {2048, 1556, 1024, 0},
                 {720, 1100, 1024, 0},
                 {1025, 486, 1024, 0}};
    for (const Case& c : cases) {
        FrameWidth = int16_t(c.width);
        FrameHeight = int16_t(c.height);
        // MorfSetDefaults takes only the record, so the frame size and the limits must be in place
        // before it runs. The limit is inclusive: 1024 fits in 1024, while 1025 fails on width
        // alone and 1100 on height alone.
        MorfInitState(c.limit, c.limit, 1, 1, 1);
        MorfSetDefaults(r);
        EXPECT_EQ(r->TextureRender, c.render) << c.width << " x " << c.height;
    }
}

TEST_F(MorfRecordTest, SelectionMasksAndTheLayersAndCountOfAFreshEntry) {
    // 33 is the part present in every valid mode, destination and front; the back adds 2 and the
    // matte adds 4, so mode 3 gives 33 + 2 + 4 = 39.
    EXPECT_EQ(MorfSelectMask(0), 33);
    EXPECT_EQ(MorfSelectMask(1), 35);
    EXPECT_EQ(MorfSelectMask(2), 37);
    EXPECT_EQ(MorfSelectMask(3), 39);
    EXPECT_EQ(MorfSelectMask(9), -1);
    // The count is the longest clip the mode uses. Mode 2 has 50, 80 and 60 frames but ignores the
    // back, giving 60; with no frames at all the count is still 1.
    struct Case {
        int clipSelect, front, back, matte;
        int backLayer, matteLayer, count;
    } cases[] = {{0, 50, 80, 60, 0, 0, 50},
                 {1, 50, 80, 60, 1, 0, 80},
                 {2, 50, 80, 60, 0, 1, 60},
                 {3, 50, 80, 60, 1, 1, 80},
                 {0, 0, 0, 0, 0, 0, 1}};
    for (const Case& c : cases) {
        r->ClipSelect = c.clipSelect;
        // Starting from -1 makes a count that was never written fail the comparison.
        int count = -1;
        MorfFreshLayers(r, c.front, c.back, c.matte, &count);
        EXPECT_EQ(r->FrontLayerMode, 1) << c.clipSelect;
        EXPECT_EQ(r->BackLayerMode, c.backLayer) << c.clipSelect;
        EXPECT_EQ(r->MatteLayerMode, c.matteLayer) << c.clipSelect;
        EXPECT_EQ(count, c.count) << c.clipSelect;
    }
}

TEST_F(MorfRecordTest, FieldsFromOutsideAreClampedIntoTheirTables) {
    r->MapFrontSrc = -3;
    r->MapFrontDst = 6;
    r->MapBackSrc = INT_MAX;
    r->MapBackDst = 5;
    // Index 5 is a real mesh, the copy buffer, and the maps may name it, but it may not be the
    // current mesh, which stops at 4.
    r->CurrentMesh = 5;
    r->Samples = 99;
    r->Resolution = 1000;
    r->FrontLayerMode = 7;
    r->BackLayerMode = -1;
    r->DisplayMode = 9;
    r->ClipSelect = 9;
    // Every ordered comparison with NaN is false, so limits alone cannot be relied on to catch it;
    // the expected result is the full precision of 1.
    r->TexturePrecision = NAN;
    r->KernelWidth = -2;
    MorfClampRecord(r);
    EXPECT_EQ(r->MapFrontSrc, 0);
    EXPECT_EQ(r->MapFrontDst, 5);
    EXPECT_EQ(r->MapBackSrc, 5);
    EXPECT_EQ(r->MapBackDst, 5);
    EXPECT_EQ(r->CurrentMesh, 4);
    EXPECT_EQ(r->Samples, 15);
    EXPECT_EQ(r->Resolution, 100);
    EXPECT_EQ(r->FrontLayerMode, 2);
    EXPECT_EQ(r->BackLayerMode, 0);
    EXPECT_EQ(r->DisplayMode, 5);
    EXPECT_EQ(r->ClipSelect, 3);
    EXPECT_FLOAT_EQ(r->TexturePrecision, 1.0f);
    EXPECT_FLOAT_EQ(r->KernelWidth, 1.0f);
    // The lower ends matter as well: MorfRenderFrame scales its pixel sums by 1 / samples, so a
    // count of 0 must never get that far.
    r->Samples = 0;
    r->Resolution = 0;
    MorfClampRecord(r);
    EXPECT_EQ(r->Samples, 1);
    EXPECT_EQ(r->Resolution, 1);
}

TEST_F(MorfRecordTest, MenuValuesMirrorTheRecordAndTheSlidersRuleTheDissolveWithoutCurves) {
    r->TexturePrecision = 0.5f;
    r->Samples = 4;
    r->ShowMesh[2] = 1;
    // Without dissolve curves the value flows from the slider to the channel during the update;
    // once UseDissolveCurves is set below, the same call carries it the other way.
    morfDissolve.value = 25;
    MorfUpdateMenu();
    EXPECT_EQ(morfTexturePrecision.value, 50);
    EXPECT_EQ(morfTextureXRes.value, 512) << "precision 50 % halves the requested size";
    EXPECT_EQ(morfTextureYRes.value, 512);
    EXPECT_EQ(morfSamples.value, 4);
    EXPECT_EQ(morfShow[2], 1);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(r->Dissolve), 25.0f);
    r->UseDissolveCurves = 1;
    ChSetValue(r->Dissolve, 70.6f);
    MorfUpdateMenu();
    EXPECT_EQ(morfDissolve.value, 70) << "the channel rules, truncated";
}

TEST_F(MorfRecordTest, ResetAllKeepsTheViewSettingsAndMakesNewEmptyMeshes) {
    // The square gives the old meshes a patch, without which the check for empty meshes at the end
    // would prove nothing.
    ASSERT_NE(topotest::UnitSquare(r->Meshes[0]), nullptr);
    r->SubMenuMode = 3;
    r->DisplayMode = 4;
    r->KernelWidth = 2.5f;
    r->UpdateMode = 0;
    r->AutoKeyMode = 0;
    r->MoveCentre[0] = 17;
    r->MoveCentre[1] = 19;
    r->Samples = 9;
    r->Resolution = 40;
    r->FrontSlip = 4;
    r->CurrentMesh = 3;
    r->Fresh = 0;
    ChSetValue(r->Groups[1].rotation, 30);
    // A key is set besides the value because the reset has to clear both the curve and the current
    // value.
    ChKey(r->Groups[1].rotation, 5, 1);
    MorfResetAllConfirmed();
    EXPECT_EQ(r->SubMenuMode, 3);
    EXPECT_EQ(r->DisplayMode, 4);
    EXPECT_FLOAT_EQ(r->KernelWidth, 2.5f);
    EXPECT_EQ(r->UpdateMode, 0);
    EXPECT_EQ(r->AutoKeyMode, 0);
    EXPECT_FLOAT_EQ(r->MoveCentre[0], 17);
    EXPECT_FLOAT_EQ(r->MoveCentre[1], 19);
    EXPECT_EQ(r->Samples, 1);
    EXPECT_EQ(r->Resolution, 10);
    EXPECT_EQ(r->FrontSlip, 0);
    EXPECT_EQ(r->CurrentMesh, 0);
    EXPECT_EQ(r->Fresh, 1);
    EXPECT_TRUE(r->Groups[1].rotation->keys.empty());
    EXPECT_FLOAT_EQ(ChGetCurrentValue(r->Groups[1].rotation), 0);
    for (MeshRecord* m : r->Meshes)
        EXPECT_EQ(MeshNumberOfEntries(m, MeshTypePatch), 0);
    // The set holds the distinct meshes met on the way round. Comparing it with the record's own
    // six shows that no replaced mesh is still linked into the ring.
    std::set<MeshRecord*> ring;
    MeshRecord* m = r->Meshes[0];
    for (int i = 0; i < MorfMeshCount; ++i, m = MeshLockNext(m))
        ring.insert(m);
    EXPECT_EQ(m, r->Meshes[0]) << "the new meshes are one ring again";
    EXPECT_EQ(ring, std::set<MeshRecord*>(r->Meshes, r->Meshes + MorfMeshCount));
}

// An edit after the backup: a moved vertex on the front destination and a keyed rotation. Undo
// gives back the files of before, a second undo those of after.
TEST_F(MorfRecordTest, TwoUndosInARowGiveBackTheMeshAndChannelFilesOfBothStates) {
    ASSERT_NE(topotest::UnitSquare(r->Meshes[0]), nullptr);
    MorfBackup();
    // These pointers are read again after each undo, so undo has to restore contents inside the
    // same mesh objects; swapping in other meshes would leave this list out of date.
    const std::vector<MeshRecord*> ring(r->Meshes, r->Meshes + MorfMeshCount);
    const auto meshesBefore = topotest::Files(ring);
    const std::string channelsBefore = ChannelText(r->Anim);
    // The square was made on mesh 0, and its vertex 3 is found on mesh 1 through the lock.
    auto* v = topotest::At<MeshVertexRecord>(r->Meshes[1], 3);
    ASSERT_NE(v, nullptr);
    v->Point[0] = 0.25f;
    v->Point[1] = 1.5f;
    // Point was written directly, so the change has to be marked by hand; the renderer's
    // Tessellate also relies on edits marking what they change.
    MeshMarkVertex(v);
    // The selection flag is checked separately from the file texts, as part of the state that undo
    // exchanges.
    r->SelectionActive[1] = 1;
    ChSetValue(r->Groups[1].rotation, 45);
    ChKey(r->Groups[1].rotation, 12, 1);
    const auto meshesAfter = topotest::Files(ring);
    const std::string channelsAfter = ChannelText(r->Anim);
    // If the edit had changed nothing, an undo that did nothing would pass, so the test stops here
    // in that case.
    ASSERT_NE(meshesAfter, meshesBefore);
    ASSERT_NE(channelsAfter, channelsBefore);

    MorfUndoState();
    EXPECT_EQ(topotest::Files(ring), meshesBefore);
    EXPECT_EQ(ChannelText(r->Anim), channelsBefore);
    EXPECT_EQ(r->SelectionActive[1], 0);
    MorfUndoState();
    EXPECT_EQ(topotest::Files(ring), meshesAfter);
    EXPECT_EQ(ChannelText(r->Anim), channelsAfter);
    EXPECT_EQ(r->SelectionActive[1], 1);
}

// The backup is taken while the old meshes exist and the reset then replaces them. Two undos try
// both directions of the exchange, and neither may bring the old square back.
TEST_F(MorfRecordTest, UndoAfterResetAllNeverReachesTheFreedMeshes) {
    ASSERT_NE(topotest::UnitSquare(r->Meshes[0]), nullptr);
    MorfBackup();
    MorfResetAllConfirmed();
    MorfUndoState();
    MorfUndoState();
    for (int i = 0; i < MorfMeshCount; ++i) {
        // The snapshot must name the record's present meshes, so that whichever side an exchange
        // reads from, it reaches live objects.
        EXPECT_EQ(MorfSnapshot->Meshes[i], r->Meshes[i]);
        EXPECT_EQ(MeshNumberOfEntries(r->Meshes[i], MeshTypePatch), 0);
    }
}

} // namespace
