// The page's channels: shape keys numbered in frame order and tied to the meshes' global keys,
// ramps over the frame count, the shared edit mode, and posing at a frame.
#include "morph/morftest.h"

#include "chanedit/editor.h"
#include "channel/channel.h"
#include "morph/meshkey.h"

#include <vector>

namespace {

using MorfChannelsTest = MorfTest;

// Gives the key values in stored order, so comparing the whole list checks the order of the keys
// as well as their numbers.
std::vector<float> KeyValues(const Channel* c) {
    std::vector<float> out;
    for (const ChannelKeyRecord& k : c->keys)
        out.push_back(k.value);
    return out;
}

// The x of the first vertex at each of its keys.
std::vector<float> VertexKeyXs(MeshRecord* m) {
    std::vector<float> out;
    auto* v = topotest::At<MeshVertexRecord>(m, 1);
    // The keys are chained in the order of their global key numbers, so the position of an x in
    // the result is the number a shape key must hold to name it. Without the vertex the result is
    // empty.
    for (MeshKey* k = v ? v->KeyList : nullptr; k; k = k->next)
        out.push_back(k->Point[0]);
    return out;
}

// The mesh must already hold vertex 1, since the pointer is used unchecked. The vertex is marked
// after its position is written, so that the move is known to the mesh code.
void MoveFirstVertex(MeshRecord* m, float x) {
    auto* v = topotest::At<MeshVertexRecord>(m, 1);
    v->Point[0] = x;
    MeshMarkVertex(v);
}

TEST_F(MorfChannelsTest, ShapeKeysAreNumberedInFrameOrderAndStandForTheMeshGlobalKeys) {
    ASSERT_NE(topotest::UnitSquare(r->Meshes[0]), nullptr);
    MeshRecord* m = r->Meshes[0];
    Channel* shapes = r->Groups[0].shapes;
    // Frame 20 comes last on purpose: after 10 and 30 the values are 0 and 1, then 20 takes 1 and
    // the key at 30 becomes 2. The x equals the frame, so each stored shape can be told apart.
    for (float frame : {10.0f, 30.0f, 20.0f}) {
        MoveFirstVertex(m, frame);
        ASSERT_EQ(MorfSetShapeKey(r, shapes, frame), 1);
    }
    EXPECT_EQ(KeyValues(shapes), (std::vector<float>{0, 1, 2}));
    EXPECT_EQ(m->NumGlobalVertexKeys, 3);
    EXPECT_EQ(VertexKeyXs(m), (std::vector<float>{10, 20, 30})) << "the key at 20 went in at 1";
    // A shape key's value is the number of a global key, so it is locked against edits that would
    // make it name another shape.
    for (const ChannelKeyRecord& k : shapes->keys) {
        EXPECT_TRUE(k.valueLock);
        EXPECT_TRUE(k.deleteLock);
    }

    MoveFirstVertex(m, 33);
    ASSERT_EQ(MorfSetShapeKey(r, shapes, 30), 1);
    EXPECT_EQ(shapes->keys.size(), 3u);
    EXPECT_EQ(m->NumGlobalVertexKeys, 3);
    EXPECT_EQ(VertexKeyXs(m), (std::vector<float>{10, 20, 33})) << "global key 2 replaced";

    // The key at 20 has value 1, so global key 1 goes with it and the key at 30 drops from 2 to 1.
    ASSERT_EQ(MorfRemoveShapeKey(r, shapes, 20), 1);
    EXPECT_EQ(KeyValues(shapes), (std::vector<float>{0, 1}));
    EXPECT_EQ(m->NumGlobalVertexKeys, 2);
    EXPECT_EQ(VertexKeyXs(m), (std::vector<float>{10, 33}));

    // Posing at a frame between the two remaining keys takes the mesh half way between them.
    morfFrame.value = 20;
    MorfSetFrame(20);
    EXPECT_NEAR(ChGetCurrentValue(shapes), 0.5f, 0.02f);
    auto* v = topotest::At<MeshVertexRecord>(m, 1);
    // Only the bounds are checked; the exact middle, 21.5, would tie the test to a straight
    // interpolation between the shapes.
    EXPECT_GT(v->Point[0], 10.0f);
    EXPECT_LT(v->Point[0], 33.0f);

    MorfClearShapeKeys(r, r->Anim, 0);
    EXPECT_TRUE(shapes->keys.empty());
    EXPECT_EQ(m->NumGlobalVertexKeys, 0);
}

TEST_F(MorfChannelsTest, OnlyAGroupsShapesChannelTakesShapeKeys) {
    ASSERT_NE(topotest::UnitSquare(r->Meshes[0]), nullptr);
    EXPECT_EQ(MorfSetShapeKey(r, r->Groups[3].rotation, 5), 0);
    EXPECT_EQ(MorfRemoveShapeKey(r, r->Dissolve, 5), 0);
    EXPECT_EQ(MorfShapesGroup(r, r->Groups[1].shapes), 1);
    // The square was built through mesh 0, yet the key must land on mesh 1, the one group 1 stands
    // for.
    ASSERT_EQ(MorfSetShapeKey(r, r->Groups[1].shapes, 5), 1);
    EXPECT_EQ(r->Meshes[1]->NumGlobalVertexKeys, 1);
    EXPECT_EQ(r->Meshes[0]->NumGlobalVertexKeys, 0) << "the key is the front destination's";
}

TEST_F(MorfChannelsTest, RampsRunFromFrameOneToTheFrameCountClippedToTheirRange) {
    morfFrames.value = 80;
    morfFrame.value = 40;
    MorfResetRamps(r, 1);
    for (Channel* c : {r->Dissolve, r->Interpolate}) {
        ASSERT_EQ(c->keys.size(), 2u);
        EXPECT_FLOAT_EQ(c->keys[0].frame, 1);
        EXPECT_FLOAT_EQ(c->keys[0].value, 0);
        EXPECT_FLOAT_EQ(c->keys[1].frame, 80);
        EXPECT_FLOAT_EQ(c->keys[1].value, 100);
        // Frame 40 is 39 of the 79 frames along, about 49 on a straight ramp, so the reset must
        // also leave the channel at its value for the current frame.
        EXPECT_GT(ChGetCurrentValue(c), 0);
        EXPECT_LT(ChGetCurrentValue(c), 100);
        ChSetValue(c, 150);
        EXPECT_FLOAT_EQ(ChGetCurrentValue(c), 100) << "clipped";
        ChSetValue(c, -5);
        EXPECT_FLOAT_EQ(ChGetCurrentValue(c), 0);
    }
    // Without force only selected channels are ramped again.
    morfFrames.value = 50;
    ChSetSelected(r->Dissolve, 1);
    MorfResetRamps(r, 0);
    EXPECT_FLOAT_EQ(r->Dissolve->keys[1].frame, 50);
    EXPECT_FLOAT_EQ(r->Interpolate->keys[1].frame, 80);
}

TEST_F(MorfChannelsTest, TheEditModeIsSharedAndTheMeshOnlyModesPutTheEditorInMove) {
    // The page and the editor number their modes differently: page mode 1 is editor mode 6. Modes
    // 100 and 101 stay in MeshMode while the channel mode falls to 0.
    struct Case {
        int mode, channelMode, editorMode;
    } cases[] = {{0, 0, 0}, {1, 1, 6},    {2, 2, 1},   {3, 3, 2},  {4, 4, 3},
                 {6, 6, 5}, {11, 11, 11}, {100, 0, 0}, {101, 0, 0}};
    for (const Case& c : cases) {
        MorfSetEditMode(c.mode);
        EXPECT_EQ(r->MeshMode, c.mode);
        EXPECT_EQ(morfMeshMode, c.mode);
        EXPECT_EQ(r->ChannelEditMode, c.channelMode) << c.mode;
        EXPECT_EQ(morfChMode, c.channelMode) << c.mode;
        EXPECT_EQ(CeGetEditMode(r->Editor), c.editorMode) << c.mode;
    }
    EXPECT_EQ(MorfEditorModeOf(55), 0);
    MorfKeyMode('d');
    EXPECT_EQ(r->MeshMode, 3);
    MorfKeyMode('Z');
    EXPECT_EQ(r->MeshMode, 10);
    MorfKeyMode('q');
    EXPECT_EQ(r->MeshMode, 10) << "other keys do nothing";
    // The argument is an editor mode, not a page mode, and -1 means that the mode has no glyph
    // here.
    EXPECT_EQ(MorfModeCursor(0), 20);
    EXPECT_EQ(MorfModeCursor(10), 15);
    EXPECT_EQ(MorfModeCursor(4), -1);
}

TEST_F(MorfChannelsTest, TheAutoMeshIsPosedBetweenTheSourceMapsAtTheInterpolation) {
    ASSERT_NE(topotest::UnitSquare(r->Meshes[0]), nullptr);
    MoveFirstVertex(r->Meshes[2], 10);
    MoveFirstVertex(r->Meshes[0], 0);
    r->UseDissolveCurves = 1;
    ChSetValue(r->Interpolate, 25);
    MorfPoseAuto(r);
    // The front map gives mesh 0 with x 0 and the back map mesh 2 with x 10, so 25 percent gives
    // 2.5; with the maps swapped it would be 7.5.
    EXPECT_NEAR(topotest::At<MeshVertexRecord>(r->Meshes[MorfAuto], 1)->Point[0], 2.5f, 1e-5f);
    r->MapBackSrc = 42; // from outside: clamped, never an index past the table
    MorfPoseAuto(r);
    // The clamped index is written back to the record, not just used for this pose.
    EXPECT_EQ(r->MapBackSrc, 5);
}

} // namespace

