// The layer table: the count and buffers a pool gives, validity and the current layer, the
// channel tree, the attribute interface with its keyed crop box, recording and re-finding clips
// on the reels, the resets, the clip cache and the diagnostic dump.
#include "base/error.h"
#include "base/testhome.h"
#include "channel/channel.h"
#include "clip/softclip.h"
#include "colour/corr.h"
#include "composite3d/layers.h"
#include "composite3d/layertest.h"
#include "keyer/keyrecord.h"
#include "keyer/keytest.h"
#include "reels/reels.h"
#include "reels/reelstest.h"
#include "reels/roles.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using layertest::MakeValid;
using layertest::Pool;

// The cases follow 2 + (buffers - 17) / 3 in whole numbers, held at 100: 19 gives 2, 20 gives 3,
// 310 gives 2 + 97 = 99, and 317 would give 102 but stops at 100.
TEST(LayerTable, CountAndBuffersComeFromThePool) {
    const struct {
        unsigned buffers;
        int count;
    } cases[] = {{17, 2}, {18, 2},   {19, 2},    {20, 3},    {22, 3},
                 {23, 4}, {310, 99}, {311, 100}, {317, 100}, {400, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(ActionLayersCountFor(c.buffers), c.count) << c.buffers << " buffers";

    // With 23 buffers the table must come out at four layers, in step with the 23 row above; the
    // checks on layers 2 and 3 below rely on that count.
    Pool pool(8, 4, 8, 23);
    LayerTableRecord* t = ActionLayers;
    ASSERT_EQ(t->Count, 4);
    EXPECT_EQ(t->Back.Buffer, FrameC);
    EXPECT_EQ(t->Layers[0].Front.Buffer, FrameD);
    EXPECT_EQ(t->Layers[0].Matte.Buffer, FrameE);
    EXPECT_EQ(t->Layers[0].FrontBuffer32, FrameF);
    EXPECT_EQ(t->Layers[1].FrontBuffer32, FrameI);
    for (int i = 2; i < 4; ++i) {
        // Layers 0 and 1 sit in the named frames; from layer 2 on, a layer takes three numbered
        // buffers in the order front, matte, combined. Layer 2 gets 17 to 19 and layer 3 gets 20
        // to 22, which uses up a pool of 23.
        EXPECT_EQ(t->Layers[i].Front.Buffer, FrameBuffers[17 + 3 * (i - 2)]) << i;
        EXPECT_EQ(t->Layers[i].Matte.Buffer, FrameBuffers[18 + 3 * (i - 2)]) << i;
        EXPECT_EQ(t->Layers[i].FrontBuffer32, FrameBuffers[19 + 3 * (i - 2)]) << i;
    }
    EXPECT_EQ(t->Layers[4].FrontBuffer32, nullptr); // beyond the count: no buffers
}

TEST(LayerTable, ValiditySlotsAndTheCurrentLayer) {
    Pool pool(8, 4, 8);
    LayerTableRecord* t = ActionLayers;
    t->Layers[1].Front.ClipPtr = layertest::FakeClip(0);
    EXPECT_EQ(ActionLayerGetFromIndex(1), nullptr); // a front without a matte is no layer
    // The slot getter asks just for an index below Count, so a half-recorded layer is still
    // reachable here while the getter for valid layers refuses it.
    EXPECT_EQ(ActionLayerGetSlotFromIndex(1), &t->Layers[1]);
    EXPECT_EQ(ActionLayerGetSlotFromIndex(t->Count), nullptr);
    EXPECT_EQ(ActionLayerGetSlotFromIndex(-1), nullptr);
    // 0x10001 keeps its low 16 bits, which are 1, so the call lands on slot 1 instead of being
    // refused as 65537.
    EXPECT_EQ(ActionLayerGetSlotFromIndex(0x10000 + 1), &t->Layers[1]); // 16-bit indices
    // A loaded answer of 1 does not promise an image: the same layer gives a null image on the
    // next line, so callers must test the pointer as well.
    EXPECT_EQ(ActionLayerGetLoaded(1), 1);                              // not valid
    EXPECT_EQ(ActionLayerGetImage(1), nullptr);

    MakeValid(0);
    // Three different modes, so that an output written from the wrong field would show.
    t->Layers[0].FrontMode = 2, t->Layers[0].MatteMode = 0, t->Layers[0].CropMode = 1;
    // 7 is no mode, so an output that still holds 7 was not written.
    int f = 7, m = 7, c = 7;
    ActionLayerSetCurrent(0, &f, &m, &c);
    EXPECT_EQ(ActionLayerGetCurrent(), 0);
    EXPECT_EQ((std::vector<int>{f, m, c}), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(ActionLayerGetCurrentImage(), FrameF);
    EXPECT_EQ(ActionLayerGetCurrentMatteOn(), 0);
    EXPECT_EQ(ActionLayerGetCurrentFront(), FrameD);

    f = m = c = 7;
    // Count is the first index past the end. The call keeps layer 0 current and leaves the three
    // outputs alone, so a caller must not read them as the modes of the layer it asked for.
    ActionLayerSetCurrent(t->Count, &f, &m, &c); // out of range: nothing changes
    EXPECT_EQ(ActionLayerGetCurrent(), 0);
    EXPECT_EQ((std::vector<int>{f, m, c}), (std::vector<int>{7, 7, 7}));

    // Being current needs a slot below Count, not a valid layer. The outputs are written as 0 this
    // time, and the getters for the current layer return null until clips are recorded.
    ActionLayerSetCurrent(2, &f, &m, &c); // a slot without clips becomes current
    EXPECT_EQ(ActionLayerGetCurrent(), 2);
    EXPECT_EQ((std::vector<int>{f, m, c}), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(ActionLayerGetCurrentPointer(), nullptr);
    EXPECT_EQ(ActionLayerGetCurrentMatte(), nullptr);

    // Removal works on the current slot even though it has no clips, and ends with no layer
    // current.
    EXPECT_EQ(ActionLayerRemoveCurrent(), 1);
    EXPECT_EQ(ActionLayerGetCurrent(), -1);
    // A marker in layer 0: if removal with no current layer fell back to the first slot, the slip
    // of 4 would be lost.
    t->Layers[0].Front.Slip = 4;
    EXPECT_EQ(ActionLayerRemoveCurrent(), 0); // none current: nothing changes
    EXPECT_EQ(t->Layers[0].Front.Slip, 4);
    EXPECT_NE(ActionLayerGetFromIndex(0), nullptr);
}

TEST(LayerTable, ChannelTreeOfEveryLayer) {
    Pool pool(8, 4, 8);
    LayerTableRecord* t = ActionLayers;
    EXPECT_EQ(ChGetName(t->Channel), std::string("layers"));
    EXPECT_TRUE(ChGetCollapsed(t->Channel));
    int under = 0;
    for (Channel* c = ChGetChild(t->Channel); c; c = ChGetBrother(c))
        ++under;
    EXPECT_EQ(under, t->Count); // only the layers in use hang under "layers"
    // The layer just past Count has its channel group built, but the group has no father, so a
    // walk from "layers" does not meet it.
    EXPECT_EQ(ChGetFather(t->Layers[t->Count].Channel), nullptr);

    // The last slot is far beyond Count and still has its full subtree. Its name counts from 1, so
    // index 99 is "layer100".
    LayerRecord& l = t->Layers[99];
    EXPECT_EQ(ChGetName(l.Channel), std::string("layer100"));
    std::vector<std::string> names;
    for (Channel* c = ChGetChild(l.Channel); c; c = ChGetBrother(c)) {
        names.push_back(ChGetName(c));
        // Grandchildren get a leading space, so the flat list also shows which group a channel
        // hangs under; shadowSoftness has none because it is a leaf directly under the layer.
        for (Channel* k = ChGetChild(c); k; k = ChGetBrother(k))
            names.push_back(std::string(" ") + ChGetName(k));
    }
    // The comparison covers order as well as names, so adding, renaming or moving a channel breaks
    // it.
    EXPECT_EQ(names,
              (std::vector<std::string>{"blur", " x", " y", " mx", " my", "crop", " left", " right",
                                        " bottom", " top", " softness", "shadowSoftness"}));
    // Matte blur may go negative, down to -200, while the front blur, crop and softness channels
    // listed here stop at 0.
    const struct {
        Channel* c;
        float lo, hi;
    } clips[] = {{l.BlurX, 0, 200},
                 {l.BlurMatteY, -200, 200},
                 {l.CropTop, 0, 10000},
                 {l.CropSoftness, 0, 10000},
                 {l.ShadowSoftness, 0, 200}};
    for (const auto& k : clips) {
        float lo, hi;
        EXPECT_TRUE(ChGetValueClipping(k.c, &lo, &hi)) << ChGetName(k.c);
        EXPECT_EQ(lo, k.lo) << ChGetName(k.c);
        EXPECT_EQ(hi, k.hi) << ChGetName(k.c);
        EXPECT_TRUE(ChIsCollapsed(k.c)) << ChGetName(k.c);
    }
    for (Channel* g : {l.Channel, l.BlurChannel, l.CropChannel})
        EXPECT_TRUE(ChGetCollapsed(g)) << ChGetName(g);
    // The update callback follows keys on leaves and passes over groups.
    ChSetValue(l.CropLeft, 0);
    // ChKey stores the value the channel has at that moment, so the value is set before each key:
    // 0 at frame 1, then 50 at frame 11.
    ChKey(l.CropLeft, 1, 1);
    ChSetValue(l.CropLeft, 50);
    ChKey(l.CropLeft, 11, 1);
    ChCallUpdateCallback(l.Channel, 11);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(l.CropLeft), 50);
    // The channel still stands at 50 from the second key; evaluating the leaf at frame 1 brings
    // back the first key's 0.
    ChCallUpdateCallback(l.CropLeft, 1);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(l.CropLeft), 0);
}

TEST(LayerTable, AttributesAndTheKeyedCropBox) {
    Pool pool(8, 4, 8);
    LayerRecord& l = ActionLayers->Layers[0];
    MakeValid(0);
    // Attribute 2 is the bottom margin. Its value changes alone, but the key at frame 7 goes on
    // all four margins, so the crop box has a complete set of keys wherever one margin is keyed.
    ActionLayerSetAttribute(0, 2, 12.5f, 1, 7);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(l.CropBottom), 12.5f);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(l.CropLeft), 0);
    for (Channel* m : {l.CropLeft, l.CropRight, l.CropBottom, l.CropTop})
        EXPECT_EQ(ChFindKey(m, 7, 0.01f) >= 0, true) << ChGetName(m);
    // Softness is not part of the box: a negative index from ChFindKey means there is no key at
    // frame 7.
    EXPECT_LT(ChFindKey(l.CropSoftness, 7, 0.01f), 0);

    const struct {
        int attribute;
        Channel* channel;
    } attrs[] = {{0, l.CropLeft},     {1, l.CropRight},  {3, l.CropTop},
                 {4, l.CropSoftness}, {5, l.BlurX},      {6, l.BlurY},
                 {7, l.BlurMatteX},   {8, l.BlurMatteY}, {9, l.ShadowSoftness}};
    for (const auto& a : attrs) {
        // The value is 3 plus the attribute number, from 3 for crop left to 12 for shadow
        // softness, so two attributes mapped to one channel or swapped would show. Attribute 2 was
        // covered above.
        ActionLayerSetAttribute(0, a.attribute, 3.0f + float(a.attribute), 1, 9);
        EXPECT_FLOAT_EQ(ChGetCurrentValue(a.channel), 3.0f + float(a.attribute)) << a.attribute;
        EXPECT_FLOAT_EQ(ActionLayerGetAttribute(0, a.attribute), 3.0f + float(a.attribute));
        EXPECT_GE(ChFindKey(a.channel, 9, 0.01f), 0) << a.attribute;
    }
    // Blur x has its key at frame 9 from the loop, but none at frame 7, where the bottom margin
    // was keyed.
    EXPECT_LT(ChFindKey(l.BlurX, 7, 0.01f), 0); // a margin's key keys only the box
    ActionLayerSetAttribute(0, 10, 1, 1, 9);    // no such attribute: ignored
    EXPECT_EQ(ActionLayerGetAttribute(0, 10), 0);
    // Layer 1 has no clips, so the write is dropped. The channel itself is read below, because the
    // channel exists even while the layer is not valid.
    ActionLayerSetAttribute(1, 5, 4, 0, 0); // not a valid layer
    EXPECT_EQ(ChGetCurrentValue(ActionLayers->Layers[1].BlurX), 0);

    ChKey(l.CropLeft, 20, 1);
    const float scale[2] = {2, 0.5f};
    ActionLayerScaleAnimation(scale);
    // Left was keyed at 3 and takes the first factor: 3 * 2 = 6. Top was keyed at 6 and takes the
    // second: 6 * 0.5 = 3. The stored keys change, not just the current value.
    EXPECT_FLOAT_EQ(ChGetKeyFromFrame(l.CropLeft, 9)->value, 6);
    EXPECT_FLOAT_EQ(ChGetKeyFromFrame(l.CropTop, 9)->value, 3);
    EXPECT_FLOAT_EQ(ChGetKeyFromFrame(l.BlurX, 9)->value, 8); // blur is not scaled
}

