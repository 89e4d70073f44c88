// Sound through the simulated deck, end to end in real time: a clip with a track is printed onto
// the deck with Audio dump and A1/A2, and captured back with record audio on. The deck records
// what reaches its audio input during the edit onto its tracks at the head's frame and plays
// them back at the head while the tape plays. Board 0 is a picture in memory whose swaps go out
// on the deck's input cable and whose live area shows its output cable, on a real-time frame
// clock the deck follows. The local device's sound goes through a private sound server: its
// output into a null sink whose monitor is the deck's audio input, the deck's output into a
// second null sink whose monitor the program records. The clip's pictures come back exactly,
// and the clicks of its sound within a frame of where they were.
#include "audio/aiff.h"
#include "audio/audiocapture.h"
#include "audio/audioconfig.h"
#include "audio/audiopage.h"
#include "audio/audioparams.h"
#include "audio/audioplay.h"
#include "audio/audioport.h"
#include "audio/audiorefmap.h"
#include "audio/audiotest.h"
#include "audio/servertest.h"
#include "audio/zozuvengine.h"
#include "base/error.h"
#include "base/testhome.h"
#include "base/videostandard.h"
#include "clip/softclip.h"
#include "edit/play.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "framestore/storage.h"
#include "platform/frameclock.h"
#include "platform/videocable.h"
#include "reels/clipstoretest.h"
#include "reels/reels.h"
#include "reels/roles.h"
#include "sim/capturetest.h"
#include "sim/decktest.h"
#include "sim/tapecode.h"
#include "tasks/mptest.h"
#include "testsupport/testsupport.h"
#include "video/videosettings.h"
#include "video/vtr.h"
#include "video/vtrcapture.h"
#include "video/vtrtimecode.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace vtrdecksound {

constexpr int kWidth = 720, kHeight = 576;
constexpr int kFrames = 50, kPairsPerFrame = 1920, kFirstCode = 5000;
const int kClicks[] = {10, 20, 30};

// Board 0 in memory on a real-time clock: the live area shows the frame the deck's output brought
// at the retrace before; a swap sends the drawn frame on the deck's input at the next retrace.
struct Board {
    platform::FrameClock clock;
    platform::VideoCable fromDeck, toDeck;
    std::vector<unsigned char> front, back, uyvy, rgb;

    bool Receive(uint64_t count) {
        fromDeck.WaitForStamp(count, 60);
        uint64_t stamp = 0;
        if (!fromDeck.ReceiveAtOrBefore(count, uyvy.data(), &stamp)) return false;
        platform::UyvyToRgb(uyvy.data(), kWidth, kHeight, rgb.data());
        return true;
    }
    static void Flip(const unsigned char* from, unsigned char* to) {
        const size_t row = size_t(kWidth) * 3;
        for (int j = 0; j < kHeight; j++)
            std::copy(from + size_t(j) * row, from + size_t(j + 1) * row,
                      to + size_t(kHeight - 1 - j) * row);
    }
    void Send(uint64_t count) {
        Flip(front.data(), rgb.data());
        platform::RgbToUyvy(rgb.data(), kWidth, kHeight, uyvy.data());
        toDeck.Send(count, uyvy.data());
    }
};
Board* TheBoard = nullptr;
// A process killed once the board has put out this many pictures (the audio server mid-print).
struct KillAt {
    int swaps = -1;
    pid_t pid = -1;
    int seen = 0;
} Killer;
void CountSwap() {
    if (++Killer.seen == Killer.swaps && Killer.pid > 0) kill(Killer.pid, SIGKILL);
}

