// The audio module's start-up with the server device, the server the program's own child: the
// console's lines, the reference map built from the store, the clean-up that keeps what clip
// libraries hold, the map's volume codes, and shutdown ending the server.
#include "audio/audioconfig.h"
#include "audio/audiorefmap.h"
#include "audio/servertest.h"
#include "audio/sozuvtimeline.h"
#include "audio/timeunit.h"
#include "audio/zozuvengine.h"
#include "audio/zozuvrecorder.h"
#include "base/programflags.h"
#include "clip/MoClip.h"
#include "clip/softclip.h"
#include "tasks/mptest.h"
#include "video/videosettings.h"

#include <gtest/gtest.h>

#include "audio/audioparams.h"

using namespace audiotest;

namespace {

class AudioStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        ErrorInit();
        ResetClient();
        AudioResetForTests();
        zozuvReplyTimeoutMs = 3000;
        setAudioHardware(AUDIO_HARDWARE_NONE);
        ServerConfigInHome(home_.path());
    }
    void TearDown() override {
        ServerDeviceDown();
        AudioFilesCleanUp = 0;
        zozuvReplyTimeoutMs = 10000;
        zozuvConnectRetryMs = 10000;
        setAudioHardware(AUDIO_HARDWARE_NONE);
    }
    void PutSound(const std::string& name) {
        AiffSound sound;
        sound.channels = 1;
        sound.rate = 48000;
        sound.frames = 10;
        sound.samples.assign(10, 1000);
        ASSERT_EQ(AiffWrite((home_ / "store" / (name + ".aiff")).c_str(), sound), AIFF_OK);
    }
    // The server device with the simulated server as the program's child, started through the
    // three stages; what the console said.
    std::string StartWithServer() {
        testing::internal::CaptureStdout();
        AudioConfig("AudioDevice \"Zozuv\"");
        AudioConfig(("AudioServer \"" + Program() + "\"").c_str());
        AudioInit_0();
        AudioInit_1();
        AudioInit_2();
        return testing::internal::GetCapturedStdout();
    }
    static std::string Program() { return (testsupport::BinDir() / "sim-audioserver").string(); }
    bool InStore(const std::string& name) const {
        return std::filesystem::exists(home_ / "store" / (name + ".aiff"));
    }
    TestHome home_;
    RunDir run_;
    Env zinthHome_{"ZINTH_HOME", home_.path().c_str()};
    Env remote_{"REMOTE_SAM", nullptr};
    MpSession mp_{1};
};

