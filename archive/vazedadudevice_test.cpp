// The repository device on a real framestore and the simulated data-archive card: clips
// archived as data blocks and restored (repeats stored once, frames still there reused), the
// blocks' names, the volume's capacity by format, the bounce buffer's last block, and what the
// device refuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "archive/archive.h"
#include "archive/archiveseg.h"
#include "archive/archivevolume.h"
#include "archive/devicedata.h"
#include "archive/repositorytest.h"
#include "archive/vazedadudevice.h"
#include "base/settings.h"
#include "devices/davolume.h"
#include "framestore/framerefmap.h"
#include "framestore/framerefs.h"

namespace {

namespace fs = std::filesystem;

class RepositoryDevice : public archivetest::VolumeFixture {
protected:
    void TearDown() override {
        repo_.reset();
        archivetest::VolumeFixture::TearDown();
    }
    void UseLibrary(const std::string& config) { repo_->use(config); }
    bool StartCard() { return repo_->start(); }
    std::vector<std::string> BlockNames() {
        std::vector<std::string> out;
        for (int i = 0; i < kTocMaxEntries && DataBlockEntries[i].state != kEntryFree &&
                        DataBlockEntries[i].state != kEntryEnd;
             ++i)
            if (DataBlockEntries[i].state == kEntryInUse) out.push_back(DataBlockEntries[i].name);
        return out;
    }
    // Archives one video segment of the frames on a new volume; the device stays open.
    std::unique_ptr<VazedaduDevice> Archived(const std::vector<long>& frames, PbUId* id) {
        std::unique_ptr<VazedaduDevice> dev(VazedaduDevice::open("vol", 1, 34));
        EXPECT_TRUE(dev) << ArchivingDevice::errorStr;
        if (!dev) return dev;
        libio::PartitionManager* pm = getCurrentPartitionManager();
        Archive* a = Archive::format(*dev, pm->getFrameWidth(), pm->getFrameHeight(),
                                     pm->getFrameDepth(), "clips", "", "", 0, nullptr);
        EXPECT_NE(a, nullptr) << (const char*)Archive::status.info();
        if (!a) return nullptr;
        auto* seg = new VideoArchiveSeg(PbUId(), "clip", "comment", "desc", 12345);
        *id = seg->getId();
        auto* table = new long[frames.size()];
        std::copy(frames.begin(), frames.end(), table);
        seg->setFrames(table, long(frames.size()), VideoArchiveSeg::SEQ_CLIP);
        ArchiveSeg* segs[1] = {seg};
        EXPECT_TRUE(a->add(segs, 1, nullptr).ok()) << ArchivingDevice::errorStr;
        EXPECT_TRUE(a->update().ok()) << ArchivingDevice::errorStr;
        delete a;
        return dev;
    }
    // Closes the device, mounts the volume again and opens its archive.
    void Reopen(std::unique_ptr<VazedaduDevice>& dev, Archive** arc) {
        dev.reset();
        dev.reset(VazedaduDevice::open("vol", 0, 0));
        ASSERT_TRUE(dev) << ArchivingDevice::errorStr;
        *arc = Archive::open(*dev, 64, 48, 130, 1);
        ASSERT_NE(*arc, nullptr) << (const char*)Archive::status.info();
    }
    std::unique_ptr<repositorytest::Repository> repo_ =
        std::make_unique<repositorytest::Repository>();
};

TEST_F(RepositoryDevice, CapacityFollowsTheDataFormatsRate) {
    struct Row {
        const char* format;
        int frames;
    } rows[] = {{"DATA_525_8BIT_1", 61200}, {"DATA_625_8BIT_1", 51000}};
    for (const Row& r : rows) {
        UseLibrary(cardtest::Config({std::string("DEFAULT_DATA_FORMAT ") + r.format}));
        ASSERT_TRUE(StartCard());
        std::unique_ptr<VazedaduDevice> dev(VazedaduDevice::open("vol", 1, 34));
        ASSERT_TRUE(dev) << ArchivingDevice::errorStr;
        EXPECT_EQ(dvVolumeHeader.tapeFrames, r.frames) << r.format;
        int32_t size = 0;
        ASSERT_EQ(dvGetFrameSize(8, &size), 0);
        EXPECT_EQ(dev->blockSize(), (unsigned long)size);
    }
}

TEST_F(RepositoryDevice, ClipsGoToNamedBlocksAndComeBackReusingFramesStillThere) {
    Partition(64, 48, 130);
    ASSERT_TRUE(StartCard());
    const long a = PatternFrame(1), c = PatternFrame(3);
    long b = PatternFrame(2);
    const std::string dataB = FrameData(int(b));
    PbUId id;
    std::unique_ptr<VazedaduDevice> dev = Archived({a, b, a, c}, &id);
    ASSERT_TRUE(dev);
    const std::vector<std::string> names = BlockNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "H0"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "H1"), names.end());
    ASSERT_EQ(
        std::count_if(names.begin(), names.end(), [](const std::string& n) { return n[0] == 'S'; }),
        1);
    dvDataBlockEntry_t* seg = nullptr;
    int32_t count = 0;
    for (const std::string& n : names) {
        if (n[0] == 'S') {
            ASSERT_EQ(dvGetDBInfo(dvState.deviceHandle, n.c_str(), &seg, &count), 0);
        }
    }
    EXPECT_EQ(seg->frames, 3) << "the repeat is stored once";

    // b goes and its slot is overwritten; a and c are still held.
    decFrameRef(int(b));
    int slot = int(b);
    getCurrentFrameRefMap()->incRef(&slot, 1);
    {
        libio::PartitionManager* pm = getCurrentPartitionManager();
        auto buf = libio::test::AlignedBuffer(pm->getFrameBufferByteSize());
        libio::test::FillPattern(buf.get(), DataBytes(), 99);
        ASSERT_EQ(pm->WritePackFrame(buf.get(), slot, libio::FS_PROXY_NONE, nullptr), 0);
    }
    const int freeBefore = getNbFreeFrames();
    Archive* arc = nullptr;
    ASSERT_NO_FATAL_FAILURE(Reopen(dev, &arc));
    ASSERT_EQ(arc->getTOC()->getCount(), 1);
    auto* s = static_cast<VideoArchiveSeg*>(arc->getTOC()->getSegmentAt(0));
    EXPECT_EQ(s->getId(), id);
    ArchiveSeg* segs[1] = {s};
    const long readBefore = dev->blocksRead();
    ASSERT_TRUE(arc->load(segs, 1, nullptr).ok()) << ArchivingDevice::errorStr;
    EXPECT_EQ(dev->blocksRead() - readBefore, 3) << "the segment's stored frames, read past or in";
    const long* got = s->frames();
    EXPECT_EQ(got[0], a);
    EXPECT_EQ(got[2], a);
    EXPECT_EQ(got[3], c);
    EXPECT_NE(got[1], b);
    EXPECT_EQ(FrameData(int(got[1])), dataB);
    EXPECT_EQ(getNbFreeFrames(), freeBefore - 1);
    EXPECT_EQ(getFrameRef(int(a)), 3);
    delete arc;
}