// Where the clicks of a stereo track lie (in pairs): the first sample of each run of steps far
// steeper than the tone's, on the left (A1) or right (A2) channel.
std::vector<int64_t> Clicks(const int16_t* pairs, int64_t n, int channel) {
    std::vector<int64_t> at;
    int64_t last = -1000000;
    for (int64_t i = 1; i < n; ++i) {
        const int step = std::abs(int(pairs[2 * i + channel]) - int(pairs[2 * (i - 1) + channel]));
        // The tone's steepest step at a quarter of full scale is some 1100 (8192 where it ends on
        // tape, cut off at a peak); a click's edges some 45000.
        if (step > 16000) {
            if (i - last > 4800) at.push_back(i - 1);
            last = i;
        }
    }
    return at;
}

// The clip's picture n: the tape code of kFirstCode + n with the generated pattern, in RGB as
// the framestore keeps it (bottom line first).
std::vector<uint8_t> Picture(int n) {
    std::vector<unsigned char> uyvy(size_t(kWidth) * kHeight * 2),
        rgb(size_t(kWidth) * kHeight * 3);
    sim::TapeGenerate(kFirstCode + n, kWidth, kHeight, uyvy.data());
    platform::UyvyToRgb(uyvy.data(), kWidth, kHeight, rgb.data());
    std::vector<uint8_t> frame(rgb.size());
    Board::Flip(rgb.data(), frame.data());
    return frame;
}

// The code a framestore frame carries, or -1.
int CodeOf(const std::vector<uint8_t>& frame) {
    return sim::TapeCodeRead(
        [&](int x, int y) { return int(frame[(size_t(kHeight - 1 - y) * kWidth + x) * 3 + 1]); },
        sim::TapeCodeX, sim::TapeCodeY);
}

