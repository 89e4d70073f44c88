// The glow page over a real framestore and the reels: a front clip (through a matte) processed
// into a new clip whose frames are the kernel's output with the values keyed at each frame; the
// shared timeline steps the page's frame while it is open and nothing once it is left; values
// keyed only while auto-key is on; nothing to process, no destination and a full framestore
// each refused with their numbers, the partial clip kept.
#include "colour/glowpage.h"

#include "channel/channel.h"
#include "edit/timeline.h"
#include "frame/colordepth.h"
#include "frames/frameio.h"
#include "frames/memory.h"
#include "framestore/framerefs.h"
#include "menu/menu.h"
#include "reels/clipstoretest.h"
#include "reels/roles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class GlowPage : public testing::Test {
protected:
    static void SetUpTestSuite() {
        store_ = new ClipStoreForTest;
        OpticsInit();
    }
    static void TearDownTestSuite() {
        OpticsUnInit();
        delete store_;
        store_ = nullptr;
    }
    void SetUp() override {
        MenuDevice.penRead = [] { return 0; };
        TimeLineDevice.penDown = [] { return 0; };
        for (ModuleParamRecord* r : {&OpticsThreshold, &OpticsSoftness, &OpticsRadiusX,
                                     &OpticsRadiusY, &OpticsIntensity}) {
            r->channel->keys.clear();
            ChSetValue(r->channel, ChGetDefaultValue(r->channel));
        }
        OpticsInfo.AutoKey = 1;
        OpticsBlend = GLOW_SCREEN;
    }
    static std::vector<uint8_t> Read(const ClipRecord* c, int i) {
        return ClipStoreForTest::Read(c, i);
    }
    // What the kernel makes of the front's frame i (from 0), through the matte's, with the
    // page's values at frame i + 1.
    static std::vector<uint8_t> Expected(const ClipRecord* front, const ClipRecord* matte, int i) {
        auto f = Read(front, i);
        std::vector<uint8_t> m, out(FrameBufferSize), work(FrameBufferSize);
        if (matte) m = Read(matte, i);
        GlowFrame(f.data(), matte ? m.data() : nullptr, out.data(), work.data(),
                  OpticsParamsAt(i + 1));
        return out;
    }
    static size_t Bytes() { return size_t(FrameWidth) * FrameHeight * 3; }
    static ClipStoreForTest* store_;
};
ClipStoreForTest* GlowPage::store_ = nullptr;

TEST_F(GlowPage, ProcessedFramesAreTheKernelsWithTheKeyedValues) {
    ClipRecord* front = ClipStoreForTest::MakeClip(0, 4, 5);
    ClipRecord* matte = ClipStoreForTest::MakeClip(0, 4, 11);
    ASSERT_TRUE(RoleSet(ROLE_DESTINATION, 1, -1, 0));
    OpticsEnter();
    OpticsSetup(front, matte);
    ASSERT_EQ(ModuleFramesNumeric.value, 4);
    // A threshold keyed from 20 at frame 1 to 60 at 4, a wider blur added in.
    ChSetValue(OpticsThreshold.channel, 20);
    ChKey(OpticsThreshold.channel, 1, 1);
    ChSetValue(OpticsThreshold.channel, 60);
    ChKey(OpticsThreshold.channel, 4, 1);
    ChSetValue(OpticsRadiusX.channel, 12);
    OpticsBlend = GLOW_ADD;
    EXPECT_NE(OpticsParamsAt(1).threshold, OpticsParamsAt(4).threshold);

    ModuleSetFrame(1);
    OpticsProcess();
    ClipRecord* out = DestinationClipPtr;
    ASSERT_NE(out, nullptr);
    ASSERT_NE(out, front);
    ASSERT_EQ(out->Frames, 4);
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        auto got = Read(out, i);
        EXPECT_EQ(std::memcmp(got.data(), Expected(front, matte, i).data(), Bytes()), 0);
        EXPECT_NE(std::memcmp(got.data(), Read(front, i).data(), Bytes()), 0) << "no glow";
    }
    OpticsLeave();
}

TEST_F(GlowPage, TheTimelineStepsThePageOnlyWhileItIsOpen) {
    ClipRecord* front = ClipStoreForTest::MakeClip(2, 3, 7);
    OpticsEnter();
    OpticsSetup(front, nullptr);
    ASSERT_EQ(TimeLineRegistered.frame, &ModuleFrameNumeric);
    ASSERT_EQ(TimeLineRegistered.frames, &ModuleFramesNumeric);
    ModuleSetFrame(1);
    ChSetValue(OpticsThreshold.channel, 30);

    TimeLineStepForwardAction();
    EXPECT_EQ(ModuleFrameNumeric.value, 2);
    EXPECT_EQ(std::memcmp(OpticsInfo.Result, Expected(front, nullptr, 1).data(), Bytes()), 0)
        << "the step shows the glow of the new frame";
    TimeLineLastAction();
    EXPECT_EQ(ModuleFrameNumeric.value, 3);
    EXPECT_EQ(std::memcmp(OpticsInfo.Result, Expected(front, nullptr, 2).data(), Bytes()), 0);
    TimeLineStepForwardAction(); // at the end: stays
    EXPECT_EQ(ModuleFrameNumeric.value, 3);
    TimeLineFirstAction();
    EXPECT_EQ(ModuleFrameNumeric.value, 1);
    // Keys: the previous and next key of any value.
    ChKey(OpticsSoftness.channel, 3, 1);
    TimeLineNextKeyAction();
    EXPECT_EQ(ModuleFrameNumeric.value, 3);
    TimeLinePreviousKeyAction(); // none before frame 3
    EXPECT_EQ(ModuleFrameNumeric.value, 3);

    OpticsLeave();
    EXPECT_EQ(TimeLineRegistered.frame, nullptr);
    EXPECT_EQ(TimeLineRegistered.update, nullptr);
    TimeLineFirstAction();
    TimeLineStepBackwardAction();
    TimeLine();
    EXPECT_EQ(ModuleFrameNumeric.value, 3) << "the widget no longer moves the page";
}