TEST_F(AudioStartTest, TheServerStartsAsAChildAndTheCleanUpKeepsWhatLibrariesHold) {
    for (const char* name : {"x.1", "x.2", "y.1"})
        PutSound(name);
    const std::string program = (testsupport::BinDir() / "sim-audioserver").string();
    testing::internal::CaptureStdout();
    AudioConfig("AudioDevice \"Zozuv\"");
    AudioConfig(("AudioServer \"" + program + "\"").c_str());
    AudioConfig("Audio \"~/audio\", \"aiff\"");
    std::filesystem::create_directories(home_ / "audio");
    AudioFilesCleanUp = 1;
    // A clip library names the clip x when the frame map is rebuilt, before audio starts.
    EXPECT_EQ(AudioLibraryIncRef("x"), AUREF_NO_MAP);
    AudioInit_0();
    MpTaskHandle* task = ZozuvServerTask();
    ASSERT_TRUE(task != nullptr);
    AudioInit_1();
    AudioInit_2();
    const std::string said = testing::internal::GetCapturedStdout();
    const std::string stars(79, '*');
    const std::vector<std::string> inOrder = {"AUDIO      : Zozuv, at 48000HZ",
                                              "AUDIO      : Calling audio server " + program,
                                              "AUDIO      : Initialising Zozuv Engine",
                                              stars,
                                              "AUDIO      : Mounting Zozuv engine to " +
                                                  (home_ / "audio").string(),
                                              "AUDIO      : Cleaning up Zozuv audiostore",
                                              stars,
                                              "AUDIO      : Zozuv engine successfully initialised"};
    size_t at = 0;
    for (const std::string& line : inOrder) {
        size_t found = said.find(line + "\n", at);
        ASSERT_NE(found, std::string::npos) << line << "\n--- in ---\n" << said;
        at = found + line.size();
    }
    EXPECT_EQ(AudioEnable, 1);
    EXPECT_TRUE(InStore("x.1"));
    EXPECT_TRUE(InStore("x.2"));
    EXPECT_FALSE(InStore("y.1"));
    ASSERT_TRUE(refMap != nullptr);
    EXPECT_EQ(refMap->getNumEntries(), 2);
    EXPECT_EQ(findAudioRef("x.1")->getCount(), 1);

    // Deleting what a library holds is refused, the file kept and the name forgotten.
    EXPECT_EQ(AudioDeleteSoundFile("x.1"), AUREF_IN_USE);
    EXPECT_TRUE(InStore("x.1"));
    EXPECT_EQ(incAudioRef("x.1"), AUREF_NOT_FOUND);
    EXPECT_EQ(AudioLibraryDecRef("x"), 1);
    EXPECT_EQ(AudioDeleteSoundFile("x.2"), 0);
    EXPECT_FALSE(InStore("x.2"));

    struct Row {
        const char* what;
        int got, want;
    } rows[] = {
        {"host volume's status", AudioGetMountStatus("host"), 4},
        {"data volume's status", AudioGetMountStatus("data"), 2},
        {"spare volume's status", AudioGetMountStatus("spare"), 1},
        {"mount a mounted volume", AudioMountVolume("data"), AUREF_NOT_UNMOUNTED_OR_MOUNTED},
        {"mount an unknown volume", AudioMountVolume("tape"), AUREF_NOT_FOUND},
        {"unmount an unmounted one", AudioUnmountVolume("spare"), AUREF_NOT_UNMOUNTED_OR_MOUNTED},
        {"repair an unmounted one", AudioRepairVolume("spare"), AUREF_REPAIR_NOT_MOUNTED},
        {"format a mounted one", AudioFormatVolume("data"), AUREF_FORMAT_NOT_UNMOUNTED},
        {"mount the spare", AudioMountVolume("spare"), 0},
        {"spare's status after", AudioGetMountStatus("spare"), 2},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.got, r.want) << r.what;
    char** names = AudioGetVolumeNames(6);
    std::vector<std::string> listed;
    for (char** n = names; *n; ++n)
        listed.push_back(*n);
    AudioFreeNames(names);
    EXPECT_EQ(listed, (std::vector<std::string>{"data", "host", "spare"}));
    names = AudioGetVolumeNames(0);
    EXPECT_EQ(names[0], nullptr);
    AudioFreeNames(names);
    EXPECT_EQ(addAudioRef("x.2"), 0);
    EXPECT_EQ(addAudioRef("x.2"), AUREF_EXISTS);

    // Shutdown closes the connection and the server the program started ends.
    testing::internal::CaptureStdout();
    AudioUnInit();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(refMap == nullptr);
    for (int waited = 0; waited < 10000 && MpIsTaskRunning(task); waited += 10)
        poll(nullptr, 0, 10);
    EXPECT_FALSE(MpIsTaskRunning(task));
}

