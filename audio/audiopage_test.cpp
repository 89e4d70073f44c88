// The audio page with the local device over a file PCM: a clip's track set up at a frame (with
// and without a track, in buffers that hold more or fewer frames than the clip), the record
// limits and both timecodes, leaving the page with and without confirming, and AIFF files made
// by sox loaded and saved through the page's items.
#include "audio/aiff.h"
#include "audio/audioarchive.h"
#include "audio/audioconfig.h"
#include "audio/audiofile.h"
#include "audio/audiopage.h"
#include "audio/audioparams.h"
#include "audio/audioplay.h"
#include "audio/audiosamples.h"
#include "audio/audiotest.h"
#include "audio/zozuvengine.h"
#include "base/message.h"
#include "base/error.h"
#include "base/library.h"
#include "base/testhome.h"
#include "clip/cliphooks.h"
#include "clip/softclip.h"
#include "edit/play.h"
#include "reels/reels.h"
#include "reels/reelstest.h"
#include "testsupport/testsupport.h"
#include "video/videosettings.h"
#include "video/vtr.h"
#include "video/vtrtimecode.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

// Named, so that its helpers stay apart from the other tests built in one batch with it.
namespace audiopage_test {

constexpr int kFrameSamples = 3840; // stereo 48 kHz at 25 frames a second
int Confirmed = 0;

int ErrorOf(void (*f)()) {
    try {
        f();
    } catch (const ErrorJump& e) {
        return e.number;
    }
    return -1;
}

std::vector<int16_t> Ramp(int64_t n, int seed) {
    std::vector<int16_t> s(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i)
        s[size_t(i)] = int16_t((i * 37 + seed) % 60000 - 30000);
    return s;
}

class AudioPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ErrorInit();
        audiotest::UseFilePcm(dir_.path(), dir_ / "played.raw");
        Confirmed = 0;
        audiotest::UseLocalStereo48k();
        VtrFCM = 25;
        AudioRate = 6;
        AudioChannels = 1;
        AudioPlayTimecodeMode = AudioRecordTimecodeMode = 25;
        NumericTcLink(AudioPlayTimecode, &AudioPlayTimecodeMode);
        NumericTcLink(AudioRecordTimecode, &AudioRecordTimecodeMode);
        std::snprintf(AudioDirectory, sizeof AudioDirectory, "%s", (dir_ / "audio").c_str());
        std::snprintf(AudioExtension, sizeof AudioExtension, "aiff");
        std::filesystem::create_directories(dir_ / "audio");
        setBuffer(100);
        AudioPageResetForTests();
        AudioConfirm = [] { return Confirmed; };
    }
    void TearDown() override {
        AudioPlayStop();
        AudioPageResetForTests();
        AudioState = AudioBufferRecord{};
        AudioEnable = 0;
        AudioDevice = 0;
        AudioSlip = 0;
        LibraryHooks.confirm = nullptr;
        audiotest::RestoreDefaultPcm();
        VideoFrameRate = 29.97f;
    }
    // A buffer of whole frames of stereo 48 kHz.
    void setBuffer(int frames) {
        buffer_.assign(size_t(frames) * kFrameSamples, 0);
        AudioState.AudioBuffer = buffer_.data();
        AudioState.AudioBufferSize = int64_t(buffer_.size()) * 2;
        AudioState.AudioNumSamples = 0;
        AudioState.SamplesPerFrame = kFrameSamples;
    }
    // A clip on reel 0 of `frames` frames, with a recorded track of `samples` when asked.
    ClipRecord* clip(int frames, int64_t samples = 0, int slip = 0, int window = 30,
                     const char* label = "take") {
        ClipRecord* c = ReelAllocateClip(0, frames, -1);
        for (int i = 0; i < frames; ++i)
            c->table[i].tc[2] = uint8_t(i / 25), c->table[i].tc[3] = uint8_t(i % 25);
        if (samples > 0) {
            MoClip* track = SoftARecordCreate(&audioParams, label);
            EXPECT_EQ(ClipHooks.restoreFrames(track, REEL_OFF_DESKTOP, -1, nullptr, 0), 0);
            track_ = Ramp(samples, frames);
            EXPECT_EQ(SoftAudioWrite(track, track_.data(), int(samples)), int(samples));
            setSoftAudioClip(c->SoftClip, track, label, slip, window);
        }
        return c;
    }
    std::vector<int16_t> held() const {
        return {buffer_.begin(), buffer_.begin() + AudioState.AudioNumSamples};
    }
    // An AIFF file made by sox from raw stereo samples.
    std::string soxFile(const char* name, int rate, int bits, int64_t frames, int channels = 2) {
        const std::string raw = (dir_ / "in.raw").string();
        std::vector<int16_t> s = Ramp(frames * channels, rate);
        testsupport::WriteFile(dir_ / "in.raw",
                               std::string(reinterpret_cast<const char*>(s.data()), s.size() * 2));
        const std::string out = (dir_ / "audio" / name).string();
        const std::string cmd = "sox -q -t raw -r " + std::to_string(rate) +
                                " -e signed -b 16 -c " + std::to_string(channels) + " " + raw +
                                " -b " + std::to_string(bits) + " " + out + " 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return out;
    }
    TestHome home_;
    testsupport::TempDir dir_;
    ReelsForTest reels_;
    audiotest::ClipSampleHooks hooks_;
    audiotest::MemoryDataFrames frames_;
    std::vector<int16_t> buffer_;
    std::vector<int16_t> track_;
};

