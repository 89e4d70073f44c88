// The audio module's configuration, parameters and local layer, against private ALSA devices
// named through ALSA_CONFIG_PATH: a file PCM over the null PCM that keeps every byte written,
// and a default PCM that cannot be opened.
#include "audio/audioconfig.h"
#include "audio/audioparams.h"
#include "audio/audioport.h"
#include "audio/audiorefmap.h"
#include "audio/zozuvinit.h"
#include "base/config.h"
#include "base/error.h"
#include "base/testhome.h"
#include "base/videostandard.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "testsupport/testsupport.h"
#include "video/videosettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// ALSA's configuration for the test: the default PCM is what the text defines ("@DIR@" stands
// for a directory of the test's own).
class PrivateAlsa {
public:
    explicit PrivateAlsa(std::string defaultPcm) {
        const char* old = std::getenv("ALSA_CONFIG_PATH");
        if (old) old_ = old, hadOld_ = true;
        for (size_t at; (at = defaultPcm.find("@DIR@")) != std::string::npos;)
            defaultPcm.replace(at, 5, dir_.path().string());
        testsupport::WriteFile(dir_ / "asound.conf", defaultPcm + "\npcm.nullpcm { type null; }\n");
        setenv("ALSA_CONFIG_PATH", (dir_ / "asound.conf").c_str(), 1);
        ALreloadconfig();
    }
    ~PrivateAlsa() {
        if (hadOld_)
            setenv("ALSA_CONFIG_PATH", old_.c_str(), 1);
        else
            unsetenv("ALSA_CONFIG_PATH");
        ALreloadconfig();
    }
    std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }

private:
    testsupport::TempDir dir_;
    std::string old_;
    bool hadOld_ = false;
};

// A file PCM over the null PCM: every byte written lands in the file, unpaced.
class FilePcm : public PrivateAlsa {
public:
    FilePcm()
        : PrivateAlsa("pcm.!default { type file; slave.pcm \"nullpcm\"; file \"@DIR@/played.raw\"; "
                      "format \"raw\"; }") {}
    std::string path() const { return (*this / "played.raw").string(); }
};

// What a command printed on its standard output.
std::string ShellOutput(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[256];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

std::vector<int16_t> ReadRaw(const std::string& path) {
    std::string bytes = testsupport::ReadFile(path);
    std::vector<int16_t> s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
}

// A stereo chirp, loud enough that scaling shows in every sample.
std::vector<int16_t> Chirp(long frames) {
    std::vector<int16_t> s(size_t(frames) * 2);
    for (long i = 0; i < frames; ++i) {
        double t = double(i) / 48000.0;
        s[size_t(2 * i)] = int16_t(30000 * std::sin(2 * M_PI * (200 + 2000 * t) * t));
        s[size_t(2 * i + 1)] = int16_t(-20000 * std::sin(2 * M_PI * 300 * t));
    }
    return s;
}

class AudioModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ErrorInit();
        AudioResetForTests();
        setAudioHardware(AUDIO_HARDWARE_NONE);
        VideoFrameRate = 25.0f;
        VideoStandard = VIDEO_STANDARD_PAL;
    }
    void TearDown() override {
        testing::internal::CaptureStdout();
        AudioUnInit();
        testing::internal::GetCapturedStdout();
        unInitAudioRefMap();
        AudioResetForTests();
        setAudioHardware(AUDIO_HARDWARE_NONE);
        VideoFrameRate = 29.97f;
        VideoStandard = VIDEO_STANDARD_NTSC;
    }
    // Whether the sound buffer can be pinned at all. The pin limit takes half the process's
    // address space off the memory it may pin, and a ThreadSanitizer build reserves terabytes
    // of shadow: there no buffer can be had, and the start-up's other paths are not reached.
    static bool NoRoomToPin(uint64_t bytes) { return MemoryPinLimit() < bytes; }
    // Offers a line to the audio keywords: the console's lines, and the error raised (-1: none).
    static std::pair<std::string, int> Line(const std::string& line) {
        testing::internal::CaptureStdout();
        int raised = Raised([&] { EXPECT_EQ(AudioConfig(line.c_str()), 1) << line; });
        return {testing::internal::GetCapturedStdout(), raised};
    }
    TestHome home_;
};

