// Processing on the grain pages without a display: with a crop box drawn the new clip still holds
// whole frames, equal to a node's own renders of the front's frames, and the crop switch and box
// are back afterwards, after a stop with the pen too (the frames made kept). The viewer's keys
// step the page's frame and F1 to F4 its view (the back and matte only where the page composites);
// a job longer than its clip repeats the clip's last frame.
#include "base/error.h"
#include "grain/degrainpage.h"
#include "grain/grainpage.h"
#include "grain/regrainpage.h"
#include "menu/menu.h"
#include "reels/clipstoretest.h"
#include "reels/reels.h"
#include "reels/roles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class GrainProcess : public testing::Test {
protected:
    static void SetUpTestSuite() {
        store_ = new ClipStoreForTest;
        DeGrainInit();
        ReGrainInit();
    }
    static void TearDownTestSuite() {
        ReGrainUnInit();
        DeGrainUnInit();
        delete store_;
        store_ = nullptr;
    }
    void SetUp() override {
        MenuDevice.penRead = [] { return 0; };
    }
    void TearDown() override { MenuDevice.penRead = nullptr; }
    static ClipStoreForTest* store_;
};
ClipStoreForTest* GrainProcess::store_ = nullptr;

size_t Bytes() {
    return size_t((FrameWidth * 3 + 3) & ~3) * size_t(FrameHeight);
}

TEST_F(GrainProcess, RemovalMakesWholeFramesWithACropBoxAndGivesTheBoxBack) {
    ClipRecord* front = ClipStoreForTest::MakeClip(0, 3, 4);
    ASSERT_TRUE(RoleSet(ROLE_DESTINATION, 2, -1, 0));
    DeGrainInfo.Clip[0] = front;
    DeGrainInfo.FrontFrame = 0;
    DeGrainInfo.Quick = 1;
    DeGrainNode* n = DeGrainActiveNode;
    ASSERT_NE(n, nullptr);
    for (NodeFloatParam* c : {&n->redRadius, &n->greenRadius, &n->blueRadius})
        c->value = 25;
    for (NodeFloatParam* c : {&n->redGain, &n->greenGain, &n->blueGain})
        c->value = 40;
    // The crop switch on, a box drawn.
    degrainCrop = n->crop.value = 1;
    DeGrainProcess(); // sizes the node to the frame
    ASSERT_EQ(DeGrainSetCrop(100.5f, 80.5f, 200.5f, 150.5f), 1);
    const int box[4] = {n->cropX1.value, n->cropY1.value, n->cropX2.value, n->cropY2.value};

    DeGrainProcess();
    ClipRecord* out = DestinationClipPtr;
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->Frames, 3);
    EXPECT_EQ(n->crop.value, 1);
    EXPECT_EQ(degrainCrop, 1);
    EXPECT_EQ(n->cropX1.value, box[0]);
    EXPECT_EQ(n->cropY2.value, box[3]);

    // A node of its own renders the same whole frames.
    const size_t bytes = Bytes();
    std::vector<uint8_t> in(bytes), smooth(bytes), edges(bytes), result(bytes);
    DeGrainNode own;
    ASSERT_EQ(degrainSetBuffers(&own, FrameWidth, FrameHeight, in.data(), smooth.data(),
                                edges.data(), nullptr, result.data(), bytes),
              1);
    for (NodeFloatParam* c : {&own.redRadius, &own.greenRadius, &own.blueRadius})
        c->value = 25;
    for (NodeFloatParam* c : {&own.redGain, &own.greenGain, &own.blueGain})
        c->value = 40;
    for (int i = 0; i < 3; i++) {
        const std::vector<uint8_t> f = ClipStoreForTest::Read(front, i);
        std::memcpy(in.data(), f.data(), bytes);
        own.render(i + 1, 0);
        const std::vector<uint8_t> made = ClipStoreForTest::Read(out, i);
        EXPECT_EQ(std::memcmp(made.data(), result.data(), size_t(FrameWidth) * FrameHeight * 3), 0)
            << "frame " << i + 1;
    }

    // Stopped with the pen after the first frame: the frame made kept, the switch back.
    static int polls;
    polls = 0;
    MenuDevice.penRead = [] { return ++polls > 1 ? 1 : 0; };
    const auto pressSerial = MenuDevice.pressSerial;
    MenuDevice.pressSerial = [] { return unsigned(polls > 1); }; // a new press
    int raised = -1;
    try {
        DeGrainProcess();
    } catch (const ErrorJump& j) {
        raised = j.number;
    }
    MenuDevice.pressSerial = pressSerial;
    EXPECT_NE(raised, -1);
    ASSERT_NE(DestinationClipPtr, nullptr);
    EXPECT_GE(DestinationClipPtr->Frames, 1);
    EXPECT_LT(DestinationClipPtr->Frames, 3);
    EXPECT_EQ(n->crop.value, 1);
    EXPECT_EQ(degrainCrop, 1);
}

