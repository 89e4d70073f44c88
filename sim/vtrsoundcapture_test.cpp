// A capture from tape with record audio on, end to end against the simulated deck: the VTR capture
// starts the sound task held, lets it go at the first picture and stops it at the last, and the
// captured clip gets the recording as its track. The line input is the monitor of a private sound
// server's null sink, which runs in real time, while paplay plays a chirp into the sink: the
// track holds the chirp, unbroken, and as many whole frames as the capture took pictures.
#include "audio/audiocapture.h"
#include "audio/audiopage.h"
#include "audio/audiotest.h"
#include "base/error.h"
#include "base/testhome.h"
#include "base/videostandard.h"
#include "clip/softclip.h"
#include "reels/clipstoretest.h"
#include "reels/roles.h"
#include "sim/deckclock.h"
#include "sim/decktest.h"
#include "tasks/mptest.h"
#include "testsupport/testsupport.h"
#include "video/videosettings.h"
#include "video/vtr.h"
#include "video/vtrcapture.h"
#include "video/vtrtimecode.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vtrsoundcapture {

constexpr int kFrameSamples = 3840; // 1920 stereo pairs, a PAL frame at 48 kHz
simtest::DeckLockedClock* SoundClock = nullptr;
std::chrono::steady_clock::time_point Released, ChirpFrom; // the first picture; the chirp's start

constexpr int kRate = 48000;
constexpr double kChirpSeconds = 20; // longer than a capture cued twice

// A linear chirp, 300 Hz to 3 kHz over its length: no stretch of it looks like another.
double Chirp(int64_t pair) {
    const double t = double(pair) / kRate, k = (3000.0 - 300.0) / kChirpSeconds;
    return 12000 * std::sin(2 * M_PI * (300 * t + k * t * t / 2));
}

// Where the left channel of track[0, n) lies in the chirp (in pairs), by its first stretch against
// every lag from `from` to `to`, and how well the whole track matches the chirp there
// (normalised correlation).
double MatchChirp(const std::vector<int16_t>& track, int64_t n, int64_t* lag, int64_t from = 0,
                  int64_t to = INT64_MAX) {
    const int64_t pairs = n / 2, window = 1024,
                  lags = std::min(int64_t(kChirpSeconds * kRate) - pairs, to);
    std::vector<double> chirp(size_t(kChirpSeconds * kRate));
    for (size_t i = 0; i < chirp.size(); ++i)
        chirp[i] = Chirp(int64_t(i));
    // Normalised at every lag: the plain product favours a lag a period or two off wherever the
    // chirp's window there holds a little more energy than at the lag itself, which low in the
    // sweep, where the window spans only a few periods, it often does.
    double best = -2;
    *lag = -1;
    const int64_t l0 = std::max<int64_t>(from, 0);
    double energy = 0;
    for (int64_t i = 0; i < window && l0 + i < int64_t(chirp.size()); ++i)
        energy += chirp[size_t(l0 + i)] * chirp[size_t(l0 + i)];
    for (int64_t l = l0; l < lags; ++l) {
        double c = 0;
        for (int64_t i = 0; i < window; ++i)
            c += track[size_t(2 * i)] * chirp[size_t(l + i)];
        if (energy > 0 && c / std::sqrt(energy) > best) best = c / std::sqrt(energy), *lag = l;
        energy += chirp[size_t(l + window)] * chirp[size_t(l + window)] -
                  chirp[size_t(l)] * chirp[size_t(l)];
    }
    if (*lag < 0) return 0;
    double xy = 0, xx = 0, yy = 0;
    for (int64_t i = 0; i < pairs; ++i) {
        const double x = track[size_t(2 * i)], y = chirp[size_t(*lag + i)];
        xy += x * y, xx += x * x, yy += y * y;
    }
    return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
}