TEST_F(AudioModuleTest, ConfigurationLinesChooseDeviceSecondsAndRate) {
    struct Row {
        std::vector<std::string> lines;
        int device, seconds, rate;
        std::string console; // the last line printed
        int error;
    } rows[] = {
        {{"AudioDevice \"Sgi\", 10, \"44100HZ\""},
         3,
         10,
         5,
         "AUDIO      : Aso, 10 Seconds at 44100HZ, 1.68 MB\n",
         -1},
        {{"AudioDevice \"zozuv\""}, 4, 0, 6, "AUDIO      : Zozuv, at 48000HZ\n", -1},
        {{"AudioDevice \"Aso\""}, 3, 0, 6, "AUDIO      : Aso, 0 Seconds at 48000HZ, 0.00 MB\n", -1},
        {{"AudioDevice \"Vigra\", 60, \"44100hz\""},
         1,
         60,
         5,
         "AUDIO      : Vigra, 60 Seconds at 44100HZ, 10.09 MB\n",
         -1},
        {{"AudioServer \"/bin/server\"", "AudioDevice \"Zozuv\", \"32000HZ\""},
         4,
         0,
         4,
         "AUDIO      : Zozuv, at 32000HZ\n",
         -1},
        {{"AudioDevice \"Aso\", 10, \"96000HZ\""}, 0, 10, 6, "", 229},
        {{"AudioDevice \"Banana\""}, 0, 0, 6, "", 225},
    };
    for (const Row& r : rows) {
        AudioResetForTests();
        std::pair<std::string, int> got;
        for (const std::string& l : r.lines)
            got = Line(l);
        SCOPED_TRACE(r.lines.back());
        EXPECT_EQ(got.second, r.error);
        // A fatal error names what was read.
        if (r.error == 225) {
            EXPECT_NE(std::string(ERROR_Buffer).find("Banana"), std::string::npos);
        }
        if (r.error == 229) {
            EXPECT_NE(std::string(ERROR_Buffer).find("96000"), std::string::npos);
        }
        if (r.error >= 0) continue;
        EXPECT_EQ(AudioDevice, r.device);
        EXPECT_EQ(AudioBufferSeconds, r.seconds);
        EXPECT_EQ(AudioRate, r.rate);
        EXPECT_EQ(AudioDefaultRate, r.rate);
        EXPECT_EQ(got.first, r.console);
        EXPECT_STREQ(AudioServerPath, ""); // read before the device line: ignored
    }
    // The server's path is taken only after the server device.
    Line("AudioDevice \"Zozuv\"");
    Line("AudioServer \"/bin/server\"");
    EXPECT_STREQ(AudioServerPath, "/bin/server");
    Line("Audio \"~/audio\", \"aif\"");
    EXPECT_STREQ(AudioDirectory, "~/audio");
    EXPECT_STREQ(AudioArchiveDirectory, "~/audio");
    EXPECT_STREQ(AudioExtension, "aif");
}

TEST_F(AudioModuleTest, TheBufferIsWholeFrameSlotsAndRefusedWhenItCannotBeHeld) {
    EXPECT_EQ(AudioBufferBytes(10, 48000, 1000000, 1000000), 2000000);
    EXPECT_EQ(AudioBufferBytes(10, 48000, 1000000, 1048576), 2097152);
    EXPECT_EQ(AudioBufferBytes(0, 48000, 1000000, 1000000), 0);
    EXPECT_EQ(AudioBufferBytes(-5, 48000, 1000000, 1000000), 0);
    // 100,000 seconds would wrap a 32-bit product: refused instead.
    EXPECT_EQ(AudioBufferBytes(100000, 48000, 1000, 1000), -1);

    FilePcm pcm;
    AudioDevice = AUDIO_DEVICE_ASO;
    AudioBufferSeconds = 100000;
    AudioRate = 6;
    testing::internal::CaptureStdout();
    EXPECT_EQ(Raised(AudioInit_0), 226);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(AudioState.AudioBuffer, nullptr);
}