class LayerClips : public ::testing::Test {
protected:
    void SetUp() override { ErrorInit(); }
    static ClipRecord* Named(int reel, int frames, const char* name) {
        ClipRecord* c = ReelAllocateClip(reel, frames, -1);
        ClipSetName(c, name);
        return c;
    }
    // ClipDelete takes a place on the reels, not a pointer, so the place is looked up at the time
    // of the call; a clip may have been moved since it was made. ASSERT_TRUE needs a void function
    // and leaves just this helper, not the test that called it.
    static void Delete(ClipRecord* c) {
        short reel, pos;
        ASSERT_TRUE(ReelFindClip(c, &reel, &pos));
        ClipDelete(reel, pos);
    }
    // Members are built in this order before SetUp runs and destroyed in reverse, so the pool with
    // its table goes while the reels still exist, and the home directory goes last.
    TestHome home_;
    ReelsForTest reels_;
    Pool pool_{8, 4, 8};
};

TEST_F(LayerClips, RecordingKeepsIdsAndNamesAndMarksDirty) {
    ClipRecord* front = Named(0, 10, "plate");
    ClipRecord* matte = Named(0, 6, "key");
    LayerRecord& l = ActionLayers->Layers[1];
    // Recording copies these two globals into the slots as the frames now in their buffers;
    // different numbers show that front and matte are not crossed.
    CurrentFrontFrame = 41, CurrentMatteFrame = 42;
    // Cleared first, so that the sum of 3 further down can come only from the recording.
    l.Front.Dirty = l.Matte.Dirty = l.AlphaChanged = 0;
    EXPECT_EQ(ActionLayerRecord(1, front, matte), 1);
    int32_t id[3];
    ASSERT_TRUE(SoftClipGetID(front->SoftClip, id));
    EXPECT_EQ(std::vector<int32_t>(l.Front.ClipID, l.Front.ClipID + 3),
              std::vector<int32_t>(id, id + 3));
    EXPECT_STREQ(l.Front.ClipName, "plate");
    EXPECT_STREQ(l.Matte.ClipName, "key");
    EXPECT_EQ(l.Front.CurrentFrame, 41);
    EXPECT_EQ(l.Matte.CurrentFrame, 42);
    EXPECT_EQ(l.Front.Dirty + l.Matte.Dirty + l.AlphaChanged, 3);
    EXPECT_EQ(ActionClipGetFrames(&l.Front), 10);
    EXPECT_EQ(ActionLayerGetFromIndex(1), &l);

    // No front: its id and name stay, its pointer goes, and it is dirty again.
    l.Front.Dirty = 0;
    ActionLayerRecord(1, nullptr, matte);
    EXPECT_EQ(l.Front.ClipPtr, nullptr);
    // The id and name are what a later search goes by, so they outlive the pointer.
    EXPECT_EQ(l.Front.ClipID[0], id[0]);
    EXPECT_STREQ(l.Front.ClipName, "plate");
    EXPECT_EQ(l.Front.Dirty, 1);
    // A slot without a clip counts as 0 frames, so callers need no null test before asking.
    EXPECT_EQ(ActionClipGetFrames(&l.Front), 0);
}

