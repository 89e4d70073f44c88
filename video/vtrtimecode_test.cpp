// The VTR timecodes: the range of a recording re-derived from what was entered, the arithmetic
// in the VTR frame-code mode, and a whole drop-frame day of labels.
#include "video/vtr.h"
#include "video/vtrtimecode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string Text(VtrTimecodeGroup& g) {
    char b[48];
    std::snprintf(b, sizeof b, "%02d:%02d:%02d:%02d", g.hours().value, g.minutes().value,
                  g.seconds().value, g.frames().value);
    return b;
}

void Set(VtrTimecodeGroup& g, int h, int m, int s, int f) {
    g.hours().value = h;
    g.minutes().value = m;
    g.seconds().value = s;
    g.frames().value = f;
}

void Registers(int h, int m, int s, int f) {
    VtrHours = h;
    VtrMinutes = m;
    VtrSeconds = s;
    VtrFrames = f;
}

class VtrTimecodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        VtrFCM = FCM_25;
        VtrTimeCodeSetStandard(true);
        for (VtrTimecodeGroup* g : {&VtrRecIn, &VtrRecOut, &VtrRecDur})
            Set(*g, 0, 0, 0, 0);
        VtrRecStopOn = 0;
        VtrRecStopAfterNumeric.value = 0;
    }
    void TearDown() override {
        VtrRecStopOn = 0;
        VtrFCM = FCM_25;
    }
};

TEST_F(VtrTimecodeTest, StopMode3KeepsTheLengthWhicheverPointIsEntered) {
    VtrRecStopOn = 3;
    VtrRecStopAfterNumeric.value = 100;
    Registers(0, 0, 10, 0);
    VtrRecInEntry();
    EXPECT_EQ(Text(VtrRecOut), "00:00:14:00");
    Registers(0, 1, 0, 0);
    VtrRecOutEntry();
    EXPECT_EQ(Text(VtrRecIn), "00:00:56:00");
    EXPECT_EQ(VtrRecStopAfterNumeric.value, 100);
}

TEST_F(VtrTimecodeTest, OtherStopModesDeriveTheLengthFromThePoints) {
    // An out point typed before the in point takes the in point's value.
    Set(VtrRecIn, 0, 0, 20, 0);
    Set(VtrRecOut, 0, 0, 10, 0);
    VtrRecAmendDurNC(3);
    EXPECT_EQ(Text(VtrRecOut), "00:00:20:00");
    EXPECT_EQ(VtrRecStopAfterNumeric.value, 0);
    EXPECT_EQ(Text(VtrRecDur), "00:00:00:00");
    // A step of the out point lengthens the recording by a frame.
    Set(VtrRecOut, 0, 0, 21, 24);
    VtrRecAmendDurNC(3);
    EXPECT_EQ(VtrRecStopAfterNumeric.value, 49);
    VtrRecOutInc();
    EXPECT_EQ(Text(VtrRecOut), "00:00:22:00");
    EXPECT_EQ(VtrRecStopAfterNumeric.value, 50);
    EXPECT_EQ(Text(VtrRecDur), "00:00:02:00");
    // A duration typed sets the out point.
    Set(VtrRecDur, 0, 0, 4, 0);
    VtrRecDurNC(3);
    EXPECT_EQ(Text(VtrRecOut), "00:00:24:00");
    EXPECT_EQ(VtrRecStopAfterNumeric.value, 100);
}

TEST_F(VtrTimecodeTest, AdditionAndDurationsCountInTheVtrMode) {
    struct {
        int mode;
        int a[4], b[4];
        const char* sum;
        int count, duration;
    } const cases[] = {
        {FCM_30_DROP, {0, 0, 59, 29}, {0, 0, 0, 1}, "00:01:00:02", 1800, 1},
        // Past midnight the label wraps; the duration between the labels does not.
        {FCM_25, {23, 59, 59, 24}, {0, 0, 0, 1}, "00:00:00:00", 2160000, -2159999},
        {FCM_25, {0, 0, 10, 0}, {0, 0, 0, -1}, "00:00:09:24", 249, -1},
        {FCM_30, {1, 0, 0, 0}, {0, -1, 0, 0}, "00:59:00:00", 106200, -1800},
    };
    for (const auto& c : cases) {
        VtrFCM = c.mode;
        int h, m, s, f;
        const int n =
            VtrTimeCodeAdd(&h, &m, &s, &f, c.a[0], c.a[1], c.a[2], c.a[3], c.b[0], c.b[1], c.b[2], c.b[3]);
        char text[48];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d:%02d", h, m, s, f);
        EXPECT_STREQ(text, c.sum);
        EXPECT_EQ(n, c.count) << c.sum;
        EXPECT_EQ(VtrTimeCodeDuration(c.a[0], c.a[1], c.a[2], c.a[3], h, m, s, f), c.duration)
            << c.sum;
    }
    VtrFCM = FCM_25;
    EXPECT_EQ(VtrTimeCodeDuration(0, 0, 10, 0, 0, 0, 9, 0), -25);
}

TEST(VtrDropFrameDay, EveryCountTurnsIntoItsLabelAndBack) {
    // A counter that labels frames one by one, skipping ;00 and ;01 of every minute not
    // divisible by ten.
    int h = 0, m = 0, s = 0, f = 0;
    const int day = TCFramesPerDay(FCM_30_DROP);
    ASSERT_EQ(day, 24 * 107892);
    char text[TC_STRING_SIZE], label[48];
    for (int n = 0; n < day; ++n) {
        std::snprintf(label, sizeof label, "%02d;%02d;%02d;%02d", h, m, s, f);
        TCframesString(n, FCM_30_DROP, text);
        ASSERT_STREQ(text, label) << n;
        ASSERT_EQ(TCstringFrames(text, FCM_30_DROP), n) << text;
        if (++f == 30) {
            f = 0;
            if (++s == 60) {
                s = 0;
                if (++m == 60) {
                    m = 0;
                    ++h;
                }
                if (m % 10 != 0) f = 2;
            }
        }
    }
}

} // namespace