TEST_F(AudioPageTest, AClipWithoutATrackGetsAnEmptyOneAsLongAsTheClip) {
    // frames of the clip, frames the buffer holds: the record duration is the clip's frames and
    // one more, at most what the buffer holds; the slip runs from -frames to frames + 2.
    struct Row {
        int clipFrames, bufferFrames, duration, slipMax;
    } rows[] = {{40, 100, 41, 42}, {99, 100, 100, 101}, {150, 100, 100, 152}};
    for (const Row& r : rows) {
        setBuffer(r.bufferFrames);
        std::fill(buffer_.begin(), buffer_.end(), int16_t(7));
        ClipRecord* c = clip(r.clipFrames);
        EXPECT_EQ(AudioSetup(c, 10), 0);
        EXPECT_EQ(std::count(buffer_.begin(), buffer_.end(), 0), int64_t(buffer_.size()))
            << "buffer zeroed";
        EXPECT_EQ(AudioPlayFrameNumeric.value, 11);
        EXPECT_EQ(AudioRecordDuration.value, r.duration) << r.clipFrames;
        EXPECT_EQ(AudioRecordDuration.maximum, r.bufferFrames);
        EXPECT_EQ(AudioPlayFrameNumeric.maximum, r.duration);
        EXPECT_EQ(AudioSlipNumeric.value, 0);
        EXPECT_EQ(AudioSlipNumeric.minimum, -r.clipFrames);
        EXPECT_EQ(AudioSlipNumeric.maximum, r.slipMax) << r.clipFrames;
        EXPECT_EQ(AudioState.AudioNumSamples, 0);
        EXPECT_STREQ(AudioLabel, "");
    }
}

TEST_F(AudioPageTest, AClipsTrackLoadsWithItsSlipWindowAndLabel) {
    ClipRecord* c = clip(50, 20 * kFrameSamples + 100, -3, 12, "dialogue");
    EXPECT_EQ(AudioSetup(c, 7), 1);
    EXPECT_EQ(held(), track_);
    EXPECT_EQ(AudioPlayFrameNumeric.value, 7);
    EXPECT_EQ(AudioSlipNumeric.value, -3);
    EXPECT_EQ(AudioSlip, -3) << "the play task's slip follows the page's";
    EXPECT_EQ(AudioWindowNumeric.value, 12);
    EXPECT_STREQ(AudioLabel, "dialogue");
    EXPECT_EQ(AudioRecordDuration.value, 20);
    EXPECT_EQ(AudioSlipNumeric.maximum, 21);
    // A buffer smaller than the track holds its first samples.
    setBuffer(5);
    EXPECT_EQ(AudioSetup(c, 1), 1);
    EXPECT_EQ(held(), std::vector<int16_t>(track_.begin(), track_.begin() + 5 * kFrameSamples));
    // No device: nothing is set up.
    AudioDevice = AUDIO_DEVICE_NONE;
    EXPECT_EQ(AudioSetup(c, 1), 0);
}

