// The grain pages' crop boxes, measurement areas and channel switches, without a display.
#include "grain/grainview.h"

#include <gtest/gtest.h>

namespace {

// All cases use a frame of 200 by 120. In the top-left one, -3 to 4.5 is clamped to 0 to 4, grows
// by 27 to -13 to 18, and is shifted to 0 to 31.
TEST(GrainCropFromDrag, SmallBoxesGrowAboutTheirCentreAndMoveBackIntoTheFrame) {
    struct Case {
        const char* what;
        float fx1, fy1, fx2, fy2;
        int least;
        int box[4];
    } cases[] = {
        // corners at pixel edges: x1 = trunc(x + 0.5), x2 = trunc(x - 0.5)
        {"large enough stays", 9.5f, 19.5f, 60.5f, 70.5f, 32, {10, 20, 60, 70}},
        {"10 x 11 grows to 32, the odd pixel after", 39.5f, 39.5f, 49.5f, 50.5f, 32,
         {29, 30, 60, 61}},
        {"at the right edge grows and shifts left", 189.5f, 50.5f, 199.5f, 60.5f, 32,
         {168, 40, 199, 71}},
        {"at the top-left corner shifts right and up", -3.0f, -3.0f, 4.5f, 4.5f, 32,
         {0, 0, 31, 31}},
        {"across the frame edge is clamped first", 150.5f, 80.5f, 260.0f, 130.0f, 32,
         {151, 81, 199, 119}},
        {"the synthesis page's least is 15", 39.5f, 39.5f, 49.5f, 49.5f, 15, {38, 38, 52, 52}},
        {"a zero-size drag becomes the least box", 20.0f, 20.0f, 20.0f, 20.0f, 15,
         {13, 13, 27, 27}},
    };
    for (const Case& c : cases) {
        // No expected corner is -1, so a corner left unwritten would fail the comparison.
        int box[4] = {-1, -1, -1, -1};
        // A refused drag ends the test here, as there would be no box to compare.
        ASSERT_EQ(GrainCropFromDrag(c.fx1, c.fy1, c.fx2, c.fy2, 200, 120, c.least, box), 1)
            << c.what;
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(box[i], c.box[i]) << c.what << " corner " << i;
    }
}

TEST(GrainCropFromDrag, DragsOutsideTheFrameLeaveTheBoxAndTinyFramesGiveTheWholeFrame) {
    int box[4] = {1, 2, 3, 4};
    // The drag starts at 205, past the last column, 199.
    EXPECT_EQ(GrainCropFromDrag(205, 10, 230, 40, 200, 120, 32, box), 0); // right of it
    EXPECT_EQ(GrainCropFromDrag(10, -40, 40, -5, 200, 120, 32, box), 0);  // below it
    EXPECT_EQ(box[0], 1);
    EXPECT_EQ(box[3], 4);
    // Both axes grow beyond the frame: across, 3 to 6 becomes -11 to 20, and moving it back leaves
    // the full 0 to 19.
    ASSERT_EQ(GrainCropFromDrag(2.5f, 2.5f, 6.5f, 6.5f, 20, 24, 32, box), 1);
    EXPECT_EQ(box[0], 0);
    EXPECT_EQ(box[1], 0);
    EXPECT_EQ(box[2], 19);
    EXPECT_EQ(box[3], 23);
}

TEST(GrainAreaFromDrag, RoundsInwardsAndRefusesAreasUnderTwoPixels) {
    int a[4] = {};
    ASSERT_EQ(GrainAreaFromDrag(9.5f, 9.5f, 20.5f, 30.5f, 100, 80, a), 1);
    EXPECT_EQ(a[0], 10);
    EXPECT_EQ(a[1], 10);
    EXPECT_EQ(a[2], 20);
    EXPECT_EQ(a[3], 30);
    // 9.5 rounds up to 10 and 10.5 down to 10, so a single column is left.
    EXPECT_EQ(GrainAreaFromDrag(9.5f, 9.5f, 10.5f, 30.5f, 100, 80, a), 0) << "one column";
    EXPECT_EQ(GrainAreaFromDrag(9.5f, 9.5f, 30.5f, 10.9f, 100, 80, a), 0) << "one row";
    // The last column is 99, so a drag starting at 100 lies outside.
    EXPECT_EQ(GrainAreaFromDrag(100.0f, 9.5f, 130.5f, 30.5f, 100, 80, a), 0) << "outside";
}

// Each case gives the switches before the press, the state the press left, and then the channels
// and current channel expected. The cases cover exclusive turned on, exclusive turned off, and a
// channel pressed in either mode.
TEST(GrainChannelsPressed, ExclusiveKeepsOneChannelAndOffBringsTheDefaultsBack) {
    const int all[3] = {1, 1, 1};
    struct Case {
        const char* what;
        int was, wasShow[3];
        int exclusive, show[3];
        int wantShow[3], current;
    } cases[] = {
        {"exclusive on with two shown keeps red", 0, {1, 0, 1}, 1, {1, 0, 1}, {1, 0, 0}, 0},
        {"exclusive on with red hidden keeps green", 0, {0, 1, 1}, 1, {0, 1, 1}, {0, 1, 0}, 1},
        {"exclusive on with none shown shows red", 0, {0, 0, 0}, 1, {0, 0, 0}, {1, 0, 0}, 0},
        {"exclusive on with one shown changes nothing", 0, {0, 0, 1}, 1, {0, 0, 1}, {0, 0, 1}, -1},
        {"blue pressed while red alone shows blue alone", 1, {1, 0, 0}, 1, {1, 0, 1}, {0, 0, 1},
         2},
        {"the shown channel pressed stays shown", 1, {0, 1, 0}, 1, {0, 0, 0}, {0, 1, 0}, 1},
        {"exclusive off shows all three", 1, {0, 1, 0}, 0, {0, 1, 0}, {1, 1, 1}, 0},
        {"a channel turned on becomes current", 0, {1, 0, 1}, 0, {1, 1, 1}, {1, 1, 1}, 1},
        {"a channel turned off changes nothing else", 0, {1, 1, 1}, 0, {1, 0, 1}, {1, 0, 1}, -1},
    };
    // The cases are taken by plain reference because the call changes exclusive and show in place.
    for (Case& c : cases) {
        EXPECT_EQ(GrainChannelsPressed(c.was, c.wasShow, &c.exclusive, c.show, all), c.current)
            << c.what;
        // The channels are checked even where -1 is returned, since a press that makes no channel
        // current must still leave the right ones shown.
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(c.show[i], c.wantShow[i]) << c.what << " channel " << i;
    }
}

} // namespace