TEST_F(AudioModuleTest, LevelsRatesAndSamplesPerFrameConvertAsTheHardwareCounts) {
    EXPECT_EQ(AudioLevelToAttenuation(80), 51);
    EXPECT_EQ(AudioAttenuationsToLevel(51, 51), 80);
    EXPECT_EQ(AudioLevelToGain(15), 38);
    EXPECT_EQ(AudioGainsToLevel(38, 38), 14);
    EXPECT_EQ(AudioLevelToGain(50), 127);
    EXPECT_EQ(AudioLevelToGain(100), 255);
    struct Row {
        int channels, rate;
        float fps;
        int expected;
    } rows[] = {{2, 48000, 25, 3840},
                {2, 44100, 29.97f, 2942},
                {1, 44100, 29.97f, 1471},
                {1, 48000, 29.97f, 1601},
                {2, 48000, 29.97f, 3204}};
    for (const Row& r : rows)
        EXPECT_EQ(AudioSamplesPerFrame(r.channels, r.rate, r.fps), r.expected)
            << r.channels << " " << r.rate << " " << r.fps;
    VideoStandard = VIDEO_STANDARD_PAL;
    EXPECT_DOUBLE_EQ(getEffectiveFrameRate(30), 30);
    VideoStandard = VIDEO_STANDARD_NTSC;
    EXPECT_NEAR(getEffectiveFrameRate(30), 29.97, 1e-9);
    VideoStandard = 7;
    EXPECT_EQ(getEffectiveFrameRate(30), 0);
}

TEST_F(AudioModuleTest, TheLocalDeviceStartsWithItsDefaultsAndAppliesRecords) {
    FilePcm pcm;
    Line("AudioDevice \"Aso\", 10, \"48000HZ\"");
    FrameByteSize = FrameByteSizeIO = 1000000;
    if (NoRoomToPin(2000000)) GTEST_SKIP() << "no room to pin the sound buffer";
    testing::internal::CaptureStdout();
    const int raised = Raised(AudioInit_0);
    std::string said = testing::internal::GetCapturedStdout();
    ASSERT_EQ(raised, -1) << said;
    ASSERT_TRUE(AudioState.outputPort != nullptr) << said;
    EXPECT_EQ(AudioState.AudioBufferSize, 2000000);
    EXPECT_EQ(AudioMenu, 1);
    EXPECT_EQ(getAudioHardware(), AUDIO_HARDWARE_LOCAL);
    EXPECT_EQ(AudioPlayTimecode[3].maximum, 24);
    // The defaults from the level items, on the layer and read back.
    EXPECT_EQ(audioParams.leftInputAtten, 51);
    // Level 15 is gain 38; read back, gain 38 is level 15 again (the conversion back alone
    // would say 14, and so lower the level at every apply).
    EXPECT_EQ(AudioOutputLevel.value, 15);
    EXPECT_EQ(audioParams.leftSpeakerGain, 38);
    EXPECT_EQ(AudioInputLevel.value, 80);
    for (int i = 0; i < 3; ++i) {
        AudioParams same = audioParams;
        applyAudioParams(&same, 0, 0);
    }
    EXPECT_EQ(AudioOutputLevel.value, 15) << "applied again and again";
    EXPECT_EQ(AudioInputLevel.value, 80);
    EXPECT_EQ(AudioState.SamplesPerFrame, 3840);
    EXPECT_EQ(AudioRecordLimit, 2000000 / (3840 * 2));
    EXPECT_EQ(getOutputRate(AL_DEFAULT_DEVICE), 48000);

    // A record of three channels is refused whole; one at 44.1 kHz is taken.
    AudioParams r = audioParams;
    r.channels = 3;
    r.leftSpeakerGain = 200;
    EXPECT_EQ(Raised([&] { applyAudioParams(&r, 0, 0); }), 231);
    EXPECT_EQ(audioParams.channels, 2);
    EXPECT_EQ(audioParams.leftSpeakerGain, 38);
    r = audioParams;
    r.inputRate = r.outputRate = 44100;
    r.channels = 1;
    applyAudioParams(&r, 0, 0);
    EXPECT_EQ(AudioRate, 5);
    EXPECT_EQ(AudioChannels, 0);
    EXPECT_EQ(r.outputRate, 44100);
    EXPECT_EQ(AudioState.SamplesPerFrame, 1764);
    // A rate outside the table that the PCM takes is refused and the rate item kept.
    r.inputRate = r.outputRate = 96000;
    EXPECT_EQ(Raised([&] { applyAudioParams(&r, 0, 0); }), 229);
    EXPECT_EQ(AudioRate, 5);

    // Shutdown puts the layer's table back as start-up found it.
    testing::internal::CaptureStdout();
    AudioUnInit();
    testing::internal::GetCapturedStdout();
    long pv[] = {AL_OUTPUT_RATE, 0, AL_LEFT_SPEAKER_GAIN, 0};
    ALgetparams(AL_DEFAULT_DEVICE, pv, 4);
    EXPECT_EQ(pv[1], 48000);
    EXPECT_EQ(pv[3], 255);
    EXPECT_TRUE(AudioState.outputPort == nullptr);
}

