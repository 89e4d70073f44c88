// A clip's sound through the tape archive with the audio module's own transfers: on the local
// device its samples go from data frames into the AIFF file on the simulated drive and back
// into new data frames; on the server device the store's sound goes to tape and comes back as
// a new sound of the store. Each time the sound is the one sox made, sample for sample; what
// cannot be stored or read back fails the segment, with nothing taken and nothing left behind.
#include "archive/archive.h"
#include "archive/archivehooks.h"
#include "archive/archiveseg.h"
#include "archive/archivevolume.h"
#include "archive/repositorytest.h"
#include "archive/unixtapedevice.h"
#include "archive/vazedadudevice.h"
#include "audio/audioarchive.h"
#include "audio/audioconfig.h"
#include "audio/audioparams.h"
#include "audio/servertest.h"
#include "audio/zozuvengine.h"
#include "devices/tapetest.h"
#include "frames/framesinit.h"
#include "framestore/framerefs.h"
#include "framestore/partitionmanager.h"
#include "tasks/mptest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace audiotest;

namespace {

// What soxi says of a file: rate, channels, samples.
std::string Soxi(const std::filesystem::path& file) {
    std::string rate, channels, samples;
    testsupport::RunProgram({"soxi", "-r", file.string()}, &rate);
    testsupport::RunProgram({"soxi", "-c", file.string()}, &channels);
    testsupport::RunProgram({"soxi", "-s", file.string()}, &samples);
    return rate + channels + samples;
}

class AudioTapeTest : public archivetest::VolumeFixture {
protected:
    void SetUp() override {
        archivetest::VolumeFixture::SetUp();
        // The run directory the framestore and the server's exchange block use: private.
        const char* run = std::getenv("ZINTH_RUN_DIR");
        std::filesystem::create_directories(run);
        chmod(run, 0700);
        ErrorInit();
        archiveHooks.exportToAIFF = exportToAIFF;
        archiveHooks.importFromAIFF = importFromAIFF;
        archiveHooks.importFromRAW = importFromRAW;
        std::snprintf(AudioArchiveDirectory, sizeof AudioArchiveDirectory, "%s",
                      temp_.path().c_str());
        audioParams.channels = 2;
        AudioRate = 6; // 48 kHz
    }
    libio::PartitionManager* Partition(int width, int height, int depth) {
        libio::PartitionManager* pm = archivetest::VolumeFixture::Partition(width, height, depth);
        // The module's data frames are the program's framestore frames.
        FrameDataSize = uint32_t(DataBytes());
        FrameByteSizeIO = uint32_t(pm->getPackFrameByteSize());
        return pm;
    }
    void TearDown() override {
        FrameDataSize = savedDataSize_;
        FrameByteSizeIO = savedSlotSize_;
        AudioArchiveDirectory[0] = 0;
        AudioDevice = AUDIO_DEVICE_NONE;
        AudioRate = 6;
        archivetest::VolumeFixture::TearDown();
    }
    // A tone of sox's (stereo, 48 kHz, 16 bits) at path; its samples, raw big-endian.
    static std::string Tone(const std::filesystem::path& path, const char* seconds = "0.3") {
        EXPECT_EQ(testsupport::RunProgram({"sox", "-n", "-r", "48000", "-c", "2", "-b", "16",
                                           path.string(), "synth", seconds, "sine", "1000", "sine",
                                           "660", "vol", "0.5"}),
                  0);
        return SoxSamples(path);
    }
    // The stream in new data frames, as the local device keeps a clip's sound.
    std::vector<long> IntoFrames(const std::string& stream) {
        libio::PartitionManager* pm = getCurrentPartitionManager();
        const size_t d = DataBytes();
        std::vector<char> slot(pm->getPackFrameByteSize());
        std::vector<long> frames;
        for (size_t at = 0; at < stream.size(); at += d) {
            std::fill(slot.begin(), slot.end(), '\0');
            stream.copy(slot.data(), d, at);
            const int f = allocFreeFrame();
            EXPECT_EQ(pm->WriteDataFrame(slot.data(), f), 0);
            frames.push_back(f);
        }
        return frames;
    }
    std::string FromFrames(const long* frames, long n, size_t bytes) {
        libio::PartitionManager* pm = getCurrentPartitionManager();
        std::vector<char> slot(pm->getPackFrameByteSize());
        std::string out;
        for (long i = 0; i < n && out.size() < bytes; ++i) {
            EXPECT_EQ(pm->ReadDataFrame(slot.data(), int(frames[i])), 0);
            out.append(slot.data(), std::min(DataBytes(), bytes - out.size()));
        }
        return out;
    }
    // One audio segment of the frames (bytes of sound, named audioFile) saved to a new archive
    // on the drive: 0, or the device's error (taken before the device goes, which rewinds).
    int Save(const tapetest::Drive& drive, const std::vector<long>& frames, unsigned bytes,
             const std::string& audioFile) {
        return Save([&] { return Tape(drive); }, 50, frames, bytes, audioFile);
    }
    using Opener = std::function<std::unique_ptr<ArchivingDevice>()>;
    static std::unique_ptr<ArchivingDevice> Tape(const tapetest::Drive& drive) {
        return std::unique_ptr<ArchivingDevice>(UnixTapeDevice::open(drive.link().c_str()));
    }
    // The same on the device open gives, formatted with that size.
    int Save(const Opener& open, long size, const std::vector<long>& frames, unsigned bytes,
             const std::string& audioFile) {
        std::unique_ptr<ArchivingDevice> dev = open();
        if (!dev) return ArchivingDevice::error;
        libio::PartitionManager* pm = getCurrentPartitionManager();
        Archive* a = Archive::format(*dev, pm->getFrameWidth(), pm->getFrameHeight(),
                                     pm->getFrameDepth(), "tape", "", "", size, nullptr);
        if (!a) return ArchivingDevice::error;
        auto* seg = new AudioArchiveSeg(PbUId(), "take", "", "", 1);
        auto* table = new long[frames.size() + 1];
        std::copy(frames.begin(), frames.end(), table);
        seg->setFrames(table, long(frames.size()), bytes);
        seg->setAudioFile(audioFile.c_str());
        ArchiveSeg* segs[1] = {seg};
        int error = 0;
        if (!a->add(segs, 1, nullptr).ok()) {
            error = ArchivingDevice::error ? ArchivingDevice::error : -1;
            delete seg;
        } else if (!a->update().ok()) {
            error = ArchivingDevice::error ? ArchivingDevice::error : -1;
        }
        delete a;
        return error;
    }
    struct Restored {
        bool ok = false;
        int error = 0; // the device's, when not ok
        std::vector<long> frames;
        unsigned bytes = 0;
        std::string audioFile;
    };
    // The archive's one segment loaded back; its frames the caller's (one reference each).
    Restored Restore(const tapetest::Drive& drive) {
        return Restore([&] { return Tape(drive); });
    }
    Restored Restore(const Opener& open) {
        Restored r;
        std::unique_ptr<ArchivingDevice> dev = open();
        if (!dev) return r;
        r.error = -1;
        libio::PartitionManager* pm = getCurrentPartitionManager();
        Archive* arc =
            Archive::open(*dev, pm->getFrameWidth(), pm->getFrameHeight(), pm->getFrameDepth(), 1);
        if (!arc) return r;
        auto* s = static_cast<AudioArchiveSeg*>(arc->getTOC()->getSegmentAt(0));
        ArchiveSeg* segs[1] = {s};
        r.error = 0;
        if (!arc->load(segs, 1, nullptr).ok()) {
            r.error = ArchivingDevice::error;
        } else {
            long count = 0;
            long* table = s->getFrames(count, r.bytes); // one more reference each: ours
            r.frames.assign(table, table + count);
            r.audioFile = s->getAudioFile();
            r.ok = true;
        }
        delete arc;
        return r;
    }
    size_t TempFiles() const {
        return size_t(std::distance(std::filesystem::directory_iterator(temp_.path()),
                                    std::filesystem::directory_iterator()));
    }
    uint32_t savedDataSize_ = FrameDataSize, savedSlotSize_ = FrameByteSizeIO;
    TestHome home_;
    Env zinthHome_{"ZINTH_HOME", home_.path().c_str()};
    testsupport::TempDir temp_, work_;
};

TEST_F(AudioTapeTest, LocalSoundGoesToTapeAndBackSampleForSample) {
    Partition(64, 48, 130);
    AudioDevice = AUDIO_DEVICE_ASO;
    tapetest::Drive drive({"--limits", "4096,1"});
    ASSERT_TRUE(drive.ready());
    const std::string stream = Tone(work_ / "tone.aiff");
    ASSERT_EQ(stream.size(), 14400u * 2 * 2);
    std::vector<long> frames = IntoFrames(stream);
    ASSERT_EQ(Save(drive, frames, unsigned(stream.size()), "take"), 0) << ArchivingDevice::errorStr;
    EXPECT_EQ(TempFiles(), 0u) << "the temporary AIFF file is removed";
    // The AIFF file lies in the segment area as whole blocks, before the header area.
    const std::vector<std::string> files = drive.Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].substr(0, 4), "FORM");
    EXPECT_EQ(files[0].size() % 4096, 0u);
    // The clip's frames go: the restore takes new ones and holds the same samples.
    for (long f : frames)
        decFrameRef(int(f));
    const int freeBefore = getNbFreeFrames();
    Restored r = Restore(drive);
    ASSERT_TRUE(r.ok) << ArchivingDevice::errorStr;
    EXPECT_EQ(r.audioFile, "Audio");
    ASSERT_EQ(r.frames.size(), frames.size());
    EXPECT_EQ(r.bytes, stream.size());
    EXPECT_EQ(getNbFreeFrames(), freeBefore - int(frames.size())) << "no frame is left over";
    EXPECT_TRUE(FromFrames(r.frames.data(), long(r.frames.size()), stream.size()) == stream);
    // Its AIFF file made again is the one sox made, as soxi and the samples say.
    const std::string again =
        exportToAIFF("take", r.frames.data(), long(r.frames.size()), unsigned(stream.size()));
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(Soxi(again), Soxi(work_ / "tone.aiff"));
    EXPECT_TRUE(SoxSamples(again) == stream);
    std::filesystem::remove(again);
    for (long f : r.frames)
        decFrameRef(int(f));
}

