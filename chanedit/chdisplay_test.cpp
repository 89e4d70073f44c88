// The texts of the channel views: track labels and hierarchy values.
#include "chanedit/chdisplay.h"
#include "channel/channel.h"

#include <gtest/gtest.h>

namespace {

// ChKey takes no value, so the channel's current value has to be set before the call that keys it.
void Key(Channel* c, float frame, float value) {
    ChSetValue(c, value);
    ChKey(c, frame, 1);
}

TEST(ChannelViews, TrackLabels) {
    Channel* gain = ChAllocate("gain");
    Key(gain, 3, 1);
    ChUpdateMinMax(gain);
    EXPECT_EQ(ChTrackLabel(gain), "gain [3]");
    // This key lies before the first one, so the label's range has to follow the frames, not the
    // order of keying.
    Key(gain, 1, 1);
    Key(gain, 12.5f, 2);
    ChUpdateMinMax(gain);
    EXPECT_EQ(ChTrackLabel(gain), "gain [1,12.50]");
    Channel* group = ChAllocate("group");
    Channel* leaf = ChAllocate("leaf");
    ChSetFather(leaf, group);
    ChUpdateMinMax(group);
    EXPECT_EQ(ChTrackLabel(group), "group [0]");
    ChDispose(&group);
    ChDispose(&gain);
}

TEST(ChannelViews, HierarchyValues) {
    // 1/3 pins the rounding to three digits, 1e6 the switch to an exponent.
    struct Case {
        float value;
        const char* text;
    } cases[] = {{2.5f, "2.5"}, {1.0f / 3, "0.333"}, {1e6f, "1e+06"}, {0, "0"}, {-0.1f, "-0.1"}};
    for (const auto& c : cases)
        EXPECT_EQ(ChHierarchyValueText(c.value), c.text) << c.value;
}

} // namespace
