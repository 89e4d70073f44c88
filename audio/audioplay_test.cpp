// Playback of the local buffer into a private ALSA file device over the null device, which
// keeps every byte written: the play range with its slip, lead-in and tail, the play task
// forward, backward and resampled, single frames and steps, and the frame placement at 29.97.
#include "audio/audioconfig.h"
#include "audio/audiopage.h"
#include "audio/audioparams.h"
#include "audio/audioplay.h"
#include "audio/audioport.h"
#include "audio/audiotest.h"
#include "base/error.h"
#include "base/testhome.h"
#include "edit/play.h"
#include "tasks/mp.h"
#include "testsupport/testsupport.h"
#include "video/videosettings.h"
#include "video/vtr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct RangeRow {
    int first, end, slip;
    int64_t held;
    int64_t offset, start, leadIn, last, tail;
};

TEST(AudioPlayRangeTest, SlipLeadInAndTailAtTwentyFiveFrames) {
    // Stereo 48 kHz at 25 frames a second: 3840 samples a frame. A range runs from the start
    // of its first frame to the end of the frame it is given as its end.
    const RangeRow rows[] = {
        // Audio five frames late: 19,200 samples of silence, then sample 0.
        {1, 11, -5, 3840 * 100, 0, -19200, 19200, 11 * 3840 - 19200, 0},
        // Five frames early: play starts 19,200 samples into the buffer.
        {1, 11, 5, 3840 * 100, 19200, 0, 0, 11 * 3840, 0},
        // Past the held samples: the difference is tail silence.
        {1, 11, 5, 3840 * 12, 19200, 0, 0, 3840 * 7, 3840 * 4},
        {91, 101, 0, 3840 * 95, 0, 90 * 3840, 0, 95 * 3840, 6 * 3840},
        {11, 21, 0, 3840 * 100, 0, 10 * 3840, 0, 21 * 3840, 0},
    };
    for (const RangeRow& r : rows) {
        const AudioPlayRange got =
            AudioComputePlayRange(r.first, r.end, r.slip, 2, 48000, 25.0, r.held);
        const std::string at =
            "frames " + std::to_string(r.first) + " slip " + std::to_string(r.slip);
        EXPECT_EQ(got.sourceOffset, r.offset) << at;
        EXPECT_EQ(got.start, r.start) << at;
        EXPECT_EQ(got.leadIn, r.leadIn) << at;
        EXPECT_EQ(got.end, r.last) << at;
        EXPECT_EQ(got.tail, r.tail) << at;
    }
}

TEST(AudioPlayRangeTest, FramesAtTwentyNineNinetySevenStayWithThePicture) {
    // 1601.6 pairs a frame: frame 10,001 starts 10,000 x 1001 / 30000 seconds in, not
    // 10,000 x 1601 pairs (which runs 2.5 frames behind by then).
    EXPECT_EQ(AudioFrameSample(10001, 2, 48000, 29.97), 2 * 16016000);
    EXPECT_EQ(AudioFrameSample(10001, 2, 48000, 29.97f), 2 * 16016000) << "the float rate";
    EXPECT_EQ(AudioFrameSample(1, 2, 48000, 29.97), 0);
    EXPECT_EQ(AudioFrameSample(6, 2, 48000, 29.97), 2 * 8008);
    EXPECT_EQ(AudioFrameSample(26, 1, 44100, 25.0), 44100);
    for (int64_t f = 1; f < 3000; ++f)
        ASSERT_EQ(AudioFrameSample(f, 2, 48000, 29.97) % 2, 0) << "whole pairs";
}