TEST_F(AudioPageTest, TimecodesFollowTheDurationAndThePlayFrame) {
    ClipRecord* c = clip(60);
    c->table[0].tc[0] = 1, c->table[0].tc[1] = 2, c->table[0].tc[2] = 3, c->table[0].tc[3] = 4;
    AudioSetup(c, 0);
    auto tc = [](const NumericTcStruct t[4]) {
        char s[16];
        std::snprintf(s, sizeof s, "%02d:%02d:%02d:%02d", t[0].value, t[1].value, t[2].value,
                      t[3].value);
        return std::string(s);
    };
    // The play timecode of frame 1 is the clip's start; frame 26 a second later.
    struct PlayRow {
        int frame;
        const char* tc;
    } plays[] = {{1, "01:02:03:04"}, {0, "01:02:03:04"}, {26, "01:02:04:04"}, {27, "01:02:04:05"}};
    for (const PlayRow& r : plays) {
        AudioPlayFrameNumeric.value = r.frame;
        AudioAmendPlayTC();
        EXPECT_EQ(tc(AudioPlayTimecode), r.tc) << r.frame;
    }
    // The record timecode shows the duration's last frame.
    AudioRecordDuration.value = 1;
    AudioAmendRecTC();
    EXPECT_EQ(tc(AudioRecordTimecode), "00:00:00:00");
    AudioRecordDuration.value = 50;
    AudioAmendRecTC();
    EXPECT_EQ(tc(AudioRecordTimecode), "00:00:01:24");
    // A typed timecode gives its frame count and stays as typed.
    AudioRecordTimecode[0].value = AudioRecordTimecode[1].value = 0;
    AudioRecordTimecode[2].value = 2, AudioRecordTimecode[3].value = 0;
    AudioAmendRecDur();
    EXPECT_EQ(AudioRecordDuration.value, 50);
    EXPECT_EQ(tc(AudioRecordTimecode), "00:00:02:00");
    EXPECT_EQ(AudioPlayFrameNumeric.maximum, 50);
    // Beyond the buffer (100 frames): clamped, and the timecode rewritten to it.
    AudioRecordTimecode[2].value = 10;
    AudioAmendRecDur();
    EXPECT_EQ(AudioRecordDuration.value, 100);
    EXPECT_EQ(tc(AudioRecordTimecode), "00:00:04:00");
    // 00:00:10:00 at 25 frames a second is 250 frames when the buffer holds them.
    setBuffer(400);
    AudioSetLength(0);
    AudioRecordTimecode[2].value = 10, AudioRecordTimecode[3].value = 0;
    AudioAmendRecDur();
    EXPECT_EQ(AudioRecordDuration.value, 250);
    EXPECT_EQ(tc(AudioRecordTimecode), "00:00:10:00");
}