TEST_F(RepositoryDevice, PartialBlocksGoThroughTheBounceBuffer) {
    Partition(64, 48, 130);
    ASSERT_TRUE(StartCard());
    std::unique_ptr<VazedaduDevice> dev(VazedaduDevice::open("vol", 1, 34));
    ASSERT_TRUE(dev);
    const unsigned bytes = unsigned(dev->blockSize() * 3 / 2);
    std::vector<uint8_t> data(bytes + ARCH_TRAIL_BYTES), back(data.size());
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7);
    dev->seek(AREA_SEGMENTS, 5, IO_WRITE);
    EXPECT_STREQ(dev->getDataBlockName(), "S5");
    dev->seek(AREA_HEADER, 5, IO_WRITE);
    EXPECT_EQ(dev->writeDataSeg(data.data(), unsigned(data.size())), 1);
    EXPECT_EQ(dev->blocksWritten(), 2);
    dev->seek(AREA_HEADER, 5, IO_READ);
    EXPECT_EQ(dev->readDataSeg(back.data(), unsigned(back.size())), 1) << ArchivingDevice::errorStr;
    EXPECT_EQ(back, data);
    EXPECT_EQ(dev->getCurPos(), 6u);
    // Wiping removes the block from the volume's table.
    dev->seek(AREA_HEADER, 5, IO_WIPE);
    EXPECT_EQ(dev->wipeSeg(1, nullptr), 0);
    dvDataBlockEntry_t* e = nullptr;
    int32_t count = 0;
    EXPECT_EQ(dvGetDBInfo(dvState.deviceHandle, "H5", &e, &count), -1);
    EXPECT_EQ(dev->wipeSeg(1, nullptr), long(ARCH_FAIL));
    EXPECT_EQ(ArchivingDevice::error, ERROR_DELETE);
}

