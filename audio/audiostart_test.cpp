// The audio module's start-up with the server device, the server the program's own child: the
// console's lines, the reference map built from the store, the clean-up that keeps what clip
// libraries hold, the map's volume codes, and shutdown ending the server.
#include "audio/audioconfig.h"
#include "audio/audiorefmap.h"
#include "audio/servertest.h"
#include "audio/zozuvengine.h"
#include "base/programflags.h"
#include "tasks/mptest.h"

#include <gtest/gtest.h>

using namespace audiotest;

namespace {

// Sets an environment variable for the life of the object, or unsets it with a null value.
class EnvSetting {
public:
    EnvSetting(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~EnvSetting() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

class AudioStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        ErrorInit();
        ResetClient();
        AudioResetForTests();
        zozuvReplyTimeoutMs = 3000;
        setAudioHardware(AUDIO_HARDWARE_NONE);
        std::filesystem::create_directories(home_ / "store");
        testsupport::WriteFile(home_ / "audioserver.cfg",
                               "log " + (home_ / "server.log").string() + "\nstore " +
                                   (home_ / "store").string() + "\n");
    }
    void TearDown() override {
        testing::internal::CaptureStdout();
        AudioUnInit();
        testing::internal::GetCapturedStdout();
        ResetClient();
        AudioResetForTests();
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
    bool InStore(const std::string& name) const {
        return std::filesystem::exists(home_ / "store" / (name + ".aiff"));
    }
    TestHome home_;
    RunDir run_;
    EnvSetting zinthHome_{"ZINTH_HOME", home_.path().c_str()};
    EnvSetting remote_{"REMOTE_SAM", nullptr};
    MpSession mp_{1};
};

TEST_F(AudioStartTest, TheServerStartsAsAChildAndTheCleanUpKeepsWhatLibrariesHold) {
    for (const char* name : {"x.1", "x.2", "y.1"}) PutSound(name);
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
    const std::vector<std::string> inOrder = {
        "AUDIO      : Zozuv, at 48000HZ",
        "AUDIO      : Calling audio server " + program,
        "AUDIO      : Initialising Zozuv Engine",
        stars,
        "AUDIO      : Mounting Zozuv engine to " + (home_ / "audio").string(),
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
    for (const Row& r : rows) EXPECT_EQ(r.got, r.want) << r.what;
    char** names = AudioGetVolumeNames(6);
    std::vector<std::string> listed;
    for (char** n = names; *n; ++n) listed.push_back(*n);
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
    for (int waited = 0; waited < 10000 && MpIsTaskRunning(task); waited += 10) poll(nullptr, 0, 10);
    EXPECT_FALSE(MpIsTaskRunning(task));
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
