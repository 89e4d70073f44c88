// A 3D node of the batch graph against the 3D page itself, in a GL window of its own on the test
// run's X server: a setup saved by the page (a layer of two reel clips on an axis that turns over
// three frames), named on an Action node whose back input takes a third clip, gives at each frame
// the bytes of the page's own process of that frame over the same back, with the setup as the
// file holds it (the page's setup before the save renders a few edge pixels otherwise at the
// frames between keys).
#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "batch/batcheval.h"
#include "batch/batchnode.h"
#include "batch/batchpage.h"
#include "batch/batchsetups.h"
#include "clip/softclip.h"
#include "composite3d/action.h"
#include "composite3d/actionindirect.h"
#include "composite3d/actionpage.h"
#include "composite3d/actionsetupfile.h"
#include "composite3d/layers.h"
#include "composite3d/layertest.h"
#include "composite3d/rendertest.h"
#include "geometry/gltest.h"
#include "reels/clipstoretest.h"
#include "scene/coNode.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kActionWin = 256;

ClipRecord* actionBackClip = nullptr;

void ActionNodeBack(int frame, void* buffer) {
    ReadFrame(actionBackClip->table[std::clamp(frame - 1, 0, actionBackClip->Frames - 1)].No,
              buffer);
}

CoNode* ActionNodeAxis() {
    for (int i = 0; i < CoDatabaseGetSize(ActionDatabase()); ++i) {
        CoNode* n = CoDatabaseGetNode(ActionDatabase(), i);
        if (CoNodeGetType(n) == CO_AXIS) return n;
    }
    return nullptr;
}

class BatchActionScreen : public testing::Test {
protected:
    static void SetUpTestSuite() { store_ = new ClipStoreForTest; }
    static void TearDownTestSuite() {
        delete store_;
        store_ = nullptr;
    }
    static ClipStoreForTest* store_;
};
ClipStoreForTest* BatchActionScreen::store_ = nullptr;

TEST_F(BatchActionScreen, AnActionNodeGivesTheThreeDPagesOwnProcessOfItsSetup) {
    geometrytest::GLContext gl{kActionWin, kActionWin};
    if (!gl.ok()) GTEST_SKIP() << "no GL context on the test display";
    ClipRecord* front = ClipStoreForTest::MakeClip(0, 3, 11);
    ClipRecord* matte = ClipStoreForTest::MakeClip(0, 3, 12);
    actionBackClip = ClipStoreForTest::MakeClip(0, 3, 13);
    const int w = FrameWidth, h = FrameHeight;

    // The page's state as the program has it, in a pool of the frame's size.
    layertest::Pool pool{w, h, 8};
    layertest::RenderScene scene{w, h, kActionWin};
    ASSERT_TRUE(scene.tiled);
    CoEditor* savedEditor = ActionEditor;
    ActionTotalSetupRecord* own = ActionTotalSetupAllocate(0);
    ASSERT_NE(own, nullptr);
    ActionEditor = own->Editor;
    ActionChannelEditor = own->ChannelEditor;
    ActionRegisterNodeTypes();
    std::vector<uint8_t> result(FrameBufferSize), scratch(FrameBufferSize);
    ActionResultBuffer = result.data();
    ActionScratchBuffer = scratch.data();
    ActionSettings = ActionSettingsRecord{};
    ActionSettingsReset(&ActionSettings);
    ActionSoftnessLevel.value = 1;

    // Layer 0 takes the front and matte clips; an axis turns it from frame 1 to 3.
    ASSERT_EQ(ActionLayerRecord(0, front, matte), 1);
    ActionLayers->BackMode = 1;
    ActionLayers->Current = 0;
    ActionCreateNode(ACTION_NODE_IMAGE);
    ActionLayerCombineBuffers(ActionDatabase(), 0);
    ActionSetFrame(1, 1);
    ActionAutoKeyMode = 1;
    ASSERT_NE(ActionNodeAxis(), nullptr);
    CoNodeSetRotation(ActionNodeAxis(), 0, 0, 0, 1, 1);
    CoNodeSetRotation(ActionNodeAxis(), 0, 0, 30, 1, 3);
    testsupport::TempDir dir;
    std::snprintf(ActionDirectory, sizeof ActionDirectory, "%s", dir.path().c_str());
    ActionLayers->Back.External = 1;
    ActionIndirectInput = ActionNodeBack;
    ActionFrames.value = 3;
    ActionSaveAll("turning", 0);
    // The page processes the setup as the file holds it, as the node does.
    ASSERT_EQ(ActionLoadAll("turning", 1), 1);
    ActionLayers->Back.External = 1;
    ActionIndirectInput = ActionNodeBack;

    const size_t bytes = size_t(w) * h * 3;
    std::vector<std::vector<uint8_t>> page;
    for (int n = 1; n <= 3; ++n) {
        ActionFrame.value = ActionFrames.value = n;
        const auto* r = static_cast<const uint8_t*>(ActionProcessRange(0, 1));
        ASSERT_NE(r, nullptr) << n;
        page.emplace_back(r, r + bytes);
    }
    ActionIndirectInput = nullptr;
    EXPECT_NE(page[0], page[2]) << "the axis turned: the frames differ";

    // The batch graph: the Action node names the setup, its back input takes the back clip.
    BatchInit();
    CoNode* action = BatchAddNode(BATCH_ACTION);
    ASSERT_NE(action, nullptr);
    CoNode* back = nullptr;
    BNode* in = nullptr;
    ASSERT_TRUE(BatchFindInput(action, BATCH_BACK_CLIP, &back, &in));
    ASSERT_TRUE(SoftClipGetID(actionBackClip->SoftClip, in->u.clip.clipId));
    std::snprintf(in->u.clip.clipName, sizeof in->u.clip.clipName, "%s", actionBackClip->name);
    in->clipLoaded = 1;
    BatchCurrentNode = action;
    BatchSetupLoad(BATCH_ACTION, "turning");
    ASSERT_STREQ(BatchRecord(action)->setupName, "turning");
    std::vector<uint8_t> out(FrameBufferSize);
    for (int n = 1; n <= 3; ++n) {
        BatchMarkInputs(action);
        ASSERT_EQ(BatchProcessOne(action, n, nullptr), nullptr) << "frame " << n;
        ASSERT_EQ(BatchReadNodeFrame(action, out.data()), 1);
        size_t differ = 0;
        for (size_t k = 0; k < bytes; k++)
            differ += page[size_t(n - 1)][k] != out[k];
        EXPECT_EQ(differ, 0u) << "frame " << n << ": bytes unlike the page's own of " << bytes;
    }
    BatchCurrentNode = nullptr;
    BatchReleaseWorkFrames();
    BatchUnInit();

    ActionDirectory[0] = '\0';
    ActionEditor = savedEditor;
    ActionChannelEditor = nullptr;
    ActionTotalSetupDispose(&own);
}

} // namespace