TEST_F(AudioStartTest, TheRecorderIsFetchedOnceAndTheMonitorSwitchSetsTheDesk) {
    StartWithServer();
    ASSERT_TRUE(zozuvAudioManager != nullptr);
    const std::string log = (home_ / "server.log").string();
    auto requests = [&] {
        std::istringstream in(testsupport::ReadFile(log));
        std::string line;
        int n = 0;
        while (std::getline(in, line))
            n += line.rfind("> ", 0) == 0;
        return n;
    };
    // Without a prepare, stop, pause and resume send nothing.
    int before = requests();
    ZozuvStopRecorder();
    ZozuvPauseRecorder();
    ZozuvResumeRecorder();
    EXPECT_EQ(requests(), before);
    EXPECT_EQ(ZozuvWaitRecorder(), 0);
    // The first prepare fetches the recorder; a second reuses it (one request: the prepare).
    VtrAudioFileNotPrep = 1;
    EXPECT_EQ(zozuvPrepareFileForRecord("take"), 1);
    sound_recorder* first = zozuvRecorder;
    ASSERT_TRUE(first != nullptr);
    const std::string name1 = audioFile;
    ZozuvStopRecorder();
    before = requests();
    VtrAudioFileNotPrep = 1;
    EXPECT_EQ(zozuvPrepareFileForRecord("take"), 1);
    EXPECT_EQ(zozuvRecorder, first);
    EXPECT_EQ(requests(), before + 1);
    EXPECT_NE(name1, std::string(audioFile)); // two recordings in one second keep apart
    EXPECT_EQ(name1.rfind("Audio_Zozuv_", 0), 0u);
    // A file prepared for a VTR capture is not a recording of the Audio page's: the server keeps
    // a take under the label it was prepared with, so another label gets a file of its own, and
    // the same label asked again keeps it (no request).
    VtrAudioFileNotPrep = 1;
    EXPECT_EQ(zozuvPrepareFileForRecord("VTR_Capture"), 1);
    const std::string forVtr = audioFile;
    before = requests();
    EXPECT_EQ(zozuvPrepareFileForRecord("VTR_Capture"), 0);
    EXPECT_EQ(requests(), before);
    EXPECT_EQ(zozuvPrepareFileForRecord("AES_Capture"), 1);
    const std::string forPage = audioFile;
    EXPECT_NE(forPage, forVtr);
    EXPECT_EQ(forPage.substr(forPage.size() - 12), ":AES_Capture") << forPage;
    EXPECT_EQ(requests(), before + 1);
    // Without anything to record from, the server keeps nothing, and the stop says so.
    ZozuvStartRecorder();
    EXPECT_EQ(ZozuvStopRecorder(), -1);
    EXPECT_EQ(ZozuvStopRecorder(), -1) << "nothing prepared: nothing kept";
    VtrAudioFileNotPrep = 1;
    EXPECT_EQ(zozuvPrepareFileForRecord("take"), 1);
    // Resume without a pause sends nothing.
    before = requests();
    ZozuvResumeRecorder();
    EXPECT_EQ(requests(), before);
    ZozuvStopRecorder();

    // The server's own indexes of the desk's controls.
    ASSERT_TRUE(AuDeskMaster() != nullptr);
    auto desk = [](short strip, short control) {
        auto* c =
            static_cast<AuZozuvControl*>(AuDeskMaster()->getStrip(strip)->getControl(control));
        return c && c->control() ? c->control()->get_index() : short(-1);
    };
    for (short s = 0; s < 4; ++s)
        AuSetIndex(s, 2, 50); // away from both settings
    for (int flag : {1, 0}) {
        flag ? ZozuvSetMonitorON() : ZozuvSetMonitorOFF();
        for (short s = 0; s < 4; ++s) {
            SCOPED_TRACE("strip " + std::to_string(s) + " monitoring " + std::to_string(flag));
            // The simulated desk gives each control a range of its own and keeps to it.
            auto want = [&](short control, short index) {
                return std::clamp(index, AuGetMinIndex(s, control), AuGetMaxIndex(s, control));
            };
            EXPECT_EQ(desk(s, 2), want(2, short(flag ? 0 : 1)));
            EXPECT_EQ(desk(s, 3), want(3, short(s % 2 ? 2 : 1)));
            EXPECT_EQ(desk(s, 0), want(0, 10000));
        }
    }
}

