// The VTR timecodes: the range of a recording re-derived from what was entered, the arithmetic
// in the VTR frame-code mode, a whole drop-frame day of labels, and the deck's registers drawn
// as they change.
#include "video/vtr.h"
#include "video/vtrtimecode.h"

#include "base/videostandard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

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
    EXPECT_EQ(Text(VtrRecDur), "00:00:04:00") << "the duration shows the length";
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
        const int n = VtrTimeCodeAdd(&h, &m, &s, &f, c.a[0], c.a[1], c.a[2], c.a[3], c.b[0], c.b[1],
                                     c.b[2], c.b[3]);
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

// The deck's registers on the page: every one at once when asked; otherwise only those whose
// text changed, at most once a monitor refresh (a tape winding moves them far faster), the
// latest value drawn in the end; a text that stays (the field without a deck that marks it)
// is not drawn again.
TEST(VtrTimecodeShown, ChangesAreDrawnAtMostOnceARefreshAndTheLatestStays) {
    using Clock = std::chrono::steady_clock;
    static std::vector<std::pair<const void*, int>> drawn;
    drawn.clear();
    const auto kept = std::make_pair(VtrHooks.update, VtrDevice);
    const int keptStandard = VideoStandard;
    VtrHooks.update = [](const void* v) { drawn.emplace_back(v, *static_cast<const int*>(v)); };
    VideoStandard = VIDEO_STANDARD_PAL;
    VtrDevice = 0;
    VtrField = 0;
    Registers(1, 2, 3, 4);
    VtrDrawTimeCode(true);
    const std::vector<std::pair<const void*, int>> all = {
        {&VtrHours, 1}, {&VtrMinutes, 2}, {&VtrSeconds, 3}, {&VtrFrames, 4}};
    EXPECT_EQ(drawn, all);
    // For three refreshes: nothing changed, then only the field, which no deck marks.
    drawn.clear();
    for (auto until = Clock::now() + std::chrono::milliseconds(60); Clock::now() < until;)
        VtrUpdateTimeCode(1);
    VtrField = 1;
    for (auto until = Clock::now() + std::chrono::milliseconds(60); Clock::now() < until;)
        VtrUpdateTimeCode(1);
    EXPECT_TRUE(drawn.empty()) << drawn.size() << " draws of an unchanged text";
    // A frame on at every call for a tenth of a second: a draw a refresh (20 ms) at most.
    const Clock::time_point start = Clock::now();
    while (Clock::now() - start < std::chrono::milliseconds(100)) {
        VtrFrames = (VtrFrames + 1) % 25;
        VtrUpdateTimeCode(1);
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    EXPECT_LE(drawn.size(), size_t(ms / 20) + 1) << "in " << ms << " ms";
    for (const auto& [v, value] : drawn)
        EXPECT_EQ(v, &VtrFrames);
    // The last frame is drawn by a call after the refresh, and once only.
    const bool shown = [&] {
        for (auto until = Clock::now() + std::chrono::seconds(2); Clock::now() < until;) {
            VtrUpdateTimeCode(1);
            if (!drawn.empty() && drawn.back().first == &VtrFrames &&
                drawn.back().second == VtrFrames)
                return true;
        }
        return false;
    }();
    EXPECT_TRUE(shown) << "the last frame was never drawn";
    const size_t draws = drawn.size();
    for (auto until = Clock::now() + std::chrono::milliseconds(60); Clock::now() < until;)
        VtrUpdateTimeCode(1);
    EXPECT_EQ(drawn.size(), draws);
    // A deck that gives the field marks it on the frames: that change is drawn.
    VtrDevice = 1;
    drawn.clear();
    for (auto until = Clock::now() + std::chrono::seconds(2);
         drawn.empty() && Clock::now() < until;)
        VtrUpdateTimeCode(1);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].first, &VtrFrames);
    VtrHooks.update = kept.first;
    VtrDevice = kept.second;
    VideoStandard = keptStandard;
    VtrField = 0;
}

} // namespace