// The file device over the null device.
class AudioPlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ErrorInit();
        static int arena;
        MpInit(&arena, 2, nullptr, nullptr, 0);
        // Full gain: the bytes come through as they are.
        audiotest::UseFilePcm(dir_.path(), dir_ / "played.raw");
        VideoFrameRate = 25.0f;
        audioParams.channels = 2;
        audioParams.outputRate = 48000;
        AudioDevice = AUDIO_DEVICE_ASO;
        AudioEnable = 1;
        AudioSlip = 0;
        for (int i = 0; i < 3840 * 20; ++i)
            buffer_.push_back(int16_t(i % 30000 + 1));
        AudioState.AudioBuffer = buffer_.data();
        AudioState.AudioNumSamples = int64_t(buffer_.size());
        AudioState.SamplesPerFrame = 3840;
        open();
    }
    void TearDown() override {
        AudioPlayStop();
        if (AudioState.outputPort) ALcloseport(AudioState.outputPort);
        AudioState = AudioBufferRecord{};
        AudioEnable = 0;
        AudioDevice = 0;
        AudioSlip = 0;
        unsetenv("ALSA_CONFIG_PATH");
        ALreloadconfig();
        ALresetparams();
        VideoFrameRate = 29.97f;
        MpUnInit();
    }
    void open() {
        ALconfig config = ALnewconfig();
        ALsetchannels(config, 2);
        AudioState.outputPort = ALopenport("test", "w", config);
        ALfreeconfig(config);
        ASSERT_TRUE(AudioState.outputPort != nullptr);
    }
    // Closes the port (everything queued is written) and answers what the device received.
    std::vector<int16_t> played() {
        ALcloseport(AudioState.outputPort);
        AudioState.outputPort = nullptr;
        const std::string bytes = testsupport::ReadFile((dir_ / "played.raw").string());
        std::vector<int16_t> out(bytes.size() / 2);
        std::memcpy(out.data(), bytes.data(), out.size() * 2);
        return out;
    }
    std::vector<int16_t> part(int64_t from, int64_t n) const {
        return {buffer_.begin() + from, buffer_.begin() + from + n};
    }
    static std::vector<int16_t> zeros(int64_t n) { return std::vector<int16_t>(size_t(n), 0); }
    static std::vector<int16_t> join(std::vector<int16_t> a, const std::vector<int16_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    // Plays frames a to b - 1 once and answers what was heard.
    std::vector<int16_t> play(int a, int b, double speed) {
        EXPECT_EQ(AudioPlaySet(a, b, speed, 1), 1);
        AudioPlayGo(1);
        AudioWaitPlayTask();
        return played();
    }
    TestHome home_;
    testsupport::TempDir dir_;
    std::vector<int16_t> buffer_;
};

TEST_F(AudioPlayTest, ForwardWithSlipPlaysSilenceThenTheTrack) {
    AudioSlip = -5;
    std::vector<int16_t> got = play(1, 11, 1.0);
    // The port's own latency (none on this device) would start the range that much later.
    EXPECT_EQ(got, join(zeros(19200), part(0, 11 * 3840 - 19200)));

    open();
    AudioSlip = 5;
    got = play(14, 21, 1.0);
    // Frames 14 to 20 from 5 frames in: the buffer ends after frame 15's sound.
    EXPECT_EQ(got, part(18 * 3840, 2 * 3840)) << "no tail outside repeat play";
}

TEST_F(AudioPlayTest, BackwardKeepsPairsAndHalfSpeedTakesTwiceAsLong) {
    std::vector<int16_t> got = play(3, 4, -1.0);
    std::vector<int16_t> want;
    for (int64_t p = 3840 - 1; p >= 0; --p) {
        want.push_back(buffer_[size_t(2 * p)]);
        want.push_back(buffer_[size_t(2 * p + 1)]);
    }
    EXPECT_EQ(got, want) << "backward from the start of frame 3: frames 2 and 1 reversed";

    open();
    AudioSlip = -1;
    got = play(1, 3, 0.5);
    ASSERT_GE(got.size(), size_t(2 * 3840));
    EXPECT_EQ(got, join(zeros(2 * 3840), std::vector<int16_t>(got.begin() + 2 * 3840, got.end())));
    // After the doubled silence, every other pair is a source pair, in order.
    for (int p = 0; p < 1000; ++p) {
        ASSERT_EQ(got[size_t(2 * 3840 + 4 * p)], buffer_[size_t(2 * p)]) << p;
        ASSERT_EQ(got[size_t(2 * 3840 + 4 * p + 1)], buffer_[size_t(2 * p + 1)]) << p;
    }
}