TEST_F(AudioStartTest, ThePlayModelMirrorsTheClipsChannelFilesOnTheServer) {
    for (const char* name : {"x.1", "x.2", "y.1"})
        PutSound(name);
    StartWithServer();
    testing::internal::CaptureStdout();
    VideoFrameRate = 25.0f;
    // No model without a name: playing does nothing.
    zozuvPreparePlay("");
    EXPECT_TRUE(zozuvPlayModel() == nullptr);
    zozuvPlayForward(10);
    // y has one channel file: that track alone gets a segment.
    zozuvPreparePlay("y");
    ASSERT_TRUE(zozuvPlayModel() != nullptr);
    EXPECT_EQ(zozuvPlayModel()->getNumTracks(), 2);
    EXPECT_EQ(zozuvPlayModel()->getZozuvTrack(0)->getNumElements(), 1);
    EXPECT_EQ(zozuvPlayModel()->getZozuvTrack(1)->getNumElements(), 0);
    zozuvPreparePlay("x");
    SoZozuvMultiTrack* model = zozuvPlayModel();
    EXPECT_EQ(model->getZozuvTrack(1)->getNumElements(), 1);
    zozuvPlayForward(10);

    // A segment of frames 100 to 400 at 0 on channel 1, as the server holds it.
    SoZozuvTrack* track = model->getZozuvTrack(1);
    auto* segment = new SoZozuvSegment(track, 100, 400, 0, "x.2");
    track->appendElement(segment);
    sound_file_segment* held = segment->getServerSegment();
    ASSERT_TRUE(held != nullptr);
    EXPECT_EQ(held->get_channel(), 1);
    EXPECT_NEAR(held->get_time(), 72.0, 1e-6);
    EXPECT_NEAR(held->get_start_time_in_file(), 4.0, 1e-6);
    EXPECT_NEAR(held->get_duration(), 12.0, 1e-6);
    segment->setOut(500);
    EXPECT_NEAR(held->get_duration(), 16.0, 1e-6);
    segment->setIn(100.9); // less than a whole frame: neither kept nor sent
    EXPECT_DOUBLE_EQ(segment->getIn(), 100);
    EXPECT_NEAR(held->get_start_time_in_file(), 4.0, 1e-6);
    segment->setIn(101);
    EXPECT_NEAR(held->get_start_time_in_file(), 4.04, 1e-6);
    EXPECT_DOUBLE_EQ(track->getIn(5), 0);
    zozuvPlayStop();
    zozuvEndPlay();
    testing::internal::GetCapturedStdout();
    // Without a connection the model has no player.
    testing::internal::CaptureStdout();
    AudioUnInit();
    testing::internal::GetCapturedStdout();
    VideoFrameRate = 29.97f;
    SoZozuvMultiTrack alone;
    EXPECT_EQ(alone.getTime(), 1000000);
    EXPECT_EQ(alone.waitReady(0), 0);
}

TEST_F(AudioStartTest, ScrubRatePreRollMetersAndTheStoresSourcesOverTheServer) {
    PutSound("x.1");
    testsupport::WriteFile(home_ / "audioserver.cfg",
                           testsupport::ReadFile(home_ / "audioserver.cfg") +
                               "meters 1000,-2000,3000,4000\n");
    StartWithServer();
    VideoFrameRate = 25.0f;
    zozuvPreparePlay("x");
    SoZozuvMultiTrack* model = zozuvPlayModel();
    ASSERT_TRUE(model != nullptr && model->getZozuvSoundPlayer() != nullptr);
    // A scrub puts the player at the frame; the model reads the same frame back.
    model->scrub(50);
    EXPECT_EQ(model->getZozuvError(), 0);
    EXPECT_DOUBLE_EQ(model->getTime(), 50);
    model->scrubRate(2.0);
    EXPECT_EQ(model->getZozuvError(), 0);
    // A start with pre-roll plays from the start frame.
    model->startIn(100, 25);
    EXPECT_EQ(model->getZozuvError(), 0);
    const double playing = model->getTime();
    EXPECT_GE(playing, 100);
    EXPECT_LT(playing, 125);
    model->stop();
    zozuvEndPlay();

    int meters[4] = {-1, -1, -1, -1};
    zozuvGetMeters(meters);
    EXPECT_EQ(std::vector<int>(meters, meters + 4), (std::vector<int>{1000, -2000, 3000, 4000}));

    // A reference's source lives from the first open to the last close.
    audioRef* ref = findAudioRef("x.1");
    ASSERT_TRUE(ref != nullptr);
    EXPECT_EQ(ref->open(), 0);
    AuSource* source = ref->getSource();
    ASSERT_TRUE(source != nullptr);
    EXPECT_EQ(ref->open(), 0);
    EXPECT_EQ(ref->getSource(), source);
    ref->close();
    EXPECT_EQ(ref->getSource(), source);
    ref->close();
    EXPECT_TRUE(ref->getSource() == nullptr);
    ref->close(); // one close too many changes nothing
    EXPECT_EQ(ref->getOpenCount(), 0);
    EXPECT_EQ(ref->open(), 0);
    EXPECT_TRUE(ref->getSource() != nullptr);
    ref->close();
    // A name the store does not hold gives a source that says so.
    ASSERT_GE(addAudioRef("gone.1"), 0);
    EXPECT_NE(findAudioRef("gone.1")->open(), 0);
    findAudioRef("gone.1")->close();
}

