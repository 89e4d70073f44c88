// The warp page's process over a real framestore on the test display: a patch covering the frame
// moved along a keyed channel, the frames written against the renderer's output frames of the
// same record, the pen stopping a run before its first frame and after its third, and the disk
// recorder's bracket, filled here with counting functions, opened at the first frame written and
// closed on every way out.
#include "morph/morfpage.h"

// Before the X headers, which define names the mesh records use.
#include "morph/mesh.h"

#include "morph/morfchannels.h"
#include "morph/morfpointer.h"
#include "morph/morfrecord.h"
#include "morph/morfrender.h"

#include "reels/clipstoretest.h"

#include "base/error.h"
#include "channel/channel.h"
#include "display/displaytest.h"
#include "edit/effect.h"
#include "reels/roles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace {

class WarpProcessScreen : public testing::Test {
protected:
    static void SetUpTestSuite() {
        store_ = new ClipStoreForTest;
        displaytest::StartGraphics();
        MorfInit();
    }
    static void TearDownTestSuite() {
        MorfDispose(&MorfSetup);
        MorfCurrent = nullptr;
        delete store_;
        store_ = nullptr;
    }
    void SetUp() override {
        Checks = 0, PressAt = -1;
        MorfOutputInterrupted = [] { return PressAt >= 0 && ++Checks >= PressAt ? 1 : 0; };
        Began = Ended = 0;
        Recorded.clear();
        ModuleDdr.begin = [] {
            ++Began;
            return 1;
        };
        ModuleDdr.end = [](int, int) { ++Ended; };
        ModuleDdr.recordFrame = [](void*, int frame) {
            Recorded.push_back(frame);
            return 1;
        };
        RolesClear();
        front_ = ClipStoreForTest::MakeClip(0, 5, 1);
        short reel, index;
        ASSERT_TRUE(ReelFindClip(front_, &reel, &index));
        ASSERT_TRUE(RoleSet(ROLE_FRONT, reel, index, 0));
        ASSERT_TRUE(RoleSet(ROLE_DESTINATION, 3, -1, 0));
        MorfDispose(&MorfSetup);
        MorfSetup = MorfAllocate();
        MorfSetup->ClipSelect = 0;
        MorfStart();
        MorfRecord* r = MorfCurrent;
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(morfFrames.value, 5);
        // A patch covering the frame on every mesh, its destination moving 20 pixels right and
        // turning over the five frames.
        r->CurrentMesh = MorfFrontSrc;
        ASSERT_EQ(MorfNewPatchFromBand(r, -0.5f, -0.5f, float(FrameWidth) - 0.5f,
                                       float(FrameHeight) - 0.5f),
                  1);
        Key(r->Groups[MorfFrontDst].translateX, 0, 20);
        Key(r->Groups[MorfFrontDst].rotation, 0, 8);
        r->FrontLayerMode = MorfLayerWarped;
        r->TextureRender = 1;
        r->Samples = 1;
    }
    void TearDown() override {
        ModuleDdr = {};
        MorfOutputInterrupted = nullptr;
        if (MorfEntered) MorfEnd();
        short reel, index;
        if (front_ && ReelFindClip(front_, &reel, &index)) ClipDelete(reel, index);
        for (ClipRecord* c : made_)
            if (ReelFindClip(c, &reel, &index)) ClipDelete(reel, index);
    }
    static void Key(Channel* c, float first, float last) {
        ChSetValue(c, first);
        ChKey(c, 1, 1);
        ChSetValue(c, last);
        ChKey(c, 5, 1);
    }
    // The process from frame first; the clip it made (null without one).
    ClipRecord* Run(int first, bool stopped = false) {
        morfFrame.value = first;
        ClipRecord* before = DestinationClipPtr;
        if (stopped)
            EXPECT_THROW(MorfProcessFrames(FrameD, FrameF), ErrorJump);
        else
            MorfProcessFrames(FrameD, FrameF);
        ClipRecord* clip = DestinationClipPtr != before ? DestinationClipPtr : nullptr;
        if (clip) made_.push_back(clip);
        return clip;
    }
    // The renderer's output frame of the page at frame f, alone.
    static std::vector<uint8_t> Rendered(int f) {
        morfFrame.value = f;
        std::vector<uint8_t> out(FrameBufferSize);
        EXPECT_EQ(MorfRenderPageFrame(out.data(), nullptr), 1);
        return out;
    }
    static bool SameFrame(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        const size_t bytes = size_t(FrameWidth) * size_t(FrameHeight) * 3;
        return std::memcmp(a.data(), b.data(), bytes) == 0;
    }

