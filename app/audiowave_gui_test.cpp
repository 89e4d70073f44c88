// The Audio page's waveforms read back from the screen, on both audio devices: an AIFF file
// whose left channel is loud only in frames 5 and 6 and whose right channel only in frames 3
// and 4 (silence elsewhere) is loaded from the audio folder; with a window of the clip's ten
// frames the strip of each display swings in those frames' cells and lies flat at the centre
// everywhere else. On the local device a step plays one frame of it through a port of the
// file's own rate and channels. Saved again it is the same sound, sample for sample; given to
// the clip with Confirm it is the clip's track after a restart, drawn the same. Files at 48 and
// 44.1 kHz in stereo and at 22.05 kHz in mono (whose right display stays empty).
#include "app/screentest.h"
#include "audio/aiff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

using namespace screentest;
namespace fs = std::filesystem;

enum class Device { Local, Server };

// Ten frames at 25 frames a second.
constexpr int kFrames = 10, kLoud = 12000;
// The local input's tone; the simulated server records its tone at half the full level.
constexpr int kInputTone = 8000, kServerTone = 16384;

struct Sound {
    int rate, channels;
};

AiffSound Burst(Sound kind) {
    AiffSound s;
    s.channels = kind.channels;
    s.rate = kind.rate;
    const int perFrame = kind.rate / 25;
    s.frames = perFrame * kFrames;
    for (long i = 0; i < s.frames; ++i) {
        const int frame = int(i / perFrame) + 1;
        const int16_t tone =
            int16_t(std::lround(kLoud * std::sin(2 * M_PI * 440 * i / double(kind.rate))));
        s.samples.push_back(frame == 5 || frame == 6 ? tone : 0);
        if (kind.channels == 2) s.samples.push_back(frame == 3 || frame == 4 ? int16_t(-tone) : 0);
    }
    return s;
}

// The waveform displays on the page: left at y 560, right at y 380, each 1000 x 170 from x 10.
struct Display {
    int y;
    int loudFirst, loudLast; // the frames whose cells swing
    int amplitude = kLoud;   // the samples' amplitude there
    int before = 0;          // frames at the start that the sound (slipped later) leaves undrawn
};
constexpr Display kLeft{560, 5, 6}, kRight{380, 3, 4};

