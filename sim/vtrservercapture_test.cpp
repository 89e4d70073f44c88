// A capture from tape with record audio on and the outside audio server as the audio device, end
// to end: the program starts sim-audioserver itself, the VTR capture starts the server's recorder
// (which records its source into the store, its start delayed), and the captured clip's track is
// that take, named as the recording, labelled "VTR_Capture", with the slip that puts its first
// picture's sound under the first picture: the recorder starts at the first picture, not while
// the deck prerolls, so the slip is its own start delay and lies within the Audio page's limits.
#include "audio/aiff.h"
#include "audio/audiocapture.h"
#include "audio/audioconfig.h"
#include "audio/audioparams.h"
#include "audio/servertest.h"
#include "audio/zozuvengine.h"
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

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

namespace vtrservercapture {

simtest::DeckLockedClock* ServerClock = nullptr;

// Named so that it runs alone with the other captures that follow the transport in real time.
class CaptureTestWithServerSound : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(store.home / "store");
        // Ten seconds of a ramp as what the server's input hears; its recorder starts 144 ms
        // (3.6 PAL frames) after it is asked to.
        AiffSound source;
        source.channels = 2;
        source.rate = 48000;
        source.frames = 48000 * 10;
        for (long i = 0; i < source.frames * 2; ++i)
            source.samples.push_back(int16_t(i % 20000));
        ASSERT_EQ(AiffWrite((store.home / "source.aiff").c_str(), source), AIFF_OK);
        testsupport::WriteFile(store.home / "audioserver.cfg",
                               "store " + (store.home / "store").string() + "\n" + ServerInput() +
                                   "record-delay 144\n");
        ErrorInit();
        audiotest::ResetClient();
        AudioResetForTests();
        testing::internal::CaptureStdout();
        AudioConfig("AudioDevice \"Zozuv\", \"48000HZ\"");
        AudioConfig(("AudioServer \"" + (testsupport::BinDir() / "sim-audioserver").string() + "\"")
                        .c_str());
        AudioInit_0();
        AudioInit_1();
        AudioInit_2();
        testing::internal::GetCapturedStdout();
        ASSERT_NE(zozuvAudioManager, nullptr) << "the audio server did not start";

        ASSERT_NO_FATAL_FAILURE(simtest::StartLockedPalDeck(3000, &deck, &clock));
        ServerClock = clock.get();
        ASSERT_NE(simtest::OpenVtrOn(*deck, "LTC"), nullptr);
        simtest::CaptureSettings();
        VideoFrameRate = 25;
        VideoDisplay.frameCount = [] { return ServerClock->Now(); };
        VideoDisplay.waitFrame = [] { return ServerClock->Wait(); };
        VtrFrameHooks = {};
        savedHooks = VtrHooks;
        VtrFrameHooks.readArea = [](int, int, int, int, void* b) {
            ServerClock->Read(b, FrameBufferSize);
        };
        RoleSet(ROLE_DESTINATION, 0, -1, 0);
        VtrHooks.audioCaptureStart = AudioVtrCaptureStart;
        VtrHooks.audioCaptureCued = AudioVtrCaptureCued;
        VtrHooks.audioCaptureHold = AudioVtrCaptureHold;
        VtrHooks.audioCaptureEnd = [](ClipRecord* c) { AudioEndVtrCapture(c, 0); };
        VtrAudioCapture = 1;
    }
    // What the server's recorder records from.
    virtual std::string ServerInput() {
        return "source " + (store.home / "source.aiff").string() + "\n";
    }
    void TearDown() override {
        VtrAudioCapture = 0;
        VtrHooks = savedHooks;
        simtest::CloseCaptureVtr();
        VideoFrameRate = 29.97f;
        ServerClock = nullptr;
        testing::internal::CaptureStdout();
        AudioUnInit();
        testing::internal::GetCapturedStdout();
        audiotest::ResetClient();
        AudioResetForTests();
    }

    // The take the last capture ended, from the server's store: audioFile names it, with the
    // label the end of the capture added after a colon.
    // The take as the store holds it under the name the clip's track plays (its channel files
    // are that name's ".1" and ".2").
    void ReadTake(const std::string& said, AiffSound* take) {
        const std::string name = audioFile;
        ASSERT_EQ(AiffRead((store.home / "store" / (name + ".aiff")).c_str(), take), AIFF_OK)
            << name << "\n"
            << said;
    }

    ClipStoreForTest store{200};
    audiotest::Env zinthHome{"ZINTH_HOME", store.home.path().c_str()};
    MpSession mp{2};
    std::unique_ptr<simtest::Deck> deck;
    std::unique_ptr<simtest::DeckLockedClock> clock;
    VtrHookTable savedHooks;
};