// The deck on the board and the program's VTR on it, with the clip's sound made; the audio
// device and the deck's audio cables are the derived fixture's.
class DeckSoundFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        pulse = new testsupport::TempDir;
        const std::string script = (testsupport::SourceDir() / "scripts/pulse-fixture").string();
        started = std::system(("ZINTH_PULSE_OWNER=" + std::to_string(getpid()) + " '" + script +
                               "' start '" + pulse->path().string() + "' deck >/dev/null")
                                  .c_str()) == 0;
        setenv("ALSA_CONFIG_PATH", (pulse->path() / "asound.conf").c_str(), 1);
        ALreloadconfig();
        // Two seconds of a 1 kHz tone at a quarter of full scale, clicking for 2 ms at the first
        // sample of frames 10, 20 and 30.
        const std::string d = pulse->path().string();
        std::string mix = "sox -m -v 1 '" + d + "/tone.wav'";
        std::string make = "sox -n -r 48000 -c 2 -b 16 -e signed-integer '" + d +
                           "/tone.wav' synth 2 sine 1000 vol 0.25";
        for (int f : kClicks) {
            const std::string click = d + "/click" + std::to_string(f) + ".wav";
            make += " && sox -n -r 48000 -c 2 -b 16 -e signed-integer '" + click +
                    "' synth 0.002 square 2000 vol 0.7 pad " + std::to_string(f * 0.04);
            mix += " -v 1 '" + click + "'";
        }
        mix += " -t raw -e signed-integer -b 16 -L '" + d + "/sound.raw' trim 0 2";
        made = std::system((make + " && " + mix).c_str()) == 0;
    }
    static void TearDownTestSuite() {
        const std::string script = (testsupport::SourceDir() / "scripts/pulse-fixture").string();
        std::system(("'" + script + "' stop '" + pulse->path().string() + "'").c_str());
        audiotest::RestoreDefaultPcm();
        delete pulse;
        pulse = nullptr;
    }

    // The deck's audio cables.
    virtual std::vector<std::string> DeckAudio() const = 0;

    void SetUp() override {
        ASSERT_TRUE(started) << "the private sound server did not start";
        ASSERT_TRUE(made) << "sox did not make the clip's sound";
        ALresetparams();
        const std::string run = (store.home.path() / "run").string();
        const std::string clockPath = run + "/clock", out = run + "/deck.out",
                          in = run + "/deck.in";
        std::string why;
        ASSERT_TRUE(board.clock.Open(clockPath, &why)) << why;
        board.clock.SetRate(25);
        board.clock.SetStepped(false);
        VtrResetDefinitions();
        VideoStandard = VIDEO_STANDARD_PAL;
        VtrTimeCodeSetStandard(true);
        VideoFrameRate = 25;
        std::vector<std::string> options{"--standard",  "pal",  "--start",    "0",       "--length",
                                         "3000",        "--at", "0",          "--clock", clockPath,
                                         "--video-out", out,    "--video-in", in};
        for (const std::string& o : DeckAudio())
            options.push_back(o);
        deck = std::make_unique<simtest::Deck>(options);
        ASSERT_TRUE(deck->ready());
        ASSERT_TRUE(board.fromDeck.Open(out, kWidth, kHeight, &why)) << why;
        ASSERT_TRUE(board.toDeck.Open(in, kWidth, kHeight, &why)) << why;
        board.front.assign(size_t(kWidth) * kHeight * 3, 0);
        board.back = board.rgb = board.front;
        board.uyvy.assign(size_t(kWidth) * kHeight * 2, 0);
        TheBoard = &board;
        ASSERT_NE(simtest::OpenVtrOn(*deck, "LTC"), nullptr);
        VideoDevice = VIDEO_BOARD_0;
        VideoDisplay.frameCount = [] { return unsigned(TheBoard->clock.Count()); };
        VideoDisplay.waitFrame = [] { return unsigned(TheBoard->clock.WaitNext()); };
        VideoDisplay.liveRefresh = [] {
            Board& b = *TheBoard;
            const uint64_t count = b.clock.WaitNext();
            if (b.Receive(count - 1)) Board::Flip(b.rgb.data(), b.front.data());
        };
        VtrFrameHooks = {};
        VtrFrameHooks.readArea = [](int, int, int, int, void* buffer) {
            std::memcpy(buffer, TheBoard->front.data(), TheBoard->front.size());
        };
        VtrFrameHooks.drawArea = [](int, int, int width, int height, int, const void* p) {
            std::memcpy(TheBoard->back.data(), p,
                        std::min(TheBoard->back.size(), size_t(width) * height * 3));
        };
        VtrFrameHooks.swap = [] {
            Board& b = *TheBoard;
            const uint64_t count = b.clock.WaitNext();
            std::swap(b.front, b.back);
            b.Send(count);
            CountSwap();
        };
        VtrFrameHooks.swapUnchanged = [] {
            Board& b = *TheBoard;
            b.toDeck.Send(b.clock.WaitNext(), b.uyvy.data());
            CountSwap();
        };
        VtrFrameHooks.clearArea = [] {
            std::fill(TheBoard->front.begin(), TheBoard->front.end(), 0);
            std::fill(TheBoard->back.begin(), TheBoard->back.end(), 0);
        };
        VtrFrameHooks.scissorVideo = [](int) {};
        savedVtrHooks = VtrHooks;
        VtrHooks.liveVideoBoth = [] { VideoGrabFrame(); };
        Vtr[VtrCurrent].preroll = VtrPreRollNumeric.value = 25;
        Vtr[VtrCurrent].playDelay = -1;
        Vtr[VtrCurrent].recordDelay = 0;
        // The deck runs on a few frames after an edit, as the page's post-roll has it.
        VtrPostRollNumeric.value = 5;
        // A loaded machine makes a picture late now and then, which costs an attempt.
        VtrOutputRetryNumeric.value = 5;
        VideoBufferX = VideoBufferY = 0;
        VideoBufferXX = int16_t(kWidth - 1);
        VideoBufferYY = int16_t(kHeight - 1);
        savedPlayHooks = PlayHooks;
        PlayHooks.audioSetup = [](ClipRecord* c, int frame) { AudioEnable = AudioSetup(c, frame); };
        PlayHooks.audioPlaySet = AudioPlaySet;
        PlayHooks.audioPlayGo = AudioPlayGo;
        PlayHooks.audioPlayStop = AudioPlayStop;
        VtrHooks.audioCaptureStart = AudioVtrCaptureStart;
        VtrHooks.audioCaptureCued = AudioVtrCaptureCued;
        VtrHooks.audioCaptureHold = AudioVtrCaptureHold;
        VtrHooks.audioCaptureEnd = [](ClipRecord* c) { AudioEndVtrCapture(c, 0); };
        VtrHooks.audioPrintEnd = AudioVtrPrintEnd;
        Killer = KillAt{};
    }
    void TearDown() override {
        VtrAudioDump = VtrAudioCapture = 0;
        PlayHooks = savedPlayHooks;
        VtrHooks = savedVtrHooks;
        VtrLocationProcess(2);
        VtrCloseCurrent();
        VtrResetDefinitions();
        VideoDisplay = {};
        VtrFrameHooks = {};
        VideoStandard = VIDEO_STANDARD_NTSC;
        VideoFrameRate = 29.97f;
        TheBoard = nullptr;
    }

    // The clip to print: its pictures the tape codes from kFirstCode; its track is the derived
    // fixture's.
    ClipRecord* MakePictures() {
        ClipRecord* c = ReelAllocateClip(0, 0, -1);
        for (int i = 0; i < kFrames; i++) {
            std::vector<uint8_t> p = Picture(i);
            p.resize(std::max(p.size(), size_t(FrameBufferSize))); // room for the frame's stamp
            const int frame = allocFreeFrame();
            WriteFrame(frame, p.data());
            ClipAllocateFrames(c, 1);
            ClipFramePtr->No = frame;
        }
        return c;
    }
    // The sound sox made, little-endian stereo.
    static std::string SoundBytes() {
        const std::string bytes = testsupport::ReadFile(pulse->path() / "sound.raw");
        EXPECT_EQ(bytes.size(), size_t(kFrames) * kPairsPerFrame * 4);
        return bytes;
    }

    // Prints the front clip at 00:00:10:00 with Audio dump on A1 and A2; the print's result.
    int Print() {
        VtrAudioDump = 1, VtrAudioA1 = 1, VtrAudioA2 = 1;
        int result = -1;
        const int raised =
            Raised([&] { result = VtrOutputClip(0, 0, 10, 0, 0, 0, 0, 0, kFrames, 0); });
        VtrAudioDump = 0;
        AudioWaitPlayDone();
        EXPECT_EQ(raised, -1) << ErrorLastText();
        return result;
    }

    // Captures 00:00:10:00 for the clip's length with record audio on (or off): the clip.
    ClipRecord* Capture(int withSound = 1) {
        VtrAudioCapture = withSound;
        RoleSet(ROLE_DESTINATION, 0, -1, 0);
        ClipRecord* c = nullptr;
        const int raised = Raised([&] { c = VtrCapture(0, 0, 10, 0, kFrames, 1); });
        VtrAudioCapture = 0;
        EXPECT_EQ(raised, -1) << ErrorLastText();
        return c;
    }

    // The captured clip's pictures are the printed ones, code and pixels.
    static void ExpectPictures(const ClipRecord* c) {
        ASSERT_EQ(c->Frames, kFrames);
        for (int i = 0; i < kFrames; ++i) {
            std::vector<uint8_t> got = ClipStoreForTest::Read(c, i);
            got.resize(size_t(kWidth) * kHeight * 3);
            ASSERT_EQ(CodeOf(got), kFirstCode + i) << "picture " << i;
            // What went out on the cable and came back, as the cable's conversion makes it.
            std::vector<uint8_t> want = Picture(i), rgb(want.size());
            std::vector<unsigned char> uyvy(size_t(kWidth) * kHeight * 2);
            Board::Flip(want.data(), rgb.data());
            platform::RgbToUyvy(rgb.data(), kWidth, kHeight, uyvy.data());
            platform::UyvyToRgb(uyvy.data(), kWidth, kHeight, rgb.data());
            Board::Flip(rgb.data(), want.data());
            ASSERT_TRUE(got == want) << "picture " << i << " differs from the one printed";
        }
    }

    static inline testsupport::TempDir* pulse = nullptr;
    static inline bool started = false, made = false;
    ClipStoreForTest store{600};
    MpSession mp{2};
    audiotest::ClipSampleHooks sampleHooks;
    audiotest::MemoryDataFrames dataFrames;
    Board board;
    std::unique_ptr<simtest::Deck> deck;
    VtrHookTable savedVtrHooks;
    PlayHookTable savedPlayHooks;
};