TEST_F(AudioStartTest, TheEndOfAVtrCaptureGivesTheClipItsTrackAndTheChannelFilesReferences) {
    StartWithServer();
    testing::internal::CaptureStdout();
    auto* video = new MoVSource();
    video->ref();
    // Without a recorded clip asked for, only the name changes.
    char name[256] = "Audio_Zozuv_1:VTR_Capture";
    AudioClipType = 0;
    zozuvEndVtrCapture(name, sizeof name, "VTR_Capture", 3.6, 0, video);
    EXPECT_STREQ(name, "Audio_Zozuv_1:VTR_Capture:VTR_Capture");
    EXPECT_EQ(getSoftAudioClip(video), nullptr);
    // Ended again on the same name (a capture in passes, a recording no new file was prepared
    // for): the take's name stays the take's, it never grows a label a pass.
    for (int pass = 0; pass < 10; ++pass)
        zozuvEndVtrCapture(name, sizeof name, "VTR_Capture", 3.6, 0, video);
    EXPECT_STREQ(name, "Audio_Zozuv_1:VTR_Capture:VTR_Capture");
    char take[64];
    zozuvTakeName("Audio_Zozuv_2:AES_Capture", "AES_Capture", take, sizeof take);
    EXPECT_STREQ(take, "Audio_Zozuv_2:AES_Capture:AES_Capture");
    zozuvTakeName(take, "AES_Capture", take + 0, sizeof take);
    EXPECT_STREQ(take, "Audio_Zozuv_2:AES_Capture:AES_Capture");
    zozuvTakeName("take", "Line_Capture", take, 12);
    EXPECT_STREQ(take, "take:Line_C") << "cut to the buffer";

    VtrAudioFileNotPrep = 1;
    zozuvPrepareFileForRecord("VTR_Capture");
    const std::string recorded = std::string(audioFile) + ":VTR_Capture";
    AudioClipType = 2;
    zozuvEndVtrCapture(audioFile, sizeof audioFile, "VTR_Capture", 3.6, 0, video);
    EXPECT_EQ(AudioClipType, 0);
    EXPECT_EQ(std::string(audioFile), recorded);
    MoClip* track = getSoftAudioClip(video);
    ASSERT_TRUE(track != nullptr);
    EXPECT_EQ(std::string(SoftClipGetName(track, 0)), recorded);
    EXPECT_STREQ(getSoftAudioLabel(video), "VTR_Capture");
    EXPECT_EQ(getSoftAudioSlip(video), 1); // 3.6 less the recorder's 2 frames, truncated
    EXPECT_EQ(getSoftAudioWindow(video), 30);
    EXPECT_TRUE(findAudioRef((recorded + ".1").c_str()) != nullptr);
    EXPECT_TRUE(findAudioRef((recorded + ".2").c_str()) != nullptr);

    // A name that fills its buffer stays within it.
    const std::string full(255, 'n');
    std::memcpy(name, full.c_str(), 256);
    zozuvEndVtrCapture(name, sizeof name, "VTR_Capture", 0, 0, nullptr);
    EXPECT_EQ(std::string(name), full);
    name[250] = 0;
    zozuvEndVtrCapture(name, sizeof name, "VTR_Capture", 0, 0, nullptr);
    EXPECT_EQ(std::string(name), full.substr(0, 250) + ":VTR_");
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("AUDIO      : Audio total slip = 1.600000\n"), std::string::npos) << said;
    objUnref(video);
}

