// The grid's lines, its three snapping rules with their reach, and the segments of the guides.
#include "paint/paintgrid.h"

#include "frames/framesinit.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Tests the grid through its public calls on a 720 x 486 frame, with no viewer open, so frame and
// screen positions coincide. The grid record and the frame size are global, so the fixture starts
// each test without a grid and afterwards frees the grid and restores the size. The tests go from
// the line positions through the record's lifetime and the snapping rules to the guide segments.
// The frame size has to be set before a resolution, because the lines are worked out at that
// moment.
class Grid : public ::testing::Test {
protected:
    void SetUp() override {
        savedW = FrameWidth, savedH = FrameHeight;
        FrameWidth = 720, FrameHeight = 486;
        PaintFreeGrid();
    }
    void TearDown() override {
        PaintFreeGrid();
        FrameWidth = savedW, FrameHeight = savedH;
    }
    int16_t savedW = 0, savedH = 0;
};

TEST_F(Grid, LinesSpanTheFrameAndTheShorterAxisRepeatsItsLast) {
    PaintSetGridXYRes(20, 10);
    const PaintGrid* g = PaintGetGrid();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->count, 22);
    EXPECT_EQ(g->points[0].x, 0);
    // 720 / 21 is about 34.29, cut to 34.
    EXPECT_EQ(g->points[1].x, 34);
    // The 21 added float steps end just short of 720, and cutting the fraction leaves 719.
    EXPECT_EQ(g->points[21].x, 719) << "the outer right line";
    EXPECT_EQ(g->points[11].y, 486);
    for (int k = 12; k < 22; k++)
        EXPECT_EQ(g->points[k].y, g->points[11].y) << k;
}

TEST_F(Grid, ResolutionKeepsOnAndLockAndRefusesZero) {
    // Setting the lock first also shows that either setter can create the default grid.
    PaintSetGridLockType(PAINT_GRID_LOCK_NEAREST); // makes the default 20 x 10
    PaintSetGridOn(1);
    ASSERT_NE(PaintGetGrid(), nullptr);
    EXPECT_EQ(PaintGetGrid()->x_res, 20);
    PaintSetGridXYRes(8, 4);
    ASSERT_NE(PaintGetGrid(), nullptr);
    EXPECT_EQ(PaintGetGrid()->count, 10);
    EXPECT_EQ(PaintGetGrid()->on, 1);
    EXPECT_EQ(PaintGetGrid()->lock_type, PAINT_GRID_LOCK_NEAREST);
    for (auto res : {std::pair{0, 4}, std::pair{5, -1}}) {
        PaintSetGridXYRes(res.first, res.second);
        EXPECT_EQ(PaintGetGrid(), nullptr);
        EXPECT_EQ(PaintGetGridOn(), 0);
        int16_t x = 37, y = 45;
        PaintGetGridPoint(&x, &y, 1);
        EXPECT_EQ(x, 37);
        EXPECT_EQ(y, 45);
        // The refused resolution dropped the on flag with the grid, so both are set up again for
        // the next round.
        PaintSetGridXYRes(8, 4);
        PaintSetGridOn(1);
    }
}

TEST_F(Grid, SnapRules) {
    // Vertical lines at 0, 34, 68 ...; horizontal lines at 0, 44, 88 ...; no viewer, so image and
    // screen coincide, and an empty display gives the least reach, 10 screen pixels.
    struct Case {
        // Points are in units of 1 / scale pixel. At scale 4 the line at 34 is 136: a pen at 175
        // is 39 away and snaps, while one at 176 is 40 away and stays.
        const char* name;
        int lock, on, scale;
        int x, y, wantX, wantY;
    };
    const Case cases[] = {
        {"nearest: halfway goes to the lower line", 1, 1, 1, 17, 22, 0, 0},
        {"nearest: always moves", 1, 1, 1, 60, 200, 68, 220},
        {"axis: x within reach, y not", 2, 1, 1, 36, 22, 34, 22},
        {"axis: both", 2, 1, 1, 70, 130, 68, 132},
        {"intersection: near a line only stays", 3, 1, 1, 35, 22, 35, 22},
        {"intersection: near both", 3, 1, 1, 36, 46, 34, 44},
        {"reach is 40 quarter pixels", 2, 1, 4, 34 * 4 + 39, 22 * 4, 34 * 4, 22 * 4},
        {"40 quarter pixels is out of reach", 2, 1, 4, 34 * 4 + 40, 22 * 4, 34 * 4 + 40, 22 * 4},
        {"lock 0 leaves the point", 0, 1, 1, 36, 46, 36, 46},
        {"grid off leaves the point", 3, 0, 1, 36, 46, 36, 46},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The resolution is the same for each case, so the record is reused with its old lock and
        // on flag; both must be set anew.
        PaintSetGridXYRes(20, 10);
        PaintSetGridLockType(c.lock);
        PaintSetGridOn(c.on);
        int16_t x = int16_t(c.x), y = int16_t(c.y);
        PaintGetGridPoint(&x, &y, c.scale);
        EXPECT_EQ(x, c.wantX);
        EXPECT_EQ(y, c.wantY);
    }
}

