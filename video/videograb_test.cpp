// The grab of the live picture at the retrace a frame is due, on board 0 whose refresh waits for
// the next retrace itself: which refresh it takes and where the count stands after it.
#include "video/videosettings.h"

#include <gtest/gtest.h>

namespace {

unsigned Count = 0;
int Waited = 0, Shown = 0;

class VideoGrabTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = VideoDisplay;
        device = VideoDevice;
        VideoDevice = VIDEO_BOARD_0;
        VideoDisplay = {};
        VideoDisplay.frameCount = [] { return Count; };
        VideoDisplay.waitFrame = [] { return ++Count; };
        VideoDisplay.liveRefresh = [] { ++Count, ++Waited; };
        VideoDisplay.liveShow = [] { ++Shown; };
    }
    void TearDown() override {
        VideoDisplay = saved;
        VideoDevice = device;
    }
    VideoDisplayHooks saved{};
    int device = 0;
};

// Early, the grab waits until the retrace due and shows the frame it brought; a little late
// (the retrace due has passed, the next has not come) the frame is the live one still and is
// shown at once: a wait would show the next frame in its place. Later still nothing is waited
// for either (the capture then finds the frame late by the count).
TEST_F(VideoGrabTest, AFrameIsShownAtItsRetraceOrAtOnceWhenItHasPassed) {
    struct Case {
        unsigned count, due;
        int waited, shown;
        unsigned after;
    } cases[] = {
        {10, 15, 1, 0, 15}, // waits four retraces, the refresh the fifth
        {14, 15, 1, 0, 15}, // the refresh waits the one retrace
        {15, 15, 0, 1, 15}, // due now: shown at once, still at 15
        {17, 15, 0, 1, 17},
    };
    for (const Case& c : cases) {
        Count = c.count;
        Waited = Shown = 0;
        VideoGrabFrameAt(c.due);
        EXPECT_EQ(Waited, c.waited) << c.count << " due " << c.due;
        EXPECT_EQ(Shown, c.shown) << c.count << " due " << c.due;
        EXPECT_EQ(Count, c.after) << c.count << " due " << c.due;
    }
}

} // namespace