// With the sound log asked for, the task names each chunk's first sample in the buffer and the
// time the port says it will be heard, after a line with the rates and one with the underruns.
TEST_F(AudioPlayTest, TheSoundLogNamesEachChunksFirstSampleAndWhenItIsHeard) {
    const std::string file = (dir_ / "sound.log").string();
    setenv("ZINTH_SOUND_LOG", file.c_str(), 1);
    AudioSlip = 1; // play's sample 0 is frame 2's first: the log counts in the buffer
    play(1, 4, 1.0);
    unsetenv("ZINTH_SOUND_LOG");
    std::istringstream in(testsupport::ReadFile(file));
    std::vector<std::string> notes;
    std::vector<int64_t> samples, times;
    for (std::string line; std::getline(in, line);) {
        if (line[0] < '0' || line[0] > '9') {
            notes.push_back(line.substr(0, line.find(" frames")));
            continue;
        }
        long long a = 0, t = 0;
        std::istringstream(line) >> a >> t;
        samples.push_back(a);
        times.push_back(t);
    }
    EXPECT_EQ(notes, (std::vector<std::string>{"sound rate 48000 channels 2", "underruns 0"}));
    // Chunks of at most 3,200 samples from the start of frame 2 to the end of frame 5.
    EXPECT_EQ(samples, (std::vector<int64_t>{3840, 3840 + 3200, 3840 + 6400, 3840 + 9600,
                                             3840 + 12800}));
    for (size_t i = 0; i < times.size(); ++i) {
        EXPECT_GT(times[i], 0) << i;
        if (i) {
            EXPECT_GE(times[i], times[i - 1]) << i;
        }
    }
}

TEST_F(AudioPlayTest, SingleFramesAndSteps) {
    AudioPlay(21); // after the 20 frames held: nothing
    AudioPlay(2);
    AudioPlayStep(10); // first step: from frame 0 forward, the frame just left (9)
    AudioPlayStep(11); // forward: frame 10
    AudioPlayStep(10); // back: frame 10 itself
    AudioWaitPlayDone();
    const std::vector<int16_t> got = played();
    EXPECT_EQ(got, join(join(part(3840, 3840), part(8 * 3840, 3840)),
                        join(part(9 * 3840, 3840), part(9 * 3840, 3840))));
}

// A bounded wait on a condition the play task sets.
template <class F>
bool Until(F f) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!f())
        if (std::chrono::steady_clock::now() > limit)
            return false;
        else
            std::this_thread::yield();
    return true;
}

TEST_F(AudioPlayTest, RepeatPlayPadsTheTailAndWaitsForThePicture) {
    // Frames 19 to the end of 22 over 20 held: two frames of sound, then two of silence, and
    // again each time the picture loops.
    ASSERT_EQ(AudioPlaySet(19, 22, 1.0, 2), 1);
    AudioPlayGo(2);
    // The first pass waits for the picture; once it has looped, the second pass plays and
    // waits in turn, and nothing more is played until the picture loops again.
    ASSERT_TRUE(Until([] { return AudioPlayPassesPlayed.load() >= 1; }));
    EXPECT_EQ(AudioPlayPassesPlayed.load(), 1);
    std::atomic_ref<int32_t>(PlayEndReached).store(1);
    ASSERT_TRUE(Until([] { return AudioPlayPassesPlayed.load() >= 2; }));
    EXPECT_EQ(AudioPlayPassesPlayed.load(), 2);
    AudioPlayStop();
    const std::vector<int16_t> pass = join(part(18 * 3840, 2 * 3840), zeros(2 * 3840));
    EXPECT_EQ(played(), join(pass, pass));
}

} // namespace