TEST_F(AudioStartTest, PlayingAClipLeavesTheStoresSamplesInTheServersSink) {
    const std::filesystem::path sink = home_ / "sink.raw";
    testsupport::WriteFile(home_ / "audioserver.cfg",
                           testsupport::ReadFile(home_ / "audioserver.cfg") + "sink " +
                               sink.string() + "\noutputs 2\n");
    // Two channel files of a quarter second each, a tone apiece.
    for (const auto& [file, tone] : {std::pair{"x.1", "440"}, std::pair{"x.2", "1250"}})
        ASSERT_EQ(
            testsupport::RunProgram({"sox", "-n", "-r", "48000", "-c", "1", "-b", "16",
                                     (home_ / "store" / (std::string(file) + ".aiff")).string(),
                                     "synth", "0.25", "sine", tone, "vol", "0.7"}),
            0);
    std::string info;
    ASSERT_EQ(
        testsupport::RunProgram({"sox", "--i", (home_ / "store" / "x.1.aiff").string()}, &info), 0);
    ASSERT_NE(info.find("Channels       : 1"), std::string::npos) << info;
    ASSERT_NE(info.find("Sample Rate    : 48000"), std::string::npos) << info;
    StartWithServer();
    testing::internal::CaptureStdout();
    VideoFrameRate = 25.0f;
    zozuvPreparePlay("x");
    zozuvPlayForward(0);
    // The sink fills at the clock's pace: a quarter second of two channels, then stop.
    const std::uintmax_t want = 12000u * 2 * 2;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::error_code e;
    while (std::filesystem::file_size(sink, e) < want &&
           std::chrono::steady_clock::now() < deadline)
        poll(nullptr, 0, 10);
    zozuvPlayStop();
    zozuvEndPlay();
    testing::internal::GetCapturedStdout();
    ASSERT_GE(std::filesystem::file_size(sink), want);
    for (int channel : {1, 2}) {
        SCOPED_TRACE("channel " + std::to_string(channel));
        std::string played;
        ASSERT_EQ(testsupport::RunProgram({"sox",
                                           "-t",
                                           "raw",
                                           "-r",
                                           "48000",
                                           "-e",
                                           "signed",
                                           "-b",
                                           "16",
                                           "-B",
                                           "-c",
                                           "2",
                                           sink.string(),
                                           "-t",
                                           "raw",
                                           "-e",
                                           "signed",
                                           "-b",
                                           "16",
                                           "-B",
                                           "-",
                                           "remix",
                                           std::to_string(channel)},
                                          &played),
                  0);
        const std::string stored =
            SoxSamples(home_ / "store" / ("x." + std::to_string(channel) + ".aiff"));
        ASSERT_EQ(stored.size(), 24000u);
        EXPECT_TRUE(played.compare(0, stored.size(), stored) == 0)
            << "the sink's channel differs from the store's file";
    }
}