// Named so that it runs alone with the other captures that follow the transport in real time.
class CaptureTestWithSound : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        pulse = new testsupport::TempDir;
        const std::string script = (testsupport::SourceDir() / "scripts/pulse-fixture").string();
        started = std::system(("ZINTH_PULSE_OWNER=" + std::to_string(getpid()) + " '" + script +
                               "' start '" + pulse->path().string() + "' >/dev/null")
                                  .c_str()) == 0;
        setenv("ALSA_CONFIG_PATH", (pulse->path() / "asound.conf").c_str(), 1);
        ALreloadconfig();
        std::vector<int16_t> chirp(size_t(kChirpSeconds * kRate) * 2);
        for (size_t i = 0; i < chirp.size(); ++i)
            chirp[i] = int16_t(std::lround(Chirp(int64_t(i / 2))));
        testsupport::WriteFile(
            pulse->path() / "chirp.raw",
            std::string(reinterpret_cast<const char*>(chirp.data()), chirp.size() * 2));
    }
    static void TearDownTestSuite() {
        const std::string script = (testsupport::SourceDir() / "scripts/pulse-fixture").string();
        std::system(("'" + script + "' stop '" + pulse->path().string() + "'").c_str());
        audiotest::RestoreDefaultPcm();
        delete pulse;
        pulse = nullptr;
    }
    // paplay playing the chirp into the sink, waited for until the server has its stream.
    void PlayChirp() {
        const std::string server = "PULSE_SERVER=unix:" + (pulse->path() / "native").string();
        const std::string pidFile = (dir / "paplay.pid").string();
        ASSERT_EQ(std::system((server +
                               " sh -c 'paplay --raw --format=s16le --rate=48000 "
                               "--channels=2 --device=zinth \"" +
                               (pulse->path() / "chirp.raw").string() + "\" & echo $! > \"" +
                               pidFile + "\"'")
                                  .c_str()),
                  0);
        player = std::atoi(testsupport::ReadFile(pidFile).c_str());
        ASSERT_GT(player, 0);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            FILE* p = popen((server + " pactl list short sink-inputs").c_str(), "r");
            char line[256];
            const bool playing = p && std::fgets(line, sizeof line, p) != nullptr;
            if (p) pclose(p);
            if (playing) {
                ChirpFrom = std::chrono::steady_clock::now();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        FAIL() << "paplay's stream never reached the sound server";
    }

    void SetUp() override {
        ASSERT_TRUE(started) << "the private sound server did not start";
        ALresetparams();
        ASSERT_NO_FATAL_FAILURE(simtest::StartLockedPalDeck(3000, &deck, &clock));
        SoundClock = clock.get();
        ASSERT_NE(simtest::OpenVtrOn(*deck, "LTC"), nullptr);
        simtest::CaptureSettings();
        // A loaded machine makes a picture late now and then, which costs an attempt: room for
        // a few of those besides the late picture a case plants.
        VtrOutputRetryNumeric.value = 5;
        VideoDisplay.frameCount = [] { return SoundClock->Now(); };
        VideoDisplay.waitFrame = [] {
            if (JumpAt >= 0 && VtrCaptureCount == JumpAt && VtrEditActive) {
                JumpAt = -1;
                SoundClock->Jump(2); // the picture due now is late
            }
            return SoundClock->Wait();
        };
        JumpAt = -1;
        VtrFrameHooks = {};
        savedHooks = VtrHooks;
        VtrFrameHooks.readArea = [](int, int, int, int, void* b) {
            SoundClock->Read(b, FrameBufferSize);
        };
        VtrHooks.penDown = [] { return PenAfter >= 0 && VtrCaptureCount >= PenAfter ? 1 : 0; };
        PenAfter = -1;
        RoleSet(ROLE_DESTINATION, 0, -1, 0);

        VtrHooks.audioCaptureStart = AudioVtrCaptureStart;
        VtrHooks.audioCaptureHold = [](int hold) {
            // The first picture's release; a re-cue's releases the sound again later.
            if (!hold && Released == std::chrono::steady_clock::time_point{})
                Released = std::chrono::steady_clock::now();
            if (hold == 2 && Recued < 0) Recued = VtrCaptureCount;
            if (hold == 2) Recues.push_back(VtrCaptureCount);
            AudioVtrCaptureHold(hold);
        };
        VtrHooks.audioCaptureEnd = [](ClipRecord* c) { AudioEndVtrCapture(c, 0); };
        VtrAudioCapture = 1;
    }
    void TearDown() override {
        if (player > 0) kill(player, SIGTERM);
        VtrAudioCapture = 0;
        VtrHooks = savedHooks;
        simtest::CloseCaptureVtr();
        SoundClock = nullptr;
    }

    static inline testsupport::TempDir* pulse = nullptr;
    static inline bool started = false;
    static inline int PenAfter = -1;
    static inline int JumpAt = -1;         // the count at which a picture is late
    static inline int Recued = -1;         // the pictures kept at the first re-cue
    static inline std::vector<int> Recues; // the pictures kept at each re-cue
    testsupport::TempDir dir;
    int player = -1;
    // Room for every case's clip: a capture the pen stops takes every free frame at its start,
    // and ends at the last of them if the pen comes later.
    ClipStoreForTest store{600};
    MpSession mp{2};
    audiotest::ClipSampleHooks sampleHooks;
    audiotest::MemoryDataFrames dataFrames;
    std::unique_ptr<simtest::Deck> deck;
    std::unique_ptr<simtest::DeckLockedClock> clock;
    audiotest::LocalStereoBuffer local{250};
    std::vector<int16_t>& buffer = local.samples;
    VtrHookTable savedHooks;
};