TEST_F(CaptureTestWithServerSound,
       TheClipsTrackIsTheRecordersTakeFromTheFirstPictureWithTheSlipOfItsStartDelay) {
    // Picking the destination on the VTR page monitors the server's input and prepares its
    // record file.
    VtrAudioFileNotPrep = 1;
    AudioMonitorFlag = 0;
    AudioVtrInputSelect();
    EXPECT_EQ(AudioMonitorFlag, 1);
    EXPECT_EQ(VtrAudioFileNotPrep, 0);
    EXPECT_EQ(std::string(audioFile).rfind("Audio_Zozuv_", 0), 0u) << audioFile;
    const std::string prepared = audioFile;
    testing::internal::CaptureStdout();
    ClipRecord* c = nullptr;
    // The console is read back before anything is asserted: an assertion with the capture still
    // open ends the whole program at the tear-down's capture, hiding what went wrong.
    const int raised = Raised([&] { c = VtrCapture(0, 0, 10, 0, 50, 1); });
    const std::string said = testing::internal::GetCapturedStdout();
    ASSERT_EQ(raised, -1) << ErrorLastText() << "\n" << said;
    ASSERT_NE(c, nullptr) << "capture status " << VtrCaptureStatus << "\n" << said;
    EXPECT_EQ(c->Frames, 50);

    // The take is in the server's store, as long as the recorder ran: the pictures less its
    // start delay, not the preroll.
    const std::string name = audioFile;
    EXPECT_EQ(name, prepared + ":VTR_Capture") << "the take is the file prepared at the pick";
    AiffSound take;
    ASSERT_NO_FATAL_FAILURE(ReadTake(said, &take));
    EXPECT_GE(take.frames, 46 * 1920) << "shorter than the pictures";
    EXPECT_LT(take.frames, (50 + 25) * 1920) << "the preroll is in the take";

    MoClip* track = getSoftAudioClip(c->SoftClip);
    ASSERT_NE(track, nullptr) << said;
    EXPECT_EQ(std::string(SoftClipGetName(track, 0)), name);
    EXPECT_STREQ(getSoftAudioLabel(c->SoftClip), "VTR_Capture");
    // The total slip is the start delay of 3.6 frames less the recorder's own two; the track's
    // slip its whole frames, within the page's limits (-Frames to Frames + 2).
    const size_t at = said.find("Audio total slip = ");
    ASSERT_NE(at, std::string::npos) << said;
    const double total = std::atof(said.c_str() + at + 19);
    EXPECT_NEAR(total, 3.6 - 2, 0.05) << said;
    EXPECT_EQ(getSoftAudioSlip(c->SoftClip), 1);
}

// Pen to pen with record audio on: the server's recorder starts with the first picture after
// the start press and stops at the second press, and the clip keeps that take as its track,
// labelled as a VTR capture: about as long as the pictures, none of the wait for the press.
struct PenToPenScript {
    bool started = false;
    int stopAfter = 40; // frames grabbed at the second press
};
PenToPenScript PenScript;