TEST_F(LayerClips, FindAllFollowsClipsAndDropsThoseGone) {
    ClipRecord* front = Named(2, 10, "plate");
    ClipRecord* matte = Named(2, 10, "key");
    ClipRecord* other = Named(3, 4, "second");
    ActionLayerRecord(0, front, matte);
    ActionLayerRecord(1, other, matte);
    ActionLayerRecord(2, front, nullptr); // no matte id would be recorded: skipped
    // A first id word of 0 means no id. The search then passes over the whole layer, its front
    // included, although that front could be found.
    ActionLayers->Layers[2].Matte.ClipID[0] = 0;
    // The move changes the reel but not the id, so the search must follow the clip to reel 5.
    ReelMoveClip(front, 5, -1);
    Delete(other);
    // Cleared so that a correct pointer afterwards can come only from the search.
    ActionLayers->Layers[0].Front.ClipPtr = nullptr;
    ActionLayerClipFindAll();
    EXPECT_EQ(ActionLayers->Layers[0].Front.ClipPtr, front); // found again by its id
    EXPECT_EQ(ActionLayers->Layers[0].Matte.ClipPtr, matte);
    EXPECT_EQ(ActionLayers->Layers[1].Front.ClipPtr, nullptr); // gone from the reels
    EXPECT_STREQ(ActionLayers->Layers[1].Front.ClipName, "second");
    // The matte of layer 1 was found, but losing the front alone is enough to make the layer
    // invalid.
    EXPECT_EQ(ActionLayerGetFromIndex(1), nullptr);
    EXPECT_EQ(ActionLayers->Layers[2].Front.ClipPtr, front); // not looked up, left as it was

    // The back clip gone: error 332 names it, and the layers are not looked up again.
    ActionLayerRecordBack(Named(4, 3, "background"));
    // Recording a back clip leaves it unheld: -1 follows the time.
    EXPECT_EQ(ActionLayers->Back.Lock, -1);
    Delete(ActionLayers->Back.ClipPtr);
    // A probe: this front is still on the reels, so it would come back if validation went on to
    // the layers after the back clip failed.
    ActionLayers->Layers[0].Front.ClipPtr = nullptr;
    EXPECT_EQ(Raised([] { ActionLayerValidate(); }), 332);
    EXPECT_EQ(ActionLayers->Layers[0].Front.ClipPtr, nullptr);
}

