// The channel page's rows without a screen: what a paste may land on, the resets taking the
// shape keys with their mesh keys in one undo, and the keypad's amount modes.
#include "morph/morftest.h"

#include "chanedit/editor.h"
#include "channel/channel.h"
#include "edit/keypad.h"
#include "morph/meshkey.h"
#include "morph/morfchedit.h"

#include <vector>

namespace {

using MorfChEditTest = MorfTest;

TEST_F(MorfChEditTest, APasteGoesNowhereAMeshsShapeTimingLies) {
    const MorfGroup& front = r->Groups[MorfFrontSrc];
    const struct {
        const char* what;
        const Channel* target;
        int refusal;
    } cases[] = {
        {"no channel picked", nullptr, 688},
        {"the shape timing", front.shapes, 689},
        {"the mesh's group", front.group, 689},
        {"the whole tree", r->Anim, 689},
        {"the rotation", front.rotation, 0},
        {"a scale", front.scaleX, 0},
        {"the dissolve", r->Dissolve, 0},
        {"the auto mesh's group (no shapes)", r->Groups[MorfAuto].group, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MorfPasteRefusal(r, c.target), c.refusal) << c.what;
}

// Reset selected clears the selected shape keys with the global keys they stand for and the
// selected channels' keys; one undo brings back both the keys and the mesh's shapes together,
// and the channels the selection left alone keep theirs throughout.
TEST_F(MorfChEditTest, ResetSelectedAndItsUndoKeepShapeKeysAndMeshKeysTogether) {
    ASSERT_NE(topotest::UnitSquare(r->Meshes[0]), nullptr);
    MeshRecord* m = r->Meshes[0];
    const MorfGroup& g = r->Groups[MorfFrontSrc];
    for (float frame : {5.0f, 15.0f})
        ASSERT_EQ(MorfSetShapeKey(r, g.shapes, frame), 1);
    ChSetValue(g.rotation, 30);
    ChKey(g.rotation, 5, 1);
    ChSetValue(r->Groups[MorfBackSrc].rotation, 12);
    ChKey(r->Groups[MorfBackSrc].rotation, 5, 1);
    ASSERT_EQ(m->NumGlobalVertexKeys, 2);

    ChSetSelected(r->Anim, 0);
    ChSetSelected(g.group, 1);
    MorfChResetSelected();
    EXPECT_TRUE(g.shapes->keys.empty());
    EXPECT_TRUE(g.rotation->keys.empty());
    EXPECT_EQ(m->NumGlobalVertexKeys, 0);
    EXPECT_EQ(ChGetCurrentValue(g.scaleX), 100) << "a scale goes back to 100";
    EXPECT_EQ(r->Groups[MorfBackSrc].rotation->keys.size(), 1u) << "not selected";

    MorfUndoState();
    EXPECT_EQ(g.shapes->keys.size(), 2u);
    EXPECT_EQ(g.rotation->keys.size(), 1u);
    EXPECT_EQ(m->NumGlobalVertexKeys, 2) << "the shapes came back with their keys";
    EXPECT_EQ(r->Groups[MorfBackSrc].rotation->keys.size(), 1u);

    // Reset all takes every key and every mesh shape; the ramps are laid again.
    MorfChResetAll();
    EXPECT_TRUE(g.shapes->keys.empty());
    EXPECT_TRUE(r->Groups[MorfBackSrc].rotation->keys.empty());
    EXPECT_EQ(m->NumGlobalVertexKeys, 0);
    EXPECT_EQ(r->Interpolate->keys.size(), 2u);
    EXPECT_EQ(r->Dissolve->keys.size(), 2u);
}

// Typed in offset mode the amount moves every key but the shape keys once, when entered; an
// amount of 0 or a drag on the keypad changes nothing. In the other modes the value typed is
// the channel's, keyed at the frame with auto key on.
TEST_F(MorfChEditTest, TheKeypadOffsetsOnceWhenTypedAndSetsTheValueOtherwise) {
    Channel* c = r->Groups[MorfFrontSrc].rotation;
    for (float frame : {1.0f, 10.0f}) {
        ChSetValue(c, frame);
        ChKey(c, frame, 1);
    }
    ASSERT_NE(r->Editor, nullptr);
    CeSetCurrentChannel(r->Editor, c);
    // The keypad opened on the value, the amount typed, then the phase it reports.
    auto type = [&](int mode, float amount, int phase) {
        MorfSetEditMode(mode);
        MorfNumericCheck(NUMERIC_OPENED);
        MorfNumericValue.value = amount;
        MorfNumericCheck(phase);
    };
    type(1, 2, NUMERIC_DRAG_STEP);
    EXPECT_EQ(c->keys[0].value, 1) << "a drag on the keypad offsets nothing";
    type(1, 0, NUMERIC_STORED);
    EXPECT_EQ(c->keys[0].value, 1) << "an amount of 0";
    type(1, 2, NUMERIC_STORED);
    EXPECT_EQ(c->keys[0].value, 3);
    EXPECT_EQ(c->keys[1].value, 12);

    morfFrame.value = 20;
    type(0, 7, NUMERIC_STORED);
    EXPECT_EQ(ChGetCurrentValue(c), 7);
    ASSERT_EQ(c->keys.size(), 3u) << "auto key keys the value at the frame";
    EXPECT_EQ(c->keys[2].frame, 20);
    morfFrame.value = 1;
}

} // namespace