TEST_F(AudioModuleTest, TheServerDeviceKeepsItsOwnLevels) {
    AudioDevice = AUDIO_DEVICE_ZOZUV;
    resetAudioParams(&audioParams);
    EXPECT_EQ(AudioInputLevel.value, 100);
    EXPECT_EQ(AudioOutputLevel.value, 70);
    AudioParams r = audioParams;
    r.leftSpeakerGain = r.rightSpeakerGain = 150;
    applyAudioParams(&r, 0, 0);
    EXPECT_EQ(AudioOutputLevel.value, 70);
    EXPECT_EQ(AudioInputLevel.value, 100);
    EXPECT_EQ(AudioRate, 6);
    EXPECT_EQ(AudioSource, 2);
    r.leftSpeakerGain = r.rightSpeakerGain = 40;
    applyAudioParams(&r, 0, 0);
    EXPECT_EQ(AudioOutputLevel.value, 40);
    AudioInputLevel.value = 30;
    setInputLevel();
    EXPECT_EQ(AudioInputLevel.value, 100);
    EXPECT_EQ(audioParams.leftInputAtten, 30);
    EXPECT_EQ(getOutputRate(AL_DEFAULT_DEVICE), 48000);
    AudioDevice = AUDIO_DEVICE_NONE;
    EXPECT_EQ(getOutputRate(AL_DEFAULT_DEVICE), -8);
}

TEST_F(AudioModuleTest, NoSoundDeviceMeansNoAudioForTheRunNotAStop) {
    PrivateAlsa broken("pcm.!default { type hw; card 97; }");
    Line("AudioDevice \"Aso\", 10, \"48000HZ\"");
    if (NoRoomToPin(48000 * 4 * 10)) GTEST_SKIP() << "no room to pin the sound buffer";
    testing::internal::CaptureStdout();
    EXPECT_EQ(Raised(AudioInit_0), -1);
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find(ErrorText(228)), std::string::npos) << said;
    EXPECT_EQ(AudioDevice, AUDIO_DEVICE_NONE);
    EXPECT_EQ(AudioState.AudioBuffer, nullptr);
    EXPECT_TRUE(AudioState.outputPort == nullptr);
    AudioInit_2();
    AudioUnInit();
}

TEST_F(AudioModuleTest, WhatIsWrittenReachesTheFileByteForByteAtFullGain) {
    FilePcm pcm;
    ALconfig config = ALnewconfig();
    ALport port = ALopenport("test", "w", config);
    ASSERT_TRUE(port != nullptr);
    // The queue holds three chunks of a frame whatever the configuration asked.
    EXPECT_EQ(ALgetqueuesize(config), 100000);
    EXPECT_EQ(ALgetqueuesize(port), 3 * 1920 * 2);
    const std::vector<int16_t> sound = Chirp(48000 * 10);
    const long chunk = 3840;
    for (long at = 0; at < long(sound.size()); at += chunk) {
        ASSERT_EQ(ALwritesamps(port, sound.data() + at, chunk), 0);
        EXPECT_LE(ALgetfilled(port), ALgetqueuesize(port));
    }
    EXPECT_EQ(ALcloseport(port), 0);
    ALfreeconfig(config);
    EXPECT_EQ(ReadRaw(pcm.path()), sound);
    // sox reads it as the same 480,000 frames of two channels.
    std::string info =
        ShellOutput("sox -t raw -r 48000 -e signed -b 16 -c 2 '" + pcm.path() + "' -n stat 2>&1");
    EXPECT_NE(info.find("Samples read:            960000"), std::string::npos) << info;
}