TEST(LayerTable, InitialisationFullAndOnPageEntry) {
    Pool pool(8, 4, 8);
    LayerTableRecord* t = ActionLayers;
    // Moves the fields away from their initial values, so that what an initialisation keeps can be
    // told from what it resets.
    for (int i = 0; i < t->Count; ++i) {
        MakeValid(i);
        LayerRecord& l = t->Layers[i];
        l.FrontMode = 2, l.MatteMode = 0, l.Front.Lock = l.Matte.Lock = 5;
        l.Front.Slip = 3, l.Matte.Slip = -2, l.AlphaChanged = 1;
        ChSetValue(l.BlurX, 9);
    }
    t->Back.Slip = 6, t->BackMode = 0, t->Current = 1;
    // Without full, the clips, the current layer and BackMode are reset, while modes, locks and
    // slips stay, the back's slip among them.
    ActionLayersInit(t, 0);
    EXPECT_EQ(t->Current, -1);
    EXPECT_EQ(t->BackMode, 1);
    EXPECT_EQ(t->Back.Slip, 6);
    for (int i = 0; i < t->Count; ++i) {
        const LayerRecord& l = t->Layers[i];
        EXPECT_EQ(l.Front.ClipPtr, nullptr) << i;
        EXPECT_STREQ(l.Matte.ClipName, "Untitled");
        EXPECT_EQ(l.FrontMode, 2) << i;
        EXPECT_EQ(l.MatteMode, 0) << i;
        EXPECT_EQ(l.Front.Lock + l.Matte.Lock, 10) << i;
        // 3 + -2 = 1: both slips survived.
        EXPECT_EQ(l.Front.Slip + l.Matte.Slip, 1) << i;
        EXPECT_EQ(l.AlphaChanged, 0);
        EXPECT_EQ(ChGetCurrentValue(l.BlurX), 9); // channels stay with the table
    }
    ActionLayersInit(t, 1);
    EXPECT_EQ(t->Back.Slip, 0);
    for (int i = 0; i < t->Count; ++i) {
        const LayerRecord& l = t->Layers[i];
        EXPECT_EQ(l.FrontMode + l.MatteMode, 2) << i;
        // Two locks of -1: after a full initialisation neither clip is held.
        EXPECT_EQ(l.Front.Lock + l.Matte.Lock, -2) << i;
        EXPECT_EQ(l.Front.Slip + l.Matte.Slip, 0) << i;
    }
}