// The local device: its output into the null sink "zinth", whose monitor is the deck's input;
// the deck's output into "zinthdeck", whose monitor the program records.
// Named so that it runs alone with the other captures that follow the transport in real time.
class CaptureTestThroughDeckSound : public DeckSoundFixture {
protected:
    std::vector<std::string> DeckAudio() const override {
        return {"--audio-in", "alsa:deckin", "--audio-out", "alsa:deckout"};
    }
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(DeckSoundFixture::SetUp());
        // An output port on the sound server, as the program's start-up opens it.
        ALconfig config = ALnewconfig();
        ALsetchannels(config, 2);
        AudioState.outputPort = ALopenport("ZINTH output", "w", config);
        ALfreeconfig(config);
        ASSERT_NE(AudioState.outputPort, nullptr);
    }
    void TearDown() override {
        AudioPlayStop();
        AudioWaitCaptureTask();
        if (AudioState.outputPort) ALcloseport(AudioState.outputPort);
        AudioState.outputPort = nullptr;
        DeckSoundFixture::TearDown();
    }
    // The clip with the sound as its recorded track.
    ClipRecord* MakeClip() {
        ClipRecord* c = MakePictures();
        const std::string bytes = SoundBytes();
        std::fill(local.samples.begin(), local.samples.end(), int16_t(0));
        std::memcpy(local.samples.data(), bytes.data(),
                    std::min(bytes.size(), local.samples.size() * 2));
        AudioState.AudioNumSamples = int64_t(kFrames) * kPairsPerFrame * 2;
        std::snprintf(AudioLabel, sizeof AudioLabel, "Tone");
        AudioClipType = AUDIO_CLIP_RECORDED;
        AudioEndVtrCapture(c, 0);
        EXPECT_NE(getSoftAudioClip(c->SoftClip), nullptr) << "the clip has no track to print";
        return c;
    }
    // The captured clip's track, from its first frame: its pairs.
    std::vector<int16_t> Track(ClipRecord* c) {
        std::fill(local.samples.begin(), local.samples.end(), int16_t(0));
        EXPECT_EQ(AudioSetup(c, 1), 1);
        return std::vector<int16_t>(local.samples.begin(),
                                    local.samples.begin() + AudioState.AudioNumSamples);
    }

    audiotest::LocalStereoBuffer local{250};
};