// A tape that ends inside the audio segment, and a sound whose rate the program no longer
// has: the segment fails with the error of its direction; no frame is taken, no temporary file
// stays, the clip's own frames keep their references.
TEST_F(AudioTapeTest, WhatCannotBeStoredOrTakenBackFailsTheSegment) {
    Partition(64, 48, 130);
    AudioDevice = AUDIO_DEVICE_ASO;
    const std::string stream = Tone(work_ / "tone.aiff", "0.1");
    {
        tapetest::Drive drive({"--limits", "4096,1"});
        ASSERT_TRUE(drive.ready());
        std::vector<long> frames = IntoFrames(stream);
        ASSERT_TRUE(drive.Fault("eom=3"));
        EXPECT_EQ(Save(drive, frames, unsigned(stream.size()), "take"), ERROR_WRITE)
            << ArchivingDevice::errorStr;
        EXPECT_EQ(TempFiles(), 0u);
        for (long f : frames) {
            EXPECT_EQ(getFrameRef(int(f)), 1);
            decFrameRef(int(f));
        }
    }
    tapetest::Drive drive({"--limits", "4096,1"});
    ASSERT_TRUE(drive.ready());
    std::vector<long> frames = IntoFrames(stream);
    ASSERT_EQ(Save(drive, frames, unsigned(stream.size()), "take"), 0) << ArchivingDevice::errorStr;
    for (long f : frames)
        decFrameRef(int(f));
    AudioRate = 5; // 44.1 kHz: the samples stored at 48 kHz are not this program's
    testing::internal::CaptureStdout();
    const int freeBefore = getNbFreeFrames();
    Restored r = Restore(drive);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, ERROR_READ);
    EXPECT_EQ(getNbFreeFrames(), freeBefore);
    EXPECT_NE(said.find("48000 Hz"), std::string::npos) << said;
    // The same archive at the rate it was made in restores.
    AudioRate = 6;
    r = Restore(drive);
    ASSERT_TRUE(r.ok) << ArchivingDevice::errorStr;
    EXPECT_TRUE(FromFrames(r.frames.data(), long(r.frames.size()), stream.size()) == stream);
    for (long f : r.frames)
        decFrameRef(int(f));
}