TEST_F(RepositoryDevice, RefusesWhatItCannotDo) {
    Partition(64, 48, 130);
    ASSERT_TRUE(StartCard());
    // A blank tape holds no table to mount.
    EXPECT_EQ(VazedaduDevice::open("never made", 0, 0), nullptr);
    EXPECT_NE(std::string(ArchivingDevice::errorStr).find("CANNOT OPEN"), std::string::npos);
    {
        std::unique_ptr<VazedaduDevice> dev(VazedaduDevice::open("vol", 1, 34));
        ASSERT_TRUE(dev);
        dev->setCompatibilityMode(COMPATIBILITY_ON);
        long frames[1] = {PatternFrame(1)};
        DeviceData* data = nullptr;
        EXPECT_EQ(dev->writeVideoSeg(frames, 1, VIDEO_ENCODING_RAW, nullptr, data),
                  long(ARCH_FAIL));
        EXPECT_STREQ(ArchivingDevice::errorStr, "ARCHIVE IS READ ONLY.");
        if (data) data->unref();
        dev->setCompatibilityMode(COMPATIBILITY_OFF);
        // No audio module: an audio segment is refused with the error that names audio.
        EXPECT_EQ(dev->writeAudioSeg(PoString("a.aiff"), frames, 1, 100, AUDIO_ENCODING_AIFF,
                                     nullptr, data),
                  long(ARCH_FAIL));
        EXPECT_NE(std::string(ArchivingDevice::errorStr).find("AUDIO"), std::string::npos);
        if (data) data->unref();
    }
    struct Row {
        const char* name;
    } names[] = {{"a/b"}, {".."}, {""}};
    for (const Row& r : names) {
        EXPECT_EQ(VazedaduDevice::open(r.name, 1, 34), nullptr) << r.name;
        EXPECT_EQ(ArchivingDevice::error, ERROR_OPEN);
    }
}

TEST_F(RepositoryDevice, PresentOnlyWithAConfiguredLibraryAndACardThatAnswers) {
    EXPECT_EQ(VazedaduDevice::isPresent(), 0) << "no card";
    ASSERT_TRUE(StartCard());
    // The pop-up asks each time it is built: the question never resets the card.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(VazedaduDevice::isPresent(), 1);
    EXPECT_STREQ(getenv("ZUZ_HOME"), (repo_->lib().dir() / "dataarchive").c_str());
    EXPECT_EQ(repo_->card().lines("control"), "");
    EXPECT_EQ(repo_->card().lines("reset"), "");
    fs::remove(repo_->lib().home() / "lib/zuzConfigFile");
    EXPECT_EQ(VazedaduDevice::isPresent(), 0) << "no configuration";
}