namespace audioplay_server_test {

// The server device plays by frame numbers: each go starts the server's player at the frame the
// picture shows (a print that dumps audio 18 frames after the range's start), once a state, and a
// picture that has looped in repeat play stops it first.
TEST(AudioServerPlayTest, EachGoStartsThePlayerAtThePicturesFrameAndALoopStopsIt) {
    AudioDevice = AUDIO_DEVICE_ZOZUV;
    AudioEnable = 1;
    AudioPageResetForTests();
    AudioDisplayEnable = 0;
    AudioSlipNumeric.value = 2;
    auto said = [](auto f) {
        testing::internal::CaptureStdout();
        f();
        return testing::internal::GetCapturedStdout();
    };
    EXPECT_EQ(AudioPlaySet(11, 21, 1.0, 2), 1);
    PlayFrameNumeric.value = 5;
    EXPECT_EQ(said([] { AudioPlayGo(2); }), "AUDIO      : Started playing at frame: 8\n");
    PlayFrameNumeric.value = 6;
    EXPECT_EQ(said([] { AudioPlayGo(2); }), "") << "already playing";
    PlayFrameNumeric.value = 0;
    EXPECT_EQ(said([] { AudioPlayGo(2); }),
              "AUDIO      : Stopped zozuv playback\nAUDIO      : Started playing at frame: 3\n");
    // In a play loop the go starts at the picture the swap showed (from 0), slip included,
    // however far the current frame has moved on.
    PlayFrameNumeric.value = 9;
    PlayShownFrame = 7;
    EXPECT_EQ(said([] { AudioPlayGo(1); }), "AUDIO      : Started playing at frame: 9\n");
    PlayShownFrame = -1;
    // A print with audio: the start of the range, slip included (its go comes with the first
    // picture, which the range's first frame goes with onto the tape), from frame 0 too.
    VtrAudioDump = 1;
    EXPECT_EQ(AudioPlaySet(11, 21, 1.0, 1), 1);
    EXPECT_EQ(said([] { AudioPlayGo(1); }), "AUDIO      : Started playing at frame: 12\n");
    AudioPlayStop();
    AudioSlipNumeric.value = 0;
    EXPECT_EQ(AudioPlaySet(1, 21, 1.0, 1), 1);
    EXPECT_EQ(said([] { AudioPlayGo(1); }), "AUDIO      : Started playing at frame: 0\n");
    VtrAudioDump = 0;
    AudioPlayStop();
    AudioEnable = 0;
    EXPECT_EQ(AudioPlaySet(11, 21, 1.0, 1), 0) << "audio off";
    AudioPageResetForTests();
    AudioDevice = 0;
}

// The chunk's peaks and its reversal against the plain definitions, for counts around the
// vector width and the extremes in either channel (-32768 peaks at 32768).
TEST(AudioChunkTest, PeaksAndReversalMatchTheirDefinitionsForEveryCount) {
    std::vector<int16_t> s(70);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = int16_t((i * 2654435761u) >> 20) - 2048;
    for (const int extreme : {0, 3, 8, 17, 64}) {
        std::vector<int16_t> t = s;
        t[size_t(extreme)] = extreme % 2 ? 32767 : -32768;
        for (int64_t n = 0; n <= int64_t(t.size()); n += 2) {
            int l = -1, r = -1, wl = 0, wr = 0;
            AudioChunkPeaks(t.data(), n, &l, &r);
            for (int64_t i = 0; i + 1 < n; i += 2) {
                wl = std::max(wl, std::abs(int(t[size_t(i)])));
                wr = std::max(wr, std::abs(int(t[size_t(i + 1)])));
            }
            ASSERT_EQ(l, wl) << n;
            ASSERT_EQ(r, wr) << n;
            std::vector<int16_t> back(size_t(n) + 2, 7);
            AudioReversePairs(t.data(), n, back.data());
            for (int64_t p = 0; p < n / 2; ++p) {
                ASSERT_EQ(back[size_t(2 * p)], t[size_t(n - 2 - 2 * p)]) << n;
                ASSERT_EQ(back[size_t(2 * p + 1)], t[size_t(n - 1 - 2 * p)]) << n;
            }
            ASSERT_EQ(back[size_t(n)], 7) << "nothing written past the pairs";
        }
    }
}

} // namespace audioplay_server_test