// The page on either device, its waveforms read from the screen.
class WaveformsOnScreen : public ProgramOnScreen {
protected:
    WaveformsOnScreen(Device d, Sound k) : device(d), sound(k) {}
    // The server's input, when it has one, is a tone of the frequency given.
    void SetUp() override { SetUpDevice(0); }
    void SetUpDevice(int serverTone) {
        ProgramOnScreen::SetUp();
        fs::create_directories(home / "audio");
        ASSERT_EQ(AiffWrite((home / "audio/burst.aiff").c_str(), Burst(sound)), AIFF_OK);
        // What the local device records: four seconds of a 440 Hz tone on both channels.
        WriteToneInput(kInputTone);
        if (device == Device::Server) {
            const std::string server = (testsupport::BinDir() / "sim-audioserver").string();
            fs::create_directories(home / "audiostore");
            testsupport::WriteFile(
                home / "audioserver.cfg",
                "store " + (home / "audiostore").string() + "\nlog " +
                    (home / "audioserver.log").string() + "\n" +
                    (serverTone ? "tone " + std::to_string(serverTone) + "\n" : std::string()));
            const fs::path cfg = home / "cfg/default.cfg";
            testsupport::WriteFile(cfg, testsupport::ReadFile(cfg) +
                                            "\nAudioDevice \"Zozuv\", \"48000HZ\"\nAudioServer \"" +
                                            server + "\"\n");
        } else {
            SoundDeviceOnFiles("played.wav", "wav");
        }
        env.push_back(DrawnItemsEnv());
    }
    const Device device;
    const Sound sound;
    void OpenTheAudioPageOnTheBars() {
        SelectTheFirstReelsClipOnTheAudioPage();
        ASSERT_TRUE(WaitUntil([&] { return Listed().page == "Audio"; }));
        Settle();
    }
    // The whole clip in the window: ten frames about frame 6, so the cells are frames 1 to 10.
    void ShowTheWholeClip() {
        const soak::DrawnList list = Listed();
        const soak::DrawnItem* window = list.Find("AudioWindow");
        ASSERT_TRUE(window) << "no window item";
        TypeValue(530, 872, "[" + window->title + "]", "10");
        const soak::DrawnItem* frame = Listed().Find("AudioPlayFrame");
        ASSERT_TRUE(frame) << "no frame item";
        TypeValue(710, 822, "[" + frame->title + "]", "6");
    }
    // For each column of a display, the lowest and highest light pixel (the strip; the cells
    // are black, green and red); -1 where none.
    struct Column {
        int low = -1, high = -1;
    };
    std::vector<Column> Strip(const Shot& shot, const Display& d) {
        std::vector<Column> columns(1000);
        for (int x = 10; x < 1010 && shot; ++x)
            for (int y = d.y; y < d.y + 170; ++y) {
                const uint8_t* p = shot->At(x, (screenHeight - 2) - y);
                if (p[0] > 150 && p[1] > 150 && p[2] > 150) {
                    Column& c = columns[x - 10];
                    if (c.low < 0) c.low = y;
                    c.high = y;
                }
            }
        return columns;
    }
    // What is wrong with a display's strip, or empty: inside the loud frames' cells (100
    // pixels a frame) every run of ten columns spans most of the tone's drawn height (a point
    // every two pixels samples the tone some three times a cycle, so single columns beat), and
    // outside them each column is one flat line at the centre.
    std::string StripFault(const Shot& shot, const Display& d) {
        const std::vector<Column> columns = Strip(shot, d);
        const int centre = d.y + 85;
        const int swing = std::min(169, 2 * (d.amplitude * 170 >> 15)); // peak to peak
        int flat = 0, flatColumns = 0, loud = 0, loudRuns = 0, undrawn = 0;
        std::string quiet; // the runs that do not swing: their x and height
        for (int x = 5; x < d.before * 100 - 5; ++x)
            undrawn += columns[x].low >= 0;
        for (int frame = d.before + 1; frame <= kFrames; ++frame) {
            const bool isLoud = frame >= d.loudFirst && frame <= d.loudLast;
            // The strip's step into and out of a burst falls on the cells' edges.
            for (int x = (frame - 1) * 100 + 5; x + 10 <= frame * 100 - 5; x += 10) {
                int low = 1 << 20, high = -1;
                for (int i = x; i < x + 10; ++i) {
                    const Column& c = columns[i];
                    if (c.low < 0) continue;
                    low = std::min(low, c.low);
                    high = std::max(high, c.high);
                    if (!isLoud) {
                        ++flatColumns;
                        flat += c.low >= centre - 1 && c.high <= centre + 1;
                    }
                }
                if (!isLoud) continue;
                ++loudRuns;
                if (high - low >= swing * 3 / 4)
                    ++loud;
                else
                    quiet += " " + std::to_string(x + 10) + ":" + std::to_string(high - low);
            }
        }
        std::string fault;
        if (loud < loudRuns)
            fault += "only " + std::to_string(loud) + " of " + std::to_string(loudRuns) +
                     " runs of columns of frames " + std::to_string(d.loudFirst) + "-" +
                     std::to_string(d.loudLast) + " swing (" + quiet + "); ";
        if (undrawn)
            fault += std::to_string(undrawn) + " columns drawn in the " + std::to_string(d.before) +
                     " frames before the sound; ";
        const int silentFrames = kFrames - d.before - (d.loudLast - d.loudFirst + 1);
        if (flatColumns < silentFrames * 70 || flat < flatColumns)
            fault += std::to_string(flat) + " of " + std::to_string(flatColumns) +
                     " silent columns drawn lie flat at the centre";
        return fault;
    }
    // What the local device played, as the file device kept it (a WAV file written with the
    // port's own channels and rate): one frame of the track, at the track's rate and channels,
    // the left channel's tone at the page's output level.
    void ExpectOneFrameHeard() {
        const std::string wav = testsupport::ReadFile(home / "played.wav");
        ASSERT_GE(wav.size(), 44u) << "nothing played";
        auto word = [&](size_t at, int bytes) {
            uint32_t v = 0;
            for (int i = bytes - 1; i >= 0; --i)
                v = v << 8 | uint8_t(wav[at + size_t(i)]);
            return v;
        };
        const size_t data = wav.find("data", 12);
        ASSERT_NE(data, std::string::npos);
        EXPECT_EQ(int(word(22, 2)), sound.channels) << "the port's channels";
        EXPECT_EQ(int(word(24, 4)), sound.rate) << "the port's rate";
        const size_t bytes = wav.size() - (data + 8);
        EXPECT_EQ(bytes / 2, size_t(sound.rate / 25 * sound.channels))
            << "one frame of the track's samples";
        int peak = 0;
        for (size_t at = data + 8; at + 1 < wav.size(); at += 2 * size_t(sound.channels))
            peak = std::max(peak, std::abs(int(int16_t(word(at, 2)))));
        EXPECT_GT(peak, 1000) << "the left channel's tone";
    }
    void ExpectTheBurstDrawn(const std::string& when) {
        ExpectDrawn(when, sound.channels == 1 ? std::vector{kLeft} : std::vector{kLeft, kRight});
    }
    void ExpectDrawn(const std::string& when, const std::vector<Display>& displays) {
        Shot shot;
        if (sound.channels == 1) {
            // A mono track: the right display shows nothing of it.
            int light = -1;
            EXPECT_TRUE(WaitUntil([&] {
                shot = Capture();
                light = 0;
                for (const Column& c : Strip(shot, kRight))
                    light += c.low >= 0;
                return light == 0;
            })) << when
                << ": the right display of a mono track draws " << light << " columns";
        }
        for (const Display& d : displays) {
            std::string fault;
            EXPECT_TRUE(WaitUntil([&] {
                shot = Capture();
                fault = StripFault(shot, d);
                return fault.empty();
            })) << when
                << ", display at y " << d.y << ": " << fault;
        }
        if (HasFailure() && shot) {
            // The screen as the failure saw it, for a look.
            const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
            fs::create_directories(testsupport::FailedCapturesDir());
            testsupport::WritePicture(
                *shot, testsupport::FailedCapturesDir() /
                           ("audiowave-" + name.substr(name.rfind('/') + 1) + ".png"));
        }
    }
};