TEST(LayerTable, ResetsOfOneSlotOrAll) {
    Pool pool(8, 4, 8);
    LayerTableRecord* t = ActionLayers;
    auto dirty = [](LayerRecord& l) {
        l.CropMode = 1, l.CropDirty = 0, l.CropUsed[2] = 4, l.CropSoftnessUsed = 2;
        l.BlurDirty = 0, l.BlurUsed[0] = 3, l.Matte.Dirty = 0;
        l.FrontMode = 0, l.MatteMode = 2, l.Front.Lock = 8, l.Front.Slip = 5, l.Matte.Slip = 1;
        ChSetValue(l.CropTop, 30);
        ChKey(l.CropTop, 3, 1);
        ChSetValue(l.BlurY, 4);
        ChSetValue(l.ShadowSoftness, 6);
    };
    for (LayerRecord& l : t->Layers)
        dirty(l);
    ActionLayerResetCrop(50); // any slot, in use or not
    EXPECT_EQ(t->Layers[50].CropMode, 0);
    // -1 lies outside the crop channels' range of 0 to 10000, so no real margin can match the
    // value remembered as used.
    EXPECT_EQ(t->Layers[50].CropUsed[2], -1);
    EXPECT_EQ(t->Layers[50].Matte.Dirty, 1);
    EXPECT_EQ(ChGetCurrentValue(t->Layers[50].CropTop), 0);
    // The reset removes the keys as well as the value; with the key at frame 3 left in place, the
    // next evaluation would bring the crop back.
    EXPECT_EQ(ChGetKeyFromFrame(t->Layers[50].CropTop, 3), nullptr);
    EXPECT_EQ(t->Layers[49].CropMode, 1);
    // A negative index goes through all 100 slots, not just those below Count, which is why the
    // loop after it walks the whole array.
    ActionLayerResetBlur(-1);
    for (LayerRecord& l : t->Layers) {
        EXPECT_EQ(l.BlurDirty, 1);
        EXPECT_EQ(l.BlurUsed[0], -1);
        EXPECT_EQ(ChGetCurrentValue(l.BlurY), 0);
    }
    ActionLayerResetLock(3);
    EXPECT_EQ(t->Layers[3].FrontMode + t->Layers[3].MatteMode, 2);
    EXPECT_EQ(t->Layers[3].Front.Lock, -1);
    ActionLayerResetSlip(3);
    EXPECT_EQ(t->Layers[3].Front.Slip + t->Layers[3].Matte.Slip, 0);
    EXPECT_EQ(t->Layers[4].Front.Slip, 5);
    // 0x8000 is a positive 32768 as an int; cut to 16 bits it is -32768, which selects every slot.
    ActionLayerResetShadowSoftness(0x8000); // the sign bit of a 16-bit index: all slots
    EXPECT_EQ(ChGetCurrentValue(t->Layers[99].ShadowSoftness), 0);

    // The resets above have cleared parts of the slots, so they are filled again before the
    // combined reset is tried.
    for (LayerRecord& l : t->Layers)
        dirty(l);
    ActionLayersResetAll();
    for (LayerRecord& l : t->Layers) {
        EXPECT_EQ(l.Front.Slip + l.Matte.Slip, 0);
        EXPECT_EQ(l.FrontMode + l.MatteMode, 2);
        EXPECT_EQ(l.CropMode, 0);
        EXPECT_EQ(ChGetCurrentValue(l.CropTop) + ChGetCurrentValue(l.ShadowSoftness), 0);
    }
}

