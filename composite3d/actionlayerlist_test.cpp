// The 3D page's layer list: the labels with their markers and counts (red for a clip gone from
// the reels), the rows a pick finds, and the scrolling that keeps the last layers in sight.
#include "composite3d/actionlayerlist.h"
#include "composite3d/layertest.h"

#include "base/error.h"
#include "base/testhome.h"
#include "channel/channel.h"
#include "colour/corr.h"
#include "frames/memory.h"
#include "keyer/keyrecord.h"
#include "reels/reels.h"
#include "reels/reelstest.h"

#include <gtest/gtest.h>

namespace {

class LayerList : public ::testing::Test {
protected:
    TestHome home;
    ReelsForTest reels;
    layertest::Pool pool{8, 4, 8};
    void SetUp() override {
        ErrorInit();
        ActionLayerListOffset = 0;
    }
    static ClipRecord* Clip(int reel, int frames, const char* name) {
        ClipRecord* c = ReelAllocateClip(reel, frames, -1);
        ClipSetName(c, name);
        return c;
    }
};

TEST_F(LayerList, LabelsCarryNamesMarkersAndCountsAndTurnRedForLostClips) {
    ClipRecord* matte = Clip(1, 6, "key");
    ActionLayerRecord(0, Clip(0, 10, "plate"), matte);
    ActionLayerRecord(1, Clip(0, 3, ""), Clip(1, 4, "hold"));
    LayerRecord& l = ActionLayers->Layers[0];
    l.FrontCorrect = CorrAllocate("ActionFront");
    l.Keyer = KeyOpen();
    ChSetValue(l.CropLeft, 4);
    ChKey(l.CropLeft, 3, 1);
    bool red = true;
    EXPECT_EQ(ActionLayerListLabel(0, &red), "plate (C) (10) / key (K) (A) (6)");
    EXPECT_FALSE(red);
    EXPECT_EQ(ActionLayerListLabel(1, &red), "Untitled (3) / hold (4)");
    EXPECT_EQ(ActionLayerListLabel(3, &red), "") << "a slot without clips shows its number alone";
    EXPECT_FALSE(red);
    // The matte deleted from the reels: the label goes red and loses the matte's count.
    short reel, pos;
    ASSERT_TRUE(ReelFindClip(matte, &reel, &pos));
    ClipDelete(reel, pos);
    ActionLayerClipFindAll();
    EXPECT_EQ(ActionLayerListLabel(0, &red), "plate (C) (10) / key (K) (A)");
    EXPECT_TRUE(red);
}

TEST_F(LayerList, PicksFindTheRowUnderThePenAndNothingBetweenRows) {
    ActionLayers->Count = 3;
    const int w = 400, h = 220; // baselines at 190, 165 and 140
    const struct {
        int x, y, layer;
    } cases[] = {
        {200, 195, 0},  {12, 190, 0},  {200, 210, 0},  {200, 170, 1}, {200, 187, -1},
        {200, 162, -1}, {200, 150, 2}, {200, 100, -1}, {-4, 195, -1}, {404, 195, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ActionLayerListRowAt(c.x, c.y, w, h), c.layer) << c.x << ", " << c.y;
}

TEST_F(LayerList, ScrollingByFourKeepsTheLastLayersInSight) {
    ActionLayers->Count = 2;
    ActionLayerListOffset = 4;
    EXPECT_EQ(ActionLayerListFirst(), 0) << "two layers always list from the first";
    ActionLayerListOffset = 0;
    ActionLayers->Count = 12;
    ActionLayerDown();
    EXPECT_EQ(ActionLayerListFirst(), 4) << "layers 5 to 12";
    ActionLayerDown();
    EXPECT_EQ(ActionLayerListFirst(), 4) << "never past the last full page";
    EXPECT_EQ(ActionLayerListRowAt(10, 190 - 25 * 7, 400, 220), 11);
    ActionLayerUp();
    ActionLayerUp();
    EXPECT_EQ(ActionLayerListFirst(), 0);
    const unsigned buffers = MemoryTotalBuffers;
    MemoryTotalBuffers = 17; // too few buffers for more than a screen of layers
    ActionLayerDown();
    MemoryTotalBuffers = buffers;
    EXPECT_EQ(ActionLayerListFirst(), 0);
}

} // namespace
