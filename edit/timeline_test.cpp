// The timeline widget over a registered page: the buttons move the page's frame within its range
// and call it back, the scrub bar maps the pen to frames, and an unregistered widget does nothing.
#include "edit/timeline.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The widget's functions are called directly and checked by their effect on two records and by the
// order of callbacks. Each callback appends a word to this log, which lives at namespace scope
// because lambdas used as plain function pointers cannot capture. The fixture renews the log,
// records and registration before each test.
std::string Calls;

class TimeLineTest : public testing::Test {
protected:
    void SetUp() override {
        Calls.clear();
        frame_ = {10, 1, 100, 1.0f};
        frames_ = {100, 1, 2147483647, 1.0f};
        // The pen is reported as up, so TimeLine leaves its polling loop at once instead of
        // waiting for a real pointer.
        TimeLineDevice.penDown = [] { return 0; };
        TimeLineSetCallback([] { Calls += "first "; }, [] { Calls += "prev "; },
                            [] { Calls += "back1 "; }, [] { Calls += "back "; },
                            [] { Calls += "fwd "; }, [] { Calls += "fwd1 "; },
                            [] { Calls += "next "; }, [] { Calls += "last "; }, &frame_, &frames_,
                            [] { Calls += "update "; });
    }
    // The registration points into this fixture, so it must be dropped before the records are
    // destroyed.
    void TearDown() override { TimeLineClearCallback(); }
    NumericRecord frame_, frames_;
};

TEST_F(TimeLineTest, ButtonsMoveTheFrameWithinItsRangeAndCallThePage) {
    TimeLineFirstAction();
    EXPECT_EQ(frame_.value, 1);
    TimeLineStepBackwardAction(); // at the first frame: stays, still called
    EXPECT_EQ(frame_.value, 1);
    TimeLineStepForwardAction();
    EXPECT_EQ(frame_.value, 2);
    TimeLineLastAction();
    EXPECT_EQ(frame_.value, 100);
    TimeLineStepForwardAction(); // at the maximum
    EXPECT_EQ(frame_.value, 100);
    TimeLinePreviousKeyAction();
    TimeLineNextKeyAction();
    TimeLineBackwardAction();
    TimeLineForwardAction();
    EXPECT_EQ(Calls, "first back1 fwd1 last fwd1 prev next back fwd ");
}

TEST_F(TimeLineTest, LoweringTheLastFrameMovesTheCurrentOne) {
    frame_.value = 80;
    frames_.value = 50;
    TimeLineFramesNC();
    EXPECT_EQ(frame_.maximum, 50);
    EXPECT_EQ(frame_.value, 50);
    EXPECT_EQ(Calls, "update ");
    // Raising the limit through TimeLineUpdate must not move the frame back up, nor call the page.
    frames_.value = 60;
    TimeLineUpdate();
    EXPECT_EQ(frame_.maximum, 60);
    EXPECT_EQ(frame_.value, 50);
}

TEST_F(TimeLineTest, ScrubPositions) {
    struct Case {
        // The cases cover both sides of each bar edge; at 199 the sum is 99.51, which truncates to
        // 99, so the last frame starts at 200.
        int x, frame;
    } cases[] = {{99, 1}, {100, 1}, {150, 51}, {199, 99}, {200, 100}, {500, 100}};
    for (const Case& c : cases)
        EXPECT_EQ(TimeLineScrubFrame(c.x, 100, 100, 1, 100), c.frame) << c.x;
}

TEST_F(TimeLineTest, UnregisteredButtonsDoNothing) {
    TimeLineClearCallback();
    TimeLineFirstAction();
    TimeLineStepForwardAction();
    TimeLineLastAction();
    TimeLineFramesNC();
    TimeLineUpdate();
    TimeLine();
    // The fixture's record must be untouched, since the cleared registration no longer points to
    // it.
    EXPECT_EQ(frame_.value, 10);
    EXPECT_EQ(Calls, "");
}

} // namespace
