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

} // namespace