// Both channels of a track click within a frame of frames 10, 20 and 30 (pairs from the clip's
// first frame).
void ExpectClicks(const std::vector<int16_t>& track, double slipFrames = 0) {
    for (int channel = 0; channel < 2; ++channel) {
        const std::vector<int64_t> clicks =
            Clicks(track.data(), int64_t(track.size() / 2), channel);
        std::string where;
        for (int64_t at : clicks)
            where += " " + std::to_string(double(at) / kPairsPerFrame - slipFrames);
        std::printf("channel %d: clicks at frames%s\n", channel + 1, where.c_str());
        ASSERT_EQ(clicks.size(), std::size(kClicks)) << "channel " << channel + 1 << ":" << where;
        for (size_t k = 0; k < clicks.size(); ++k)
            EXPECT_NEAR(double(clicks[k]) / kPairsPerFrame - slipFrames, kClicks[k], 1.0)
                << "channel " << channel + 1 << ":" << where;
    }
}

// The deck's count of the pairs its tracks hold.
long DeckSound(simtest::Deck& deck) {
    std::istringstream sound(deck.Control("sound"));
    std::string ok;
    long recorded = -1;
    sound >> ok >> recorded;
    return recorded;
}

// The sound the deck's tracks hold under the printed pictures (from 00:00:10:00), in pairs.
std::vector<int16_t> TapeSound(simtest::Deck& deck, const std::filesystem::path& dir) {
    const std::string path = (dir / "tracks.raw").string();
    EXPECT_EQ(deck.Control("tracks 250 " + std::to_string(kFrames) + " " + path), "ok");
    const std::string bytes = testsupport::ReadFile(path);
    std::vector<int16_t> pairs(bytes.size() / 2);
    std::memcpy(pairs.data(), bytes.data(), pairs.size() * 2);
    return pairs;
}