class AudioWaveOnScreen : public WaveformsOnScreen,
                          public testing::WithParamInterface<std::tuple<Device, Sound>> {
protected:
    AudioWaveOnScreen() : WaveformsOnScreen(std::get<0>(GetParam()), std::get<1>(GetParam())) {}
};

TEST_P(AudioWaveOnScreen, ALoadedFileIsDrawnWhereItsSoundIsSavedAsItWasAndKeptByTheClip) {
    {
        ZinthProcess z({"-m"}, env);
        ASSERT_TRUE(StartedUp()) << z.out() << z.err();
        MakeBarsWithTone();
        OpenTheAudioPageOnTheBars();
        ASSERT_TRUE(Drawn(10, 750, 300, 44)) << "Load";
        Press(160, 772);
        Settle();
        TypeName("burst");
        EXPECT_TRUE(WaitUntil([&] { return Listed().page == "Audio"; })) << Listed().page;
        Settle();
        ShowTheWholeClip();
        ExpectTheBurstDrawn("loaded");
        // A step on from frame 6 plays a frame of the loud part of the left channel.
        ASSERT_TRUE(Drawn(190, 320, 56, 40)) << "the step forward";
        PressLogged(218, 340, "[>]");
        Settle();

        // Saved as another file: the same sound, sample for sample.
        Press(470, 772);
        Settle();
        TypeName("again");
        const fs::path saved = home / "audio/again.aiff";
        EXPECT_TRUE(WaitUntil([&] { return fs::exists(saved); }))
            << "nothing saved: " << Listed().message << "\n"
            << z.out();
        EXPECT_TRUE(WaitUntil([&] { return Listed().page == "Audio"; })) << Listed().page;
        Settle();
        AiffSound back;
        ASSERT_EQ(AiffRead(saved.c_str(), &back), AIFF_OK);
        EXPECT_EQ(back.channels, sound.channels);
        EXPECT_EQ(back.rate, sound.rate);
        EXPECT_EQ(back.frames, sound.rate / 25 * kFrames);
        EXPECT_TRUE(back.samples == Burst(sound).samples)
            << "the saved sound differs from the loaded";

        // Return asks, Confirm gives the clip the sound; then Exit, Confirm.
        Press(ExitX, ButtonY);
        EXPECT_TRUE(WaitUntil([&] { return Listed().confirm; })) << Listed().message;
        Press(ConfirmX, ButtonY);
        EXPECT_TRUE(WaitUntil([&] { return Listed().page == "Editing"; })) << Listed().page;
        for (int page = 0; page < 2; ++page) // to Effects, Main
            PressLogged(ExitX, ButtonY, "[Return]");
        ExitFromMain(z);
        if (device == Device::Local) ExpectOneFrameHeard();
    }
    // Started again: the clip's track is the loaded sound, drawn as before.
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    Settle();
    PressLogged(330, 892, "[Effects]");
    OpenTheAudioPageOnTheBars();
    ShowTheWholeClip();
    ExpectTheBurstDrawn("after a restart");
    const soak::DrawnItem* label = Listed().Find("AudioLabel");
    EXPECT_TRUE(label && label->title == "Label burst") << "the track's label";
    for (int page = 0; page < 3; ++page) // to Editing, Effects, Main
        PressLogged(ExitX, ButtonY, "[Return]");
    ExitFromMain(z);
}

