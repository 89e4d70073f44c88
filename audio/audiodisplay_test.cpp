// The geometry of the meter bars and the waveform displays: where a level's green, yellow and
// red parts end, the frame cells of even and odd windows around the centre line, and the strip's
// points skipped before the buffer and ended at its last held sample.
#include "audio/audioconfig.h"
#include "audio/audiodisplay.h"
#include "audio/audiopage.h"
#include "audio/audioparams.h"
#include "video/videosettings.h"

#include <gtest/gtest.h>

#include <vector>

namespace audiodisplay_test {

TEST(AudioMeterTest, BarsTurnYellowAboveFiveEighthsAndRedAboveSevenEighths) {
    const float k = 350.0f / 8388607.0f; // a panel 350 pixels high
    struct Row {
        int level;
        bool yellow, red;
    } rows[] = {{0, false, false},        {5242874, false, false}, {5242875, true, false},
                {7340024, true, false},   {7340025, true, true},   {8388352, true, true},
                {8388607 + 5, true, true}};
    for (const Row& r : rows) {
        const AudioMeterBar bar = AudioMeterBarOf(r.level, 10.0f, k);
        EXPECT_EQ(bar.yellowShown, r.yellow) << r.level;
        EXPECT_EQ(bar.redShown, r.red) << r.level;
        EXPECT_LE(bar.red, 10.0f + 350.0f + 1.0f) << "never above the panel";
    }
    const AudioMeterBar empty = AudioMeterBarOf(0, 10.0f, k);
    EXPECT_EQ(empty.green, 10.0f) << "level 0 fills nothing";
    const AudioMeterBar full = AudioMeterBarOf(8388352, 10.0f, k);
    EXPECT_NEAR(full.green, 10.0f + 350.0f * 5 / 8 + 1, 0.01);
    EXPECT_NEAR(full.yellow, 10.0f + 350.0f * 7 / 8 + 1, 0.01);
    EXPECT_NEAR(full.red, 10.0f + 350.0f * 8388352 / 8388607 + 1, 0.01);
    const int levels[2] = {-4, 9000000};
    AudioRefreshMeters(levels);
    EXPECT_EQ(MeterNumeric1.value, 0);
    EXPECT_EQ(MeterNumeric2.value, 8388607);
}

class AudioWaveformTest : public ::testing::Test {
protected:
    void SetUp() override {
        AudioPageResetForTests();
        AudioDevice = AUDIO_DEVICE_ASO;
        VideoFrameRate = 25.0f;
        audioParams.channels = 2;
        audioParams.outputRate = 48000;
        AudioRate = 6;
        for (int i = 0; i < 3840 * 10; ++i)
            samples_.push_back(int16_t(i % 2 ? -16384 : 16384));
        AudioState.AudioBuffer = samples_.data();
        AudioState.AudioNumSamples = int64_t(samples_.size());
        AudioState.SamplesPerFrame = 3840;
    }
    void TearDown() override {
        AudioState = AudioBufferRecord{};
        AudioDevice = 0;
        AudioPageResetForTests();
        VideoFrameRate = 29.97f;
    }
    std::vector<int16_t> samples_;
};

TEST_F(AudioWaveformTest, AnEvenWindowStartsTheCurrentCellAtTheCentreAndAnOddOneHalfACellOn) {
    // A display 601 pixels wide from x 0: 300 points, centre line at 300.
    AudioPlayFrameNumeric.value = 5;
    AudioWindowNumeric.value = 30;
    AudioWaveform even = AudioWaveformOf(0, 0, 600, 0, 99);
    ASSERT_EQ(even.cells.size(), 30u);
    EXPECT_EQ(even.centre, 300);
    EXPECT_EQ(even.cells[15].frame, 5) << "the current frame's cell";
    EXPECT_EQ(even.cells[15].x0, 300);
    EXPECT_EQ(even.cells[0].frame, -10);
    AudioWindowNumeric.value = 5;
    AudioWaveform odd = AudioWaveformOf(0, 0, 600, 0, 99);
    ASSERT_EQ(odd.cells.size(), 5u);
    EXPECT_EQ(odd.cells[2].frame, 5);
    EXPECT_EQ(odd.cells[0].x0, 60) << "every cell half a cell (60 pixels) on";
    EXPECT_EQ(odd.cells[2].x0, 300 - 60 + 60);
}

TEST_F(AudioWaveformTest, PointsBeforeTheBufferAreSkippedAndTheStripEndsAtTheLastSample) {
    AudioWindowNumeric.value = 4;
    // Frame 1 at the centre: the left half of the display lies before the buffer.
    AudioPlayFrameNumeric.value = 1;
    AudioWaveform start = AudioWaveformOf(0, 0, 599, 0, 99);
    ASSERT_FALSE(start.points.empty());
    // The start is placed in single precision, as the points step: within two points of it.
    EXPECT_GE(start.points.front().first, 296);
    EXPECT_LE(start.points.front().first, 300);
    EXPECT_EQ(start.points.front().second, 50 + ((16384 * 100) >> 15));
    // Frame 10, the last held, at the centre: the strip stops half-way.
    AudioPlayFrameNumeric.value = 11;
    AudioWaveform end = AudioWaveformOf(1, 0, 599, 0, 99);
    ASSERT_FALSE(end.points.empty());
    EXPECT_EQ(end.points.front().first, 0);
    EXPECT_LE(end.points.back().first, 302);
    EXPECT_GE(end.points.back().first, 296);
    EXPECT_LT(end.points.size(), 152u) << "nothing past the last held sample";
    EXPECT_EQ(end.points.back().second, 50 + ((-16384 * 100) >> 15)) << "the right channel";
}

} // namespace audiodisplay_test
