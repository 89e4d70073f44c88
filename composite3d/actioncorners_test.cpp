// Corner handles of bilinear surfaces, without a display: when they are up, the arms at a zoom,
// and the drag's step (the corner where the pen is, the offsets keyed together with auto key).
#include "composite3d/action.h"
#include "composite3d/actionattrs.h"
#include "composite3d/actioncorners.h"
#include "composite3d/pagetest.h"

#include "channel/channel.h"
#include "channel/walk.h"
#include "scene/coSurface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

class CornerHandles : public ::testing::Test {
protected:
    pagetest::Page page;
    int16_t savedCounters[7];
    void SetUp() override {
        ASSERT_NE(page.setup, nullptr);
        std::copy(std::begin(ActionNameCounters), std::end(ActionNameCounters), savedCounters);
        CoSurfaceInitialize(720, 486, 0, nullptr, nullptr);
        ActionSurfaceOffsetsEditMode = 1;
        ActionSetMenu = ACTION_MENU_SURFACE;
        ActionSetSurfaceSubMenu = ACTION_SUB_SURFACE;
        ActionAutoKeyMode = 1;
    }
    void TearDown() override {
        std::copy(std::begin(savedCounters), std::end(savedCounters), ActionNameCounters);
        ActionSurfaceOffsetsEditMode = 0;
        ActionSetMenu = 1;
    }
    // A surface of the kind made and designated.
    static CoSurfaceData* Made(int kind) {
        ActionCreateNode(kind);
        CoNode* n = pagetest::SelectNewest(CO_SURFACE);
        return n ? CoSurfaceGet(n) : nullptr;
    }
    // The leaves of the surface's offsets group.
    static std::vector<Channel*> Offsets(CoSurfaceData* s) {
        std::vector<Channel*> leaves;
        ChEachLeaf(s->channels[CO_SURF_OFFSETS], [&](Channel* c) { leaves.push_back(c); });
        return leaves;
    }
};

TEST_F(CornerHandles, OnlyABilinearSurfaceOnTheSurfaceGroupsPageHasHandles) {
    CoSurfaceData* bilinear = Made(ACTION_NODE_BILINEAR);
    ASSERT_NE(bilinear, nullptr);
    EXPECT_EQ(ActionCurrentBilinearSurface(), bilinear);
    EXPECT_TRUE(ActionSurfaceOffsetsActive());
    ActionSetMenu = ACTION_MENU_LIGHT;
    EXPECT_FALSE(ActionSurfaceOffsetsActive()) << "the light's page takes the pen as usual";
    ActionSetMenu = ACTION_MENU_SURFACE;
    ActionSurfaceOffsetsEditMode = 0;
    EXPECT_FALSE(ActionSurfaceOffsetsActive());
    ActionSurfaceOffsetsEditMode = 1;
    for (int kind : {ACTION_NODE_IMAGE, ACTION_NODE_BICUBIC}) {
        SCOPED_TRACE(kind);
        ASSERT_NE(Made(kind), nullptr);
        EXPECT_EQ(ActionCurrentBilinearSurface(), nullptr);
        EXPECT_FALSE(ActionSurfaceOffsetsActive());
    }
}

TEST_F(CornerHandles, ArmsGrowWithTheZoom) {
    const struct {
        float zoom;
        int inner, outer;
    } cases[] = {{1, 3, 15}, {2, 6, 30}, {0.5f, 1, 7}, {1.5f, 4, 22}};
    for (const auto& c : cases) {
        int inner = 0, outer = 0;
        ActionSurfaceHandleArms(c.zoom, &inner, &outer);
        EXPECT_EQ(inner, c.inner) << c.zoom;
        EXPECT_EQ(outer, c.outer) << c.zoom;
    }
}

TEST_F(CornerHandles, ADragPutsTheCornerWhereThePenIsAndKeysAllEightOffsets) {
    CoSurfaceData* s = Made(ACTION_NODE_BILINEAR);
    ASSERT_NE(s, nullptr);
    // The lower-left handle onto the image's lower-left corner: no inset at all.
    ActionSurfaceOffsetsMove(s, 2, 72, 48.6f, 10);
    float x = 0, y = 0;
    CoSurfaceGetOffset(s, 2, &x, &y);
    EXPECT_NEAR(x, 72, 1e-3);
    EXPECT_NEAR(y, 48.6f, 1e-3);
    ActionSurfaceOffsetsMove(s, 2, 0, 0, 10);
    EXPECT_NEAR(CoSurfaceGetAttribute(s, 8), 0, 1e-4);
    EXPECT_NEAR(CoSurfaceGetAttribute(s, 9), 0, 1e-4);
    const std::vector<Channel*> leaves = Offsets(s);
    ASSERT_EQ(leaves.size(), 8u);
    for (Channel* c : leaves)
        EXPECT_NE(ChGetKeyFromFrame(c, 10), nullptr) << ChGetName(c);

    // Without auto key the corner moves and nothing is keyed.
    ActionAutoKeyMode = 0;
    ActionSurfaceOffsetsMove(s, 1, 700, 470, 20);
    CoSurfaceGetOffset(s, 1, &x, &y);
    EXPECT_NEAR(x, 700, 1e-3);
    EXPECT_NEAR(y, 470, 1e-3);
    for (Channel* c : leaves)
        EXPECT_EQ(ChGetKeyFromFrame(c, 20), nullptr) << ChGetName(c);
}

} // namespace