// The server device: the store's sound, which no data frame holds, goes to tape and comes back
// as a new sound of the store; a sound the store does not hold is never reported saved.
class AudioTapeServerTest : public AudioTapeTest {
protected:
    void SetUp() override {
        AudioTapeTest::SetUp();
        ResetClient();
        AudioResetForTests();
        zozuvReplyTimeoutMs = 3000;
        ServerConfigInHome(home_.path());
        std::filesystem::create_directories(mount_);
        testing::internal::CaptureStdout();
        AudioConfig("AudioDevice \"Zozuv\"");
        AudioConfig(("AudioServer \"" + (testsupport::BinDir() / "sim-audioserver").string() + "\"")
                        .c_str());
        AudioConfig(("Audio \"" + mount_.string() + "\", \"aiff\"").c_str());
        AudioInit_0();
        AudioInit_1();
        AudioInit_2();
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override {
        ServerDeviceDown();
        zozuvReplyTimeoutMs = 10000;
        AudioTapeTest::TearDown();
    }
    std::filesystem::path Stored(const std::string& name) const {
        return home_ / "store" / (name + ".aiff");
    }
    // The store's file of the sound moved out of the store; where it went.
    std::filesystem::path Taken(const std::string& name) const {
        const std::filesystem::path kept = work_ / (std::to_string(++taken_) + ".aiff");
        std::filesystem::rename(Stored(name), kept);
        return kept;
    }
    mutable int taken_ = 0;
    std::filesystem::path mount_ = home_ / "mounted";
    Env remote_{"REMOTE_SAM", nullptr};
    MpSession mp_{1};
};

TEST_F(AudioTapeServerTest, TheStoresSoundGoesToTapeAndBackIntoTheStore) {
    Partition(64, 48, 130);
    ASSERT_TRUE(AudioDeviceServer());
    const std::string stream = Tone(mount_ / "tone.aiff");
    testing::internal::CaptureStdout();
    const std::string name = zozuvExportAIFFToAudiostore("tone.aiff");
    testing::internal::GetCapturedStdout();
    ASSERT_FALSE(name.empty());
    std::filesystem::remove(mount_ / "tone.aiff");
    tapetest::Drive drive({"--limits", "4096,1"});
    ASSERT_TRUE(drive.ready());
    const int freeBefore = getNbFreeFrames();
    testing::internal::CaptureStdout();
    const int saved = Save(drive, {}, unsigned(stream.size()), name);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(saved, 0) << ArchivingDevice::errorStr;
    EXPECT_EQ(drive.Files()[0].substr(0, 4), "FORM");
    // The store loses the sound: what comes back is the archive's.
    const std::filesystem::path original = Taken(name);

    testing::internal::CaptureStdout();
    Restored r = Restore(drive);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(r.ok) << ArchivingDevice::errorStr << (const char*)Archive::status.info();
    EXPECT_TRUE(r.frames.empty());
    EXPECT_EQ(getNbFreeFrames(), freeBefore) << "the frames the sound passed through are free";
    ASSERT_TRUE(std::filesystem::exists(Stored(r.audioFile))) << r.audioFile;
    EXPECT_EQ(Soxi(Stored(r.audioFile)), Soxi(original));
    EXPECT_TRUE(SoxSamples(Stored(r.audioFile)) == stream);
    // Nothing of the transfers is left in the mount directory.
    EXPECT_TRUE(std::filesystem::is_empty(mount_));

    // A sound the store does not hold: the save fails with the write error.
    tapetest::Drive other({"--limits", "4096,1"});
    ASSERT_TRUE(other.ready());
    testing::internal::CaptureStdout();
    const int refused = Save(other, {}, unsigned(stream.size()), "Audio_Zozuv_1:none");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(refused, ERROR_WRITE);
}

// The tape data repository keeps the file in a data block of its own, read back whole.
TEST_F(AudioTapeServerTest, TheStoresSoundGoesToTheRepositoryAndBack) {
    Partition(64, 48, 130);
    const std::string stream = Tone(mount_ / "tone.aiff", "0.2");
    testing::internal::CaptureStdout();
    const std::string name = zozuvExportAIFFToAudiostore("tone.aiff");
    testing::internal::GetCapturedStdout();
    ASSERT_FALSE(name.empty());
    std::filesystem::remove(mount_ / "tone.aiff");
    repositorytest::Repository repo;
    ASSERT_TRUE(repo.start());
    testing::internal::CaptureStdout();
    const int saved =
        Save([] { return std::unique_ptr<ArchivingDevice>(VazedaduDevice::open("vol", 1, 34)); }, 0,
             {}, unsigned(stream.size()), name);
    const std::filesystem::path original = Taken(name);
    Restored r =
        Restore([] { return std::unique_ptr<ArchivingDevice>(VazedaduDevice::open("vol", 0, 0)); });
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(saved, 0) << ArchivingDevice::errorStr;
    ASSERT_TRUE(r.ok) << ArchivingDevice::errorStr;
    ASSERT_TRUE(std::filesystem::exists(Stored(r.audioFile))) << r.audioFile;
    EXPECT_EQ(Soxi(Stored(r.audioFile)), Soxi(original));
    EXPECT_TRUE(SoxSamples(Stored(r.audioFile)) == stream);
    EXPECT_TRUE(std::filesystem::is_empty(mount_));
}

} // namespace