TEST_F(GrainProcess, SynthesisMakesWholeFramesWithACropBoxAndGivesTheBoxBack) {
    ClipRecord* front = ClipStoreForTest::MakeClip(0, 2, 9);
    ASSERT_TRUE(RoleSet(ROLE_DESTINATION, 3, -1, 0));
    ReGrainInfo.Clip[0] = front;
    ReGrainInfo.FrontFrame = 0;
    ReGrainInfo.Quick = 1;
    ReGrainNode* n = ReGrainPageNode;
    ASSERT_NE(n, nullptr);
    for (NodeFloatParam* c : {&n->redGain, &n->greenGain, &n->blueGain})
        c->value = 3;
    regrainCrop = n->crop.value = 1;
    ReGrainProcess();
    ASSERT_EQ(ReGrainSetCrop(300.5f, 200.5f, 305.5f, 205.5f), 1);
    EXPECT_EQ(n->cropX2.value - n->cropX1.value + 1, 15);
    ReGrainProcess();
    ClipRecord* out = DestinationClipPtr;
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->Frames, 2);
    EXPECT_EQ(n->crop.value, 1);
    EXPECT_EQ(regrainCrop, 1);
    // Grain far outside the box: the whole frame was made.
    const std::vector<uint8_t> made = ClipStoreForTest::Read(out, 1);
    const std::vector<uint8_t> was = ClipStoreForTest::Read(front, 1);
    size_t differ = 0;
    for (size_t k = 0; k < size_t(FrameWidth) * 50 * 3; k++)
        differ += made[k] != was[k];
    EXPECT_GT(differ, size_t(FrameWidth) * 50);

    // From the last frame: one frame, into another new clip.
    ASSERT_TRUE(RoleSet(ROLE_DESTINATION, 3, -1, 0));
    ReGrainInfo.FrontFrame = 1;
    ReGrainInfo.Quick = 0; // from the page's frame, not from the first
    ModuleInfo = nullptr;  // the page set up again at its front frame
    ReGrainProcess();
    ReGrainInfo.Quick = 1;
    ASSERT_NE(DestinationClipPtr, nullptr);
    EXPECT_NE(DestinationClipPtr, out);
    EXPECT_EQ(DestinationClipPtr->Frames, 1);
}