TEST_F(AudioModuleTest, GainsScaleTheSamplesAsSoxDoes) {
    FilePcm pcm;
    const std::vector<int16_t> sound = Chirp(4800);
    long gains[] = {AL_LEFT_SPEAKER_GAIN, AudioLevelToGain(50), AL_RIGHT_SPEAKER_GAIN,
                    AudioLevelToGain(50)};
    ALsetparams(AL_DEFAULT_DEVICE, gains, 4);
    ALport port = ALopenport("test", "w", nullptr);
    ASSERT_TRUE(port != nullptr);
    ASSERT_EQ(ALwritesamps(port, sound.data(), long(sound.size())), 0);
    ALcloseport(port);
    testsupport::TempDir dir;
    const std::string in = (dir / "in.raw").string(), out = (dir / "out.raw").string();
    testsupport::WriteFile(
        dir / "in.raw", std::string(reinterpret_cast<const char*>(sound.data()), sound.size() * 2));
    ShellOutput("sox -D -t raw -r 48000 -e signed -b 16 -c 2 '" + in + "' -t raw '" + out +
                "' vol " + std::to_string(127.0 / 255.0));
    const std::vector<int16_t> got = ReadRaw(pcm.path()), want = ReadRaw(out);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_NEAR(got[i], want[i], 1) << i;
}

// The levels' scaling is the integer product and quotient, cut toward zero, for every sample
// and every gain, in either channel, whatever the count's remainder.
TEST(AudioLevels, ScalingIsTheIntegerQuotientForEverySampleAndGain) {
    std::vector<int16_t> all(65536 + 3);
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = int16_t(int(i % 65536) - 32768);
    for (long gain = 0; gain < 255; ++gain) {
        std::vector<int16_t> s = all;
        ALscalesamps(s.data(), long(s.size()), 2, gain, 254 - gain);
        for (size_t i = 0; i < s.size(); ++i) {
            const long g = (i & 1) ? 254 - gain : gain;
            ASSERT_EQ(s[i], int16_t(long(all[i]) * g / 255))
                << "sample " << all[i] << " gain " << g;
        }
    }
}

TEST_F(AudioModuleTest, TheReferenceMapAnswersItsCodesWithoutAServer) {
    EXPECT_EQ(incAudioRef("x.1"), AUREF_NO_MAP);
    EXPECT_EQ(decAudioRef("x.1"), AUREF_NO_MAP);
    EXPECT_EQ(findAudioRef("x.1"), nullptr);
    char** none = AudioGetVolumeNames(7);
    EXPECT_EQ(none[0], nullptr);
    AudioFreeNames(none);
    // Counts a clip library gives before the map is made wait for it.
    EXPECT_EQ(AudioLibraryIncRef("x"), AUREF_NO_MAP);
    setAudioHardware(AUDIO_HARDWARE_LOCAL);
    initAudioRefMap(nullptr);
    EXPECT_EQ(refMap->getNumEntries(), 0);
    EXPECT_EQ(refMap->getNumVolumes(), 0);
    EXPECT_EQ(AudioImportFile("new", "in.aiff"), AUREF_REFUSED);
    EXPECT_EQ(AudioExportFile("new", "out.aiff"), AUREF_REFUSED);
    EXPECT_EQ(refMap->getNumEntries(), 0); // a refused import leaves no name behind
    EXPECT_EQ(AudioMountVolume("data"), AUREF_NOT_FOUND);

    EXPECT_EQ(addAudioRef("x.1"), 0);
    EXPECT_EQ(addAudioRef("x.1"), AUREF_EXISTS);
    EXPECT_EQ(addAudioRef("x.2"), 1);
    audioRef* one = findAudioRef("x.1");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(decAudioRef("x.1"), 0);
    EXPECT_EQ(one->getCount(), 0);
    EXPECT_EQ(AudioLibraryIncRef("x"), 0); // both channel files of the clip's audio
    EXPECT_EQ(findAudioRef("x.2")->getCount(), 1);
    EXPECT_EQ(incAudioRef("x.1"), 0);
    EXPECT_EQ(one->getCount(), 2);
    EXPECT_EQ(decAudioRef("x.1"), 2);
    EXPECT_EQ(one->getCount(), 1);
    EXPECT_EQ(incAudioRef("y"), AUREF_NOT_FOUND);
    // Deleting a file still used answers -4 and forgets the name.
    EXPECT_EQ(AudioDeleteSoundFile("x.1"), AUREF_IN_USE);
    EXPECT_EQ(incAudioRef("x.1"), AUREF_NOT_FOUND);
    EXPECT_EQ(refMap->getEntry(5), nullptr);
    EXPECT_STREQ(refMap->getVolumeName(5), "");
    // Names are cut to what the map holds.
    const std::string longName(300, 'n');
    ASSERT_GE(addAudioRef(longName.c_str()), 0);
    EXPECT_EQ(std::strlen(refMap->getEntry(refMap->getNumEntries() - 1)), AUREF_NAME_MAX);
}

} // namespace