TEST_F(AudioPageTest, LeavingThePageStoresWhatWasMadeOnlyWhenConfirmed) {
    ClipRecord* c = clip(30, 10 * kFrameSamples, 2, 20, "old");
    MoClip* old = getSoftAudioClip(c->SoftClip);
    ASSERT_NE(old, nullptr);
    ASSERT_EQ(AudioSetup(c, 1), 1);
    // Something else held, as a load leaves it: not confirmed, the clip's own comes back.
    const std::vector<int16_t> loaded = Ramp(6 * kFrameSamples, 99);
    std::copy(loaded.begin(), loaded.end(), buffer_.begin());
    AudioState.AudioNumSamples = int64_t(loaded.size());
    std::snprintf(AudioLabel, sizeof AudioLabel, "new");
    AudioClipType = AUDIO_CLIP_RECORDED;
    Confirmed = 0;
    AudioExit();
    EXPECT_EQ(AudioClipType, AUDIO_CLIP_NONE);
    EXPECT_EQ(getSoftAudioClip(c->SoftClip), old);
    EXPECT_EQ(held(), track_);
    EXPECT_STREQ(AudioLabel, "old");
    EXPECT_EQ(AudioEnable, 1);
    EXPECT_EQ(AudioTimelineSet, 0);
    // Confirmed: a new track of the held samples with the page's label and slip replaces it.
    std::copy(loaded.begin(), loaded.end(), buffer_.begin());
    AudioState.AudioNumSamples = int64_t(loaded.size());
    std::snprintf(AudioLabel, sizeof AudioLabel, "new");
    AudioSlipNumeric.value = -4;
    AudioClipType = AUDIO_CLIP_RECORDED;
    Confirmed = 1;
    AudioExit();
    MoClip* made = getSoftAudioClip(c->SoftClip);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, old);
    EXPECT_STREQ(getSoftAudioLabel(c->SoftClip), "new");
    EXPECT_EQ(getSoftAudioSlip(c->SoftClip), -4);
    std::fill(buffer_.begin(), buffer_.end(), int16_t(0));
    ASSERT_EQ(AudioSetup(c, 1), 1);
    EXPECT_EQ(held(), loaded) << "the new track's samples read back from its data frames";
    // A clip without a track that leaves with nothing made keeps none.
    ClipRecord* bare = clip(10);
    AudioSetup(bare, 0);
    AudioExit();
    EXPECT_EQ(getSoftAudioClip(bare->SoftClip), nullptr);
}

// The page keeps its clip from one visit to the next; a clip deleted in between (another page's
// Erase) is let go of as its record is freed, and the next Return then asks nothing and gives
// what the page recorded to no clip, instead of reading the freed record.
TEST_F(AudioPageTest, AClipDeletedBetweenVisitsIsLetGoOf) {
    ReelHooks.clipDeleted = AudioForgetClip;
    struct Unhook {
        ~Unhook() { ReelHooks.clipDeleted = nullptr; }
    } unhook;
    ClipRecord* c = clip(30, 10 * kFrameSamples);
    ClipRecord* other = clip(12);
    ASSERT_EQ(AudioSetup(c, 1), 1);
    AudioExit();
    short reel = -1, pos = -1;
    ASSERT_TRUE(ReelFindClip(other, &reel, &pos));
    ClipDelete(reel, pos);
    EXPECT_EQ(AudioClipPtr, c) << "another clip's deletion leaves the page's clip alone";
    ASSERT_TRUE(ReelFindClip(c, &reel, &pos));
    ClipDelete(reel, pos);
    EXPECT_EQ(AudioClipPtr, nullptr);
    AudioClipType = AUDIO_CLIP_RECORDED;
    AudioState.AudioNumSamples = 6 * kFrameSamples;
    Confirmed = 0;
    AudioConfirm = [] { return ++Confirmed; };
    AudioExit();
    EXPECT_EQ(Confirmed, 0) << "no clip to confirm a track for";
    EXPECT_EQ(AudioClipType, AUDIO_CLIP_NONE);
}

TEST_F(AudioPageTest, TheTrackSettingsGoBackIntoTheClipWhenPlaybackEnds) {
    ClipRecord* c = clip(30, 4 * kFrameSamples, 0, 30, "a");
    AudioSetup(c, 1);
    std::snprintf(AudioLabel, sizeof AudioLabel, "renamed");
    AudioSlipNumeric.value = 3;
    AudioWindowNumeric.value = 9;
    AudioSync = 1;
    AudioUpdateTrack(c);
    EXPECT_STREQ(getSoftAudioLabel(c->SoftClip), "renamed");
    EXPECT_EQ(getSoftAudioSlip(c->SoftClip), 3);
    EXPECT_EQ(getSoftAudioWindow(c->SoftClip), 9);
    EXPECT_EQ(getSoftAudioSync(c->SoftClip), 1);
    AudioSync = 0;
    ClipRecord* bare = clip(5);
    AudioUpdateTrack(bare); // nothing to store into
    EXPECT_EQ(getSoftAudioClip(bare->SoftClip), nullptr);
}

