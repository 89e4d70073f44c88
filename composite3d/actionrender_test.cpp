// The 3D page's sampling: the anti-aliasing jitters by level and softness, the sub-frame times
// of motion blur, the time line's marker, the held keys' channel modes, both editors' modes of
// each channel mode and the steps of a pen drag of a value.
#include "composite3d/action.h"
#include "composite3d/actionpage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ActionSampling, JittersFollowTheLevelAndTheSoftness) {
    const struct {
        int level;
        float softness;
        std::vector<std::pair<float, float>> offsets;
    } cases[] = {
        {0, 1.0f, {{0, 0}}},
        {2, 1.0f, {{-0.15f, -0.25f}, {0.4f, -0.3f}, {-0.4f, 0.3f}, {0.25f, 0.15f}}},
        {2, 2.0f, {{-0.3f, -0.5f}, {0.8f, -0.6f}, {-0.8f, 0.6f}, {0.5f, 0.3f}}},
        {7, 1.0f, {{0, 0}}}, // outside 0 to 6: one sample, no offset
        {-1, 1.0f, {{0, 0}}},
    };
    for (const auto& c : cases) {
        ActionSettings.AntiAliasingLevel = c.level;
        ActionSoftnessLevel.value = c.softness;
        ASSERT_EQ(ActionSampleCount(), int(c.offsets.size())) << "level " << c.level;
        for (size_t i = 0; i < c.offsets.size(); ++i) {
            float dx = 9, dy = 9;
            ASSERT_TRUE(ActionSampleOffset(int(i), &dx, &dy));
            EXPECT_NEAR(dx, c.offsets[i].first, 1e-6) << "level " << c.level << " sample " << i;
            EXPECT_NEAR(dy, c.offsets[i].second, 1e-6) << "level " << c.level << " sample " << i;
        }
        // Beyond the count: no offset, the outputs untouched.
        float dx = 9, dy = 9;
        EXPECT_FALSE(ActionSampleOffset(int(c.offsets.size()), &dx, &dy));
        EXPECT_EQ(dx, 9);
    }
    const int counts[ACTION_AA_LEVELS] = {1, 2, 4, 6, 8, 12, 16};
    for (int level = 0; level < ACTION_AA_LEVELS; ++level)
        EXPECT_EQ(ActionSampleCountOf(level), counts[level]);
    ActionSettings.AntiAliasingLevel = 0;
    ActionSoftnessLevel.value = 1.0f;
}

TEST(ActionSampling, MotionSamplesEndAtTheFrameAndNeverPrecedeTheFirst) {
    const struct {
        float t0;
        int blur;
        float shutter;
        int samples;
        std::vector<float> times;
    } cases[] = {
        {1, 1, 1.0f, 5, {1, 1, 1, 1, 1}},
        {10, 1, 0.5f, 5, {9.6f, 9.7f, 9.8f, 9.9f, 10.0f}},
        {10.5f, 1, 0.5f, 5, {10.1f, 10.2f, 10.3f, 10.4f, 10.5f}}, // the second field
        {4, 0, 1.0f, 5, {4}},                                     // no motion blur
    };
    for (const auto& c : cases) {
        float times[50];
        const int m = ActionMotionTimes(c.t0, c.blur, c.shutter, c.samples, times, 50);
        ASSERT_EQ(m, int(c.times.size()));
        for (int j = 0; j < m; ++j)
            EXPECT_NEAR(times[j], c.times[size_t(j)], 1e-5) << "frame " << c.t0 << " sample " << j;
    }
    // 16 anti-aliasing samples of 50 motion samples: 800 passes.
    float times[50];
    EXPECT_EQ(ActionSampleCountOf(6) * ActionMotionTimes(3, 1, 1, 50, times, 50), 800);
}

TEST(ActionTransport, TheTimeLineMarkerAndFrame) {
    EXPECT_EQ(ActionTimeLineMarker(1, 1, 100, 400), 100); // one frame: no division by zero
    EXPECT_EQ(ActionTimeLineMarker(1, 0, 100, 400), 100);
    EXPECT_EQ(ActionTimeLineMarker(1, 11, 100, 403), 100);
    EXPECT_EQ(ActionTimeLineMarker(11, 11, 100, 403), 500);
    EXPECT_EQ(ActionTimeLineMarker(6, 11, 100, 403), 300);
    EXPECT_EQ(ActionTimeLineFrame(50, 100, 400, 11), 1);
    EXPECT_EQ(ActionTimeLineFrame(600, 100, 400, 11), 11);
    EXPECT_EQ(ActionTimeLineFrame(300, 100, 400, 11), 6);
}

TEST(ActionEditing, HeldKeysSelectChannelModes) {
    auto letter = [](char c) {
        static const char order[] = "ABCDEHLMOPRSTUVXYZ";
        for (int k = 0; order[k]; ++k)
            if (order[k] == c) return 1u << (3 + k);
        return 0u;
    };
    constexpr uint32_t CONTROL = 1, ALT = 4;
    const struct {
        uint32_t keys;
        int mode, cursor;
    } cases[] = {
        {letter('P'), 3, -1},
        {letter('P') | ALT, 13, 14},
        {letter('P') | CONTROL, -1, -1},
        {letter('Z'), 14, 15},
        {letter('A'), 5, -1},
        {letter('T'), 1, -1},
        {letter('M') | letter('A'), -1, -1},
        {0, -1, -1},
    };
    for (const auto& c : cases) {
        int cursor = 99;
        EXPECT_EQ(ActionChannelModeForKeys(c.keys, &cursor), c.mode) << std::hex << c.keys;
        EXPECT_EQ(cursor, c.cursor) << std::hex << c.keys;
    }
}

TEST(ActionEditing, EveryChannelModeSetsBothEditors) {
    const int scene[16] = {1, 4, 5, 6, 8, 2, 3, 0, 12, 13, 1, 1, 11, 9, 10, 10};
    const int channel[16] = {0, 6, 0, 0, 0, 1, 2, 3, 4, 5, 7, 8, 0, 9, 10, 11};
    for (int m = 0; m < 16; ++m) {
        EXPECT_EQ(ActionSceneEditorModeFor(m), scene[m]) << m;
        EXPECT_EQ(ActionChannelEditorModeFor(m), channel[m]) << m;
    }
    EXPECT_EQ(ActionSceneEditorModeFor(16), -1);
}

TEST(ActionEditing, AFullPressureDragMovesAboutOneUnitForTwoPixels) {
    int smoothed = 50;
    EXPECT_EQ(ActionDragStep(&smoothed, 50, 2), 1);
    EXPECT_EQ(ActionDragStep(&smoothed, 50, 10), 5);
    EXPECT_EQ(ActionDragStep(&smoothed, 50, -4), -2);
    // A slow drag: steps of one pixel truncate to nothing, so the caller keeps its x and the
    // distance adds up until a whole step is reached.
    EXPECT_EQ(ActionDragStep(&smoothed, 50, 1), 0);
    EXPECT_EQ(ActionDragStep(&smoothed, 50, 2), 1);
    // Light pressure: nothing.
    smoothed = 20;
    EXPECT_EQ(ActionDragStep(&smoothed, 20, 40), 0);
}

} // namespace