// A whole capture, and one the pen stops: the track is the sound heard from the first picture
// to the last, in whole frames, as many as the clip's pictures (a frame either way for where the
// port's chunks fall against the pictures).
TEST_F(CaptureTestWithSound, TheCapturedClipsTrackHoldsTheChirpInWholeFrames) {
    struct Case {
        const char* what;
        int penAfter, kept; // the pen after that many pictures (-1 never); the clip's pictures
        int lateAt;         // the picture made late, which cues the deck again (-1 none)
    } cases[] = {{"a whole capture", -1, 100, -1},
                 {"the pen after 30 pictures", 30, 30, -1},
                 {"the pen after 30 pictures, the 13th late", 30, 30, 12}};
    // Stopped by the pen, the clip keeps the pictures written by then, at most those grabbed.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        PlayChirp();
        PenAfter = k.penAfter;
        JumpAt = k.lateAt;
        Released = {};
        Recued = -1;
        Recues.clear();
        ClipRecord* c = nullptr;
        if (k.penAfter < 0) {
            ASSERT_EQ(Raised([&] { c = VtrCapture(0, 0, 10, 0, 100, 1); }), -1);
        } else {
            // The capture page's capture from the record in point, stopped by the pen.
            VtrRecStartOn = 0;
            VtrRecStopOn = 1;
            VtrRecIn.hours().value = VtrRecIn.minutes().value = VtrRecIn.frames().value = 0;
            VtrRecIn.seconds().value = 10;
            const size_t before = Clip[0].size();
            const int raised = Raised([] { VtrInputEdit(); });
            VtrRecStopOn = 3;
            ASSERT_EQ(raised, -1);
            ASSERT_EQ(Clip[0].size(), before + 1);
            c = Clip[0].back();
        }
        kill(player, SIGTERM);
        player = -1;
        ASSERT_NE(c, nullptr) << "capture status " << VtrCaptureStatus;
        ASSERT_EQ(c->Frames, k.kept) << "every picture grabbed before the pen is kept";
        EXPECT_EQ(AudioCaptureRunning(), 0) << "the sound task ended with the capture";
        EXPECT_EQ(AudioClipType, AUDIO_CLIP_NONE) << "the recording handed to the clip";
        ASSERT_NE(getSoftAudioClip(c->SoftClip), nullptr);
        EXPECT_STREQ(getSoftAudioLabel(c->SoftClip), "VTR_Capture");

        std::fill(buffer.begin(), buffer.end(), int16_t(0));
        ASSERT_EQ(AudioSetup(c, 1), 1);
        const int64_t n = AudioState.AudioNumSamples;
        EXPECT_EQ(n % kFrameSamples, 0) << n;
        EXPECT_NEAR(double(n / kFrameSamples), c->Frames, 1);
        int64_t lag = 0;
        // Across a re-cue the chirp, which plays on in real time, is heard from later on: the
        // part before the late picture is matched (a loaded machine may make one late too).
        if (k.lateAt >= 0) {
            EXPECT_NE(std::find(Recues.begin(), Recues.end(), k.lateAt), Recues.end())
                << "the late picture cues the deck again";
        }
        const int64_t before =
            Recued < 0 ? n : std::min<int64_t>(n, int64_t(Recued) * kFrameSamples);
        // Looked for where the bounds below allow it, and a little beyond.
        const double first = std::chrono::duration<double>(Released - ChirpFrom).count() * kRate;
        const double match =
            MatchChirp(buffer, before, &lag, int64_t(first) - 4800, int64_t(first) + 48000);
        std::printf("track of %lld frames for %d pictures, from %.0f pairs after the first "
                    "picture, matching the chirp by %.4f\n",
                    (long long)(n / kFrameSamples), c->Frames, double(lag) - first, match);
        EXPECT_GT(match, 0.99);
        // The next attempt's pictures run up to the one after it, if any.
        const int64_t next =
            Recues.size() > 1 ? std::min<int64_t>(n, int64_t(Recues[1]) * kFrameSamples) : n;
        if (Recued >= 0 && before < next) {
            // From the next attempt's first picture the track is the input heard then, unbroken.
            const std::vector<int16_t> after(buffer.begin() + before, buffer.begin() + next);
            int64_t later = 0;
            EXPECT_GT(MatchChirp(after, int64_t(after.size()), &later), 0.99);
        }
        // The track starts with the first picture, heard the port's latency late: nothing of
        // what the input held before.
        EXPECT_GT(double(lag) - first, -1920.0);
        EXPECT_LT(double(lag) - first, 24000.0);
    }
}

} // namespace vtrsoundcapture