// The clip's sound goes onto the deck's tracks with its pictures and comes back with them: both
// channels click within a frame of frames 10, 20 and 30 of the captured clip.
TEST_F(CaptureTestThroughDeckSound, ThePrintedClipComesBackWithItsPicturesAndItsClicks) {
    ClipRecord* source = MakeClip();
    RoleSet(ROLE_FRONT, 0, 0, 0);
    ASSERT_EQ(FrontClipPtr, source);
    AudioEnable = 1;
    ASSERT_EQ(Print(), 0) << ErrorLastText();
    EXPECT_GE(DeckSound(*deck), (kFrames - 1) * kPairsPerFrame) << "the tracks recorded too little";
    std::printf("on tape:\n");
    ExpectClicks(TapeSound(*deck, store.home.path()));

    ClipRecord* c = Capture();
    ASSERT_NE(c, nullptr) << "capture status " << VtrCaptureStatus;
    ASSERT_NO_FATAL_FAILURE(ExpectPictures(c));
    ASSERT_NE(getSoftAudioClip(c->SoftClip), nullptr) << "captured without its sound";
    ExpectClicks(Track(c));
}

// Nothing reaches the program's input while the deck plays its tracks (their cable silent), or
// the tracks hold nothing (the deck's input was silent during the print): the clip is captured
// with its pictures and without a track, and the message line says that no sound came.
TEST_F(CaptureTestThroughDeckSound, ACaptureThatHearsNothingKeepsItsPicturesWithoutATrack) {
    const struct Case {
        const char* what;
        bool print; // printed first, the deck's input silent; else its output silent
    } cases[] = {{"the deck's audio output silent", false},
                 {"the deck's audio input silent during the print", true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_EQ(deck->Control("audio off"), "ok");
        if (k.print) {
            MakeClip();
            RoleSet(ROLE_FRONT, 0, int(Clip[0].size()) - 1, 0);
            AudioEnable = 1;
            ASSERT_EQ(Print(), 0) << ErrorLastText();
            EXPECT_EQ(DeckSound(*deck), 0) << "the tracks recorded a silent input";
            ASSERT_EQ(deck->Control("audio on"), "ok");
        }
        testing::internal::CaptureStdout();
        ClipRecord* c = Capture();
        const std::string said = testing::internal::GetCapturedStdout();
        ASSERT_EQ(deck->Control("audio on"), "ok");
        ASSERT_NE(c, nullptr) << "capture status " << VtrCaptureStatus << "\n" << said;
        EXPECT_EQ(c->Frames, kFrames) << "the pictures are kept";
        EXPECT_EQ(getSoftAudioClip(c->SoftClip), nullptr) << "a silent track reported as sound";
        EXPECT_NE(said.find("No sound reached the audio input"), std::string::npos) << said;
        EXPECT_EQ(AudioClipType, AUDIO_CLIP_NONE);
    }
}

// The outside audio server as the audio device, reached over the network (REMOTE_SAM): its
// players' mix goes into a file the deck's input reads as it grows, and the deck's output into
// a file the server's line input reads.
class CaptureTestThroughDeckServerSound : public DeckSoundFixture {
protected:
    std::vector<std::string> DeckAudio() const override {
        return {"--audio-in", "file:" + (store.home / "server.sink").string() + ",8", "--audio-out",
                "file:" + (store.home / "server.line").string()};
    }
    void SetUp() override {
        server = std::make_unique<audiotest::Server>(
            std::vector<std::string>{"--sink", (store.home / "server.sink").string(), "--line-in",
                                     (store.home / "server.line").string()});
        ASSERT_TRUE(server->ready()) << "the audio server did not start";
        remote = std::make_unique<audiotest::Env>("REMOTE_SAM", server->host().c_str());
        ErrorInit();
        audiotest::ResetClient();
        AudioResetForTests();
        testing::internal::CaptureStdout();
        AudioConfig("AudioDevice \"Zozuv\", \"48000HZ\"");
        AudioInit_0();
        AudioInit_1();
        AudioInit_2();
        testing::internal::GetCapturedStdout();
        ASSERT_NE(zozuvAudioManager, nullptr) << "the audio server did not start";
        ASSERT_NO_FATAL_FAILURE(DeckSoundFixture::SetUp());
    }
    void TearDown() override {
        DeckSoundFixture::TearDown();
        testing::internal::CaptureStdout();
        AudioUnInit();
        testing::internal::GetCapturedStdout();
        audiotest::ResetClient();
        AudioResetForTests();
    }
    // The clip with the sound as a sound of the server's store, its track.
    ClipRecord* MakeClip() {
        ClipRecord* c = MakePictures();
        const std::string bytes = SoundBytes();
        AiffSound sound;
        sound.channels = 2;
        sound.rate = 48000;
        sound.frames = long(bytes.size() / 4);
        sound.samples.resize(bytes.size() / 2);
        std::memcpy(sound.samples.data(), bytes.data(), bytes.size());
        EXPECT_EQ(AiffWrite((std::filesystem::path(server->store()) / "Tone.aiff").c_str(), sound),
                  AIFF_OK);
        AudioParams params{};
        getAudioParams(&params);
        MoClip* audio = SoftARecordCreate(&params, "Tone");
        EXPECT_NE(audio, nullptr);
        if (!audio) return c;
        setSoftAudioClip(c->SoftClip, audio, "Tone", 0, 30);
        SoftClipSetName(audio, "Tone", 0);
        addAudioRef("Tone.1");
        addAudioRef("Tone.2");
        return c;
    }
    // The take the last capture recorded, as the store holds it.
    std::vector<int16_t> Take() {
        AiffSound take;
        EXPECT_EQ(
            AiffRead((std::filesystem::path(server->store()) / (std::string(audioFile) + ".aiff"))
                         .c_str(),
                     &take),
            AIFF_OK)
            << audioFile;
        return std::vector<int16_t>(take.samples.begin(), take.samples.end());
    }

    audiotest::Env zinthHome{"ZINTH_HOME", store.home.path().c_str()};
    std::unique_ptr<audiotest::Server> server;
    std::unique_ptr<audiotest::Env> remote;
};

TEST_F(CaptureTestThroughDeckServerSound, ThePrintedClipComesBackWithItsPicturesAndItsClicks) {
    ClipRecord* source = MakeClip();
    RoleSet(ROLE_FRONT, 0, 0, 0);
    ASSERT_EQ(FrontClipPtr, source);
    AudioVtrOutputSelect(source);
    testing::internal::CaptureStdout();
    const int printed = Print();
    std::string said = testing::internal::GetCapturedStdout();
    ASSERT_EQ(printed, 0) << ErrorLastText() << "\n" << said;
    EXPECT_GE(DeckSound(*deck), (kFrames - 1) * kPairsPerFrame)
        << "the tracks recorded too little\n"
        << said;
    std::printf("on tape:\n");
    ExpectClicks(TapeSound(*deck, store.home.path()));

    VtrAudioFileNotPrep = 1;
    AudioVtrInputSelect();
    testing::internal::CaptureStdout();
    ClipRecord* c = Capture();
    said = testing::internal::GetCapturedStdout();
    ASSERT_NE(c, nullptr) << "capture status " << VtrCaptureStatus << "\n" << said;
    ASSERT_NO_FATAL_FAILURE(ExpectPictures(c));
    ASSERT_NE(getSoftAudioClip(c->SoftClip), nullptr) << "captured without its sound\n" << said;
    // The track plays the take from its slip on: clip frame k is the take's frame k + slip; the
    // take's sound of the clip's frames.
    const int slip = getSoftAudioSlip(c->SoftClip);
    std::vector<int16_t> take = Take();
    const size_t from = size_t(std::max(slip, 0)) * kPairsPerFrame * 2;
    const size_t to = std::min(take.size(), size_t(slip + kFrames) * kPairsPerFrame * 2);
    ASSERT_LT(from, to) << "a take of " << take.size() / 2 << " pairs, slip " << slip;
    ExpectClicks(std::vector<int16_t>(take.begin() + long(from), take.begin() + long(to)),
                 std::min(slip, 0));
}

// The server killed while the print's pictures go out: the print ends in the connection's
// error, not as finished, and the tape keeps the pictures it was given; a capture whose line
// input brings nothing (the deck's output silent) keeps its pictures without a track.
TEST_F(CaptureTestThroughDeckServerSound, AServerGoneMidPrintIsAnErrorAndASilentLineNoTrack) {
    ClipRecord* source = MakeClip();
    RoleSet(ROLE_FRONT, 0, 0, 0);
    ASSERT_EQ(FrontClipPtr, source);
    AudioVtrOutputSelect(source);

    ASSERT_EQ(deck->Control("audio off"), "ok");
    VtrAudioFileNotPrep = 1;
    AudioVtrInputSelect();
    testing::internal::CaptureStdout();
    ClipRecord* silent = Capture();
    std::string said = testing::internal::GetCapturedStdout();
    ASSERT_EQ(deck->Control("audio on"), "ok");
    ASSERT_NE(silent, nullptr) << "capture status " << VtrCaptureStatus << "\n" << said;
    EXPECT_EQ(silent->Frames, kFrames) << "the pictures are kept";
    EXPECT_EQ(getSoftAudioClip(silent->SoftClip), nullptr) << "an empty take made the track\n"
                                                           << said;
    EXPECT_NE(said.find("No sound reached the audio input"), std::string::npos) << said;

    Killer.pid = server->pid();
    Killer.swaps = 20;
    RoleSet(ROLE_FRONT, 0, 0, 0);
    VtrAudioDump = 1, VtrAudioA1 = 1, VtrAudioA2 = 1;
    int result = -1;
    testing::internal::CaptureStdout();
    const int raised = simtest::RaisedAndRecovered(
        [&] { result = VtrOutputClip(0, 0, 10, 0, 0, 0, 0, 0, kFrames, 0); });
    said = testing::internal::GetCapturedStdout();
    VtrAudioDump = 0;
    EXPECT_EQ(raised, 233) << "the print ended as finished with its sound lost: result " << result
                           << "\n"
                           << said;
    EXPECT_EQ(VtrEditInProgress, VTR_EDIT_NONE);
    // The pictures are on the tape.
    ClipRecord* back = Capture(0);
    ASSERT_NE(back, nullptr) << "capture status " << VtrCaptureStatus;
    ExpectPictures(back);
}

} // namespace vtrdecksound