// A recording of the input's 440 Hz tone made on the page: its envelope is even over the whole
// take, in both displays, and the same once the clip keeps it and the program starts again.
class AudioRecordedWaveOnScreen : public WaveformsOnScreen,
                                  public testing::WithParamInterface<Device> {
protected:
    AudioRecordedWaveOnScreen() : WaveformsOnScreen(GetParam(), Sound{48000, 2}) {}
    void SetUp() override { SetUpDevice(440); }
    // The tone as drawn: the local input at the input level of 80 (an attenuation of 51 of
    // 255), the server's as it records it.
    // The take is as long as the clip; a slip of -n shows it from frame n + 1 on (the server's
    // take is slipped by its recorder's start delay less two frames).
    std::vector<Display> Tone() {
        const int amplitude = device == Device::Local ? kInputTone * 204 / 255 : kServerTone;
        const soak::DrawnItem* slipItem = Listed().Find("AudioSlip");
        const int slip = slipItem ? std::atoi(slipItem->title.substr(5).c_str()) : 0;
        const int before = std::clamp(-slip, 0, kFrames), last = kFrames - std::max(slip, 0);
        return {Display{560, before + 1, last, amplitude, before},
                Display{380, before + 1, last, amplitude, before}};
    }
};

TEST_P(AudioRecordedWaveOnScreen, TheTonesEnvelopeIsDrawnOverTheWholeTakeAndAfterARestart) {
    {
        ZinthProcess z({"-m"}, env);
        ASSERT_TRUE(StartedUp()) << z.out() << z.err();
        MakeBarsWithTone();
        OpenTheAudioPageOnTheBars();
        const soak::DrawnItem* duration = Listed().Find("AudioRecDuration");
        ASSERT_TRUE(duration) << "no record duration";
        TypeValue(110, 822, "[" + duration->title + "]", std::to_string(kFrames));
        ASSERT_TRUE(Drawn(760, 850, 140, 44)) << "Record";
        PressLogged(830, 872, "[Record]");
        // A press ends a recording: the next waits until the frame count has reached the end
        // (the server's recording rests between frames, where the program looks idle).
        EXPECT_TRUE(WaitUntil([&] {
            const soak::DrawnItem* frame = Listed().Find("AudioPlayFrame");
            return frame && frame->title == "Frame " + std::to_string(kFrames);
        })) << "the recording did not count its frames";
        Settle();
        ShowTheWholeClip();
        ExpectDrawn("recorded", Tone());
        Press(ExitX, ButtonY);
        EXPECT_TRUE(WaitUntil([&] { return Listed().confirm; })) << Listed().message;
        Press(ConfirmX, ButtonY);
        EXPECT_TRUE(WaitUntil([&] { return Listed().page == "Editing"; })) << Listed().page;
        for (int page = 0; page < 2; ++page) // to Effects, Main
            PressLogged(ExitX, ButtonY, "[Return]");
        ExitFromMain(z);
    }
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    Settle();
    PressLogged(330, 892, "[Effects]");
    OpenTheAudioPageOnTheBars();
    ShowTheWholeClip();
    ExpectDrawn("after a restart", Tone());
    for (int page = 0; page < 3; ++page) // to Editing, Effects, Main
        PressLogged(ExitX, ButtonY, "[Return]");
    ExitFromMain(z);
}