// Through the outside server, a clip's track plays as long as the clip and at the frame rate:
// the counter stops at the track's last frame, about a second later for 25 frames, and the
// server is told to stop there (half an hour may still be recorded).
TEST_F(AudioPageTest, ServerPlaybackRunsTheTrackOnceAtTheFrameRate) {
    AudioDevice = AUDIO_DEVICE_ZOZUV; // no server here: the page's own counting is what runs
    VideoFrameRate = 25.0f;
    ClipRecord* c = clip(25);
    AudioSetup(c, 0);
    EXPECT_EQ(AudioRecordDuration.value, 25);
    EXPECT_EQ(AudioRecordDuration.maximum, 45000);
    EXPECT_EQ(AudioPlayFrameNumeric.maximum, 25);
    AudioEnable = 1;
    AudioPlayFrameNumeric.value = 1;
    const auto start = std::chrono::steady_clock::now();
    AudioPlayAll();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(AudioPlayFrameNumeric.value, 25);
    EXPECT_GT(seconds, 0.85);
    EXPECT_LT(seconds, 2.0);
}

TEST_F(AudioPageTest, AiffFilesOfTheOfferedRatesAndWidthsLoadAsSixteenBits) {
    struct Row {
        int rate, bits;
    } rows[] = {{8000, 8}, {8000, 16}, {44100, 16}, {44100, 24}, {48000, 8}, {48000, 24}};
    for (const Row& r : rows) {
        const std::string name = "f" + std::to_string(r.rate) + "_" + std::to_string(r.bits);
        soxFile((name + ".aiff").c_str(), r.rate, r.bits, 2000);
        AiffSound expect;
        ASSERT_EQ(AiffRead((dir_ / "audio" / (name + ".aiff")).c_str(), &expect), AIFF_OK);
        AudioLoad(name.c_str());
        EXPECT_EQ(AudioClipType, AUDIO_CLIP_FILE) << name;
        EXPECT_EQ(audioParams.outputRate, r.rate) << name;
        EXPECT_EQ(audioParams.width, 2) << name;
        EXPECT_EQ(held(), std::vector<int16_t>(expect.samples.begin(), expect.samples.end()))
            << name;
        EXPECT_STREQ(AudioLabel, name.c_str());
        EXPECT_EQ(AudioPlayFrameNumeric.value, 1);
        // sox's own 16-bit reading of the file is what the buffer holds.
        const std::string raw = (dir_ / "out.raw").string();
        ASSERT_EQ(std::system(("sox -q -D " + (dir_ / "audio" / (name + ".aiff")).string() +
                               " -t raw -e signed -b 16 " + raw)
                                  .c_str()),
                  0);
        const std::string bytes = testsupport::ReadFile(raw);
        std::vector<int16_t> sox(bytes.size() / 2);
        std::memcpy(sox.data(), bytes.data(), bytes.size());
        EXPECT_EQ(held(), sox) << name;
    }
}

TEST_F(AudioPageTest, FilesThePageCannotTakeLeaveTheHeldTrackAlone) {
    ClipRecord* c = clip(30, 4 * kFrameSamples);
    AudioSetup(c, 1);
    const std::vector<int16_t> before = held();
    soxFile("fast.aiff", 96000, 16, 100);
    soxFile("wide.aiff", 48000, 32, 100);
    testsupport::WriteFile(dir_ / "audio" / "junk.aiff", "FORM\0\0\0\4AIFF");
    EXPECT_EQ(ErrorOf([] { AudioLoad("fast"); }), 229);
    EXPECT_EQ(ErrorOf([] { AudioLoad("wide"); }), 230);
    EXPECT_EQ(ErrorOf([] { AudioLoad("junk"); }), 235);
    EXPECT_NE(ErrorOf([] { AudioLoad("missing"); }), -1);
    EXPECT_EQ(held(), before);
    EXPECT_EQ(AudioClipType, AUDIO_CLIP_NONE);
}