TEST_F(GrainProcess, TheViewersArrowsHomeAndEndStepTheFramePageKeysDoNothing) {
    ClipRecord* front = ClipStoreForTest::MakeClip(0, 4, 2);
    DeGrainInfo.Clip[0] = front;
    DeGrainInfo.FrontFrame = 0;
    DeGrainInfo.Quick = 0;
    GrainPageOpen(&DeGrainInfo);
    ASSERT_EQ(ModuleFrameNumeric.value, 1);
    struct Step {
        const char* key;
        int code, frame;
    } steps[] = {{"left at the first frame", 73, 1},
                 {"right", 80, 2},
                 {"page up", 163, 2},
                 {"page down", 165, 2},
                 {"end", 164, 4},
                 {"right at the last", 80, 4},
                 {"home", 162, 1}};
    for (const Step& k : steps) {
        GrainPageKeyEvent(k.code);
        EXPECT_EQ(ModuleFrameNumeric.value, k.frame) << k.key;
    }
    GrainPageClose();
    GrainPageKeyEvent(80);
    EXPECT_EQ(ModuleFrameNumeric.value, 1) << "a closed page takes no keys";

    // The views by key on the grain page: F2 (back) and F3 (matte) only where the page composites;
    // F4 shows the result, once more changes nothing, F1 the front again.
    void* kept[2] = {ReGrainInfo.Buffer[1], ReGrainInfo.Buffer[2]};
    ReGrainInfo.Clip[0] = front;
    ReGrainInfo.FrontFrame = 0;
    ReGrainInfo.Buffer[1] = ReGrainInfo.Buffer[2] = nullptr;
    GrainPageOpen(&ReGrainInfo);
    ReGrainInfo.Show = 1;
    struct View {
        const char* key;
        int code, show;
    } views[] = {{"F2 plain", 147, 1},
                 {"F3 plain", 148, 1},
                 {"F4", 149, MODULE_SHOW_RESULT},
                 {"F4 again", 149, MODULE_SHOW_RESULT},
                 {"F1", 146, 1}};
    for (const View& v : views) {
        GrainPageKeyEvent(v.code);
        EXPECT_EQ(ReGrainInfo.Show, v.show) << v.key;
    }
    GrainPageClose();
    ReGrainInfo.Buffer[1] = kept[0];
    ReGrainInfo.Buffer[2] = kept[1];
}

TEST_F(GrainProcess, AJobLongerThanTheClipRepeatsItsLastFrame) {
    ClipRecord* front = ClipStoreForTest::MakeClip(0, 2, 5);
    ASSERT_TRUE(RoleSet(ROLE_DESTINATION, 2, -1, 0));
    DeGrainInfo.Clip[0] = front;
    DeGrainInfo.FrontFrame = 0;
    DeGrainInfo.Quick = 1;
    DeGrainNode* n = DeGrainActiveNode;
    degrainCrop = n->crop.value = 0;
    for (NodeFloatParam* c : {&n->redRadius, &n->greenRadius, &n->blueRadius})
        c->value = 10;
    GrainPageOpen(&DeGrainInfo);
    ModuleFramesNumeric.value = 5; // typed on the Frames item
    DeGrainProcess();
    GrainPageClose();
    ClipRecord* out = DestinationClipPtr;
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->Frames, 5);
    const size_t picture = size_t(FrameWidth) * FrameHeight * 3;
    const std::vector<uint8_t> last = ClipStoreForTest::Read(out, 1);
    EXPECT_NE(std::memcmp(ClipStoreForTest::Read(out, 0).data(), last.data(), picture), 0);
    for (int i = 2; i < 5; i++)
        EXPECT_EQ(std::memcmp(ClipStoreForTest::Read(out, i).data(), last.data(), picture), 0)
            << "frame " << i + 1 << " is the clip's last frame, processed";
}

TEST(ReGrainSame, PlainModeFallsBackOnACompositingSelectionsFrontAndCompositingNeedsItsOwn) {
    const ClipSetRecord plain = ReGrainClipSet, comp = ReGrainCompClipSet;
    struct Case {
        const char* what;
        int plainValid, compValid, mode;
        const ClipSetRecord* want;
    } cases[] = {
        {"nothing selected", 0, 0, 0, nullptr},
        {"compositing without its selection", 1, 0, 1, nullptr},
        {"plain after a compositing selection", 0, 1, 0, &ReGrainCompClipSet},
        {"plain after both", 1, 1, 0, &ReGrainClipSet},
        {"compositing after both", 1, 1, 1, &ReGrainCompClipSet},
    };
    for (const Case& c : cases) {
        ReGrainClipSet.valid = c.plainValid;
        ReGrainCompClipSet.valid = c.compValid;
        EXPECT_EQ(ReGrainSameSet(c.mode), c.want) << c.what;
    }
    ReGrainClipSet = plain;
    ReGrainCompClipSet = comp;
}

} // namespace