TEST_F(CaptureTestWithServerSound, PenToPenRecordsTheSoundOfThePicturesItKeeps) {
    VtrAudioFileNotPrep = 1;
    AudioVtrInputSelect();
    PenScript = {};
    VtrHooks.penDown = [] {
        if (!VtrEditInProgress) return 0;
        if (!PenScript.started) {
            // Pressed once the capture has shown the deck's position a few times.
            static int looks = 0;
            if (VtrHours < 0 || ++looks < 10) return 0;
            looks = 0;
            PenScript.started = true;
            return 1;
        }
        return VtrEditActive && VtrCaptureCount >= PenScript.stopAfter ? 1 : 0;
    };
    // A pen capture cannot go back for a frame read late, which a loaded machine makes now and
    // then: the clock holds its count until the program has read each frame.
    ServerClock->HoldLateTicks();
    VtrPlay();
    testing::internal::CaptureStdout();
    const int raised = Raised([] { VtrCaptureFromPenToPen(); });
    const std::string said = testing::internal::GetCapturedStdout();
    ASSERT_EQ(raised, -1) << ErrorLastText() << "\n" << said;
    ASSERT_EQ(Clip[0].size(), 1u) << said;
    const ClipRecord* c = Clip[0][0];
    EXPECT_EQ(c->Frames, 40);
    EXPECT_NE(said.find("Zozuv engine has started recording"), std::string::npos) << said;
    EXPECT_NE(said.find("Zozuv engine has stopped recording"), std::string::npos) << said;

    const std::string name = audioFile;
    EXPECT_EQ(name.substr(name.rfind(':') + 1), "VTR_Capture") << name;
    AiffSound take;
    ASSERT_NO_FATAL_FAILURE(ReadTake(said, &take));
    // The pictures less the recorder's start delay (3.6 frames) and less the time the server,
    // another process of a loaded machine, takes to hear the start, which the capture does not
    // wait for (up to six frames more measured beside busy processes on two processors).
    EXPECT_GE(take.frames, 30 * 1920) << "shorter than the pictures";
    EXPECT_LT(take.frames, (40 + 15) * 1920) << "the wait for the press is in the take";
    MoClip* track = getSoftAudioClip(c->SoftClip);
    ASSERT_NE(track, nullptr) << said;
    EXPECT_STREQ(getSoftAudioLabel(c->SoftClip), "VTR_Capture");
}

} // namespace vtrservercapture

namespace vtrservercapture {

// A server whose input has nothing to record from (no source, tone or line): its recorder runs
// but keeps nothing, so the captured clip keeps its pictures without a track, the message line
// says so, and no sound clip names a take the store does not hold.
class CaptureTestWithSilentServer : public CaptureTestWithServerSound {
protected:
    std::string ServerInput() override { return ""; }
};

TEST_F(CaptureTestWithSilentServer, ATakeTheServerDidNotKeepGivesTheClipNoTrack) {
    VtrAudioFileNotPrep = 1;
    AudioVtrInputSelect();
    testing::internal::CaptureStdout();
    ClipRecord* c = nullptr;
    const int raised = Raised([&] { c = VtrCapture(0, 0, 10, 0, 20, 1); });
    const std::string said = testing::internal::GetCapturedStdout();
    ASSERT_EQ(raised, -1) << ErrorLastText() << "\n" << said;
    ASSERT_NE(c, nullptr) << "capture status " << VtrCaptureStatus << "\n" << said;
    EXPECT_EQ(c->Frames, 20) << "the pictures are kept";
    EXPECT_EQ(getSoftAudioClip(c->SoftClip), nullptr) << said;
    EXPECT_NE(said.find("nothing reached the audio input during the capture: no track"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("Created Recorded Soft Audio Clip"), std::string::npos) << said;
    EXPECT_TRUE(std::filesystem::is_empty(store.home / "store")) << "a take was stored";
}

} // namespace vtrservercapture