TEST_F(AudioPageTest, AFileLongerThanTheBufferLoadsWhatFits) {
    setBuffer(10);
    soxFile("long.aiff", 48000, 16, 48000); // 25 frames
    AudioLoad("long");
    EXPECT_EQ(AudioState.AudioNumSamples, 10 * kFrameSamples);
    EXPECT_EQ(AudioRecordDuration.value, 10);
    AiffSound whole;
    ASSERT_EQ(AiffRead((dir_ / "audio" / "long.aiff").c_str(), &whole), AIFF_OK);
    EXPECT_EQ(held(), std::vector<int16_t>(whole.samples.begin(),
                                           whole.samples.begin() + 10 * kFrameSamples));
}

TEST_F(AudioPageTest, SaveWritesTheHeldTrackAndAnOverwriteNeedsConfirming) {
    ClipRecord* c = clip(30, 5 * kFrameSamples + 2);
    AudioSetup(c, 1);
    AudioSave("out");
    const std::string path = (dir_ / "audio" / "out.aiff").string();
    AiffSound back;
    ASSERT_EQ(AiffRead(path.c_str(), &back), AIFF_OK);
    EXPECT_EQ(back.channels, 2);
    EXPECT_EQ(back.rate, 48000);
    EXPECT_EQ(std::vector<int16_t>(back.samples.begin(), back.samples.end()), track_);
    std::string info;
    EXPECT_EQ(testsupport::RunProgram({"sox", "--i", "-r", path}, &info), 0);
    EXPECT_EQ(info, "48000\n");
    // Another track over it, not confirmed: the file stays as it was.
    std::fill(buffer_.begin(), buffer_.end(), int16_t(5));
    LibraryHooks.confirm = [] { return 0; };
    AudioSave("out");
    ASSERT_EQ(AiffRead(path.c_str(), &back), AIFF_OK);
    EXPECT_EQ(std::vector<int16_t>(back.samples.begin(), back.samples.end()), track_);
    LibraryHooks.confirm = [] { return 1; };
    AudioSave("out");
    ASSERT_EQ(AiffRead(path.c_str(), &back), AIFF_OK);
    EXPECT_EQ(std::vector<int16_t>(back.samples.begin(), back.samples.end()), held());
}

} // namespace audiopage_test

namespace audiopage_test {

// With the server device a Save that has nothing to write says why on the message line, and
// writes no file: no track held, or a held recording the store does not give (here no server
// answers at all).
TEST_F(AudioPageTest, AServerSaveThatCannotWriteSaysWhy) {
    MessageInit(); // the installation's texts
    AudioDevice = AUDIO_DEVICE_ZOZUV;
    ClipRecord* c = clip(10);
    AudioSetup(c, 0);
    const std::string path = (dir_ / "audio" / "out.aiff").string();
    const struct {
        int type;
        const char* said;
    } cases[] = {
        {AUDIO_CLIP_NONE, "AUDIO : out.aiff not saved: the page holds no sound track"},
        {AUDIO_CLIP_RECORDED, "AUDIO : out.aiff not saved: the audio store did not give the "
                              "sound Audio_Zozuv_5:AES_Capture:AES_Capture"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.said);
        AudioClipType = k.type;
        std::snprintf(audioFile, sizeof audioFile, "Audio_Zozuv_5:AES_Capture");
        std::snprintf(AudioLabel, sizeof AudioLabel, "AES_Capture");
        MessageBuffer[0] = 0;
        AudioSave("out");
        EXPECT_STREQ(MessageBuffer, k.said);
        EXPECT_NE(access(path.c_str(), F_OK), 0);
    }
    AudioClipType = AUDIO_CLIP_NONE;
}

// The message line names the file saved or loaded, not the whole path of the audio folder
// (which a long installation directory pushed off the line).
TEST_F(AudioPageTest, TheMessagesNameTheFileNotItsFolder) {
    MessageInit();
    ClipRecord* c = clip(30, 5 * kFrameSamples);
    AudioSetup(c, 1);
    AudioSave("out");
    EXPECT_STREQ(MessageBuffer, "AUDIO : Saving out.aiff");
    AudioLoad("out");
    EXPECT_STREQ(MessageBuffer, "AUDIO : out.aiff: 5 of its 5 frames loaded");
}

} // namespace audiopage_test