TEST(LayerTable, CorrectionAndKeyerResetsReadFramesAgain) {
    Pool pool(8, 4, 8);
    LayerRecord& l = ActionLayers->Layers[2];
    l.Front.CurrentFrame = 10, l.Matte.CurrentFrame = 11;
    ActionCorrectResetMatteSetup(2); // no matte correction: nothing changes
    EXPECT_EQ(l.Front.CurrentFrame + l.Matte.CurrentFrame, 21);

    l.MatteCorrect = CorrAllocate("ActionMatte");
    ASSERT_NE(l.MatteCorrect, nullptr);
    // The global frame number must be dropped along with the slot's own; if it stayed at 9, that
    // matte frame would still count as read, with the old correction in it.
    CurrentMatteFrame = 9;
    ActionCorrectResetMatteSetup(2);
    EXPECT_EQ(l.MatteCorrect, nullptr);
    EXPECT_EQ(CurrentMatteFrame, -1);
    EXPECT_EQ(l.Matte.CurrentFrame, -1);
    EXPECT_EQ(l.Front.CurrentFrame, -1); // combined with the matte: read again too

    l.Front.CurrentFrame = 4;
    l.FrontCorrect = CorrAllocate("ActionFront");
    // The index -1 must reach slot 2, the one slot given a front correction here.
    ActionCorrectResetFrontSetup(-1);
    EXPECT_EQ(l.FrontCorrect, nullptr);
    EXPECT_EQ(l.Front.CurrentFrame, -1);

    ActionLayers->Back.CurrentFrame = 3;
    ActionCorrectResetBackSetup(); // without a correction, the back is still read again
    EXPECT_EQ(ActionLayers->Back.CurrentFrame, -1);

    l.Front.Dirty = l.Matte.Dirty = l.AlphaChanged = 0;
    ActionKeyerResetSetup(2); // no keyer: unchanged
    EXPECT_EQ(l.Front.Dirty + l.Matte.Dirty + l.AlphaChanged, 0);
}

