// The 3D page's output writer on a framestore: each rendered frame gets a free frame before its
// entry is added to the new clip, so a full framestore raises its error leaving only entries
// that hold their frames; the recorder bracket is opened with the first frame and closed once
// at the end, and nothing is opened or centred when no frame was written.
#include "composite3d/action.h"
#include "composite3d/actionpage.h"

#include "base/error.h"
#include "edit/effect.h"
#include "framestore/framerefs.h"
#include "reels/clipstoretest.h"
#include "reels/roles.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

int Begun = 0, Ended = 0, Recorded = 0;

TEST(ActionOutput, AFullFramestoreKeepsTheFramesWrittenAndClosesTheRecorderOnce) {
    ClipStoreForTest store;
    ModuleDdr = {[] { return ++Begun, 1; }, [](void*, int) { return ++Recorded, 1; },
                 [](int, int) { ++Ended; }};
    ASSERT_TRUE(RoleSet(ROLE_DESTINATION, 0, -1, 0));
    std::vector<uint8_t> frame(FrameBufferSize, 77);

    // No frame written: the end opens and centres nothing.
    ActionOutputFrame(nullptr, 1, 0, 0);
    ActionOutputFrame(nullptr, 0, 1, 0);
    EXPECT_EQ(Begun + Ended, 0);
    EXPECT_TRUE(Clip[0].empty());

    std::vector<int> taken;
    while (getNbFreeFrames() > 3)
        taken.push_back(allocFreeFrame());
    ActionOutputFrame(nullptr, 1, 0, 0);
    int raised = 0;
    try {
        for (int f = 0; f < 6; ++f)
            ActionOutputFrame(frame.data(), 0, 0, f);
    } catch (const ErrorJump& e) {
        raised = e.number;
    }
    ActionOutputFrame(nullptr, 0, 1, 0); // the process loop's way out
    EXPECT_EQ(raised, 109);
    EXPECT_EQ(ActionOutputCount, 3);
    ASSERT_EQ(Clip[0].size(), 1u);
    const ClipRecord* made = Clip[0][0];
    ASSERT_EQ(made->Frames, 3) << "no entry without a frame";
    for (int i = 0; i < made->Frames; ++i) {
        EXPECT_EQ(getFrameRef(made->table[i].No), 1);
        EXPECT_EQ(ClipStoreForTest::Read(made, i)[5], 77);
    }
    EXPECT_EQ(Begun, 1);
    EXPECT_EQ(Recorded, 3);
    EXPECT_EQ(Ended, 1);
    for (int f : taken)
        decFrameRef(f);
    ModuleDdr = {};
}

} // namespace