// Asked while a volume is mounted and a block being written, the question leaves the
// library's link and transfer alone.
TEST_F(RepositoryDevice, ThePresenceQuestionLeavesAMountedVolumeAlone) {
    ASSERT_TRUE(StartCard());
    std::unique_ptr<VazedaduDevice> dev(VazedaduDevice::open("vol", 1, 34));
    ASSERT_TRUE(dev) << ArchivingDevice::errorStr;
    const int link = dvState.driverDescriptor;
    std::vector<uint8_t> data(dev->blockSize() * 2 + ARCH_TRAIL_BYTES, 5), back(data.size());
    dev->seek(AREA_HEADER, 3, IO_WRITE);
    EXPECT_EQ(VazedaduDevice::isPresent(), 1);
    EXPECT_EQ(dev->writeDataSeg(data.data(), unsigned(data.size())), 1)
        << ArchivingDevice::errorStr;
    EXPECT_EQ(VazedaduDevice::isPresent(), 1);
    EXPECT_EQ(dvState.driverDescriptor, link);
    dev->seek(AREA_HEADER, 3, IO_READ);
    EXPECT_EQ(dev->readDataSeg(back.data(), unsigned(back.size())), 1) << ArchivingDevice::errorStr;
    EXPECT_EQ(back, data);
}

// An existing volume is mounted from the table on its tape only when the tape's label is the
// volume's name: another volume's tape is refused, leaves no file under the asked name and
// releases the lock.
TEST_F(RepositoryDevice, AnotherVolumesTapeIsRefusedUnderThisName) {
    ASSERT_TRUE(StartCard());
    {
        std::unique_ptr<VazedaduDevice> dev(VazedaduDevice::open("vol", 1, 34));
        ASSERT_TRUE(dev) << ArchivingDevice::errorStr;
    }
    EXPECT_EQ(VazedaduDevice::open("other", 0, 0), nullptr);
    EXPECT_STREQ(ArchivingDevice::errorStr, "CANNOT OPEN other.");
    EXPECT_NE(dvErrorMessage().find("label does not match"), std::string::npos) << dvErrorMessage();
    EXPECT_FALSE(VazedaduDevice::volumeExists("other"));
    EXPECT_EQ(dvState.deviceHandle, -1);
    std::unique_ptr<VazedaduDevice> again(VazedaduDevice::open("vol", 0, 0));
    EXPECT_TRUE(again) << ArchivingDevice::errorStr;
}

} // namespace

// A data error on the tape while a clip is restored: the card still delivers the frame, but
// the device ends the restore with its read error and gives back every frame it had taken.
TEST_F(RepositoryDevice, ADataErrorDuringARestoreEndsItAndGivesBackItsFrames) {
    Partition(64, 48, 130);
    ASSERT_TRUE(repo_->start({"--read-error", "1"}));
    const long a = PatternFrame(1), b = PatternFrame(2), c = PatternFrame(3);
    PbUId id;
    std::unique_ptr<VazedaduDevice> dev = Archived({a, b, c}, &id);
    ASSERT_TRUE(dev);
    // The frames leave the framestore: the restore has to read each from the tape.
    for (long f : {a, b, c})
        decFrameRef(int(f));
    const int freeBefore = getNbFreeFrames();
    Archive* arc = nullptr;
    ASSERT_NO_FATAL_FAILURE(Reopen(dev, &arc));
    ASSERT_EQ(arc->getTOC()->getCount(), 1);
    ArchiveSeg* segs[1] = {arc->getTOC()->getSegmentAt(0)};
    EXPECT_FALSE(arc->load(segs, 1, nullptr).ok());
    EXPECT_EQ(ArchivingDevice::error, ERROR_READ) << ArchivingDevice::errorStr;
    EXPECT_EQ(getNbFreeFrames(), freeBefore) << "the frames taken for the restore are given back";
    delete arc;
}