namespace {

TEST_F(MorfChannelsTest, TheSetKeyRowKeysAShapesChannelAsAShapeAndOthersPlainly) {
    ASSERT_NE(topotest::UnitSquare(r->Meshes[0]), nullptr);
    ChSetSelected(r->Groups[3].rotation, 1);
    MorfSetKeysSelected(r, r->Anim, 7);
    EXPECT_EQ(r->Groups[3].rotation->keys.size(), 1u);
    EXPECT_FALSE(r->Groups[3].rotation->keys[0].valueLock) << "a plain key";
    EXPECT_EQ(r->Meshes[3]->NumGlobalVertexKeys, 0);
    // Still selected, the rotation would be keyed again by the next call, which works on every
    // selected leaf.
    ChSetSelected(r->Groups[3].rotation, 0);
    ChSetSelected(r->Groups[1].shapes, 1);
    MorfSetKeysSelected(r, r->Anim, 7);
    EXPECT_EQ(r->Meshes[1]->NumGlobalVertexKeys, 1) << "a shape of the front destination";
    EXPECT_TRUE(r->Groups[1].shapes->keys[0].valueLock);
    MorfRemoveKeysSelected(r, r->Anim, 7);
    EXPECT_EQ(r->Meshes[1]->NumGlobalVertexKeys, 0);
    EXPECT_TRUE(r->Groups[1].shapes->keys.empty());
}

TEST_F(MorfChannelsTest, TypedAmountsOffsetAndScaleKeysButNeverShapeKeys) {
    ASSERT_NE(topotest::UnitSquare(r->Meshes[0]), nullptr);
    Channel* c = r->Groups[0].shapes;
    MorfSetShapeKey(r, c, 10); // value 0, locked
    ChSetValue(c, 5);
    // ChKey bypasses MorfSetShapeKey, so this key is unlocked and open to the amounts even on a
    // shapes channel.
    ChKey(c, 20, 1); // a plain key
    ChSetValue(c, 8);
    ChKey(c, 30, 1);
    ASSERT_EQ(c->keys.size(), 3u);
    EXPECT_EQ(MorfApplyAmount(1, c, 2), 1);
    // The locked key stays at 0 while 5 and 8 become 7 and 10; halving then gives 3.5 and 5.
    EXPECT_EQ(KeyValues(c), (std::vector<float>{0, 7, 10}));
    EXPECT_EQ(MorfApplyAmount(8, c, 0.5f), 1);
    EXPECT_EQ(KeyValues(c), (std::vector<float>{0, 3.5f, 5}));
    EXPECT_EQ(MorfApplyAmount(7, c, 2), 1);
    // The first key, at 10, is the pivot: 10 + (30 - 10) * 2 = 50.
    EXPECT_FLOAT_EQ(c->keys[2].frame, 50) << "frames scaled about the first key";
    // The result is still 1, because it tells whether the mode takes amounts, not whether a key
    // changed.
    EXPECT_EQ(MorfApplyAmount(1, c, 0), 1);
    EXPECT_EQ(KeyValues(c), (std::vector<float>{0, 3.5f, 5})) << "0 changes nothing";
    EXPECT_EQ(MorfApplyAmount(2, c, 3), 0) << "another mode sets the value itself";
}

TEST_F(MorfChannelsTest, TheMoveCentrePicksOnlyWhileTheMoveModeIsNotTranslation) {
    // The pointer's region reaches 3 pixels each way and the circle 3 more, so offsets of 4 and 3
    // hit while 7 along either axis misses. The first case lies right on the centre and is refused
    // by its mode alone.
    struct Case {
        int mode;
        float x, y;
        int picked;
    } cases[] = {
        {0, 100, 100, 0}, {1, 100, 100, 1}, {2, 104, 97, 1}, {1, 107, 100, 0}, {2, 100, 93, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(MorfPicksMoveCentre(c.mode, c.x, c.y, 100, 100), c.picked)
            << c.mode << " " << c.x << " " << c.y;
}

} // namespace
