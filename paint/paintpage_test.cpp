// The paint page's frame operations without a screen, on a file-backed framestore: play runs to
// either end and saves the painted frame on the way, an edit of the frames numeric never goes
// below the frames the clips hold and the frame numeric follows it, and the step and end keys
// move like their buttons.
#include "paint/paintpage.h"

#include "paint/paintclipstest.h"

#include <cstring>

namespace {

class PaintPageTest : public PaintClipsTest {
protected:
    // A front clip of five frames on reel 0, the destination a new clip on reel 1, the page up.
    void SetUp() override {
        PaintClipsTest::SetUp();
        ClipStoreForTest::MakeClip(0, 5, 1);
        ASSERT_TRUE(RoleSet(ROLE_FRONT, 0, 0, 0));
        ASSERT_TRUE(RoleSet(ROLE_DESTINATION, 1, -1, 0));
        PaintClipSelect = PAINT_FRONT_CLIP;
        PaintStartClips(PAINT_FRONT_CLIP);
        PaintActive = 1;
    }
    void TearDown() override {
        PaintActive = 0;
        PaintClipsTest::TearDown();
    }
};

TEST_F(PaintPageTest, PlayRunsToEitherEndSavingThePaintedFrameFirst) {
    PaintGotoFrame(2);
    std::memset(PaintDestinationPBuf->Fh.buffer, 0xEE, size_t(PaintDestinationPBuf->Fh.rowInc));
    CanvasModified = 1;
    PaintPlay(1);
    EXPECT_EQ(PaintFrameNumeric.value, 5);
    EXPECT_EQ(CanvasModified, 0);
    ASSERT_EQ(DestinationClipAllocated, 1);
    EXPECT_NE(DestinationClipPtr->table[1].No, FrontClipPtr->table[1].No) << "frame 2 was saved";
    PaintPlay(-1);
    EXPECT_EQ(PaintFrameNumeric.value, 1);
    PaintPlay(-1); // at the end already: stays
    EXPECT_EQ(PaintFrameNumeric.value, 1);
}

TEST_F(PaintPageTest, EditingTheFramesKeepsTheFrameInsideAndKeysMoveLikeTheirButtons) {
    PaintGotoFrame(5);
    PaintFramesNumeric.value = 3; // below the frames the clips hold: back up to them
    PaintFramesChanged(3);
    EXPECT_EQ(PaintFramesNumeric.value, 5);
    EXPECT_EQ(PaintFrameNumeric.value, 5);
    PaintFramesNumeric.value = 8; // more frames to paint: the frame numeric reaches them
    PaintFramesChanged(3);
    EXPECT_EQ(PaintFrameNumeric.maximum, 8);
    EXPECT_EQ(PaintFrameNumeric.value, 5);
    PaintFramesNumeric.value = 5;
    PaintFramesChanged(3);
    EXPECT_EQ(PaintFrameNumeric.maximum, 5);
    struct Case {
        int key, frame;
    } cases[] = {{162, 1}, {80, 2}, {80, 3}, {73, 2}, {164, 5}, {73, 4}, {99, 4}};
    for (const Case& c : cases) {
        p_paintKeyEvent(c.key);
        EXPECT_EQ(PaintFrameNumeric.value, c.frame) << "key " << c.key;
    }
}

} // namespace