INSTANTIATE_TEST_SUITE_P(Devices, AudioRecordedWaveOnScreen,
                         testing::Values(Device::Local, Device::Server),
                         [](const testing::TestParamInfo<Device>& info) {
                             return std::string(info.param == Device::Local ? "local" : "server");
                         });

// Mono picked on the page, then Record: the take is drawn in the left display (the right one
// stays empty), monitored through a mono port while it records, and saved as a mono file of
// the frames recorded.
class AudioMonoRecordingOnScreen : public WaveformsOnScreen {
protected:
    AudioMonoRecordingOnScreen() : WaveformsOnScreen(Device::Local, Sound{48000, 1}) {}
};

TEST_F(AudioMonoRecordingOnScreen, AMonoTakeIsDrawnAndSavedAsOneChannel) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    MakeBarsWithTone();
    OpenTheAudioPageOnTheBars();
    PickFrom("AudioChannels", "Mono");
    const soak::DrawnItem* duration = Listed().Find("AudioRecDuration");
    ASSERT_TRUE(duration) << "no record duration";
    TypeValue(110, 822, "[" + duration->title + "]", std::to_string(kFrames));
    ASSERT_TRUE(Drawn(760, 850, 140, 44)) << "Record";
    PressLogged(830, 872, "[Record]");
    EXPECT_TRUE(WaitUntil([&] {
        const soak::DrawnItem* frame = Listed().Find("AudioPlayFrame");
        return frame && frame->title == "Frame " + std::to_string(kFrames);
    })) << "the recording did not count its frames";
    Settle();
    const soak::DrawnItem* channels = Listed().Find("AudioChannels");
    EXPECT_TRUE(channels && channels->title == "Mono") << "the take is not mono";
    ShowTheWholeClip();
    ExpectDrawn("recorded", {Display{560, 1, kFrames, kInputTone * 204 / 255}});
    Press(470, 772);
    Settle();
    TypeName("take");
    const fs::path saved = home / "audio/take.aiff";
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(saved); })) << Listed().message;
    EXPECT_TRUE(WaitUntil([&] { return Listed().page == "Audio"; })) << Listed().page;
    Settle();
    AiffSound back;
    ASSERT_EQ(AiffRead(saved.c_str(), &back), AIFF_OK);
    EXPECT_EQ(back.channels, 1);
    EXPECT_EQ(back.frames, 1920 * kFrames);
    int peak = 0;
    for (int16_t v : back.samples)
        peak = std::max(peak, std::abs(int(v)));
    EXPECT_NEAR(peak, kInputTone * 204 / 255, 100) << "the input's tone at the input level";
    Press(ExitX, ButtonY);
    EXPECT_TRUE(WaitUntil([&] { return Listed().confirm; })) << Listed().message;
    Press(ExitX, ButtonY); // no: the clip keeps its own track
    EXPECT_TRUE(WaitUntil([&] { return Listed().page == "Editing"; })) << Listed().page;
    for (int page = 0; page < 2; ++page) // to Effects, Main
        PressLogged(ExitX, ButtonY, "[Return]");
    ExitFromMain(z);
    // The recording was monitored through the output port, set up in mono for it (the file
    // device's stand-in input reads the same samples whatever the port, so the port's form is
    // what tells): a stereo port read the take's samples as half as many stereo frames.
    const std::string wav = testsupport::ReadFile(home / "played.wav");
    ASSERT_GE(wav.size(), 44u) << "nothing monitored";
    EXPECT_EQ(uint8_t(wav[22]) | uint8_t(wav[23]) << 8, 1) << "the ports' channels";
}

