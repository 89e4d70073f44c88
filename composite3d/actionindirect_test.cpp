// The 3D page used by other pages: a setup file loaded into a caller's setup gives it the file's
// settings and leaves the page's own; the save stack holds two levels; a page entered for a
// caller refuses Process, calls back once on leaving with the frame and the saved name, and
// gives the page its own setup back; a refused render keeps the caller's setup with the caller.
#include "composite3d/action.h"
#include "composite3d/actionindirect.h"
#include "composite3d/actionpage.h"
#include "composite3d/actionsetupfile.h"
#include "composite3d/pagetest.h"

#include "base/error.h"
#include "chanedit/editor.h"
#include "menu/menu.h"
#include "scene/coEditor.h"
#include "scene/coNode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Snapshot {
    ActionSettingsRecord settings;
    int frame, frames, samples;
    float shutter;
    LayerTableRecord* layers;
    CoEditor* editor;
    ChannelEditorRecord* channels;
    static Snapshot Take() {
        ActionSettingsFromMenu(&ActionSettings);
        return {ActionSettings,
                ActionFrame.value,
                ActionFrames.value,
                ActionMotionBlurStep.value,
                ActionMotionBlurShutter.value,
                ActionLayers,
                ActionEditor,
                ActionChannelEditor};
    }
    void Expect(const char* when) const {
        EXPECT_EQ(std::memcmp(&settings, &ActionSettings, sizeof settings), 0) << when;
        EXPECT_EQ(ActionFrame.value, frame) << when;
        EXPECT_EQ(ActionFrames.value, frames) << when;
        EXPECT_EQ(ActionMotionBlurStep.value, samples) << when;
        EXPECT_EQ(ActionMotionBlurShutter.value, shutter) << when;
        EXPECT_EQ(ActionLayers, layers) << when;
        EXPECT_EQ(ActionEditor, editor) << when;
        EXPECT_EQ(ActionChannelEditor, channels) << when;
    }
};

class Indirect : public ::testing::Test {
protected:
    pagetest::SetupHome files;
    pagetest::Page own;
    void SetUp() override {
        ASSERT_NE(own.setup, nullptr);
        ActionPageSettingsReset();
        ActionFrame.value = 2;
    }
    void TearDown() override {
        while (ActionIndirectDepth() >= 0)
            ActionIndirectPop();
    }
    // A setup saved from the page with its own motion blur.
    void SaveMotionBlurred(const char* name) {
        const Snapshot before = Snapshot::Take();
        ActionMotionBlurStep.value = 10;
        ActionMotionBlurShutter.value = 0.5f;
        ActionCreateNode(ACTION_NODE_LIGHT);
        ActionSaveAll(name, 0);
        ActionMotionBlurStep.value = before.samples;
        ActionMotionBlurShutter.value = before.shutter;
    }
};

TEST_F(Indirect, ALoadGivesTheCallerTheFileAndLeavesThePageAsItWas) {
    SaveMotionBlurred("scene1");
    const Snapshot before = Snapshot::Take();
    const int nodes = CoDatabaseGetSize(ActionDatabase());
    ActionTotalSetupOwner caller(ActionTotalSetupAllocate(0));
    ASSERT_TRUE(caller);
    ASSERT_EQ(ActionIndirectLoadSetup("scene1", caller.get()), 1);
    EXPECT_EQ(caller->Settings->MotionBlurSamples, 10);
    EXPECT_FLOAT_EQ(caller->Settings->MotionBlurShutter, 0.5f);
    EXPECT_EQ(CoDatabaseCountNodes(CoEditorGetDatabase(caller->Editor), CO_LIGHT), 1);
    before.Expect("after the load");
    EXPECT_EQ(CoDatabaseGetSize(ActionDatabase()), nodes);
    EXPECT_EQ(ActionIndirectDepth(), -1);
    // A file that is not there: 0, and the page still its own.
    EXPECT_EQ(ActionIndirectLoadSetup("nowhere", caller.get()), 0);
    before.Expect("after a failed load");
}

TEST_F(Indirect, TheSaveStackHoldsTwoLevels) {
    const Snapshot before = Snapshot::Take();
    ASSERT_EQ(ActionIndirectPush(), 1);
    ASSERT_EQ(ActionIndirectPush(), 1);
    EXPECT_EQ(ActionIndirectDepth(), 1);
    EXPECT_EQ(ActionIndirectPush(), 0) << "a third level is refused";
    EXPECT_EQ(ActionIndirectDepth(), 1);
    // A render while the stack is full keeps the caller's setup with the caller.
    ActionTotalSetupOwner caller(ActionTotalSetupAllocate(0));
    std::vector<uint8_t> out(FrameBufferSize, 7), in(FrameBufferSize, 1);
    EXPECT_EQ(ActionIndirectProcessBuffer(caller, out.data(), in.data(), nullptr, 1), 0);
    EXPECT_TRUE(caller) << "refused: still the caller's";
    EXPECT_EQ(out[0], 7);
    ActionIndirectPop();
    ActionIndirectPop();
    EXPECT_EQ(ActionIndirectDepth(), -1);
    ActionIndirectPop(); // nothing held: nothing happens
    before.Expect("after two pops");
}

int Calls = 0, CalledFrame = 0;
std::string CalledName;

TEST_F(Indirect, APageEnteredForACallerRefusesProcessAndCallsBackOnceOnLeaving) {
    SaveMotionBlurred("scene1");
    const Snapshot before = Snapshot::Take();
    Calls = 0;
    const int16_t savedStack = MenuStackPointer;
    for (const char* saved : {"", "scene2"}) {
        ActionTotalSetupOwner caller(ActionTotalSetupAllocate(0));
        ASSERT_EQ(ActionIndirectLoadSetup("scene1", caller.get()), 1);
        Calls = 0;
        ActionIndirectCall(
            caller, nullptr,
            [](int frame, const char* name) { ++Calls, CalledFrame = frame, CalledName = name; }, 3,
            9);
        EXPECT_FALSE(caller) << "the page holds the setup";
        EXPECT_EQ(ActionCalledIndirect, 1);
        EXPECT_EQ(ActionFrame.value, 3);
        EXPECT_EQ(ActionFrames.value, 9);
        EXPECT_EQ(ActionMotionBlurStep.value, 10);
        EXPECT_EQ(Raised(ActionProcess), 459);
        EXPECT_EQ(Raised(ActionLoadBackCheck), 459);
        if (saved[0]) ActionSaveAll(saved, 0);
        ActionFrame.value = 5;
        MenuStackPointer = 2; // the page's own and the caller's
        PickItem = nullptr;
        ActionEnd();
        EXPECT_EQ(Calls, 1) << saved;
        EXPECT_EQ(CalledFrame, 5) << saved;
        EXPECT_EQ(CalledName, saved);
        EXPECT_EQ(ActionIndirectHeld, nullptr);
        EXPECT_EQ(ActionCalledIndirect, 0);
        before.Expect("after leaving");
        EXPECT_NE(Raised(ActionProcess), 459) << "Process is the page's own again";
    }
    MenuStackPointer = savedStack;
}

} // namespace
