// Recording into the local buffer from a file PCM whose capture side reads a prepared file:
// the capture task fills the buffer's whole frames (and drops what was queued before it),
// stops after the chunk in hand when the VTR side asks, and its recording becomes the clip's
// track; the page's recording reads the record duration, lights the peak toggle once and
// clears it at the end.
#include "audio/audioarchive.h"
#include "audio/audiocapture.h"
#include "audio/audioconfig.h"
#include "audio/audiopage.h"
#include "audio/audioparams.h"
#include "audio/audiosamples.h"
#include "audio/audiotest.h"
#include "base/error.h"
#include "base/testhome.h"
#include "clip/cliphooks.h"
#include "clip/softclip.h"
#include "reels/reels.h"
#include "reels/reelstest.h"
#include "testsupport/testsupport.h"
#include "video/videosettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace audiocapture_test {

constexpr int kFrameSamples = 3840;
int Passes = 0, StopAfter = -1;
AudioCaptureControlRecord* Control = nullptr;
int PeekRedraws = 0;

int16_t Source(int64_t i) {
    return int16_t(i % 20000 - 10000);
}

class AudioCaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ErrorInit();
        std::vector<int16_t> in(size_t(kFrameSamples) * 600);
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = Source(int64_t(i));
        input_ = in;
        testsupport::WriteFile(
            dir_ / "in.raw", std::string(reinterpret_cast<const char*>(in.data()), in.size() * 2));
        audiotest::UseFilePcm(dir_.path(), dir_ / "out.raw", dir_ / "in.raw");
        Passes = 0;
        StopAfter = -1;
        PeekRedraws = 0;
        AudioRedraw = [](const void* r) { PeekRedraws += r == &AudioPeek; };
        AudioCaptureInputEnded = [] {
            ++Passes;
            if (StopAfter >= 0 && Passes >= StopAfter) Control->hold.store(1);
            return 0;
        };
    }
    void TearDown() override {
        AudioCaptureInputEnded = nullptr;
        AudioRedraw = nullptr;
        audiotest::RestoreDefaultPcm();
    }
    // The buffer holds a stretch of the source from wherever the capture began reading it.
    int64_t SourceOffsetOf(int64_t n) const {
        const int64_t offset = (int64_t(buffer_[0]) + 10000) % 20000;
        for (int64_t i = 0; i < n; ++i)
            if (buffer_[size_t(i)] != Source(offset + i)) return -1;
        return offset;
    }
    TestHome home_;
    testsupport::TempDir dir_;
    ReelsForTest reels_;
    audiotest::ClipSampleHooks hooks_;
    audiotest::MemoryDataFrames frames_;
    audiotest::LocalStereoBuffer local_{250}; // 1,920,000 bytes
    std::vector<int16_t>& buffer_ = local_.samples;
    std::vector<int16_t> input_;
};

TEST_F(AudioCaptureTest, AsManyFramesAsTheBufferHoldsAndThenTheClipsTrack) {
    AudioCaptureControlRecord control;
    Control = &control;
    control.frames.store(-1);
    control.chunkFrames.store(-2);
    InputAudioSproc(&control);
    EXPECT_EQ(AudioPlayFrameNumeric.value, 250);
    EXPECT_EQ(AudioState.AudioNumSamples, 960000);
    EXPECT_STREQ(AudioLabel, "VTR_Capture");
    EXPECT_EQ(AudioClipType, AUDIO_CLIP_RECORDED);
    EXPECT_GE(SourceOffsetOf(960000), 0) << "one unbroken stretch from the buffer's start";
    EXPECT_EQ(Passes, 250) << "a frame a read";

    ClipRecord* clip = ReelAllocateClip(0, 250, -1);
    AudioEndVtrCapture(clip, 0);
    EXPECT_EQ(AudioClipType, AUDIO_CLIP_NONE);
    EXPECT_STREQ(getSoftAudioLabel(clip->SoftClip), "VTR_Capture");
    const std::vector<int16_t> recorded(buffer_.begin(), buffer_.begin() + 960000);
    std::fill(buffer_.begin(), buffer_.end(), int16_t(0));
    ASSERT_EQ(AudioSetup(clip, 1), 1);
    EXPECT_EQ(buffer_, std::vector<int16_t>(recorded.begin(), recorded.end()));
}