TEST_F(Grid, ReachIsFifteenPercentOfTheSpacingOnTheDisplay) {
    PaintSetGridXYRes(20, 10);
    PaintSetGridLockType(PAINT_GRID_LOCK_AXIS);
    PaintSetGridOn(1);
    // The width is 2100, and 2100 / 21 = 100. Only the reach comes from this rectangle; the line
    // itself stays at 34, so 48 snaps and 49 doesn't.
    const Rect display = {0, 0, 2099, 1099}; // spacing 100 on screen: reach 15
    for (auto [x, want] : {std::pair{34 + 14, 34}, std::pair{34 + 15, 34 + 15}}) {
        int16_t sx = int16_t(x), sy = 500;
        PaintSnapToGrid(&sx, &sy, 1, display);
        EXPECT_EQ(sx, want) << x;
    }
}

TEST_F(Grid, GuideSegmentsInOrderWithTheirBounds) {
    std::vector<PaintSegment> s(16);
    const Rect display = {0, 0, 719, 485};
    EXPECT_EQ(PaintGuideSegments(0, display, 1.0f, s.data(), 16), 0);
    // A type without a meaning draws nothing, just like type 0.
    EXPECT_EQ(PaintGuideSegments(9, display, 1.0f, s.data(), 16), 0);
    // Type 3: the 10 % frame's four sides, then the 5 % frame's.
    ASSERT_EQ(PaintGuideSegments(3, display, 1.0f, s.data(), 16), 8);
    EXPECT_FLOAT_EQ(s[0].y1, 48.6f);
    EXPECT_FLOAT_EQ(s[0].x1, 72.0f);
    EXPECT_FLOAT_EQ(s[0].x2, 648.0f);
    EXPECT_FLOAT_EQ(s[4].y1, 24.3f);
    // A safe-frame side on the display's right or top edge is left out; the cross keeps both.
    const Rect tight = {0, 0, 648, 486};
    // The frame's right side falls at 0.9 x 720 = 648, exactly on the display's edge, which leaves
    // three of the four sides.
    const int n = PaintGuideSegments(1, tight, 1.0f, s.data(), 16);
    EXPECT_EQ(n, 3);
    for (int i = 0; i < n; i++)
        EXPECT_FALSE(s[i].x1 == 648.0f && s[i].x2 == 648.0f) << i;
    // The frame's centre (360, 243) is the corner of this display, so both lines of the cross
    // remain and their right and lower arms shrink to nothing.
    const Rect onCentre = {0, 0, 360, 243};
    ASSERT_EQ(PaintGuideSegments(4, onCentre, 2.0f, s.data(), 16), 2);
    EXPECT_FLOAT_EQ(s[0].x1, 320.0f) << "arm 20 x zoom 2";
    EXPECT_FLOAT_EQ(s[0].x2, 360.0f) << "clamped to the display";
    // The long arm reaches far past both sides, so the ends seen here are the clamped ones.
    ASSERT_EQ(PaintGuideSegments(6, display, 1.0f, s.data(), 16), 2);
    EXPECT_FLOAT_EQ(s[0].x1, 0.0f);
    EXPECT_FLOAT_EQ(s[0].x2, 719.0f) << "the long cross spans the display";
}

} // namespace
