// The video standard and field dominance keywords: the words and numbers taken, the lines left
// to other modules, and the fatal errors of anything else.
#include "frame/videoconfig.h"

#include "base/error.h"
#include "base/testhome.h"
#include "base/videostandard.h"

#include <gtest/gtest.h>

namespace {

TEST(VideoStandardConfig, StandardsAndDominanceAreTakenAndAnythingElseIsFatal) {
    TestHome home;
    ErrorInit();
    struct {
        const char* line;
        int claimed, standard, dominance, error;
    } cases[] = {
        {"Standard PAL", 1, VIDEO_STANDARD_PAL, 0, -1},
        {"standard ntsc", 1, VIDEO_STANDARD_NTSC, 0, -1},
        {"Standard Pal", 1, VIDEO_STANDARD_PAL, 0, -1},
        {"FieldDominance 2", 1, VIDEO_STANDARD_NTSC, 1, -1},
        {"FieldDominance 1", 1, VIDEO_STANDARD_NTSC, 0, -1},
        {"StandardTime 3", 0, VIDEO_STANDARD_NTSC, 0, -1},
        {"Standard SECAM", 0, VIDEO_STANDARD_NTSC, 0, 297},
        {"FieldDominance 3", 0, VIDEO_STANDARD_NTSC, 0, 298},
    };
    for (const auto& c : cases) {
        VideoStandard = VIDEO_STANDARD_NTSC;
        VideoFieldDominance = 0;
        int claimed = 0;
        EXPECT_EQ(Raised([&] { claimed = VideoStandardConfig(c.line); }), c.error) << c.line;
        if (c.error >= 0) continue;
        EXPECT_EQ(claimed, c.claimed) << c.line;
        EXPECT_EQ(VideoStandard, c.standard) << c.line;
        EXPECT_EQ(VideoFieldDominance, c.dominance) << c.line;
    }
    VideoStandard = VIDEO_STANDARD_NTSC;
    VideoFieldDominance = 0;
}

// The monitor's mode: a rate word of the table, or a custom format with its refresh rate; without
// a HiRes line the standard's own. The retrace clock and the player count at the mode's rate.
TEST(VideoStandardConfig, HiResChoosesTheMonitorAndTheStandardGivesItsOwn) {
    TestHome home;
    ErrorInit();
    struct {
        const char* line; // null: no HiRes line
        int standard, mode;
        double hz;
    } cases[] = {
        {nullptr, VIDEO_STANDARD_PAL, 3, 50.0},
        {nullptr, VIDEO_STANDARD_NTSC, 1, 59.94},
        {"HiRes 50HZ", VIDEO_STANDARD_NTSC, 3, 50.0},
        {"HiRes \"60hz\"", VIDEO_STANDARD_PAL, 0, 60.0},
        {"HiRes \"30HZF\"", VIDEO_STANDARD_NTSC, 2, 29.97},
        {"HiRes \"72HZ\"", VIDEO_STANDARD_PAL, 6, 72.0},
        {"HiRes \"1280x1024_75\", 75", VIDEO_STANDARD_PAL, 9, 75.0},
        {"HiRes \"Custom\"", VIDEO_STANDARD_PAL, 9, 60.0}, // no rate given: 60
    };
    for (const auto& c : cases) {
        VideoStandard = c.standard;
        VideoHiresRate = -1;
        VideoHiresRateCustomHz = 60;
        if (c.line) {
            EXPECT_EQ(Raised([&] { EXPECT_EQ(VideoStandardConfig(c.line), 1) << c.line; }), -1)
                << c.line;
        }
        const char* what = c.line ? c.line : "no HiRes line";
        EXPECT_EQ(VideoMonitorMode(), c.mode) << what;
        EXPECT_NEAR(VideoMonitorRate(), c.hz, 0.005) << what;
    }
    VideoStandard = VIDEO_STANDARD_NTSC;
    VideoHiresRate = -1;
    VideoHiresRateCustomHz = 60;
}

} // namespace