TEST(LayerTable, ClipCacheCopiesTheFrameHeld) {
    Pool pool(8, 4, 8);
    LayerClipRecord& c = ActionLayers->Layers[0].Front;
    std::vector<uint8_t> cache(FrameByteSize, 0);
    std::memset(c.Buffer, 0x5a, FrameByteSize);
    // CurrentFrame is -1 on a new table, so there is no frame to copy even though a copy is asked
    // for.
    ActionLayerClipSetCache(&c, cache.data(), 1); // nothing held yet
    EXPECT_EQ(c.CacheFrame, -1);
    EXPECT_EQ(cache[0], 0);
    c.CurrentFrame = 12;
    // With copy 0 the cache is attached but stays marked empty, even though frame 12 is held.
    ActionLayerClipSetCache(&c, cache.data(), 0);
    EXPECT_EQ(c.CacheFrame, -1);
    ActionLayerClipSetCache(&c, cache.data(), 1);
    EXPECT_EQ(c.CacheFrame, 12);
    // The last byte is checked, so a copy that stops short of FrameByteSize fails.
    EXPECT_EQ(cache.back(), 0x5a);
    // Passing null detaches the cache and forgets its frame number. The buffer belongs to the
    // caller: the vector here frees it, and it is destroyed before the pool, so the slot must not
    // still point to it.
    ActionLayerClipSetCache(&c, nullptr, 1);
    EXPECT_EQ(c.CacheBuffer, nullptr);
    EXPECT_EQ(c.CacheFrame, -1);
    ActionLayerClipSetCache(nullptr, cache.data(), 1); // no slot: nothing
}