// The timeline's play on the Audio page: a loaded tone moves the meters' green bars while it
// plays (the play loop keeps to the frame rate on a display that does not pace its swaps), and
// they fall back to nothing when it ends.
class AudioPlayOnScreen : public WaveformsOnScreen, public testing::WithParamInterface<Device> {
protected:
    AudioPlayOnScreen() : WaveformsOnScreen(GetParam(), Sound{48000, 2}) {}
    // The local device plays into a private sound server's null sink, which takes the sound at
    // the pace of a card (the file device takes a whole track at once).
    void SetUp() override {
        WaveformsOnScreen::SetUp();
        if (device != Device::Local) return;
        pulse = home / "pulse";
        // The server lives until this test program ends, or the stop below.
        ASSERT_EQ(std::system(("ZINTH_PULSE_OWNER=" + std::to_string(getpid()) + " '" +
                               (testsupport::SourceDir() / "scripts/pulse-fixture").string() +
                               "' start '" + pulse.string() + "' >/dev/null")
                                  .c_str()),
                  0)
            << "the private sound server did not start";
        for (std::string& e : env)
            if (e.rfind("ALSA_CONFIG_PATH=", 0) == 0)
                e = "ALSA_CONFIG_PATH=" + (pulse / "asound.conf").string();
    }
    void TearDown() override {
        if (!pulse.empty())
            std::system(("'" + (testsupport::SourceDir() / "scripts/pulse-fixture").string() +
                         "' stop '" + pulse.string() + "'")
                            .c_str());
        WaveformsOnScreen::TearDown();
    }
    fs::path pulse;
    // Green pixels of the meter panel (1020, 380; 250 x 350).
    int Green(const Shot& shot) {
        int n = 0;
        for (int y = 380; y < 730 && shot; ++y)
            for (int x = 1020; x < 1270; ++x) {
                const uint8_t* p = shot->At(x, (screenHeight - 2) - y);
                n += p[0] < 60 && p[1] > 200 && p[2] < 60;
            }
        return n;
    }
};

TEST_P(AudioPlayOnScreen, TheMetersMoveWhileTheTrackPlaysAndFallBackAfter) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    // Three seconds of the tone, loaded as the page's track.
    AiffSound tone;
    tone.channels = 2;
    tone.rate = 48000;
    tone.frames = 48000 * 3;
    for (long i = 0; i < tone.frames; ++i)
        for (int c = 0; c < 2; ++c)
            tone.samples.push_back(
                int16_t(std::lround(kLoud * std::sin(2 * M_PI * 440 * i / 48000.0))));
    ASSERT_EQ(AiffWrite((home / "audio/tone.aiff").c_str(), tone), AIFF_OK);
    MakeBarsWithTone(75);
    OpenTheAudioPageOnTheBars();
    Press(160, 772);
    Settle();
    TypeName("tone");
    EXPECT_TRUE(WaitUntil([&] { return Listed().page == "Audio"; })) << Listed().page;
    Settle();
    const soak::DrawnItem* frame = Listed().Find("AudioPlayFrame");
    ASSERT_TRUE(frame);
    TypeValue(710, 822, "[" + frame->title + "]", "1");
    EXPECT_EQ(Green(Capture()), 0) << "the meters show a level before anything plays";
    ASSERT_TRUE(Drawn(130, 320, 56, 40)) << "play forward";
    Press(158, 340);
    int most = 0;
    EXPECT_TRUE(WaitUntil([&] { return (most = std::max(most, Green(Capture()))) > 2000; }))
        << "the meters stayed low while the tone played: " << most << " green pixels";
    EXPECT_TRUE(WaitUntil([&] { return Green(Capture()) == 0; }))
        << "the meters did not fall back once the track ended";
    Settle();
    for (int page = 0; page < 3; ++page) // to Editing, Effects, Main
        PressLogged(ExitX, ButtonY, "[Return]");
    ExitFromMain(z);
}

// The local device only: the simulated server's meters hold the fixed values it was started
// with, whatever its players play.
INSTANTIATE_TEST_SUITE_P(Devices, AudioPlayOnScreen, testing::Values(Device::Local),
                         [](const testing::TestParamInfo<Device>& info) {
                             return std::string(info.param == Device::Local ? "local" : "server");
                         });

std::string CaseName(const testing::TestParamInfo<std::tuple<Device, Sound>>& info) {
    const Device device = std::get<0>(info.param);
    const Sound sound = std::get<1>(info.param);
    return std::string(device == Device::Local ? "local" : "server") + std::to_string(sound.rate) +
           (sound.channels == 1 ? "mono" : "stereo");
}

INSTANTIATE_TEST_SUITE_P(Devices, AudioWaveOnScreen,
                         testing::Combine(testing::Values(Device::Local, Device::Server),
                                          testing::Values(Sound{48000, 2}, Sound{44100, 2},
                                                          Sound{22050, 1})),
                         CaseName);

} // namespace