    static ClipStoreForTest* store_;
    static inline int Checks = 0, PressAt = -1, Began = 0, Ended = 0;
    static inline std::vector<int> Recorded;
    ClipRecord* front_ = nullptr;
    std::vector<ClipRecord*> made_;
};
ClipStoreForTest* WarpProcessScreen::store_ = nullptr;

// From the last frame one frame; from the first, every frame in a framestore frame of its own
// (never the black frame 8 nor a source's), equal byte for byte to the renderer's output frame,
// and a second run the same bytes again. The recorder sees begin once, the frames from 0 and end
// once.
TEST_F(WarpProcessScreen, FramesAreTheRenderersOutputFramesEachInAFrameOfItsOwn) {
    ClipRecord* one = Run(5);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->Frames, 1);
    EXPECT_EQ(Recorded, (std::vector<int>{4}));
    EXPECT_EQ(Began, 1);
    EXPECT_EQ(Ended, 1);
    EXPECT_EQ(morfFrame.value, 5);

    Began = Ended = 0;
    Recorded.clear();
    ClipRecord* all = Run(1);
    ASSERT_NE(all, nullptr);
    ASSERT_EQ(all->Frames, 5);
    EXPECT_EQ(Recorded, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(Began, 1);
    EXPECT_EQ(Ended, 1);
    ClipRecord* again = Run(1);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->Frames, 5);
    std::set<int> sources, frames;
    for (int i = 0; i < front_->Frames; ++i)
        sources.insert(int(front_->table[i].No));
    for (const ClipRecord* c : {one, all, again})
        for (int i = 0; i < c->Frames; ++i) {
            const int n = int(c->table[i].No);
            EXPECT_TRUE(frames.insert(n).second) << "frame " << n << " given twice";
            EXPECT_NE(n, 8);
            EXPECT_EQ(sources.count(n), 0u);
        }
    std::vector<uint8_t> previous;
    for (int i = 0; i < 5; ++i) {
        const std::vector<uint8_t> written = ClipStoreForTest::Read(all, i);
        EXPECT_TRUE(SameFrame(written, ClipStoreForTest::Read(again, i))) << "frame " << i + 1;
        EXPECT_TRUE(SameFrame(written, Rendered(i + 1))) << "frame " << i + 1;
        if (i > 0) { // at frame 1 the destination stands on the source
            EXPECT_FALSE(SameFrame(written, ClipStoreForTest::Read(front_, i))) << "warped";
            EXPECT_FALSE(SameFrame(written, previous)) << "the mesh moves";
        }
        previous = written;
    }
}

// A press during the first frame's rendering makes no clip and closes the recorder's bracket
// alone; a press seen after the third frame keeps a clip of the three frames, the page on the
// third, the bracket opened once and closed once.
TEST_F(WarpProcessScreen, APenPressStopsTheRunKeepingTheFramesMade) {
    PressAt = 1;
    EXPECT_EQ(Run(1, true), nullptr);
    EXPECT_EQ(Began, 0);
    EXPECT_EQ(Ended, 1);
    EXPECT_TRUE(Recorded.empty());
    EXPECT_EQ(MorfProcessing, 0);

    Began = Ended = 0;
    Checks = 0;
    PressAt = 6; // each frame asks once while it renders (one tile, one sample) and once after
    ClipRecord* clip = Run(1, true);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->Frames, 3);
    EXPECT_EQ(Recorded, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Began, 1);
    EXPECT_EQ(Ended, 1);
    EXPECT_EQ(morfFrame.value, 3);
    EXPECT_EQ(MorfProcessing, 0);
}

} // namespace