// The VTR page's pick of the clip to print: its sound is set up to play beside the pictures when
// it has a track, and the print goes silent otherwise, whatever the previous pick left.
TEST_F(AudioCaptureTest, ThePrintsPickPlaysTheClipsTrackOnlyWhenItHasOne) {
    AudioCaptureControlRecord control;
    Control = &control;
    control.frames.store(20);
    control.chunkFrames.store(1);
    InputAudioSproc(&control);
    ClipRecord* withTrack = ReelAllocateClip(0, 20, -1);
    AudioEndVtrCapture(withTrack, 3);
    const std::vector<int16_t> recorded(buffer_.begin(), buffer_.begin() + 20 * kFrameSamples);
    ClipRecord* silent = ReelAllocateClip(0, 20, -1);

    struct Pick {
        ClipRecord* clip;
        int enable, slip;
    };
    for (const Pick& p :
         {Pick{withTrack, 1, 3}, Pick{silent, 0, 0}, Pick{withTrack, 1, 3}, Pick{nullptr, 0, 0}}) {
        std::fill(buffer_.begin(), buffer_.end(), int16_t(7));
        AudioEnable = 1 - p.enable;
        AudioVtrOutputSelect(p.clip);
        const char* which = p.clip == withTrack ? "with a track" : p.clip ? "silent" : "none";
        EXPECT_EQ(AudioEnable, p.enable) << which;
        if (!p.clip) continue;
        EXPECT_EQ(AudioSlipNumeric.value, p.slip) << which;
        const std::vector<int16_t> held(buffer_.begin(), buffer_.begin() + 20 * kFrameSamples);
        EXPECT_EQ(held, p.enable ? recorded : std::vector<int16_t>(held.size(), 0)) << which;
    }
}

TEST_F(AudioCaptureTest, HoldSetDuringCaptureEndsItAfterTheChunkInHand) {
    for (int chunkFrames : {1, 3}) {
        AudioCaptureControlRecord control;
        Control = &control;
        control.frames.store(100);
        control.chunkFrames.store(chunkFrames);
        Passes = 0;
        StopAfter = 7;
        InputAudioSproc(&control);
        EXPECT_EQ(AudioPlayFrameNumeric.value, 7 * chunkFrames) << chunkFrames;
        EXPECT_EQ(AudioState.AudioNumSamples, int64_t(7) * chunkFrames * kFrameSamples);
    }
}

TEST_F(AudioCaptureTest, WithoutACaptureRecordingThereIsNothingToStore) {
    ClipRecord* clip = ReelAllocateClip(0, 5, -1);
    AudioClipType = AUDIO_CLIP_NONE;
    AudioEndVtrCapture(clip, 0);
    EXPECT_EQ(getSoftAudioClip(clip->SoftClip), nullptr);
    // Another device: the task does nothing.
    AudioDevice = AUDIO_DEVICE_NONE;
    AudioCaptureControlRecord control;
    control.frames.store(10);
    InputAudioSproc(&control);
    EXPECT_EQ(AudioClipType, AUDIO_CLIP_NONE);
}

TEST_F(AudioCaptureTest, ThePagesRecordingTakesTheDurationAndLightsThePeakOnce) {
    // Two full-scale samples early in the input.
    std::vector<int16_t> in = input_;
    in[5000] = 32767;
    in[9001] = -32768;
    testsupport::WriteFile(dir_ / "in.raw",
                           std::string(reinterpret_cast<const char*>(in.data()), in.size() * 2));
    AudioRecordDuration.value = 10;
    AudioSource = 1;
    AudioRecord();
    EXPECT_EQ(AudioPlayFrameNumeric.value, 10);
    EXPECT_EQ(AudioState.AudioNumSamples, 10 * kFrameSamples);
    EXPECT_EQ(AudioRecordDuration.value, 10);
    EXPECT_STREQ(AudioLabel, "Line_Capture");
    EXPECT_EQ(AudioClipType, AUDIO_CLIP_RECORDED);
    EXPECT_EQ(AudioPeek, 0) << "cleared at the end";
    EXPECT_EQ(PeekRedraws, 3) << "lit once, cleared, and the toggle drawn at the end";
    EXPECT_EQ(AudioEnable, 1);
    EXPECT_EQ(AudioMonitorFlag, 0);
}

} // namespace audiocapture_test