TEST_F(AudioStartTest, AiffFilesMoveWholeBetweenTheMountDirectoryAndTheStore) {
    const std::filesystem::path mount = home_ / "mounted";
    std::filesystem::create_directories(mount);
    AudioConfig(("Audio \"" + mount.string() + "\", \"aiff\"").c_str());
    StartWithServer();
    const std::filesystem::path tone = mount / "tone.aiff";
    ASSERT_EQ(
        testsupport::RunProgram({"sox", "-n", "-r", "48000", "-c", "2", "-b", "16", tone.string(),
                                 "synth", "0.25", "sine", "440", "sine", "660"}),
        0);
    const std::string played = SoxSamples(tone);
    ASSERT_EQ(played.size(), 12000u * 2 * 2);

    testing::internal::CaptureStdout();
    // Into the store: the name the store holds, its samples those sox made.
    const std::string first = zozuvExportAIFFToAudiostore("tone.aiff");
    const std::string second = zozuvExportAIFFToAudiostore("tone.aiff");
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(first.starts_with("Audio_Zozuv_") && first.ends_with(":AIFF")) << first;
    EXPECT_NE(first, second); // two in one second stay apart
    EXPECT_TRUE(findAudioRef(first.c_str()) != nullptr);
    EXPECT_EQ(SoxSamples(home_ / "store" / (first + ".aiff")), played);
    // A file that is not there: an empty name, and the map does not keep one.
    const long entries = refMap->getNumEntries();
    EXPECT_STREQ(zozuvExportAIFFToAudiostore("missing.aiff"), "");
    EXPECT_EQ(refMap->getNumEntries(), entries);

    // Out of the store: a new file of the mount directory, whole, never one already there.
    const long now = long(std::time(nullptr));
    const std::filesystem::path taken =
        mount / ("Audio_Tmp_Archive_" + std::to_string(now) + ".aiff");
    testsupport::WriteFile(taken, "someone else's");
    const std::string out1 = zozuvImportAudiostoreToAIFF(first.c_str());
    const std::string out2 = zozuvImportAudiostoreToAIFF(first.c_str());
    ASSERT_FALSE(out1.empty());
    EXPECT_NE(out1, out2);
    EXPECT_EQ(std::filesystem::path(out1).parent_path(), mount);
    EXPECT_NE(out1, taken.string());
    EXPECT_EQ(testsupport::ReadFile(taken), "someone else's");
    EXPECT_EQ(SoxSamples(out1), played);
    EXPECT_EQ(SoxSamples(out2), played);
    std::string info;
    ASSERT_EQ(testsupport::RunProgram({"sox", "--i", out1}, &info), 0);
    EXPECT_NE(info.find("Sample Rate    : 48000"), std::string::npos) << info;
    EXPECT_NE(info.find("Channels       : 2"), std::string::npos) << info;
    // A name the store does not hold: an empty result and no file left behind.
    const auto files = std::distance(std::filesystem::directory_iterator(mount),
                                     std::filesystem::directory_iterator());
    EXPECT_STREQ(zozuvImportAudiostoreToAIFF("nothing"), "");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mount),
                            std::filesystem::directory_iterator()),
              files);
    const std::string said = testing::internal::GetCapturedStdout();
    for (const std::string& line : std::vector<std::string>{
             "AUDIO      : Exporting AIFF file: tone.aiff to Zozuv audiostore\n",
             "AUDIO      : Created audio file: " + first + " on Zozuv audiostore\n",
             std::string(
                 "AUDIO      : Error exporting AIFF file: missing.aiff to Zozuv audiostore\n"),
             "AUDIO      : Created AIFF file: " + out1 + "\n"})
        EXPECT_NE(said.find(line), std::string::npos) << line << said;
}

TEST(AudioTimeUnit, FramesKeepToTenthsWithHalvesUp) {
    const double cases[][2] = {{12.34, 12.3}, {12.36, 12.4}, {0.04, 0},     {0.06, 0.1},
                               {1800, 1800},  {0.05, 0.1},   {100.9, 100.9}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(TimeUnit(c[0]), c[1]) << c[0];
}

TEST(AudioRecordingNames, ALongLabelIsCutAndNamesInOneSecondDiffer) {
    char a[256], b[256];
    const std::string label(300, 'L');
    zozuvRecordingName(label.c_str(), a, sizeof a);
    zozuvRecordingName(label.c_str(), b, sizeof b);
    EXPECT_EQ(std::strlen(a), 255u);
    EXPECT_STRNE(a, b);
}

TEST_F(AudioStartTest, NoServerAtStageOneIsFatal) {
    zozuvReplyTimeoutMs = 200;
    zozuvConnectRetryMs = 200;
    testing::internal::CaptureStdout();
    AudioConfig("AudioDevice \"Zozuv\"");
    AudioConfig("AudioServer \"/nonexistent/audio-server\"");
    AudioInit_0();
    int raised = Raised(AudioInit_1);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(raised, 232);
    EXPECT_NE(said.find("AUDIO      : Error initialising Zozuv engine, second round\n"),
              std::string::npos)
        << said;
}

} // namespace