TEST(LayerTable, LabelStatesForTheIcons) {
    Pool pool(8, 4, 8);
    MakeValid(0);
    MakeValid(2);
    ActionLayers->Layers[2].Loaded = 1;
    ActionLayers->Layers[1].Front.ClipPtr = layertest::FakeClip(3);
    // Layer 0 is valid but not loaded (1), layer 2 is loaded (0), layer 1 has a front without a
    // matte and layer 3 has no clips (both 2). A slot is returned for all four, since being below
    // Count is enough; -1 gives label state 0 but no slot.
    const struct {
        int n, state;
        bool slot;
    } cases[] = {{0, 1, true},   {2, 0, true},  {1, 2, true},  {3, 2, true},
                 {-1, 0, false}, {4, 2, false}, {99, 2, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(LayerLabelState(ActionLayers, c.n), c.state) << c.n;
        EXPECT_EQ(LayerOfSlot(ActionLayers, c.n) != nullptr, c.slot) << c.n;
    }
    EXPECT_EQ(LayerLabelState(nullptr, 0), 2);
}

TEST(LayerTable, DumpMatchesItsGolden) {
    Pool pool(8, 4, 8, 20);
    LayerTableRecord* t = ActionLayers;
    // Fixed addresses, so that the pointers print the same in every run.
    for (int i = 0; i < t->Count; ++i) {
        // Sixteen bytes apart per layer, so layer 2 prints 0x1020, 0x1024 and 0x1028. These
        // addresses have no memory behind them: the dump may print them but must not read through
        // them.
        t->Layers[i].Front.Buffer = reinterpret_cast<void*>(intptr_t(0x1000 + 16 * i));
        t->Layers[i].Matte.Buffer = reinterpret_cast<void*>(intptr_t(0x1004 + 16 * i));
        t->Layers[i].FrontBuffer32 = reinterpret_cast<void*>(intptr_t(0x1008 + 16 * i));
    }
    t->Layers[1].Front.ClipPtr = reinterpret_cast<ClipRecord*>(intptr_t(4096));
    // Three different id words, so their order in the printed line is fixed as well.
    t->Layers[1].Front.ClipID[0] = 7, t->Layers[1].Front.ClipID[1] = 8;
    t->Layers[1].Front.ClipID[2] = 9;
    std::snprintf(t->Layers[1].Front.ClipName, ACTION_CLIP_NAME_SIZE, "%s", "plate one");
    t->Layers[1].Front.CurrentFrame = 33;
    t->Layers[2].MatteMode = 2;
    t->Current = 1;
    testing::internal::CaptureStdout();
    ActionLayerDump();
    const std::string out = testing::internal::GetCapturedStdout();
    // 4096 points to no clip, so it is taken out before the pool is torn down.
    t->Layers[1].Front.ClipPtr = nullptr;
    const std::string golden =
        testsupport::ReadFile(std::string(ZINTH_COMPOSITE3D_SOURCE) + "/testdata/dump.txt");
    // The whole text is compared, so a change to the dump's wording or spacing needs the stored
    // file changed with it.
    EXPECT_EQ(out, golden);
}

} // namespace

namespace {

// Everything a table owns goes with it (the leak checker of the address build sees the rest).
TEST(LayerTable, DisposalTakesEverythingTheTableOwns) {
    // Declared before the pool, so the key environment outlives the table and the keyers opened in
    // it.
    KeyEnv keys(8, 8, 4);
    Pool pool(8, 4, 8);
    LayerTableRecord* t = ActionLayers;
    t->BackCorrect = CorrAllocate("ActionBack");
    // Slots 57 and 99 lie beyond Count, so disposal has to visit all 100 slots; stopping at Count
    // would leak what they hold.
    for (int i : {0, 57, 99}) {
        LayerRecord& l = t->Layers[i];
        l.Keyer = KeyOpen();
        l.FrontCorrect = CorrAllocate("ActionFront");
        l.MatteCorrect = CorrAllocate("ActionMatte");
        // 512 bytes are 256 entries of 16 bits. The table takes ownership, and since the curves
        // come from malloc they must be released with free.
        l.MatteCurveFront = static_cast<uint16_t*>(std::malloc(512));
        l.MatteCurveBack = static_cast<uint16_t*>(std::malloc(512));
    }
    // Resetting the keyer also takes the matte curves and marks the matte and alpha as changed.
    // Disposal must then cope with this slot being partly empty.
    ActionKeyerResetSetup(57);
    EXPECT_EQ(t->Layers[57].Keyer, nullptr);
    EXPECT_EQ(t->Layers[57].MatteCurveFront, nullptr);
    EXPECT_EQ(t->Layers[57].Matte.Dirty + t->Layers[57].AlphaChanged, 2);
    // Disposal takes the address of the pointer so that it can clear it. ActionLayers is cleared
    // too, so neither is left pointing at the freed block when the pool is destroyed.
    ActionLayersDispose(&pool.table);
    EXPECT_EQ(pool.table, nullptr);
    EXPECT_EQ(ActionLayers, nullptr);
    LayerTableRecord* none = nullptr;
    ActionLayersDispose(&none); // nothing for a null table
    ActionLayersDispose(nullptr);
}

} // namespace