TEST_F(GlowPage, ValuesAreKeyedOnlyWhileAutoKeyIsOn) {
    ClipRecord* front = ClipStoreForTest::MakeClip(5, 2, 3);
    OpticsEnter();
    OpticsSetup(front, nullptr);
    ModuleSetFrame(2);
    const MenuFunctionRecord* row = nullptr;
    for (const MenuFunctionRecord* f = OpticsMenuFunctions; f->type != MENU_TYPE_END; ++f)
        if (std::strcmp(f->name, "OpticsIntensity") == 0) row = f;
    ASSERT_NE(row, nullptr);
    auto stored = reinterpret_cast<void (*)(int)>(row->action);
    for (int autoKey : {0, 1}) {
        SCOPED_TRACE(autoKey);
        OpticsInfo.AutoKey = autoKey;
        NumericAddress = &OpticsIntensity;
        OpticsIntensity.numeric.value = 150.0f + float(autoKey);
        stored(NUMERIC_STORED);
        NumericAddress = nullptr;
        EXPECT_EQ(OpticsIntensity.channel->keys.size(), size_t(autoKey));
        EXPECT_FLOAT_EQ(OpticsParamsAt(2).intensity, 150.0 + autoKey);
    }
    EXPECT_FLOAT_EQ(OpticsIntensity.channel->keys[0].frame, 2);
    OpticsLeave();
}

TEST_F(GlowPage, RefusalsAndAFullFramestore) {
    // Nothing selected: no clip made.
    ClipRecord* keep = OpticsInfo.Clip[0];
    OpticsInfo.Clip[0] = nullptr;
    ASSERT_TRUE(RoleSet(ROLE_DESTINATION, 14, -1, 0));
    const int clips = Reel[14].clips;
    try {
        OpticsProcess();
        ADD_FAILURE() << "processed without a front clip";
    } catch (const ErrorJump& j) {
        EXPECT_EQ(j.number, 435);
    }
    EXPECT_EQ(Reel[14].clips, clips);
    OpticsInfo.Clip[0] = keep;
    try {
        OpticsSetup(ReelAllocateClip(2, 0, -1), nullptr);
        ADD_FAILURE() << "an empty clip accepted";
    } catch (const ErrorJump& j) {
        EXPECT_EQ(j.number, 532);
    }

    // The framestore running out after two frames: its error, the new clip keeps them, the
    // recorder's bracket closed, the timeline still let go when the page is left.
    ClipRecord* front = ClipStoreForTest::MakeClip(3, 5, 9);
    ASSERT_TRUE(RoleSet(ROLE_DESTINATION, 4, -1, 0));
    OpticsEnter();
    OpticsSetup(front, nullptr);
    std::vector<int> hog;
    while (getNbAvailableFrames() > 2)
        hog.push_back(allocFreeFrame());
    ModuleSetFrame(1);
    static int ended = 0;
    ended = 0;
    ModuleDdr.end = [](int, int) { ++ended; };
    try {
        OpticsProcess();
        ADD_FAILURE() << "processed into a full framestore";
    } catch (const ErrorJump& j) {
        EXPECT_EQ(j.number, 109);
    }
    ModuleDdr.end = nullptr;
    for (int f : hog)
        decFrameRef(f);
    EXPECT_EQ(ModuleProcessMode, 0);
    EXPECT_EQ(ended, 1);
    ClipRecord* out = DestinationClipPtr;
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->Frames, 2);
    for (int i = 0; i < 2; i++)
        EXPECT_EQ(std::memcmp(Read(out, i).data(), Expected(front, nullptr, i).data(), Bytes()), 0);
    OpticsLeave();
    EXPECT_EQ(TimeLineRegistered.frame, nullptr);
}

TEST_F(GlowPage, APenPressStopsTheRunKeepingTheFramesDone) {
    ClipRecord* front = ClipStoreForTest::MakeClip(6, 4, 2);
    ASSERT_TRUE(RoleSet(ROLE_DESTINATION, 7, -1, 0));
    OpticsEnter();
    OpticsSetup(front, nullptr);
    ModuleSetFrame(1);
    static int reads = 0;
    reads = 0;
    MenuDevice.penRead = [] { return ++reads >= 2 ? 1 : 0; }; // pressed during the second frame
    const auto pressSerial = MenuDevice.pressSerial;
    MenuDevice.pressSerial = [] { return unsigned(reads >= 2); };
    try {
        OpticsProcess();
        ADD_FAILURE() << "not stopped";
    } catch (const ErrorJump& j) {
        EXPECT_EQ(j.number, 5); // the processing abort, as on every processing page
    }
    MenuDevice.pressSerial = pressSerial;
    ASSERT_NE(DestinationClipPtr, nullptr);
    EXPECT_EQ(DestinationClipPtr->Frames, 2);
    OpticsLeave();
}

} // namespace
